// The link level of the simulated exchange: handshake, holding and releasing output,
// call-record serials, acknowledgements and resending, live reports.

#include "SimTestSupport.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace vivasim;

namespace {
// Record lines carry a four-character header followed by a two-digit serial, so characters 4 and 5
// are the serial; for "CC6501" plus a body this gives "01".
QString serialOf(const QString &recordLine) { return recordLine.mid(4, 2); }
// Everything after the six-character header and serial is the record's body, which is 88
// characters for generated records.
QString textOf(const QString &recordLine) { return recordLine.mid(6); }

// Releases output and acknowledges every record as it arrives, until none is left;
// returns the serials in the order they came.
QStringList drainWithAcks(SimFixture &f)
{
    // The release answer can already hold records, and each acknowledgement can free room for
    // more, so new records join the queue and the loop ends only when an acknowledgement brings
    // nothing further.
    QStringList serials;
    QStringList pending = CaptureOutput::records(f.feed(QStringLiteral("CC0601")));
    while (!pending.isEmpty()) {
        const QString line = pending.takeFirst();
        serials.append(serialOf(line));
        // An acknowledgement is "CC65" followed by the two-digit serial being confirmed.
        pending += CaptureOutput::records(f.feed(QStringLiteral("CC65") + serialOf(line)));
    }
    return serials;
}
} // namespace

// Every test builds its own SimFixture, so no held state, serial counter or outbox contents carry
// over from one test to the next.
class TestSimLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void linkCommands_data();
    void linkCommands();
    void newConnectionHoldsOutput();
    void holdAndRelease();
    void recordsLostWithoutAReconnectGoAgain();
    void acknowledgedRecordsAreNotResent();
    void reconnectResendsSameSerialAndText();
    void serialsCycleThroughHundred();
    void windowKeepsSerialsUnique();
    void transportBackpressureDelaysRecords();
    void trackedRecordsReportDone();
    void fileRecordsGoInOrder();
    void clearingStoredRecords();
    void ratePacing_data();
    void ratePacing();
    void liveReportsFollowTheSwitch();
    void wakeUpsByTheClock_data();
    void wakeUpsByTheClock();
    void wakeUpCallsNeedReportsOn();
    void liveScriptGoesInOrderAndAlone();
};

// Each row gives one line sent to a fresh exchange and the exact lines it answers with; the
// handshake and the hold and release commands are echoed, while the others get no answer at all.
void TestSimLink::linkCommands_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("answer");
    const QStringList none;
    QTest::newRow("handshake") << "CC0901" << QStringList{"CC0901"};
    // Anything before the "CC" mark is skipped, even a control character, so the handshake is
    // still recognised.
    QTest::newRow("junk before the mark") << "x\x01yCC0901" << QStringList{"CC0901"};
    // Stars are stripped before the command is matched, so "CC*09*01" answers like a plain
    // handshake.
    QTest::newRow("stars are removed") << "CC*09*01" << QStringList{"CC0901"};
    QTest::newRow("no mark") << "0901" << none;
    QTest::newRow("end of check") << "CC0400" << none;
    QTest::newRow("hold") << "CC0600" << QStringList{"CC0600"};
    QTest::newRow("release") << "CC0601" << QStringList{"CC0601"};
    QTest::newRow("live off") << "CC911000" << none;
    QTest::newRow("live on") << "CC911001" << none;
    QTest::newRow("unknown code") << "CC7777" << none;
    // An acknowledgement for serial 07 when nothing is in flight is ignored without an answer.
    QTest::newRow("acknowledgement of nothing") << "CC6507" << none;
}

void TestSimLink::linkCommands()
{
    QFETCH(QString, line);
    QFETCH(QStringList, answer);
    SimFixture f;
    QCOMPARE(f.feed(line), answer);
}

