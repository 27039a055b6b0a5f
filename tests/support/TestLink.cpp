/*
 * Drives a real ExchangeLink over a FakeTransport: every command is logged as composed in commands
 * and read back as written from the port, while receive() feeds lines into the transport as if the
 * exchange sent them. connectUp() and takeSent() clear both records together, so they always cover
 * the same stretch of traffic.
 */
#include "TestLink.h"

#include "link/Frame.h"

namespace {
constexpr int Hour = 3600 * 1000;
} // namespace

TestLink::TestLink(std::unique_ptr<FakeTransport> transport)
{
    // Hour is one hour in milliseconds, used for all five intervals.
    setIntervals(LinkIntervals{Hour, Hour, Hour, Hour, Hour});
    const bool plain = !transport;
    if (plain)
        transport = std::make_unique<FakeTransport>(Transport::Kind::Tcp);
    m_port = transport.get();
    // m_port is read before the move; after it the link owns the transport and m_port only borrows
    // it.
    setConnection(std::move(transport), 1, QStringLiteral("127.0.0.1"));
    if (plain)
        connectUp();
}

TestLink::~TestLink()
{
    shutdown();
}

void TestLink::connectUp()
{
    openLink();
    // The handshake answer goes straight to the port, with its CR already in place.
    m_port->receive("CC0901\r");
    m_port->clearWritten();
    commands.clear();
}

void TestLink::sendCommand(const QString &command)
{
    commands.append(command);
    // Logged before passing on, so commands keeps the order in which commands were sent.
    ExchangeLink::sendCommand(command);
}

void TestLink::loseLink()
{
    watchdogExpired();
}

void TestLink::receive(const QString &line)
{
    m_port->receive(line.toLatin1() + '\r');
}

void TestLink::receive(const QStringList &lines)
{
    for (const QString &line : lines)
        receive(line);
}

QStringList TestLink::sent() const
{
    return m_port->sentLines();
}

QStringList TestLink::takeSent()
{
    const QStringList lines = m_port->sentLines();
    // Both the written bytes and the composed commands are cleared, keeping sent() and commands in
    // step.
    m_port->clearWritten();
    commands.clear();
    return lines;
}

QString TestLink::lastSent() const
{
    const QStringList lines = sent();
    return lines.isEmpty() ? QString() : lines.last();
}

QString TestLink::wire(const QString &composed)
{
    QString framed = FrameCommand(composed);
    // FrameCommand ends its output with a CR; without it the result matches sentLines(), e.g.
    // "22*03*0005*07" gives "CC2203000507".
    framed.chop(1); // the CR
    return framed;
}

QStringList TestLink::wire(const QStringList &composed)
{
    QStringList out;
    for (const QString &c : composed)
        out.append(wire(c));
    return out;
}
