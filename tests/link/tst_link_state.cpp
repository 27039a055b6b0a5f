// Sending and link supervision: the paced serial queue, TCP writes, opening the link, the
// keep-alive, the watchdog, link loss and the single reopen, giving up, the resume timer,
// the clock and the indicators.

#include "LinkRig.h"
#include "link/LinkTexts.h"

#include <QProperty>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// Collects the LinkState argument of each captured linkStateChanged emission, in the order
// emitted, so a whole sequence of transitions can be checked with one QCOMPARE. The cast to int
// makes a failing comparison print plain numbers.
QList<int> states(const QSignalSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &args : spy)
        out.append(int(args.at(0).value<LinkState>()));
    return out;
}

// Collects the first argument of each captured statusTextChanged emission as a string, in emission
// order.
QStringList texts(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out.append(args.at(0).toString());
    return out;
}

// The monitor line for the command 22*03*0010*05: an arrow, a time stamp of hours, minutes,
// seconds and three-digit milliseconds, two spaces, then the bytes of CC2203001005 in spaced
// pairs. The asterisks are gone and CC is prefixed. The pattern is anchored at both ends, so any
// extra text fails the match.
const QRegularExpression kSendLog(QStringLiteral("^-> \\d\\d:\\d\\d:\\d\\d:\\d{3}  CC 22 03 00 10 05$"));

// Fires the timer's timeout now, as its interval running out would: tests drive the timers
// without letting any time pass.
bool fire(const QTimer &timer)
{
    // Emits the timeout signal by name through the meta-object. The const_cast is needed because
    // the accessors hand out const references. The call returns false when no such method is
    // found, which callers catch with QVERIFY.
    return QMetaObject::invokeMethod(const_cast<QTimer *>(&timer), "timeout");
}

} // namespace

// Each private slot runs as one Qt Test function, and each _data slot supplies the rows for the
// function of the same name. The timers are never left to run: each test calls the tick methods or
// fire() directly.
class TestLinkState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultIntervals();
    void timersAreWired();
    void keepAliveNeverRestartsARunningWatchdog();

    void serialQueueOneCharacterPerTick();
    void commandsNeverInterleave();
    void nothingSentInStateZero_data();
    void nothingSentInStateZero();
    void queuedCharactersDroppedWhenStateFallsToZero();
    void serialSendLog();
    void tcpWritesAtOnce_data();
    void tcpWritesAtOnce();

    void openSerial();
    void openSerialFails();
    void openTcp();
    void handshakeRepeat_data();
    void handshakeRepeat();
    void linkLossAfterSilence_data();
    void linkLossAfterSilence();
    void singleReopenWhenNeverAnswered();
    void failedReopenStaysSilent();
    void givingUpAfterMoreThanHundredLosses();
    void tcpReconnectsWhenTheConnectionWentAway();
    void resumeReports();
    void clockAndLinkIndicator();
    void shutdownStopsEverything();
    void newConnectionReplacesTheOld();
};

// The LinkIntervals defaults must equal the intervals the timers were actually given. The watchdog
// and resume timers are single-shot, so each fires once per arming.
void TestLinkState::defaultIntervals()
{
    ExchangeLink link;
    const LinkIntervals d = link.intervals();
    QCOMPARE(d.sendMs, 10);
    QCOMPARE(d.handshakeRepeatMs, 10000);
    QCOMPARE(d.watchdogMs, 30000);
    QCOMPARE(d.clockMs, 1000);
    QCOMPARE(d.resumeReportsMs, 2000);
    QCOMPARE(link.sender().sendTimer().interval(), 10);
    QCOMPARE(link.supervisor().handshakeRepeatTimer().interval(), 10000);
    QCOMPARE(link.supervisor().watchdogTimer().interval(), 30000);
    QVERIFY(link.supervisor().watchdogTimer().isSingleShot());
    QCOMPARE(link.supervisor().clockTimer().interval(), 1000);
    QCOMPARE(link.supervisor().resumeReportsTimer().interval(), 2000);
    QVERIFY(link.supervisor().resumeReportsTimer().isSingleShot());
    QCOMPARE(link.state(), LinkState::NotConnected);
    QCOMPARE(link.statusText(), QStringLiteral("未连接交换机"));
}

