#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

// The two database connections of the program, each opened once for the whole run.
namespace Db {

// Parameter database Switch.db: exchange settings, operators, log, wake-up records.
inline constexpr char SwitchConnection[] = "AdoConnect";
// Call-record database Bill.db, as the window's thread reads it (pages, queries, counters).
// Bill.db is written only by the call-record writer (BillWriter) on its own thread and
// connection; whoever changes stored records posts a job there.
inline constexpr char BillConnection[] = "AdoBill";

QSqlDatabase switchDb();
QSqlDatabase billDb();

// Opens a SQLite file as the named connection in WAL mode. fullSync makes every commit
// durable on disk before it returns (used for Bill.db: an acknowledged call record must
// survive a power cut). requiredTable must exist, so that a file that is not one of our
// databases counts as damaged. On failure the connection is removed and error explains.
bool open(const QString &connection, const QString &path, bool fullSync, const QString &requiredTable,
          QString *error = nullptr);
// Closes and removes the named connection (after letting go of its prepared statements);
// nothing happens when it is not open.
void close(const QString &connection);

// The statement with this text on the named connection, prepared the first time this thread
// asks for it and reused afterwards, until close() of the connection on this thread. For
// statements run again and again (one per call record, say). nullptr, with error set, when
// the connection is not open or the text cannot be prepared. Bind, execute and finish it
// before asking for it again.
QSqlQuery *preparedStatement(const QString &connection, const QString &sql, QString *error = nullptr);

// Tries a write without changing anything: BEGIN IMMEDIATE, the header's user_version
// written with the value it has, ROLLBACK. BEGIN IMMEDIATE alone is not enough: in WAL
// mode it succeeds on a file that cannot be written. False, with the reason, when the file
// cannot be written (read-only file or mount, read-only open, locked by another writer).
bool checkWritable(const QSqlDatabase &db, QString *error = nullptr);
// PRAGMA quick_check: false, with the first problem found, when a page is damaged.
bool quickCheck(const QSqlDatabase &db, QString *error = nullptr);

// Runs work inside one transaction of the connection: committed when work returns true,
// rolled back when it returns false or the commit fails, so that statements that belong
// together (a change and its log row) stay together. Committed only on success.
enum class TransactionResult { Committed, RolledBack, NotBegun };
TransactionResult runInTransaction(QSqlDatabase db, const std::function<bool()> &work);

// For tests: connect options added to every later open of the named connection
// ("QSQLITE_OPEN_READONLY" gives a file that refuses writes, which file modes cannot give
// when the tests run as root). An empty text removes them.
void setExtraConnectOptions(const QString &connection, const QString &options);

} // namespace Db
