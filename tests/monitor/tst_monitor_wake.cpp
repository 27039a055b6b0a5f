// Wake-up reports ("81") through the real link: the extension's remaining attempts in
// table, record and grid, the WakeRecord rows and today's list with its texts and colours.

#include "MonitorRig.h"

#include "core/Database.h"
#include "monitor/MonitorLook.h"

#include <QSignalSpy>
#include <QSqlQuery>

namespace {

// Reads one column of the InsideExt row whose CsIndex equals physical, as text. A failed query or
// a missing row gives "<no row>", so the comparison fails showing that value instead of the test
// stopping. The column name is spliced into the SQL; only the fixed names below are passed.
QString stored(const QString &column, int physical)
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT %1 FROM InsideExt WHERE CsIndex = ?").arg(column));
    q.addBindValue(physical);
    if (!q.exec() || !q.next())
        return QStringLiteral("<no row>");
    return q.value(0).toString();
}

// One WakeRecord row as read back. type starts at -1 so a row that was never filled can't match an
// expected type of 1 or 2.
struct WakeRow
{
    int type = -1;
    QString time;
    QString index;
    QString code;
    QString wakeTime;
    QString info;
};

// Every WakeRecord row in CsId order, so rows come back in the order they were written. A failed
// query gives an empty list; that also happens once the table is renamed in
// unstoredRowStillCountsDown.
QList<WakeRow> wakeRows()
{
    QList<WakeRow> rows;
    QSqlQuery q(Db::switchDb());
    if (!q.exec(QStringLiteral("SELECT CsWakeType, CsTime, CsIndex, CsCode, CsWakeTime, CsInfo FROM WakeRecord ORDER BY CsId")))
        return rows;
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString(), q.value(5).toString()});
    return rows;
}

} // namespace

class TestMonitorWake : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wakeUps_data();
    void wakeUps();
    void ignoredReports_data();
    void ignoredReports();
    void lastFailedAttemptIsMarked();
    void unstoredRowStillCountsDown();
    void listShowsTodayOnly();
};

// Each row first sets a wake-up for extension 12, then feeds one report. With wake "071E03" the
// count field 03 drops to 02 and the time 071E is kept. With "071E01" the last attempt leaves time
// FFFF and count 0, and the grid shows nothing on either side of the bar. A count of FF never
// changes and shows in the grid as its own text.
void TestMonitorWake::wakeUps_data()
{
    QTest::addColumn<QString>("wake");      // the extension's wake-up before: HHMMTT
    QTest::addColumn<QString>("line");      // the report of extension 12
    QTest::addColumn<QString>("timeAfter"); // CsWakeTime / CsWakeType afterwards
    QTest::addColumn<QString>("countAfter");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("wakeTime"); // the row's CsWakeTime
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("grid"); // the grid's wake-up time and count afterwards

    // Colours come from the MonitorLook constants rather than literals. In every row, outcome 01
    // pairs with red and the success text, and outcome 02 with fuchsia and the failure text.
    const QString red = QLatin1String(MonitorLook::Red);
    const QString fuchsia = QLatin1String(MonitorLook::Fuchsia);
    QTest::newRow("three attempts become two, time kept")
        << "071E03" << "CC8101000C071E" << "071E" << "02" << 1 << "7:30" << "叫醒成功" << red << "07:30|2";
    QTest::newRow("the last attempt clears the wake-up")
        << "071E01" << "CC8101000C071E" << "FFFF" << "0" << 1 << "7:30" << "叫醒成功" << red << "|";
    QTest::newRow("unlimited stays") << "071EFF" << "CC8102000C071E" << "071E" << "FF" << 2 << "7:30" << "叫醒失败"
                                     << fuchsia << "07:30|不限";
    QTest::newRow("06:30 is 6:30") << "061E02" << "CC8101000C061E" << "061E" << "01" << 1 << "6:30" << "叫醒成功" << red << "06:30|1";
    QTest::newRow("07:05 is 7:5") << "070502" << "CC8102000C0705" << "0705" << "01" << 2 << "7:5" << "叫醒失败"
                                  << fuchsia << "07:05|1";
    // A bad time in the report only empties the record's CsWakeTime. The extension's own wake-up
    // stays as it was, because its count is FF.
    QTest::newRow("unreadable time is stored empty")
        << "071EFF" << "CC8102000C07ZZ" << "071E" << "FF" << 2 << "" << "叫醒失败" << fuchsia << "07:30|不限";
    QTest::newRow("hour 24 is no time") << "071EFF" << "CC8101000C1800" << "071E" << "FF" << 1 << "" << "叫醒成功" << red << "07:30|不限";
}

