#pragma once

#include "core/ProgramPaths.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The command-line work on a program folder's databases:
//
//   kelvan [--home DIR] --backup FOLDER
//     One checked pair of copies (BackupRun) beside a running program: read-only on the
//     databases, no lock taken, nothing written to the program folder. Prints the two
//     files' paths, one a line; exit status 0 only when both passed their checks.
//
//   kelvan [--home DIR] --restore FILE
//     Puts a backup of Bill.db or Switch.db (told apart by their tables) in place:
//       1. refused while a copy of the program runs on the folder (its lock file, or the
//          one in Data/, taken here for the length of the restore so that none starts);
//       2. the file must pass PRAGMA integrity_check;
//       3. the current database is moved aside as <Name>-replaced-<yyyyMMdd-HHmmss>.db,
//          together with its -wal and -shm (a log left beside the restored file would be
//          applied to it and damage it); nothing is deleted;
//       4. the backup is copied in under a temporary name; for Bill.db the highest call-
//          record ID the replaced database (or an archive) had given is carried over into
//          its AUTOINCREMENT counter, so the next record gets a higher one and nobody who
//          keeps IDs (an export, the web feed, the central store) sees one twice; checked,
//          synced, renamed into place. On a failure after step 3 the moved files go back.
struct StoreCommand
{
    enum class What { Backup, Restore };

    QString home;
    What what = What::Backup;
    QString target; // the backup folder or the file to restore

    static bool requested(const QStringList &arguments);
    // The error text, empty when the command line is good.
    static QString parse(const QStringList &arguments, StoreCommand *command);
    static QString usage();

    // Runs it; lockPath is the program folder's lock file (for --restore). out receives the
    // lines for stdout, message the text for stderr when the status is not 0.
    int run(const ProgramPaths &paths, const QString &lockPath, QStringList *out, QString *message) const;
};

namespace StoreExit {
inline constexpr int Ok = 0;
inline constexpr int BadArguments = 2;
inline constexpr int Refused = 3; // the program runs, not a database, a folder inside Data/
inline constexpr int Failed = 4;  // a copy or a check failed
} // namespace StoreExit

// The restore itself (exposed for tests); see StoreCommand.
struct RestoreResult
{
    int status = StoreExit::Failed;
    QString error;
    QStringList movedAside;  // the files moved, new paths
    QString restored;        // the database put in place
    qint64 carriedId = -1;   // the highest ID carried over (Bill.db)
};
RestoreResult restoreDatabase(const ProgramPaths &paths, const QString &file, const QString &lockPath,
                              const QDateTime &now);
