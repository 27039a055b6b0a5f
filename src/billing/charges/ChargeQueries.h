#pragma once

#include "billing/charges/ChargeCondition.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// The statements of the call-charge queries. Every value is bound; column names come from
// BillField and the constants here.
//
// The records grid is fetched a page at a time by key in the query's own order, never by
// OFFSET: in ID order the next page is "... and ID > ?"; sorted by a column c it is
// "(c, ID) > (?, ?)" (or "<" descending), so each page is one index range.
namespace ChargeSql {

struct Statement
{
    QString sql;
    QVariantList values;
    // The archive files the statement's connection has to show (a statement built from a
    // condition carries the condition's list, empty or not); unset: as the connection is.
    std::optional<QStringList> archives;
};

// The order of the records grid: by ID, or by one field with ID breaking ties.
struct RecordsOrder
{
    int field = -1;          // a BillField; -1 is ID order
    bool descending = false;
    bool byId() const { return field < 0; }
};

// The key of the last row of a page: (sort value, ID).
struct PageKey
{
    QVariant value;
    qint64 id = 0;
};

// Every field of the records query in Bill's column order (BillField); with gridFields
// only those the records grid shows (the others NULL).
Statement records(const ChargeCondition &c, const RecordsOrder &order = {}, bool gridFields = false);
// One page of the grid: the rows after `after` (the first page when null), at most limit
// rows, the grid's fields.
Statement recordsPage(const ChargeCondition &c, const RecordsOrder &order, const PageKey *after, int limit);

// The highest ID in Bill (0 when empty): the snapshot a query shows.
Statement maxId();

// The aggregate queries: per caller (Caller, cnt, TimeLen, Total), per class (TShCls, ...)
// and per caller and class (Caller, TShCls, ...), the last ordered by Caller, TShCls.
enum class Aggregate { PerCaller, PerClass, PerCallerClass };
Statement aggregate(Aggregate kind, const ChargeCondition &c);

// The same sums from the per-day summary BillDaySum: the amounts there are hundredths
// (column 3 is the sum of Cents). Only for conditions whose summaryWhere is set.
Statement aggregateFromSummary(Aggregate kind, const ChargeCondition &c);

} // namespace ChargeSql
