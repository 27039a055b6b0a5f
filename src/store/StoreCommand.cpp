/*
 * Implements the command-line backup and restore of a program folder's Bill.db and Switch.db.
 * requested() spots either option among the arguments, parse() fills a StoreCommand from them, and
 * run() either checks that both databases exist and the folder is accepted before handing the
 * backup to BackupRun, or calls restoreDatabase(). The restore runs its steps in order: tell the
 * two databases apart by table, take the lock files, verify the backup, move the current files
 * aside, copy the backup in under a hidden name, carry Bill's highest call-record ID into it,
 * check it again and rename it into place. Any failure after the move puts the moved files back.
 */
#include "store/StoreCommand.h"

#include "billing/BillArchives.h"
#include "store/BackupRun.h"
#include "store/BackupSettings.h"
#include "store/SnapshotCopy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The highest call-record ID a Bill.db has given: its AUTOINCREMENT counter, or its highest
// row when the counter is missing; 0 for none, -1 when the file cannot be read.
qint64 highestIssuedId(const QString &file)
{
    // A missing file has issued no ID, so it counts as 0 rather than as an error; a restore into a
    // folder without Bill.db, or past a missing archive, goes on.
    if (!QFileInfo(file).isFile())
        return 0;
    sqlite3 *db = nullptr;
    // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed before -1
    // is returned.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return -1;
    }
    // Waits up to five seconds for another connection's lock instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    // Starting at -1 means that when neither query prepares and returns a row (no sqlite_sequence
    // and no Bill table), the file counts as unreadable.
    qint64 highest = -1;
    // The larger of the two answers wins: counter 120 with rows left only up to 95 gives 120; no
    // counter row with rows up to 40 gives 40.
    for (const char *sql : {"SELECT coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'Bill'), 0)",
                            "SELECT coalesce(max(ID), 0) FROM Bill"}) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            highest = qMax(highest, qint64(sqlite3_column_int64(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return highest;
}

// Raises the AUTOINCREMENT counter of Bill to at least id.
bool carryId(const QString &file, qint64 id, QString *error)
{
    sqlite3 *db = nullptr;
    // Records the failing step with SQLite's message, then closes the handle; every error return
    // after the open goes through here.
    const auto fail = [&](const char *step) {
        *error = QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close_v2(db);
        return false;
    };
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return fail("open");
    // IMMEDIATE takes the write lock up front, so both statements below run in one transaction
    // with no other writer in between.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("begin");
    // The counter's row exists once a row was ever added; a backup of an empty Bill has none.
    for (const char *sql : {"UPDATE sqlite_sequence SET seq = ?1 WHERE name = 'Bill' AND seq < ?1",
                            "INSERT INTO sqlite_sequence (name, seq) SELECT 'Bill', ?1 "
                            "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'Bill')"}) {
        // Both statements run in turn with the same id: the UPDATE raises an existing counter only
        // when it is lower (counter 80, id 120 gives 120; counter 150 stays 150), and the INSERT
        // adds the row only when none exists, so at most one of them changes anything.
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return fail("sequence");
        }
        // ?1 appears twice in each statement; binding index 1 once fills both.
        sqlite3_bind_int64(st, 1, id);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        // UPDATE and INSERT finish with SQLITE_DONE; any other code rolls the transaction back
        // before the error is reported.
        if (rc != SQLITE_DONE) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return fail("sequence");
        }
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("commit");
    sqlite3_close_v2(db);
    return true;
}

// Copies from into to so that the new file exists with owner-only permissions before any byte is
// written, then syncs it.
bool copyOwnerOnly(const QString &from, const QString &to, QString *error)
{
    // A leftover file of that name would make the O_EXCL creation below fail.
    QFile::remove(to);
    // Mode 0600 is set at creation (further narrowed by the umask); O_EXCL refuses a path that
    // reappeared after the removal.
    const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = QStringLiteral("cannot create %1").arg(to);
        return false;
    }
    ::close(fd);
    QFile in(from);
    QFile out(to);
    // The file created above is reopened with Truncate; its permissions stay as created.
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("cannot copy %1 to %2").arg(from, to);
        return false;
    }
    QByteArray buffer;
    // Reads 1 MiB at a time; an empty read ends the loop both at end of file and on a read error,
    // which the check after the loop tells apart.
    while (!(buffer = in.read(1 << 20)).isEmpty()) {
        if (out.write(buffer) != buffer.size()) {
            *error = QStringLiteral("cannot write %1: %2").arg(to, out.errorString());
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        *error = QStringLiteral("cannot read %1: %2").arg(from, in.errorString());
        return false;
    }
    out.close();
    // The result of the whole copy is that of the sync.
    return SnapshotCopy::syncFile(to, error);
}

} // namespace

