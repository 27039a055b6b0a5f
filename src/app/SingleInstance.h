#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLockFile;

// Keeps one running copy per program folder and its Data/. Lock files decide: one in the
// program folder and one in Data/. A copy takes each of the two it can make and holds them
// while it runs; a copy that finds either held by a living copy does not run; the lock of a
// copy that was killed is taken over. So a copy whose program folder is read-only (an
// installation under a system folder, its data made writable) still meets the lock of any
// other copy on the same Data/. Where neither can be made the program must not run at all
// (nothing would keep a second copy off the databases).
//
// The running copy also listens on a local socket named after the folder, only so that a
// second copy can ask it to come forward (the socket lives in the temporary folder, which
// another TMPDIR or a service's private one does not share, so it cannot be what decides).
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Claim {
        Running,     // this is the only copy: it holds the locks it could make and listens
        OtherCopy,   // another copy holds a lock (asked to come forward where it can be)
        CannotLock,  // no lock file can be made, neither in the folder nor in Data/
    };
    Q_ENUM(Claim)

    // dataFolder empty: programFolder + "/Data".
    explicit SingleInstance(const QString &programFolder, const QString &dataFolder = QString(),
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    Claim claim();
    // Why claim() could not lock (CannotLock): the lock files tried and their errors.
    QString lockError() const { return m_lockError; }
    // The other copy's process number (OtherCopy), 0 when its lock file does not tell.
    qint64 otherProcessId() const { return m_otherPid; }

    QString serverName() const { return m_name; }
    QString lockFilePath() const { return m_lockPath; }
    QString dataLockFilePath() const { return m_dataLockPath; }
    static QString lockFileName() { return QStringLiteral("kelvan.lock"); }

    // For tests: lock files at the given paths cannot be made (a permission error), as an
    // unprivileged user meets it in a folder he cannot write; root passes every file mode.
    // One that another copy holds there is still found held.
    void setUnwritableForTest(const QStringList &lockPaths) { m_unwritable = lockPaths; }

Q_SIGNALS:
    // Another copy was started for the same folder.
    void activationRequested();

private:
    enum class Lock { Taken, Held, NotMade };
    Lock tryLock(const QString &path, std::unique_ptr<QLockFile> &lock);
    void askToComeForward() const;
    void listen();

    QString m_name;
    QString m_folder;
    QString m_dataFolder;
    QString m_lockPath;
    QString m_dataLockPath;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLockFile> m_dataLock;
    QLocalServer *m_server = nullptr;
    QString m_lockError;
    qint64 m_otherPid = 0;
    QStringList m_unwritable;
};
