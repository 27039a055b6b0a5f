/*
 * Schedules backups and turns their results into a health state. A one-minute timer calls tick,
 * which calls backupNow once the next backup is due; backupNow runs BackupRun::run on a QThread of
 * its own, filling an Outcome shared with this object, and finish takes that outcome up on this
 * object's thread when the thread ends. finish records the attempt and any success, and
 * updateHealth turns these into NoticeBoard notices and a log line whenever health changes. start
 * must come first for scheduling and health to take effect; stop and backupAtExit wait for a
 * running backup before going on.
 */
#include "store/BackupService.h"

#include "core/NoticeBoard.h"
#include "store/BackupFiles.h"
#include "store/StoreTexts.h"

#include <QThread>

#include <cstdio>

namespace {

// The timer's step, and the wait after start before a first backup when none exists.
constexpr int TickMs = 60 * 1000;
// Used only while the folder holds no complete generation: the first backup comes two minutes
// after start.
constexpr qint64 FirstBackupAfterSecs = 120;
// A failed backup is tried again after this long at the latest.
constexpr qint64 RetrySecs = 3600;

const QString LastKey = QStringLiteral("backup-last");
// Two separate notices: the last good backup and the health warning, posted and withdrawn
// independently.
const QString HealthKey = QStringLiteral("backup");

void logLine(const QString &text)
{
    // Written to stderr with the program's prefix and flushed at once.
    std::fprintf(stderr, "kelvan: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

} // namespace

BackupService::BackupService(const ProgramPaths &paths, NoticeBoard *notices, QObject *parent)
    : QObject(parent), m_paths(paths), m_notices(notices)
{
    // Stays the default folder until setSettings supplies one.
    m_settings.folder = BackupSettings::defaultFolder(paths);
    m_timer.setInterval(TickMs);
    connect(&m_timer, &QTimer::timeout, this, &BackupService::tick);
}

BackupService::~BackupService()
{
    stop();
}

void BackupService::setSettings(const BackupSettings &settings)
{
    const bool newFolder = settings.folder != m_settings.folder;
    m_settings = settings;
    // Before start the folder is not read here; start reads it itself.
    if (newFolder && m_startedAt.isValid()) {
        // The last good backup is the one in the folder the backups go to now (none: the
        // time since the start counts, as before).
        m_lastSuccess = BackupFiles::newestComplete(m_settings.folder);
    }
    updateHealth();
    Q_EMIT changed();
}

void BackupService::start()
{
    m_startedAt = now();
    // A complete generation already in the folder counts as the last success, so a restart does
    // not back up at once when a recent copy exists.
    m_lastSuccess = BackupFiles::newestComplete(m_settings.folder);
    updateHealth();
    m_timer.start();
}

void BackupService::stop()
{
    m_timer.stop();
    waitForRunning();
}

void BackupService::waitForRunning()
{
    if (!m_thread)
        return;
    m_thread->wait();
    // The thread's end was not seen by the event loop yet: take its outcome here.
    disconnect(m_thread, nullptr, this, nullptr);
    delete m_thread;
    m_thread = nullptr;
    const std::shared_ptr<BackupRun::Outcome> outcome = std::move(m_running);
    if (outcome)
        finish(*outcome);
}

bool BackupService::backupNow()
{
    // Only one backup at a time; a call during a run does nothing and returns false.
    if (m_thread)
        return false;
    auto outcome = std::make_shared<BackupRun::Outcome>();
    m_running = outcome;
    // The thread gets its own copies of paths, settings and moment, so a later setSettings cannot
    // change a run under way.
    const ProgramPaths paths = m_paths;
    const BackupSettings settings = m_settings;
    const QDateTime when = now();
    m_thread = QThread::create([outcome, paths, settings, when] {
        BackupRun::yieldToIntake();
        *outcome = BackupRun::run(paths, settings.folder, settings.keep, when);
    });
    m_thread->setObjectName(QStringLiteral("Backup"));
    // The thread emits finished from itself, so this handler runs queued on this object's thread;
    // deleteLater defers deleting the QThread until the signal has been delivered.
    connect(m_thread, &QThread::finished, this, [this] {
        QThread *thread = m_thread;
        m_thread = nullptr;
        if (thread)
            thread->deleteLater();
        const std::shared_ptr<BackupRun::Outcome> outcome = std::move(m_running);
        if (outcome)
            finish(*outcome);
    });
    m_thread->start();
    Q_EMIT backupStarted();
    Q_EMIT changed();
    return true;
}

BackupRun::Outcome BackupService::backupAtExit()
{
    waitForRunning();
    // Runs on the caller's thread and blocks until both copies are made.
    const BackupRun::Outcome outcome = BackupRun::run(m_paths, m_settings.folder, m_settings.keep, now());
    finish(outcome);
    if (outcome.ok)
        logLine(QStringLiteral("backup at exit: %1").arg(outcome.files.join(QStringLiteral(", "))));
    return outcome;
}

void BackupService::tick()
{
    if (!m_thread) {
        const QDateTime t = now();
        const qint64 interval = qint64(m_settings.intervalHours) * 3600;
        // With intervalHours 6 and a last success at 08:00 the next is due at 14:00; without any
        // success it is two minutes after start.
        QDateTime due = m_lastSuccess.isValid() ? m_lastSuccess.addSecs(interval)
                                                : m_startedAt.addSecs(FirstBackupAfterSecs);
        if (m_lastFailed && m_lastAttempt.isValid())
            due = qMin(due, m_lastAttempt.addSecs(qMin(interval, RetrySecs)));
        if (t >= due)
            backupNow();
    }
    updateHealth();
}

void BackupService::finish(const BackupRun::Outcome &outcome)
{
    m_last = outcome;
    // An outcome without a moment, such as a rejected folder, is dated now so the retry delay
    // still counts from it.
    m_lastAttempt = outcome.when.isValid() ? outcome.when : now();
    m_lastFailed = !outcome.ok;
    if (outcome.ok)
        m_lastSuccess = outcome.when;
    updateHealth();
    Q_EMIT backupFinished(outcome);
    Q_EMIT changed();
}

void BackupService::updateHealth()
{
    // Nothing is reported until start has set the start time.
    if (!m_startedAt.isValid())
        return;
    const QDateTime reference = m_lastSuccess.isValid() ? m_lastSuccess : m_startedAt;
    const qint64 since = reference.secsTo(now());
    // Overdue after twice the interval since the last success, or since start when there is none:
    // 12 hours for a 6-hour interval.
    const bool overdue = since > 2 * qint64(m_settings.intervalHours) * 3600;
    // Overdue outranks failing, so a long run of failures ends up as the overdue warning.
    const Health health = overdue ? Health::Overdue : m_lastFailed ? Health::Failing : Health::Good;

    if (m_notices) {
        if (m_lastSuccess.isValid())
            m_notices->post(LastKey, NoticeBoard::InfoRank, NoticeBoard::Level::Info,
                            StoreTexts::lastBackup(m_lastSuccess), m_settings.folder);
        else
            m_notices->withdraw(LastKey);
        const QString reason = m_lastFailed ? m_last.error : QString();
        switch (health) {
        case Health::Good:
            m_notices->withdraw(HealthKey);
            break;
        case Health::Failing:
            m_notices->post(HealthKey, NoticeBoard::BackupRank, NoticeBoard::Level::Warning,
                            StoreTexts::backupFailed(reason), m_settings.folder);
            break;
        case Health::Overdue:
            m_notices->post(HealthKey, NoticeBoard::BackupRank, NoticeBoard::Level::Warning,
                            StoreTexts::backupOverdue(since / 3600),
                            reason.isEmpty() ? m_settings.folder : StoreTexts::backupFailed(reason));
            break;
        }
    }

    // Notices are refreshed on every call, so the overdue hour count advances each tick; logging
    // and changed happen only on a change of health.
    if (health == m_health)
        return;
    m_health = health;
    switch (health) {
    case Health::Good:
        logLine(QStringLiteral("backups succeed again: %1").arg(m_last.files.join(QStringLiteral(", "))));
        break;
    case Health::Failing:
        logLine(QStringLiteral("backup failed: %1").arg(m_last.error));
        break;
    case Health::Overdue:
        logLine(QStringLiteral("no backup has succeeded for %1 hours (folder %2)").arg(since / 3600).arg(m_settings.folder));
        break;
    }
    Q_EMIT changed();
}
