#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the exchange stand-in viva-sim for `kelvan --demo`: finds it beside the kelvan
// executable (or in PATH), starts it on a free loopback port with a slow stream of call
// records and live reports, and reads the port it prints. The process is stopped
// (terminate, then kill) when asked or when this object is destroyed.
class DemoSimulator : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultStartTimeoutMs = 5000;
    static constexpr int DefaultStopTimeoutMs = 3000;

    explicit DemoSimulator(QObject *parent = nullptr);
    ~DemoSimulator() override;

    // The viva-sim to start: in folder when given (default: the folder of this program),
    // otherwise found in PATH. Empty when there is none.
    static QString findExecutable(const QString &folder = QString());
    // Overrides the executable that start() runs (default: findExecutable()).
    void setExecutable(const QString &path) { m_executable = path; }
    QString executable() const { return m_executable; }

    // The arguments viva-sim always gets: a free port, a call record every ten seconds,
    // live reports.
    static QStringList baseArguments();

    // Starts viva-sim with the base arguments followed by extraArguments and waits up to
    // timeoutMs for the port it listens on. false, with errorText(), when it cannot be
    // found or started, ends early or prints no port in time; the process is stopped then.
    bool start(const QStringList &extraArguments = {}, int timeoutMs = DefaultStartTimeoutMs);
    // The loopback port viva-sim listens on (0 until started).
    quint16 port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    bool isRunning() const;
    QString errorText() const { return m_error; }

    // Asks viva-sim to end (SIGTERM, so it saves its state), and kills it after timeoutMs.
    void stop(int timeoutMs = DefaultStopTimeoutMs);

Q_SIGNALS:
    // viva-sim ended without being asked to.
    void unexpectedlyFinished(int exitCode);

private:
    void fail(const QString &text);

    QString m_executable;
    QProcess *m_process = nullptr;
    quint16 m_port = 0;
    QString m_error;
    bool m_stopping = false;
};
