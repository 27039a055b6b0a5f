// The call-charge queries on Bill.db: pages by key in the query's own order, the snapshot
// of a query, the per-day summary against Bill itself, the upgrade of an older Bill.db,
// the plans SQLite picks, and the called number as sent.

#include "ChargeFixture.h"

#include "billing/BillSchema.h"
#include "billing/CallRecordIntake.h"
#include "billing/charges/ChargeJobs.h"

#include "../billing/RecordBuilder.h"

#include <QRandomGenerator>
#include <QTest>

#include <optional>

// Registers ChargeFilter as a metatype, which QTest::addColumn<ChargeFilter> and QFETCH in
// plansUseIndexes need.
Q_DECLARE_METATYPE(ChargeFilter)

namespace {

using ChargeSql::Aggregate;

// No period and both paid marks: paid is turned on here, and the "paid only" case below shows
// unpaid is already on by default.
ChargeFilter everything()
{
    ChargeFilter f;
    f.limitPeriod = false;
    f.paid = true;
    return f;
}

// Reads every row of the query in its order, without paging, and keeps the IDs as the reference
// order. Returning true from the callback continues the walk. An error is only logged, so a failed
// read shows up as a shorter list.
QList<qint64> allIds(const ChargeCondition &c, const ChargeSql::RecordsOrder &order)
{
    QSqlDatabase db = Db::billDb();
    QList<qint64> ids;
    const QString error = ChargeJobs::forEachRow(db, ChargeSql::records(c, order), [&](const QVariantList &row) {
        ids.append(row.value(BillField::ID).toLongLong());
        return true;
    });
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return ids;
}

// Runs the same SQL with the same bound values under EXPLAIN QUERY PLAN and keeps column 3,
// SQLite's detail text. A failed prepare or exec yields one "error:" line, which then fails the
// index checks.
QStringList plan(const ChargeSql::Statement &s)
{
    QSqlQuery q(Db::billDb());
    q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql);
    for (const QVariant &v : s.values)
        q.addBindValue(v);
    QStringList lines;
    if (!q.exec())
        return {QStringLiteral("error: ") + q.lastError().text()};
    while (q.next())
        lines.append(q.value(3).toString());
    return lines;
}

// One token per stats row, "caller/class:count,seconds,cents", joined by blanks, so comparing two
// texts also compares the order of the rows.
QString statsText(const ChargeJobs::Stats &s)
{
    QStringList parts;
    for (const ChargeJobs::StatRow &r : s.rows)
        parts.append(QStringLiteral("%1/%2:%3,%4,%5").arg(r.caller).arg(r.cls).arg(r.count).arg(r.seconds).arg(r.cents));
    return parts.join(QLatin1Char(' '));
}

// Random rows over 400 days: callers 8000-8019, a tenth on accounts, classes 0-12 and 99.
void fillRandom(int n, quint32 seed)
{
    QRandomGenerator rng(seed);
    const QDateTime first(QDate::currentDate().addDays(-400), QTime(0, 0));
    // One transaction around the loop so that thousands of inserts are committed together.
    Db::billDb().transaction();
    for (int i = 0; i < n; ++i) {
        ChargeFixture::Row r;
        r.caller = QString::number(8000 + rng.bounded(20));
        if (rng.bounded(10) == 0)
            r.acc = QString::number(1 + rng.bounded(30));
        const int cls = rng.bounded(15);
        r.cls = cls == 14 ? 99 : cls;
        // Start times are spread evenly over the 400 days from the first day.
        r.start = first.addSecs(rng.bounded(400 * 86400));
        r.timeLen = rng.bounded(3600);
        r.total = rng.bounded(10000) / 100.0;
        // About a third of the rows are marked paid.
        r.paid = rng.bounded(3) == 0 ? 1 : 0;
        ChargeFixture::insert(r);
    }
    Db::billDb().commit();
}

} // namespace

class TestChargesQueries : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void pagesByKey_data();
    void pagesByKey();
    void snapshotLeavesLaterRecordsOut();
    void summaryAgreesWithBill();
    void upgradeOfAnOlderBillDb();
    void plansUseIndexes_data();
    void plansUseIndexes();
    void intakeKeepsCalledNumberAsSent();

