#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The files of a backup folder and which of them to keep.
//
// One backup is a generation: the two databases copied at one moment, named after it,
//     Bill-20250301-063000.db   Switch-20250301-063000.db
// A copy is written under a temporary name first (".Bill-20250301-063000.<pid>.part", hidden,
// never matching a backup name) and takes its backup name only once it has passed its
// checks, so whatever carries a backup name is complete. Nothing else in the folder is
// ever touched: files of other names are left alone by pruning and cleaning.
namespace BackupFiles {

// The databases a generation holds, in the order they are copied.
enum class Kind { Bill, Switch };
QString baseName(Kind kind); // "Bill", "Switch"

// "yyyyMMdd-HHmmss" of the moment (local time).
QString stamp(const QDateTime &when);
// The backup name and the temporary name of a copy.
QString fileName(Kind kind, const QDateTime &when);
QString tempName(Kind kind, const QDateTime &when, qint64 pid);

struct Entry
{
    Kind kind = Kind::Bill;
    QDateTime when;
    QString fileName;
};

// The files under a backup name in the folder, oldest first.
QList<Entry> list(const QString &folder);
// The moment of each generation found in the folder (at least one of its two files),
// oldest first.
QList<QDateTime> generations(const QString &folder);
// The newest generation whose two files are both present; invalid when there is none.
QDateTime newestComplete(const QString &folder);

// Which generations to delete: every one except the newest `keep`, and except the first
// generation of each calendar month from this month back eleven more (a year of monthly
// copies). Pure: the moments in, the moments to delete out (oldest first).
QList<QDateTime> toPrune(const QList<QDateTime> &generations, int keep, const QDateTime &now);

// Deletes the files of those generations; returns the names that could not be deleted.
QStringList prune(const QString &folder, const QList<QDateTime> &drop);

// Removes temporary copies left by a backup that was killed or ran out of space: those of
// a process that no longer runs. Returns how many were removed.
int removeStaleTemporaries(const QString &folder);

} // namespace BackupFiles
