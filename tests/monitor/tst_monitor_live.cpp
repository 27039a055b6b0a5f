// The live monitor against the real link: status messages ("91") to panels, focus grid,
// trunk list and busy marks; talk clocks; deposits while talking; clearing on the
// handshake, at the end of a batch and after a link loss.

#include "MonitorRig.h"
#include "params/batch/BatchSession.h"

#include "monitor/MonitorLook.h"

#include <QSignalSpy>

namespace {

// The panels that are not idle.
int activePanels(LiveMonitor &m)
{
    int n = 0;
    // State 0 means idle: any other state counts the panel as active.
    for (int i = 0; i < ExtPanelModel::Panels; ++i)
        n += m.panels()->state(i) != 0 ? 1 : 0;
    return n;
}

// Counts the cells of the whole focus grid that show any text. A clear must leave this at zero.
int filledFocusCells(LiveMonitor &m)
{
    int n = 0;
    for (int r = 0; r < FocusGridModel::Rows; ++r) {
        for (int c = 0; c < FocusGridModel::Columns; ++c)
            n += m.focus()->index(r, c).data().toString().isEmpty() ? 0 : 1;
    }
    return n;
}

// A trunk counts as busy while it has a direction other than None.
int busyTrunks(LiveMonitor &m)
{
    int n = 0;
    for (int t = 0; t < TrunkListModel::Trunks; ++t)
        n += m.trunks()->direction(t) != TrunkListModel::None ? 1 : 0;
    return n;
}

} // namespace

class TestMonitorLive : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void statusEvents_data();
    void statusEvents();
    void ignoredMessages_data();
    void ignoredMessages();
    void talkClock();
    void depositWaitsForTheEndOfTheTalk();
    void clearing_data();
    void clearing();
    void linkLossStopsTheTalkTimer();
    void roomCounts();
};

