/*
 * Keeps writes and open/close counts in memory. open() either brings the connection up at once,
 * emitting connectionMade, or fails in the way its kind would, and drop() tears the connection
 * down, emitting connectionLost only if it was open.
 */
#include "FakeTransport.h"

#include <utility>

FakeTransport::FakeTransport(Kind kind, QObject *parent) : Transport(parent), m_kind(kind)
{
}

bool FakeTransport::open()
{
    ++m_openCount;
    if (m_failOpen) {
        m_open = false;
        // A failing TCP fake reports through socketError yet returns true, as an attempt in
        // progress would; a serial fake returns false.
        if (m_kind == Kind::Tcp) {
            Q_EMIT socketError(QStringLiteral("远程网络连接失败"));
            return true;
        }
        return false;
    }
    m_open = true;
    Q_EMIT connectionMade(); // the fake's connection stands at once
    return true;
}

void FakeTransport::close()
{
    ++m_closeCount;
    m_open = false;
}

void FakeTransport::write(const QByteArray &bytes)
{
    m_written.append(bytes);
    m_writes.append(bytes);
}

void FakeTransport::receive(const QByteArray &bytes)
{
    Q_EMIT bytesReceived(bytes);
}

void FakeTransport::drop(const QString &message)
{
    // Reading and clearing the flag in one step means a second drop emits no second
    // connectionLost, though a TCP fake still emits socketError each time.
    const bool wasOpen = std::exchange(m_open, false);
    if (m_kind == Kind::Tcp)
        Q_EMIT socketError(message);
    if (wasOpen)
        Q_EMIT connectionLost();
}

QStringList FakeTransport::sentLines() const
{
    QStringList lines = QString::fromLatin1(m_written).split(QLatin1Char('\r'));
    lines.removeLast(); // the piece after the last CR is not a whole command
    return lines;
}

void FakeTransport::clearWritten()
{
    m_written.clear();
    m_writes.clear();
}
