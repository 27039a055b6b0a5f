// The condition of the call-charge queries: the number lists, the account mode, classes,
// paid marks and limits, as WHERE text and bound values, and each also run on Bill rows.

#include "ChargeFixture.h"

#include "billing/charges/ChargeCondition.h"

#include <QTest>

namespace {

// Bill rows of these callers (and accounts), inserted in this order: IDs 1, 2, ...
struct Stored
{
    // An empty acc means the row is not on an account.
    QString caller;
    QString acc;
};

// Rows 12 to 17 are on accounts, so they show up only in account mode. The note on each line says
// which entry reaches it.
const QList<Stored> Rows = {
    {QStringLiteral("8001")},          // 1
    {QStringLiteral("8007")},          // 2  between 8005 and 8010
    {QStringLiteral("8099")},          // 3  80*
    {QStringLiteral("8107")},          // 4
    {QStringLiteral("9001")},          // 5
    {QStringLiteral("8101")},          // 6  8_01
    {QStringLiteral("8")},             // 7
    {QStringLiteral("80\"01")},        // 8  a quote
    {QStringLiteral("8' or 1=1; drop table Bill")},  // 9
    {QStringLiteral("80%1")},          // 10 a percent sign
    {QStringLiteral("8012")},          // 11
    {QStringLiteral("8001"), QStringLiteral("12")},  // 12 account 12
    {QStringLiteral("8002"), QStringLiteral("120")}, // 13
    {QStringLiteral("8003"), QStringLiteral("5")},   // 14
    {QStringLiteral("8004"), QStringLiteral("1")},   // 15
    {QStringLiteral("8005"), QStringLiteral("499")}, // 16
    {QStringLiteral("8006"), QStringLiteral("13")},  // 17
    {QStringLiteral("801")},           // 18 not in 8005-8010 as a number, though it is as text
    {QStringLiteral("80051")},         // 19 likewise
    {QStringLiteral("8006#")},         // 20 not digits alone: in no number range
};

} // namespace

class TestChargesCondition : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void numberLists_data();
    void numberLists();
    void tenThousandEntries();
    void linesAreTrimmedAndWrittenBack();
    void classes_data();
    void classes();
    void nothingToQuery_data();
    void nothingToQuery();
    void paidMarksAndLimits();
    void periodAndStatusText();

private:
    ChargeFixture m_fixture;
};

void TestChargesCondition::init()
{
    QVERIFY(m_fixture.open());
    // insertCaller returns the new ID, so any value of 0 or less means the insert failed.
    for (const Stored &s : Rows)
        QVERIFY(ChargeFixture::insertCaller(s.caller, s.acc) > 0);
}

void TestChargesCondition::cleanup()
{
    m_fixture.close();
}