// A fresh connection starts held, so records made at once wait, and only the release, not the
// handshake, lets them out.
void TestSimLink::newConnectionHoldsOutput()
{
    SimFixture f;
    f.exchange.addBurst(3);
    QVERIFY(f.exchange.isHeld());
    QCOMPARE(f.out.lines.size(), 0);
    // The handshake alone does not release anything.
    QCOMPARE(f.feed(QStringLiteral("CC0901")), QStringList{"CC0901"});
    const QStringList afterRelease = f.feed(QStringLiteral("CC0601"));
    // The echo of the release comes before the records it frees.
    QCOMPARE(afterRelease.first(), QStringLiteral("CC0601"));
    QCOMPARE(CaptureOutput::records(afterRelease).size(), 3);
}

// While output is held, an acknowledgement still clears its record, and new records only queue up.
void TestSimLink::holdAndRelease()
{
    SimFixture f;
    f.feed(QStringLiteral("CC0601"));
    f.exchange.addBurst(2);
    const QStringList before = CaptureOutput::records(f.out.take());
    QCOMPARE(before.size(), 2);
    // The first record is acknowledged after the hold, before the release: it is not
    // repeated. The second is not acknowledged and goes again, as it was.
    QCOMPARE(f.feed(QStringLiteral("CC0600")), QStringList{"CC0600"});
    f.feed(QStringLiteral("CC65") + serialOf(before.at(0)));
    f.exchange.addBurst(2);
    // Even a clock tick while held adds no output.
    f.exchange.tickRecords();
    QCOMPARE(f.out.take(), QStringList());

    const QStringList released = CaptureOutput::records(f.feed(QStringLiteral("CC0601")));
    // One resent record plus the two from the second burst makes three.
    QCOMPARE(released.size(), 3);
    // The unacknowledged record goes again with the same serial and the same text.
    QCOMPARE(released.at(0), before.at(1));
    // Serials 00 and 01 went to the first burst, so numbering continues at 02.
    QCOMPARE(serialOf(released.at(1)), QStringLiteral("02"));
    QCOMPARE(serialOf(released.at(2)), QStringLiteral("03"));
}

void TestSimLink::recordsLostWithoutAReconnectGoAgain()
{
    // On a line without connections (the pseudo-terminal) a restarted program may drop the
    // records sent to its predecessor, before its own handshake, without acknowledging
    // them. Its handshake, hold and release bring them again; a full window of them would
    // otherwise stop the records for good.
    SimFixture f;
    f.feed(QStringLiteral("CC0901"));
    f.feed(QStringLiteral("CC0601"));
    // Five more records than the window allows: only a full window goes out, and the other five
    // wait for acknowledgements.
    f.exchange.addBurst(RecordOutbox::Window + 5);
    const QStringList lost = CaptureOutput::records(f.out.take());
    QCOMPARE(lost.size(), RecordOutbox::Window);

    // A second handshake, hold and end of check, followed by a release, stands for the restarted
    // program.
    f.feed(QStringLiteral("CC0901"));
    f.feed(QStringLiteral("CC0600"));
    f.feed(QStringLiteral("CC0400"));
    QStringList again = CaptureOutput::records(f.feed(QStringLiteral("CC0601")));
    // The release brings back exactly the unacknowledged records, in their original order.
    QCOMPARE(again, lost);
    // Each acknowledgement frees one place in the window, letting the five waiting records
    // through.
    for (const QString &line : lost)
        again += CaptureOutput::records(f.feed(QStringLiteral("CC65") + serialOf(line)));
    QCOMPARE(again.size(), RecordOutbox::Window + 5);
}

