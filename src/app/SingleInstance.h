#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// Keeps one running copy per program folder. A lock file in the folder decides: the copy
// that holds it runs; the lock of a copy that was killed is taken over. The running copy
// also listens on a local socket named after the folder, only so that a second copy can
// ask it to come forward (the socket lives in the temporary folder, which another TMPDIR
// or a service's private one does not share, so it cannot be what decides).
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &programFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this is the only copy (it holds the lock and listens); false when another
    // copy holds the lock (it has been asked to come forward where it can be reached). A
    // folder where no lock file can be made (read-only) is not guarded: true.
    bool claim();

    QString serverName() const { return m_name; }
    QString lockFilePath() const { return m_lockPath; }
    static QString lockFileName() { return QStringLiteral("kelvan.lock"); }

Q_SIGNALS:
    // Another copy was started for the same folder.
    void activationRequested();

private:
    void askToComeForward() const;
    void listen();

    QString m_name;
    QString m_folder;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
