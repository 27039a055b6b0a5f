// Link recovery with the timers driven by hand: a connection lost while connected is a
// link loss at once, a connection made again returns the link to handshaking so that the
// next answer runs the whole handshake, and the system block is read at the first answer
// of the run whatever the handshake counter.

#include "LinkRig.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

QList<int> states(const QSignalSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &args : spy)
        out.append(int(args.at(0).value<LinkState>()));
    return out;
}

} // namespace

class TestLinkRecovery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lostConnectionThenHandshakeAgain_data();
    void lostConnectionThenHandshakeAgain();
    void lostConnectionOutsideStateOneChangesNothing_data();
    void lostConnectionOutsideStateOneChangesNothing();
    void dropsNeverCountTowardsGivingUp();
    void vanishedSerialPortStaysQuietUntilItOpens();
    void firstAnswerOfTheRunReadsTheSystemBlock_data();
    void firstAnswerOfTheRunReadsTheSystemBlock();
    void halfLineOfTheOldConnectionIsDropped();
};

void TestLinkRecovery::lostConnectionThenHandshakeAgain_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("lostText");
    QTest::addColumn<QString>("reopenedText");
    QTest::addColumn<QString>("backText");
    QTest::newRow("serial") << int(Transport::Kind::Serial) << "未连接交换机(com1)" << "正在进行握手通信(com1)"
                            << "交换机已连接   串口号COM1";
    // Over TCP the lost text stays until the exchange answers.
    QTest::newRow("tcp") << int(Transport::Kind::Tcp) << "网络断开  192.168.1.100" << "网络断开  192.168.1.100"
                         << "网络连接  192.168.1.100";
}

void TestLinkRecovery::lostConnectionThenHandshakeAgain()
{
    QFETCH(int, kind);
    QFETCH(QString, lostText);
    QFETCH(QString, reopenedText);
    QFETCH(QString, backText);
    LinkRig rig{Transport::Kind(kind)};
    rig.connectUp();
    rig.link.rxTimerEvent91(); // the exchange's output was released after the first handshake
    rig.drain();
    rig.port->clearWritten();
    rig.link.handshakeRepeatTick();
    QVERIFY(rig.link.supervisor().watchdogTimer().isActive());
    QSignalSpy lost(&rig.link, &ExchangeLink::linkLost);
    QSignalSpy stateSpy(&rig.link, &ExchangeLink::linkStateChanged);

    // The connection goes away: lost at once, not a watchdog period later.
    rig.port->drop();
    QCOMPARE(rig.link.state(), LinkState::Lost);
    QCOMPARE(rig.link.statusText(), lostText);
    QCOMPARE(lost.size(), 1);
    QVERIFY(!rig.link.supervisor().watchdogTimer().isActive());
    QCOMPARE(rig.link.handshakeCounter(), 1); // a drop is not a silence

    // The keep-alive sets the connection up again: handshaking.
    rig.drain();
    rig.port->clearWritten();
    rig.link.handshakeRepeatTick();
    QCOMPARE(rig.port->openCount(), 2);
    QCOMPARE(rig.link.state(), LinkState::Handshaking);
    QCOMPARE(rig.link.statusText(), reopenedText);
    QCOMPARE(rig.sent(), QStringList{"CC0901"});

    // The answer runs the whole handshake, without a second system read.
    rig.port->clearWritten();
    rig.receive("CC0901\r");
    QCOMPARE(rig.link.state(), LinkState::Connected);
    QCOMPARE(rig.link.statusText(), backText);
    QCOMPARE(rig.sent(), (QStringList{"CC0600", "CC0400"}));
    QVERIFY(rig.link.supervisor().resumeReportsTimer().isActive());
    rig.port->clearWritten();
    rig.link.rxTimerEvent91();
    QCOMPARE(rig.sent(), (QStringList{"CC911001", "CC0601"}));
    QCOMPARE(states(stateSpy),
             (QList<int>{int(LinkState::Lost), int(LinkState::Handshaking), int(LinkState::Connected)}));
    QCOMPARE(lost.size(), 1);
}

void TestLinkRecovery::lostConnectionOutsideStateOneChangesNothing_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("handshaking") << int(LinkState::Handshaking);
    QTest::newRow("lost") << int(LinkState::Lost);
}

void TestLinkRecovery::lostConnectionOutsideStateOneChangesNothing()
{
    QFETCH(int, state);
    LinkRig rig(Transport::Kind::Tcp);
    rig.link.openLink();
    rig.link.setState(LinkState(state));
    const QString text = rig.link.statusText();
    QSignalSpy lost(&rig.link, &ExchangeLink::linkLost);
    rig.port->drop();
    QCOMPARE(int(rig.link.state()), state);
    QCOMPARE(rig.link.statusText(), text);
    QCOMPARE(lost.size(), 0);
    QCOMPARE(rig.link.handshakeCounter(), 0);
}

