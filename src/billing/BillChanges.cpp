/*
 * Writes and reads the log of operators' changes to call records. record() first inserts the
 * BillChange row with zero counts to obtain its ID. For kinds that list records, it then copies
 * the selected IDs into BillChangeRec, reads back their count, summed charges and lowest ID
 * through a join with Bill, and updates the row with them. since() reads the rows back in ID
 * order. Every statement goes through run(), which hands a failure to BillHealth and fills error.
 */
#include "billing/BillChanges.h"

#include "billing/BillHealth.h"
#include "core/TimeHelpers.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace BillChanges {

namespace {

bool run(QSqlQuery &q, const QString &sql, const QVariantList &values, QString *error)
{
    if (q.prepare(sql)) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (q.exec())
            return true;
    }
    // Reached when either prepare or exec failed; the query's last error describes whichever it
    // was.
    BillHealth::instance().noteError(q.lastError());
    if (error)
        *error = q.lastError().text();
    return false;
}

Change failed()
{
    // A default Change has id -1, which callers take as nothing recorded.
    return Change();
}

} // namespace

bool listsRecords(Kind kind)
{
    return kind != Kind::Reclassified;
}

Change record(QSqlDatabase db, Kind kind, const Stamp &stamp, const Selection &selection, QString *error,
              qint64 records, qint64 amountCents)
{
    Change c;
    c.time = QDateTime::currentDateTime();
    c.operatorName = stamp.operatorName;
    c.kind = kind;
    c.condition = stamp.condition;
    c.records = records;
    c.amountCents = amountCents;

    QSqlQuery q(db);
    // Records and Amount start at 0 and are set by the UPDATE at the end; null operator and
    // condition strings are stored as empty text.
    if (!run(q, QStringLiteral("INSERT INTO BillChange (ChTime, Operator, Kind, Records, Amount, CondText) "
                               "VALUES (?, ?, ?, 0, 0, ?)"),
             {DbTime::text(c.time), c.operatorName.isNull() ? QStringLiteral("") : c.operatorName, int(kind),
              c.condition.isNull() ? QStringLiteral("") : c.condition},
             error))
        return failed();
    c.id = q.lastInsertId().toLongLong();

    if (listsRecords(kind) && !selection.idSql.isEmpty()) {
        QVariantList values{c.id};
        values += selection.values;
        if (!run(q, QStringLiteral("INSERT INTO BillChangeRec (ChangeID, RecID) SELECT ?, ID FROM (")
                        + selection.idSql + QStringLiteral(")"),
                 values, error))
            return failed();
        // Each Total is rounded to cents before summing, and coalesce gives 0 when no rows are
        // listed. Example: totals 1.25 and 0.10 give 125 + 10 = 135.
        if (!run(q, QStringLiteral("SELECT count(*), coalesce(sum(CAST(round(b.Total * 100) AS INTEGER)), 0), min(r.RecID) "
                                   "FROM BillChangeRec r JOIN Bill b ON b.ID = r.RecID WHERE r.ChangeID = ?"),
                 {c.id}, error)
            || !q.next()) {
            // When the SELECT ran but returned no row, run() set no error, so the query's own
            // error is used.
            if (error && error->isEmpty())
                *error = q.lastError().text();
            return failed();
        }
        c.records = q.value(0).toLongLong();
        c.amountCents = q.value(1).toLongLong();
        // A paid mark lists one record, so min(RecID) is that record.
        if (kind == Kind::MarkedPaid || kind == Kind::MarkedUnpaid)
            c.recordId = q.value(2).toLongLong();
        // The result set is closed before q is reused for the UPDATE.
        q.finish();
    }
    if (!run(q, QStringLiteral("UPDATE BillChange SET Records = ?, Amount = ? WHERE ID = ?"),
             {c.records, double(c.amountCents) / 100.0, c.id}, error))
        return failed();
    return c;
}

QList<Change> since(QSqlDatabase db, qint64 afterId, QString *error)
{
    QList<Change> out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!run(q, QStringLiteral("SELECT c.ID, c.ChTime, c.Operator, c.Kind, c.Records, c.Amount, c.CondText, "
                               "(SELECT min(r.RecID) FROM BillChangeRec r WHERE r.ChangeID = c.ID) "
                               "FROM BillChange c WHERE c.ID > ? ORDER BY c.ID"),
             {afterId}, error))
        return {};
    while (q.next()) {
        Change c;
        c.id = q.value(0).toLongLong();
        c.time = DbTime::parse(q.value(1).toString());
        c.operatorName = q.value(2).toString();
        c.kind = Kind(q.value(3).toInt());
        c.records = q.value(4).toLongLong();
        // llround recovers whole cents from the REAL yuan, so a stored 1.3499999 still reads as
        // 135.
        c.amountCents = qint64(std::llround(q.value(5).toDouble() * 100.0));
        c.condition = q.value(6).toString();
        if (c.kind == Kind::MarkedPaid || c.kind == Kind::MarkedUnpaid)
            c.recordId = q.value(7).isNull() ? -1 : q.value(7).toLongLong();
        out.append(c);
    }
    // A stepping error ends the loop just as the last row does, so it is checked afterwards; any
    // rows already read are discarded.
    if (q.lastError().isValid()) {
        BillHealth::instance().noteError(q.lastError());
        if (error)
            *error = q.lastError().text();
        return {};
    }
    return out;
}

QString conditionText(const QString &where, const QVariantList &values)
{
    QStringList shown;
    for (const QVariant &v : values)
        shown << v.toString();
    // Example: "Caller = ?" with values {"8001"} gives "Caller = ? [8001]".
    return where + QStringLiteral(" [") + shown.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace BillChanges
