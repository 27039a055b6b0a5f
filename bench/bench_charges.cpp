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

#include "BenchGoals.h"
#include "BillFill.h"
#include "TestHome.h"

#include "billing/BillSchema.h"
#include "billing/charges/BillReader.h"
#include "billing/charges/ChargeJobs.h"
#include "billing/charges/ChargeModels.h"

#include <QCoreApplication>
#include <QDir>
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

// The goals, in the order they are measured.
const QString GoalDayFirst = QStringLiteral("charges: one day of a caller list, first screen < 50 ms");
const QString GoalDayAll = QStringLiteral("charges: one day of a caller list, all pages < 50 ms");
const QString GoalMonth = QStringLiteral("charges: per-caller totals of a month < 300 ms");
const QString GoalNoPeriod = QStringLiteral("charges: first screen without a period, both paid marks < 100 ms");
const QString GoalHistory = QStringLiteral("charges: per-caller totals of the whole history < 1000 ms");

void report(const QString &what, const QString &goal, double ours, double baseline, double limitMs)
{
    say(QStringLiteral("%1: %2 ms (plain %3 ms, ratio %4)")
            .arg(what)
            .arg(ours, 0, 'f', 1)
            .arg(baseline, 0, 'f', 1)
            .arg(baseline > 0 ? ours / baseline : 0, 0, 'f', 2));
    BenchGoals::report(goal, QStringLiteral("%1 ms").arg(ours, 0, 'f', 1), ours < limitMs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (BenchGoals::listed(args, {GoalDayFirst, GoalDayAll, GoalMonth, GoalNoPeriod, GoalHistory}))
        return 0;
    const qint64 records = BenchGoals::option(args, QStringLiteral("--records"), QStringLiteral("5000000")).toLongLong();
    const QString keep = BenchGoals::option(args, QStringLiteral("--db"));

    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/bench_charges-XXXXXX"));
    const QString path = keep.isEmpty() ? tmp.path() + QStringLiteral("/Bill.db") : keep;
    if (!BillFill::ensureFilled(path, TestHome::templateDir() + QStringLiteral("/Bill.db"), records))
        return 1;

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
        report(QStringLiteral("   first screen"), GoalDayFirst, first, plainFirst, 50);
        report(QStringLiteral("   all, page by page"), GoalDayAll, all, plainAll, 50);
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
        report(QStringLiteral("   per-caller totals"), GoalMonth, ours, base, 300);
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
        report(QStringLiteral("   first screen"), GoalNoPeriod, ours, base, 100);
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
        report(QStringLiteral("   per-caller totals"), GoalHistory, ours, base, 1000);
    }
    return 0;
}