void TestMonitorWake::wakeUps()
{
    QFETCH(QString, wake);
    QFETCH(QString, line);
    // Each data row gets a fresh rig, so the WakeRecord row count of 1 below holds per row.
    MonitorRig rig;
    rig.connectUp();
    // The set report must come before the wake report so the extension has a count to reduce. The
    // check reads the last two characters of HHMMTT, for example "03", to confirm the model holds
    // it before the report arrives.
    rig.receive(QStringLiteral("CC2218000C") + wake); // the exchange reports the wake-up set
    QCOMPARE(rig.model()->record(12)[Ext::WakeType], wake.mid(4, 2));
    // The spy is created after the set report, so it counts only what the wake report records.
    QSignalSpy shown(rig.monitor.wakeUps(), &WakeUpRecorder::recorded);

    rig.receive(line);

    // Table, record and grid agree on what is left; nothing went to the exchange.
    QTEST(stored(QStringLiteral("CsWakeTime"), 12), "timeAfter");
    QTEST(stored(QStringLiteral("CsWakeType"), 12), "countAfter");
    QTEST(rig.model()->record(12)[Ext::WakeTime], "timeAfter");
    QTEST(rig.model()->record(12)[Ext::WakeType], "countAfter");
    QTEST(rig.model()->shownText(12, QStringLiteral("WakeTime")) + QLatin1Char('|')
              + rig.model()->shownText(12, QStringLiteral("WakeType")),
          "grid");
    // Neither form of the set command appears among the sent lines: the count goes down in the
    // table and the model without resending the wake-up to the exchange.
    QVERIFY(!rig.port->sentLines().join(QLatin1Char(' ')).contains(QLatin1String("22*18")));
    QVERIFY(!rig.port->sentLines().join(QLatin1Char(' ')).contains(QLatin1String("CC2218")));

    const QList<WakeRow> rows = wakeRows();
    QCOMPARE(rows.size(), 1);
    QTEST(rows[0].type, "type");
    // The row's time comes from the rig's clock, not from the report. The list below shows the
    // same time cut to the minute.
    QCOMPARE(rows[0].time, QStringLiteral("2024-05-06 09:00:00"));
    QCOMPARE(rows[0].index, QStringLiteral("12"));
    // The row keeps the extension's code, which differs from its index "12".
    QCOMPARE(rows[0].code, QStringLiteral("8013"));
    QTEST(rows[0].wakeTime, "wakeTime");
    QCOMPARE(rows[0].info, QStringLiteral("叫醒"));

    WakeRecordModel *list = rig.monitor.wakeUps()->model();
    QCOMPARE(list->rowCount(), 1);
    QTEST(list->shown(0, WakeRecordModel::CsWakeType), "status");
    QCOMPARE(list->shown(0, WakeRecordModel::CsTime), QStringLiteral("2024-05-06 09:00"));
    QCOMPARE(list->shown(0, WakeRecordModel::CsIndex), QStringLiteral("12"));
    QCOMPARE(list->shown(0, WakeRecordModel::CsCode), QStringLiteral("8013"));
    QTEST(list->shown(0, WakeRecordModel::CsWakeTime), "wakeTime");
    // Every column of the list row carries the same colour, chosen by the outcome.
    for (int c = 0; c < WakeRecordModel::ColumnCount; ++c)
        QTEST(list->index(0, c).data(WakeRecordModel::TextColorRole).toString(), "colour");
    QCOMPARE(shown.count(), 1);
}

// Rows that must leave no trace: outcomes other than 01 and 02, an unreadable index, index 128,
// extension 12 on a rig with only 10 equipped, and a line too short to hold an index.
void TestMonitorWake::ignoredReports_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("equipped");
    QTest::newRow("outcome 03") << "CC8103000C071E" << 120;
    QTest::newRow("outcome 00") << "CC8100000C071E" << 120;
    QTest::newRow("index unreadable") << "CC81010Z0C071E" << 120;
    QTest::newRow("index 128") << "CC810100800705" << 120;
    QTest::newRow("beyond the equipped extensions") << "CC8101000C071E" << 10;
    QTest::newRow("too short for an index") << "CC81010C" << 120;
}