void TestLinkState::timersAreWired()
{
    // Each timer's timeout runs its step.
    LinkRig rig;
    const LinkSupervisor &supervisor = rig.link.supervisor();
    QSignalSpy lost(&rig.link, &ExchangeLink::linkLost);
    QSignalSpy clock(&rig.link, &ExchangeLink::clockTick);
    // Opening queues the handshake line, so the send timer has a character waiting. One fire
    // writes only its first character.
    rig.link.openLink();

    QVERIFY(fire(rig.link.sender().sendTimer())); // SendTimer: one character
    QCOMPARE(rig.port->written(), QByteArray("C"));
    // Flushes the rest of the handshake line and forgets it, so that only what the keep-alive
    // sends is compared next.
    rig.drain();
    rig.port->clearWritten();

    QVERIFY(fire(supervisor.handshakeRepeatTimer())); // HandshakeRepeat: the keep-alive
    QCOMPARE(rig.sent(), QStringList{"CC0901"});

    QVERIFY(fire(supervisor.clockTimer())); // Timer_MacDateTime
    QCOMPARE(clock.size(), 1);

    // The handshake answer arms the resume timer, so firing it below has an effect.
    rig.receive("CC0901\r");
    rig.drain();
    rig.port->clearWritten();
    QVERIFY(fire(supervisor.resumeReportsTimer())); // RxTimerEvent91
    QCOMPARE(rig.sent(), (QStringList{"CC911001", "CC0601"}));

    QCOMPARE(lost.size(), 0);
    // A watchdog expiry after the exchange had answered gives Lost without reopening the port.
    QVERIFY(fire(supervisor.watchdogTimer())); // LinkWatchdog
    QCOMPARE(lost.size(), 1);
    QCOMPARE(rig.link.state(), LinkState::Lost);
}

void TestLinkState::keepAliveNeverRestartsARunningWatchdog()
{
    // The keep-alive comes every 10 s and the watchdog needs 30 s of silence: were each
    // keep-alive to restart a running watchdog, a silent exchange would never be noticed.
    LinkRig rig;
    rig.connectUp(); // the answer stopped the watchdog
    QTimer &watchdog = const_cast<QTimer &>(rig.link.supervisor().watchdogTimer());
    QVERIFY(!watchdog.isActive());
    // Counts each flip of the timer's active property. A running timer that keeps its time causes
    // no flip.
    int changes = 0; // each start and each stop of the watchdog
    // The notifier is kept in a local so it stays attached until the test ends.
    const QPropertyNotifier notifier = watchdog.bindableActive().addNotifier([&changes] { ++changes; });

    rig.link.handshakeRepeatTick(); // a stopped watchdog starts
    QVERIFY(watchdog.isActive());
    QCOMPARE(changes, 1);
    rig.link.handshakeRepeatTick(); // a running one keeps its time
    rig.link.handshakeRepeatTick();
    QCOMPARE(changes, 1);

    // The count does see a restart: stopped and started again.
    watchdog.start();
    // QTimer::start on a running timer stops and restarts it, which is two flips: 1 + 2 = 3. This
    // proves the counter would have seen a restart in the ticks above.
    QCOMPARE(changes, 3);
}

void TestLinkState::serialQueueOneCharacterPerTick()
{
    LinkRig rig;
    rig.connectUp();
    // 22*03*0010*05 becomes CC2203001005 followed by CR, which is 13 characters: 2 for the prefix,
    // 10 digits and the CR.
    rig.link.sendCommand(QStringLiteral("22*03*0010*05"));
    QVERIFY(rig.link.sender().sendTimer().isActive());
    QVERIFY(rig.port->written().isEmpty()); // nothing leaves before the first tick
    for (int i = 1; i <= 13; ++i) {
        rig.link.sendTimerTick();
        QCOMPARE(rig.port->written().size(), i);
        QCOMPARE(rig.port->writes().size(), i); // one character per write
    }
    QCOMPARE(rig.port->written(), QByteArray("CC2203001005\r"));
    QVERIFY(rig.link.sender().sendTimer().isActive());
    rig.link.sendTimerTick(); // the tick that finds the queue empty stops the timer
    QVERIFY(!rig.link.sender().sendTimer().isActive());
    // The stopping tick writes nothing, so the count stays at 13.
    QCOMPARE(rig.port->written().size(), 13);
}