void TestChargesCondition::numberLists_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("accounts");
    QTest::addColumn<QString>("part");          // the list's part of the WHERE text
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QList<qint64>>("ids");

    // A range whose ends are both digits compares integers, and only for callers that are
    // non-empty and all digits. So 801 and 80051 fall outside 8005-8010, and 8006# is not tested
    // at all.
    const QString numeric = QStringLiteral("(Caller <> '' AND Caller NOT GLOB '*[^0-9]*' AND CAST(Caller AS INTEGER) BETWEEN ? AND ?)");
    // The parts are joined with " or " in entry order, and the values follow the same order. 80*
    // reaches 8099, 80"01, 80%1, 8012, 801, 80051 and 8006#. 8001 also matches on account 12, but
    // that row is excluded as an account row.
    QTest::newRow("equality, between, pattern in order")
        << QStringList{QStringLiteral("8001, 8005-8010, 80*")} << false
        << QStringLiteral("(Caller = ? or ") + numeric + QStringLiteral(" or (Caller GLOB ?))")
        << QVariantList{QStringLiteral("8001"), qint64(8005), qint64(8010), QStringLiteral("80*")}
        << QList<qint64>{1, 2, 3, 8, 10, 11, 18, 19, 20};
    QTest::newRow("a range of numbers compares numbers")
        << QStringList{QStringLiteral("8005-8010")} << false << QLatin1Char('(') + numeric + QLatin1Char(')')
        << QVariantList{qint64(8005), qint64(8010)} << QList<qint64>{2};
    // Ends that are not all digits make a plain text BETWEEN with string values. 80"01 sorts
    // between 80"00 and 80"99.
    QTest::newRow("a range of text compares text")
        << QStringList{QStringLiteral("80\"00 - 80\"99")} << false << QStringLiteral("((Caller BETWEEN ? AND ?))")
        << QVariantList{QStringLiteral("80\"00"), QStringLiteral("80\"99")} << QList<qint64>{8};
    // This is a text comparison: "801" sorts before "8010#" as its prefix, and "8012" sorts after
    // it. So 8007, 801, 80051 and 8006# match, while 8012, 8099 and 8101 do not.
    QTest::newRow("a range with one end of text compares text")
        << QStringList{QStringLiteral("8005-8010#")} << false << QStringLiteral("((Caller BETWEEN ? AND ?))")
        << QVariantList{QStringLiteral("8005"), QStringLiteral("8010#")} << QList<qint64>{2, 18, 19, 20};
    // "_" becomes GLOB's "?", so 8001 and 8101 match. The account row of 8001 is still left out.
    QTest::newRow("underscore is one character")
        << QStringList{QStringLiteral("8_01")} << false << QStringLiteral("((Caller GLOB ?))")
        << QVariantList{QStringLiteral("8?01")} << QList<qint64>{1, 6};
    QTest::newRow("one character is an equality")
        << QStringList{QStringLiteral("8")} << false << QStringLiteral("(Caller = ?)")
        << QVariantList{QStringLiteral("8")} << QList<qint64>{7};
    // The two-dash entry is dropped, and the valid 9001 beside it alone makes the list part.
    QTest::newRow("two dashes are ignored beside a used entry")
        << QStringList{QStringLiteral("8001-8005-8010, 9001")} << false << QStringLiteral("(Caller = ?)")
        << QVariantList{QStringLiteral("9001")} << QList<qint64>{5};
    // Empty entries and blank lines are skipped, and surrounding spaces are trimmed.
    QTest::newRow("several lines, empty entries skipped")
        << QStringList{QStringLiteral("8001,,"), QStringLiteral(""), QStringLiteral(" 9001 ")} << false
        << QStringLiteral("(Caller = ? or Caller = ?)") << QVariantList{QStringLiteral("8001"), QStringLiteral("9001")}
        << QList<qint64>{1, 5};
    // The quote and the SQL text travel as bound values, so each matches only the row that holds
    // exactly that text.
    QTest::newRow("a quote matches itself")
        << QStringList{QStringLiteral("80\"01")} << false << QStringLiteral("(Caller = ?)")
        << QVariantList{QStringLiteral("80\"01")} << QList<qint64>{8};
    QTest::newRow("SQL text matches itself")
        << QStringList{QStringLiteral("8' or 1=1; drop table Bill")} << false << QStringLiteral("(Caller = ?)")
        << QVariantList{QStringLiteral("8' or 1=1; drop table Bill")} << QList<qint64>{9};
    // "%" has no special meaning in GLOB, so only 80%1 matches 80%*.
    QTest::newRow("a typed percent sign is no wildcard")
        << QStringList{QStringLiteral("80%*")} << false << QStringLiteral("((Caller GLOB ?))")
        << QVariantList{QStringLiteral("80%*")} << QList<qint64>{10};
    // Only a trailing star is a wildcard. An inner star is escaped as [*], and no caller contains
    // a literal star.
    QTest::newRow("a star inside the entry is literal")
        << QStringList{QStringLiteral("8*0*")} << false << QStringLiteral("((Caller GLOB ?))")
        << QVariantList{QStringLiteral("8[*]0*")} << QList<qint64>{};

    // In account mode the leading Z is removed and Acc is compared. "120" does not equal "12".
    QTest::newRow("account Z12")
        << QStringList{QStringLiteral("Z12")} << true << QStringLiteral("(Acc = ?)")
        << QVariantList{QStringLiteral("12")} << QList<qint64>{12};
    QTest::newRow("every account entry loses its letter")
        << QStringList{QStringLiteral("Z12, Z13")} << true << QStringLiteral("(Acc = ? or Acc = ?)")
        << QVariantList{QStringLiteral("12"), QStringLiteral("13")} << QList<qint64>{12, 17};
    // The account range compares numbers, so 1 to 5 takes accounts 5 and 1 but not 12, 120, 13 or
    // 499.
    QTest::newRow("account range compares numbers")
        << QStringList{QStringLiteral("Z1-Z5")} << true
        << QStringLiteral("((Acc <> '' AND Acc NOT GLOB '*[^0-9]*' AND CAST(Acc AS INTEGER) BETWEEN ? AND ?))")
        << QVariantList{qint64(1), qint64(5)} << QList<qint64>{14, 15};
    QTest::newRow("account entry without letter stays whole")
        << QStringList{QStringLiteral("499")} << true << QStringLiteral("(Acc = ?)")
        << QVariantList{QStringLiteral("499")} << QList<qint64>{16};
    // 1* matches the accounts 12, 120, 1 and 13.
    QTest::newRow("account pattern")
        << QStringList{QStringLiteral("Z1*")} << true << QStringLiteral("((Acc GLOB ?))")
        << QVariantList{QStringLiteral("1*")} << QList<qint64>{12, 13, 15, 17};
    // With no list there is no list part. The account term alone keeps every row that has an
    // account.
    QTest::newRow("account mode without list: every account record")
        << QStringList{} << true << QString() << QVariantList{} << QList<qint64>{12, 13, 14, 15, 16, 17};
    // A line of only blanks and commas gives no list part, so every row without an account is
    // selected.
    QTest::newRow("no list: every record without account")
        << QStringList{QStringLiteral(" , ")} << false << QString() << QVariantList{}
        << QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 18, 19, 20};
}