// Parties in the lines are decimal and become four-digit party fields; anything else, such as
// ZZZZ, is sent as written. Extension i shows as 8001 + i. The rows place extension i at Ext_(i
// mod 8), row i / 8, so 13 sits at Ext_5 row 1. Trunk t sits at Trk_(t mod 4), row t / 4, and
// shows t + 1 in two digits, so 14 sits at Trk_2 row 3 as "15".
void TestMonitorLive::statusEvents_data()
{
    // Lines: event|first|second|number, applied in order from an idle monitor. Then one
    // panel, one focus cell and one trunk row are checked, and the panel's busy mark.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("panel");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("stateText");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("foreground");
    QTest::addColumn<QString>("called");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("focusRow");
    QTest::addColumn<QString>("focusKey");
    QTest::addColumn<QString>("focusText");
    QTest::addColumn<int>("trunk");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("trunkText");
    QTest::addColumn<int>("active"); // panels not idle

    using T = TrunkListModel;
    const QString face = QLatin1String(MonitorLook::ButtonFace);
    const QString navy = QLatin1String(MonitorLook::Navy);
    const QString white = QLatin1String(MonitorLook::White);
    const QString teal = QLatin1String(MonitorLook::Teal);
    const QString yellow = QLatin1String(MonitorLook::Yellow);

    QTest::newRow("01 off hook") << QStringList{"01|5|-1|"} << 5 << 1 << "摘机" << QString(MonitorLook::Green) << white
                                 << "" << false << 0 << "Ext_5" << "8006" << 0 << int(T::None) << "" << 1;
    // The number sent with event 02 is not shown as the called number.
    QTest::newRow("02 busy tone hides the number")
        << QStringList{"01|5|-1|", "02|5|-1|12345"} << 5 << 2 << "听忙音" << QString(MonitorLook::Blue) << white << ""
        << false << 0 << "Ext_5" << "8006" << 0 << int(T::None) << "" << 1;
    QTest::newRow("05 dialling an extension") << QStringList{"05|5|-1|8010"} << 5 << 3 << "呼叫内线"
                                              << QString(MonitorLook::Red) << white << "8010" << false << 0 << "Ext_5"
                                              << "8006" << 0 << int(T::None) << "" << 1;
    QTest::newRow("03 calling: the other rings") << QStringList{"03|2|9|"} << 9 << 8 << "呼入振铃" << teal << white
                                                 << "8003" << false << 0 << "Ext_2" << "8003" << 0 << int(T::None)
                                                 << "" << 2;
    QTest::newRow("04 internal talk, extension 13 at Ext_5 row 1")
        << QStringList{"04|3|13|"} << 13 << 11 << "内线通话" << QString(MonitorLook::Fuchsia) << navy << "8004" << true
        << 1 << "Ext_5" << "8014" << 0 << int(T::None) << "" << 2;
    QTest::newRow("04 with the second party unreadable") << QStringList{"04|3|ZZZZ|"} << 3 << 11 << "内线通话"
                                                         << QString(MonitorLook::Fuchsia) << navy << "" << true << 0
                                                         << "Ext_3" << "8004" << 0 << int(T::None) << "" << 1;
    QTest::newRow("11 trunk seized") << QStringList{"11|5|1|"} << 5 << 4 << "呼出" << yellow << navy << "" << false << 0
                                     << "Trk_1" << "02" << 1 << int(T::Outgoing) << "呼出" << 1;
    QTest::newRow("12 dialling out") << QStringList{"12|5|1|0755"} << 5 << 5 << "拨号" << yellow << navy << "0755"
                                     << false << 0 << "Ext_5" << "8006" << 1 << int(T::Outgoing) << "呼出" << 1;
    QTest::newRow("13 outgoing talk") << QStringList{"13|5|6|07551234567"} << 5 << 6 << "呼出通话" << teal << white
                                      << "07551234567" << true << 1 << "Trk_2" << "07" << 6 << int(T::Outgoing)
                                      << "07551234567" << 1;
    // Without a dialled number, event 13 keeps the dialling-out look: the state text "呼出" in
    // yellow, not the teal "呼出通话". The extension still counts as busy.
    QTest::newRow("13 without a number looks outgoing") << QStringList{"13|5|6|"} << 5 << 6 << "呼出" << yellow << navy
                                                        << "" << true << 0 << "Ext_5" << "8006" << 6
                                                        << int(T::Outgoing) << "" << 1;
    // Event 00 clears the extension's panel and focus cell, but trunk 6 keeps its direction and
    // its number.
    QTest::newRow("00 ends the talk") << QStringList{"13|5|6|0755", "00|5|-1|"} << 5 << 0 << "" << face << navy << ""
                                      << false << 0 << "Ext_5" << "" << 6 << int(T::Outgoing) << "0755" << 0;
    QTest::newRow("20 for trunk 2 empties Trk_2 row 0 and trunk row 3")
        << QStringList{"21|2|-1|0201234", "20|2|-1|"} << 0 << 0 << "" << face << navy << "" << false << 0 << "Trk_2"
        << "" << 2 << int(T::None) << "" << 0;
    QTest::newRow("21 incoming without a number") << QStringList{"21|0|-1|"} << 0 << 0 << "" << face << navy << ""
                                                  << false << 0 << "Trk_0" << "01" << 0 << int(T::Incoming) << "呼入"
                                                  << 0;
    QTest::newRow("22 incoming with the caller") << QStringList{"22|14|-1|88886666"} << 0 << 0 << "" << face << navy
                                                 << "" << false << 3 << "Trk_2" << "15" << 14 << int(T::Incoming)
                                                 << "88886666" << 0;
    // For a ringing incoming call, the trunk row shows the rung extension's number and the panel
    // shows the caller's number.
    QTest::newRow("23 incoming rings an extension")
        << QStringList{"23|4|7|0201234"} << 7 << 8 << "呼入振铃" << teal << white << "0201234" << false << 1 << "Trk_0"
        << "05" << 4 << int(T::Incoming) << "8008" << 1;
    QTest::newRow("24 incoming talk") << QStringList{"23|4|7|0201234", "24|4|7|0201234"} << 7 << 9 << "呼入通话" << teal
                                      << white << "0201234" << true << 0 << "Ext_7" << "8008" << 4 << int(T::Incoming)
                                      << "8008" << 1;
}

