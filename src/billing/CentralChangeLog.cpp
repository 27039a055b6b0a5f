/*
 * Keeps a trigger-fed log of changes to Bill inside Bill.db, together with the ids of the log and
 * of the installation. install() first makes the Installation row, then the tables and triggers.
 * Only when CentralChange did not exist before does it add the LogId row and a Stored entry for
 * every existing Bill row. uninstall() drops everything except Installation. trim() removes
 * shipped entries only when the given id matches LogId. Pause holds off the delete trigger through
 * a CentralPause row in the caller's transaction.
 */
#include "billing/CentralChangeLog.h"

#include "core/TimeHelpers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace CentralChangeLog {

namespace {

// The deleted row as JSON, every column of Bill under its own name.
constexpr char GoneJson[] =
    "json_object('BillID', OLD.BillID, 'CsIndex', OLD.CsIndex, 'Caller', OLD.Caller, 'Acc', OLD.Acc, "
    "'Recver', OLD.Recver, 'Dest', OLD.Dest, 'Inpass', OLD.Inpass, 'StartTime', OLD.StartTime, "
    "'EndTime', OLD.EndTime, 'TimeLen', OLD.TimeLen, 'TShCls', OLD.TShCls, 'TotalFee', OLD.TotalFee, "
    "'Total', OLD.Total, 'Feeratio', OLD.Feeratio, 'Balance', OLD.Balance, 'Tag', OLD.Tag, "
    "'Paid', OLD.Paid, 'Inf', OLD.Inf, 'CalledRaw', OLD.CalledRaw)";

// The log's own objects, made in this order and dropped in the reverse one. The triggers
// are kept to one small row each: every stored call record pays for them.
const char *const CreateStatements[] = {
    "CREATE TABLE IF NOT EXISTS CentralChange ("
    " Seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " RecID INTEGER NOT NULL,"
    " Kind INTEGER NOT NULL,"
    " Gone TEXT)",
    "CREATE TABLE IF NOT EXISTS CentralLog (LogId TEXT NOT NULL, Created TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS CentralPause (Reason TEXT NOT NULL)",
    "CREATE TRIGGER IF NOT EXISTS CentralChange_insert AFTER INSERT ON Bill BEGIN"
    " INSERT INTO CentralChange (RecID, Kind) VALUES (NEW.ID, 1); END",
    "CREATE TRIGGER IF NOT EXISTS CentralChange_update AFTER UPDATE ON Bill BEGIN"
    " INSERT INTO CentralChange (RecID, Kind) VALUES (NEW.ID, 2); END",
};

// The triggers are dropped first, so a failure partway never leaves a Bill trigger inserting into
// a CentralChange that is already gone.
const char *const DropStatements[] = {
    "DROP TRIGGER IF EXISTS CentralChange_insert",
    "DROP TRIGGER IF EXISTS CentralChange_update",
    "DROP TRIGGER IF EXISTS CentralChange_delete",
    "DROP TABLE IF EXISTS CentralChange",
    "DROP TABLE IF EXISTS CentralLog",
    "DROP TABLE IF EXISTS CentralPause",
};

bool hasTable(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"));
    q.addBindValue(table);
    // A missing table gives count 0, and a failed query also answers false.
    return q.exec() && q.next() && q.value(0).toInt() == 1;
}

bool run(QSqlQuery &q, const QString &sql, QString *error)
{
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

QString singleText(const QSqlDatabase &db, const QString &table, const QString &column)
{
    if (!hasTable(db, table))
        return QString();
    QSqlQuery q(db);
    // The names are put into the SQL text with arg(), not bound, so callers pass fixed names. A
    // table with no row also gives the empty text.
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 LIMIT 1").arg(column, table)) || !q.next())
        return QString();
    return q.value(0).toString();
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

bool isInstalled(const QSqlDatabase &db)
{
    return hasTable(db, QLatin1String(ChangeTable));
}

bool ensureInstallation(QSqlDatabase db, QString *error)
{
    QSqlQuery q(db);
    if (!run(q, QStringLiteral("CREATE TABLE IF NOT EXISTS Installation (Id TEXT NOT NULL, Created TEXT NOT NULL)"),
             error))
        return false;
    q.prepare(QStringLiteral("INSERT INTO Installation (Id, Created) SELECT ?, ? "
                             "WHERE NOT EXISTS (SELECT 1 FROM Installation)"));
    q.addBindValue(newId());
    q.addBindValue(DbTime::now());
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

bool install(QSqlDatabase db, QString *error)
{
    if (!ensureInstallation(db, error))
        return false;
    // This is read before the CREATE statements, which would make the table exist and hide that
    // this is the first install.
    const bool fresh = !isInstalled(db);
    QSqlQuery q(db);
    for (const char *sql : CreateStatements) {
        if (!run(q, QLatin1String(sql), error))
            return false;
    }
    // Deleting a record is shipped unless an archive job pauses it (see Pause).
    if (!run(q,
             QStringLiteral("CREATE TRIGGER IF NOT EXISTS CentralChange_delete AFTER DELETE ON Bill "
                            "WHEN NOT EXISTS (SELECT 1 FROM CentralPause) BEGIN "
                            "INSERT INTO CentralChange (RecID, Kind, Gone) VALUES (OLD.ID, 3, %1); END")
                 .arg(QLatin1String(GoneJson)),
             error))
        return false;
    // An existing log keeps its LogId and entries, so installing again does not log Bill's records
    // a second time.
    if (!fresh)
        return true;
    q.prepare(QStringLiteral("INSERT INTO CentralLog (LogId, Created) VALUES (?, ?)"));
    q.addBindValue(newId());
    q.addBindValue(DbTime::now());
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    // The records held before: shipped first, from the lowest ID.
    return run(q, QStringLiteral("INSERT INTO CentralChange (RecID, Kind) SELECT ID, 1 FROM Bill ORDER BY ID"),
               error);
}

bool uninstall(QSqlDatabase db, QString *error)
{
    QSqlQuery q(db);
    for (const char *sql : DropStatements) {
        if (!run(q, QLatin1String(sql), error))
            return false;
    }
    return true;
}

QString installationId(const QSqlDatabase &db)
{
    return singleText(db, QStringLiteral("Installation"), QStringLiteral("Id"));
}

QString logId(const QSqlDatabase &db)
{
    return singleText(db, QStringLiteral("CentralLog"), QStringLiteral("LogId"));
}

qint64 trim(QSqlDatabase db, const QString &id, qint64 seq, QString *error)
{
    // A stale id, such as one from before the log was made anew, removes nothing and returns 0
    // rather than an error.
    if (!isInstalled(db) || logId(db) != id)
        return 0;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM CentralChange WHERE Seq <= ?"));
    q.addBindValue(seq);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return -1;
    }
    // Gives the number of entries removed: 0 when everything up to seq was already trimmed.
    return q.numRowsAffected();
}

Pause::Pause(QSqlDatabase db) : m_db(std::move(db))
{
    if (!hasTable(m_db, QStringLiteral("CentralPause")))
        return;
    QSqlQuery q(m_db);
    // m_active is true only when the row was written, so after a failed insert the destructor has
    // nothing to undo.
    m_active = q.exec(QStringLiteral("INSERT INTO CentralPause (Reason) VALUES ('archive')"));
}

Pause::~Pause()
{
    // Deletes every pause row, not only this object's, so with two Pause objects on one
    // connection, the first one destroyed ends both.
    if (m_active)
        QSqlQuery(m_db).exec(QStringLiteral("DELETE FROM CentralPause"));
}

} // namespace CentralChangeLog
