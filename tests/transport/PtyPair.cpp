/*
 * Runs socat as a child process to join two pseudo-terminals whose names are links inside the
 * object's own temporary folder. start() launches it and polls until both links exist or socat has
 * exited. The destructor stops whatever is still running.
 */
#include "PtyPair.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

PtyPair::PtyPair() = default;

PtyPair::~PtyPair()
{
    // Ask socat to end first, and kill it only after three seconds without an exit, so it never
    // outlives the test that made it.
    if (m_socat.state() != QProcess::NotRunning) {
        m_socat.terminate();
        if (!m_socat.waitForFinished(3000)) {
            m_socat.kill();
            m_socat.waitForFinished(3000);
        }
    }
}

bool PtyPair::start()
{
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (socat.isEmpty()) {
        m_error = QStringLiteral("socat is not installed");
        return false;
    }
    // socat's diagnostics, asked for by the two -d options, are thrown away rather than collected.
    m_socat.setStandardOutputFile(QProcess::nullDevice());
    m_socat.setStandardErrorFile(QProcess::nullDevice());
    m_socat.start(socat, {QStringLiteral("-d"), QStringLiteral("-d"),
                          QStringLiteral("pty,raw,echo=0,link=") + endA(),
                          QStringLiteral("pty,raw,echo=0,link=") + endB()});
    if (!m_socat.waitForStarted(5000)) {
        m_error = QStringLiteral("socat did not start: ") + m_socat.errorString();
        return false;
    }
    // socat makes the two links once both terminals exist.
    const bool ready = QTest::qWaitFor(
        [this] {
            return (QFileInfo::exists(endA()) && QFileInfo::exists(endB()))
                || m_socat.state() == QProcess::NotRunning;
        },
        5000);
    // Checked again because the wait also ends when socat exits early, and the links may not exist
    // then.
    if (!ready || m_socat.state() == QProcess::NotRunning) {
        m_error = QStringLiteral("socat did not make the two terminals");
        return false;
    }
    return true;
}
