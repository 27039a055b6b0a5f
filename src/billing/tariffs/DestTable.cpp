/*
 * Runs the SQL on Dest and Type through the switch database and maps the results to DestRow and
 * CallType. Every value is bound to a prepared statement; exec logs a failure, and load and types
 * then return nullopt. insert calls DestinationTableChanged after it succeeds, update and remove
 * after every attempt. The grid captions and the prefix checks are defined here too.
 */
#include "billing/tariffs/DestTable.h"

#include "billing/DestinationLookup.h"
#include "core/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtDebug>

namespace DestColumns {

QString caption(int column)
{
    switch (column) {
    case Pre: return QStringLiteral("字头");
    case Dest: return QStringLiteral("地名");
    case Type: return QStringLiteral("类型");
    case TypeName: return QStringLiteral("字头类型");
    default: return {};
    }
}

} // namespace DestColumns

namespace DestTable {

namespace {

QString text(const QString &s)
{
    // A null string is turned into an empty one before it is bound.
    return s.isNull() ? QStringLiteral("") : s;
}

bool exec(QSqlQuery &q, const char *what)
{
    if (q.exec())
        return true;
    qWarning("Dest %s: %s", what, qPrintable(q.lastError().text()));
    return false;
}

QString orderColumn(int column)
{
    // Only these fixed column names ever reach the ORDER BY text; any other number gives an empty
    // string, which load turns into CsId order.
    switch (column) {
    case DestColumns::Pre: return QStringLiteral("d.csPre");
    case DestColumns::Dest: return QStringLiteral("d.csDest");
    case DestColumns::Type: return QStringLiteral("d.csType");
    // The class name comes from the joined Type table.
    case DestColumns::TypeName: return QStringLiteral("t.CSMINC");
    default: return {};
    }
}

} // namespace

bool isDefaultPrefix(const QString &prefix)
{
    static const QStringList defaults = {
        QStringLiteral("A"),  QStringLiteral("B"),  QStringLiteral("C"), QStringLiteral("C1"), QStringLiteral("C2"),
        QStringLiteral("C3"), QStringLiteral("C4"), QStringLiteral("0"), QStringLiteral("00"),
    };
    // Matching is exact and case-sensitive, so "a" or " 0" is no default prefix.
    return defaults.contains(prefix);
}

bool isValidPrefix(const QString &prefix)
{
    // Length counts QChar units: an 11-digit prefix is too long.
    if (prefix.isEmpty() || prefix.size() > PrefixLength)
        return false;
    for (const QChar c : prefix) {
        // Any blank or unprintable character anywhere makes the prefix invalid.
        if (c.isSpace() || !c.isPrint())
            return false;
    }
    return true;
}

std::optional<QList<DestRow>> load(int callClass, int sortColumn, Qt::SortOrder order)
{
    const QString direction = order == Qt::DescendingOrder ? QStringLiteral(" DESC") : QString();
    const QString column = orderColumn(sortColumn);
    // CsId breaks ties; e.g. sorting by Dest descending gives "d.csDest DESC, d.CsId".
    const QString orderBy = column.isEmpty() ? QStringLiteral("d.CsId") + direction
                                             : column + direction + QStringLiteral(", d.CsId");
    QSqlQuery q(Db::switchDb());
    q.setForwardOnly(true);
    // The LEFT JOIN keeps rows whose class has no Type row, and their typeName comes back empty;
    // the WHERE clause exists only when a class is given, and its value is then bound.
    q.prepare(QStringLiteral("SELECT d.CsId, d.csPre, d.csDest, d.csType, t.CSMINC FROM Dest d "
                             "LEFT JOIN Type t ON t.CSTYPE = d.csType%1 ORDER BY %2")
                  .arg(callClass >= 0 ? QStringLiteral(" WHERE d.csType = ?") : QString(), orderBy));
    if (callClass >= 0)
        q.addBindValue(callClass);
    if (!exec(q, "select"))
        return std::nullopt;
    QList<DestRow> rows;
    while (q.next()) {
        DestRow r;
        r.csId = q.value(0).toInt();
        r.csPre = q.value(1).toString();
        r.csDest = q.value(2).toString();
        r.csType = q.value(3).toInt();
        r.typeName = q.value(4).toString();
        rows.append(r);
    }
    return rows;
}

std::optional<QList<CallType>> types()
{
    QSqlQuery q(Db::switchDb());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT CSTYPE, CSMINC FROM Type ORDER BY CSTYPE"));
    if (!exec(q, "types"))
        return std::nullopt;
    QList<CallType> list;
    while (q.next())
        list.append(CallType{q.value(0).toInt(), q.value(1).toString()});
    return list;
}

std::optional<int> insert(const DestRow &row)
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("INSERT INTO Dest (csPre, csDest, csType) VALUES (?, ?, ?)"));
    q.addBindValue(text(row.csPre));
    q.addBindValue(text(row.csDest));
    q.addBindValue(row.csType);
    if (!exec(q, "insert"))
        return std::nullopt;
    DestinationTableChanged();
    const QVariant id = q.lastInsertId();
    return id.isValid() ? std::optional<int>(id.toInt()) : std::nullopt;
}

bool update(const DestRow &row)
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("UPDATE Dest SET csPre = ?, csDest = ?, csType = ? WHERE CsId = ?"));
    q.addBindValue(text(row.csPre));
    q.addBindValue(text(row.csDest));
    q.addBindValue(row.csType);
    q.addBindValue(row.csId);
    // Success needs exactly one affected row, so a CsId that is no longer stored gives false.
    const bool ok = exec(q, "update") && q.numRowsAffected() == 1;
    DestinationTableChanged();
    return ok;
}

bool remove(int csId)
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("DELETE FROM Dest WHERE CsId = ?"));
    q.addBindValue(csId);
    // As with update, a CsId that matches no row gives false.
    const bool ok = exec(q, "delete") && q.numRowsAffected() == 1;
    DestinationTableChanged();
    return ok;
}

} // namespace DestTable