// True when any argument is --backup or --restore, alone or in the --option=value form; the other
// arguments are not looked at.
bool StoreCommand::requested(const QStringList &arguments)
{
    for (const QString &a : arguments) {
        if (a == QLatin1String("--backup") || a == QLatin1String("--restore") || a.startsWith(QLatin1String("--backup="))
            || a.startsWith(QLatin1String("--restore=")))
            return true;
    }
    return false;
}

QString StoreCommand::usage()
{
    return QStringLiteral(
        "  --backup FOLDER\n"
        "               copy Bill.db and Switch.db into FOLDER as one checked pair and print\n"
        "               the two file names, beside a running program (read-only); exit 0 only\n"
        "               when both copies passed their checks\n"
        "  --restore FILE\n"
        "               put a backup of Bill.db or Switch.db in place (not while the program\n"
        "               runs on the folder); the current file is moved aside with its -wal/-shm\n");
}

// Works on a local copy and writes *command only when the whole line is good, so a failed parse
// leaves it untouched; the return is the error text, empty on success.
QString StoreCommand::parse(const QStringList &arguments, StoreCommand *command)
{
    StoreCommand c;
    bool have = false;
    for (int i = 0; i < arguments.size(); ++i) {
        QString arg = arguments.at(i);
        QString value;
        bool inlineValue = false;
        // The --name=value form is split only when '=' follows at least one name character (eq >
        // 2): "--home=/srv" gives arg "--home" and value "/srv", while "--=x" stays whole and is
        // refused below as unknown.
        if (const qsizetype eq = arg.indexOf(QLatin1Char('=')); arg.startsWith(QLatin1String("--")) && eq > 2) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            inlineValue = true;
        }
        // Takes the inline value, or else consumes the following argument and advances i so the
        // loop skips it; an option at the end of the line gets false.
        const auto next = [&](QString *out) {
            if (inlineValue) {
                *out = value;
                return true;
            }
            if (i + 1 >= arguments.size())
                return false;
            *out = arguments.at(++i);
            return true;
        };
        if (arg == QLatin1String("--home")) {
            // "--home=" yields an empty inline value, refused like a missing one.
            if (!next(&c.home) || c.home.isEmpty())
                return QStringLiteral("--home needs a folder");
        } else if (arg == QLatin1String("--backup") || arg == QLatin1String("--restore")) {
            // A second --backup or --restore is refused, even a repeat of the same option.
            if (have)
                return QStringLiteral("one of --backup and --restore at a time");
            c.what = arg == QLatin1String("--backup") ? What::Backup : What::Restore;
            if (!next(&c.target) || c.target.isEmpty())
                return QStringLiteral("%1 needs %2").arg(arg, c.what == What::Backup ? QStringLiteral("a folder")
                                                                                      : QStringLiteral("a file"));
            have = true;
        } else {
            // Reports the argument as given, so "--foo=1" appears whole rather than cut at '='.
            return QStringLiteral("unknown argument: %1").arg(arguments.at(i));
        }
    }
    // --home alone is not a command.
    if (!have)
        return QStringLiteral("--backup FOLDER or --restore FILE missing");
    *command = c;
    return QString();
}

