#include "store/SnapshotCopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SnapshotCopy {

namespace {

// A source being written waits at most this long for the lock a read transaction needs.
constexpr int BusyTimeoutMs = 5000;
// Pages copied between two syncs of the copy (4 MB of 4 KB pages).
constexpr int CopyStepPages = 1024;
// Page cache of the checking connection. The integrity check is bound by the processor, not
// by reading pages: on a 1.1 GB copy it took 5.4 s with 16 MB and 5.9 s with 64 MB, so the
// cache is kept small (the check may run at exit, beside the window's own memory).
constexpr int CheckCacheKiB = 16384;

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString dbError(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// An open connection, closed when this goes away.
class Connection
{
public:
    Connection() = default;
    ~Connection() { close(); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool open(const QString &path, int flags, QString *error)
    {
        const QByteArray utf8 = QFile::encodeName(path);
        const int rc = sqlite3_open_v2(utf8.constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            *error = dbError(m_db);
            close();
            return false;
        }
        sqlite3_busy_timeout(m_db, BusyTimeoutMs);
        return true;
    }
    void close()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    sqlite3 *handle() const { return m_db; }

    // Runs a statement that takes no values and hands the first column of its first row to
    // *first (when given). False, with SQLite's message, on failure.
    bool exec(const char *sql, QString *error, QString *first = nullptr)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) {
            *error = dbError(m_db);
            return false;
        }
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW && first)
            *first = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(st);
        const bool ok = rc == SQLITE_DONE;
        if (!ok)
            *error = dbError(m_db);
        sqlite3_finalize(st);
        return ok;
    }

    // The rows of a table of the program's own (the name is a code constant, checked here
    // to be a plain identifier all the same).
    bool countRows(const QString &table, qint64 *rows, QString *error)
    {
        for (const QChar c : table) {
            if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 127) {
                *error = QStringLiteral("not a table name: %1").arg(table);
                return false;
            }
        }
        const QByteArray sql = "SELECT count(*) FROM \"" + table.toLatin1() + '"';
        QString text;
        if (!exec(sql.constData(), error, &text))
            return false;
        bool ok = false;
        *rows = text.toLongLong(&ok);
        if (!ok)
            *error = QStringLiteral("no count of %1").arg(table);
        return ok;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Integrity check: the first few problems SQLite names, or empty when it says "ok".
QString integrityProblems(Connection &db, QString *error)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db.handle(), "PRAGMA integrity_check(5)", -1, &st, nullptr) != SQLITE_OK) {
        *error = dbError(db.handle());
        return QString();
    }
    QStringList lines;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        lines.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
    if (rc != SQLITE_DONE)
        *error = dbError(db.handle());
    sqlite3_finalize(st);
    if (!error->isEmpty())
        return QString();
    if (lines == QStringList{QStringLiteral("ok")})
        return QString();
    return lines.isEmpty() ? QStringLiteral("no answer") : lines.join(QStringLiteral("; "));
}

} // namespace

bool syncFile(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (error)
            *error = errnoText();
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

bool syncFolder(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errnoText();
        return false;
    }
    // Some file systems (mounted shares) cannot sync a folder; the files themselves are.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    if (!ok && error)
        *error = errnoText();
    ::close(fd);
    return ok;
}

bool renameNew(const QString &from, const QString &to, QString *error)
{
    if (QFileInfo::exists(to)) {
        if (error)
            *error = QStringLiteral("%1 exists already").arg(to);
        return false;
    }
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (error)
            *error = errnoText();
        return false;
    }
    return true;
}

void removeWithJournals(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

bool hasTable(const QString &file, const QString &table)
{
    if (!QFileInfo(file).isFile())
        return false;
    Connection db;
    QString error;
    if (!db.open(file, SQLITE_OPEN_READONLY, &error))
        return false;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db.handle(), "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?", -1,
                           &st, nullptr)
        != SQLITE_OK)
        return false;
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 1;
    sqlite3_finalize(st);
    return found;
}

Check verify(const QString &file, const QString &countTable, qint64 expectedRows)
{
    Check check;
    Connection db;
    QString error;
    if (!QFileInfo(file).isFile()) {
        check.error = QStringLiteral("missing file %1").arg(file);
        return check;
    }
    if (!db.open(file, SQLITE_OPEN_READONLY, &error)) {
        check.error = QStringLiteral("open: %1").arg(error);
        return check;
    }
    const QByteArray cache = "PRAGMA cache_size = -" + QByteArray::number(CheckCacheKiB);
    db.exec(cache.constData(), &error);
    error.clear();
    const QString problems = integrityProblems(db, &error);
    if (!error.isEmpty()) {
        check.error = QStringLiteral("integrity_check: %1").arg(error);
        return check;
    }
    if (!problems.isEmpty()) {
        check.error = QStringLiteral("integrity_check: %1").arg(problems);
        return check;
    }
    if (!countTable.isEmpty()) {
        if (!db.countRows(countTable, &check.rows, &error)) {
            check.error = QStringLiteral("count of %1: %2").arg(countTable, error);
            return check;
        }
        if (expectedRows >= 0 && check.rows != expectedRows) {
            check.error =
                QStringLiteral("%1 holds %2 rows, the snapshot %3").arg(countTable).arg(check.rows).arg(expectedRows);
            return check;
        }
    }
    check.ok = true;
    return check;
}

