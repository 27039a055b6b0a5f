// The rolling list of today's unpaid call records (GridBill): order, columns and
// colours, the filters, scrolling and the return to the newest records, new records,
// today's counters, the calendar day, and reading beside the call-record writer.

#include "MonitorRig.h"

#include "../billing/RecordBuilder.h"
#include "billing/BillWriter.h"
#include "billing/CallRecordIntake.h"
#include "billing/TodayCounters.h"
#include "core/Database.h"
#include "monitor/MonitorLook.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

namespace {

// Defaults for one Bill row: an unpaid call on 2024-05-06, the day of the rig's clock, so a row
// built from the defaults is one of today's unpaid records and is listed. Tests override single
// fields with designated initializers, which must follow the declaration order.
struct Bill
{
    QString caller = QStringLiteral("8001");
    QString recver = QStringLiteral("0755123456");
    QString start = QStringLiteral("2024-05-06 10:00:05");
    int timeLen = 65;
    int callClass = 5;
    double total = 1.5;
    double tag = 0;
    double ratio = 0.3;
    // 0 is unpaid. The tests show that rows with 1 never reach the list, whether they are paid
    // before a read or before a full reload.
    int paid = 0;
    QString dest = QStringLiteral("深圳");
};

// Inserts through the shared Db::billDb() connection and returns the new row's ID. On failure it
// warns and returns -1, which then makes the caller's idText comparisons fail.
qint64 insertBill(const Bill &b)
{
    QSqlQuery q(Db::billDb());
    q.prepare(QStringLiteral("INSERT INTO Bill (Caller, Recver, Dest, StartTime, EndTime, TimeLen, TShCls, Total, "
                             "Tag, Feeratio, Paid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The values must follow the placeholder order of the INSERT. start fills both StartTime and
    // EndTime, and callClass goes into TShCls.
    for (const QVariant &v : QVariantList{b.caller, b.recver, b.dest, b.start, b.start, b.timeLen, b.callClass, b.total,
                                          b.tag, b.ratio, b.paid})
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning("insert: %s", qPrintable(q.lastError().text()));
        return -1;
    }
    return q.lastInsertId().toLongLong();
}

// The ID as the list shows it, padded with zeros to at least five decimal digits: 42 gives
// "00042". A longer ID keeps all its digits, because the width is only a minimum.
QString idText(qint64 id)
{
    return QStringLiteral("%1").arg(id, 5, 10, QLatin1Char('0'));
}

} // namespace

class TestMonitorBill : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newestFirstWithItsColumns();
    void filters_data();
    void filters();
    void classColours_data();
    void classColours();
    void scrollingAndTheReturnToTheNewest();
    void newRecordsJoinAndShowTheNewest();
    void refreshSoonReadsOnceForSeveralBatches();
    void countersFollowTheIntake();
    void followsTheCalendarDay();
    void readsBesideAnOpenWrite();
};

