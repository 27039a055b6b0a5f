/*
 * Holds the write operations on Bill.db: settling by condition or by IDs, undoing a kept
 * settlement, setting one paid mark and re-classifying records. Each runs on the connection it is
 * given and expects the caller to wrap it in a transaction. Most first write a BillChanges entry
 * listing the IDs they will touch, run the change, and compare the affected row count with the
 * listed count. A mismatch, or any failed step, returns without ok, so the transaction can be
 * rolled back. Query errors are also reported to BillHealth.
 */
#include "billing/charges/ChargeWrites.h"

#include "billing/BillHealth.h"

#include <QSqlError>
#include <QSqlQuery>

namespace ChargeWrites {

namespace {

// Reports the error to BillHealth and returns an outcome carrying the query's error text.
Outcome failure(const QSqlQuery &q)
{
    BillHealth::instance().noteError(q.lastError());
    Outcome o;
    o.error = q.lastError().text();
    return o;
}

// Values are bound by position in list order. A false result leaves the error in q for failure().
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

// Progress is reported once every this many rows.
constexpr int ProgressStep = 500;

} // namespace

Outcome settle(QSqlDatabase db, const ChargeCondition &c, SettleMode mode, const BillChanges::Stamp &stamp)
{
    Outcome o;
    // An invalid condition, or one with a negative maxId, is refused before anything is written.
    if (!c.valid || c.maxId < 0) {
        o.error = QStringLiteral("no query to settle");
        return o;
    }
    const bool keep = mode == SettleMode::Keep;
    // In Keep mode, records already marked paid are neither listed nor counted. Delete mode
    // removes every matching record, paid or not.
    const QString where = c.billWhere() + (keep ? QStringLiteral(" and Paid <> 1") : QString());
    // Recorded first: the records it lists are those the statement below changes, in the
    // same transaction.
    BillChanges::Stamp recorded = stamp;
    // A condition text from the stamp wins; otherwise it is built from the same where clause and
    // values.
    if (recorded.condition.isEmpty())
        recorded.condition = BillChanges::conditionText(where, c.billValues());
    QString error;
    o.change = BillChanges::record(db, keep ? BillChanges::Kind::SettledKept : BillChanges::Kind::SettledDeleted,
                                   recorded, {QStringLiteral("SELECT ID FROM Bill WHERE ") + where, c.billValues()},
                                   &error);
    // A negative change ID means the entry could not be written, and error says why.
    if (o.change.id < 0) {
        o.error = error;
        return o;
    }
    QSqlQuery q(db);
    const QString sql = keep ? QStringLiteral("UPDATE Bill SET Paid = 1 WHERE ") + where
                             : QStringLiteral("DELETE FROM Bill WHERE ") + where;
    if (!execBound(q, sql, c.billValues()))
        return failure(q);
    o.rows = q.numRowsAffected();
    // The list and the statement use the same clause in one transaction. If the counts still
    // differ, for example 120 listed and 118 changed, the result is an error and not ok.
    if (o.rows != o.change.records) {
        o.error = QStringLiteral("settlement changed %1 records, %2 were listed").arg(o.rows).arg(o.change.records);
        return o;
    }
    o.ok = true;
    return o;
}

namespace {

// "?, ?, ?" for n values.
QString placeholders(qsizetype n)
{
    QString s;
    s.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i)
        s += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return s;
}

} // namespace

