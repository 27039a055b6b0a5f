// The call-charge queries over 5,000,000 call records of two years.
//
// A temporary Bill.db (the template's schema) is filled with 5,000,000 records: 120 callers
// 8000-8119, a tenth of them (8108-8119) calling on accounts (three accounts each), classes
// weighted as a hotel's, records older than 30 days settled. Each figure is the median of
// five runs after one warm-up, through the window's own code (ChargeJobs on a read-only
// connection), beside the plain forward-only QSqlQuery of the query as first written
// ("Select * from Bill Where ... order by id", the GROUP BY over Bill) in the same run.
//
// Goals:
//   1. records of "8001, 8005-8010, 80*" of one day: first screen and all, under 50 ms
//   2. per-caller totals of a month, under 300 ms
//   3. first screen of "不限时段" with both paid boxes, under 100 ms
//   4. per-caller totals over the whole history ("不限时段", 5,000,000 records), under 1 s
//
//   bench_charges [--records N] [--db FILE]
//
// --db keeps the filled database in FILE and uses it again on the next run (when it holds
// N records); without it everything lives in a temporary folder removed at the end.

#include "TestHome.h"

#include "billing/BillSchema.h"
#include "billing/charges/BillReader.h"
#include "billing/charges/ChargeJobs.h"
#include "billing/charges/ChargeModels.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Runs = 5;
constexpr int FirstScreen = ChargeRecordsModel::PageSize;