// Of the four rows, yesterday's row and the paid row are left out, so two records remain. a and b
// are both unpaid and today's.
void TestMonitorBill::newestFirstWithItsColumns()
{
    MonitorRig rig;
    insertBill({.start = QStringLiteral("2024-05-05 23:59:59")}); // yesterday
    const qint64 a = insertBill({});
    insertBill({.paid = 1});
    const qint64 b = insertBill({.caller = QStringLiteral("8002"), .start = QStringLiteral("2024-05-06 08:30:00"),
                                 .timeLen = 3725, .total = 12.5, .tag = 0.5, .ratio = 0.8});
    rig.monitor.reloadBill();

    BillRollModel *bills = rig.monitor.bills();
    QCOMPARE(bills->recordCount(), 2);
    QCOMPARE(bills->scrollMaximum(), 2);
    QCOMPARE(bills->scrollPageStep(), 10);
    // The order of arrival, not of the start time: b came last.
    QCOMPARE(bills->shown(0, QStringLiteral("ID")), idText(b));
    QCOMPARE(bills->shown(1, QStringLiteral("ID")), idText(a));
    QCOMPARE(bills->shown(2, QStringLiteral("ID")), QString());
    QCOMPARE(bills->shown(0, QStringLiteral("Caller")), QStringLiteral("8002"));
    QCOMPARE(bills->shown(0, QStringLiteral("Recver")), QStringLiteral("0755123456"));
    QCOMPARE(bills->shown(0, QStringLiteral("Dest")), QStringLiteral("深圳"));
    // The year is dropped: "2024-05-06 08:30:00" shows as "05-06 08:30:00".
    QCOMPARE(bills->shown(0, QStringLiteral("StartTime")), QStringLiteral("05-06 08:30:00"));
    // 3725 s is 1 h, 2 min and 5 s, so it shows as "01:02:05".
    QCOMPARE(bills->shown(0, QStringLiteral("TimeLength")), QStringLiteral("01:02:05"));
    // The amounts show with two decimals. Tag and Feeratio fill the Tag2 and FeeRatio columns, and
    // total fills both Fee and Total here.
    QCOMPARE(bills->shown(0, QStringLiteral("Fee")), QStringLiteral("12.50"));
    QCOMPARE(bills->shown(0, QStringLiteral("Tag2")), QStringLiteral("0.50"));
    QCOMPARE(bills->shown(0, QStringLiteral("Total")), QStringLiteral("12.50"));
    QCOMPARE(bills->shown(0, QStringLiteral("FeeRatio")), QStringLiteral("0.80"));
    QStringList titles;
    for (int c = 0; c < BillRollModel::ColumnCount; ++c)
        titles << bills->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"流水号", "主叫", "被叫", "被叫地点", "始话", "时长", "通话费", "服务费", "合计", "费率"}));
    // The model always has RecordRows rows, whatever the record count. Rows past the last record
    // show empty text, as row 2 does above.
    QCOMPARE(bills->rowCount(), BillRollModel::RecordRows);
}

// Five unpaid rows are inserted oldest first, so newest first they read 2_1 … 13901. The sixth row
// is paid and never listed, even though its numbers match the 13 and 139 filters.
void TestMonitorBill::filters_data()
{
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("called");
    QTest::addColumn<QStringList>("callers"); // the callers listed, newest first

    const QStringList all{"2_1", "201", "13'%9", "1380", "13901"};
    QTest::newRow("no filter") << "" << "" << all;
    // A called filter of fewer than three digits is ignored, so every record stays listed.
    QTest::newRow("called 13: under three digits, no filter") << "" << "13" << all;
    QTest::newRow("called 139") << "" << "139" << QStringList{"1380", "13901"};
    QTest::newRow("called 1391") << "" << "1391" << QStringList{"13901"};
    QTest::newRow("caller 13") << "13" << "" << QStringList{"13'%9", "1380", "13901"};
    // The quote and the percent sign are matched as typed, so 13'% finds only 13'%9. Likewise the
    // underscore in 2_ finds 2_1 but not 201.
    QTest::newRow("caller 13'% is literal") << "13'%" << "" << QStringList{"13'%9"};
    QTest::newRow("caller 2_ is literal") << "2_" << "" << QStringList{"2_1"};
    QTest::newRow("caller with spaces around") << " 1380 " << "" << QStringList{"1380"};
    QTest::newRow("both apply") << "13" << "139" << QStringList{"1380", "13901"};
    QTest::newRow("nothing matches") << "999" << "" << QStringList();
}

// The list is scrolled before the filters are set. The expected position of 0 shows that changing
// a filter returns to the newest records. recordCount counts only the records that pass the
// filters.
void TestMonitorBill::filters()
{
    QFETCH(QString, caller);
    QFETCH(QString, called);
    QFETCH(QStringList, callers);
    MonitorRig rig;
    insertBill({.caller = QStringLiteral("13901"), .recver = QStringLiteral("13912345678")});
    insertBill({.caller = QStringLiteral("1380"), .recver = QStringLiteral("1390000")});
    insertBill({.caller = QStringLiteral("13'%9"), .recver = QStringLiteral("0755")});
    insertBill({.caller = QStringLiteral("201"), .recver = QStringLiteral("020")});
    insertBill({.caller = QStringLiteral("2_1"), .recver = QStringLiteral("1381")});
    insertBill({.caller = QStringLiteral("13902"), .recver = QStringLiteral("13912"), .paid = 1});
    BillRollModel *bills = rig.monitor.bills();
    bills->reload();
    bills->scrolled(2);
    bills->setCallerText(caller);
    bills->setCalledText(called);
    QCOMPARE(bills->position(), 0);
    QStringList shown;
    for (int row = 0; row < BillRollModel::RecordRows; ++row) {
        if (!bills->shown(row, QStringLiteral("Caller")).isEmpty())
            shown << bills->shown(row, QStringLiteral("Caller"));
    }
    QCOMPARE(shown, callers);
    QCOMPARE(bills->recordCount(), int(callers.size()));
}

