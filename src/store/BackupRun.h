#pragma once

#include "core/ProgramPaths.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// One backup: Bill.db and Switch.db of a program folder copied into a backup folder as one
// generation (BackupFiles), each a checked snapshot (SnapshotCopy). Runs on any thread with
// connections of its own, read-only on the program's databases, so it works beside a
// running program and needs no lock. The folder is made when missing.
namespace BackupRun {

struct Outcome
{
    bool ok = false;         // both copies passed their checks
    QString error;           // the first failure
    QDateTime when;          // the generation's moment
    QStringList files;       // the copies made (full paths), Bill first
    qint64 billRows = -1;    // records in the Bill copy
    qint64 bytes = 0;        // both copies together
    qint64 elapsedMs = 0;
    qint64 checkMs = 0;      // of it, the checks of the copies
    QStringList pruned;      // names of the generations deleted afterwards (see keep)
};

// Copies both databases. keep > 0 prunes the folder afterwards (only after a good backup:
// a failing one never leaves fewer copies); 0 keeps everything.
Outcome run(const ProgramPaths &paths, const QString &folder, int keep = 0,
            const QDateTime &when = QDateTime::currentDateTime());

// For the thread a backup runs on: gives way to the intake and the window (a lower CPU
// share for this thread alone, the lowest best-effort disk priority where the disk's
// scheduler heeds it).
void yieldToIntake();

} // namespace BackupRun
