/*
 * Takes over a site's call records for this installation. It registers the site in the central
 * sites table and finds the local Bill IDs that the site already used centrally for a different
 * call. Those local rows get new IDs above every ID either side has used. It then records this
 * installation as the site's owner. The local SQLite database (bill) is held with BEGIN IMMEDIATE
 * and the central one (pg) in a transaction from the start. The local work commits first, then the
 * central sites update commits. Each failure path rolls back whichever transactions are still open
 * and returns the Result with error set.
 */
#include "central/CentralAdopt.h"

#include "billing/CentralChangeLog.h"
#include "central/CentralConnection.h"

#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>

namespace CentralAdopt {

namespace {

// Local IDs are checked against the central ones 1000 at a time, which bounds the array sent in
// each central query.
constexpr int Chunk = 1000;

// What tells one call from another: the same ID with a different one of these is a
// different call.
struct Fingerprint
{
    qint64 billId = 0;
    QString startTime;
    QString caller;
    QString recver;
    qint64 timeLen = 0;
    bool operator==(const Fingerprint &o) const
    {
        // All five values must match; the same ID with any one of them different counts as a
        // collision.
        return billId == o.billId && startTime == o.startTime && caller == o.caller && recver == o.recver
               && timeLen == o.timeLen;
    }
};

QString clean(const QVariant &v)
{
    // NUL characters are removed from both sides' caller and receiver text, so that otherwise
    // identical calls compare equal.
    QString s = v.toString();
    s.remove(QChar(0));
    return s;
}

// Runs a query that yields one number. ok is false when prepare or exec fails, and a query that
// returns no row gives 0 with ok true. finish() lets the caller reuse q.
qint64 single(QSqlQuery &q, const QString &sql, const QVariantList &values, bool *ok)
{
    *ok = q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    *ok = *ok && q.exec();
    const qint64 value = *ok && q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return value;
}

} // namespace

Result adopt(QSqlDatabase bill, QSqlDatabase pg, const QString &site)
{
    Result result;
    QSqlQuery local(bill);
    local.setForwardOnly(true);
    QSqlQuery central(pg);
    // The local transaction was opened with a plain BEGIN statement, so it is also ended with a
    // plain ROLLBACK statement.
    const auto localError = [&](const QString &what) {
        result.error = what + QStringLiteral(": ") + local.lastError().text();
        QSqlQuery(bill).exec(QStringLiteral("ROLLBACK"));
        pg.rollback();
        return result;
    };
    const auto abortWith = [&](const QString &error) {
        result.error = error;
        QSqlQuery(bill).exec(QStringLiteral("ROLLBACK"));
        pg.rollback();
        return result;
    };
    const auto centralError = [&](const QString &what) {
        result.error = what + QStringLiteral(": ") + centralErrorText(central.lastError());
        QSqlQuery(bill).exec(QStringLiteral("ROLLBACK"));
        pg.rollback();
        return result;
    };

    // IMMEDIATE takes SQLite's write lock at once, so the IDs read below cannot change before the
    // commit.
    if (!local.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return localError(QStringLiteral("Bill.db"));
    QString error;
    // The central transaction has not started yet, so only the local one is rolled back.
    if (!CentralChangeLog::install(bill, &error)) {
        result.error = QStringLiteral("Bill.db: ") + error;
        QSqlQuery(bill).exec(QStringLiteral("ROLLBACK"));
        return result;
    }
    const QString installation = CentralChangeLog::installationId(bill);

    if (!pg.transaction()) {
        result.error = centralErrorText(pg.lastError());
        QSqlQuery(bill).exec(QStringLiteral("ROLLBACK"));
        return result;
    }
    // DO NOTHING keeps the owner of a site that is already registered. The SELECT … FOR UPDATE
    // that follows locks that row until the central transaction ends.
    central.prepare(QStringLiteral("INSERT INTO sites (site, installation_id) VALUES (?, ?) ON CONFLICT (site) DO NOTHING"));
    central.addBindValue(site);
    central.addBindValue(installation);
    if (!central.exec())
        return centralError(QStringLiteral("sites"));
    central.prepare(QStringLiteral("SELECT installation_id FROM sites WHERE site = ? FOR UPDATE"));
    central.addBindValue(site);
    if (!central.exec() || !central.next())
        return centralError(QStringLiteral("sites"));
    // tookOver is true when another installation holds the site; a site registered just now
    // carries this installation's ID.
    result.tookOver = central.value(0).toString() != installation;
    central.finish();
    bool ok = false;
    result.centralMaxId = single(central, QStringLiteral("SELECT coalesce(max(id), 0) FROM bill WHERE site = ?"),
                                 {site}, &ok);
    if (!ok)
        return centralError(QStringLiteral("bill"));

    const qint64 localMax = single(local, QStringLiteral("SELECT coalesce(max(ID), 0) FROM Bill"), {}, &ok);
    if (!ok)
        return localError(QStringLiteral("Bill"));
    // The sequence can exceed the largest ID when the highest rows were deleted, so it is read as
    // well.
    const qint64 sequence =
        single(local, QStringLiteral("SELECT coalesce(max(seq), 0) FROM sqlite_sequence WHERE name = 'Bill'"), {}, &ok);
    if (!ok)
        return localError(QStringLiteral("sqlite_sequence"));

    // The local records whose IDs the site already used for another call.
    QList<qint64> colliding;
    // Only local IDs no greater than the central maximum can already be in use centrally.
    if (!local.prepare(QStringLiteral("SELECT ID, BillID, StartTime, Caller, Recver, TimeLen FROM Bill WHERE ID <= ? "
                                      "ORDER BY ID")))
        return localError(QStringLiteral("Bill"));
    local.addBindValue(result.centralMaxId);
    if (!local.exec())
        return localError(QStringLiteral("Bill"));
    QHash<qint64, Fingerprint> chunk;
    // Sends the chunk's IDs as one array literal such as "{3,7,12}", cast to bigint[] on the
    // server. IDs that are not in central bill come back as no row, so they do not collide. On an
    // error, result.error is set and false is returned.
    const auto compareChunk = [&]() -> bool {
        if (chunk.isEmpty())
            return true;
        QStringList ids;
        for (auto it = chunk.cbegin(); it != chunk.cend(); ++it)
            ids.append(QString::number(it.key()));
        QSqlQuery q(pg);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT id, billid, to_char(starttime, 'YYYY-MM-DD HH24:MI:SS'), caller, recver, "
                                 "timelen FROM bill WHERE site = ? AND id = ANY (CAST(? AS bigint[]))"));
        q.addBindValue(site);
        q.addBindValue(QLatin1Char('{') + ids.join(QLatin1Char(',')) + QLatin1Char('}'));
        if (!q.exec()) {
            result.error = QStringLiteral("bill: ") + centralErrorText(q.lastError());
            return false;
        }
        while (q.next()) {
            const qint64 id = q.value(0).toLongLong();
            const Fingerprint there{q.value(1).toLongLong(), q.value(2).toString(), clean(q.value(3)),
                                    clean(q.value(4)), q.value(5).toLongLong()};
            if (!(chunk.value(id) == there))
                colliding.append(id);
        }
        chunk.clear();
        return true;
    };
    while (local.next()) {
        chunk.insert(local.value(0).toLongLong(), Fingerprint{local.value(1).toLongLong(), local.value(2).toString(),
                                                              clean(local.value(3)), clean(local.value(4)),
                                                              local.value(5).toLongLong()});
        if (chunk.size() >= Chunk && !compareChunk())
            return abortWith(result.error);
    }
    // An error here means the read stopped early, not that it reached the last row.
    if (local.lastError().isValid())
        return localError(QStringLiteral("Bill"));
    local.finish();
    // Compares the last, partial chunk.
    if (!compareChunk())
        return abortWith(result.error);
    // Sorted, so the renumbered rows keep their relative order.
    std::sort(colliding.begin(), colliding.end());