void TestSimLink::acknowledgedRecordsAreNotResent()
{
    SimFixture f;
    f.exchange.addBurst(3);
    const QStringList first = CaptureOutput::records(f.feed(QStringLiteral("CC0601")));
    QCOMPARE(first.size(), 3);
    for (const QString &line : first) {
        // Six characters of header and serial plus an 88-character body.
        QCOMPARE(line.size(), 6 + 88);
        // Acknowledging a record produces no answer of its own when nothing else is waiting.
        QVERIFY(f.feed(QStringLiteral("CC65") + serialOf(line)).isEmpty());
    }
    // With every record acknowledged the outbox is empty, so a reconnect has nothing to resend.
    QCOMPARE(f.exchange.outbox().pending(), 0);
    f.exchange.connectionClosed();
    f.exchange.connectionOpened();
    QVERIFY(CaptureOutput::records(f.feed(QStringLiteral("CC0601"))).isEmpty());
}

// Only the middle record is acknowledged, so records 00 and 02 are still outstanding when the
// connection closes.
void TestSimLink::reconnectResendsSameSerialAndText()
{
    SimFixture f;
    f.exchange.addBurst(3);
    const QStringList first = CaptureOutput::records(f.feed(QStringLiteral("CC0601")));
    QCOMPARE(first.size(), 3);
    f.feed(QStringLiteral("CC65") + serialOf(first.at(1)));

    f.exchange.connectionClosed();
    f.exchange.addBurst(1); // made while nobody is connected
    f.exchange.connectionOpened();
    // Reopening the connection puts output back on hold, just like the first connection did.
    QVERIFY(f.exchange.isHeld());
    QVERIFY(f.feed(QStringLiteral("CC0901")) == QStringList{"CC0901"});

    const QStringList again = CaptureOutput::records(f.feed(QStringLiteral("CC0601")));
    QCOMPARE(again.size(), 3);
    QCOMPARE(again.at(0), first.at(0)); // same serial, same text
    // The acknowledged record 01 is skipped; record 02 follows record 00 unchanged.
    QCOMPARE(again.at(1), first.at(2));
    // The record made while disconnected takes the next unused serial, 03.
    QCOMPARE(serialOf(again.at(2)), QStringLiteral("03"));
    QVERIFY(textOf(again.at(2)) != textOf(first.at(0)));
}

// Serials wrap after 99. For 250 records the sequence runs 00 to 99 twice and then 00 to 49, so
// record 137 carries "37".
void TestSimLink::serialsCycleThroughHundred()
{
    SimFixture f;
    f.exchange.addBurst(250);
    const QStringList serials = drainWithAcks(f);
    QCOMPARE(serials.size(), 250);
    for (int i = 0; i < serials.size(); ++i)
        QCOMPARE(serials.at(i), QStringLiteral("%1").arg(i % 100, 2, 10, QLatin1Char('0')));
}

// Holding back a single acknowledgement must not let a wrapped serial collide with the one still
// in flight.
void TestSimLink::windowKeepsSerialsUnique()
{
    SimFixture f;
    f.exchange.addBurst(400);
    QStringList inFlight = CaptureOutput::records(f.feed(QStringLiteral("CC0601")));
    QCOMPARE(inFlight.size(), RecordOutbox::Window);
    QCOMPARE(f.exchange.outbox().inFlight(), RecordOutbox::Window);

    // Serial 00 is never acknowledged; every other record is, one at a time.
    const QString stuck = serialOf(inFlight.takeFirst());
    QCOMPARE(stuck, QStringLiteral("00"));
    int sent = RecordOutbox::Window;
    while (!inFlight.isEmpty()) {
        const QString line = inFlight.takeFirst();
        QVERIFY2(serialOf(line) != stuck, "a serial still in flight was given again");
        const QStringList more = CaptureOutput::records(f.feed(QStringLiteral("CC65") + serialOf(line)));
        // A single acknowledgement frees a single place, so it can release at most one record.
        QVERIFY(more.size() <= 1);
        sent += int(more.size());
        inFlight += more;
        const QList<int> serials = f.exchange.outbox().serialsInFlight();
        // A set as large as the list shows that no serial appears twice among those in flight.
        QCOMPARE(QSet<int>(serials.begin(), serials.end()).size(), serials.size());
        QVERIFY(serials.size() <= RecordOutbox::Window);
    }
    // All 400 records still go out, even though one place in the window stays occupied.
    QCOMPARE(sent, 400);
    // Once all 400 have been sent, the unacknowledged record 00 is the only one left in flight.
    QCOMPARE(f.exchange.outbox().serialsInFlight(), QList<int>{0});
}

