/*
 * Builds the SQL statements (text, bound values and archive files) for the charge queries from a
 * condition. It covers whole record lists, keyset pages, the highest ID, and per-key sums read
 * either from Bill or from the daily sums in BillDaySum. Every order ends with ID, so each row has
 * a unique position, and pages rely on that.
 */
#include "billing/charges/ChargeQueries.h"

#include "billing/charges/ChargeDisplay.h"

namespace ChargeSql {

namespace {

QString whereClause(const QString &where)
{
    // An empty condition adds no WHERE at all.
    return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
}

QString orderColumn(const RecordsOrder &order)
{
    return QLatin1String(BillField::name(order.field));
}

} // namespace

Statement records(const ChargeCondition &c, const RecordsOrder &order, bool gridFields)
{
    Statement s;
    s.sql = QStringLiteral("SELECT ") + (gridFields ? BillField::gridSelectList() : BillField::selectList())
            + QStringLiteral(" FROM Bill")
            + whereClause(c.billWhere());
    s.values = c.billValues();
    s.archives = c.archives;
    if (order.byId()) {
        s.sql += QStringLiteral(" ORDER BY ID");
    } else {
        const QString dir = order.descending ? QStringLiteral(" DESC") : QString();
        // ID breaks ties in the same direction. Example: ORDER BY Total DESC, ID DESC.
        s.sql += QStringLiteral(" ORDER BY ") + orderColumn(order) + dir + QStringLiteral(", ID") + dir;
    }
    return s;
}

Statement recordsPage(const ChargeCondition &c, const RecordsOrder &order, const PageKey *after, int limit)
{
    ChargeCondition paged = c;
    if (after) {
        if (order.byId()) {
            // Pages in ID order continue with ID greater than the last ID shown.
            paged = c.with(c.idTerm(QStringLiteral(">")), {after->id});
        } else {
            const QString cmp = order.descending ? QStringLiteral("<") : QStringLiteral(">");
            // The row-value comparison follows the sort direction, so rows with a tied value
            // continue by ID. Example: descending by Total gives (Total, ID) < (3.50, 512).
            paged = c.with(QStringLiteral("(%1, ID) %2 (?, ?)").arg(orderColumn(order), cmp), {after->value, after->id});
        }
        // maxId is set from c again so that the page stays within the query's snapshot.
        paged.maxId = c.maxId;
    }
    Statement s = records(paged, order, true);
    s.sql += QStringLiteral(" LIMIT ?");
    // The limit is bound last, after the condition's values, matching the placeholder appended at
    // the end.
    s.values.append(limit);
    return s;
}

Statement maxId()
{
    // On an empty Bill, coalesce gives 0 instead of NULL.
    return {QStringLiteral("SELECT coalesce(max(ID), 0) FROM Bill"), {}, std::nullopt};
}

Statement aggregate(Aggregate kind, const ChargeCondition &c)
{
    QString keys;
    QString groups;
    switch (kind) {
    case Aggregate::PerCaller: keys = QStringLiteral("Caller"); break;
    case Aggregate::PerClass: keys = QStringLiteral("TShCls"); break;
    case Aggregate::PerCallerClass: keys = QStringLiteral("Caller, TShCls"); break;
    }
    // "+": grouping along an index of the key would read every record through it; the
    // condition picks the records, the few groups are then sorted.
    groups = QStringLiteral("+") + keys;
    // Unary plus on each key: "Caller, TShCls" becomes "+Caller, +TShCls".
    groups.replace(QStringLiteral(", "), QStringLiteral(", +"));
    Statement s;
    s.sql = QStringLiteral("SELECT %1, count(Caller) AS cnt, sum(TimeLen) AS TimeLen, sum(Total) AS Total FROM Bill")
                .arg(keys)
            + whereClause(c.billWhere()) + QStringLiteral(" GROUP BY ") + groups;
    if (kind == Aggregate::PerCallerClass)
        s.sql += QStringLiteral(" ORDER BY Caller, TShCls");
    s.values = c.billValues();
    s.archives = c.archives;
    return s;
}

Statement aggregateFromSummary(Aggregate kind, const ChargeCondition &c)
{
    QString keys;
    switch (kind) {
    case Aggregate::PerCaller: keys = QStringLiteral("Caller"); break;
    case Aggregate::PerClass: keys = QStringLiteral("TShCls"); break;
    case Aggregate::PerCallerClass: keys = QStringLiteral("Caller, TShCls"); break;
    }
    Statement s;
    // The counts, durations and cents already summed per day are added up again per key.
    s.sql = QStringLiteral("SELECT %1, sum(Cnt), sum(TimeLen), sum(Cents) FROM BillDaySum").arg(keys)
            + whereClause(c.summaryWhere) + QStringLiteral(" GROUP BY ") + keys;
    if (kind == Aggregate::PerCallerClass)
        s.sql += QStringLiteral(" ORDER BY Caller, TShCls");
    s.values = c.summaryValues;
    s.archives = c.archives;
    return s;
}

} // namespace ChargeSql
