/*
 * Lists the log kinds from UserRight, runs filtered reads of Log and deletes old entries. query
 * checks the operator and the date range before touching the database, builds its statement from
 * fixed clauses only, and binds every typed value, text filters as escaped LIKE prefixes. The two
 * date bounds are stored date-time texts from DbTime::text and are compared as texts, both in C++
 * and in SQL.
 */
#include "operators/OperationLogQuery.h"

#include "core/Database.h"
#include "core/TimeHelpers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

namespace OperationLogQuery {

QList<LogKind> loadKinds(bool *ok)
{
    QList<LogKind> kinds;
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral(
        "SELECT UserKey, RightName, RightNameEng FROM UserRight "
        "WHERE (UserKey > 60 AND RightGrp <> 'Z' AND RightGrp <> '0') OR RightGrp = 'L' "
        "ORDER BY UserKey LIMIT ?"));
    q.addBindValue(MaxKinds);
    // On failure kinds stays empty and ok is false, so a caller can tell an empty list from a
    // failed read.
    const bool ran = q.exec();
    if (!ran)
        qWarning("log kinds: %s", qPrintable(q.lastError().text()));
    while (ran && q.next())
        kinds.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    if (ok)
        *ok = ran;
    return kinds;
}

QString likePrefix(const QString &text)
{
    QString pattern;
    pattern.reserve(text.size() + 1);
    // Each wildcard or escape character gets a backslash before it, then one "%" is appended:
    // "a_b" becomes "a\_b%", and "50%" becomes "50\%%".
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            pattern.append(QLatin1Char('\\'));
        pattern.append(c);
    }
    pattern.append(QLatin1Char('%'));
    return pattern;
}

QString firstBound(const QDate &firstDay)
{
    return firstDay.isValid() ? DbTime::text(firstDay.startOfDay()) : QString();
}

QString endBound(const QDate &lastDay)
{
    // The bound is exclusive, the start of the following day, so an entry at any time on the last
    // day still matches.
    return lastDay.isValid() ? DbTime::text(lastDay.addDays(1).startOfDay()) : QString();
}

Outcome query(const LogFilter &filter, QList<LogEntry> &rows)
{
    const QString op = filter.op.trimmed();
    if (op.isEmpty())
        return Outcome::NoOperator;
    const QString from = firstBound(filter.firstDay);
    const QString until = endBound(filter.lastDay);
    // An invalid date gives an empty bound and is refused here. A first day after the last day
    // fails the text comparison, while a single day passes because until is the next day's start.
    if (from.isEmpty() || until.isEmpty() || !(from < until))
        return Outcome::BadRange;
    const QString code = filter.code.trimmed();

    QString sql = QStringLiteral(
        "SELECT L.Id, L.indate, L.op, L.pcname, L.lb, COALESCE(R.RightName, ''), L.Boylb, L.zt, L.\"index\", "
        "L.bezh, L.msg, L.aCode, L.aFore "
        "FROM Log L LEFT JOIN UserRight R ON R.UserKey = L.lb "
        "WHERE L.op LIKE ? ESCAPE '\\' AND L.indate >= ? AND L.indate < ?");
    // The optional clauses are appended in the same order in which their values are bound below;
    // changing one order without the other shifts the bound values.
    if (filter.kind)
        sql += QStringLiteral(" AND L.lb = ?");
    if (!code.isEmpty())
        sql += QStringLiteral(" AND L.aCode LIKE ? ESCAPE '\\'");
    // Id breaks ties between entries that share a timestamp, so their order stays the same from
    // one run to the next.
    sql += QStringLiteral(" ORDER BY L.indate, L.Id");

    QSqlQuery q(Db::switchDb());
    q.prepare(sql);
    q.addBindValue(likePrefix(op));
    q.addBindValue(from);
    q.addBindValue(until);
    if (filter.kind)
        q.addBindValue(*filter.kind);
    if (!code.isEmpty())
        q.addBindValue(likePrefix(code));
    if (!q.exec()) {
        qWarning("log query: %s", qPrintable(q.lastError().text()));
        return Outcome::DatabaseError;
    }
    // Results are gathered in a local list and assigned at the end, so rows is left untouched on
    // every early return.
    QList<LogEntry> found;
    while (q.next()) {
        LogEntry e;
        e.id = q.value(0).toLongLong();
        e.indate = q.value(1).toString();
        e.op = q.value(2).toString();
        e.pcname = q.value(3).toString();
        e.kind = q.value(4).toInt();
        // The LEFT JOIN with COALESCE gives an empty name to an entry whose lb has no UserRight
        // row, instead of dropping the entry.
        e.kindName = q.value(5).toString();
        e.subKind = q.value(6).toInt();
        e.state = q.value(7).toInt();
        e.index = q.value(8).toInt();
        e.description = q.value(9).toString();
        e.command = q.value(10).toString();
        e.code = q.value(11).toString();
        e.amount = q.value(12).toDouble();
        found.append(e);
    }
    rows = found;
    return Outcome::Ok;
}

bool deleteOlderThan(int days, const QDateTime &now)
{
    // days = 0 deletes everything written before now; days = 30 deletes what is older than 30 days
    // before now.
    if (days < 0 || days > MaxPruneDays || !now.isValid())
        return false;
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("DELETE FROM Log WHERE indate < ?"));
    q.addBindValue(DbTime::text(now.addDays(-days)));
    if (!q.exec()) {
        qWarning("log delete: %s", qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

} // namespace OperationLogQuery
