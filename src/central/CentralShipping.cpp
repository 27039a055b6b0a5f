/*
 * Does one shipping step between a read-only Bill.db and the central PostgreSQL. readLocalState()
 * reads the log's identity and sequence range. readLocal() turns up to a limit of log entries into
 * one Row per record, split into inserts and changes. rowsJson() serialises the rows by hand into
 * a JSON array. writeRows() sends that array to an upsert built by writeSql(). shipOnce() ties
 * these together inside one central transaction that also locks and moves the site's position, so
 * the rows and the position commit or roll back together.
 */
#include "central/CentralShipping.h"

#include "billing/CentralChangeLog.h"
#include "central/CentralConnection.h"
#include "central/CentralTexts.h"

#include <QDate>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTime>
#include <QVariant>

#include <cmath>

namespace CentralShipping {

namespace {

// The columns of bill that rows fill, in the order of the statements below.
constexpr char Columns[] = "id, billid, csindex, caller, acc, recver, dest, inpass, starttime, endtime, timelen, "
                           "tshcls, totalfee, total, feeratio, balance, tag, paid, inf, calledraw, deleted, change_seq";
// Column types for json_to_recordset; names and order must match Columns and the keys rowsJson
// writes.
constexpr char RecordType[] =
    "id bigint, billid bigint, csindex bigint, caller text, acc text, recver text, dest text, inpass text, "
    "starttime timestamp, endtime timestamp, timelen bigint, tshcls integer, totalfee numeric, total numeric, "
    "feeratio numeric, balance numeric, tag numeric, paid boolean, inf text, calledraw text, deleted boolean, "
    "change_seq bigint";
// Used only on conflict for changes; site and id are the conflict key, so neither is updated.
constexpr char Updates[] =
    "billid = excluded.billid, csindex = excluded.csindex, caller = excluded.caller, acc = excluded.acc, "
    "recver = excluded.recver, dest = excluded.dest, inpass = excluded.inpass, starttime = excluded.starttime, "
    "endtime = excluded.endtime, timelen = excluded.timelen, tshcls = excluded.tshcls, "
    "totalfee = excluded.totalfee, total = excluded.total, feeratio = excluded.feeratio, "
    "balance = excluded.balance, tag = excluded.tag, paid = excluded.paid, inf = excluded.inf, "
    "calledraw = excluded.calledraw, deleted = excluded.deleted, change_seq = excluded.change_seq";

// PostgreSQL's text cannot hold NUL.
QString text(const QVariant &v)
{
    // Rows from Bill.db and from the trigger's JSON both pass through NUL removal before reaching
    // PostgreSQL text.
    QString s = v.toString();
    s.remove(QChar(0));
    return s;
}

// ,"key":"text" with JSON's escapes (control characters as \\u00XX).
void appendText(QByteArray &out, const char *key, const QString &text)
{
    out += ",\"";
    out += key;
    out += "\":\"";
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u == 0) {
            continue; // text in PostgreSQL cannot hold it
        } else if (u < 0x20) {
            static const char digits[] = "0123456789abcdef";
            out += "\\u00";
            out += digits[u >> 4];
            out += digits[u & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

// Money as exact decimal text (two places); what is not a number goes as 0.
void appendMoney(QByteArray &out, const char *key, double v)
{
    out += ",\"";
    out += key;
    out += "\":\"";
    // Two fixed decimals, so 3.5 goes as "3.50". NaN and infinity go as "0", since the receiving
    // numeric column would reject them.
    out += std::isfinite(v) ? QByteArray::number(v, 'f', 2) : QByteArray("0");
    out += '"';
}

// Whether text is a valid time in the stored form "yyyy-MM-dd HH:mm:ss" (checked by hand:
// two per record, thousands a second).
bool storedTime(const QString &text)
{
    // Any other length, such as one with fractional seconds, is not the stored form and is sent as
    // null.
    if (text.size() != 19)
        return false;
    int n[6] = {};
    int field = 0;
    for (qsizetype i = 0; i < 19; ++i) {
        const QChar c = text.at(i);
        const bool separator = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
        if (separator) {
            const QChar want = i == 10 ? QLatin1Char(' ') : (i < 10 ? QLatin1Char('-') : QLatin1Char(':'));
            if (c != want)
                return false;
            // Each separator advances to the next of the six numeric fields: year, month, day,
            // hour, minute, second.
            ++field;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            n[field] = n[field] * 10 + (c.unicode() - '0');
        } else {
            return false;
        }
    }
    // Range checks come last. A string with month 13 or minute 60 has the right shape but is still
    // rejected.
    return QDate::isValid(n[0], n[1], n[2]) && QTime::isValid(n[3], n[4], n[5]);
}

// A time as Bill.db stores it, or null when it is not a valid time.
void appendTime(QByteArray &out, const char *key, const QString &stored)
{
    if (!storedTime(stored)) {
        out += ",\"";
        out += key;
        out += "\":null";
        return;
    }
    appendText(out, key, stored);
}

// The columns of Bill after the change's own four, as readLocal selects them.
Row rowFrom(const QSqlQuery &q, int first)
{
    // `first` is 4 in readLocal, after Seq, RecID, Kind and Gone. The reads must follow that
    // SELECT's column order, and the `deleted` and `seq` fields are left for the caller.
    Row r;
    int i = first;
    r.id = q.value(i++).toLongLong();
    r.billId = q.value(i++).toLongLong();
    r.csIndex = q.value(i++).toLongLong();
    r.caller = text(q.value(i++));
    r.acc = text(q.value(i++));
    r.recver = text(q.value(i++));
    r.dest = text(q.value(i++));
    r.inpass = text(q.value(i++));
    r.startTime = q.value(i++).toString();
    r.endTime = q.value(i++).toString();
    r.timeLen = q.value(i++).toLongLong();
    r.callClass = q.value(i++).toInt();
    r.totalFee = q.value(i++).toDouble();
    r.total = q.value(i++).toDouble();
    r.feeRatio = q.value(i++).toDouble();
    r.balance = q.value(i++).toDouble();
    r.tag = q.value(i++).toDouble();
    r.paid = q.value(i++).toInt() != 0;
    r.inf = text(q.value(i++));
    r.calledRaw = text(q.value(i++));
    return r;
}

// A deleted record as the log's trigger kept it.
Row rowFromGone(qint64 id, const QString &json)
{
    // Malformed or empty JSON yields an empty object, so every field falls back to empty text or
    // zero.
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    const auto s = [&](const char *key) {
        QString v = o.value(QLatin1String(key)).toVariant().toString();
        v.remove(QChar(0));
        return v;
    };
    const auto n = [&](const char *key) { return o.value(QLatin1String(key)).toVariant().toLongLong(); };
    const auto d = [&](const char *key) { return o.value(QLatin1String(key)).toDouble(); };
    Row r;
    r.id = id;
    r.billId = n("BillID");
    r.csIndex = n("CsIndex");
    r.caller = s("Caller");
    r.acc = s("Acc");
    r.recver = s("Recver");
    r.dest = s("Dest");
    r.inpass = s("Inpass");
    r.startTime = s("StartTime");
    r.endTime = s("EndTime");
    r.timeLen = n("TimeLen");
    r.callClass = int(n("TShCls"));
    r.totalFee = d("TotalFee");
    r.total = d("Total");
    r.feeRatio = d("Feeratio");
    r.balance = d("Balance");
    r.tag = d("Tag");
    r.paid = n("Paid") != 0;
    r.inf = s("Inf");
    r.calledRaw = s("CalledRaw");
    r.deleted = true;
    return r;
}

QString writeSql(bool replace)
{
    // Bind order is fixed: the site first, then the JSON array text.
    QString sql = QStringLiteral("INSERT INTO bill (site, %1) SELECT ?, %1 FROM json_to_recordset(CAST(? AS json)) "
                                 "AS r(%2) ON CONFLICT (site, id) DO ")
                      .arg(QLatin1String(Columns), QLatin1String(RecordType));
    if (replace)
        sql += QStringLiteral("UPDATE SET %1 WHERE bill.change_seq < excluded.change_seq").arg(QLatin1String(Updates));
    else
        sql += QStringLiteral("NOTHING");
    return sql;
}

Outcome failed(const QString &error)
{
    Outcome o;
    o.status = Outcome::Failed;
    o.error = error;
    return o;
}

} // namespace

// Entries are counted from the later of the position and the oldest kept change. For example, with
// minSeq 50 and maxSeq 80, position 0 gives 80 − 49 = 31, and position 60 gives 20. An empty log
// (maxSeq 0) gives 0.
qint64 LocalState::waitingAfter(qint64 position) const
{
    if (maxSeq <= 0)
        return 0;
    return qMax<qint64>(0, maxSeq - qMax(position, minSeq - 1));
}

LocalState readLocalState(const QSqlDatabase &bill)
{
    LocalState s;
    s.installed = CentralChangeLog::isInstalled(bill);
    if (!s.installed)
        return s;
    s.installationId = CentralChangeLog::installationId(bill);
    s.logId = CentralChangeLog::logId(bill);
    QSqlQuery q(bill);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT coalesce(min(Seq), 0), coalesce(max(Seq), 0) FROM CentralChange"))
        || !q.next()) {
        s.error = q.lastError().text();
        return s;
    }
    s.minSeq = q.value(0).toLongLong();
    s.maxSeq = q.value(1).toLongLong();
    if (!q.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'CentralChange'"))) {
        s.error = q.lastError().text();
        return s;
    }
    // The sqlite_sequence value can exceed maxSeq after entries are removed. Raising it to at
    // least maxSeq keeps highWater usable when that sequence row is absent.
    s.highWater = q.next() ? q.value(0).toLongLong() : 0;
    s.highWater = qMax(s.highWater, s.maxSeq);
    q.finish();
    return s;
}

LocalBatch readLocal(const QSqlDatabase &bill, qint64 after, int limit, qint64 seqBase, qint64 resyncTo)
{
    LocalBatch batch;
    QSqlQuery q(bill);
    q.setForwardOnly(true);
    // The LEFT JOIN keeps entries whose record is no longer in Bill; for those the Bill columns
    // read as null.
    q.prepare(QStringLiteral(
        "SELECT c.Seq, c.RecID, c.Kind, c.Gone, b.ID, b.BillID, b.CsIndex, b.Caller, b.Acc, b.Recver, b.Dest, "
        "b.Inpass, b.StartTime, b.EndTime, b.TimeLen, b.TShCls, b.TotalFee, b.Total, b.Feeratio, b.Balance, b.Tag, "
        "b.Paid, b.Inf, b.CalledRaw "
        "FROM CentralChange c LEFT JOIN Bill b ON b.ID = c.RecID AND c.Kind <> 3 "
        "WHERE c.Seq > ? ORDER BY c.Seq LIMIT ?"));
    q.addBindValue(after);
    q.addBindValue(limit);
    if (!q.exec()) {
        batch.error = q.lastError().text();
        return batch;
    }
    // One row per record, in the order of its first change; its last change decides.
    struct Pending
    {
        Row row;
        bool replace = false;
        bool known = false; // the row's content is known
    };
    QList<Pending> pending;
    QHash<qint64, qsizetype> byId;
    while (q.next()) {
        const qint64 seq = q.value(0).toLongLong();
        const qint64 id = q.value(1).toLongLong();
        const int kind = q.value(2).toInt();
        batch.lastSeq = seq;
        ++batch.entries;
        // Each record id gets one slot, at the position of its first change in the batch, so later
        // changes overwrite the same Row.
        qsizetype at = byId.value(id, -1);
        if (at < 0) {
            at = pending.size();
            byId.insert(id, at);
            pending.append(Pending{});
        }
        Pending &p = pending[at];
        if (kind == CentralChangeLog::Deleted) {
            // A deletion always wins and is sent as a replacing change, built from the record as
            // the trigger stored it.
            p.row = rowFromGone(id, q.value(3).toString());
            p.known = true;
            p.replace = true;
        } else if (!q.value(4).isNull()) {
            const bool wasDeleted = p.known && p.row.deleted;
            // Once a deletion is seen in the batch, a later entry does not replace the deleted
            // row, though it can still set replace.
            if (!wasDeleted) {
                p.row = rowFrom(q, 4);
                p.known = true;
            }
            // Only a Stored entry after resyncTo goes as a plain insert. For example, a record
            // stored at seq 10 and changed at seq 12 in the same batch goes once, as a change
            // carrying seq 12.
            if (kind != CentralChangeLog::Stored || seq <= resyncTo)
                p.replace = true;
        }
        // A change of a record that Bill no longer has: its deletion follows in the log (or
        // it went to an archive, which is no change to ship).
        p.row.seq = seqBase + seq;
    }
    if (q.lastError().isValid()) {
        batch.error = q.lastError().text();
        return batch;
    }
    q.finish();
    for (const Pending &p : std::as_const(pending)) {
        // Records that were never known, meaning changed but missing from Bill with no deletion in
        // this batch, are skipped. Their entries still count toward lastSeq and entries.
        if (!p.known)
            continue;
        (p.replace ? batch.changes : batch.inserts).append(p.row);
    }
    return batch;
}

QByteArray rowsJson(const QList<Row> &rows)
{
    // Written by hand rather than through QJsonObject: a thousand rows a transaction, and a
    // week's backlog of them, are built here on the shipper's thread.
    QByteArray out;
    // 400 bytes per row is only a reservation guess; the array grows past it if needed.
    out.reserve(rows.size() * 400 + 2);
    out += '[';
    bool first = true;
    for (const Row &r : rows) {
        if (!first)
            out += ',';
        first = false;
        out += "{\"id\":";
        out += QByteArray::number(r.id);
        out += ",\"billid\":";
        out += QByteArray::number(r.billId);
        out += ",\"csindex\":";
        out += QByteArray::number(r.csIndex);
        appendText(out, "caller", r.caller);
        appendText(out, "acc", r.acc);
        appendText(out, "recver", r.recver);
        appendText(out, "dest", r.dest);
        appendText(out, "inpass", r.inpass);
        appendTime(out, "starttime", r.startTime);
        appendTime(out, "endtime", r.endTime);
        out += ",\"timelen\":";
        out += QByteArray::number(r.timeLen);
        out += ",\"tshcls\":";
        out += QByteArray::number(r.callClass);
        appendMoney(out, "totalfee", r.totalFee);
        appendMoney(out, "total", r.total);
        appendMoney(out, "feeratio", r.feeRatio);
        appendMoney(out, "balance", r.balance);
        appendMoney(out, "tag", r.tag);
        out += r.paid ? ",\"paid\":true" : ",\"paid\":false";
        appendText(out, "inf", r.inf);
        appendText(out, "calledraw", r.calledRaw);
        out += r.deleted ? ",\"deleted\":true" : ",\"deleted\":false";
        out += ",\"change_seq\":";
        out += QByteArray::number(r.seq);
        out += '}';
    }
    out += ']';
    return out;
}

bool writeRows(QSqlDatabase pg, const QString &site, const QList<Row> &inserts, const QList<Row> &changes,
               QString *error)
{
    // Inserts go before changes in one transaction. Each list is one statement, and an empty list
    // is skipped.
    for (const bool replace : {false, true}) {
        const QList<Row> &rows = replace ? changes : inserts;
        if (rows.isEmpty())
            continue;
        QSqlQuery q(pg);
        if (!q.prepare(writeSql(replace))) {
            *error = centralErrorText(q.lastError());
            return false;
        }
        q.addBindValue(site);
        // The JSON text is bound as a string and cast to json inside the statement.
        q.addBindValue(QString::fromUtf8(rowsJson(rows)));
        if (!q.exec()) {
            *error = centralErrorText(q.lastError());
            return false;
        }
    }
    return true;
}

Outcome shipOnce(QSqlDatabase pg, const QSqlDatabase &bill, const QString &site, int limit)
{
    const LocalState local = readLocalState(bill);
    if (!local.error.isEmpty())
        return failed(local.error);
    // Without the log's identities there is no position to ship against, so this counts as a
    // failure and is retried.
    if (!local.installed || local.logId.isEmpty() || local.installationId.isEmpty())
        return failed(CentralTexts::noLocalLog());

    if (!pg.transaction())
        return failed(centralErrorText(pg.lastError()));
    QString error;
    const auto abort = [&](const QString &why) {
        pg.rollback();
        return failed(why);
    };

    QSqlQuery q(pg);
    // DO NOTHING keeps the existing owner when the site is already registered; the owner check
    // below then decides.
    q.prepare(QStringLiteral("INSERT INTO sites (site, installation_id, log_id) VALUES (?, ?, ?) "
                             "ON CONFLICT (site) DO NOTHING"));
    q.addBindValue(site);
    q.addBindValue(local.installationId);
    q.addBindValue(local.logId);
    if (!q.exec())
        return abort(centralErrorText(q.lastError()));
    q.prepare(QStringLiteral("SELECT installation_id, log_id, seq_base, shipped_seq, resync_to FROM sites "
                             "WHERE site = ? FOR UPDATE"));
    q.addBindValue(site);
    if (!q.exec() || !q.next())
        return abort(centralErrorText(q.lastError()));
    const QString owner = q.value(0).toString();
    const QString logId = q.value(1).toString();
    qint64 seqBase = q.value(2).toLongLong();
    qint64 shipped = q.value(3).toLongLong();
    qint64 resyncTo = q.value(4).toLongLong();
    q.finish();
    // Refused still reports how much is waiting (the whole log) so the status can show the
    // backlog.
    if (owner != local.installationId) {
        pg.rollback();
        Outcome o;
        o.status = Outcome::Refused;
        o.error = CentralTexts::siteTaken();
        o.waiting = local.waitingAfter(0);
        return o;
    }
    // A position that is not this log's: its numbers start above all that came before.
    if (logId != local.logId || local.highWater < shipped) {
        q.prepare(QStringLiteral("UPDATE sites SET log_id = ?, seq_base = seq_base + shipped_seq, shipped_seq = 0, "
                                 "resync_to = ? WHERE site = ?"));
        q.addBindValue(local.logId);
        q.addBindValue(local.highWater);
        q.addBindValue(site);
        if (!q.exec())
            return abort(centralErrorText(q.lastError()));
        seqBase += shipped;
        shipped = 0;
        resyncTo = local.highWater;
    }

    const LocalBatch batch = readLocal(bill, shipped, limit, seqBase, resyncTo);
    if (!batch.error.isEmpty())
        return abort(batch.error);
    Outcome o;
    o.logId = local.logId;
    o.position = shipped;
    // Even with nothing to ship, the commit is needed to keep a new registration or a resync of
    // the position.
    if (batch.entries == 0) {
        if (!pg.commit())
            return abort(centralErrorText(pg.lastError()));
        o.status = Outcome::Nothing;
        o.waiting = local.waitingAfter(shipped);
        return o;
    }
    if (!writeRows(pg, site, batch.inserts, batch.changes, &error))
        return abort(error);
    q.prepare(QStringLiteral("UPDATE sites SET shipped_seq = ?, shipped_at = now() WHERE site = ?"));
    q.addBindValue(batch.lastSeq);
    q.addBindValue(site);
    if (!q.exec())
        return abort(centralErrorText(q.lastError()));
    if (!pg.commit())
        return abort(centralErrorText(pg.lastError()));
    o.status = Outcome::Shipped;
    o.position = batch.lastSeq;
    o.entries = batch.entries;
    o.rows = int(batch.inserts.size() + batch.changes.size());
    // A batch that filled the limit may have left more behind; a short batch means the log was
    // drained at read time.
    o.more = batch.entries >= limit;
    o.waiting = local.waitingAfter(batch.lastSeq);
    return o;
}

} // namespace CentralShipping
