#pragma once

#include "FakeTransport.h"
#include "link/ExchangeLink.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

// An ExchangeLink on a FakeTransport whose timers never fire by themselves (every interval
// is an hour): tests drive time through the link's tick methods.
struct LinkRig
{
    static constexpr int kHour = 3600 * 1000;

    explicit LinkRig(Transport::Kind kind = Transport::Kind::Serial, int comNumber = 1,
                     const QString &address = QStringLiteral("192.168.1.100"))
    {
        link.setIntervals(LinkIntervals{kHour, kHour, kHour, kHour, kHour});
        auto transport = std::make_unique<FakeTransport>(kind);
        port = transport.get();
        link.setConnection(std::move(transport), comNumber, address);
    }

    // Ticks SendTimer until it stops: everything queued has gone out.
    void drain()
    {
        for (int i = 0; i < 1000000 && link.sender().sendTimer().isActive(); ++i)
            link.sendTimerTick();
    }

    // The commands written so far, after the queue has drained.
    QStringList sent()
    {
        drain();
        return port->sentLines();
    }

    void receive(const QByteArray &bytes) { port->receive(bytes); }

    // Opens the link and answers the handshake; the start-up commands are drained and
    // forgotten, so a test sees only what follows.
    void connectUp()
    {
        link.openLink();
        receive("CC0901\r");
        drain();
        port->clearWritten();
    }

    ExchangeLink link;
    FakeTransport *port = nullptr;
};
