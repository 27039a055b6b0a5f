/*
 * Runs viva-sim as a child process and learns its state only from the lines it prints on stdout.
 * start() and waitForDone() both go through readUntil(), which alternates event processing, short
 * waits for output and consumeStdout() until a condition on the parsed port, pty path or done flag
 * holds. Standard error is collected into one buffer, also when stop() ends the process.
 */
#include "SimProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>

#include <functional>

SimProcess::~SimProcess()
{
    stop();
}

QString SimProcess::binary()
{
    // KELVAN_BIN_DIR, when set, replaces the test executable's own folder as the place to look for
    // viva-sim.
    const QString dir = qEnvironmentVariable("KELVAN_BIN_DIR", QCoreApplication::applicationDirPath());
    return dir + QStringLiteral("/viva-sim");
}

bool SimProcess::start(const QStringList &arguments, int timeoutMs)
{
    m_process.setProgram(binary());
    m_process.setArguments(arguments);
    m_process.start();
    if (!m_process.waitForStarted(timeoutMs))
        return false;
    const bool wantPty = arguments.contains(QStringLiteral("--pty"));
    return readUntil([&] { return m_port != 0 && (!wantPty || !m_pty.isEmpty()); }, timeoutMs);
}

void SimProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    m_stderrText += m_process.readAllStandardError();
}

bool SimProcess::waitForDone(int timeoutMs)
{
    return readUntil([&] { return m_done; }, timeoutMs);
}

QString SimProcess::stderrText()
{
    m_stderrText += m_process.readAllStandardError();
    return QString::fromUtf8(m_stderrText);
}

void SimProcess::consumeStdout()
{
    m_stdoutBuffer += m_process.readAllStandardOutput();
    qsizetype nl;
    // Only complete lines are parsed; a trailing fragment stays in m_stdoutBuffer until its
    // newline arrives, so a line split across two reads is never parsed in halves.
    while ((nl = m_stdoutBuffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_stdoutBuffer.left(nl)).trimmed();
        m_stdoutBuffer.remove(0, nl + 1);
        if (line.startsWith(QLatin1String("port ")))
            m_port = quint16(line.mid(5).toUInt());
        else if (line.startsWith(QLatin1String("pty ")))
            m_pty = line.mid(4);
        else if (line.startsWith(QLatin1String("done")))
            m_done = true;
    }
}

bool SimProcess::readUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    consumeStdout();
    while (!condition()) {
        // An expired deadline or a dead process ends the wait, but the condition is checked once
        // more, so output read in the last slice still counts.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return condition();
        // Keep the caller's event loop turning (in-process program logic runs on it).
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        m_process.waitForReadyRead(20);
        consumeStdout();
    }
    return true;
}