void TestChargesCondition::numberLists()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, accounts);
    QFETCH(QString, part);
    QFETCH(QVariantList, values);
    QFETCH(QList<qint64>, ids);

    ChargeFilter f;
    // With the period off and paid records included, only the list and account terms decide which
    // rows match.
    f.limitPeriod = false;
    f.paid = true;
    f.callerLines = lines;
    f.accountsOnly = accounts;
    const ChargeCondition c = buildChargeCondition(f);
    QVERIFY(c.valid);

    // The class term that every default filter adds, followed by the account-mode term.
    const QString tail = QStringLiteral("(TShCls <> 99) and ") + (accounts ? QStringLiteral("Acc<>''") : QStringLiteral("+Acc=''"));
    if (part.isEmpty()) {
        QCOMPARE(c.where, tail);
        QVERIFY(c.values.isEmpty());
    } else {
        QCOMPARE(c.where, part + QStringLiteral(" and ") + tail);
        QCOMPARE(c.values, values);
    }
    QCOMPARE(ChargeFixture::idsOf(c), ids);

    // The form of long lists (each kind's values one JSON array) selects the same records.
    const ChargeCondition grouped = buildChargeCondition(f, 0);
    QVERIFY(grouped.valid);
    if (!part.isEmpty())
        QVERIFY2(grouped.where.contains(QStringLiteral("json_each(?)")), qPrintable(grouped.where));
    QCOMPARE(ChargeFixture::idsOf(grouped), ids);
    QVERIFY(grouped.summarizable);
    QCOMPARE(ChargeFixture::count(QStringLiteral("SELECT count(*) FROM BillDaySum WHERE ") + grouped.summaryWhere,
                                  grouped.summaryValues),
             ChargeFixture::count(QStringLiteral("SELECT count(*) FROM BillDaySum WHERE ") + c.summaryWhere, c.summaryValues));
}

