/*
 * Generates call records entirely inside SQLite. A recursive CTE numbers the records from
 * firstIndex and derives each one's values, and three INSERT … SELECT statements reuse it to fill
 * Bill, OrginBill and LastBill. The file-path overload opens its own connection in WAL mode and
 * calls the connection overload, which runs the three statements in one immediate transaction and
 * rolls back on the first failure.
 */
#include "BillFiller.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace BillFiller {

namespace {

// The records as rows of a common table expression: i, t (unix seconds of the start),
// caller, called, len, cents, paid.
QString recordsCte()
{
    // Example: first 0, count 4, span 3600 gives i = 0 to 3 and t = from + 0, 900, 1800, 2700.
    // Multiplying by 1.0 keeps the step from being cut by integer division. The anchor row always
    // exists, which is why fill() returns early when count ≤ 0.
    return QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT :first UNION ALL SELECT i + 1 FROM n WHERE i + 1 < :first + :count), "
        "r AS (SELECT i, "
        "  :from + CAST((i - :first) * (:span * 1.0 / :count) AS INTEGER) AS t, "
        "  CAST(8000 + (i * 7919) % :callers AS TEXT) AS caller, "
        "  '0' || (100000000 + i) AS called, "
        "  i % 600 AS len, "
        "  (i * 37) % 2000 AS cents, "
        "  CASE WHEN ((i * 2654435761) % 100) < :paid THEN 1 ELSE 0 END AS paid "
        "  FROM n) ");
}

// The 88 characters of record r (see the call-record codec's layout).
QString rawText()
{
    // Concatenated from the CTE row's t, i, caller, called, len and cents; the strftime here has
    // no 'localtime', which fill() adds by replacing text.
    return QStringLiteral(
        "substr(strftime('%Y%m%d%H%M%S', t, 'unixepoch'), 3) || '00' || printf('%04X', i % 120) "
        "|| substr(caller || 'FFFFFFFF', 1, 8) || 'FF' || 'FFFF' "
        "|| substr(called || 'FFFFFFFFFFFFFFFFFFFFFFFF', 1, 24) "
        "|| printf('%02X%02X%02X', len / 3600, (len / 60) % 60, len % 60) "
        "|| printf('%02X%02X', (cents / 100) % 256, cents % 100) || '0000' || '0001' || '00' "
        "|| printf('%04X%02X', 100, 0) || '000000'");
}

// Each statement is prepared anew, so the same named values are bound again before every exec.
void bindAll(QSqlQuery &q, const Spec &spec)
{
    q.bindValue(QStringLiteral(":first"), spec.firstIndex);
    q.bindValue(QStringLiteral(":count"), spec.count);
    q.bindValue(QStringLiteral(":from"), spec.from.toSecsSinceEpoch());
    q.bindValue(QStringLiteral(":span"), spec.from.secsTo(spec.to));
    q.bindValue(QStringLiteral(":callers"), spec.callers);
    q.bindValue(QStringLiteral(":paid"), spec.paidPercent);
}

} // namespace

bool fill(QSqlDatabase db, const Spec &spec, QString *error)
{
    if (spec.count <= 0)
        return true;
    // The times are written as local time, as the program stores them.
    const QString start = QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', t, 'unixepoch', 'localtime')");
    const QString end = QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', t + len, 'unixepoch', 'localtime')");
    // The replacement matches the exact text "t, 'unixepoch')" in rawText(); if that spacing
    // changes, the raw times stay in UTC.
    const QString raw = rawText().replace(QStringLiteral("t, 'unixepoch')"), QStringLiteral("t, 'unixepoch', 'localtime')"));
    // Bill gets the start and end times; OrginBill and LastBill use the end time as CsDate.
    const QStringList statements{
        recordsCte()
            + QStringLiteral("INSERT INTO Bill (BillID, CsIndex, Caller, Acc, Recver, Dest, Inpass, StartTime, EndTime, "
                             "TimeLen, TShCls, TotalFee, Total, Feeratio, Balance, Tag, Paid, CalledRaw) "
                             "SELECT 18, i % 120, caller, '', called, '市话', '', %1, %2, len, 5, 0, cents / 100.0, 1, "
                             "0, 0, paid, called FROM r")
                  .arg(start, end),
        recordsCte()
            + QStringLiteral("INSERT INTO OrginBill (CsIndex, CsDate, CsBill, CsBezh) SELECT '12', %1, %2, '' FROM r")
                  .arg(end, raw),
        recordsCte()
            + QStringLiteral("INSERT INTO LastBill (CsIndex, CsDate, CsBill, CsBezh) SELECT '12', %1, %2, '' FROM r")
                  .arg(end, raw),
    };
    QSqlQuery q(db);
    // IMMEDIATE takes the write lock before any insert, so a writer holding it is met here rather
    // than partway through the three statements.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    for (const QString &sql : statements) {
        q.prepare(sql);
        bindAll(q, spec);
        if (!q.exec()) {
            qWarning("BillFiller: %s", qPrintable(q.lastError().text()));
            if (error)
                *error = q.lastError().text();
            // The rollback discards rows from any earlier statement, so a failed fill leaves no
            // partial records.
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    if (!q.exec(QStringLiteral("COMMIT"))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

bool fill(const QString &billPath, const Spec &spec, QString *error)
{
    // A unique name, so repeated fills never reuse a connection name already taken, such as the
    // outside reader's in the watch test.
    const QString name = QStringLiteral("filler-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(billPath);
        // Waits up to 10 s for locks held by other connections to the same file.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode = WAL"));
            QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -65536"));
            ok = fill(db, spec, error);
        }
        // The handle is dropped at the end of this block, before removeDatabase, which expects no
        // live copies.
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace BillFiller
