#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The SQLite connection under a QSQLITE connection; nullptr when it is not one or not open.
sqlite3 *SqliteHandle(const QSqlDatabase &db);

// One statement prepared once on a connection's SQLite handle, for the few statements that
// run for every call record: there QSqlQuery's binding (a QVariant and a placeholder name
// per value) and result handling cost more than SQLite's own work. Used on the thread that
// owns the connection, and finalized before the connection closes.
//
//     SqliteStatement insert;
//     insert.prepare(handle, "INSERT INTO T (A, B) VALUES (?, ?)", &error);
//     insert.bind(1, text);          // positions count from 1, as in SQLite
//     insert.bind(2, qint64(7));
//     if (!insert.run()) ... insert.errorText() ...
//
// A null QString is bound as an empty text, never as NULL (the columns are NOT NULL).
// Texts are handed to SQLite as UTF-8 held by the statement until the next bind of the
// same position, so SQLite neither copies nor converts them. Every run binds every
// position again: a value is not carried from one run to the next.
class SqliteStatement
{
public:
    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool prepare(sqlite3 *db, const QString &sql, QString *error = nullptr);
    void finalize();
    bool isPrepared() const { return m_stmt != nullptr; }

    void bind(int position, const QString &text);
    void bind(int position, qint64 value);
    void bind(int position, int value) { bind(position, qint64(value)); }
    void bind(int position, double value);

    // Executes a statement that returns no rows and resets it: true when it completed.
    bool run();
    // For a query: true when it has a first row (read it with the column functions, then
    // reset()); false when it has none or failed (failed() tells).
    bool firstRow();
    bool failed() const { return m_failed; }
    QString text(int column) const;
    qint64 integer(int column) const;
    // Ends the current execution (keeps the statement prepared).
    void reset();

    // The rowid of the last row the connection inserted.
    qint64 lastInsertId() const;
    // SQLite's text for the last failure of this statement, and its result code (extended
    // where the connection gives those; 0 when it has not failed).
    QString errorText() const { return m_error; }
    int errorCode() const { return m_code; }

private:
    bool fail(int rc);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    std::vector<QByteArray> m_texts; // the UTF-8 of each bound text, by position - 1
    QString m_error;
    int m_code = 0;
    bool m_failed = false;
};
