#include "SimControl.h"

#include "ProtocolFaults.h"

#include <QSocketNotifier>

#include <cerrno>
#include <unistd.h>

namespace vivasim {

namespace {

// A control line longer than this is no control line: it is dropped up to its end.
constexpr int MaxLine = 512;

} // namespace

SimControl::SimControl(ProtocolFaults &faults, std::function<void(const QString &)> reply, int fd, QObject *parent)
    : QObject(parent), m_faults(faults), m_reply(std::move(reply)), m_fd(fd)
{
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SimControl::readAvailable);
}

SimControl::~SimControl() = default;

void SimControl::readAvailable()
{
    char buffer[1024];
    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n > 0) {
        feed(QByteArray(buffer, int(n)));
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // End of input (or an input that cannot be read): nothing more comes.
    m_notifier->setEnabled(false);
}

void SimControl::feed(const QByteArray &bytes)
{
    m_pending.append(bytes);
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        line.replace('\r', QByteArray());
        if (line.size() <= MaxLine)
            handleLine(QString::fromLatin1(line));
    }
    if (m_pending.size() > MaxLine)
        m_pending.clear();
}

void SimControl::handleLine(const QString &line)
{
    if (line.trimmed().isEmpty())
        return;
    QString error;
    const QString done = m_faults.control(line, &error);
    if (m_reply)
        m_reply(error.isEmpty() ? done : QStringLiteral("error: ") + error);
}

} // namespace vivasim
