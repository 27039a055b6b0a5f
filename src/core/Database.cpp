/*
 * Manages named SQLite connections through Qt's connection registry, plus a per-thread cache of
 * prepared statements keyed by connection and SQL text. open() and close() bracket a connection's
 * life: close() drops this thread's cached statements before removing the connection, and open()
 * closes first, so reopening a name starts fresh. checkWritable() and quickCheck() need a
 * connection that is already open. runInTransaction() wraps a caller's statements in one
 * transaction.
 */
#include "core/Database.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace Db {

namespace {

// Prepared statements of this thread, by connection and text. Kept on the heap and never
// destroyed with the thread: whatever is left at exit must not outlive the SQL driver.
QHash<QString, QHash<QString, QSqlQuery>> &statementCache()
{
    static thread_local auto *cache = new QHash<QString, QHash<QString, QSqlQuery>>;
    return *cache;
}

QHash<QString, QString> &extraOptions()
{
    // Shared by all threads and keyed by connection name; open() reads it each time it adds the
    // connection.
    static QHash<QString, QString> options;
    return options;
}

} // namespace

QSqlQuery *preparedStatement(const QString &connection, const QString &sql, QString *error)
{
    QHash<QString, QSqlQuery> &statements = statementCache()[connection];
    const auto found = statements.find(sql);
    if (found != statements.end())
        return &found.value();
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.isOpen()) {
        if (error)
            *error = QStringLiteral("connection %1 is not open").arg(connection);
        return nullptr;
    }
    // A statement that fails to prepare is not cached, so the next call tries to prepare it again.
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        if (error)
            *error = q.lastError().text();
        return nullptr;
    }
    return &statements.insert(sql, q).value();
}

QSqlDatabase switchDb()
{
    return QSqlDatabase::database(QLatin1String(SwitchConnection), false);
}

QSqlDatabase billDb()
{
    return QSqlDatabase::database(QLatin1String(BillConnection), false);
}

bool open(const QString &connection, const QString &path, bool fullSync, const QString &requiredTable,
          QString *error)
{
    // Closing first lets open() be called again on a name already in use, dropping its old
    // statements.
    close(connection);
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("missing file %1").arg(path);
        return false;
    }

    // Everything that uses the connection lives inside this function, so that the
    // connection can be removed again when the file turns out to be unusable.
    const auto tryOpen = [&]() -> QString {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        // SQLite waits up to 5000 ms for a lock held by another connection before failing. Options
        // from setExtraConnectOptions() follow after a semicolon.
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
        if (const QString extra = extraOptions().value(connection); !extra.isEmpty())
            options += QLatin1Char(';') + extra;
        db.setConnectOptions(options);
        if (!db.open())
            return db.lastError().text();

        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !q.next()
            || q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            return QStringLiteral("cannot switch to WAL: %1").arg(q.lastError().text());
        if (!q.exec(fullSync ? QStringLiteral("PRAGMA synchronous = FULL") : QStringLiteral("PRAGMA synchronous = NORMAL")))
            return q.lastError().text();

        q.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"));
        q.addBindValue(requiredTable);
        // The count must be exactly 1; zero, or a query that fails, reports the table as missing.
        if (!q.exec() || !q.next() || q.value(0).toInt() != 1)
            return QStringLiteral("table %1 missing %2").arg(requiredTable, q.lastError().text());
        return QString();
    };
    const QString why = tryOpen();
    if (why.isEmpty())
        return true;
    if (error)
        *error = why;
    // The handles tryOpen used are out of scope once it returns, so close() can remove the
    // connection it added.
    close(connection);
    return false;
}

void close(const QString &connection)
{
    // Cached statements go first: they hold the connection, and removeDatabase expects no handle
    // on it to remain.
    statementCache().remove(connection);
    if (!QSqlDatabase::contains(connection))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

bool checkWritable(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    const auto fail = [&](const QString &step) {
        if (error)
            *error = QStringLiteral("cannot write (%1): %2").arg(step, q.lastError().text());
        // Runs even when no transaction was begun; a failure of this ROLLBACK itself is ignored.
        q.exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return fail(QStringLiteral("user_version"));
    const qint64 version = q.value(0).toLongLong();
    // Releases the read statement before the transaction starts on the same query object.
    q.finish();
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail(QStringLiteral("BEGIN IMMEDIATE"));
    // A pragma takes no bound values; the number is the file's own, read just above.
    if (!q.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)))
        return fail(QStringLiteral("page write"));
    if (!q.exec(QStringLiteral("ROLLBACK")))
        return fail(QStringLiteral("ROLLBACK"));
    return true;
}

bool quickCheck(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA quick_check"))) {
        if (error)
            *error = QStringLiteral("quick_check failed: %1").arg(q.lastError().text());
        return false;
    }
    if (!q.next()) {
        if (error)
            *error = QStringLiteral("quick_check gave no result: %1").arg(q.lastError().text());
        return false;
    }
    const QString first = q.value(0).toString();
    // quick_check gives the single row "ok" when it finds nothing; otherwise its rows list
    // problems, and only the first is reported.
    if (first == QLatin1String("ok"))
        return true;
    if (error)
        *error = QStringLiteral("quick_check: %1").arg(first);
    return false;
}

void setExtraConnectOptions(const QString &connection, const QString &options)
{
    if (options.isEmpty())
        extraOptions().remove(connection);
    else
        extraOptions().insert(connection, options);
}

} // namespace Db

namespace Db {

TransactionResult runInTransaction(QSqlDatabase db, const std::function<bool()> &work)
{
    // When the transaction cannot begin, work is never run.
    if (!db.transaction()) {
        qWarning("Transaction on %s: %s", qPrintable(db.connectionName()), qPrintable(db.lastError().text()));
        return TransactionResult::NotBegun;
    }
    // When work() returns false the commit is skipped; a commit that fails is rolled back too.
    if (work() && db.commit())
        return TransactionResult::Committed;
    db.rollback();
    return TransactionResult::RolledBack;
}

} // namespace Db