void TestMonitorWake::ignoredReports()
{
    QFETCH(QString, line);
    QFETCH(int, equipped);
    MonitorRig rig(equipped);
    rig.connectUp();
    // The value is read before the report, so the check holds whatever the rig starts with.
    const QString before = stored(QStringLiteral("CsWakeType"), 12);
    QSignalSpy shown(rig.monitor.wakeUps(), &WakeUpRecorder::recorded);
    rig.receive(line);
    QCOMPARE(wakeRows().size(), 0);
    QCOMPARE(shown.count(), 0);
    QCOMPARE(stored(QStringLiteral("CsWakeType"), 12), before);
}

// With count 02, the first failure leaves 01 and the second uses the last attempt. Only that
// second report emits lastAttemptFailed with 12 and makes its list row bold. The second extension
// is set to FF, so its failure is never the last.
void TestMonitorWake::lastFailedAttemptIsMarked()
{
    MonitorRig rig;
    rig.connectUp();
    QSignalSpy last(rig.monitor.wakeUps(), &WakeUpRecorder::lastAttemptFailed);
    rig.receive(QStringLiteral("CC2218000C071E02"));
    rig.receive(QStringLiteral("CC8102000C071E")); // one left
    rig.receive(QStringLiteral("CC8102000C071E")); // that was the last
    rig.receive(QStringLiteral("CC22180019071EFF"));
    rig.receive(QStringLiteral("CC81020019071E")); // unlimited: never the last
    QCOMPARE(last.count(), 1);
    QCOMPARE(last.first().first().toInt(), 12);
    WakeRecordModel *list = rig.monitor.wakeUps()->model();
    QCOMPARE(list->rowCount(), 3);
    // Bold is checked on column 1. The list rows are in arrival order, so the middle row is the
    // last attempt.
    QCOMPARE(list->index(0, 1).data(WakeRecordModel::BoldRole).toBool(), false);
    QCOMPARE(list->index(1, 1).data(WakeRecordModel::BoldRole).toBool(), true);
    QCOMPARE(list->index(2, 1).data(WakeRecordModel::BoldRole).toBool(), false);
}

// Renaming WakeRecord makes the record's insert fail. The countdown in the model and in InsideExt
// still happens, and recorded still fires once.
void TestMonitorWake::unstoredRowStillCountsDown()
{
    MonitorRig rig;
    rig.connectUp();
    rig.receive(QStringLiteral("CC2218000C071E03"));
    QSqlQuery q(Db::switchDb());
    QVERIFY(q.exec(QStringLiteral("ALTER TABLE WakeRecord RENAME TO WakeRecordGone")));
    QSignalSpy shown(rig.monitor.wakeUps(), &WakeUpRecorder::recorded);
    rig.receive(QStringLiteral("CC8101000C071E"));
    QCOMPARE(rig.model()->record(12)[Ext::WakeType], QStringLiteral("02"));
    QCOMPARE(stored(QStringLiteral("CsWakeType"), 12), QStringLiteral("02"));
    QCOMPARE(shown.count(), 1);
}

// A row stamped the day before the rig's date must not appear. Only the two reports of the rig's
// day are listed, in arrival order.
void TestMonitorWake::listShowsTodayOnly()
{
    MonitorRig rig;
    rig.connectUp();
    QSqlQuery q(Db::switchDb());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO WakeRecord (CsTime, CsWakeType, CsIndex, CsCode, CsWakeTime) "
                                  "VALUES ('2024-05-05 23:59:59', 1, '3', '8004', '23:59')")));
    rig.receive(QStringLiteral("CC2218000C071E03"));
    rig.receive(QStringLiteral("CC8101000C071E"));
    // The clock moves on 60 seconds, so the second row's time shows 09:01.
    rig.now = rig.now.addSecs(60);
    rig.receive(QStringLiteral("CC8102000C071E"));
    WakeRecordModel *list = rig.monitor.wakeUps()->model();
    QCOMPARE(list->rowCount(), 2);
    QCOMPARE(list->shown(0, WakeRecordModel::CsWakeType), QStringLiteral("叫醒成功"));
    QCOMPARE(list->shown(1, WakeRecordModel::CsWakeType), QStringLiteral("叫醒失败"));
    QCOMPARE(list->shown(1, WakeRecordModel::CsTime), QStringLiteral("2024-05-06 09:01"));
}

QTEST_GUILESS_MAIN(TestMonitorWake)
#include "tst_monitor_wake.moc"
