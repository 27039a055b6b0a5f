// The live monitor's rolling list over a large call-record database.
//
// Bill holds `held` rows (default 1,000,000) spread over the past year, of which `today`
// (default 20,000) are today's unpaid records. Measured in one run:
//   - a whole read of the list (the IDs of today's unpaid records and the eleven rows
//     shown): what opening the view, a new filter or a new day costs;
//   - the refresh after a committed batch of call records (the new IDs and the rows
//     shown), what every recordsStored costs;
//   - the same whole read with a caller filter;
//   - baseline: the plain queries of a naive list, count(*) over today's unpaid rows and
//     the eleven newest of them (ORDER BY ID DESC LIMIT 11).
//   - the plain count(*) alone, the least that any list with a count must do.
// Goal: a list refresh (count and visible rows) under 5 ms: the refresh after a stored
// batch, and the whole read, are each held to it, on the wall clock and in processor time
// (each its own goal line).
//
// Then a burst of call records through the intake, one record per storeRecords() call,
// in alternating rounds with and without the monitor attached as the program attaches it
// (its list refreshed after recordsStored), on the disk and again on tmpfs (no syncs: the
// share of the processor alone). Goal: with the monitor at least 0.95 of the rate without.
//
//   bench_monitor [held] [today] [burst] [--disk DIR] [--tmpfs DIR] [--goals]

#include "BenchFolder.h"
#include "BenchGoals.h"
#include "TestHome.h"

#include "billing/BillWriter.h"
#include "billing/CallRecordIntake.h"
#include "core/Database.h"
#include "monitor/LiveMonitor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr double BurstRatio = 0.95;

const QString GoalRefreshWall = QStringLiteral("monitor: list refresh after a stored record < 5 ms (wall clock)");
const QString GoalRefreshCpu = QStringLiteral("monitor: list refresh after a stored record < 5 ms (processor time)");
const QString GoalWholeWall = QStringLiteral("monitor: whole read of the list < 5 ms (wall clock)");
const QString GoalWholeCpu = QStringLiteral("monitor: whole read of the list < 5 ms (processor time)");
QString goalBurst(const QString &place)
{
    return QStringLiteral("monitor (%1): burst with the monitor open >= %2 x the rate without").arg(place).arg(BurstRatio);
}
const QStringList Places{QStringLiteral("disk"), QStringLiteral("tmpfs")};

