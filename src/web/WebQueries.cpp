/*
 * Reads what the web pages and the feed show from the Bill and Switch databases through QtSql.
 * today, records and feed each run inside inSnapshot, in one transaction, and limit their rows to
 * IDs no higher than a maximum read at the start. As a result, the totals and the listed rows
 * agree, and paging stays put while new records arrive. Every statement goes through run, which
 * binds its values positionally. A failure comes back as text in the result's error field, never
 * as an exception; wakeUps runs its single statement without a transaction.
 */
#include "web/WebQueries.h"

#include "billing/charges/ChargeDisplay.h"
#include "billing/charges/ChargeQueries.h"
#include "core/TimeHelpers.h"

#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace WebQueries {

namespace {

// Runs work inside one read transaction (one snapshot of the database).
template <class R>
R inSnapshot(QSqlDatabase &db, R result, const std::function<QString(R &)> &work)
{
    // If the transaction cannot begin, the result goes back with the driver's error text and work
    // never runs.
    if (!db.transaction()) {
        result.error = db.lastError().text();
        return result;
    }
    // The text work returns becomes the error, empty on success. Commit follows whether work
    // failed or not.
    result.error = work(result);
    db.commit();
    return result;
}

QString run(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return q.lastError().text();
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return q.lastError().text();
    return QString();
}

qint64 maxBillId(QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    *error = run(q, ChargeSql::maxId().sql, {});
    if (!error->isEmpty() || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

QVariantList rowOf(const QSqlQuery &q, int columns)
{
    QVariantList row;
    row.reserve(columns);
    for (int i = 0; i < columns; ++i)
        row.append(q.value(i));
    return row;
}

} // namespace

Today today(QSqlDatabase &bill, const QDate &day, int limit)
{
    Today t;
    t.day = day;
    t.hourCalls = QList<qint64>(24, 0);
    t.hourCents = QList<qint64>(24, 0);
    return inSnapshot<Today>(bill, t, [&](Today &r) -> QString {
        QString error;
        r.maxId = maxBillId(bill, &error);
        if (!error.isEmpty())
            return error;
        const QVariantList period{DbTime::text(day, QTime(0, 0)), DbTime::text(day.addDays(1), QTime(0, 0))};
        QSqlQuery q(bill);
        // Groups by the two characters at position 12 of StartTime, which is the hour in a
        // "yyyy-MM-dd HH:mm:ss" text. Each record's Total is turned into whole cents before
        // summing, and coalesce makes an empty day sum to 0 rather than NULL.
        error = run(q,
                    QStringLiteral("SELECT substr(StartTime, 12, 2), count(*), coalesce(sum(TimeLen), 0), "
                                   "coalesce(sum(CAST(round(Total * 100) AS INTEGER)), 0) FROM Bill "
                                   "WHERE StartTime >= ? AND StartTime < ? AND ID <= ? GROUP BY 1"),
                    period + QVariantList{r.maxId});
        if (!error.isEmpty())
            return error;
        while (q.next()) {
            bool ok = false;
            const int hour = q.value(0).toString().toInt(&ok);
            const qint64 n = q.value(1).toLongLong();
            const qint64 cents = q.value(3).toLongLong();
            r.count += n;
            r.seconds += q.value(2).toLongLong();
            r.cents += cents;
            // A group whose hour text does not parse, or lies outside 0–23, still counts toward
            // the day's totals but toward no hour bar. In that case the hour lists sum to less
            // than count.
            if (ok && hour >= 0 && hour < 24) {
                r.hourCalls[hour] += n;
                r.hourCents[hour] += cents;
            }
        }
        // Releases the first result set before the same query object is prepared again.
        q.finish();
        // Uses the same period and maxId as the totals, newest first, at most limit rows.
        error = run(q,
                    QStringLiteral("SELECT ") + BillField::selectList()
                        + QStringLiteral(" FROM Bill WHERE StartTime >= ? AND StartTime < ? AND ID <= ? "
                                         "ORDER BY ID DESC LIMIT ?"),
                    period + QVariantList{r.maxId, limit});
        if (!error.isEmpty())
            return error;
        while (q.next())
            r.rows.append(rowOf(q, BillField::Count));
        return QString();
    });
}

Records records(QSqlDatabase &bill, const ChargeCondition &condition, qint64 after, qint64 maxId, int limit)
{
    Records out;
    return inSnapshot<Records>(bill, out, [&](Records &r) -> QString {
        QString error;
        r.maxId = maxId >= 0 ? maxId : maxBillId(bill, &error);
        if (!error.isEmpty())
            return error;
        ChargeCondition c = condition.with(condition.idTerm(QStringLiteral(">")), {after});
        c.maxId = r.maxId;
        ChargeSql::Statement s = ChargeSql::records(c);
        s.sql += QStringLiteral(" LIMIT ?");
        s.values.append(limit + 1);
        QSqlQuery q(bill);
        error = run(q, s.sql, s.values);
        if (!error.isEmpty())
            return error;
        while (q.next()) {
            if (r.rows.size() >= limit) {
                r.more = true;
                break;
            }
            r.rows.append(rowOf(q, BillField::Count));
        }
        return QString();
    });
}

QStringList billColumns(QSqlDatabase &bill)
{
    QStringList names;
    const QSqlRecord rec = bill.record(QStringLiteral("Bill"));
    for (int i = 0; i < rec.count(); ++i)
        names.append(rec.fieldName(i));
    return names;
}

Feed feed(QSqlDatabase &bill, qint64 after, int limit, const ChargeCondition *condition)
{
    Feed out;
    out.next = after;
    return inSnapshot<Feed>(bill, out, [&](Feed &r) -> QString {
        // Column names come from the table itself (its schema, never a request).
        const QStringList columns = billColumns(bill);
        const int idColumn = int(columns.indexOf(QStringLiteral("ID")));
        if (idColumn < 0)
            return QStringLiteral("no table Bill");
        QString where = QStringLiteral("ID > ?");
        QVariantList values{after};
        if (condition && condition->valid && !condition->where.isEmpty()) {
            where = QStringLiteral("(") + condition->where + QStringLiteral(") AND ") + condition->idTerm(QStringLiteral(">"));
            values = condition->values;
            values.append(after);
        }
        values.append(limit);
        QSqlQuery q(bill);
        QStringList quoted;
        for (const QString &c : columns)
            quoted.append(QLatin1Char('"') + c + QLatin1Char('"'));
        const QString error = run(q,
                                  QStringLiteral("SELECT ") + quoted.join(QStringLiteral(", "))
                                      + QStringLiteral(" FROM Bill WHERE ") + where
                                      + QStringLiteral(" ORDER BY ID LIMIT ?"),
                                  values);
        if (!error.isEmpty())
            return error;
        while (q.next()) {
            QJsonObject o;
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant v = q.value(i);
                // Integer columns become JSON numbers and doubles stay doubles. NULL becomes JSON
                // null, and every other value is sent as its string.
                switch (v.typeId()) {
                case QMetaType::LongLong:
                case QMetaType::Int:
                    o.insert(columns.at(i), v.toLongLong());
                    break;
                case QMetaType::Double:
                    o.insert(columns.at(i), v.toDouble());
                    break;
                default:
                    o.insert(columns.at(i), v.isNull() ? QJsonValue() : QJsonValue(v.toString()));
                    break;
                }
            }
            // Set on every row; with ORDER BY ID, it ends as the last and highest ID of the batch.
            r.next = q.value(idColumn).toLongLong();
            r.records.append(o);
        }
        return QString();
    });
}

WakeUps wakeUps(QSqlDatabase &switchDb, const QDate &day)
{
    WakeUps out;
    QSqlQuery q(switchDb);
    out.error = run(q,
                    QStringLiteral("SELECT CsId, CsWakeType, CsTime, CsIndex, CsCode, CsWakeTime FROM WakeRecord "
                                   "WHERE CsTime >= ? AND CsTime < ? ORDER BY CsId DESC"),
                    {day.toString(QStringLiteral("yyyy-MM-dd")), day.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))});
    if (!out.error.isEmpty())
        return out;
    while (q.next()) {
        WakeUp w;
        w.id = q.value(0).toLongLong();
        w.type = q.value(1).toInt();
        w.time = q.value(2).toString();
        w.index = q.value(3).toString();
        w.code = q.value(4).toString();
        w.wakeTime = q.value(5).toString();
        out.rows.append(w);
    }
    return out;
}

} // namespace WebQueries
