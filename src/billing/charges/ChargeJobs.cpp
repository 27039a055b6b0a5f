/*
 * Runs the prepared statements of the call-charge window against Bill.db and turns their rows into
 * pages of records or into statistics rows. forEachRow is the one path by which every statement
 * runs: it attaches any archives, binds the values, streams the rows to a sink, honours
 * cancellation and reports errors to BillHealth. firstPage and nextPage page the records up to a
 * snapshot ID that firstPage records and the caller passes back. aggregate reads per-day summaries
 * when it can and subtracts the records stored after that snapshot, or else aggregates the records
 * themselves, and sortStats puts the result in the asked-for order.
 */
#include "billing/charges/ChargeJobs.h"

#include "billing/BillArchives.h"
#include "billing/BillHealth.h"
#include "billing/charges/ChargeDisplay.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace ChargeJobs {

namespace {

bool isCancelled(const Cancel *cancel)
{
    return cancel && cancel->cancelled();
}

bool prepareAndRun(QSqlQuery &q, const ChargeSql::Statement &s, QString *error)
{
    // Forward-only, because every result is read once from first row to last.
    q.setForwardOnly(true);
    if (!q.prepare(s.sql)) {
        BillHealth::instance().noteError(q.lastError());
        *error = q.lastError().text();
        return false;
    }
    // Values are bound by position, so s.values must follow the order of the '?' marks in s.sql.
    for (const QVariant &v : s.values)
        q.addBindValue(v);
    if (!q.exec()) {
        BillHealth::instance().noteError(q.lastError());
        *error = q.lastError().text();
        return false;
    }
    return true;
}

Page readPage(QSqlDatabase &db, const ChargeSql::Statement &s, int limit, const Cancel *cancel)
{
    Page page;
    // The statement is built with the same limit, so the page never holds more than limit rows. A
    // full page is taken to mean more may follow, even when the next page turns out to be empty.
    page.rows.reserve(limit);
    page.error = forEachRow(db, s, [&](const QVariantList &row) {
        page.rows.append(row);
        return true;
    }, cancel);
    page.cancelled = isCancelled(cancel);
    page.more = page.error.isEmpty() && page.rows.size() >= limit;
    return page;
}

qint64 cents(const QVariant &money)
{
    // llround rounds half away from zero. For example, 0.1 becomes 0.1 × 100 = 10.000000000000002,
    // which rounds to 10 cents.
    return qint64(std::llround(money.toDouble() * 100.0));
}

QString rowKey(const StatRow &r)
{
    // The separator keeps the caller and class apart, so caller "80" with class 12 and caller
    // "801" with class 2 get different keys.
    return r.caller + QLatin1Char('\x1f') + QString::number(r.cls);
}

bool readStats(QSqlDatabase &db, ChargeSql::Aggregate kind, const ChargeSql::Statement &s, bool amountsInCents,
               QList<StatRow> &rows, QString *error, const Cancel *cancel)
{
    *error = forEachRow(db, s, [&](const QVariantList &v) {
        StatRow r;
        int i = 0;
        // The column layout follows the kind. PerCallerClass reads caller, class, count, seconds
        // and amount. PerCaller leaves out the class and PerClass leaves out the caller.
        if (kind != ChargeSql::Aggregate::PerClass)
            r.caller = v.value(i++).toString();
        if (kind != ChargeSql::Aggregate::PerCaller)
            r.cls = v.value(i++).toInt();
        r.count = v.value(i++).toLongLong();
        r.seconds = v.value(i++).toLongLong();
        // Summary amounts are already whole cents, while amounts aggregated from Bill are money
        // and are converted here.
        r.cents = amountsInCents ? v.value(i).toLongLong() : cents(v.value(i));
        rows.append(r);
        return true;
    }, cancel);
    return error->isEmpty();
}

void sortStats(QList<StatRow> &rows, ChargeSql::Aggregate kind, const StatsOrder &order)
{
    const auto keyLess = [kind](const StatRow &a, const StatRow &b) {
        if (kind == ChargeSql::Aggregate::PerClass)
            return a.cls < b.cls;
        if (a.caller != b.caller)
            return a.caller < b.caller;
        return a.cls < b.cls;
    };
    const auto less = [&](const StatRow &a, const StatRow &b) {
        // Columns 1 to 3 sort by count, seconds and cents. Any other column falls back to the key
        // order.
        switch (order.column) {
        case 1: return a.count < b.count;
        case 2: return a.seconds < b.seconds;
        case 3: return a.cents < b.cents;
        default: return keyLess(a, b);
        }
    };
    // The key sort comes first, and both sorts are stable, so rows tied on the chosen column stay
    // in caller and class order. Column 0 with descending set reverses the key order.
    std::stable_sort(rows.begin(), rows.end(), keyLess);
    if (order.column > 0 || order.descending) {
        std::stable_sort(rows.begin(), rows.end(), [&](const StatRow &a, const StatRow &b) {
            return order.descending ? less(b, a) : less(a, b);
        });
    }
}

} // namespace