void TestLinkRecovery::dropsNeverCountTowardsGivingUp()
{
    LinkRig rig(Transport::Kind::Tcp);
    rig.connectUp();
    for (int i = 0; i < 150; ++i) {
        rig.port->drop();
        rig.link.handshakeRepeatTick();
        rig.receive("CC0901\r");
    }
    QCOMPARE(rig.link.handshakeCounter(), 1);
    QCOMPARE(rig.link.state(), LinkState::Connected);
    // Still watched and repeated as an answering link is.
    rig.link.handshakeRepeatTick();
    QVERIFY(rig.link.supervisor().handshakeRepeatTimer().isActive());
    QVERIFY(rig.link.supervisor().watchdogTimer().isActive());
}

void TestLinkRecovery::vanishedSerialPortStaysQuietUntilItOpens()
{
    LinkRig rig(Transport::Kind::Serial, 2);
    rig.connectUp();
    rig.port->drop(); // the USB adapter was pulled out
    QCOMPARE(rig.link.state(), LinkState::Lost);
    QCOMPARE(rig.link.statusText(), QStringLiteral("未连接交换机(com2)"));

    // While it cannot be opened the keep-alive tries again each time, without a message
    // and without leaving the lost state.
    rig.port->setFailOpen(true);
    rig.link.handshakeRepeatTick();
    rig.link.handshakeRepeatTick();
    QCOMPARE(rig.port->openCount(), 3);
    QCOMPARE(rig.link.state(), LinkState::Lost);
    QCOMPARE(rig.link.statusText(), QStringLiteral("未连接交换机(com2)"));
    QVERIFY(rig.link.supervisor().handshakeRepeatTimer().isActive());

    rig.port->setFailOpen(false);
    rig.link.handshakeRepeatTick();
    QCOMPARE(rig.link.state(), LinkState::Handshaking);
    QCOMPARE(rig.link.statusText(), QStringLiteral("正在进行握手通信(com2)"));
    rig.drain();
    rig.port->clearWritten();
    rig.receive("CC0901\r");
    QCOMPARE(rig.link.state(), LinkState::Connected);
    QCOMPARE(rig.sent(), (QStringList{"CC0600", "CC0400"}));
}

void TestLinkRecovery::firstAnswerOfTheRunReadsTheSystemBlock_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("serial") << int(Transport::Kind::Serial);
    QTest::newRow("tcp") << int(Transport::Kind::Tcp);
}

void TestLinkRecovery::firstAnswerOfTheRunReadsTheSystemBlock()
{
    QFETCH(int, kind);
    LinkRig rig{Transport::Kind(kind)};
    // The exchange is unreachable at start: the TCP connection is refused, the serial line
    // stays silent; two watchdog periods pass (the serial port is reopened once).
    rig.port->setFailOpen(kind == int(Transport::Kind::Tcp));
    rig.link.openLink();
    rig.link.watchdogExpired();
    rig.link.handshakeRepeatTick();
    rig.link.watchdogExpired();
    rig.link.handshakeRepeatTick();
    QCOMPARE(rig.link.handshakeCounter(), 2);
    rig.port->setFailOpen(false);
    rig.link.handshakeRepeatTick(); // over TCP the keep-alive connects now
    rig.drain();
    rig.port->clearWritten();

    rig.receive("CC0901\r");
    QCOMPARE(rig.link.state(), LinkState::Connected);
    QCOMPARE(rig.sent(), (QStringList{"CC0600", "CC0400", "CC16FFFF"}));
    QCOMPARE(rig.link.handshakeCounter(), 2);
    rig.receive("CC0901\r"); // answers to later keep-alives change nothing
    QCOMPARE(rig.sent(), (QStringList{"CC0600", "CC0400", "CC16FFFF"}));

    // A second handshake of the run, after a silence, does not read it again...
    rig.link.watchdogExpired();
    rig.port->clearWritten();
    rig.receive("CC0901\r");
    QCOMPARE(rig.sent(), (QStringList{"CC0600", "CC0400"}));

    // ...unless the link was opened again (the settings window's reconnection).
    rig.link.openLink();
    rig.drain();
    rig.port->clearWritten();
    rig.receive("CC0901\r");
    QVERIFY(rig.sent().contains(QStringLiteral("CC16FFFF")));
    QCOMPARE(rig.link.handshakeCounter(), 1);
}

void TestLinkRecovery::halfLineOfTheOldConnectionIsDropped()
{
    LinkRig rig(Transport::Kind::Tcp);
    QStringList handled;
    rig.link.setHandler(0x12, [&handled](int, const QString &text) { handled.append(text); });
    rig.connectUp();
    rig.receive("CC1201");
    rig.port->drop();
    rig.link.handshakeRepeatTick(); // connected again
    rig.receive("05\rCC0901\rCC120107\r");
    QCOMPARE(handled, QStringList{"07"});
    QCOMPARE(rig.link.dropCounts().bytesWithoutLine, 6);
    QCOMPARE(rig.link.dropCounts().linesWithoutMark, 1); // "05"
}

QTEST_GUILESS_MAIN(TestLinkRecovery)
#include "tst_link_recovery.moc"
