/*
 * Looks extensions up in the InsideExt table, mapping an index CsIndex in 0–119 to its number
 * CsCode and back. An out-of-range index, an empty number, a failed query or a missing row gives
 * an empty string or -1.
 */
#include "params/TableExtensionDirectory.h"

#include "core/Database.h"

#include <QSqlQuery>

QString TableExtensionDirectory::flexibleNumber(int physical) const
{
    if (physical < 0 || physical > 119)
        return QString();
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT CsCode FROM InsideExt WHERE CsIndex = ?"));
    q.addBindValue(physical);
    if (!q.exec() || !q.next())
        return QString();
    return q.value(0).toString();
}

int TableExtensionDirectory::findByFlexible(const QString &flexible) const
{
    if (flexible.isEmpty())
        return -1;
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral(
        "SELECT CsIndex FROM InsideExt WHERE CsCode = ? AND CsIndex BETWEEN 0 AND 119 ORDER BY CsIndex LIMIT 1"));
    q.addBindValue(flexible);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}
