#pragma once

#include <QString>

// One database file copied as one consistent snapshot, beside a program that goes on
// writing it, and checked before it takes its name.
//
// The copy runs through SQLite's backup interface inside one read transaction of its own
// connection (read-only), held from the first step to the last: in WAL mode the writer is
// never held by it, and the copy is exactly the database as it was when the transaction
// began. (Steps each in a transaction of their own would start again after every commit
// of the writer and might never end under steady intake.) The steps are small and the copy
// is written out after each, so that the writer's syncs never wait behind a large backlog
// of it. The table to count is counted in the same transaction.
//
//   1. the temporary file is created owner-only (0600) before SQLite opens it, so that no
//      moment exists in which others could read it; SQLite gives its journals the same mode;
//   2. the snapshot is copied into it (without a journal or syncs of its own: nothing relies
//      on the file yet), its journal mode set back to DELETE (one plain file, which a restore
//      can put in place without a -wal beside it);
//   3. it is synced, then checked on a fresh connection: PRAGMA integrity_check, and the
//      counted table must hold as many rows as the snapshot did;
//   4. it is renamed to its final name (never over an existing file) and the folder synced.
// On any failure the temporary file and its journals are removed; nothing ever carries the
// final name unless it passed step 3. A copy cut short by a kill leaves only a temporary
// file (see BackupFiles::removeStaleTemporaries).
namespace SnapshotCopy {

struct Result
{
    bool ok = false;
    QString error;   // the step that failed and SQLite's or the system's reason
    qint64 rows = -1; // rows of the counted table (snapshot and copy agree when ok)
    qint64 bytes = 0; // size of the copy
    QString file;     // the final path (when ok)
    qint64 checkMs = 0; // of the time taken, the check of step 3
};

// Copies source into folder/finalName through folder/tempName. countTable (a table name of
// the program's own, never a user's text) is counted; empty counts nothing.
Result copy(const QString &source, const QString &folder, const QString &finalName, const QString &tempName,
            const QString &countTable);

struct Check
{
    bool ok = false;
    QString error;
    qint64 rows = -1;
};

// Checks a database file on a read-only connection: PRAGMA integrity_check must say "ok",
// countTable must exist, and hold expectedRows rows when that is not negative.
Check verify(const QString &file, const QString &countTable, qint64 expectedRows = -1);

// Whether the file is an SQLite database that has the table (read-only look).
bool hasTable(const QString &file, const QString &table);

// fsync of a file and of a folder (the rename in it). False, with errno's text, on failure.
bool syncFile(const QString &path, QString *error = nullptr);
bool syncFolder(const QString &path, QString *error = nullptr);

// Renames without ever replacing an existing target. False, with the reason, on failure.
bool renameNew(const QString &from, const QString &to, QString *error = nullptr);

// Removes the file and the journal files SQLite may have made beside it.
void removeWithJournals(const QString &path);

} // namespace SnapshotCopy