private:
    ChargeFixture m_fixture;
};

void TestChargesQueries::init()
{
    QVERIFY(m_fixture.open());
}

void TestChargesQueries::cleanup()
{
    m_fixture.close();
}

void TestChargesQueries::pagesByKey_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("descending");
    // -1 means ID order with no sort field, so the page key carries a null value.
    QTest::newRow("ID") << -1 << false;
    QTest::newRow("caller") << int(BillField::Caller) << false;
    QTest::newRow("charge, descending") << int(BillField::Total) << true;
    QTest::newRow("start time") << int(BillField::StartTime) << false;
}

void TestChargesQueries::pagesByKey()
{
    QFETCH(int, field);
    QFETCH(bool, descending);
    // Many equal sort values, so that a page boundary falls inside a run of them.
    for (int i = 0; i < 47; ++i) {
        ChargeFixture::Row r;
        r.caller = QString::number(8000 + (i * 7) % 5);
        r.total = double((i * 3) % 4);
        r.start = QDateTime(QDate::currentDate(), QTime(8 + i % 3, 0));
        QVERIFY(ChargeFixture::insert(r) > 0);
    }
    const ChargeCondition c = buildChargeCondition(ChargeFilter::opening(QDate::currentDate()));
    const ChargeSql::RecordsOrder order{field, descending};
    // The unpaged walk gives the order that the pages, joined end to end, must reproduce.
    const QList<qint64> expected = allIds(c, order);
    QCOMPARE(expected.size(), 47);

    QSqlDatabase db = Db::billDb();
    const int limit = 10;
    // The first page also reports the highest ID seen, and every later page is bounded by it
    // through snap.
    ChargeJobs::Page page = ChargeJobs::firstPage(db, c, order, limit);
    QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
    QVERIFY(page.maxId > 0);
    ChargeCondition snap = c;
    snap.maxId = page.maxId;
    QList<qint64> walked;
    int pages = 1;
    for (;;) {
        QVERIFY(page.rows.size() <= limit);
        for (const QVariantList &r : page.rows)
            walked.append(r.value(BillField::ID).toLongLong());
        if (!page.more)
            break;
        const QVariantList &last = page.rows.last();
        // The key is the last row's sort value plus its ID; the ID breaks ties among equal values,
        // so no row is repeated or skipped.
        ChargeSql::PageKey key{field < 0 ? QVariant() : last.value(field), last.value(BillField::ID).toLongLong()};
        const ChargeSql::Statement s = ChargeSql::recordsPage(snap, order, &key, limit);
        // Pages must be found by key, not by skipping rows with OFFSET.
        QVERIFY(!s.sql.contains(QStringLiteral("OFFSET"), Qt::CaseInsensitive));
        page = ChargeJobs::nextPage(db, snap, order, key, limit);
        QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
        ++pages;
    }
    QCOMPARE(walked, expected);
    // 47 rows at 10 a page give pages of 10, 10, 10, 10 and 7, that is 5 pages, and the last one
    // reports no more.
    QCOMPARE(pages, 5);
}

void TestChargesQueries::snapshotLeavesLaterRecordsOut()
{
    // Whole days (summary) and a period that ends within a day (Bill) must both keep to
    // the snapshot.
    for (bool longPeriod : {false, true}) {
        ChargeFilter f = ChargeFilter::opening(QDate::currentDate());
        if (longPeriod)
            f.start = f.start.addDays(-200);
        else
            f.end = QDateTime(QDate::currentDate(), QTime(23, 59));
        ChargeFixture::Row r;
        r.caller = longPeriod ? QStringLiteral("8100") : QStringLiteral("8200");
        r.total = 1.25;
        ChargeFixture::insert(r);
        ChargeFixture::insert(r);
        f.callerLines = {r.caller};
        const ChargeCondition c = buildChargeCondition(f);
        QSqlDatabase db = Db::billDb();
        // Default order, and a limit of 100 holds both rows in one page.
        const ChargeJobs::Page first = ChargeJobs::firstPage(db, c, {}, 100);
        QCOMPARE(first.rows.size(), 2);

        ChargeFixture::insert(r); // stored after the query
        ChargeCondition snap = c;
        snap.maxId = first.maxId;
        const ChargeJobs::Stats stats = ChargeJobs::aggregate(db, Aggregate::PerCaller, snap);
        QCOMPARE(stats.fromSummary, longPeriod);
        // PerCaller rows show class -1 in this text. Two rows of 60 s and 1.25 give 2, 120 and 250
        // cents.
        QCOMPARE(statsText(stats), r.caller + QStringLiteral("/-1:2,120,250"));
        QCOMPARE(ChargeFixture::idsOf(snap).size(), 2);
        // Without the snapshot the new record counts.
        QCOMPARE(ChargeJobs::aggregate(db, Aggregate::PerCaller, c).rows.value(0).count, qint64(3));
    }
}