void say(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

bool exec(QSqlQuery &q, const QString &sql)
{
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

int weightedClass(QRandomGenerator &rng)
{
    // 市话, 本地网, 本地移动, 国内长途, 异地手机, 内线, 国际长途, 特服, 呼入, 港澳台
    static const std::pair<int, int> weights[] = {{5, 40}, {4, 15}, {3, 15}, {1, 10}, {2, 8},
                                                  {9, 5},  {0, 3},  {6, 2},  {7, 1},  {8, 1}};
    int pick = int(rng.bounded(100));
    for (const auto &[cls, w] : weights) {
        if (pick < w)
            return cls;
        pick -= w;
    }
    return 5;
}

// Fills Bill with n records ending today, then builds the indexes and the day summary as
// the template and the upgrade do (bulk loading first is only quicker, not different).
bool fill(const QString &path, qint64 n)
{
    QElapsedTimer t;
    t.start();
    const QString name = QStringLiteral("fill");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            return false;
        QSqlQuery q(db);
        // The schema's indexes and summary, kept aside while the rows go in.
        QStringList recreate;
        exec(q, QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = 'Bill' AND type = 'index' AND sql IS NOT NULL"));
        while (q.next())
            recreate.append(q.value(0).toString());
        for (const char *sql : {"PRAGMA journal_mode = OFF", "PRAGMA synchronous = OFF", "PRAGMA cache_size = -400000",
                                "DROP TRIGGER BillDaySum_insert", "DROP TRIGGER BillDaySum_delete",
                                "DROP TRIGGER BillDaySum_update", "DROP TABLE BillDaySum",
                                "DROP INDEX Bill_StartTime", "DROP INDEX Bill_Paid_StartTime", "DROP INDEX Bill_Caller",
                                "DROP INDEX Bill_Acc", "DROP INDEX Bill_Recver", "DROP INDEX Bill_TShCls"}) {
            if (!exec(q, QLatin1String(sql)))
                return false;
        }
        db.transaction();
        QSqlQuery ins(db);
        ins.prepare(QStringLiteral(
            "INSERT INTO Bill (BillID, CsIndex, Caller, Acc, Recver, Dest, Inpass, StartTime, EndTime, TimeLen, TShCls, "
            "Total, Feeratio, Balance, Paid, CalledRaw) VALUES (?, ?, ?, ?, ?, '市话', ?, ?, ?, ?, ?, ?, 0.4, 0, ?, ?)"));
        QRandomGenerator rng(20240601);
        const QDateTime last(QDate::currentDate(), QTime(0, 0));
        const QDateTime first = last.addDays(-730);
        const qint64 span = first.secsTo(last);
        const QDateTime settledBefore = last.addDays(-30);
        for (qint64 i = 0; i < n; ++i) {
            const int caller = int(rng.bounded(120));
            const QDateTime start = first.addSecs(i * span / n + rng.bounded(5));
            const int seconds = 10 + int(rng.bounded(900));
            const bool onAccount = caller >= 108;
            const QString called = QStringLiteral("0%1").arg(10000000 + rng.bounded(89999999));
            ins.addBindValue(i % 597);
            ins.addBindValue(caller);
            ins.addBindValue(QString::number(8000 + caller));
            ins.addBindValue(onAccount ? QString::number((caller - 108) * 3 + 1 + rng.bounded(3)) : QString(""));
            ins.addBindValue(called);
            ins.addBindValue(onAccount ? QStringLiteral("*") : QString(""));
            ins.addBindValue(start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            ins.addBindValue(start.addSecs(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            ins.addBindValue(seconds);
            ins.addBindValue(weightedClass(rng));
            ins.addBindValue(double(10 + rng.bounded(2000)) / 100.0);
            ins.addBindValue(start < settledBefore ? 1 : 0);
            ins.addBindValue(called);
            if (!ins.exec()) {
                std::fprintf(stderr, "insert: %s\n", qPrintable(ins.lastError().text()));
                return false;
            }
        }
        db.commit();
        say(QStringLiteral("filled %1 records in %2 s").arg(n).arg(t.elapsed() / 1000.0, 0, 'f', 1));
        for (const QString &sql : recreate) {
            if (!exec(q, sql))
                return false;
        }
        say(QStringLiteral("indexes built, %1 s").arg(t.elapsed() / 1000.0, 0, 'f', 1));
        ok = upgradeBillDb(db);
        exec(q, QStringLiteral("PRAGMA journal_mode = WAL"));
        say(QStringLiteral("day summary built, %1 s").arg(t.elapsed() / 1000.0, 0, 'f', 1));
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

qint64 countRows(const QString &path)
{
    ReadOnlyConnection c(path);
    if (!c.isOpen())
        return -1;
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("SELECT max(ID) FROM Bill")) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// Median of Runs timed calls after a warm-up call, in milliseconds.
double median(const std::function<void()> &work)
{
    work();
    std::vector<double> ms;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The plain forward-only query: every row (or the first `limit`) read, every value taken
// out as the grid's rows take them.
qint64 plain(QSqlDatabase &db, const QString &sql, const QVariantList &values, qint64 limit = -1)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        return -1;
    }
    qint64 rows = 0;
    const int columns = q.record().count();
    QVariantList row;
    while ((limit < 0 || rows < limit) && q.next()) {
        row.clear();
        for (int i = 0; i < columns; ++i)
            row.append(q.value(i));
        ++rows;
    }
    return rows;
}

// The condition as first written: no planner hint, no snapshot.
QString asWritten(const ChargeCondition &c)
{
    QString where = c.where;
    where.replace(QStringLiteral("+Acc=''"), QStringLiteral("Acc=''"));
    return where;
}

void report(const QString &goal, double ours, double baseline, double limitMs)
{
    say(QStringLiteral("%1: %2 ms (plain %3 ms, ratio %4) — goal < %5 ms: %6")
            .arg(goal)
            .arg(ours, 0, 'f', 1)
            .arg(baseline, 0, 'f', 1)
            .arg(baseline > 0 ? ours / baseline : 0, 0, 'f', 2)
            .arg(limitMs, 0, 'f', 0)
            .arg(ours < limitMs ? QStringLiteral("met") : QStringLiteral("not met")));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 records = 5000000;
    QString keep;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--records") && i + 1 < args.size())
            records = args[++i].toLongLong();
        else if (args[i] == QLatin1String("--db") && i + 1 < args.size())
            keep = args[++i];
    }

    QTemporaryDir tmp(QStringLiteral("/tmp/bench_charges-XXXXXX"));
    const QString path = keep.isEmpty() ? tmp.path() + QStringLiteral("/Bill.db") : keep;
    if (countRows(path) != records) {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        if (!QFile::copy(TestHome::templateDir() + QStringLiteral("/Bill.db"), path)
            || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner)) {
            std::fprintf(stderr, "cannot copy the template Bill.db from %s\n", qPrintable(TestHome::templateDir()));
            return 1;
        }
        if (!fill(path, records))
            return 1;
    } else {
        say(QStringLiteral("using %1 (%2 records)").arg(path).arg(records));
    }

    ReadOnlyConnection reader(path);
    if (!reader.isOpen()) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(reader.error()));
        return 1;
    }
    QSqlDatabase &db = reader.db();
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT count(*) FROM BillDaySum"));
        q.next();
        say(QStringLiteral("day summary rows: %1").arg(q.value(0).toLongLong()));
    }

    const QDate today = QDate::currentDate();
    using namespace ChargeJobs;

    // 1. One day's records of a caller list.
    {
        ChargeFilter f = ChargeFilter::opening(today.addDays(-100));
        f.callerLines = {QStringLiteral("8001, 8005-8010, 80*")};
        f.paid = true;
        const ChargeCondition c = buildChargeCondition(f);
        qint64 rows = 0;
        const double first = median([&] { rows = firstPage(db, c, {}, FirstScreen).rows.size(); });
        const double all = median([&] {
            Page page = firstPage(db, c, {}, FirstScreen);
            ChargeCondition snap = c;
            snap.maxId = page.maxId;
            rows = page.rows.size();
            while (page.more) {
                const QVariantList &last = page.rows.last();
                page = nextPage(db, snap, {}, {QVariant(), last.value(0).toLongLong()}, ChargeRecordsModel::NextPageSize);
                rows += page.rows.size();
            }
        });
        const QString sql = QStringLiteral("Select * from Bill Where ") + asWritten(c) + QStringLiteral(" order by id");
        qint64 plainRows = 0;
        const double plainFirst = median([&] { plain(db, sql, c.values, FirstScreen); });
        const double plainAll = median([&] { plainRows = plain(db, sql, c.values); });
        say(QStringLiteral("1. one day, \"8001, 8005-8010, 80*\": %1 records (plain %2)").arg(rows).arg(plainRows));
        report(QStringLiteral("   first screen"), first, plainFirst, 50);
        report(QStringLiteral("   all, page by page"), all, plainAll, 50);
    }

    // 2. Per-caller totals of a month.
    {
        ChargeFilter f = ChargeFilter::opening(today.addDays(-60));
        f.end = f.start.addDays(30);
        f.paid = true;
        const ChargeCondition c = buildChargeCondition(f);
        Stats stats;
        const double ours = median([&] { stats = aggregate(db, ChargeSql::Aggregate::PerCaller, c); });
        const QString sql = QStringLiteral("select distinct Caller, Count(Caller) as cnt,Sum(TimeLen) as TimeLen,"
                                           "Sum(Total) as Total from Bill where ")
                            + asWritten(c) + QStringLiteral(" group by Caller");
        const double base = median([&] { plain(db, sql, c.values); });
        say(QStringLiteral("2. per caller, 30 days: %1 callers%2").arg(stats.rows.size()).arg(stats.fromSummary ? QStringLiteral(" (summary)") : QString()));
        report(QStringLiteral("   per-caller totals"), ours, base, 300);
    }

    // 3. First screen without a period, both paid marks.
    {
        ChargeFilter f = ChargeFilter::opening(today);
        f.limitPeriod = false;
        f.paid = true;
        const ChargeCondition c = buildChargeCondition(f);
        const double ours = median([&] { firstPage(db, c, {}, FirstScreen); });
        const QString sql = QStringLiteral("Select * from Bill Where ") + asWritten(c) + QStringLiteral(" order by id");
        const double base = median([&] { plain(db, sql, c.values, FirstScreen); });
        say(QStringLiteral("3. first screen, 不限时段, both paid marks"));
        report(QStringLiteral("   first screen"), ours, base, 100);
    }

    // 4. Per-caller totals over the whole history.
    {
        ChargeFilter f = ChargeFilter::opening(today);
        f.limitPeriod = false;
        f.paid = true;
        ChargeCondition c = buildChargeCondition(f);
        c.maxId = records; // as after a query: the snapshot of what exists
        Stats stats;
        const double ours = median([&] { stats = aggregate(db, ChargeSql::Aggregate::PerCaller, c); });
        qint64 total = 0;
        for (const StatRow &r : stats.rows)
            total += r.count;
        const QString sql = QStringLiteral("select distinct Caller, Count(Caller) as cnt,Sum(TimeLen) as TimeLen,"
                                           "Sum(Total) as Total from Bill where ")
                            + asWritten(c) + QStringLiteral(" group by Caller");
        const double base = median([&] { plain(db, sql, c.values); });
        say(QStringLiteral("4. per caller, whole history: %1 callers, %2 records%3")
                .arg(stats.rows.size())
                .arg(total)
                .arg(stats.fromSummary ? QStringLiteral(" (summary)") : QString()));
        report(QStringLiteral("   per-caller totals"), ours, base, 1000);
    }
    return 0;
}
