#pragma once

#include "core/KelvanSettings.h"
#include "core/ProgramPaths.h"

#include <QString>

// [Backup] of Kelvan.ini: where and how often the databases are copied, how many copies are
// kept, and after how many months settled call records move to the yearly archives.
//
//   Folder         the backup folder (default: <program folder>/backup); another disk, a
//                  USB stick or a mounted share is better. Never inside Data/.
//   IntervalHours  hours between backups, 1-8760 (default 6); one more at exit
//   Keep           newest copies kept, 1-1000 (default 14), besides the first copy of each
//                  month for a year
//   ArchiveMonths  settled records older than this many months move to
//                  Data/Archive/Bill-YYYY.db; 0 or absent: off (24 is a good value)
struct BackupSettings
{
    static constexpr int DefaultIntervalHours = 6;
    static constexpr int DefaultKeep = 14;
    static constexpr int SuggestedArchiveMonths = 24;
    static constexpr int MaxIntervalHours = 8760;
    static constexpr int MaxKeep = 1000;
    static constexpr int MaxArchiveMonths = 600;

    QString folder;
    int intervalHours = DefaultIntervalHours;
    int keep = DefaultKeep;
    int archiveMonths = 0; // 0: no archive

    static QString section() { return QStringLiteral("Backup"); }
    static QString defaultFolder(const ProgramPaths &paths);

    // The settings of the file; a missing or bad value gives its default (one line on stderr).
    static BackupSettings read(const KelvanSettings &settings, const ProgramPaths &paths);
    // Writes all four keys. False, with the reason, when the file cannot be written.
    bool save(KelvanSettings &settings, QString *error = nullptr) const;
};

// Why a folder cannot take backups of this program folder, or empty when it can: a backup
// inside Data/ would be lost with the data it guards (and a restore would move it aside).
QString backupFolderProblem(const ProgramPaths &paths, const QString &folder);
