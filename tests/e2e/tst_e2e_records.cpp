// Call records from viva-sim to Bill.db: every record exactly once, also through split
// lines, when the program is killed in the middle of a burst and restarted, when it is
// shut down while the writer holds a batch, and when the store fails for a while.

#include "E2eRig.h"

#include "TestHome.h"
#include "app/AppCore.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUuid>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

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

// Runs one statement on a database file through a connection of its own.
bool execOn(const QString &file, const QString &sql)
{
    const QString name = QStringLiteral("side-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Sends this process's stderr to a file while it lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    // Restores stderr and returns what was written meanwhile, line by line.
    QStringList restore()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
        }
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

class TestE2eRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyRecordOnce_data();
    void everyRecordOnce();
    void survivesKillDuringBurst();
    void shutdownWhileTheWriterHoldsABatch();
    void storeFailureLoggedOncePerChange();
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

void TestE2eRecords::shutdownWhileTheWriterHoldsABatch()
{
    SimInProcess sim({}, 29);
    const QStringList records = sim.distinctRecords(150);
    sim.exchange().addRecords(records);
    QSignalSpy done(&sim.exchange(), &vivasim::SimExchange::trackedRecordsDone);
    QVERIFY(sim.start());
    ProgramFolder folder;
    folder.useTcp(sim.port());

    qint64 storedFirst = 0;
    {
        const auto program = startProgram(folder, true);
        QVERIFY(program);
        DbPeek bill(folder.path() + QStringLiteral("/Data/Bill.db"));
        AppCore &core = *program;
        // A job holds the writer, so that the first batch waits behind it; the shutdown
        // comes while the writer has it.
        QSemaphore entered, open;
        core.billWriter().postJob(
            [&](BillJobContext &) {
                entered.release();
                open.acquire();
                return BillJobResult::success();
            },
            nullptr, {});
        entered.acquire();
        // Jobs posted at start (the central store's log, the archive's recovery) have ended,
        // but their completions are still queued for this thread: let them arrive first, so
        // that the second pending item is the first batch of records.
        QTRY_COMPARE_WITH_TIMEOUT(core.billWriter().pending(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(core.billWriter().pending() >= 2, 20000);
        open.release();
        core.shutdown();

        // The batch was committed on the way out, and not one record acknowledged.
        storedFirst = bill.count(QStringLiteral("SELECT count(*) FROM Bill"));
        QVERIFY(storedFirst > 0);
        QCOMPARE(bill.count(QStringLiteral("SELECT count(*) FROM OrginBill")), storedFirst);
        for (const QString &line : sim.received())
            QVERIFY2(!line.startsWith(QLatin1String("CC65")), qPrintable(line));
        QCOMPARE(sim.exchange().outbox().trackedOutstanding(), int(records.size()));
    }

    // Started again, the exchange sends everything again: what was committed lands in BadBill
    // as repeated, the rest in Bill, each record once.
    const auto again = startProgram(folder, true);
    QVERIFY(again);
    QVERIFY(done.wait(60000));
    DbPeek bill(folder.path() + QStringLiteral("/Data/Bill.db"));
    verifyExactlyOnce(bill, records);
    QCOMPARE(bill.count(QStringLiteral("SELECT count(*) FROM BadBill WHERE CsBezh = '重复的话单'")), storedFirst);
}

void TestE2eRecords::storeFailureLoggedOncePerChange()
{
    SimInProcess sim({}, 37);
    const QStringList records = sim.distinctRecords(120);
    sim.exchange().addRecords(records);
    QSignalSpy done(&sim.exchange(), &vivasim::SimExchange::trackedRecordsDone);
    QVERIFY(sim.start());
    ProgramFolder folder;
    folder.useTcp(sim.port());

    // Bill.db refuses accepted records from the start (a full disk, say).
    const QString billFile = folder.path() + QStringLiteral("/Data/Bill.db");
    QVERIFY(QDir().mkpath(folder.path() + QStringLiteral("/Data")));
    QVERIFY(QFile::copy(TestHome::templateDir() + QStringLiteral("/Bill.db"), billFile));
    QVERIFY(QFile::setPermissions(billFile, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(execOn(billFile, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON OrginBill "
                                            "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));

    StderrCapture capture;
    auto restore = qScopeGuard([&] { capture.restore(); });
    const auto program = startProgram(folder, true, true);
    QVERIFY(program);
    AppCore &core = *program;
    QSignalSpy batches(&core.billWriter(), &BillWriter::batchFinished);
    QTRY_VERIFY_WITH_TIMEOUT(core.intake().storeFailing(), 20000);

    // The program holds the exchange's output and releases it (as after a batch run): the
    // exchange sends its records again, and they fail again.
    const auto holdAndRelease = [&core] {
        core.link().sendCommand(QStringLiteral("06*00"));
        core.link().armResumeReports();
    };
    const int failedBefore = int(batches.count());
    holdAndRelease();
    QTRY_VERIFY_WITH_TIMEOUT(batches.count() > failedBefore, 20000);
    QCOMPARE(sim.exchange().outbox().trackedOutstanding(), int(records.size()));
    QVERIFY(core.intake().storeFailing());

    // The fault clears; the next resend is stored, and the rest follows.
    QVERIFY(execOn(billFile, QStringLiteral("DROP TRIGGER refuse")));
    holdAndRelease();
    QVERIFY(done.wait(60000));
    QVERIFY(!core.intake().storeFailing());
    const QStringList lines = capture.restore();

    const auto matching = [&](const QString &text) {
        return std::count_if(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(text); });
    };
    QCOMPARE(matching(QStringLiteral("kelvan: call records not stored: ")), 1);
    QCOMPARE(matching(QStringLiteral("database or disk is full")), 1);
    QCOMPARE(matching(QStringLiteral("kelvan: call records are stored again")), 1);
    DbPeek bill(billFile);
    verifyExactlyOnce(bill, records);
}

QTEST_GUILESS_MAIN(TestE2eRecords)
#include "tst_e2e_records.moc"