// connectUp comes first because the handshake clears the monitor. Each line is split into event,
// first party, second party and number.
void TestMonitorLive::statusEvents()
{
    QFETCH(QStringList, lines);
    QFETCH(int, panel);
    QFETCH(int, focusRow);
    QFETCH(QString, focusKey);
    QFETCH(int, trunk);
    MonitorRig rig;
    rig.connectUp();
    for (const QString &line : lines) {
        const QStringList f = line.split(QLatin1Char('|'));
        const auto partyText = [](const QString &p) {
            bool ok = false;
            const int n = p.toInt(&ok);
            return ok ? MonitorRig::party(n) : p;
        };
        rig.receive(MonitorRig::statusLine(f[0], partyText(f[1]), partyText(f[2]), f[3]));
    }
    ExtPanelModel *panels = rig.monitor.panels();
    QTEST(panels->state(panel), "state");
    QTEST(panels->stateText(panel), "stateText");
    QTEST(panels->index(panel).data(ExtPanelModel::BackgroundRole).toString(), "background");
    QTEST(panels->index(panel).data(ExtPanelModel::ForegroundRole).toString(), "foreground");
    QTEST(panels->called(panel), "called");
    QTEST(rig.model()->isBusy(panel), "busy");
    // The talk clock runs exactly when the extension is busy, so both checks read the same column.
    QTEST(panels->talking(panel), "busy"); // busy exactly while the talk clock runs
    QTEST(rig.monitor.focus()->shown(focusRow, focusKey), "focusText");
    QTEST(int(rig.monitor.trunks()->direction(trunk)), "direction");
    QTEST(rig.monitor.trunks()->numberText(trunk), "trunkText");
    // The vertical header of the trunk list numbers trunk t as t + 1.
    QCOMPARE(rig.monitor.trunks()->headerData(trunk, Qt::Vertical).toInt(), trunk + 1);
    QTEST(activePanels(rig.monitor), "active");
}

// ok is a well-formed off-hook line for extension 5. Each row breaks one part of it or names a
// party the monitor does not show, and every such line must leave the monitor untouched.
void TestMonitorLive::ignoredMessages_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("equipped");
    const QString ok = MonitorRig::statusLine(QStringLiteral("01"), QStringLiteral("0005"), QStringLiteral("FFFF"), {});
    QTest::newRow("31 characters") << ok.left(ok.size() - 1) << 120;
    QTest::newRow("33 characters") << ok + QLatin1Char('F') << 120;
    // Positions 4–5 hold the sub-code after CC91, and positions 6–7 hold the event.
    QTest::newRow("sub-code 11") << QString(ok).replace(4, 2, QStringLiteral("11")) << 120;
    QTest::newRow("event not hexadecimal") << QString(ok).replace(6, 2, QStringLiteral("0G")) << 120;
    QTest::newRow("event 06 is not shown")
        << MonitorRig::statusLine(QStringLiteral("06"), QStringLiteral("0005"), QStringLiteral("FFFF"), {}) << 120;
    QTest::newRow("extension index 130")
        << MonitorRig::statusLine(QStringLiteral("04"), QStringLiteral("0082"), QStringLiteral("0083"), {}) << 120;
    // The rig loads only 40 extensions here, so a party past them is dropped.
    QTest::newRow("extension beyond the equipped ones")
        << MonitorRig::statusLine(QStringLiteral("13"), QStringLiteral("0032"), QStringLiteral("FFFF"), {}) << 40;
    QTest::newRow("trunk 20") << MonitorRig::statusLine(QStringLiteral("21"), QStringLiteral("0014"), QStringLiteral("FFFF"),
                                                        QStringLiteral("123"))
                              << 120;
    QTest::newRow("trunk 15 of an outgoing call")
        << MonitorRig::statusLine(QStringLiteral("11"), QStringLiteral("0082"), QStringLiteral("000F"), {}) << 120;
}

