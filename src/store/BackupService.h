#pragma once

#include "core/ProgramPaths.h"
#include "store/BackupRun.h"
#include "store/BackupSettings.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class NoticeBoard;
class QThread;

// The program's own backups: one every IntervalHours and one at exit, each on a thread of
// its own (BackupRun), and what the operator sees of them.
//
// The last good backup is the newest complete generation in the folder (so it is known at
// start); the status bar shows it as "上次备份 " + time, a low-ranked notice of the notice
// area. A failed backup, and no good one for twice the interval (counted from the start of
// the program when the folder has none), is a warning notice of BackupRank; each change
// between good, failing and overdue writes one line on stderr. A failed backup is tried
// again after an hour at the latest.
//
// Lives on the window's thread; tick() is its minute timer's step (tests call it with a
// clock of their own).
class BackupService : public QObject
{
    Q_OBJECT
public:
    enum class Health { Good, Failing, Overdue };

    BackupService(const ProgramPaths &paths, NoticeBoard *notices, QObject *parent = nullptr);
    ~BackupService() override; // waits for a running backup

    void setSettings(const BackupSettings &settings);
    const BackupSettings &settings() const { return m_settings; }
    // For tests: the time the service goes by.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Reads the folder's newest backup, shows it and starts the minute timer.
    void start();
    // Stops the timer and waits for a backup that runs.
    void stop();

    // Starts a backup now on its thread; false when one runs already.
    bool backupNow();
    // The backup at exit, on the calling thread (after one that runs has ended).
    BackupRun::Outcome backupAtExit();
    bool isRunning() const { return m_thread != nullptr; }

    // Runs a due backup and updates the notices.
    void tick();

    QDateTime lastSuccess() const { return m_lastSuccess; }
    const BackupRun::Outcome &lastOutcome() const { return m_last; }
    Health health() const { return m_health; }

Q_SIGNALS:
    void backupStarted();
    void backupFinished(const BackupRun::Outcome &outcome);
    // lastSuccess(), lastOutcome() or health() changed.
    void changed();

private:
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    void finish(const BackupRun::Outcome &outcome);
    void waitForRunning();
    void updateHealth();

    ProgramPaths m_paths;
    NoticeBoard *m_notices = nullptr;
    BackupSettings m_settings;
    std::function<QDateTime()> m_clock;
    QTimer m_timer;
    QThread *m_thread = nullptr;
    std::shared_ptr<BackupRun::Outcome> m_running;
    QDateTime m_startedAt;     // the service's start: the reference while no backup exists
    QDateTime m_lastSuccess;
    QDateTime m_lastAttempt;
    BackupRun::Outcome m_last;
    bool m_lastFailed = false;
    Health m_health = Health::Good;
};
