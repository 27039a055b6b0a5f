/*
 * Wraps one raw sqlite3_stmt taken from a Qt SQLite connection. SqliteHandle gets the sqlite3
 * pointer out of the driver handle; prepare compiles the SQL once as persistent; bind keeps a
 * UTF-8 copy of each text for SQLite to read in place; run and firstRow step the statement. Each
 * failure passes through fail, which records the code and the text and then resets, so the
 * statement can run again. finalize must come before the connection closes, and the destructor
 * calls it as well.
 */
#include "billing/SqliteStatement.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

sqlite3 *SqliteHandle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    // The driver's handle is a QVariant, and its type name shows whether it actually holds a
    // sqlite3 pointer.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

SqliteStatement::~SqliteStatement()
{
    finalize();
}

bool SqliteStatement::prepare(sqlite3 *db, const QString &sql, QString *error)
{
    finalize();
    m_db = db;
    if (!db) {
        m_error = QStringLiteral("no SQLite connection");
    } else {
        const QByteArray utf8 = sql.toUtf8();
        const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &m_stmt,
                                          nullptr);
        if (rc == SQLITE_OK && m_stmt) {
            // One buffer per parameter. A bound text stays valid until that position is bound
            // again or the statement is finalized.
            m_texts.assign(size_t(sqlite3_bind_parameter_count(m_stmt)), QByteArray());
            return true;
        }
        m_error = QString::fromUtf8(sqlite3_errmsg(db));
        finalize();
    }
    if (error)
        *error = m_error;
    return false;
}

void SqliteStatement::finalize()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_texts.clear();
}

void SqliteStatement::bind(int position, const QString &text)
{
    // Positions outside 1 to the parameter count are ignored. This also keeps the vector index in
    // range.
    if (position < 1 || size_t(position) > m_texts.size())
        return;
    QByteArray &utf8 = m_texts[size_t(position - 1)];
    utf8 = text.toUtf8();
    // constData() of an empty QByteArray is "", so nothing is ever bound as NULL.
    sqlite3_bind_text(m_stmt, position, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
}

void SqliteStatement::bind(int position, qint64 value)
{
    sqlite3_bind_int64(m_stmt, position, value);
}

void SqliteStatement::bind(int position, double value)
{
    sqlite3_bind_double(m_stmt, position, value);
}

bool SqliteStatement::fail(int rc)
{
    m_failed = true;
    // Takes the extended code from the connection when there is one. Otherwise it keeps rc, for
    // example SQLITE_MISUSE when nothing was prepared.
    m_code = m_db ? sqlite3_extended_errcode(m_db) : rc;
    m_error = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc))).arg(rc);
    reset();
    return false;
}

bool SqliteStatement::run()
{
    m_failed = false;
    if (!m_stmt)
        return fail(SQLITE_MISUSE);
    const int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        return fail(rc);
    // Resets so the next run starts from the beginning. firstRow does not reset, and leaves that
    // to the caller.
    reset();
    return true;
}

bool SqliteStatement::firstRow()
{
    m_failed = false;
    if (!m_stmt)
        return fail(SQLITE_MISUSE);
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        return fail(rc);
    return false;
}

QString SqliteStatement::text(int column) const
{
    const void *data = sqlite3_column_text16(m_stmt, column);
    const int bytes = sqlite3_column_bytes16(m_stmt, column);
    // bytes16 counts bytes, so halving it gives UTF-16 units. A NULL column yields a null QString.
    return data ? QString(static_cast<const QChar *>(data), bytes / int(sizeof(QChar))) : QString();
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

void SqliteStatement::reset()
{
    if (!m_stmt)
        return;
    sqlite3_reset(m_stmt);
}

qint64 SqliteStatement::lastInsertId() const
{
    // Reads the connection's last insert, whatever statement made it.
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}