void TestLinkState::commandsNeverInterleave()
{
    LinkRig rig;
    rig.connectUp();
    rig.link.sendCommand(QStringLiteral("22*03*0010*05"));
    rig.link.sendTimerTick();
    rig.link.sendTimerTick();
    // Queued after only two characters of the first command have gone out. sent() still shows
    // whole lines, so the second command waits behind the first.
    rig.link.sendCommand(QStringLiteral("09*01"));
    rig.link.sendTimerTick();
    // A command that already starts with CC is not prefixed again: CC*91*10*01 leaves as CC911001.
    rig.link.sendCommand(QStringLiteral("CC*91*10*01"));
    QCOMPARE(rig.sent(), (QStringList{"CC2203001005", "CC0901", "CC911001"}));
}

void TestLinkState::nothingSentInStateZero_data()
{
    // The NotConnected row is the only one that refuses: in every other state the command is
    // queued.
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("queued");
    QTest::newRow("not connected") << int(LinkState::NotConnected) << false;
    QTest::newRow("handshaking") << int(LinkState::Handshaking) << true;
    QTest::newRow("lost") << int(LinkState::Lost) << true;
    QTest::newRow("connected") << int(LinkState::Connected) << true;
}

void TestLinkState::nothingSentInStateZero()
{
    QFETCH(int, state);
    QFETCH(bool, queued);
    LinkRig rig;
    QSignalSpy log(&rig.link, &ExchangeLink::sendLogLine);
    rig.link.setState(LinkState(state));
    rig.link.sendCommand(QStringLiteral("12*05*01"));
    QCOMPARE(rig.link.sender().sendTimer().isActive(), queued);
    // 9 characters: CC120501 has eight, plus the CR.
    QCOMPARE(rig.link.sender().queuedCharacters(), queued ? 9 : 0);
    QCOMPARE(rig.sent(), queued ? QStringList{"CC120501"} : QStringList{});
    QCOMPARE(log.size(), queued ? 1 : 0);
}

void TestLinkState::queuedCharactersDroppedWhenStateFallsToZero()
{
    LinkRig rig;
    rig.connectUp();
    rig.link.sendCommand(QStringLiteral("12*05*01"));
    rig.link.sendTimerTick();
    rig.link.sendTimerTick();
    // Falling to NotConnected after two ticks discards the seven characters still queued; they are
    // not sent later.
    rig.link.setState(LinkState::NotConnected);
    rig.drain();
    QCOMPARE(rig.port->written(), QByteArray("CC"));
    QCOMPARE(rig.link.sender().queuedCharacters(), 0);
}

void TestLinkState::serialSendLog()
{
    LinkRig rig;
    rig.connectUp();
    QSignalSpy log(&rig.link, &ExchangeLink::sendLogLine);
    QSignalSpy busy(&rig.link, &ExchangeLink::sendIndicatorChanged);
    rig.link.sendCommand(QStringLiteral("22*03*0010*05"));
    for (int i = 0; i < 12; ++i)
        rig.link.sendTimerTick();
    QCOMPARE(log.size(), 0); // the line is logged only once its CR has gone out
    rig.link.sendTimerTick();
    QCOMPARE(log.size(), 1);
    QVERIFY2(kSendLog.match(log.at(0).at(0).toString()).hasMatch(), qPrintable(log.at(0).at(0).toString()));
    QCOMPARE(log.at(0).at(1).toBool(), true); // the monitor adds its separator line
    // Each character shows the send indicator busy, then idle.
    QCOMPARE(busy.size(), 26);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    QCOMPARE(busy.at(25).at(0).toBool(), false);
}

void TestLinkState::tcpWritesAtOnce_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("not connected") << int(LinkState::NotConnected);
    QTest::newRow("connected") << int(LinkState::Connected);
}

void TestLinkState::tcpWritesAtOnce()
{
    QFETCH(int, state);
    LinkRig rig(Transport::Kind::Tcp);
    rig.link.setState(LinkState(state));
    QSignalSpy log(&rig.link, &ExchangeLink::sendLogLine);
    QSignalSpy busy(&rig.link, &ExchangeLink::sendIndicatorChanged);
    rig.link.sendCommand(QStringLiteral("22*03*0010*05"));
    rig.link.sendCommand(QStringLiteral("09*01"));
    // Over TCP each command is one write, CR included. It goes out even in NotConnected, because
    // the state check belongs to the serial queue.
    QCOMPARE(rig.port->writes(), (QList<QByteArray>{"CC2203001005\r", "CC0901\r"}));
    QVERIFY(!rig.link.sender().sendTimer().isActive());
    QCOMPARE(log.size(), 2);
    QVERIFY2(kSendLog.match(log.at(0).at(0).toString()).hasMatch(), qPrintable(log.at(0).at(0).toString()));
    QCOMPARE(log.at(0).at(1).toBool(), false); // no separator line after TCP sends
    QCOMPARE(busy.size(), 2);
    // Over TCP each command gives one indicator emission, and the first one reports idle.
    QCOMPARE(busy.at(0).at(0).toBool(), false);
}

