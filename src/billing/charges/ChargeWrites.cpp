#include "billing/charges/ChargeWrites.h"

#include <QSqlError>
#include <QSqlQuery>

namespace ChargeWrites {

namespace {

Outcome failure(const QSqlQuery &q)
{
    Outcome o;
    o.error = q.lastError().text();
    return o;
}

bool execBound(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    if (!q.prepare(sql))
        return false;
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

// The number used for the destination lookup of a stored record.
QString lookupNumber(const QString &calledRaw, const QString &recver)
{
    return calledRaw.isEmpty() ? recver : calledRaw;
}

constexpr int ProgressStep = 500;

} // namespace

Outcome settle(QSqlDatabase db, const ChargeCondition &c, SettleMode mode)
{
    Outcome o;
    if (!c.valid || c.maxId < 0) {
        o.error = QStringLiteral("no query to settle");
        return o;
    }
    QSqlQuery q(db);
    const QString sql = mode == SettleMode::Keep
                            ? QStringLiteral("UPDATE Bill SET Paid = 1 WHERE ") + c.billWhere()
                                  + QStringLiteral(" and Paid <> 1")
                            : QStringLiteral("DELETE FROM Bill WHERE ") + c.billWhere();
    if (!execBound(q, sql, c.billValues()))
        return failure(q);
    o.ok = true;
    o.rows = q.numRowsAffected();
    return o;
}

Outcome setPaid(QSqlDatabase db, qint64 id, bool paid)
{
    QSqlQuery q(db);
    if (!execBound(q, QStringLiteral("UPDATE Bill SET Paid = ? WHERE ID = ? AND Paid <> ?"),
                   {paid ? 1 : 0, id, paid ? 1 : 0}))
        return failure(q);
    Outcome o;
    o.ok = true;
    o.rows = q.numRowsAffected();
    return o;
}

QList<ClassChange> classChanges(QSqlDatabase db, const ChargeCondition &c, const Lookup &lookup,
                                const std::function<bool()> &cancelled, QString *error, const Progress &progress)
{
    QList<ClassChange> changes;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString where = c.billWhere();
    const QString sql = QStringLiteral("SELECT ID, CalledRaw, Recver, Dest, TShCls FROM Bill")
                        + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)
                        + QStringLiteral(" ORDER BY ID");
    if (!execBound(q, sql, c.billValues())) {
        if (error)
            *error = q.lastError().text();
        return {};
    }
    qint64 seen = 0;
    while (q.next()) {
        if (cancelled && cancelled())
            return {};
        const Destination d = lookup(lookupNumber(q.value(1).toString(), q.value(2).toString()));
        const QString oldDest = q.value(3).toString();
        const int oldClass = q.value(4).toInt();
        if (d.name != oldDest || d.callClass != oldClass)
            changes.append({q.value(0).toLongLong(), oldDest, oldClass, d.name, d.callClass});
        if (progress && ++seen % ProgressStep == 0)
            progress(seen, -1);
    }
    if (q.lastError().isValid() && error)
        *error = q.lastError().text();
    return changes;
}

Outcome applyClassChanges(QSqlDatabase db, const QList<ClassChange> &changes, const Progress &progress,
                          const std::function<bool()> &cancelled)
{
    Outcome o;
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("UPDATE Bill SET Dest = ?, TShCls = ? WHERE ID = ? AND Dest = ? AND TShCls = ?")))
        return failure(q);
    const qint64 total = changes.size();
    qint64 done = 0;
    for (const ClassChange &ch : changes) {
        if (cancelled && cancelled()) {
            o.cancelled = true;
            return o;
        }
        q.addBindValue(ch.dest);
        q.addBindValue(ch.callClass);
        q.addBindValue(ch.id);
        q.addBindValue(ch.oldDest);
        q.addBindValue(ch.oldClass);
        if (!q.exec())
            return failure(q);
        o.rows += q.numRowsAffected();
        if (progress && (++done % ProgressStep == 0 || done == total))
            progress(done, total);
    }
    o.ok = true;
    return o;
}

} // namespace ChargeWrites