    // New IDs above everything the site and this database ever gave.
    qint64 next = qMax(qMax(result.centralMaxId, localMax), sequence);
    // For example, central maximum 500, local maximum 480 and sequence 490 give next = 500.
    // Colliding IDs 10 and 20 become 501 and 502, the sequence is set to 502 and nextId is 503.
    QSqlQuery move(bill);
    if (!move.prepare(QStringLiteral("UPDATE Bill SET ID = ? WHERE ID = ?")))
        return localError(QStringLiteral("Bill"));
    for (qint64 id : std::as_const(colliding)) {
        // Each new ID is above every existing one, so the UPDATE cannot hit an ID already in use.
        move.addBindValue(++next);
        move.addBindValue(id);
        if (!move.exec())
            return abortWith(QStringLiteral("renumber: ") + move.lastError().text());
    }
    result.renumbered = colliding.size();
    if (!local.prepare(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = 'Bill'")))
        return localError(QStringLiteral("sqlite_sequence"));
    local.addBindValue(next);
    if (!local.exec())
        return localError(QStringLiteral("sqlite_sequence"));
    // sqlite_sequence has no Bill row until the table's first AUTOINCREMENT insert, so the row is
    // inserted instead.
    if (local.numRowsAffected() == 0) {
        local.prepare(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('Bill', ?)"));
        local.addBindValue(next);
        if (!local.exec())
            return localError(QStringLiteral("sqlite_sequence"));
    }
    result.nextId = next + 1;
    if (!local.exec(QStringLiteral("COMMIT")))
        return localError(QStringLiteral("commit"));

    // Makes this installation the owner, clears log_id, adds shipped_seq to seq_base and sets
    // shipped_seq back to 0.
    central.prepare(QStringLiteral("UPDATE sites SET installation_id = ?, log_id = NULL, "
                                   "seq_base = seq_base + shipped_seq, shipped_seq = 0 WHERE site = ?"));
    central.addBindValue(installation);
    central.addBindValue(site);
    // The local changes are already committed at this point, so only the central transaction is
    // rolled back.
    if (!central.exec()) {
        result.error = centralErrorText(central.lastError());
        pg.rollback();
        return result;
    }
    if (!pg.commit()) {
        result.error = centralErrorText(pg.lastError());
        pg.rollback();
        return result;
    }
    return result;
}

} // namespace CentralAdopt