void TestLinkState::openSerial()
{
    LinkRig rig(Transport::Kind::Serial, 3);
    QSignalSpy stateSpy(&rig.link, &ExchangeLink::linkStateChanged);
    QSignalSpy status(&rig.link, &ExchangeLink::statusTextChanged);
    // A non-zero counter shows that openLink resets it to 0.
    rig.link.supervisor().setHandshakeCounter(7);
    rig.link.openLink();
    QCOMPARE(states(stateSpy), QList<int>{int(LinkState::Handshaking)});
    // Opening a serial port gives two texts, initialising and then handshaking, but only one state
    // change.
    QCOMPARE(texts(status), (QStringList{"正在初始化串口(com3)", "正在进行握手通信(com3)"}));
    // The port is closed before it is opened, once each.
    QCOMPARE(rig.port->closeCount(), 1);
    QCOMPARE(rig.port->openCount(), 1);
    QCOMPARE(rig.link.handshakeCounter(), 0);
    QVERIFY(rig.link.supervisor().handshakeRepeatTimer().isActive());
    QVERIFY(rig.link.supervisor().watchdogTimer().isActive());
    QVERIFY(rig.link.supervisor().clockTimer().isActive());
    // The handshake line is queued as soon as the port opens, without waiting for the repeat
    // timer.
    QCOMPARE(rig.sent(), QStringList{"CC0901"});
}

void TestLinkState::openSerialFails()
{
    LinkRig rig(Transport::Kind::Serial, 4);
    rig.port->setFailOpen(true);
    // Starting from Connected shows that a failed open lowers the state to NotConnected.
    rig.link.setState(LinkState::Connected);
    QSignalSpy status(&rig.link, &ExchangeLink::statusTextChanged);
    rig.link.openLink();
    QCOMPARE(rig.link.state(), LinkState::NotConnected);
    QCOMPARE(texts(status), QStringList{"正在初始化串口(com4)"});
    // After a failed open, the initialising text stays rather than being replaced by the
    // not-connected text.
    QCOMPARE(rig.link.statusText(), QStringLiteral("正在初始化串口(com4)"));
    QVERIFY(!rig.link.supervisor().handshakeRepeatTimer().isActive());
    QVERIFY(!rig.link.supervisor().watchdogTimer().isActive());
    // With the state at NotConnected, a command reaches neither the queue nor the port.
    rig.link.sendCommand(QStringLiteral("16*FF*FF"));
    QCOMPARE(rig.sent(), QStringList{});
    QVERIFY(rig.port->written().isEmpty());
}

void TestLinkState::openTcp()
{
    LinkRig rig(Transport::Kind::Tcp, 1, QStringLiteral("10.1.2.3"));
    // Starting from Lost with counter 5 shows that openLink resets both.
    rig.link.setState(LinkState::Lost);
    rig.link.supervisor().setHandshakeCounter(5);
    QSignalSpy stateSpy(&rig.link, &ExchangeLink::linkStateChanged);
    QSignalSpy status(&rig.link, &ExchangeLink::statusTextChanged);
    rig.link.openLink();
    // Opening over TCP leaves state and text as they were until the connection stands
    // (the fake's stands at once): then the link is handshaking, the text still the same.
    QCOMPARE(states(stateSpy), QList<int>{int(LinkState::Handshaking)});
    QCOMPARE(status.size(), 0);
    QCOMPARE(rig.port->closeCount(), 1);
    QCOMPARE(rig.port->openCount(), 1);
    QCOMPARE(rig.link.handshakeCounter(), 0);
    // Over TCP the handshake line is written at once, without any send ticks.
    QCOMPARE(rig.port->written(), QByteArray("CC0901\r"));
    QVERIFY(rig.link.supervisor().handshakeRepeatTimer().isActive());
    QVERIFY(rig.link.supervisor().watchdogTimer().isActive());
    QVERIFY(rig.link.supervisor().clockTimer().isActive());
}

