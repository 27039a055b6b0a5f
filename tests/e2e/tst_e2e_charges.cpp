// Call charges end to end over TCP: records sent by viva-sim are stored by the program,
// the call-charge queries total them as sent, and settling them zeroes today's counters.
// Settlement is written by the Bill.db writer's thread: the window thread's own connection
// is read-only meanwhile.

#include "E2eRig.h"

#include "../billing/RecordBuilder.h"

#include "app/AppCore.h"
#include "core/Database.h"
#include "operators/Operators.h"

#include <QMap>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

namespace {

struct Sent
{
    QString caller;
    QString account;   // four hex digits, "FFFF" for none
    int daysAgo = 0;
    QString charge;    // whole and hundredths, hex
    qint64 cents = 0;
};

const QList<Sent> Calls = {
    {QStringLiteral("8001"), QStringLiteral("FFFF"), 0, QStringLiteral("0114"), 120},
    {QStringLiteral("8001"), QStringLiteral("FFFF"), 0, QStringLiteral("0232"), 250},
    {QStringLiteral("8001"), QStringLiteral("FFFF"), 1, QStringLiteral("001E"), 30},
    {QStringLiteral("8002"), QStringLiteral("FFFF"), 0, QStringLiteral("0A00"), 1000},
    {QStringLiteral("8002"), QStringLiteral("FFFF"), 1, QStringLiteral("0005"), 5},
    {QStringLiteral("8003"), QStringLiteral("0003"), 0, QStringLiteral("0301"), 301},
    {QStringLiteral("8003"), QStringLiteral("0003"), 1, QStringLiteral("0100"), 100},
    {QStringLiteral("8004"), QStringLiteral("FFFF"), 2, QStringLiteral("0100"), 100}, // outside the period
};

bool runQuery(ChargeManager &m, const ChargeFilter &f)
{
    QSignalSpy done(&m, &ChargeManager::queryFinished);
    return m.query(f) && done.wait(20000);
}

bool windowConnectionReadOnly(bool on)
{
    QSqlQuery q(Db::billDb());
    return q.exec(on ? QStringLiteral("PRAGMA query_only = ON") : QStringLiteral("PRAGMA query_only = OFF"));
}

bool settleAll(ChargeManager &m)
{
    QSignalSpy done(&m, &ChargeManager::settleFinished);
    if (!windowConnectionReadOnly(true))
        return false;
    m.settle(ChargeWrites::SettleMode::Keep);
    const bool settled = done.wait(20000) && done.first().first().toBool();
    return windowConnectionReadOnly(false) && settled;
}

} // namespace

class TestE2eCharges : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void totalsAsSentAndSettlement();
};

void TestE2eCharges::totalsAsSentAndSettlement()
{
    SimInProcess sim({}, 5);
    QStringList records;
    int n = 0;
    for (const Sent &s : Calls) {
        RecordBuilder b;
        b.start = QDateTime(QDate::currentDate().addDays(-s.daysAgo), QTime(9, 0, n));
        b.caller = s.caller;
        b.account = s.account;
        b.charge = s.charge;
        b.called = QStringLiteral("0755%1").arg(1000 + n++);
        records.append(b.text());
    }
    sim.exchange().addRecords(records);
    QSignalSpy delivered(&sim.exchange(), &vivasim::SimExchange::trackedRecordsDone);
    QVERIFY(sim.start());

    ProgramFolder folder;
    folder.useTcp(sim.port());
    const auto program = startProgram(folder);
    QVERIFY(program);
    AppCore &core = *program;
    QVERIFY(delivered.wait(30000));
    OperatorSession::instance().setCurrent(0);

    // What was sent, per caller, over yesterday and today (no accounts, then accounts).
    QMap<QString, std::pair<qint64, qint64>> expected;  // caller -> count, cents
    QMap<QString, std::pair<qint64, qint64>> onAccounts;
    int todayCount = 0;
    qint64 todayCents = 0;
    for (const Sent &s : Calls) {
        if (s.daysAgo == 0) {
            ++todayCount;
            todayCents += s.cents;
        }
        if (s.daysAgo > 1)
            continue;
        auto &sum = (s.account == QLatin1String("FFFF") ? expected : onAccounts)[s.caller];
        ++sum.first;
        sum.second += s.cents;
    }
    QCOMPARE(core.intake().todayCounters().count(), todayCount);
    QCOMPARE(qRound64(core.intake().todayCounters().total() * 100), todayCents);

    ChargeManager &charges = core.charges();
    ChargeFilter f = ChargeFilter::opening(QDate::currentDate());
    f.start = f.start.addDays(-1);
    const auto totals = [&]() {
        QMap<QString, std::pair<qint64, qint64>> got;
        for (const ChargeJobs::StatRow &r : charges.perCaller()->rows())
            got[r.caller] = {r.count, r.cents};
        return got;
    };
    QVERIFY(runQuery(charges, f));
    QCOMPARE(totals(), expected);
    QCOMPARE(charges.records()->rowCount(), 5);
    f.accountsOnly = true;
    f.callerLines = {QStringLiteral("Z4")}; // account index 3 is account number 4
    QVERIFY(runQuery(charges, f));
    QCOMPARE(totals(), onAccounts);

    // Settling today's records, without and with accounts, leaves nothing to count today.
    QSignalSpy settled(&charges, &ChargeManager::recordsSettled);
    f = ChargeFilter::opening(QDate::currentDate());
    QVERIFY(runQuery(charges, f));
    QTRY_COMPARE(core.monitor().bills()->recordCount(), todayCount);
    QVERIFY(settleAll(charges));
    QCOMPARE(core.intake().todayCounters().count(), 1); // today's account record is left
    QCOMPARE(core.monitor().bills()->recordCount(), 1); // the rolling list read again
    f.accountsOnly = true;
    QVERIFY(runQuery(charges, f));
    QVERIFY(settleAll(charges));
    QCOMPARE(core.intake().todayCounters().count(), 0);
    QCOMPARE(core.intake().todayCounters().totalText(), QStringLiteral("0.00"));
    QCOMPARE(core.monitor().bills()->recordCount(), 0);
    QCOMPARE(settled.size(), 2);

    // The exchange goes on: a record after the settlement is counted again.
    RecordBuilder b;
    b.called = QStringLiteral("0755999");
    sim.exchange().addRecords({b.text()});
    QVERIFY(delivered.wait(30000));
    QTRY_COMPARE(core.intake().todayCounters().count(), 1);
}

QTEST_GUILESS_MAIN(TestE2eCharges)
#include "tst_e2e_charges.moc"