// A colour per call class. 0 and 11 share red, while 20 and -1 fall outside the named classes and
// come out black.
void TestMonitorBill::classColours_data()
{
    QTest::addColumn<int>("callClass");
    QTest::addColumn<QString>("colour");
    QTest::newRow("0 red") << 0 << QString(MonitorLook::Red);
    QTest::newRow("11 red") << 11 << QString(MonitorLook::Red);
    QTest::newRow("3 blue") << 3 << QString(MonitorLook::Blue);
    QTest::newRow("4 fuchsia") << 4 << QString(MonitorLook::Fuchsia);
    QTest::newRow("5 navy") << 5 << QString(MonitorLook::Navy);
    QTest::newRow("7 black") << 7 << QString(MonitorLook::Black);
    QTest::newRow("12 green") << 12 << QString(MonitorLook::Green);
    QTest::newRow("20 black, as 8") << 20 << QString(MonitorLook::Black);
    QTest::newRow("-1 black, as 8") << -1 << QString(MonitorLook::Black);
}

// Every column is checked against the same colour, so a whole row takes the colour of its class.
void TestMonitorBill::classColours()
{
    QFETCH(int, callClass);
    MonitorRig rig;
    insertBill({.callClass = callClass});
    rig.monitor.reloadBill();
    BillRollModel *bills = rig.monitor.bills();
    for (int c = 0; c < BillRollModel::ColumnCount; ++c)
        QTEST(bills->index(0, c).data(BillRollModel::TextColorRole).toString(), "colour");
}

// 30 records, with ids.last() on top at position 0. At position 10, row 0 holds ids[30 - 1 - 10] =
// ids[19] and row 10 holds ids[9].
void TestMonitorBill::scrollingAndTheReturnToTheNewest()
{
    MonitorRig rig;
    QList<qint64> ids;
    for (int i = 0; i < 30; ++i)
        ids << insertBill({.caller = QString::number(8000 + i)});
    rig.monitor.reloadBill();
    BillRollModel *bills = rig.monitor.bills();
    QCOMPARE(bills->shown(0, QStringLiteral("ID")), idText(ids.last()));

    bills->scrolled(10); // a page down
    QCOMPARE(bills->position(), 10);
    QCOMPARE(bills->shown(0, QStringLiteral("ID")), idText(ids.at(19)));
    QCOMPARE(bills->shown(10, QStringLiteral("ID")), idText(ids.at(9)));
    // 29 is the largest position: only ids[0] is shown and the rows below it are empty.
    bills->scrolled(29); // the thumb released at the end: the oldest record alone
    QCOMPARE(bills->shown(0, QStringLiteral("ID")), idText(ids.first()));
    QCOMPARE(bills->shown(1, QStringLiteral("ID")), QString());
    bills->scrolled(500); // beyond the end stays at the oldest
    QCOMPARE(bills->position(), 29);

    // Ten ticks without a return, then a new scroll. The count toward the return restarts from
    // that scroll, not from the first one.
    for (int k = 0; k < 10; ++k)
        bills->tick();
    bills->scrolled(28); // scrolling again starts the count again
    for (int k = 0; k < 15; ++k)
        bills->tick();
    QCOMPARE(bills->position(), 28);
    QVERIFY(bills->returnTimer().isActive());
    // The return comes on the 16th tick after the last scroll. It goes back to position 0 and the
    // newest record, and stops the return timer.
    bills->tick(); // the 16th
    QCOMPARE(bills->position(), 0);
    QCOMPARE(bills->shown(0, QStringLiteral("ID")), idText(ids.last()));
    QVERIFY(!bills->returnTimer().isActive());
}