// While the transport reports that it is not ready, records wait in the backlog instead of being
// written; pump sends them once it is ready again.
void TestSimLink::transportBackpressureDelaysRecords()
{
    SimFixture f;
    f.feed(QStringLiteral("CC0601"));
    f.out.ready = false;
    f.exchange.addBurst(2);
    QCOMPARE(CaptureOutput::records(f.out.take()).size(), 0);
    QCOMPARE(f.exchange.outbox().backlog(), 2);
    f.out.ready = true;
    f.exchange.pump();
    QCOMPARE(CaptureOutput::records(f.out.take()).size(), 2);
}

// The signal fires once, when the last record of the burst is acknowledged, and carries 3, the
// size of the burst.
void TestSimLink::trackedRecordsReportDone()
{
    SimFixture f;
    QSignalSpy done(&f.exchange, &SimExchange::trackedRecordsDone);
    f.exchange.setRecordRate(1);
    // At a rate of one per second a single tick makes one record; it is not part of the burst and
    // is not tracked.
    f.exchange.tickRecords(); // an untracked record
    f.exchange.addBurst(3);
    const QStringList lines = CaptureOutput::records(f.feed(QStringLiteral("CC0601")));
    QCOMPARE(lines.size(), 4);
    f.feed(QStringLiteral("CC65") + serialOf(lines.at(0)));
    f.feed(QStringLiteral("CC65") + serialOf(lines.at(1)));
    f.feed(QStringLiteral("CC65") + serialOf(lines.at(2)));
    // So far the untracked record and two of the three burst records are acknowledged, so one
    // tracked record is still open.
    QCOMPARE(done.size(), 0);
    f.feed(QStringLiteral("CC65") + serialOf(lines.at(3)));
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.at(0).at(0).toInt(), 3);
    // A repeated acknowledgement reports nothing more.
    f.feed(QStringLiteral("CC65") + serialOf(lines.at(3)));
    QCOMPARE(done.size(), 1);
}

// Records from a file keep their order and their text, an 87-character body included, and get
// serials 00 and 01.
void TestSimLink::fileRecordsGoInOrder()
{
    SimFixture f;
    const QString a = QString(88, u'1');
    const QString b = QString(87, u'2');
    f.exchange.addRecords({a, b});
    const QStringList lines = CaptureOutput::records(f.feed(QStringLiteral("CC0601")));
    QCOMPARE(lines, (QStringList{QStringLiteral("CC6500") + a, QStringLiteral("CC6501") + b}));
}

// "CC3802" is echoed and empties the outbox; dropping the tracked burst counts as done, so the
// signal fires once and a release then sends nothing.
void TestSimLink::clearingStoredRecords()
{
    SimFixture f;
    QSignalSpy done(&f.exchange, &SimExchange::trackedRecordsDone);
    f.exchange.addBurst(5);
    QCOMPARE(f.feed(QStringLiteral("CC3802")), QStringList{"CC3802"});
    QCOMPARE(f.exchange.outbox().pending(), 0);
    QCOMPARE(done.size(), 1);
    QVERIFY(CaptureOutput::records(f.feed(QStringLiteral("CC0601"))).isEmpty());
}

// At 1000 records per second or less, each tick sends one record and the interval is 1000 divided
// by the rate (0.1 gives 10000 ms). Faster rates keep a 1 ms tick and send more records per tick:
// 5000 gives 5.
void TestSimLink::ratePacing_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("perTick");
    QTest::addColumn<int>("intervalMs");
    QTest::newRow("one every ten seconds") << 0.1 << 1 << 10000;
    QTest::newRow("two per second") << 2.0 << 1 << 500;
    QTest::newRow("a thousand per second") << 1000.0 << 1 << 1;
    QTest::newRow("five thousand per second") << 5000.0 << 5 << 1;
}

