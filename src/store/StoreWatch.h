#pragma once

#include "core/ProgramPaths.h"

#include <QObject>
#include <QTimer>

class NoticeBoard;
class QThread;

// Two watches on Bill.db, before its store fails:
//
// Disk: the free space of the data folder against 500 MB and against seven days of call
// records at the current rate (raw records received in the last seven days, times what a
// record takes in Bill.db now). Below either, a notice (DiskRank) and one line on stderr
// per change.
//
// Write-ahead log: a reader outside the program that keeps a read transaction open (a
// database browser left open) stops every checkpoint beyond its snapshot, and Bill.db-wal
// grows; and once grown it keeps its size. When it passes 64 MB the watch copies what it
// can back into Bill.db (a passive checkpoint, which never holds the writer) and, when all
// of it went back, cuts the file off (a truncating checkpoint that gives up at once if any
// reader is still on the log). What stays above the limit is the notice
// "话单库日志文件过大，可能有其他程序正在读取" with one line on stderr; it goes once the
// reader has let go and the file is cut back.
//
// The checks run on a thread of their own (a disk that hangs must not hang the window);
// their results come back to this object's thread. checkDisk() and checkWal() post a check
// now (tests call them, the timers do otherwise).
class StoreWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 DefaultMinFreeBytes = 500LL * 1024 * 1024;
    static constexpr int DefaultMinDays = 7;
    static constexpr qint64 DefaultWalLimitBytes = 64LL * 1024 * 1024;

    StoreWatch(const ProgramPaths &paths, NoticeBoard *notices, QObject *parent = nullptr);
    ~StoreWatch() override;

    // The limits (tests use small ones).
    void setWalLimit(qint64 bytes) { m_walLimit = bytes; }
    void setDiskLimits(qint64 minFreeBytes, int minDays)
    {
        m_minFree = minFreeBytes;
        m_minDays = minDays;
    }

    void start();
    void stop();

    void checkDisk();
    void checkWal();

    // Whether the free space is too low: below minFree, or below minDays of records at
    // bytesPerDay (0 when nothing arrives).
    static bool diskLow(qint64 freeBytes, double bytesPerDay, qint64 minFree, int minDays);

    bool diskIsLow() const { return m_diskLow; }
    bool walIsTooLarge() const { return m_walTooLarge; }

Q_SIGNALS:
    void diskChecked(qint64 freeBytes, double bytesPerDay, bool low);
    // size: the log's size after the check (and any cut-back).
    void walChecked(qint64 size, bool tooLarge);

private:
    void post(std::function<void()> work);
    void diskResult(qint64 freeBytes, double bytesPerDay);
    void walResult(qint64 before, qint64 after);

    ProgramPaths m_paths;
    NoticeBoard *m_notices = nullptr;
    qint64 m_minFree = DefaultMinFreeBytes;
    int m_minDays = DefaultMinDays;
    qint64 m_walLimit = DefaultWalLimitBytes;
    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr;
    QTimer m_diskTimer;
    QTimer m_walTimer;
    bool m_diskLow = false;
    bool m_walTooLarge = false;
};
