#include "app/DemoSimulator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace {
const QString SimulatorName = QStringLiteral("viva-sim");
}

DemoSimulator::DemoSimulator(QObject *parent)
    : QObject(parent), m_executable(findExecutable())
{
}

DemoSimulator::~DemoSimulator()
{
    stop();
}

// An empty folder means the executable's own folder. A runnable file there wins over one found in
// PATH, and an empty result means neither exists.
QString DemoSimulator::findExecutable(const QString &folder)
{
    const QString dir = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    if (!dir.isEmpty()) {
        const QFileInfo beside(QDir(dir).filePath(SimulatorName));
        if (beside.isFile() && beside.isExecutable())
            return beside.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(SimulatorName);
}

QStringList DemoSimulator::baseArguments()
{
    return {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--records-per-second"), QStringLiteral("0.1"),
            QStringLiteral("--live")};
}

bool DemoSimulator::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void DemoSimulator::fail(const QString &text)
{
    m_error = text;
    stop();
}

bool DemoSimulator::start(const QStringList &extraArguments, int timeoutMs)
{
    stop();
    m_error.clear();
    m_port = 0;
    if (m_executable.isEmpty()) {
        m_error = QStringLiteral("viva-sim was found neither beside the program nor in PATH");
        return false;
    }

    m_process = new QProcess(this);
    // Its messages go where ours go; its standard output carries "port <n>" for us.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_stopping = false;
    // m_stopping keeps stop() from counting as unexpected. m_port stays 0 until the port was read,
    // so an end before that is reported by start's own failure instead.
    connect(m_process, &QProcess::finished, this, [this](int exitCode) {
        if (!m_stopping && m_port != 0)
            Q_EMIT unexpectedlyFinished(exitCode);
    });
#ifdef Q_OS_LINUX
    // Should the program end without stopping it (a crash, a kill), the stand-in ends too
    // instead of holding the port for nobody.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    m_process->start(m_executable, baseArguments() + extraArguments);
    if (!m_process->waitForStarted(timeoutMs)) {
        // The error text is built before fail() runs, because fail() drops the process.
        fail(QStringLiteral("viva-sim could not be started (%1): %2").arg(m_executable, m_process->errorString()));
        return false;
    }

    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (m_process->canReadLine()) {
            const QString line = QString::fromLocal8Bit(m_process->readLine()).trimmed();
            // Other output lines are skipped. "port 40123" gives port 40123, while "port 0" or a
            // non-number makes the start fail.
            if (!line.startsWith(QLatin1String("port ")))
                continue;
            bool ok = false;
            const uint port = line.mid(5).toUInt(&ok);
            if (!ok || port == 0 || port > 65535) {
                fail(QStringLiteral("viva-sim printed a bad port: %1").arg(line));
                return false;
            }
            m_port = quint16(port);
            return true;
        }
        if (m_process->state() == QProcess::NotRunning) {
            fail(QStringLiteral("viva-sim ended before it was listening (exit code %1)").arg(m_process->exitCode()));
            return false;
        }
        // Waits at most the time left, but at least 1 ms, since a negative time would make
        // waitForReadyRead wait without limit.
        m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    fail(QStringLiteral("viva-sim did not report its port within %1 ms").arg(timeoutMs));
    return false;
}

void DemoSimulator::stop(int timeoutMs)
{
    if (!m_process)
        return;
    // Set before terminating, so the finished handler does not report this end.
    m_stopping = true;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(timeoutMs)) {
            m_process->kill();
            m_process->waitForFinished(timeoutMs);
        }
    }
    // Cutting the connection before deleteLater keeps a late finished signal from reaching the
    // handler.
    m_process->disconnect(this);
    m_process->deleteLater();
    m_process = nullptr;
    m_port = 0;
}