void TestSimLink::ratePacing()
{
    QFETCH(double, rate);
    QFETCH(int, perTick);
    QFETCH(int, intervalMs);
    SimFixture f;
    f.exchange.setRecordRate(rate);
    QCOMPARE(f.exchange.recordsPerTick(), perTick);
    QCOMPARE(f.exchange.recordIntervalMs(), intervalMs);
    f.exchange.tickRecords();
    f.exchange.tickRecords();
    // A new fixture is still held, so two ticks leave 2 × perTick records waiting.
    QCOMPARE(f.exchange.outbox().pending(), 2 * perTick); // held: nothing went out
}

// Turning live reports on in the simulator is not enough: nothing is sent until the program sends
// "CC911001", and "CC911000" stops the reports again.
void TestSimLink::liveReportsFollowTheSwitch()
{
    SimFixture f;
    f.exchange.setLiveReports(true);
    f.exchange.tickLive();
    QCOMPARE(f.out.take(), QStringList()); // off until the program switches them on

    f.feed(QStringLiteral("CC911001"));
    QSet<QString> events;
    for (int i = 0; i < 400; ++i) {
        f.exchange.tickLive();
        const QStringList lines = f.out.take();
        // Each tick produces exactly one report once reports are switched on.
        QCOMPARE(lines.size(), 1);
        const QString &line = lines.first();
        // The clock stands at 14:05, far from every wake-up time: status reports only.
        QVERIFY2(line.startsWith(QLatin1String("CC9110")), qPrintable(line));
        QCOMPARE(line.size(), 6 + 32);
        // Characters 6 and 7 give the event code; 400 ticks are enough for every listed code to
        // show up at least once.
        events.insert(line.mid(6, 2));
    }
    for (const char *event : {"00", "01", "02", "03", "04", "05", "11", "12", "13", "20", "21", "22", "23", "24"})
        QVERIFY2(events.contains(QLatin1String(event)), event);

    f.feed(QStringLiteral("CC911000"));
    f.exchange.tickLive();
    QCOMPARE(f.out.take(), QStringList());
}

void TestSimLink::wakeUpsByTheClock_data()
{
    // The rows show the field after the hour: with no answer it becomes "FFFFFF" after the last
    // attempt; an answered call lowers the last two characters by one; "FF" there leaves the field
    // as it was.
    QTest::addColumn<QString>("wake");      // field 18 of extension 12
    QTest::addColumn<double>("answer");     // chance that a call is answered
    QTest::addColumn<QStringList>("calls"); // the reports, one per 5 minutes from 07:30
    QTest::addColumn<QString>("after");     // field 18 afterwards

    QTest::newRow("three attempts, never answered")
        << "071E03" << 0.0 << QStringList{"CC8102000C071E", "CC8102000C071E", "CC8102000C071E"} << "FFFFFF";
    QTest::newRow("answered at once keeps the rest") << "071E03" << 1.0 << QStringList{"CC8101000C071E"} << "071E02";
    QTest::newRow("once") << "071E01" << 0.0 << QStringList{"CC8102000C071E"} << "FFFFFF";
    QTest::newRow("unlimited, five tries a day")
        << "071EFF" << 0.0 << QStringList(5, QStringLiteral("CC8102000C071E")) << "071EFF";
}