// Fifteen default records, caller 8001, all pass the filter "80" and are scrolled to position 4
// before new records arrive.
void TestMonitorBill::newRecordsJoinAndShowTheNewest()
{
    MonitorRig rig;
    for (int i = 0; i < 15; ++i)
        insertBill({});
    rig.monitor.reloadBill();
    BillRollModel *bills = rig.monitor.bills();
    bills->setCallerText(QStringLiteral("80"));
    bills->scrolled(4);

    const qint64 paid = insertBill({.paid = 1});
    insertBill({.caller = QStringLiteral("9001")});
    const qint64 newest = insertBill({.caller = QStringLiteral("8009")});
    Q_UNUSED(paid);
    // Of the three new rows, the paid one and caller 9001, which fails the filter, stay out. Only
    // 8009 joins, so 15 + 1 = 16, and the list jumps back to the newest record.
    rig.monitor.recordsStored();
    QCOMPARE(bills->recordCount(), 16);
    QCOMPARE(bills->position(), 0);
    QCOMPARE(bills->shown(0, QStringLiteral("ID")), idText(newest));

    // Records paid elsewhere leave the list when it is read again.
    QSqlQuery q(Db::billDb());
    QVERIFY(q.exec(QStringLiteral("UPDATE Bill SET Paid = 1 WHERE Caller = '8009'")));
    // recordsStored leaves the list's count at 16 even though 8009 is now paid. Only the full
    // reload drops it, giving 15.
    rig.monitor.recordsStored();
    QCOMPARE(bills->recordCount(), 16);
    rig.monitor.reloadBill();
    QCOMPARE(bills->recordCount(), 15);
}

// recordsStoredSoon reads nothing on the spot: the count and the scrollChanged signal stay
// unchanged until the event loop runs. QTRY_COMPARE spins that loop.
void TestMonitorBill::refreshSoonReadsOnceForSeveralBatches()
{
    MonitorRig rig;
    insertBill({});
    rig.monitor.reloadBill();
    BillRollModel *bills = rig.monitor.bills();
    QCOMPARE(bills->recordCount(), 1);
    QSignalSpy shown(bills, &BillRollModel::scrollChanged);

    // Two batches committed one after the other: the list is read later, from the event
    // loop, once for both.
    insertBill({});
    rig.monitor.recordsStoredSoon();
    const qint64 newest = insertBill({.caller = QStringLiteral("8009")});
    rig.monitor.recordsStoredSoon();
    QCOMPARE(bills->recordCount(), 1);
    QCOMPARE(shown.count(), 0);
    QTRY_COMPARE(bills->recordCount(), 3);
    // Two calls led to a single read and a single scrollChanged. That read found both new rows.
    QCOMPARE(shown.count(), 1);
    QCOMPARE(bills->shown(0, QStringLiteral("ID")), idText(newest));

    // And again for the next batch.
    insertBill({});
    rig.monitor.recordsStoredSoon();
    QTRY_COMPARE(bills->recordCount(), 4);
    QCOMPARE(shown.count(), 2);
}

void TestMonitorBill::countersFollowTheIntake()
{
    MonitorRig rig;
    // RecordBuilder's records are dated on the real calendar, so the rig's clock must be on the
    // same day for them to count as today's.
    rig.now = QDateTime::currentDateTime(); // the records are built on the real day
    BillWriter writer;
    QVERIFY(writer.start(rig.home.paths().billDb(), rig.home.paths().switchDb()));
    CallRecordIntake intake(&writer);
    TodayCounters &counters = intake.todayCounters();
    QVERIFY(counters.recount());
    rig.monitor.setTodayCounters(&counters);
    // The monitor re-reads its list when the intake reports a stored batch, as in the application.
    QObject::connect(&intake, &CallRecordIntake::recordsStored, &rig.monitor, &LiveMonitor::recordsStored);

    QList<CallRecordMessage> batch;
    for (int i = 0; i < 5; ++i) {
        RecordBuilder r;
        r.start = QDateTime(QDate::currentDate(), QTime(0, 0, 5)).addSecs(i * 60);
        r.called = QStringLiteral("1390000") + QString::number(i);
        // Record i charges i + 1 units and 20 * i hundredths: record 4 charges 5 units and 80
        // hundredths.
        r.charge = Num::hex2(i + 1) + Num::hex2(20 * i); // i + 1 units and 20 * i hundredths
        batch.append({Num::dec2(i), i, r.text()});
    }
    RecordBuilder old;
    old.start = QDateTime(QDate::currentDate().addDays(-1), QTime(12, 0));
    // A record from yesterday is stored with the batch, but it stays out of both the list and
    // today's count. That is why five records show, not six.
    batch.append({QStringLiteral("09"), 9, old.text()});
    bool committed = false;
    intake.storeRecords(batch, [&](bool ok) { committed = ok; });
    // storeRecords finishes asynchronously: QTRY_VERIFY spins the event loop until the callback
    // reports a successful commit.
    QTRY_VERIFY(committed);

    BillRollModel *bills = rig.monitor.bills();
    QCOMPARE(bills->recordCount(), 5);
    TodayCounters fresh;
    QVERIFY(fresh.recount());
    // The counters kept up by the intake must equal a full recount done by a separate
    // TodayCounters.
    QCOMPARE(counters.count(), fresh.count());
    QCOMPARE(counters.totalText(), fresh.totalText());
    QCOMPARE(counters.count(), bills->recordCount());

    // A record paid elsewhere: the recount of the monitor brings list and counters along.
    QSqlQuery q(Db::billDb());
    QVERIFY(q.exec(QStringLiteral("UPDATE Bill SET Paid = 1 WHERE ID = (SELECT max(ID) FROM Bill)")));
    // reloadBill also recounts the counters handed to setTodayCounters, which is why they match a
    // fresh recount afterwards.
    rig.monitor.reloadBill();
    QVERIFY(fresh.recount());
    QCOMPARE(counters.count(), fresh.count());
    QCOMPARE(counters.totalText(), fresh.totalText());
    QCOMPARE(bills->recordCount(), counters.count());
}