// Returns a StoreExit code; for a backup out gets BackupRun's file list, for a restore the
// moved-aside, restored and carried-ID lines.
int StoreCommand::run(const ProgramPaths &paths, const QString &lockPath, QStringList *out, QString *message) const
{
    if (what == What::Backup) {
        // Both databases must exist before any copying starts; one missing refuses the whole
        // backup.
        for (const QString &db : {paths.billDb(), paths.switchDb()}) {
            if (!QFileInfo(db).isFile()) {
                *message = QStringLiteral("kelvan: no database %1").arg(db);
                return StoreExit::Refused;
            }
        }
        if (const QString problem = backupFolderProblem(paths, target); !problem.isEmpty()) {
            *message = QStringLiteral("kelvan: ") + problem;
            return StoreExit::Refused;
        }
        const BackupRun::Outcome o = BackupRun::run(paths, target);
        if (!o.ok) {
            *message = QStringLiteral("kelvan: backup failed: %1").arg(o.error);
            return StoreExit::Failed;
        }
        *out = o.files;
        return StoreExit::Ok;
    }

    const RestoreResult r = restoreDatabase(paths, target, lockPath, QDateTime::currentDateTime());
    // The refused text is set first and replaced when the status is Failed, so the message names
    // which of the two it was.
    if (r.status != StoreExit::Ok) {
        *message = QStringLiteral("kelvan: restore refused: %1").arg(r.error);
        if (r.status == StoreExit::Failed)
            *message = QStringLiteral("kelvan: restore failed: %1").arg(r.error);
        return r.status;
    }
    for (const QString &f : r.movedAside)
        out->append(QStringLiteral("moved aside: %1").arg(f));
    out->append(QStringLiteral("restored: %1 from %2").arg(r.restored, QFileInfo(target).absoluteFilePath()));
    // carriedId is -1 for Switch.db, so this line appears only for Bill.db.
    if (r.carriedId >= 0)
        out->append(QStringLiteral("next call record ID above %1").arg(r.carriedId));
    return StoreExit::Ok;
}