void TestLinkState::handshakeRepeat_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("counter");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("watchdog");
    QTest::addColumn<bool>("repeats");
    QTest::addColumn<int>("stateAfter");

    // Rows of state and counter before one keep-alive tick, and what must follow. A counter of 100
    // still repeats, while 101 gives up in Lost or Handshaking: the limit is strictly above 100.
    // NotConnected sends nothing but keeps the timer running. Only Connected arms the watchdog.
    const QStringList hs{"CC0901"};
    QTest::newRow("connected") << int(LinkState::Connected) << 1 << hs << true << true << int(LinkState::Connected);
    QTest::newRow("handshaking") << int(LinkState::Handshaking) << 0 << hs << false << true
                                 << int(LinkState::Handshaking);
    QTest::newRow("lost") << int(LinkState::Lost) << 5 << hs << false << true << int(LinkState::Lost);
    QTest::newRow("not connected") << int(LinkState::NotConnected) << 1 << QStringList{} << false << true
                                   << int(LinkState::NotConnected);
    QTest::newRow("counter 100 still repeats") << int(LinkState::Lost) << 100 << hs << false << true
                                               << int(LinkState::Lost);
    QTest::newRow("counter 101 gives up when lost") << int(LinkState::Lost) << 101 << QStringList{} << false << false
                                                    << int(LinkState::NotConnected);
    QTest::newRow("counter 101 gives up when never answered") << int(LinkState::Handshaking) << 101 << QStringList{}
                                                              << false << false << int(LinkState::NotConnected);
    // A link that answers is kept, whatever its count.
    QTest::newRow("counter 101 while connected goes on") << int(LinkState::Connected) << 101 << hs << true << true
                                                         << int(LinkState::Connected);
}

void TestLinkState::handshakeRepeat()
{
    QFETCH(int, state);
    QFETCH(int, counter);
    QFETCH(QStringList, sent);
    QFETCH(bool, watchdog);
    QFETCH(bool, repeats);
    QFETCH(int, stateAfter);
    LinkRig rig;
    rig.link.openLink();
    rig.drain();
    rig.port->clearWritten();
    // Bypasses the rig so that the bytes reach the link directly.
    rig.link.receiveBytes("CC1201\r"); // any message stops the watchdog
    QVERIFY(!rig.link.supervisor().watchdogTimer().isActive());
    // The state is forced after the watchdog has stopped, so the watchdog column shows only what
    // the tick itself did.
    rig.link.setState(LinkState(state));
    rig.link.supervisor().setHandshakeCounter(counter);

    rig.link.handshakeRepeatTick();

    QCOMPARE(rig.sent(), sent);
    QCOMPARE(rig.link.supervisor().watchdogTimer().isActive(), watchdog);
    QCOMPARE(rig.link.supervisor().handshakeRepeatTimer().isActive(), repeats);
    QCOMPARE(int(rig.link.state()), stateAfter);
}

void TestLinkState::linkLossAfterSilence_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("lostText");
    QTest::addColumn<QString>("backText");
    QTest::newRow("serial COM1") << int(Transport::Kind::Serial) << "未连接交换机(com1)" << "交换机已连接   串口号COM1";
    QTest::newRow("tcp") << int(Transport::Kind::Tcp) << "网络断开  192.168.1.100" << "网络连接  192.168.1.100";
}