QString stamp(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool prefill(qint64 held, qint64 today)
{
    QSqlDatabase db = Db::billDb();
    if (!db.transaction())
        return false;
    QSqlQuery bill(db);
    bill.prepare(QStringLiteral("INSERT INTO Bill (BillID, CsIndex, Caller, Recver, Dest, StartTime, EndTime, TimeLen, "
                                "TShCls, Total, Feeratio, Paid) VALUES (?, ?, ?, ?, '市话', ?, ?, 90, ?, 1.2, 0.4, ?)"));
    const QDateTime yearAgo = QDateTime::currentDateTime().addDays(-366);
    const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
    const qint64 old = held - today;
    for (qint64 i = 0; i < held; ++i) {
        const bool isToday = i >= old;
        // Old records are mostly paid; today's are spread over the first hours of the day.
        const QDateTime start = isToday ? midnight.addSecs((i - old) % 36000)
                                        : yearAgo.addSecs(i * 365 * 86400 / qMax<qint64>(1, old));
        bill.addBindValue(i % 100);
        bill.addBindValue(int(i % 120));
        bill.addBindValue(QString::number(8000 + i % 120));
        bill.addBindValue(QStringLiteral("13") + QString::number(100000000 + i));
        bill.addBindValue(stamp(start));
        bill.addBindValue(stamp(start.addSecs(90)));
        bill.addBindValue(int(i % 13));
        bill.addBindValue(isToday ? 0 : (i % 10 == 0 ? 0 : 1));
        if (!bill.exec()) {
            std::fprintf(stderr, "prefill: %s\n", qPrintable(bill.lastError().text()));
            db.rollback();
            return false;
        }
    }
    if (!db.commit())
        return false;
    // A database that has grown over months is not one fresh transaction in its log.
    QSqlQuery checkpoint(db);
    return checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

bool addRecord(qint64 n)
{
    QSqlQuery q(Db::billDb());
    q.prepare(QStringLiteral("INSERT INTO Bill (Caller, Recver, StartTime, EndTime, Total) VALUES ('8001', ?, ?, ?, 1.5)"));
    q.addBindValue(QStringLiteral("139") + QString::number(n));
    q.addBindValue(stamp(QDateTime::currentDateTime()));
    q.addBindValue(stamp(QDateTime::currentDateTime()));
    return q.exec();
}

qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Milliseconds of one call: on the clock, and of this thread's processor time (what the
// work itself costs, however busy the machine is).
struct Cost
{
    double wall = -1;
    double cpu = -1;
};

Cost &operator+=(Cost &a, const Cost &b)
{
    a.wall += b.wall;
    a.cpu += b.cpu;
    return a;
}

// The mean cost of `runs` calls of f (after one warm-up call).
Cost meanCost(int runs, const std::function<bool()> &f)
{
    if (!f())
        return {};
    QElapsedTimer t;
    qint64 wall = 0, cpu = 0;
    for (int i = 0; i < runs; ++i) {
        const qint64 cpuStart = threadCpuNs();
        t.start();
        if (!f())
            return {};
        wall += t.nsecsElapsed();
        cpu += threadCpuNs() - cpuStart;
    }
    return {double(wall) / runs / 1e6, double(cpu) / runs / 1e6};
}

QString makeRecord(qint64 n)
{
    const QString called = (QStringLiteral("7") + QString::number(n) + QString(24, QLatin1Char('F'))).left(24);
    return QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmmss")) + QStringLiteral("000005")
        + QStringLiteral("8006FFFF") + QStringLiteral("FFFFFF") + called + QStringLiteral("00015A0114000000280000370")
        + QStringLiteral("0000000");
}

// The burst in one place: the intake as the program runs it (the Bill.db writer on its
// thread, each record handed over and its report awaited, as an exchange that waits for
// each acknowledgement), with and without the monitor following it.
bool burst(const QString &place, const QString &dir, const QString &filled, int records)
{
    if (!QFileInfo(dir).isDir() || BenchFolder::isTmpfs(dir) != (place == QLatin1String("tmpfs"))) {
        BenchGoals::notRun(goalBurst(place), QStringLiteral("%1 is not a %2 folder").arg(dir, place));
        return false;
    }
    BenchFolder folder(dir, filled);
    if (!folder.open())
        return false;
    LiveMonitor monitor;
    BillWriter writer;
    if (!monitor.open(folder.paths().billDb())
        || !writer.start(folder.paths().billDb(), folder.paths().switchDb())) {
        std::fprintf(stderr, "cannot open the list or start the call-record writer in %s\n", qPrintable(dir));
        return false;
    }
    CallRecordIntake intake(&writer);
    const auto store = [&intake](const CallRecordMessage &m) {
        std::optional<bool> committed;
        intake.storeRecords({m}, [&committed](bool ok) { committed = ok; });
        while (!committed)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return *committed;
    };
    constexpr int Rounds = 10;
    const int perRound = qMax(1, records / Rounds);
    qint64 withoutNs = 0, withNs = 0;
    static qint64 next = 0;
    for (int r = 0; r < Rounds; ++r) {
        // Each round in the other order, so that neither side always follows the other.
        for (const bool attached : {r % 2 == 1, r % 2 == 0}) {
            QMetaObject::Connection c;
            if (attached)
                c = QObject::connect(&intake, &CallRecordIntake::recordsStored, &monitor, &LiveMonitor::recordsStoredSoon);
            QElapsedTimer t;
            t.start();
            for (int k = 0; k < perRound; ++k) {
                CallRecordMessage m;
                m.serial = int(next % 100);
                m.serialText = QStringLiteral("%1").arg(m.serial, 2, 10, QLatin1Char('0'));
                m.record = makeRecord(next++);
                if (!store(m)) {
                    std::fprintf(stderr, "a store failed\n");
                    return false;
                }
            }
            // The list's last refresh belongs to the round.
            QCoreApplication::processEvents();
            (attached ? withNs : withoutNs) += t.nsecsElapsed();
            QObject::disconnect(c);
        }
    }
    writer.stop();
    const double rateWithout = Rounds * perRound * 1e9 / double(withoutNs);
    const double rateWith = Rounds * perRound * 1e9 / double(withNs);
    const double ratio = rateWith / rateWithout;
    std::printf("burst on %s (%s) of %d records, one per commit: %.0f/s without the monitor, %.0f/s with it\n",
                qPrintable(place), qPrintable(dir), 2 * Rounds * perRound, rateWithout, rateWith);
    BenchGoals::report(goalBurst(place), QStringLiteral("%1").arg(ratio, 0, 'f', 3), ratio >= BurstRatio);
    std::printf("list after the burst: %d records\n", monitor.bills()->recordCount());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QStringList goals{GoalRefreshWall, GoalRefreshCpu, GoalWholeWall, GoalWholeCpu};
    for (const QString &p : Places)
        goals << goalBurst(p);
    if (BenchGoals::listed(args, goals))
        return 0;
    const QString diskDir = BenchGoals::option(args, QStringLiteral("--disk"), QDir::tempPath());
    const QString tmpfsDir = BenchGoals::option(args, QStringLiteral("--tmpfs"), QStringLiteral("/dev/shm"));
    for (const QString &o : {QStringLiteral("--disk"), QStringLiteral("--tmpfs")}) {
        const qsizetype at = args.indexOf(o);
        if (at >= 0)
            args.remove(at, qMin<qsizetype>(2, args.size() - at));
    }
    const qint64 held = args.size() > 1 ? args.at(1).toLongLong() : 1000000;
    const qint64 today = args.size() > 2 ? args.at(2).toLongLong() : 20000;
    const int burstRecords = args.size() > 3 ? args.at(3).toInt() : 2000;

    std::optional<TestHome> home(std::in_place);
    if (!home->isValid() || !home->openStores()) {
        std::fprintf(stderr, "cannot set up the program folder\n");
        return 1;
    }
    QElapsedTimer fill;
    fill.start();
    if (!prefill(held, today)) {
        std::fprintf(stderr, "prefill failed\n");
        return 1;
    }
    std::printf("rolling list: %lld Bill rows, %lld of them today's unpaid (prefill %.1f s)\n", held, today,
                fill.elapsed() / 1000.0);
    LiveMonitor monitor;
    if (!monitor.open(home->paths().billDb())) {
        std::fprintf(stderr, "cannot open the list\n");
        return 1;
    }
    BillRollModel *bills = monitor.bills();
    constexpr int Runs = 40;
    const Cost whole = meanCost(Runs, [&] { return bills->reload() && bills->recordCount() >= today; });
    qint64 n = 0;
    // One new record per refresh, stored outside the measured time.
    Cost refresh{0, 0};
    for (int i = 0; i < Runs; ++i) {
        if (!addRecord(n++))
            return 1;
        QElapsedTimer t;
        const qint64 cpuStart = threadCpuNs();
        t.start();
        monitor.recordsStored();
        refresh += Cost{t.nsecsElapsed() / 1e6, (threadCpuNs() - cpuStart) / 1e6};
    }
    refresh.wall /= Runs;
    refresh.cpu /= Runs;
    bills->setCallerText(QStringLiteral("8006"));
    const Cost filtered = meanCost(Runs, [&] { return bills->reload(); });
    const int filteredCount = bills->recordCount();
    bills->setCallerText(QString());

    // The naive list: count and the eleven newest, straight from the main connection.
    const QString dayStart = stamp(QDateTime(QDate::currentDate(), QTime(0, 0)));
    const Cost plain = meanCost(Runs, [&] {
        QSqlQuery count(Db::billDb());
        count.prepare(QStringLiteral("SELECT count(*) FROM Bill WHERE Paid = 0 AND StartTime >= ?"));
        count.addBindValue(dayStart);
        if (!count.exec() || !count.next())
            return false;
        QSqlQuery rows(Db::billDb());
        rows.setForwardOnly(true);
        rows.prepare(QStringLiteral("SELECT ID, Caller, Recver, Dest, StartTime, TimeLen, Total, Tag, Feeratio, TShCls "
                                    "FROM Bill WHERE Paid = 0 AND StartTime >= ? ORDER BY ID DESC LIMIT 11"));
        rows.addBindValue(dayStart);
        if (!rows.exec())
            return false;
        while (rows.next()) {
        }
        return true;
    });
    // The least any list that counts its records must do.
    const Cost countOnly = meanCost(Runs, [&] {
        QSqlQuery count(Db::billDb());
        count.prepare(QStringLiteral("SELECT count(*) FROM Bill WHERE Paid = 0 AND StartTime >= ?"));
        count.addBindValue(dayStart);
        return count.exec() && count.next();
    });

    std::printf("%-44s %9s %9s %9s %9s\n", "", "wall ms", "x plain", "cpu ms", "x plain");
    const auto line = [&](const char *what, const Cost &c, const QString &extra = QString()) {
        std::printf("%-44s %9.3f %9.2f %9.3f %9.2f %s\n", what, c.wall, c.wall / plain.wall, c.cpu, c.cpu / plain.cpu,
                    qPrintable(extra));
    };
    line("whole read (IDs + rows shown)", whole);
    line("refresh after a stored record", refresh);
    line("whole read, caller filter", filtered, QStringLiteral("(%1 records)").arg(filteredCount));
    line("plain: count(*) + 11 newest (ORDER BY ID)", plain);
    line("plain: count(*) alone", countOnly);
    const auto goal = [](const QString &what, double ms) {
        BenchGoals::report(what, QStringLiteral("%1 ms").arg(ms, 0, 'f', 3), ms >= 0 && ms < 5);
    };
    goal(GoalRefreshWall, refresh.wall);
    goal(GoalRefreshCpu, refresh.cpu);
    goal(GoalWholeWall, whole.wall);
    goal(GoalWholeCpu, whole.cpu);

    monitor.close();

    // The burst, in each place, on a copy of the same Bill.db.
    const QString filled = home->paths().billDb();
    {
        QSqlQuery checkpoint(Db::billDb());
        checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    QTemporaryDir keep(diskDir + QStringLiteral("/kelvan-bench-XXXXXX"));
    const QString copy = keep.path() + QStringLiteral("/filled.db");
    const bool copied = keep.isValid() && QFile::copy(filled, copy);
    home.reset();
    int exitCode = 0;
    for (const QString &place : Places) {
        if (!copied || !burst(place, place == QLatin1String("disk") ? diskDir : tmpfsDir, copy, burstRecords)) {
            if (!copied)
                BenchGoals::notRun(goalBurst(place), QStringLiteral("cannot copy the database"));
            exitCode = 1;
        }
    }
    return exitCode;
}