void TestChargesQueries::summaryAgreesWithBill()
{
    fillRandom(3000, 17);
    // Changes after the fill go through the triggers: paid marks, classes, deletions.
    QSqlQuery q(Db::billDb());
    // Flipping paid marks, changing classes and totals, and deleting rows after the fill all reach
    // BillDaySum only through its triggers.
    QVERIFY(q.exec(QStringLiteral("UPDATE Bill SET Paid = 1 - Paid WHERE ID % 7 = 0")));
    QVERIFY(q.exec(QStringLiteral("UPDATE Bill SET TShCls = 3, Total = Total + 0.01 WHERE ID % 11 = 0")));
    QVERIFY(q.exec(QStringLiteral("DELETE FROM Bill WHERE ID % 13 = 0")));
    // No row of zero records is left behind by deletions and moves.
    QCOMPARE(ChargeFixture::count(QStringLiteral("SELECT count(*) FROM BillDaySum WHERE Cnt <= 0")), qint64(0));

    QList<std::pair<const char *, ChargeFilter>> filters;
    ChargeFilter f = everything();
    filters.append({"everything", f});
    f.unpaid = false;
    filters.append({"paid only", f});
    f = everything();
    f.accountsOnly = true;
    filters.append({"accounts", f});
    f.callerLines = {QStringLiteral("Z1-Z9, Z2*")};
    filters.append({"account list", f});
    f = everything();
    f.callerLines = {QStringLiteral("8001, 8005-8010, 800*")};
    // One flag per class entry; every other class is selected.
    f.classes = {true, false, true, false, true, false, true, false, true, false};
    filters.append({"callers and some classes", f});
    f = everything();
    f.start = QDateTime(QDate::currentDate().addDays(-300), QTime(0, 0));
    f.end = QDateTime(QDate::currentDate().addDays(-100), QTime(0, 0));
    f.limitPeriod = true;
    filters.append({"200 days", f});

    QSqlDatabase db = Db::billDb();
    for (const auto &[name, filter] : filters) {
        const ChargeCondition c = buildChargeCondition(filter);
        // Each filter must choose the summary, otherwise the comparison below would not test it.
        QVERIFY2(ChargeJobs::prefersSummary(c), name);
        ChargeCondition onBill = c;
        // Clearing summarizable forces the same condition onto Bill, which gives the reference
        // result.
        onBill.summarizable = false;
        for (Aggregate kind : {Aggregate::PerCaller, Aggregate::PerClass, Aggregate::PerCallerClass}) {
            const ChargeJobs::Stats fromSummary = ChargeJobs::aggregate(db, kind, c);
            const ChargeJobs::Stats fromBill = ChargeJobs::aggregate(db, kind, onBill);
            QVERIFY2(fromSummary.fromSummary && !fromBill.fromSummary, name);
            // A non-empty result keeps two empty answers from passing as equal.
            QVERIFY2(!fromBill.rows.isEmpty(), name);
            QVERIFY2(statsText(fromSummary) == statsText(fromBill),
                     qPrintable(QLatin1String(name) + QStringLiteral(": ") + statsText(fromSummary)
                                + QStringLiteral(" <> ") + statsText(fromBill)));
        }
    }
}