// An ignored line changes no panel, focus cell or trunk, and does not start the talk timer.
void TestMonitorLive::ignoredMessages()
{
    QFETCH(QString, line);
    QFETCH(int, equipped);
    MonitorRig rig(equipped);
    rig.connectUp();
    rig.receive(line);
    QCOMPARE(activePanels(rig.monitor), 0);
    QCOMPARE(filledFocusCells(rig.monitor), 0);
    QCOMPARE(busyTrunks(rig.monitor), 0);
    QVERIFY(!rig.monitor.staticTimer().isActive());
}

// Event 24 starts the talk timer at once, but no time is shown until the ticks count.
void TestMonitorLive::talkClock()
{
    MonitorRig rig;
    rig.connectUp();
    const QDateTime start = rig.now;
    rig.status(QStringLiteral("24"), 0, 7, QStringLiteral("0201234"));
    QVERIFY(rig.monitor.staticTimer().isActive());
    QCOMPARE(rig.monitor.panels()->timeText(7), QString());

    // The clock runs a little ahead of the ticks: tick k comes k seconds and 100 ms late
    // after the start. The 30th tick corrects the counter against the clock.
    QStringList shown;
    // Tick k comes at k s + 100 ms. The display lags one tick behind the count (tick 1 shows
    // nothing, tick 2 shows 1 s) until tick 30 sets the count from the clock. From then on tick 65
    // shows 65 s.
    for (int k = 1; k <= 65; ++k) {
        rig.now = start.addMSecs(k * 1000 + 100);
        rig.monitor.tick();
        shown << rig.monitor.panels()->timeText(7);
    }
    QCOMPARE(shown.at(0), QString());              // counter 0: nothing yet
    QCOMPARE(shown.at(1), QStringLiteral("00:00:01"));
    QCOMPARE(shown.at(28), QStringLiteral("00:00:28"));
    QCOMPARE(shown.at(29), QStringLiteral("00:00:30")); // corrected at tick 30
    QCOMPARE(shown.at(64), QStringLiteral("00:01:05"));

    // A clock that lagged is corrected the other way.
    rig.now = start.addSecs(100);
    for (int k = 66; k <= 90; ++k)
        rig.monitor.tick();
    QCOMPARE(rig.monitor.panels()->timeText(7), QStringLiteral("00:01:40"));

    // The call ends: the time stays shown, the clock and the timer stop.
    rig.status(QStringLiteral("00"), 7, -1);
    QVERIFY(!rig.monitor.panels()->talking(7));
    // After the call ends, the next tick leaves the timer stopped, and the last time stays on the
    // panel.
    rig.monitor.tick();
    QVERIFY(!rig.monitor.staticTimer().isActive());
    QCOMPARE(rig.monitor.panels()->timeText(7), QStringLiteral("00:01:40"));
    // Going off hook again clears the time.
    rig.status(QStringLiteral("01"), 7, -1);
    QCOMPARE(rig.monitor.panels()->timeText(7), QString());
}

// The deposit message for extension 5 is sent while it talks and changes nothing. Once 5 alone
// hangs up, the same message is sent again and takes effect. Extension 3 still talking does not
// hold it back.
void TestMonitorLive::depositWaitsForTheEndOfTheTalk()
{
    MonitorRig rig;
    rig.connectUp();
    const QString before = rig.model()->record(5)[Ext::Fore];
    rig.status(QStringLiteral("04"), 3, 5);
    QVERIFY(rig.model()->isBusy(5));
    rig.receive(QStringLiteral("CC2245000500006432")); // set deposit 100.50
    QCOMPARE(rig.model()->record(5)[Ext::Fore], before);

    rig.status(QStringLiteral("00"), 5, -1);
    QVERIFY(!rig.model()->isBusy(5));
    QVERIFY(rig.model()->isBusy(3)); // the other side still talks
    rig.receive(QStringLiteral("CC2245000500006432"));
    QCOMPARE(rig.model()->record(5)[Ext::Fore].toDouble(), 100.5);
}

void TestMonitorLive::clearing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("handshake after a link loss") << "handshake";
    QTest::newRow("batch end") << "batch";
}