void TestChargesCondition::tenThousandEntries()
{
    // Entries of every kind, 10,000 in all, on several lines: one statement with a handful of
    // bound values, whatever SQLite's expression depth and its limit of bound values.
    QStringList lines;
    QStringList line;
    // 9994 numbers go into lines of 50, which makes 199 full lines. The 44 left over share the
    // last line with the six entries below, for 10,000 entries in all.
    for (int i = 0; i < 9994; ++i) {
        line.append(QString::number(600000 + i));
        if (line.size() == 50) {
            lines.append(line.join(QStringLiteral(", ")));
            line.clear();
        }
    }
    // 1-2-3 has two dashes and is ignored. The other five entries cover a numeric range, a text
    // range, "_", a pattern and a single character.
    line << QStringLiteral("8005-8010") << QStringLiteral("80\"00-80\"99") << QStringLiteral("8_01")
         << QStringLiteral("9*") << QStringLiteral("8") << QStringLiteral("1-2-3");
    lines.append(line.join(QStringLiteral(", ")));

    ChargeFilter f;
    f.limitPeriod = false;
    f.paid = true;
    f.callerLines = lines;
    const ChargeCondition c = buildChargeCondition(f);
    QVERIFY(c.valid);
    // However many entries there are, the bound values stay at four or fewer, because the entries
    // are grouped by kind.
    QVERIFY(c.values.size() <= 4);
    // 8007 (range), 80"01 (text range), 8001 and 8101 (8_01), 9001 (9*), 8 (equal).
    QCOMPARE(ChargeFixture::idsOf(c), (QList<qint64>{1, 2, 5, 6, 7, 8}));
    // The sums per caller read the per-day summary with the same list.
    QVERIFY(c.summarizable);
    // Each of the six matched rows has its own caller, so the per-day summary must also show six
    // distinct callers.
    QCOMPARE(ChargeFixture::count(QStringLiteral("SELECT count(DISTINCT Caller) FROM BillDaySum WHERE ") + c.summaryWhere,
                                  c.summaryValues),
             qint64(6));
}

void TestChargesCondition::linesAreTrimmedAndWrittenBack()
{
    // The lines keep their untrimmed text here, so the check below sees what the build step wrote
    // back.
    ChargeFilter f;
    f.callerLines = {QStringLiteral("  8001, 8002  "), QStringLiteral("\t80* ")};
    f.calledLines = {QStringLiteral(" 010 ")};
    const ChargeCondition c = buildChargeCondition(f);
    // Spaces and tabs around each line are removed. The text inside a line, such as ", ", is kept.
    QCOMPARE(c.callerLines, (QStringList{QStringLiteral("8001, 8002"), QStringLiteral("80*")}));
    QCOMPARE(c.calledLines, QStringList{QStringLiteral("010")});
    // The called list is a part of its own, after the caller part.
    QVERIFY(c.where.startsWith(QStringLiteral("(Caller = ? or Caller = ? or (Caller GLOB ?)) and (Recver = ?) and ")));
}

void TestChargesCondition::classes_data()
{
    QTest::addColumn<QList<int>>("chosen");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QList<qint64>>("ids");

    // All ten chosen: 99 stays out, the IP classes 10-12 do not.
    QTest::newRow("all ten") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << QStringLiteral("(TShCls <> 99)")
                             << QList<qint64>{1, 2, 3, 5};
    QTest::newRow("some") << QList<int>{1, 9} << QStringLiteral("(TShCls = ? or TShCls = ?)")
                          << QList<qint64>{2, 3};
    QTest::newRow("one") << QList<int>{0} << QStringLiteral("(TShCls = ?)") << QList<qint64>{1};
}

void TestChargesCondition::classes()
{
    QFETCH(QList<int>, chosen);
    QFETCH(QString, part);
    QFETCH(QList<qint64>, ids);

    // Fresh rows with classes 0, 1, 9, 99 and 12.
    QList<qint64> inserted;
    // These are inserted after init's twenty rows, so their IDs are taken from the returned
    // values.
    for (int cls : {0, 1, 9, 99, 12}) {
        ChargeFixture::Row r;
        r.caller = QStringLiteral("7000");
        r.cls = cls;
        inserted.append(ChargeFixture::insert(r));
    }
    ChargeFilter f;
    f.limitPeriod = false;
    f.callerLines = {QStringLiteral("7000")};
    // Each class flag is set from the row's list, so classes that are not listed are switched off.
    for (int code = 0; code < ChargeClassCount; ++code)
        f.classes[size_t(code)] = chosen.contains(code);
    const ChargeCondition c = buildChargeCondition(f);
    QVERIFY(c.valid);
    // The class part sits between the caller list part and the next term, so " and " surrounds it.
    QVERIFY2(c.where.contains(QStringLiteral(" and ") + part + QStringLiteral(" and ")), qPrintable(c.where));

    QList<qint64> expected;
    // The ids in the data are 1-based positions in the inserted list, mapped here to the real IDs.
    for (qint64 i : ids)
        expected.append(inserted.at(i - 1));
    QCOMPARE(ChargeFixture::idsOf(c), expected);
}