void TestChargesQueries::upgradeOfAnOlderBillDb()
{
    // Bill.db as the previous version left it: no CalledRaw, no summary.
    QSqlQuery q(Db::billDb());
    // Removes the summary table, its three triggers and CalledRaw, leaving Bill.db as an older
    // version had it.
    for (const char *sql : {"DROP TRIGGER BillDaySum_insert", "DROP TRIGGER BillDaySum_delete",
                            "DROP TRIGGER BillDaySum_update", "DROP TABLE BillDaySum",
                            "ALTER TABLE Bill DROP COLUMN CalledRaw"})
        QVERIFY2(q.exec(QLatin1String(sql)), qPrintable(q.lastError().text()));
    // The rows go in before the upgrade, so the summary has to be built from rows already in Bill.
    fillRandom(500, 3);
    QVERIFY(!billHasColumn(Db::billDb(), QStringLiteral("Bill"), QStringLiteral("CalledRaw")));

    // The writer brings it up to date when it opens Bill.db, on its own connection.
    QVERIFY(ChargeFixture::windowConnectionReadOnly(true));
    QVERIFY(m_fixture.startWriter());
    QVERIFY(ChargeFixture::windowConnectionReadOnly(false));
    QVERIFY(billHasColumn(Db::billDb(), QStringLiteral("Bill"), QStringLiteral("CalledRaw")));
    // Both queries produce one sorted string over Caller, day, Acc, class and Paid. The Bill side
    // rounds Total × 100 to whole cents, so the two strings are equal only if every group matches.
    const QString bySummary = QStringLiteral(
        "SELECT group_concat(x, ' ') FROM (SELECT Caller || '/' || Day || '/' || Acc || '/' || TShCls || '/' || Paid"
        " || ':' || Cnt || ',' || TimeLen || ',' || Cents AS x FROM BillDaySum ORDER BY 1)");
    const QString byBill = QStringLiteral(
        "SELECT group_concat(x, ' ') FROM (SELECT Caller || '/' || substr(StartTime, 1, 10) || '/' || Acc || '/' || "
        "TShCls || '/' || Paid || ':' || count(*) || ',' || sum(TimeLen) || ',' || sum(CAST(round(Total * 100) AS "
        "INTEGER)) AS x FROM Bill GROUP BY Caller, substr(StartTime, 1, 10), Acc, TShCls, Paid ORDER BY 1)");
    const QString filled = ChargeFixture::column(bySummary).value(0);
    QVERIFY(!filled.isEmpty());
    QCOMPARE(filled, ChargeFixture::column(byBill).value(0));

    // The triggers came with it; a second upgrade changes nothing.
    ChargeFixture::insertCaller(QStringLiteral("8999"));
    QString error;
    QVERIFY2(upgradeBillDb(Db::billDb(), &error), qPrintable(error));
    QCOMPARE(ChargeFixture::column(bySummary).value(0), ChargeFixture::column(byBill).value(0));
    // 500 filled rows plus the one just inserted give 501; a second upgrade neither rebuilds nor
    // doubles the sums.
    QCOMPARE(ChargeFixture::count(QStringLiteral("SELECT sum(Cnt) FROM BillDaySum")), qint64(501));
}

void TestChargesQueries::plansUseIndexes_data()
{
    QTest::addColumn<ChargeFilter>("filter");
    const QDate today = QDate::currentDate();
    ChargeFilter f = ChargeFilter::opening(today);
    QTest::newRow("opening") << f;
    f.callerLines = {QStringLiteral("8001, 8005-8010, 80*")};
    QTest::newRow("callers of a day") << f;
    f.paid = true;
    f.start = f.start.addDays(-30);
    QTest::newRow("callers of a month, both marks") << f;
    f = ChargeFilter::opening(today);
    f.accountsOnly = true;
    f.callerLines = {QStringLiteral("Z12")};
    QTest::newRow("an account") << f;
    f = ChargeFilter::opening(today);
    f.calledLines = {QStringLiteral("010*")};
    f.classes = {false, true, true, false, false, false, false, false, false, false};
    QTest::newRow("called and classes") << f;
}

