#pragma once

#include "FakeTransport.h"
#include "TestHome.h"
#include "operators/Operators.h"
#include "core/TextHelpers.h"
#include "link/ExchangeLink.h"
#include "monitor/LiveMonitor.h"
#include "params/extensions/ExtensionFamily.h"

#include <QDateTime>
#include <QTest>

#include <memory>

// The live monitor as the program runs it, on a fresh program folder: the extension
// family (loaded from the seed, extension i has the number 8001 + i), the real link on a
// fake transport whose timers never fire by themselves, and a clock the test sets.
struct MonitorRig
{
    static constexpr int kHour = 3600 * 1000;

    explicit MonitorRig(int equipped = 120)
    {
        QVERIFY(home.openStores());
        OperatorSession::instance().setCurrent(0);
        QVERIFY(extensions.model()->load(equipped));
        link.setIntervals(LinkIntervals{kHour, kHour, kHour, kHour, kHour});
        auto transport = std::make_unique<FakeTransport>(Transport::Kind::Tcp);
        port = transport.get();
        link.setConnection(std::move(transport), 1, QStringLiteral("127.0.0.1"));
        extensions.setCommandSink(&link);
        extensions.registerHandlers(link);
        monitor.setClock([this] { return now; });
        monitor.setExtensions(extensions.model());
        monitor.setCommandSink(&link);
        monitor.connectLink(link);
        QVERIFY(monitor.open(home.paths().billDb()));
    }

    // Opens the link and answers the handshake (which clears the monitor once).
    void connectUp()
    {
        link.openLink();
        receive(QStringLiteral("CC0901"));
    }
    void receive(const QString &line) { port->receiveText(line + QLatin1Char('\r')); }
    // A status message: event, parties (-1 for none) and number, as the exchange sends it.
    void status(const QString &event, int first, int second, const QString &number = QString())
    {
        receive(statusLine(event, party(first), party(second), number));
    }
    static QString party(int index) { return index < 0 ? QStringLiteral("FFFF") : Num::hex4(index); }
    static QString statusLine(const QString &event, const QString &first, const QString &second,
                              const QString &number)
    {
        return QStringLiteral("CC9110") + event + first + second + QStringLiteral("FFFF")
            + (number + QString(14, QLatin1Char('F'))).left(14) + QStringLiteral("FFFF");
    }
    ExtensionModel *model() { return extensions.model(); }

    TestHome home;
    QDateTime now{QDate(2024, 5, 6), QTime(9, 0, 0)};
    ExtensionFamily extensions;
    ExchangeLink link;
    FakeTransport *port = nullptr;
    LiveMonitor monitor;
};
