// Call records from viva-sim to Bill.db: every record exactly once, also through split
// lines, and also when the program is killed in the middle of a burst and restarted.

#include "E2eRig.h"

#include "app/AppCore.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace {

// Start date of a record (positions 1-6, yymmdd).
QDate recordDate(const QString &record)
{
    return QDate(2000 + record.mid(0, 2).toInt(), record.mid(2, 2).toInt(), record.mid(4, 2).toInt());
}

// Charge of a record in hundredths (positions 63-66, whole and hundredths in hex).
qint64 recordCents(const QString &record)
{
    return record.mid(62, 2).toLongLong(nullptr, 16) * 100 + record.mid(64, 2).toLongLong(nullptr, 16);
}

void verifyExactlyOnce(DbPeek &bill, const QStringList &records)
{
    QCOMPARE(bill.count(QStringLiteral("SELECT count(*) FROM Bill")), qint64(records.size()));
    QCOMPARE(bill.count(QStringLiteral("SELECT count(*) FROM OrginBill")), qint64(records.size()));
    QCOMPARE(bill.count(QStringLiteral("SELECT count(*) FROM BadBill WHERE CsBezh <> '重复的话单'")), qint64(0));
    const QStringList stored = bill.column(QStringLiteral("SELECT CsBill FROM LastBill"));
    QCOMPARE(stored.size(), records.size());
    QCOMPARE(QSet<QString>(stored.begin(), stored.end()), QSet<QString>(records.begin(), records.end()));
}

} // namespace

class TestE2eRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyRecordOnce_data();
    void everyRecordOnce();
    void survivesKillDuringBurst();
};

void TestE2eRecords::everyRecordOnce_data()
{
    QTest::addColumn<bool>("split");
    QTest::newRow("whole lines") << false;
    QTest::newRow("split lines") << true;
}

void TestE2eRecords::everyRecordOnce()
{
    QFETCH(bool, split);
    vivasim::ServerOptions so;
    so.split = split;
    SimInProcess sim(so, 11);
    const QStringList records = sim.distinctRecords(500);
    sim.exchange().addRecords(records);
    QSignalSpy done(&sim.exchange(), &vivasim::SimExchange::trackedRecordsDone);
    QVERIFY(sim.start());

    ProgramFolder folder;
    folder.useTcp(sim.port());
    const auto program = startProgram(folder);
    QVERIFY(program);
    AppCore &core = *program;
    QVERIFY(done.wait(60000));

    DbPeek bill(folder.path() + QStringLiteral("/Data/Bill.db"));
    verifyExactlyOnce(bill, records);

    // Today's counters: the records that started today, and their charges.
    int today = 0;
    qint64 cents = 0;
    for (const QString &r : records) {
        if (recordDate(r) == QDate::currentDate()) {
            ++today;
            cents += recordCents(r);
        }
    }
    QCOMPARE(core.intake().todayCounters().count(), today);
    QCOMPARE(qRound64(core.intake().todayCounters().total() * 100), cents);
}

void TestE2eRecords::survivesKillDuringBurst()
{
    constexpr int Burst = 2000;
    SimInProcess sim({}, 23);
    const QStringList records = sim.distinctRecords(Burst);
    sim.exchange().addRecords(records);
    QSignalSpy done(&sim.exchange(), &vivasim::SimExchange::trackedRecordsDone);
    QVERIFY(sim.start());

    ProgramFolder folder;
    folder.useTcp(sim.port());
    const QStringList args = {QStringLiteral("--headless"), QStringLiteral("--home"), folder.path()};

    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(kelvanBinary(), args);
    QVERIFY(first.waitForStarted());

    // Kill it without warning once a random part of the burst has been acknowledged. The
    // stand-in runs in this process, so it sees acknowledgements only while events are
    // handled here: handle them in short slices and kill at once when the mark is passed.
    const quint32 seed = QRandomGenerator::system()->generate();
    const int killAfter = 100 + int(QRandomGenerator(seed).bounded(Burst / 2));
    qInfo("killing the program after %d acknowledged records (seed %u)", killAfter, seed);
    QDeadlineTimer deadline(60000);
    while (sim.exchange().outbox().trackedOutstanding() > Burst - killAfter && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    ::kill(pid_t(first.processId()), SIGKILL);
    QVERIFY(!deadline.hasExpired());
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);
    QVERIFY2(sim.exchange().outbox().trackedOutstanding() > 0, "the kill came before the end of the burst");

    // Restarted, the program receives what was not acknowledged; the exchange resends it.
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(kelvanBinary(), args);
    QVERIFY(second.waitForStarted());
    QVERIFY(done.wait(90000));
    second.terminate();
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);

    DbPeek bill(folder.path() + QStringLiteral("/Data/Bill.db"));
    verifyExactlyOnce(bill, records);
}

QTEST_GUILESS_MAIN(TestE2eRecords)
#include "test_e2e_records.moc"
