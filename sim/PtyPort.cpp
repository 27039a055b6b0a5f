/*
 * Bridges a pseudo-terminal to Qt signals. open creates the master, makes it non-blocking, opens
 * and raw-configures the slave, then attaches two socket notifiers to the master. Incoming bytes
 * are read in one pass per read notification and emitted together. Outgoing bytes queue in
 * m_pendingOut, and the write notifier is switched on only while some are left, so drained fires
 * only after a wait.
 */
#include "PtyPort.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace vivasim {

PtyPort::PtyPort(QObject *parent)
    : QObject(parent)
{
}

PtyPort::~PtyPort()
{
    // The notifiers go first, so they stop watching the master before its descriptor is closed.
    delete m_readNotifier;
    delete m_writeNotifier;
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

bool PtyPort::open(QString *error)
{
    // Formats the message while errno still holds the failed step's code, then closes whatever was
    // opened and resets both descriptors, so isOpen reports false after any failure.
    auto fail = [&](const char *step) {
        if (error)
            *error = QStringLiteral("pseudo-terminal: %1 failed: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
        m_slave = m_master = -1;
        return false;
    };
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return fail("posix_openpt");
    if (::grantpt(m_master) != 0)
        return fail("grantpt");
    if (::unlockpt(m_master) != 0)
        return fail("unlockpt");
    char name[128] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0)
        return fail("ptsname");
    // Non-blocking lets the read and write loops stop at EAGAIN instead of stalling the event
    // loop.
    const int flags = ::fcntl(m_master, F_GETFL);
    if (flags < 0 || ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail("fcntl");
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slave < 0)
        return fail("open slave");
    struct termios tio = {};
    if (::tcgetattr(m_slave, &tio) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&tio);
    if (::tcsetattr(m_slave, TCSANOW, &tio) != 0)
        return fail("tcsetattr");
    m_slavePath = QString::fromLocal8Bit(name);

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyPort::readAvailable);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write);
    // An idle pty is nearly always writable, so this stays off until writeSome leaves bytes
    // behind.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyPort::writePending);
    return true;
}

void PtyPort::readAvailable()
{
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        // Reads until nothing is left, then emits once: 5000 waiting bytes arrive as 4096 + 904
        // but leave in a single bytesReceived.
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN: all read; EIO cannot happen while the slave is held open
    }
    if (!bytes.isEmpty())
        Q_EMIT bytesReceived(bytes);
}

void PtyPort::write(const QByteArray &bytes)
{
    if (m_master < 0)
        return;
    // Appending before writing keeps new bytes behind any still waiting, so their order on the
    // line is kept.
    m_pendingOut.append(bytes);
    writeSome();
}

void PtyPort::writePending()
{
    // Called when the terminal takes more after it was full.
    writeSome();
    if (m_pendingOut.isEmpty())
        Q_EMIT drained();
}

void PtyPort::writeSome()
{
    while (!m_pendingOut.isEmpty()) {
        const ssize_t n = ::write(m_master, m_pendingOut.constData(), size_t(m_pendingOut.size()));
        if (n > 0) {
            m_pendingOut.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // the terminal is full: wait until it takes more
    }
    m_writeNotifier->setEnabled(!m_pendingOut.isEmpty());
}

} // namespace vivasim
