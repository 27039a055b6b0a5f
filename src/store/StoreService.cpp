/*
 * Keeps the data while the program runs: owns a BackupService, a StoreWatch and a BillArchiver,
 * starts and stops them together, and turns the archiver's signals into stderr lines and notices
 * under one key. m_started guards start() and stop(), so repeated calls do nothing. start()
 * recovers an interrupted archive run first, then starts the daily archive timer and a first run
 * ten minutes later. Saved settings pass the folder check, are written, then applied to the
 * backups.
 */
#include "store/StoreService.h"

#include "core/KelvanSettings.h"
#include "core/NoticeBoard.h"
#include "store/StoreTexts.h"

#include <cstdio>

namespace {

// The archive looks for old records once a day, the first time a while after start (the
// start itself has enough to do).
constexpr int ArchiveEveryMs = 24 * 3600 * 1000;
// Ten minutes, 600,000 ms; the daily interval, 86,400,000 ms, also fits in an int.
constexpr int FirstArchiveMs = 10 * 60 * 1000;

// Failure, completion and freeable-space notices all use this one key.
const QString ArchiveKey = QStringLiteral("archive");

void logLine(const QString &text)
{
    std::fprintf(stderr, "kelvan: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

qint64 megabytes(qint64 bytes)
{
    // Rounds to the nearest MiB: 1.5 MiB gives 2, 1.4 MiB gives 1.
    return (bytes + 512 * 1024) / (1024 * 1024);
}

} // namespace

StoreService::StoreService(const ProgramPaths &paths, KelvanSettings *settings, NoticeBoard *notices,
                           BillWriter *writer, QObject *parent)
    : QObject(parent), m_paths(paths), m_settings(settings), m_notices(notices), m_backups(paths, notices),
      m_watch(paths, notices), m_archiver(writer, paths)
{
    m_archiveTimer.setInterval(ArchiveEveryMs);
    connect(&m_archiveTimer, &QTimer::timeout, this, &StoreService::archiveTick);

    connect(&m_archiver, &BillArchiver::runFinished, this, [this](bool ok) {
        const BillArchiver::RunStats &s = m_archiver.lastRun();
        // A failed run with an empty error text posts nothing and is not logged.
        if (!ok && !s.error.isEmpty()) {
            logLine(QStringLiteral("archive of call records failed: %1").arg(s.error));
            if (m_notices)
                m_notices->post(ArchiveKey, NoticeBoard::DiskRank, NoticeBoard::Level::Warning,
                                StoreTexts::archiveFailed(s.error));
            return;
        }
        if (ok && s.moved + s.rawMoved > 0)
            logLine(QStringLiteral("archive: %1 call records and %2 raw records moved to %3 in %4 chunks "
                                   "(largest %5 ms)")
                        .arg(s.moved)
                        .arg(s.rawMoved)
                        .arg(m_paths.dataDir() + QStringLiteral("/Archive"))
                        .arg(s.chunks)
                        .arg(double(s.largestChunkNs) / 1e6, 0, 'f', 1));
        // Only a warning is withdrawn after a good run; an info notice under the same key stays.
        if (ok && m_notices && m_notices->has(ArchiveKey)
            && m_notices->notice(ArchiveKey)->level == NoticeBoard::Level::Warning)
            m_notices->withdraw(ArchiveKey);
    });
    // The space an archive run left in Bill.db is offered back (the page's "压缩话单库").
    connect(&m_archiver, &BillArchiver::freeableKnown, this, [this](qint64 bytes) {
        // Nothing to offer when the run left no space to free.
        if (!m_notices || bytes <= 0)
            return;
        m_notices->post(ArchiveKey, NoticeBoard::InfoRank, NoticeBoard::Level::Info,
                        StoreTexts::archiveDone(m_archiver.lastRun().moved, megabytes(bytes)),
                        StoreTexts::freeable(megabytes(bytes)));
    });
    connect(&m_archiver, &BillArchiver::vacuumFinished, this, [this](bool ok, qint64 freed, const QString &error) {
        logLine(ok ? QStringLiteral("Bill.db compacted: %1 MB freed").arg(megabytes(freed))
                   : QStringLiteral("Bill.db could not be compacted: %1").arg(error));
        // After a successful compaction the offer of freeable space is withdrawn.
        if (ok && m_notices)
            m_notices->withdraw(ArchiveKey);
    });
    connect(&m_archiver, &BillArchiver::recovered, this, [](int deleted, int) {
        if (deleted > 0)
            logLine(QStringLiteral("archive: %1 records an interrupted run had left in Bill.db as well were removed "
                                   "from it")
                        .arg(deleted));
    });
}

StoreService::~StoreService()
{
    stop();
}

void StoreService::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_settings)
        m_backups.setSettings(BackupSettings::read(*m_settings, m_paths));
    m_backups.start();
    m_watch.start();
    // A crash in the middle of a chunk is finished now, whether or not archiving is on.
    m_archiver.recover();
    m_archiveTimer.start();
    // The first run is skipped when stop() came within the ten minutes.
    QTimer::singleShot(FirstArchiveMs, this, [this] {
        if (m_started)
            archiveTick();
    });
}

void StoreService::stop()
{
    if (!m_started)
        return;
    m_started = false;
    m_archiveTimer.stop();
    // The archiver is cancelled before the watch and the backups stop.
    m_archiver.cancel();
    m_watch.stop();
    m_backups.stop();
}

BackupRun::Outcome StoreService::backupAtExit()
{
    return m_backups.backupAtExit();
}

bool StoreService::saveSettings(const BackupSettings &settings, QString *error)
{
    if (const QString problem = backupFolderProblem(m_paths, settings.folder); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    QString why;
    if (!m_settings || !settings.save(*m_settings, &why)) {
        if (error)
            *error = StoreTexts::settingsNotSaved(why);
        return false;
    }
    m_backups.setSettings(settings);
    Q_EMIT settingsChanged();
    return true;
}

bool StoreService::archiveNow()
{
    // A manual run uses the suggested months when none are configured, while the timer does
    // nothing then.
    const int months = settings().archiveMonths > 0 ? settings().archiveMonths : BackupSettings::SuggestedArchiveMonths;
    return m_archiver.start(months);
}

void StoreService::archiveTick()
{
    const int months = settings().archiveMonths;
    // A tick while a run is still going is skipped, not queued.
    if (months > 0 && !m_archiver.isRunning())
        m_archiver.start(months);
}
