/*
 * Keeps a Switch.db log row for each change recorded in Bill.db, each paired with a BillChangeLog
 * row that names the change by its ID and time text. write() adds both rows in one transaction, so
 * they are kept or dropped together. recoverMissing() collects the pairs already named, then calls
 * write() in recovered mode for every other change that BillChanges::since returns. The table is
 * created on demand by both paths, so they work on a Switch.db that lacks it.
 */
#include "billing/charges/ChangeLog.h"

#include "billing/charges/ChargeTexts.h"
#include "core/Database.h"
#include "core/TimeHelpers.h"
#include "operators/OperationLog.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

namespace ChangeLog {

namespace {

// Run by write() only for a change that is not recovered, and before the transaction opens.
std::function<void()> g_beforeWrite;

// The table as data/switch_schema.sql makes it, for a Switch.db made before it.
const char CreateTable[] = "CREATE TABLE IF NOT EXISTS BillChangeLog ("
                           " ChangeID INTEGER NOT NULL,"
                           " ChTime TEXT NOT NULL,"
                           " LogID INTEGER NOT NULL,"
                           " PRIMARY KEY (ChangeID, ChTime)"
                           ") WITHOUT ROWID";

// The lookup key of one change: ID 42 gives "42|" followed by its time text.
QString key(qint64 id, const QString &time)
{
    return QString::number(id) + QLatin1Char('|') + time;
}

} // namespace

// Reclassified and Undone have their own rights; every other kind falls back to Settle.
int kindRight(BillChanges::Kind kind)
{
    switch (kind) {
    case BillChanges::Kind::Reclassified: return ChargeRights::Reclassify;
    case BillChanges::Kind::Undone: return ChargeRights::Undo;
    default: return ChargeRights::Settle;
    }
}

QString text(const BillChanges::Change &change)
{
    switch (change.kind) {
    case BillChanges::Kind::SettledKept: return ChargeTexts::keepLog();
    case BillChanges::Kind::SettledDeleted: return ChargeTexts::deleteLog();
    case BillChanges::Kind::MarkedPaid: return ChargeTexts::markedPaid(change.recordId);
    case BillChanges::Kind::MarkedUnpaid: return ChargeTexts::markedUnpaid(change.recordId);
    case BillChanges::Kind::Reclassified: return ChargeTexts::reclassifyLog(change.records);
    case BillChanges::Kind::SettledStay: return ChargeTexts::stayLog(change.records);
    case BillChanges::Kind::Undone: return ChargeTexts::undoLog(change.records);
    }
    // Reached only for a kind value outside the enum's named cases; the row text is then empty.
    return QString();
}

void setBeforeWriteHook(std::function<void()> hook)
{
    g_beforeWrite = std::move(hook);
}

bool write(const BillChanges::Change &change, bool recovered)
{
    // A negative ID writes nothing and returns false before the hook runs.
    if (change.id < 0)
        return false;
    if (!recovered && g_beforeWrite)
        g_beforeWrite();
    QSqlDatabase db = Db::switchDb();
    if (!db.transaction()) {
        qWarning("Change log: %s", qPrintable(db.lastError().text()));
        return false;
    }
    const QString shown = (recovered ? recoveredMark() : QString()) + text(change);
    // Only a reclassification is logged with NoIndex; every other kind uses index 0.
    const int index = change.kind == BillChanges::Kind::Reclassified ? LogKinds::NoIndex : 0;
    qint64 logId = -1;
    QSqlQuery q(db);
    bool ok = q.exec(QLatin1String(CreateTable));
    ok = ok && WriteLogAs(change.time, change.operatorName, kindRight(change.kind), 0, 1, 0, QString(), shown, shown,
                          index, &logId);
    if (ok) {
        q.prepare(QStringLiteral("INSERT INTO BillChangeLog (ChangeID, ChTime, LogID) VALUES (?, ?, ?)"));
        q.addBindValue(change.id);
        q.addBindValue(DbTime::text(change.time));
        q.addBindValue(logId);
        ok = q.exec();
    }
    if (!ok)
        qWarning("Change log: change %lld: %s", change.id, qPrintable(q.lastError().text()));
    // A failed commit also ends in rollback and false, so neither row remains.
    if (ok && db.commit())
        return true;
    db.rollback();
    return false;
}

int recoverMissing(QSqlDatabase bill, QString *error)
{
    QSqlQuery q(Db::switchDb());
    if (!q.exec(QLatin1String(CreateTable))) {
        if (error)
            *error = q.lastError().text();
        return -1;
    }
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT ChangeID, ChTime FROM BillChangeLog"))) {
        if (error)
            *error = q.lastError().text();
        return -1;
    }
    QSet<QString> logged;
    // Keys use the stored time text, the same form write() binds through DbTime::text, so the two
    // compare.
    while (q.next())
        logged.insert(key(q.value(0).toLongLong(), q.value(1).toString()));
    q.finish();

    QString why;
    const QList<BillChanges::Change> changes = BillChanges::since(bill, 0, &why);
    // A non-empty reason counts as failure even if some changes were returned.
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return -1;
    }
    int written = 0;
    for (const BillChanges::Change &c : changes) {
        if (logged.contains(key(c.id, DbTime::text(c.time))))
            continue;
        // Stops at the first failure and returns -1; rows already committed in earlier iterations
        // stay.
        if (!write(c, true)) {
            if (error)
                *error = QStringLiteral("cannot write the log row of change %1").arg(c.id);
            return -1;
        }
        ++written;
    }
    return written;
}

} // namespace ChangeLog