// The clock runs 61 ticks, one minute apart, and only CC81 reports with "000C" at characters 6 to
// 9 are kept. Those are then compared, together with the field's final value.
void TestSimLink::wakeUpsByTheClock()
{
    QFETCH(QString, wake);
    QFETCH(double, answer);
    QFETCH(QStringList, calls);
    SimFixture f;
    QVERIFY(f.exchange.extensions().setValue(12, 18, wake));
    f.exchange.wakeUpCaller().setAnswerChance(answer);
    f.exchange.setLiveReports(true);
    f.feed(QStringLiteral("CC911001"));

    // A minute at a time from 07:29 to 08:29; the wake-ups of the factory settings at
    // 08:00 (extension 47) are left out of the comparison.
    f.now = QDateTime(f.now.date(), QTime(7, 29));
    QStringList made;
    for (int minute = 0; minute <= 60; ++minute) {
        f.exchange.tickLive();
        for (const QString &line : f.out.take()) {
            // Wake-up reports for other extensions have different characters at 6 to 9 and are
            // ignored here.
            if (line.startsWith(QLatin1String("CC81")) && line.mid(6, 4) == QLatin1String("000C"))
                made << line;
        }
        f.now = f.now.addSecs(60);
    }
    QCOMPARE(made, calls);
    QTEST(f.exchange.extensions().value(12, 18), "after");
}

// With reports off, the ticks at 07:29 and 07:31 make no call and use up no attempt; the first
// tick after switching on, still at 07:31, makes none either.
void TestSimLink::wakeUpCallsNeedReportsOn()
{
    SimFixture f;
    QVERIFY(f.exchange.extensions().setValue(12, 18, QStringLiteral("071E02")));
    f.exchange.setLiveReports(true);
    f.now = QDateTime(f.now.date(), QTime(7, 29));
    f.exchange.tickLive();
    f.now = QDateTime(f.now.date(), QTime(7, 31));
    f.exchange.tickLive(); // reports off: no call is made, no attempt used
    f.feed(QStringLiteral("CC911001"));
    f.exchange.tickLive();
    QVERIFY(!f.out.take().join(QLatin1Char(' ')).contains(QLatin1String("CC81")));
    QCOMPARE(f.exchange.extensions().value(12, 18), QStringLiteral("071E02"));
}

// A live script is sent one line per tick, in order, and nothing else is sent with it: no status
// reports and no wake-up calls of its own.
void TestSimLink::liveScriptGoesInOrderAndAlone()
{
    SimFixture f;
    const QStringList script{
        QStringLiteral("CC911001000005FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"),
        QStringLiteral("CC8102000C071E"),
        QStringLiteral("CC911000000005FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"),
    };
    QVERIFY(f.exchange.extensions().setValue(12, 18, QStringLiteral("071E03")));
    f.exchange.setLiveScript(script);
    f.exchange.setLiveInterval(40);
    QCOMPARE(f.exchange.liveInterval(), 40);
    f.exchange.tickLive();
    // Scripted lines also wait until the program switches reports on.
    QCOMPARE(f.out.take(), QStringList()); // reports still off

    f.feed(QStringLiteral("CC911001"));
    f.now = QDateTime(f.now.date(), QTime(7, 29));
    QStringList sent;
    // Six ticks for three script lines: after the script runs out, the remaining ticks send
    // nothing.
    for (int i = 0; i < 6; ++i) {
        f.exchange.tickLive();
        sent += f.out.take();
        f.now = f.now.addSecs(60); // passes 07:30: a script makes no calls of its own
    }
    QCOMPARE(sent, script);
    // The scripted wake-up report used up an attempt, as a call would have.
    QCOMPARE(f.exchange.extensions().value(12, 18), QStringLiteral("071E02"));

    // A queued line goes out on the next tick; as a wake-up report it also uses up one attempt,
    // taking the field from "071E02" to "071E01".
    f.exchange.queueLive(QStringLiteral("CC8101000CFFFF"));
    f.exchange.tickLive();
    QCOMPARE(f.out.take(), QStringList{QStringLiteral("CC8101000CFFFF")});
    QCOMPARE(f.exchange.extensions().value(12, 18), QStringLiteral("071E01"));
}

QTEST_GUILESS_MAIN(TestSimLink)
#include "tst_sim_link.moc"