// Five extensions become active: 3 and 5 talking, 9 calling out on trunk 2, 7 rung from trunk 4,
// and 11 on busy tone. Trunks 2 and 4 are busy. Two ticks two seconds apart run the talk clocks
// first.
void TestMonitorLive::clearing()
{
    QFETCH(QString, how);
    MonitorRig rig;
    rig.connectUp();
    rig.status(QStringLiteral("04"), 3, 5);
    rig.status(QStringLiteral("13"), 9, 2, QStringLiteral("0755123"));
    rig.status(QStringLiteral("23"), 4, 7, QStringLiteral("0201234"));
    rig.status(QStringLiteral("02"), 11, -1, QStringLiteral("12345"));
    rig.monitor.tick();
    rig.now = rig.now.addSecs(2);
    rig.monitor.tick();
    QCOMPARE(activePanels(rig.monitor), 5);
    QVERIFY(filledFocusCells(rig.monitor) > 0);
    QCOMPARE(busyTrunks(rig.monitor), 2);

    if (how == QLatin1String("handshake")) {
        // Without the watchdog expiry and the new handshake, the calls in progress would stay
        // shown.
        rig.link.watchdogExpired(); // the calls in progress never report their end
        rig.receive(QStringLiteral("CC0901"));
    } else {
        // A two-command writing run: the tick that sends the last command ends the run,
        // which clears the monitor.
        BatchSession batch;
        batch.attach(&rig.link);
        batch.enqueue({QStringLiteral("22*03*0005*02"), QStringLiteral("22*03*0006*02")});
        QVERIFY(batch.start(BatchState::ExtensionsWriting));
        // After the first command the run is still going and nothing is cleared yet.
        batch.tick();
        QVERIFY(batch.isRunning());
        QCOMPARE(activePanels(rig.monitor), 5);
        batch.tick();
        QVERIFY(!batch.isRunning());
    }

    QCOMPARE(activePanels(rig.monitor), 0);
    QCOMPARE(filledFocusCells(rig.monitor), 0);
    QCOMPARE(busyTrunks(rig.monitor), 0);
    for (int i : {3, 5, 7, 9, 11}) {
        QCOMPARE(rig.monitor.panels()->stateText(i), QString());
        QCOMPARE(rig.monitor.panels()->called(i), QString());
        QCOMPARE(rig.monitor.panels()->timeText(i), QString());
        QVERIFY(!rig.monitor.panels()->talking(i));
        QVERIFY(!rig.model()->isBusy(i));
    }
    // After either kind of clear, the talk timer is stopped as well.
    QVERIFY(!rig.monitor.staticTimer().isActive());
}

void TestMonitorLive::linkLossStopsTheTalkTimer()
{
    MonitorRig rig;
    rig.connectUp();
    rig.status(QStringLiteral("04"), 3, 5);
    QVERIFY(rig.monitor.staticTimer().isActive());
    // The watchdog expiry alone stops the talk timer, before any new handshake.
    rig.link.watchdogExpired();
    QVERIFY(!rig.monitor.staticTimer().isActive());
}

void TestMonitorLive::roomCounts()
{
    // Only 20 extensions are loaded, so the counts cover 20 panels.
    MonitorRig rig(20);
    rig.connectUp();
    QSignalSpy spy(rig.monitor.panels(), &ExtPanelModel::countsChanged);
    rig.status(QStringLiteral("04"), 3, 5);                           // two talking
    rig.status(QStringLiteral("23"), 0, 7, QStringLiteral("020"));    // one ringing
    rig.status(QStringLiteral("01"), 9, -1);                          // one off hook
    rig.status(QStringLiteral("12"), 10, 1, QStringLiteral("0755"));  // one dialling out
    const ExtPanelModel::Counts c = rig.monitor.panels()->counts();
    QCOMPARE(c.talking, 2);
    QCOMPARE(c.ringing, 1);
    // Dialling out on extension 10 counts as off hook, together with extension 9. The idle count
    // is 20 - 2 - 1 - 2 = 15.
    QCOMPARE(c.offHook, 2);
    QCOMPARE(c.idle, 15);
    // countsChanged fires at least once for each of the four messages.
    QVERIFY(spy.count() >= 4);
}

// Runs without a GUI application.
QTEST_GUILESS_MAIN(TestMonitorLive)
#include "tst_monitor_live.moc"
