// The condition of the call-charge queries: the number lists, the account mode, classes,
// paid marks and limits, as WHERE text and bound values, and each also run on Bill rows.

#include "ChargeFixture.h"

#include "billing/charges/ChargeCondition.h"

#include <QTest>

namespace {

// Bill rows of these callers (and accounts), inserted in this order: IDs 1, 2, ...
struct Stored
{
    QString caller;
    QString acc;
};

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

    QTest::newRow("equality, between, pattern in order")
        << QStringList{QStringLiteral("8001, 8005-8010, 80*")} << false
        << QStringLiteral("(Caller = ? or (Caller BETWEEN ? AND ?) or (Caller GLOB ?))")
        << QVariantList{QStringLiteral("8001"), QStringLiteral("8005"), QStringLiteral("8010"), QStringLiteral("80*")}
        << QList<qint64>{1, 2, 3, 8, 10, 11};
    QTest::newRow("underscore is one character")
        << QStringList{QStringLiteral("8_01")} << false << QStringLiteral("((Caller GLOB ?))")
        << QVariantList{QStringLiteral("8?01")} << QList<qint64>{1, 6};
    QTest::newRow("one character is an equality")
        << QStringList{QStringLiteral("8")} << false << QStringLiteral("(Caller = ?)")
        << QVariantList{QStringLiteral("8")} << QList<qint64>{7};
    QTest::newRow("two dashes are ignored")
        << QStringList{QStringLiteral("8001-8005-8010")} << false << QString() << QVariantList{}
        << QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    QTest::newRow("several lines, empty entries skipped")
        << QStringList{QStringLiteral("8001,,"), QStringLiteral(""), QStringLiteral(" 9001 ")} << false
        << QStringLiteral("(Caller = ? or Caller = ?)") << QVariantList{QStringLiteral("8001"), QStringLiteral("9001")}
        << QList<qint64>{1, 5};
    QTest::newRow("a quote matches itself")
        << QStringList{QStringLiteral("80\"01")} << false << QStringLiteral("(Caller = ?)")
        << QVariantList{QStringLiteral("80\"01")} << QList<qint64>{8};
    QTest::newRow("SQL text matches itself")
        << QStringList{QStringLiteral("8' or 1=1; drop table Bill")} << false << QStringLiteral("(Caller = ?)")
        << QVariantList{QStringLiteral("8' or 1=1; drop table Bill")} << QList<qint64>{9};
    QTest::newRow("a typed percent sign is no wildcard")
        << QStringList{QStringLiteral("80%*")} << false << QStringLiteral("((Caller GLOB ?))")
        << QVariantList{QStringLiteral("80%*")} << QList<qint64>{10};
    QTest::newRow("a star inside the entry is literal")
        << QStringList{QStringLiteral("8*0*")} << false << QStringLiteral("((Caller GLOB ?))")
        << QVariantList{QStringLiteral("8[*]0*")} << QList<qint64>{};

    QTest::newRow("account Z12")
        << QStringList{QStringLiteral("Z12")} << true << QStringLiteral("(Acc = ?)")
        << QVariantList{QStringLiteral("12")} << QList<qint64>{12};
    QTest::newRow("every account entry loses its letter")
        << QStringList{QStringLiteral("Z12, Z13")} << true << QStringLiteral("(Acc = ? or Acc = ?)")
        << QVariantList{QStringLiteral("12"), QStringLiteral("13")} << QList<qint64>{12, 17};
    QTest::newRow("account range compares numbers")
        << QStringList{QStringLiteral("Z1-Z5")} << true << QStringLiteral("((CAST(Acc AS INTEGER) BETWEEN ? AND ?))")
        << QVariantList{qint64(1), qint64(5)} << QList<qint64>{14, 15};
    QTest::newRow("account entry without letter stays whole")
        << QStringList{QStringLiteral("499")} << true << QStringLiteral("(Acc = ?)")
        << QVariantList{QStringLiteral("499")} << QList<qint64>{16};
    QTest::newRow("account pattern")
        << QStringList{QStringLiteral("Z1*")} << true << QStringLiteral("((Acc GLOB ?))")
        << QVariantList{QStringLiteral("1*")} << QList<qint64>{12, 13, 15, 17};
    QTest::newRow("account mode without list: every account record")
        << QStringList{} << true << QString() << QVariantList{} << QList<qint64>{12, 13, 14, 15, 16, 17};
}

void TestChargesCondition::numberLists()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, accounts);
    QFETCH(QString, part);
    QFETCH(QVariantList, values);
    QFETCH(QList<qint64>, ids);

    ChargeFilter f;
    f.limitPeriod = false;
    f.paid = true;
    f.callerLines = lines;
    f.accountsOnly = accounts;
    const ChargeCondition c = buildChargeCondition(f);
    QVERIFY(c.valid);

    const QString tail = QStringLiteral("(TShCls <> 99) and ") + (accounts ? QStringLiteral("Acc<>''") : QStringLiteral("+Acc=''"));
    if (part.isEmpty()) {
        QCOMPARE(c.where, tail);
        QVERIFY(c.values.isEmpty());
    } else {
        QCOMPARE(c.where, part + QStringLiteral(" and ") + tail);
        QCOMPARE(c.values, values);
    }
    QCOMPARE(ChargeFixture::idsOf(c), ids);
}

