/*
 * Bridges the program's writes to the in-process exchange: written bytes are cut at each CR into
 * commands for handleLine, while the exchange's answers arrive through sendLine and only queue in
 * m_pending until deliver() hands them on.
 */
#include "SimTransport.h"

SimTransport::SimTransport(quint64 seed)
    : FakeTransport(Kind::Tcp), m_exchange(seed)
{
    m_exchange.setOutput(this);
}

SimTransport::~SimTransport()
{
    m_exchange.setOutput(nullptr);
}

bool SimTransport::open()
{
    const bool wasOpen = isOpen();
    FakeTransport::open();
    // Only a change from closed to open is announced, so a second open() does not start a second
    // connection in the exchange.
    if (!wasOpen)
        m_exchange.connectionOpened();
    return true;
}

void SimTransport::close()
{
    if (isOpen())
        m_exchange.connectionClosed();
    FakeTransport::close();
    // The half command and undelivered answers are dropped so nothing from one connection reaches
    // the next.
    m_partial.clear();
    m_pending.clear();
}

void SimTransport::write(const QByteArray &bytes)
{
    FakeTransport::write(bytes);
    if (!isOpen())
        return;
    m_partial.append(bytes);
    qsizetype end;
    while ((end = m_partial.indexOf('\r')) >= 0) {
        const QString line = QString::fromLatin1(m_partial.left(end));
        m_partial.remove(0, end + 1);
        m_exchange.handleLine(line);
    }
}

bool SimTransport::deliver()
{
    if (m_pending.isEmpty())
        return false;
    // The queue is copied and cleared first, so answers the program's reactions provoke during
    // this loop wait for the next deliver().
    const QStringList lines = m_pending;
    m_pending.clear();
    for (const QString &line : lines)
        receive(line.toLatin1() + '\r');
    return true;
}

void SimTransport::sendLine(const QString &line)
{
    m_pending.append(line);
}