void TestLinkState::linkLossAfterSilence()
{
    QFETCH(int, kind);
    QFETCH(QString, lostText);
    QFETCH(QString, backText);
    LinkRig rig{Transport::Kind(kind)};
    rig.connectUp();
    // The completed handshake already counts as 1.
    QCOMPARE(rig.link.handshakeCounter(), 1);
    QSignalSpy lost(&rig.link, &ExchangeLink::linkLost);
    QSignalSpy indicator(&rig.link, &ExchangeLink::linkIndicatorChanged);
    QSignalSpy status(&rig.link, &ExchangeLink::statusTextChanged);

    // Messages keep the watchdog stopped; the repeat restarts it; then 30 s of silence.
    rig.receive("CC1201\r");
    rig.link.handshakeRepeatTick();
    QVERIFY(rig.link.supervisor().watchdogTimer().isActive());
    rig.link.watchdogExpired();
    rig.drain();

    QCOMPARE(rig.link.state(), LinkState::Lost);
    QVERIFY(!rig.link.isLinkUp());
    QCOMPARE(texts(status), QStringList{lostText});
    QCOMPARE(lost.size(), 1);
    // Indicator picture 2 is the one shown for a link that is not up.
    QCOMPARE(indicator.last().at(0).toInt(), 2);
    // The loss raises the counter from 1 to 2.
    QCOMPARE(rig.link.handshakeCounter(), 2);
    QCOMPARE(rig.port->openCount(), 1); // no reopen: the exchange had answered
    QVERIFY(!rig.link.supervisor().watchdogTimer().isActive());

    // The keep-alive goes on every 10 s without arming the watchdog while lost.
    rig.port->clearWritten();
    rig.link.handshakeRepeatTick();
    rig.link.handshakeRepeatTick();
    QCOMPARE(rig.sent(), (QStringList{"CC0901", "CC0901"}));
    QVERIFY(!rig.link.supervisor().watchdogTimer().isActive());

    // The first answer brings the link back, without a second system read.
    rig.port->clearWritten();
    rig.receive("CC0901\r");
    QCOMPARE(rig.link.state(), LinkState::Connected);
    QCOMPARE(status.last().at(0).toString(), backText);
    // Only two commands on reconnection; the CC16FFFF read that the first answer of a run brings
    // does not happen again.
    QCOMPARE(rig.sent(), (QStringList{"CC0600", "CC0400"}));
    rig.link.handshakeRepeatTick();
    // Once the link is connected again, the keep-alive arms the watchdog as before.
    QVERIFY(rig.link.supervisor().watchdogTimer().isActive());
}

void TestLinkState::singleReopenWhenNeverAnswered()
{
    LinkRig rig(Transport::Kind::Serial, 1);
    QSignalSpy status(&rig.link, &ExchangeLink::statusTextChanged);
    rig.link.openLink();
    rig.drain();
    rig.port->clearWritten();

    rig.link.watchdogExpired(); // 30 s without an answer: the port is opened once more
    QCOMPARE(rig.port->openCount(), 2);
    // Two closes: openLink closes before its open, and the reopen closes again.
    QCOMPARE(rig.port->closeCount(), 2);
    // The expiry counts one loss even though the port was reopened.
    QCOMPARE(rig.link.handshakeCounter(), 1);
    QCOMPARE(rig.link.state(), LinkState::Handshaking);
    QVERIFY(rig.link.supervisor().watchdogTimer().isActive());
    QCOMPARE(rig.sent(), QStringList{"CC0901"});
    // Five texts: the two from openLink, the loss text, then the two from the reopen.
    QCOMPARE(texts(status), (QStringList{"正在初始化串口(com1)", "正在进行握手通信(com1)", "未连接交换机(com1)",
                                         "正在初始化串口(com1)", "正在进行握手通信(com1)"}));

    rig.link.watchdogExpired(); // still no answer: no further reopening
    QCOMPARE(rig.port->openCount(), 2);
    QCOMPARE(rig.link.handshakeCounter(), 2);
    // The second silence gives Lost, counter 2, and no third open.
    QCOMPARE(rig.link.state(), LinkState::Lost);
    QCOMPARE(rig.link.statusText(), QStringLiteral("未连接交换机(com1)"));
    rig.port->clearWritten();
    for (int i = 0; i < 5; ++i)
        rig.link.handshakeRepeatTick();
    // While lost, each of the five ticks sends one keep-alive without reopening the port.
    QCOMPARE(rig.sent().size(), 5);
    QCOMPARE(rig.port->openCount(), 2);
}

void TestLinkState::failedReopenStaysSilent()
{
    LinkRig rig(Transport::Kind::Serial, 2);
    rig.link.openLink();
    rig.drain();
    rig.port->clearWritten();
    rig.port->setFailOpen(true); // the port went away
    rig.link.watchdogExpired();
    QCOMPARE(rig.port->openCount(), 2);
    // A failed reopen gives NotConnected with the initialising text, as a failed openLink does.
    QCOMPARE(rig.link.state(), LinkState::NotConnected);
    QCOMPARE(rig.link.statusText(), QStringLiteral("正在初始化串口(com2)"));
    QCOMPARE(rig.link.handshakeCounter(), 1);
    // In NotConnected the keep-alive sends nothing.
    rig.link.handshakeRepeatTick();
    QCOMPARE(rig.sent(), QStringList{});
}