void TestChargesCondition::linesAreTrimmedAndWrittenBack()
{
    ChargeFilter f;
    f.callerLines = {QStringLiteral("  8001, 8002  "), QStringLiteral("\t80* ")};
    f.calledLines = {QStringLiteral(" 010 ")};
    const ChargeCondition c = buildChargeCondition(f);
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

    // Fresh rows 18-22 with classes 0, 1, 9, 99 and 12.
    QList<qint64> inserted;
    for (int cls : {0, 1, 9, 99, 12}) {
        ChargeFixture::Row r;
        r.caller = QStringLiteral("7000");
        r.cls = cls;
        inserted.append(ChargeFixture::insert(r));
    }
    ChargeFilter f;
    f.limitPeriod = false;
    f.callerLines = {QStringLiteral("7000")};
    for (int code = 0; code < ChargeClassCount; ++code)
        f.classes[size_t(code)] = chosen.contains(code);
    const ChargeCondition c = buildChargeCondition(f);
    QVERIFY(c.valid);
    QVERIFY2(c.where.contains(QStringLiteral(" and ") + part + QStringLiteral(" and ")), qPrintable(c.where));

    QList<qint64> expected;
    for (qint64 i : ids)
        expected.append(inserted.at(i - 1));
    QCOMPARE(ChargeFixture::idsOf(c), expected);
}

void TestChargesCondition::nothingToQuery_data()
{
    QTest::addColumn<bool>("noClass");
    QTest::addColumn<bool>("unpaid");
    QTest::addColumn<bool>("paid");
    QTest::newRow("no class") << true << true << false;
    QTest::newRow("no paid mark") << false << false << false;
}

void TestChargesCondition::nothingToQuery()
{
    QFETCH(bool, noClass);
    QFETCH(bool, unpaid);
    QFETCH(bool, paid);
    ChargeFilter f;
    if (noClass)
        f.classes.fill(false);
    f.unpaid = unpaid;
    f.paid = paid;
    const ChargeCondition c = buildChargeCondition(f);
    QVERIFY(!c.valid);
    QVERIFY(c.where.isEmpty());
}

void TestChargesCondition::paidMarksAndLimits()
{
    ChargeFixture::Row r;
    r.caller = QStringLiteral("6000");
    r.timeLen = 30;
    r.total = 0.50;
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
    QCOMPARE(ChargeFixture::idsOf(buildChargeCondition(f)), (QList<qint64>{shortCheap, longCheap}));
    f.paid = true;
    f.unpaid = false;
    QVERIFY(buildChargeCondition(f).where.contains(QStringLiteral("(Paid = 1)")));
    QCOMPARE(ChargeFixture::idsOf(buildChargeCondition(f)), QList<qint64>{longDearPaid});
    f.unpaid = true;
    QVERIFY(!buildChargeCondition(f).where.contains(QStringLiteral("Paid")));
    QCOMPARE(ChargeFixture::idsOf(buildChargeCondition(f)), (QList<qint64>{shortCheap, longDearPaid, longCheap}));

    f.longerThan = true;
    f.seconds = 30; // more than 30 s: not the 30 s call
    QCOMPARE(ChargeFixture::idsOf(buildChargeCondition(f)), (QList<qint64>{longDearPaid, longCheap}));
    f.dearerThan = true;
    f.amount = 0.5049; // the box shows 0.50: 0.51 is dearer
    const ChargeCondition c = buildChargeCondition(f);
    QVERIFY(c.where.contains(QStringLiteral("TimeLen > ? and Total > ?")));
    QCOMPARE(c.values.mid(c.values.size() - 2), (QVariantList{30, 0.50}));
    QCOMPARE(ChargeFixture::idsOf(c), (QList<qint64>{longDearPaid, longCheap}));
    f.amount = 0.51;
    QCOMPARE(ChargeFixture::idsOf(buildChargeCondition(f)), QList<qint64>{longDearPaid});
}

void TestChargesCondition::periodAndStatusText()
{
    const QDate day(2024, 3, 5);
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
    QVERIFY(c.where.contains(QStringLiteral("( StartTime >= ? and StartTime < ? )")));
    QVERIFY(c.values.contains(QStringLiteral("2024-03-05 00:00:00")));
    QVERIFY(c.values.contains(QStringLiteral("2024-03-06 00:00:00")));
    QCOMPARE(ChargeFixture::idsOf(c).size(), 2); // the day's two, not the neighbours
    QCOMPARE(chargePeriodText(c), QStringLiteral("(2024/03/05 00:00——2024/03/06 00:00)"));
    QVERIFY(c.summarizable);
    QVERIFY(c.summaryWhere.contains(QStringLiteral("( Day >= ? and Day < ? )")));

    f.limitPeriod = false;
    QCOMPARE(chargePeriodText(buildChargeCondition(f)), QStringLiteral("(不限时段)"));
    QCOMPARE(ChargeFixture::idsOf(buildChargeCondition(f)).size(), 4);

    // A period that does not start at midnight cannot be read from the day sums.
    f.limitPeriod = true;
    f.start = QDateTime(day, QTime(8, 30));
    QVERIFY(!buildChargeCondition(f).summarizable);
}

QTEST_GUILESS_MAIN(TestChargesCondition)
#include "tst_charges_condition.moc"
