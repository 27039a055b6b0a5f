#pragma once

#include "core/ProgramPaths.h"
#include "store/BackupService.h"
#include "store/BackupSettings.h"
#include "store/BillArchiver.h"
#include "store/StoreWatch.h"

#include <QObject>
#include <QTimer>

class BillWriter;
class KelvanSettings;
class NoticeBoard;

// The data's keeping while the program runs: backups (BackupService), the watch on disk
// space and on Bill.db's log (StoreWatch), and the archive of old settled records
// (BillArchiver, once a day when [Backup] ArchiveMonths is set), with their notices.
// The "数据备份" page is a view on it.
//
// start() once the Bill.db writer runs (it also finishes what a crash left between Bill.db
// and an archive); stop() before the writer stops; backupAtExit() after it has stopped, so
// that the copy holds everything stored.
class StoreService : public QObject
{
    Q_OBJECT
public:
    StoreService(const ProgramPaths &paths, KelvanSettings *settings, NoticeBoard *notices, BillWriter *writer,
                 QObject *parent = nullptr);
    ~StoreService() override;

    void start();
    void stop();
    BackupRun::Outcome backupAtExit();

    const ProgramPaths &paths() const { return m_paths; }
    BackupSettings settings() const { return m_backups.settings(); }
    // Checks, writes [Backup] and applies it. False, with the operator's text, when the
    // folder is refused or the file cannot be written.
    bool saveSettings(const BackupSettings &settings, QString *error = nullptr);

    BackupService &backups() { return m_backups; }
    StoreWatch &watch() { return m_watch; }
    BillArchiver &archiver() { return m_archiver; }

    // Starts an archive run with the configured months (or the suggested 24 when none).
    bool archiveNow();

Q_SIGNALS:
    void settingsChanged();

private:
    void archiveTick();

    ProgramPaths m_paths;
    KelvanSettings *m_settings = nullptr;
    NoticeBoard *m_notices = nullptr;
    BackupService m_backups;
    StoreWatch m_watch;
    BillArchiver m_archiver;
    QTimer m_archiveTimer;
    bool m_started = false;
};