void TestChargesCondition::nothingToQuery_data()
{
    QTest::addColumn<bool>("noClass");
    QTest::addColumn<bool>("unpaid");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<QStringList>("callers");
    QTest::addColumn<QStringList>("called");
    QTest::addColumn<bool>("accounts");
    QTest::addColumn<QString>("problem");
    const QString nothing = QStringLiteral("找不到符合条件的话单");
    const QString badNumber = QStringLiteral("号码输入错误");
    // Having no class chosen, or having neither paid nor unpaid chosen, gives the same "nothing
    // found" message. Number entries that are all ignored give the bad-number message instead.
    QTest::newRow("no class") << true << true << false << QStringList{} << QStringList{} << false << nothing;
    QTest::newRow("no paid mark") << false << false << false << QStringList{} << QStringList{} << false << nothing;
    QTest::newRow("every caller entry ignored")
        << false << true << false << QStringList{QStringLiteral("8001-8005-8010")} << QStringList{} << false << badNumber;
    QTest::newRow("every entry of several lines ignored")
        << false << true << false << QStringList{QStringLiteral("1-2-3,"), QStringLiteral(" 4-5-6 ")} << QStringList{}
        << false << badNumber;
    QTest::newRow("every called entry ignored")
        << false << true << false << QStringList{QStringLiteral("8001")} << QStringList{QStringLiteral("0-1-2")} << false
        << badNumber;
    // A lone Z becomes empty once the account letter is removed, so no usable entry is left.
    QTest::newRow("a lone account letter")
        << false << true << false << QStringList{QStringLiteral("Z")} << QStringList{} << true << badNumber;
}

void TestChargesCondition::nothingToQuery()
{
    QFETCH(bool, noClass);
    QFETCH(bool, unpaid);
    QFETCH(bool, paid);
    QFETCH(QStringList, callers);
    QFETCH(QStringList, called);
    QFETCH(bool, accounts);
    QFETCH(QString, problem);
    ChargeFilter f;
    if (noClass)
        f.classes.fill(false);
    f.unpaid = unpaid;
    f.paid = paid;
    f.callerLines = callers;
    f.calledLines = called;
    f.accountsOnly = accounts;
    const ChargeCondition c = buildChargeCondition(f);
    QVERIFY(!c.valid);
    // An invalid condition has an empty where and gives its reason in problem.
    QVERIFY(c.where.isEmpty());
    QCOMPARE(c.problem, problem);
    // The lines are still written back, trimmed.
    QCOMPARE(c.callerLines.size(), callers.size());
}