// The clock starts at 23:59 on 2024-05-06, and both bill rows are listed at first. One wake-up
// record of that day sits in the switch database.
void TestMonitorBill::followsTheCalendarDay()
{
    MonitorRig rig;
    rig.now = QDateTime(QDate(2024, 5, 6), QTime(23, 59, 0));
    TodayCounters counters;
    rig.monitor.setTodayCounters(&counters);
    insertBill({.start = QStringLiteral("2024-05-06 23:50:00")});
    insertBill({.start = QStringLiteral("2024-05-07 00:00:30")});
    QSqlQuery q(Db::switchDb());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO WakeRecord (CsTime, CsWakeType, CsIndex, CsCode, CsWakeTime) "
                                  "VALUES ('2024-05-06 07:30:02', 1, '12', '8013', '7:30')")));
    rig.monitor.reloadBill();
    QVERIFY(rig.monitor.wakeUps()->reloadList());
    QCOMPARE(rig.monitor.bills()->recordCount(), 2);
    QCOMPARE(rig.monitor.wakeUps()->model()->rowCount(), 1);

    // dayTick on the same calendar day reads nothing again, and the counters stay on the 6th.
    rig.monitor.dayTick(); // still the same day: nothing read
    QCOMPARE(counters.day(), QDate(2024, 5, 6));

    rig.now = QDateTime(QDate(2024, 5, 7), QTime(0, 0, 10));
    // Once the clock passes midnight, dayTick re-reads the bill list, the counters and the wake-up
    // list for the 7th. Only the record started at 00:00:30 remains, and the wake-up from the 6th
    // is gone. The day timer keeps running.
    rig.monitor.dayTick();
    QCOMPARE(rig.monitor.bills()->recordCount(), 1);
    QCOMPARE(counters.day(), QDate(2024, 5, 7));
    QCOMPARE(counters.count(), 1);
    QCOMPARE(rig.monitor.wakeUps()->model()->rowCount(), 0);
    QVERIFY(rig.monitor.dayTimer().isActive());
}

// Db::billDb() opens a transaction and inserts one row inside it. The monitor, opened by the rig
// on the same bill file, reads without waiting for that transaction.
void TestMonitorBill::readsBesideAnOpenWrite()
{
    MonitorRig rig;
    insertBill({});
    rig.monitor.reloadBill();
    // The writer holds its transaction open: the list neither waits nor sees half of it.
    QSqlDatabase writer = Db::billDb();
    QVERIFY(writer.transaction());
    insertBill({});
    QElapsedTimer clock;
    clock.start();
    QVERIFY(rig.monitor.bills()->reload());
    rig.monitor.recordsStored();
    // Both reads return within a second, and the uncommitted row stays out of the list.
    QVERIFY(clock.elapsed() < 1000);
    QCOMPARE(rig.monitor.bills()->recordCount(), 1);
    QVERIFY(writer.commit());
    // After the commit, the next recordsStored picks up the row.
    rig.monitor.recordsStored();
    QCOMPARE(rig.monitor.bills()->recordCount(), 2);
}

// Runs without a GUI application. The QTRY macros above still get an event loop.
QTEST_GUILESS_MAIN(TestMonitorBill)
#include "tst_monitor_bill.moc"