void TestLinkState::givingUpAfterMoreThanHundredLosses()
{
    LinkRig rig;
    QStringList handled;
    rig.link.setHandler(0x12, [&handled](int, const QString &text) { handled.append(text); });
    rig.connectUp();
    // Each round: the tick arms the watchdog, the expiry counts a loss, and the answer reconnects.
    // Starting from 1, a hundred rounds leave the counter at 101.
    for (int loss = 1; loss <= 100; ++loss) {
        rig.link.handshakeRepeatTick();
        QVERIFY(rig.link.supervisor().handshakeRepeatTimer().isActive());
        rig.link.watchdogExpired();
        rig.receive("CC0901\r");
        QCOMPARE(rig.link.state(), LinkState::Connected);
    }
    QCOMPARE(rig.link.handshakeCounter(), 101);

    // The exchange answers: its link is kept and watched as before.
    rig.drain();
    rig.port->clearWritten();
    // Connected at 101: the keep-alive still goes out and the watchdog is armed, as in the
    // connected row of handshakeRepeat.
    rig.link.handshakeRepeatTick();
    QCOMPARE(rig.link.state(), LinkState::Connected);
    QVERIFY(rig.link.supervisor().handshakeRepeatTimer().isActive());
    QVERIFY(rig.link.supervisor().watchdogTimer().isActive());
    QCOMPARE(rig.sent(), QStringList{"CC0901"});
    // The line reaches the handler registered for 0x12 with the text 05.
    rig.receive("CC120105\r");
    QCOMPARE(handled, QStringList{"05"}); // its messages are still handled

    // Lost once more: the next keep-alive gives up.
    rig.link.watchdogExpired();
    // 102 is past the limit and the link is Lost, so the next tick gives up.
    QCOMPARE(rig.link.handshakeCounter(), 102);
    rig.drain();
    rig.port->clearWritten();
    rig.link.handshakeRepeatTick();
    // Giving up stops the repeat timer and lowers the state, so later commands are refused.
    QCOMPARE(rig.link.state(), LinkState::NotConnected);
    QVERIFY(!rig.link.supervisor().handshakeRepeatTimer().isActive());
    rig.link.sendCommand(QStringLiteral("16*FF*FF"));
    QCOMPARE(rig.sent(), QStringList{});

    // Opening the link again starts over.
    rig.link.openLink();
    // openLink resets the counter and restarts the repeat timer, so the link can again try more
    // than a hundred times.
    QCOMPARE(rig.link.handshakeCounter(), 0);
    QVERIFY(rig.link.supervisor().handshakeRepeatTimer().isActive());
    QCOMPARE(rig.sent(), QStringList{"CC0901"});
}

void TestLinkState::tcpReconnectsWhenTheConnectionWentAway()
{
    LinkRig rig(Transport::Kind::Tcp);
    QSignalSpy errors(&rig.link, &ExchangeLink::socketError);
    rig.connectUp();
    rig.link.handshakeRepeatTick();
    // A keep-alive on an open connection does not reconnect.
    QCOMPARE(rig.port->openCount(), 1); // an open connection is left alone
    rig.port->drop();
    // The dropped connection is reported once through socketError.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(rig.link.state(), LinkState::Lost); // at once, not after the watchdog
    rig.port->clearWritten();
    rig.link.handshakeRepeatTick();
    QCOMPARE(rig.port->openCount(), 2);
    // The keep-alive tick opens the connection again, then sends the handshake line on it.
    QCOMPARE(rig.port->sentLines(), QStringList{"CC0901"});
    rig.receive("CC0901\r");
    QCOMPARE(rig.link.state(), LinkState::Connected);
}

void TestLinkState::resumeReports()
{
    LinkRig rig;
    rig.connectUp();
    QVERIFY(rig.link.supervisor().resumeReportsTimer().isActive()); // armed by the handshake answer
    // Firing the resume step sends its two commands, and the single-shot timer is then inactive.
    rig.link.rxTimerEvent91();
    QVERIFY(!rig.link.supervisor().resumeReportsTimer().isActive());
    QCOMPARE(rig.sent(), (QStringList{"CC911001", "CC0601"}));

    // A batch run ended: the live monitor clears and the reports come back later.
    rig.port->clearWritten();
    QSignalSpy clear(&rig.link, &ExchangeLink::monitorClearRequested);
    // The clear request emits the signal and re-arms the resume timer without sending anything
    // itself; the commands wait for the timer.
    rig.link.requestMonitorClear();
    QCOMPARE(clear.size(), 1);
    QVERIFY(rig.link.supervisor().resumeReportsTimer().isActive());
    QCOMPARE(rig.sent(), QStringList{});
    rig.link.rxTimerEvent91();
    QCOMPARE(rig.sent(), (QStringList{"CC911001", "CC0601"}));
}