void TestChargesQueries::plansUseIndexes()
{
    QFETCH(ChargeFilter, filter);
    fillRandom(300, 5);
    ChargeCondition c = buildChargeCondition(filter);
    // A snapshot ID is set so that its bound is part of every planned statement.
    c.maxId = 1000000;
    // A next-page key in ID order, after ID 10.
    ChargeSql::PageKey key{QVariant(), 10};
    const QList<ChargeSql::Statement> statements = {
        ChargeSql::recordsPage(c, {}, nullptr, 200),
        ChargeSql::recordsPage(c, {}, &key, 200),
        ChargeSql::aggregate(Aggregate::PerCaller, c),
        ChargeSql::aggregate(Aggregate::PerClass, c),
        ChargeSql::aggregate(Aggregate::PerCallerClass, c.with(QStringLiteral("Caller = ?"), {QStringLiteral("8001")})),
    };
    QList<ChargeSql::Statement> fromSummary;
    if (c.summarizable) {
        fromSummary = {
            ChargeSql::aggregateFromSummary(Aggregate::PerCaller, c),
            ChargeSql::aggregateFromSummary(Aggregate::PerClass, c),
            ChargeSql::aggregateFromSummary(Aggregate::PerCallerClass,
                                            c.with(QStringLiteral("Caller = ?"), {QStringLiteral("8001")}, true)),
        };
    }
    // Every statement must use an index, and no line may scan Bill without one.
    for (const ChargeSql::Statement &s : statements) {
        const QStringList lines = plan(s);
        const QString text = lines.join(QStringLiteral(" | "));
        QVERIFY2(text.contains(QStringLiteral("USING INDEX")) || text.contains(QStringLiteral("USING COVERING INDEX")),
                 qPrintable(text + QStringLiteral(" for ") + s.sql));
        for (const QString &l : lines)
            QVERIFY2(!(l.startsWith(QStringLiteral("SCAN Bill")) && !l.contains(QStringLiteral("INDEX"))), qPrintable(text));
    }
    // The day sums of a period are found by their day (or caller), not by reading them all.
    for (const ChargeSql::Statement &s : fromSummary) {
        const QString text = plan(s).join(QStringLiteral(" | "));
        QVERIFY2(text.contains(QStringLiteral("SEARCH BillDaySum")), qPrintable(text + QStringLiteral(" for ") + s.sql));
    }

    // Without a period, both marks: the first screen walks the IDs, with no sort.
    ChargeFilter all = everything();
    const QString walk = plan(ChargeSql::recordsPage(buildChargeCondition(all), {}, nullptr, 200)).join(QStringLiteral(" | "));
    // The whole plan must be exactly one plain scan, with no temporary sort.
    QCOMPARE(walk, QStringLiteral("SCAN Bill"));
}

void TestChargesQueries::intakeKeepsCalledNumberAsSent()
{
    // The intake writes through the fixture's writer; the test continues only if startWriter gave
    // one.
    CallRecordIntake intake(m_fixture.startWriter());
    QVERIFY(intake.writer());
    RecordBuilder b;
    b.called = QStringLiteral("A0105551234");
    std::optional<bool> committed;
    // The callback runs once the record is committed; QTRY_VERIFY keeps the event loop running
    // until it has fired or the timeout passes.
    intake.storeRecord(QStringLiteral("01"), b.text(), [&](bool ok) { committed = ok; });
    QTRY_VERIFY(committed.has_value());
    QVERIFY(*committed);
    // Recver keeps the number without its leading letter, while CalledRaw keeps it exactly as it
    // was sent.
    QCOMPARE(ChargeFixture::column(QStringLiteral("SELECT Recver || '|' || CalledRaw FROM Bill")),
             QStringList{QStringLiteral("0105551234|A0105551234")});
    // And the summary counted it through its trigger.
    QCOMPARE(ChargeFixture::count(QStringLiteral("SELECT sum(Cnt) FROM BillDaySum")), qint64(1));
}

QTEST_GUILESS_MAIN(TestChargesQueries)
#include "tst_charges_queries.moc"
