#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// viva-sim as a separate process for end-to-end tests. It prints "port <n>", "pty <path>"
// and "done <n>" lines on stdout; this class waits for them.
class SimProcess
{
public:
    SimProcess() = default;
    ~SimProcess();

    // Starts viva-sim with the arguments (add "--port 0" for a free port). Waits until it has
    // printed its port (and its pty path when "--pty" is given). False on failure.
    bool start(const QStringList &arguments, int timeoutMs = 10000);
    // SIGTERM, then SIGKILL after a grace period.
    void stop();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    quint16 port() const { return m_port; }
    QString ptyPath() const { return m_pty; }

    // Waits for a "done <n>" line on stdout (all records of --burst/--records acknowledged).
    bool waitForDone(int timeoutMs);
    QString stderrText();

    static QString binary();

private:
    bool readUntil(const std::function<bool()> &condition, int timeoutMs);
    void consumeStdout();

    QProcess m_process;
    QByteArray m_stdoutBuffer;
    QByteArray m_stderrText;
    quint16 m_port = 0;
    QString m_pty;
    bool m_done = false;
};