void TestChargesCondition::paidMarksAndLimits()
{
    ChargeFixture::Row r;
    r.caller = QStringLiteral("6000");
    r.timeLen = 30;
    r.total = 0.50;
    // Three rows for 6000: 30 s costing 0.50 unpaid, 120 s costing 2.00 paid, and 120 s costing
    // 0.51 unpaid.
    const qint64 shortCheap = ChargeFixture::insert(r);
    r.timeLen = 120;
    r.total = 2.00;
    r.paid = 1;
    const qint64 longDearPaid = ChargeFixture::insert(r);
    r.paid = 0;
    r.total = 0.51;
    const qint64 longCheap = ChargeFixture::insert(r);

    ChargeFilter f;
    f.limitPeriod = false;
    f.callerLines = {QStringLiteral("6000")};
    // The default filter selects unpaid rows only.
    QCOMPARE(ChargeFixture::idsOf(buildChargeCondition(f)), (QList<qint64>{shortCheap, longCheap}));
    f.paid = true;
    f.unpaid = false;
    QVERIFY(buildChargeCondition(f).where.contains(QStringLiteral("(Paid = 1)")));
    QCOMPARE(ChargeFixture::idsOf(buildChargeCondition(f)), QList<qint64>{longDearPaid});
    f.unpaid = true;
    // With both marks chosen, the Paid term is left out and all three rows match.
    QVERIFY(!buildChargeCondition(f).where.contains(QStringLiteral("Paid")));
    QCOMPARE(ChargeFixture::idsOf(buildChargeCondition(f)), (QList<qint64>{shortCheap, longDearPaid, longCheap}));

    f.longerThan = true;
    // The limit is strict, so the 30 s call is excluded.
    f.seconds = 30; // more than 30 s: not the 30 s call
    QCOMPARE(ChargeFixture::idsOf(buildChargeCondition(f)), (QList<qint64>{longDearPaid, longCheap}));
    f.dearerThan = true;
    // The amount is rounded to two decimals and bound as 0.50, so 0.51 is dearer. At 0.51, the
    // 0.51 row is not dearer and only the 2.00 row is left.
    f.amount = 0.5049; // the box shows 0.50: 0.51 is dearer
    const ChargeCondition c = buildChargeCondition(f);
    QVERIFY(c.where.contains(QStringLiteral("TimeLen > ? and Total > ?")));
    // The two limits are the last bound values, seconds first and then the amount.
    QCOMPARE(c.values.mid(c.values.size() - 2), (QVariantList{30, 0.50}));
    QCOMPARE(ChargeFixture::idsOf(c), (QList<qint64>{longDearPaid, longCheap}));
    f.amount = 0.51;
    QCOMPARE(ChargeFixture::idsOf(buildChargeCondition(f)), QList<qint64>{longDearPaid});
}

void TestChargesCondition::periodAndStatusText()
{
    const QDate day(2024, 3, 5);
    // The first and last second of the day, plus the next midnight and the second before the day
    // begins.
    for (const QDateTime &t : {QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59, 59)),
                               QDateTime(day.addDays(1), QTime(0, 0)), QDateTime(day.addDays(-1), QTime(23, 59, 59))}) {
        ChargeFixture::Row r;
        r.caller = QStringLiteral("5000");
        r.start = t;
        QVERIFY(ChargeFixture::insert(r) > 0);
    }
    ChargeFilter f = ChargeFilter::opening(day);
    f.callerLines = {QStringLiteral("5000")};
    const ChargeCondition c = buildChargeCondition(f);
    // The period is half-open, from 00:00 of the day up to but not including 00:00 of the next
    // day. The next midnight therefore falls outside.
    QVERIFY(c.where.contains(QStringLiteral("( StartTime >= ? and StartTime < ? )")));
    QVERIFY(c.values.contains(QStringLiteral("2024-03-05 00:00:00")));
    QVERIFY(c.values.contains(QStringLiteral("2024-03-06 00:00:00")));
    QCOMPARE(ChargeFixture::idsOf(c).size(), 2); // the day's two, not the neighbours
    QCOMPARE(chargePeriodText(c), QStringLiteral("(2024/03/05 00:00——2024/03/06 00:00)"));
    QVERIFY(c.summarizable);
    QVERIFY(c.summaryWhere.contains(QStringLiteral("( Day >= ? and Day < ? )")));

    f.limitPeriod = false;
    // Without a period, the status text changes and all four rows match.
    QCOMPARE(chargePeriodText(buildChargeCondition(f)), QStringLiteral("(不限时段)"));
    QCOMPARE(ChargeFixture::idsOf(buildChargeCondition(f)).size(), 4);

    // A period that does not start at midnight cannot be read from the day sums.
    f.limitPeriod = true;
    // The period now starts at 08:30, which is not midnight, so summarizable becomes false.
    f.start = QDateTime(day, QTime(8, 30));
    QVERIFY(!buildChargeCondition(f).summarizable);
}

QTEST_GUILESS_MAIN(TestChargesCondition)
#include "tst_charges_condition.moc"