void TestLinkState::clockAndLinkIndicator()
{
    LinkRig rig;
    QSignalSpy indicator(&rig.link, &ExchangeLink::linkIndicatorChanged);
    QSignalSpy clock(&rig.link, &ExchangeLink::clockTick);
    // Clock ticks run even before openLink. There are seven in all: one before opening, one while
    // handshaking, four connected and one after the loss.
    rig.link.clockTimerTick();
    rig.link.openLink();
    rig.link.clockTimerTick();
    rig.receive("CC0901\r");
    for (int i = 0; i < 4; ++i)
        rig.link.clockTimerTick();
    rig.link.watchdogExpired();
    rig.link.clockTimerTick();
    QCOMPARE(clock.size(), 7);
    QList<int> pictures;
    for (const QList<QVariant> &args : indicator)
        pictures.append(args.at(0).toInt());
    // Disconnected twice, blinking while connected, 2 at the loss and after it.
    QCOMPARE(pictures, (QList<int>{2, 2, 0, 1, 0, 1, 2, 2}));
}

void TestLinkState::shutdownStopsEverything()
{
    LinkRig rig;
    rig.connectUp();
    // A command still queued when shutdown runs is discarded, as the zero queue below shows.
    rig.link.sendCommand(QStringLiteral("16*FF*FF"));
    rig.link.shutdown();
    QCOMPARE(rig.link.state(), LinkState::NotConnected);
    QVERIFY(!rig.link.sender().sendTimer().isActive());
    QVERIFY(!rig.link.supervisor().handshakeRepeatTimer().isActive());
    QVERIFY(!rig.link.supervisor().watchdogTimer().isActive());
    QVERIFY(!rig.link.supervisor().clockTimer().isActive());
    QVERIFY(!rig.link.supervisor().resumeReportsTimer().isActive());
    QVERIFY(!rig.port->isOpen());
    QCOMPARE(rig.link.sender().queuedCharacters(), 0);
    // After shutdown the state is NotConnected, so nothing is queued.
    rig.link.sendCommand(QStringLiteral("09*01"));
    QCOMPARE(rig.sent(), QStringList{});
}

void TestLinkState::newConnectionReplacesTheOld()
{
    LinkRig rig;
    rig.connectUp();
    // A QPointer turns null when the old transport is destroyed, which lets the test watch its
    // deferred deletion.
    QPointer<FakeTransport> old = rig.port;
    auto tcp = std::make_unique<FakeTransport>(Transport::Kind::Tcp);
    FakeTransport *fresh = tcp.get();
    QSignalSpy stateSpy(&rig.link, &ExchangeLink::linkStateChanged);
    // Replacing the connection closes the old transport, lowers the state to NotConnected once and
    // resets the status text.
    rig.link.setConnection(std::move(tcp), 1, QStringLiteral("10.9.9.9"));
    QCOMPARE(states(stateSpy), QList<int>{int(LinkState::NotConnected)});
    QCOMPARE(rig.link.statusText(), QStringLiteral("未连接交换机"));
    QVERIFY(!old.isNull() && !old->isOpen()); // closed now, destroyed once events run
    old->receive("CC0901\r"); // no longer heard: its handshake answer changes nothing
    QCOMPARE(rig.link.state(), LinkState::NotConnected);
    // Runs the pending deleteLater calls, so the old transport is destroyed here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(old.isNull());
    QCOMPARE(rig.link.transport(), fresh);
    rig.link.openLink();
    QCOMPARE(fresh->written(), QByteArray("CC0901\r"));
    fresh->receive("CC0901\r");
    // The connected text carries the host given to setConnection.
    QCOMPARE(rig.link.statusText(), QStringLiteral("网络连接  10.9.9.9"));
}

QTEST_GUILESS_MAIN(TestLinkState)
#include "tst_link_state.moc"