QString forEachRow(QSqlDatabase &db, const ChargeSql::Statement &s, const std::function<bool(const QVariantList &)> &sink,
                   const Cancel *cancel)
{
    QString error;
    // Archives are attached only when the statement names them. A failure to attach returns before
    // anything runs.
    if (s.archives && !BillArchives::use(db, *s.archives, &error))
        return error;
    QSqlQuery q(db);
    if (!prepareAndRun(q, s, &error))
        return error;
    const int columns = q.record().count();
    QVariantList row;
    while (q.next()) {
        // The same list is refilled for each row, so a sink that keeps rows must copy them, as
        // readPage does by appending.
        row.clear();
        for (int i = 0; i < columns; ++i)
            row.append(q.value(i));
        // A sink returning false ends the read early. The maxId lookup in firstPage uses this to
        // take the first row only.
        if (!sink(row))
            break;
        if (isCancelled(cancel))
            break;
    }
    // An interrupted statement ends as if it had no more rows; its error tells.
    if (q.lastError().isValid() && !isCancelled(cancel)) {
        BillHealth::instance().noteError(q.lastError());
        return q.lastError().text();
    }
    return QString();
}

Page firstPage(QSqlDatabase &db, const ChargeCondition &c, const ChargeSql::RecordsOrder &order, int limit,
               const Cancel *cancel)
{
    // The archives first: nothing can be attached inside a transaction.
    QString error;
    if (!BillArchives::use(db, c.archives, &error)) {
        Page failed;
        failed.error = error;
        return failed;
    }
    // One read transaction: the snapshot and the page see the same records. A condition
    // that has its snapshot already (sorting again) keeps it.
    const bool inTransaction = db.transaction();
    qint64 maxId = c.maxId;
    if (maxId < 0) {
        // Without a snapshot yet, the current largest ID is read inside the same transaction that
        // reads the page.
        error = forEachRow(db, ChargeSql::maxId(), [&](const QVariantList &row) {
            maxId = row.value(0).toLongLong();
            return false;
        });
    }
    Page page;
    if (!error.isEmpty()) {
        page.error = error;
    } else {
        // The snapshot goes into a copy, so the caller's condition keeps its own maxId. The ID
        // comes back in page.maxId for nextPage and later sorts.
        ChargeCondition snap = c;
        snap.maxId = maxId;
        page = readPage(db, ChargeSql::recordsPage(snap, order, nullptr, limit), limit, cancel);
        page.maxId = maxId;
    }
    // Committed only when this call opened the transaction. If transaction() failed, the reads ran
    // without one.
    if (inTransaction)
        db.commit();
    return page;
}

Page nextPage(QSqlDatabase &db, const ChargeCondition &c, const ChargeSql::RecordsOrder &order,
              const ChargeSql::PageKey &after, int limit, const Cancel *cancel)
{
    // No transaction: the snapshot ID carried in c keeps records stored since the first page out
    // of this page.
    Page page = readPage(db, ChargeSql::recordsPage(c, order, &after, limit), limit, cancel);
    page.maxId = c.maxId;
    return page;
}

bool prefersSummary(const ChargeCondition &c)
{
    // The summary holds a day's records of a caller, class and account in one row: a few
    // thousand rows a day against the records themselves. With the archives the records
    // are read: a record being moved is in both files' summaries for a moment, while the
    // view over the records counts it once.
    return c.valid && c.summarizable && c.archives.isEmpty();
}

Stats aggregate(QSqlDatabase &db, ChargeSql::Aggregate kind, const ChargeCondition &c, const StatsOrder &order,
                const Cancel *cancel)
{
    Stats stats;
    if (QString error; !BillArchives::use(db, c.archives, &error)) {
        stats.error = error;
        return stats;
    }
    if (prefersSummary(c)) {
        // The summary holds every record, also those stored after the snapshot: take those
        // off again (few, found by ID).
        const bool inTransaction = db.transaction();
        QList<StatRow> rows;
        QString error;
        bool ok = readStats(db, kind, ChargeSql::aggregateFromSummary(kind, c), true, rows, &error, cancel);
        QList<StatRow> later;
        // With no snapshot (maxId < 0), the summary is taken as it stands.
        if (ok && c.maxId >= 0) {
            ChargeCondition newer = c;
            newer.maxId = -1;
            // Clearing maxId first lets this query count every record above the snapshot, not only
            // those below it.
            newer = newer.with(QStringLiteral("ID > ?"), {c.maxId});
            ok = readStats(db, kind, ChargeSql::aggregate(kind, newer), false, later, &error, cancel);
        }
        if (inTransaction)
            db.commit();
        if (ok) {
            QHash<QString, qsizetype> index;
            for (qsizetype i = 0; i < rows.size(); ++i)
                index.insert(rowKey(rows.at(i)), i);
            for (const StatRow &l : later) {
                const auto it = index.constFind(rowKey(l));
                // A later group with no summary row has nothing to subtract from and is skipped.
                if (it == index.constEnd())
                    continue;
                StatRow &r = rows[*it];
                r.count -= l.count;
                r.seconds -= l.seconds;
                r.cents -= l.cents;
            }
            // For example, a summary row of 10 calls with 2 stored after the snapshot leaves 8. If
            // all 10 came later, the row drops out.
            rows.erase(std::remove_if(rows.begin(), rows.end(), [](const StatRow &r) { return r.count <= 0; }),
                       rows.end());
            stats.rows = rows;
            stats.fromSummary = true;
        } else if (isCancelled(cancel)) {
            stats.cancelled = true;
            return stats;
        }
        // A database without the summary (never opened by the program since) reads Bill.
    }
    if (!stats.fromSummary) {
        QString error;
        if (!readStats(db, kind, ChargeSql::aggregate(kind, c), false, stats.rows, &error, cancel))
            stats.error = error;
    }
    // Both paths end here, and the rows are sorted in the asked-for order.
    stats.cancelled = isCancelled(cancel);
    sortStats(stats.rows, kind, order);
    return stats;
}

} // namespace ChargeJobs
