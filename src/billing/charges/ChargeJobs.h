#pragma once

#include "billing/charges/BillReader.h"
#include "billing/charges/ChargeQueries.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>

// The reading work of the call-charge window, run on a BillReader's connection (or any
// read connection: the command-line export runs them directly). Each returns its rows or
// an error text; none writes.
namespace ChargeJobs {

using Cancel = BillReader::Cancel;

// A page of the records grid; rows hold the fields in BillField order.
struct Page
{
    QString error;
    QList<QVariantList> rows;
    bool more = false;   // a further page may follow
    qint64 maxId = -1;   // the snapshot, set by firstPage
    bool cancelled = false;
};

// The query's snapshot (the highest ID, unless c has one) and its first page, read in one
// transaction, so that every later page, sum and settlement covers exactly the records
// this page saw.
Page firstPage(QSqlDatabase &db, const ChargeCondition &c, const ChargeSql::RecordsOrder &order, int limit,
               const Cancel *cancel = nullptr);
// The page after key, within c's snapshot.
Page nextPage(QSqlDatabase &db, const ChargeCondition &c, const ChargeSql::RecordsOrder &order,
              const ChargeSql::PageKey &after, int limit, const Cancel *cancel = nullptr);

// One row of an aggregate: key(s), count, seconds, amount in hundredths.
struct StatRow
{
    QString caller;
    int cls = -1;
    qint64 count = 0;
    qint64 seconds = 0;
    qint64 cents = 0;
};

struct Stats
{
    QString error;
    QList<StatRow> rows;
    bool fromSummary = false;
    bool cancelled = false;
};

// Column order of the aggregate grids: 0 key, 1 count, 2 time, 3 amount.
struct StatsOrder
{
    int column = -1; // -1: key order
    bool descending = false;
};

// The aggregate over c (with its snapshot). Read from the per-day summary when the
// condition allows it, less the records stored after the snapshot; else from Bill. Rows
// come sorted by order.
Stats aggregate(QSqlDatabase &db, ChargeSql::Aggregate kind, const ChargeCondition &c, const StatsOrder &order = {},
                const Cancel *cancel = nullptr);

// Whether aggregate() would read the summary for c.
bool prefersSummary(const ChargeCondition &c);

// Runs the statement forward-only and hands every row to sink until it returns false.
// Returns an error text, empty on success; "cancelled" state via cancel.
QString forEachRow(QSqlDatabase &db, const ChargeSql::Statement &s, const std::function<bool(const QVariantList &)> &sink,
                   const Cancel *cancel = nullptr);

} // namespace ChargeJobs