// Until the current files are moved aside a failure changes nothing in the database files; after
// that, undo removes the partial copy and renames the moved files back.
RestoreResult restoreDatabase(const ProgramPaths &paths, const QString &file, const QString &lockPath,
                              const QDateTime &now)
{
    RestoreResult r;
    // Both helpers set status and error and return a copy of r, so every early exit carries its
    // reason.
    const auto refuse = [&](const QString &why) {
        r.status = StoreExit::Refused;
        r.error = why;
        return r;
    };
    const auto fail = [&](const QString &why) {
        r.status = StoreExit::Failed;
        r.error = why;
        return r;
    };

    if (!QFileInfo(file).isFile())
        return refuse(QStringLiteral("no file %1").arg(file));
    // Bill is tested first, so a file holding both tables is treated as a backup of Bill.db.
    const bool isBill = SnapshotCopy::hasTable(file, QStringLiteral("Bill"));
    const bool isSwitch = !isBill && SnapshotCopy::hasTable(file, QStringLiteral("UserRight"));
    if (!isBill && !isSwitch)
        return refuse(QStringLiteral("%1 is not a backup of Bill.db or Switch.db").arg(file));

    // The program's own locks: nothing may run on the folder while its database changes. A
    // running copy holds the folder's lock file, or the one of the same name in Data/ where
    // the folder cannot be written; both are taken here, and one at least must be.
    QDir().mkpath(QFileInfo(lockPath).path());
    // Data/ has to exist before its lock file can be created.
    QDir().mkpath(paths.dataDir());
    // The second lock has the same file name as lockPath, inside Data/.
    const QString dataLockPath = QDir(paths.dataDir()).filePath(QFileInfo(lockPath).fileName());
    QLockFile lock(lockPath);
    QLockFile dataLock(dataLockPath);
    int taken = 0;
    // Stale lock time 0 turns stale-lock detection off, and tryLock(0) does not wait.
    // LockFailedError means another process holds that lock, so the restore is refused; other
    // errors, such as an unwritable folder, are tolerated as long as one lock is taken. Both
    // QLockFile objects release their locks when this function returns.
    for (auto [file, path] : {std::pair<QLockFile *, QString>{&lock, lockPath}, {&dataLock, dataLockPath}}) {
        file->setStaleLockTime(0);
        if (file->tryLock(0))
            ++taken;
        else if (file->error() == QLockFile::LockFailedError)
            return refuse(QStringLiteral("a copy of the program runs on %1 (lock file %2)").arg(paths.home(), path));
    }
    if (taken == 0)
        return refuse(QStringLiteral("cannot take the lock file %1 or %2").arg(lockPath, dataLockPath));

    // The backup is checked before anything in the folder is touched.
    const SnapshotCopy::Check check = SnapshotCopy::verify(file, isBill ? QStringLiteral("Bill") : QStringLiteral("UserRight"));
    if (!check.ok)
        return refuse(QStringLiteral("%1 failed its check: %2").arg(file, check.error));

    const QString dataDir = paths.dataDir();
    // The mkpath above ignored its result; here failing to make Data/ ends the restore.
    if (!QDir().mkpath(dataDir))
        return fail(QStringLiteral("cannot make %1").arg(dataDir));
    const QString base = isBill ? QStringLiteral("Bill") : QStringLiteral("Switch");
    const QString target = isBill ? paths.billDb() : paths.switchDb();

    // The highest ID ever given, from the database being replaced and the archives.
    qint64 carried = -1;
    // carried stays -1 for Switch.db, which has no IDs to carry.
    if (isBill) {
        carried = highestIssuedId(target);
        // An unreadable current Bill.db stops the restore before anything is moved, since its IDs
        // could not be carried over.
        if (carried < 0)
            return fail(QStringLiteral("cannot read the highest call-record ID of %1").arg(target));
        // Archives only raise the value: Bill.db at 5000 with an archive at 7200 gives 7200, and
        // an unreadable archive's -1 never lowers it.
        for (int year : BillArchives::years(dataDir))
            carried = qMax(carried, highestIssuedId(BillArchives::filePath(dataDir, year)));
    }

    // Aside: the database and its log files under one dated name, so that they still open
    // together.
    QString aside = QDir(dataDir).filePath(base + QStringLiteral("-replaced-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"))
                                           + QStringLiteral(".db"));
    // Two restores within the same second get -2, -3 and so on before ".db", so no earlier aside
    // file is reused.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = QDir(dataDir).filePath(base + QStringLiteral("-replaced-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"))
                                       + QStringLiteral("-%1.db").arg(n));
    // Each entry is (original, aside) in the order moved; putBack renames them back from last to
    // first.
    QList<QPair<QString, QString>> moved;
    const auto putBack = [&] {
        for (auto it = moved.crbegin(); it != moved.crend(); ++it)
            ::rename(QFile::encodeName(it->second).constData(), QFile::encodeName(it->first).constData());
    };
    // The empty suffix moves the database itself first; files that do not exist are skipped.
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QString from = target + QLatin1String(suffix);
        if (!QFileInfo::exists(from))
            continue;
        const QString to = aside + QLatin1String(suffix);
        QString error;
        if (!SnapshotCopy::renameNew(from, to, &error)) {
            putBack();
            return fail(QStringLiteral("cannot move %1 aside: %2").arg(from, error));
        }
        moved.append({from, to});
    }
    // A journal of the old file would be taken for the new one's: it goes aside as well.
    if (const QString journal = target + QStringLiteral("-journal"); QFileInfo::exists(journal)) {
        QString error;
        if (!SnapshotCopy::renameNew(journal, aside + QStringLiteral("-journal"), &error)) {
            putBack();
            return fail(QStringLiteral("cannot move %1 aside: %2").arg(journal, error));
        }
        moved.append({journal, aside + QStringLiteral("-journal")});
    }

    // A hidden name in the same folder as the target, so the finished copy is renamed within
    // Data/.
    const QString part = QDir(dataDir).filePath(QLatin1Char('.') + base + QStringLiteral(".db.restore"));
    // Removes the partial copy with its journals, puts the moved files back and reports the
    // failure.
    const auto undo = [&](const QString &why) {
        SnapshotCopy::removeWithJournals(part);
        putBack();
        return fail(why);
    };
    QString error;
    if (!copyOwnerOnly(file, part, &error))
        return undo(error);
    // A carried value of 0 means no ID was ever issued, so no counter is written.
    if (isBill && carried > 0 && !carryId(part, carried, &error))
        return undo(QStringLiteral("cannot carry the highest ID over: %1").arg(error));
    // The copy is checked again after the counter change, with no table name this time.
    const SnapshotCopy::Check again = SnapshotCopy::verify(part, QString());
    if (!again.ok)
        return undo(QStringLiteral("the copy failed its check: %1").arg(again.error));
    // The copy is synced before it takes the target's name, so the renamed file holds all its
    // data.
    if (!SnapshotCopy::syncFile(part, &error) || !SnapshotCopy::renameNew(part, target, &error))
        return undo(error);
    // Clears whatever is still left under the temporary name after the rename.
    SnapshotCopy::removeWithJournals(part);
    // The folder is synced so that the renames just made are recorded on disk.
    SnapshotCopy::syncFolder(dataDir);

    for (const auto &m : std::as_const(moved))
        r.movedAside.append(m.second);
    r.restored = target;
    r.carriedId = isBill ? carried : -1;
    r.status = StoreExit::Ok;
    return r;
}