Result copy(const QString &source, const QString &folder, const QString &finalName, const QString &tempName,
            const QString &countTable)
{
    Result result;
    const QString temp = QDir(folder).filePath(tempName);
    const QString target = QDir(folder).filePath(finalName);
    const auto fail = [&](const QString &step, const QString &why) {
        result.error = QStringLiteral("%1: %2").arg(step, why);
        return result;
    };
    if (!QFileInfo(source).isFile())
        return fail(QStringLiteral("source"), QStringLiteral("missing file %1").arg(source));
    if (QFileInfo::exists(target))
        return fail(QStringLiteral("target"), QStringLiteral("%1 exists already").arg(target));

    // Owner-only from the first moment: SQLite keeps the mode of a file that exists.
    const int fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(QStringLiteral("create %1").arg(temp), errnoText());
    ::close(fd);
    bool renamed = false;
    const auto cleanup = qScopeGuard([&] {
        if (!renamed)
            removeWithJournals(temp);
    });

    QString error;
    qint64 snapshotRows = -1;
    {
        Connection src;
        if (!src.open(source, SQLITE_OPEN_READONLY, &error))
            return fail(QStringLiteral("open source"), error);
        // The read transaction: the count and the copy see the same database.
        if (!src.exec("BEGIN", &error))
            return fail(QStringLiteral("begin"), error);
        if (!countTable.isEmpty() && !src.countRows(countTable, &snapshotRows, &error))
            return fail(QStringLiteral("count of %1").arg(countTable), error);
        if (countTable.isEmpty() && !src.exec("SELECT count(*) FROM sqlite_master", &error))
            return fail(QStringLiteral("read source"), error);

        Connection dst;
        if (!dst.open(temp, SQLITE_OPEN_READWRITE, &error))
            return fail(QStringLiteral("open copy"), error);
        // The temporary file is nobody's database until it has been checked and renamed,
        // and it is synced as a whole before the check: no rollback journal and no syncs
        // of its own while it fills (a quarter less time for the copy of a large file).
        if (!dst.exec("PRAGMA journal_mode = OFF", &error) || !dst.exec("PRAGMA synchronous = OFF", &error))
            return fail(QStringLiteral("open copy"), error);
        sqlite3_backup *backup = sqlite3_backup_init(dst.handle(), "main", src.handle(), "main");
        if (!backup)
            return fail(QStringLiteral("backup"), dbError(dst.handle()));
        // Step by step, the source's read transaction held throughout: every step copies
        // the same snapshot (the writer's commits go to the log beside it and never restart
        // the copy). After each step the copy so far is written out, so that the disk never
        // holds a large backlog of it: a sync of the writer's log that comes meanwhile waits
        // for one step's data at most, not for the whole file (on ext4 a commit's sync
        // can wait for other files' unwritten data).
        const int syncFd = ::open(QFile::encodeName(temp).constData(), O_RDONLY | O_CLOEXEC);
        int step = SQLITE_OK;
        while (step == SQLITE_OK) {
            step = sqlite3_backup_step(backup, CopyStepPages);
            if (step == SQLITE_OK && syncFd >= 0)
                ::fdatasync(syncFd);
        }
        if (syncFd >= 0)
            ::close(syncFd);
        const int finish = sqlite3_backup_finish(backup);
        if (step != SQLITE_DONE || finish != SQLITE_OK)
            return fail(QStringLiteral("backup"), dbError(dst.handle()));
        src.exec("COMMIT", &error);
        src.close();

        // A copy of a WAL database says WAL in its header; one plain file is what a restore
        // puts in place.
        QString mode;
        error.clear();
        if (!dst.exec("PRAGMA journal_mode = DELETE", &error, &mode) || mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
            return fail(QStringLiteral("journal mode"), error.isEmpty() ? mode : error);
        dst.close();
    }

    if (!syncFile(temp, &error))
        return fail(QStringLiteral("sync"), error);
    QElapsedTimer checkClock;
    checkClock.start();
    const Check check = verify(temp, countTable, snapshotRows);
    result.checkMs = checkClock.elapsed();
    if (!check.ok)
        return fail(QStringLiteral("check"), check.error);
    if (!renameNew(temp, target, &error))
        return fail(QStringLiteral("rename"), error);
    renamed = true;
    if (!syncFolder(folder, &error)) {
        // The copy is complete and named; only the folder's entry may not be on disk yet.
        std::fprintf(stderr, "kelvan: backup folder not synced: %s\n", qPrintable(error));
    }
    ::chmod(QFile::encodeName(target).constData(), 0600);
    result.ok = true;
    result.rows = check.rows;
    result.bytes = QFileInfo(target).size();
    result.file = target;
    return result;
}

} // namespace SnapshotCopy