Outcome settleIds(QSqlDatabase db, const QList<qint64> &ids, const BillChanges::Stamp &stamp)
{
    Outcome o;
    QVariantList values;
    for (qint64 id : ids)
        values << id;
    // Temporary table of the IDs: any number of them, each bound.
    QSqlQuery q(db);
    // The temp table lasts for the whole connection, so rows left by an earlier call are cleared
    // first.
    if (!q.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS SettleIds (RecID INTEGER PRIMARY KEY)"))
        || !q.exec(QStringLiteral("DELETE FROM temp.SettleIds")))
        return failure(q);
    // OR IGNORE drops repeated IDs, so {5, 5, 7} leaves 2 distinct IDs.
    if (!q.prepare(QStringLiteral("INSERT OR IGNORE INTO temp.SettleIds (RecID) VALUES (?)")))
        return failure(q);
    for (qint64 id : ids) {
        q.addBindValue(id);
        if (!q.exec())
            return failure(q);
    }
    const QString where = QStringLiteral("ID IN (SELECT RecID FROM temp.SettleIds) AND Paid = 0");
    if (!q.exec(QStringLiteral("SELECT count(*) FROM Bill WHERE ") + where) || !q.next())
        return failure(q);
    const qint64 unpaid = q.value(0).toLongLong();
    // The result is released before q runs its next statement.
    q.finish();
    qint64 distinct = 0;
    if (!q.exec(QStringLiteral("SELECT count(*) FROM temp.SettleIds")) || !q.next())
        return failure(q);
    distinct = q.value(0).toLongLong();
    q.finish();
    // Every distinct ID must still be an unpaid record; an ID missing from Bill counts as no
    // longer unpaid. An empty list gives 0 = 0 and goes on to change nothing.
    if (unpaid != distinct) {
        o.error = QStringLiteral("%1 of the %2 records are no longer unpaid").arg(distinct - unpaid).arg(distinct);
        return o;
    }
    BillChanges::Stamp recorded = stamp;
    if (recorded.condition.isEmpty()) {
        QStringList shown;
        for (qint64 id : ids)
            shown << QString::number(id);
        // The condition text lists the IDs as given, duplicates included.
        recorded.condition = QStringLiteral("ID IN (") + shown.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    QString error;
    o.change = BillChanges::record(db, BillChanges::Kind::SettledStay, recorded,
                                   {QStringLiteral("SELECT ID FROM Bill WHERE ") + where, {}}, &error);
    if (o.change.id < 0) {
        o.error = error;
        return o;
    }
    if (!q.exec(QStringLiteral("UPDATE Bill SET Paid = 1 WHERE ") + where))
        return failure(q);
    o.rows = q.numRowsAffected();
    q.exec(QStringLiteral("DELETE FROM temp.SettleIds"));
    if (o.rows != distinct) {
        o.error = QStringLiteral("settlement changed %1 records, %2 were listed").arg(o.rows).arg(distinct);
        return o;
    }
    o.ok = true;
    return o;
}

UndoOutcome undoSettlement(QSqlDatabase db, qint64 change, const BillChanges::Stamp &stamp)
{
    UndoOutcome u;
    QSqlQuery q(db);
    // Only a kept settlement is undone, and only if no later entry would make the undo incorrect.
    if (!execBound(q, QStringLiteral("SELECT Kind FROM BillChange WHERE ID = ?"), {change})) {
        u.outcome = failure(q);
        return u;
    }
    if (!q.next()) {
        u.refusal = UndoRefusal::Missing;
        u.outcome.error = QStringLiteral("no such settlement");
        return u;
    }
    const auto kind = BillChanges::Kind(q.value(0).toInt());
    q.finish();
    // A deleted or stay settlement is refused as NotKept.
    if (kind != BillChanges::Kind::SettledKept) {
        u.refusal = UndoRefusal::NotKept;
        u.outcome.error = QStringLiteral("not a kept settlement");
        return u;
    }
    // A newer settlement (of either window, kept or deleted) or undo: the records may have
    // been settled again or deleted since; the undo would not restore what was.
    if (!execBound(q, QStringLiteral("SELECT count(*) FROM BillChange WHERE ID > ? AND Kind IN (?, ?, ?, ?)"),
                   {change, int(BillChanges::Kind::SettledKept), int(BillChanges::Kind::SettledDeleted),
                    int(BillChanges::Kind::SettledStay), int(BillChanges::Kind::Undone)})
        || !q.next()) {
        u.outcome = failure(q);
        return u;
    }
    const bool newer = q.value(0).toLongLong() > 0;
    q.finish();
    if (newer) {
        u.refusal = UndoRefusal::Newer;
        u.outcome.error = QStringLiteral("a newer settlement exists");
        return u;
    }
    // Only those of the settlement's listed records that are still paid are restored.
    const QString where = QStringLiteral("ID IN (SELECT RecID FROM BillChangeRec WHERE ChangeID = ?) AND Paid = 1");
    BillChanges::Stamp recorded = stamp;
    if (recorded.condition.isEmpty())
        recorded.condition = QStringLiteral("BillChange %1").arg(change);
    QString error;
    u.outcome.change = BillChanges::record(db, BillChanges::Kind::Undone, recorded,
                                           {QStringLiteral("SELECT ID FROM Bill WHERE ") + where, {change}}, &error);
    if (u.outcome.change.id < 0) {
        u.outcome.error = error;
        return u;
    }
    if (!execBound(q, QStringLiteral("UPDATE Bill SET Paid = 0 WHERE ") + where, {change})) {
        u.outcome = failure(q);
        return u;
    }
    u.outcome.rows = q.numRowsAffected();
    // The undo is ok only when every listed record was reset.
    u.outcome.ok = u.outcome.rows == u.outcome.change.records;
    if (!u.outcome.ok)
        u.outcome.error = QStringLiteral("undo changed %1 records, %2 were listed").arg(u.outcome.rows).arg(u.outcome.change.records);
    return u;
}

Outcome setPaid(QSqlDatabase db, qint64 id, bool paid, const BillChanges::Stamp &stamp)
{
    // The clause matches the record only when its mark actually differs.
    const QString where = QStringLiteral("ID = ? AND Paid <> ?");
    const QVariantList values{id, paid ? 1 : 0};
    BillChanges::Stamp recorded = stamp;
    if (recorded.condition.isEmpty())
        recorded.condition = BillChanges::conditionText(where, values);
    Outcome o;
    QSqlQuery q(db);
    // Only a record whose mark changes makes a change to record.
    if (!execBound(q, QStringLiteral("SELECT count(*) FROM Bill WHERE ") + where, values) || !q.next())
        return failure(q);
    // With no change, nothing is recorded, the UPDATE below affects 0 rows, and the result is
    // still ok.
    const bool changes = q.value(0).toInt() > 0;
    q.finish();
    if (changes) {
        QString error;
        o.change = BillChanges::record(db, paid ? BillChanges::Kind::MarkedPaid : BillChanges::Kind::MarkedUnpaid,
                                       recorded, {QStringLiteral("SELECT ID FROM Bill WHERE ") + where, values},
                                       &error);
        if (o.change.id < 0) {
            o.error = error;
            return o;
        }
    }
    // The new mark binds first for SET, then the where values; id 42 set paid binds (1, 42, 1).
    if (!execBound(q, QStringLiteral("UPDATE Bill SET Paid = ? WHERE ") + where, QVariantList{paid ? 1 : 0} + values))
        return failure(q);
    o.ok = true;
    o.rows = q.numRowsAffected();
    return o;
}

// Scans the matching records forward-only in ID order, where an empty clause means all records.
// Each number goes through lookup, and only records whose destination name or class would change
// are collected. A cancel returns an empty list.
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
        BillHealth::instance().noteError(q.lastError());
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
        // The total is passed as -1 because the row count is unknown during the scan.
        if (progress && ++seen % ProgressStep == 0)
            progress(seen, -1);
    }
    BillHealth::instance().noteError(q.lastError());
    // error is set only when the scan ended with a real query error; the changes found so far are
    // still returned.
    if (q.lastError().isValid() && error)
        *error = q.lastError().text();
    return changes;
}

Outcome applyClassChanges(QSqlDatabase db, const QList<ClassChange> &changes, const Progress &progress,
                          const std::function<bool()> &cancelled, const BillChanges::Stamp &stamp)
{
    Outcome o;
    QSqlQuery q(db);
    // The old destination and class guard each update, so a record changed since the scan is
    // skipped and not counted in rows.
    if (!q.prepare(QStringLiteral("UPDATE Bill SET Dest = ?, TShCls = ? WHERE ID = ? AND Dest = ? AND TShCls = ?")))
        return failure(q);
    const qint64 total = changes.size();
    qint64 done = 0;
    for (const ClassChange &ch : changes) {
        // A cancel returns at once with cancelled set, without recording any change.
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
        // Progress comes every 500 rows and once at the end, so 1200 changes report 500, 1000 and
        // 1200.
        if (progress && (++done % ProgressStep == 0 || done == total))
            progress(done, total);
    }
    QString error;
    // The change entry lists no IDs; it carries only the number of rows actually updated.
    o.change = BillChanges::record(db, BillChanges::Kind::Reclassified, stamp, {}, &error, o.rows);
    if (o.change.id < 0) {
        o.error = error;
        return o;
    }
    o.ok = true;
    return o;
}

} // namespace ChargeWrites
