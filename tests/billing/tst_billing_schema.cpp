// The indexes of Bill.db: each one that a stored record pays for is used by the query it
// is kept for, so none is dropped or bypassed unnoticed.

#include "TestHome.h"

#include "core/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

class TestBillingSchema : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void queryUsesItsIndex_data();
    void queryUsesItsIndex();
};

// Each row pairs a query shape used against Bill.db with the index that its plan must name.
void TestBillingSchema::queryUsesItsIndex_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("index");
    QTest::newRow("today's counters and rolling list")
        << "SELECT count(*), coalesce(sum(Total), 0) FROM Bill WHERE Paid = 0 AND StartTime >= ?" << "Bill_StartTime";
    QTest::newRow("period with classes")
        << "SELECT * FROM Bill WHERE StartTime >= ? AND StartTime < ? AND TShCls <> 99 AND Acc = '' ORDER BY ID"
        << "Bill_StartTime";
    QTest::newRow("one caller, all time") << "SELECT * FROM Bill WHERE Caller = ? AND Acc = '' ORDER BY ID"
                                          << "Bill_Caller";
    QTest::newRow("callers by prefix range")
        << "SELECT Caller, count(Caller), sum(Total) FROM Bill WHERE Caller BETWEEN ? AND ? GROUP BY Caller"
        << "Bill_Caller";
    QTest::newRow("one account") << "SELECT * FROM Bill WHERE Acc = ? AND Acc <> '' ORDER BY ID" << "Bill_Acc";
    QTest::newRow("raw records of a period") << "SELECT * FROM OrginBill WHERE CsDate >= ? AND CsDate <= ? ORDER BY Csid"
                                             << "OrginBill_CsDate";
    QTest::newRow("rejected records of a period")
        << "SELECT * FROM BadBill WHERE CsDate >= ? AND CsDate <= ? ORDER BY Csid" << "BadBill_CsDate";
    QTest::newRow("duplicate check") << "SELECT 1 FROM LastBill WHERE CsBill = ? LIMIT 1" << "LastBill_CsBill";
}

void TestBillingSchema::queryUsesItsIndex()
{
    QFETCH(QString, sql);
    QFETCH(QString, index);
    TestHome home;
    QVERIFY(home.openStores());
    QSqlQuery q(Db::billDb());
    QVERIFY2(q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql), qPrintable(q.lastError().text()));
    // Every placeholder is bound to "8001". The SQL strings hold no other question marks, so
    // counting '?' gives the number of values to bind.
    for (qsizetype i = 0; i < sql.count(QLatin1Char('?')); ++i)
        q.addBindValue(QStringLiteral("8001"));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QStringList plan;
    while (q.next())
        plan.append(q.value(3).toString());
    // On failure the whole plan is printed, so the bypassing step can be seen.
    QVERIFY2(plan.join(QLatin1Char('\n')).contains(QStringLiteral("INDEX ") + index), qPrintable(plan.join(" | ")));
}

QTEST_GUILESS_MAIN(TestBillingSchema)
#include "tst_billing_schema.moc"
