/*
 * Watches the free space of the data folder and the size of Bill.db's write-ahead log on a
 * low-priority worker thread, reporting on the owning thread through notices, stderr lines when a
 * state changes, and the diskChecked and walChecked signals. Timers fire checkDisk every ten
 * minutes and checkWal every thirty seconds, and both run once thirty seconds after start. Each
 * check posts its work to the worker, which reads through a short-lived Peek connection, then
 * queues the result back through a QPointer so that a destroyed watch drops it.
 */
#include "store/StoreWatch.h"

#include "core/NoticeBoard.h"
#include "core/TimeHelpers.h"
#include "store/StoreTexts.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStorageInfo>
#include <QThread>

#include <sqlite3.h>

#include <cstdio>

namespace {

// Disk every 10 minutes, log every 30 seconds, first look 30 seconds after start.
constexpr int DiskEveryMs = 10 * 60 * 1000;
constexpr int WalEveryMs = 30 * 1000;
constexpr int FirstCheckMs = 30 * 1000;
// What a record takes when Bill.db holds none yet to measure by.
constexpr double DefaultBytesPerRecord = 1024;

const QString DiskKey = QStringLiteral("disk");
const QString WalKey = QStringLiteral("bill-wal");

void logLine(const QString &text)
{
    std::fprintf(stderr, "kelvan: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

qint64 megabytes(qint64 bytes)
{
    // Rounds down, unlike the rounding in StoreService.cpp.
    return bytes / (1024 * 1024);
}

// A short-lived connection of the watch's thread.
class Peek
{
public:
    // A failed open leaves m_db null, so isOpen() is false and every row() returns an empty list.
    Peek(const QString &path, int flags)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
    }
    ~Peek()
    {
        if (m_db) {
            // Never the one to copy the log back on leaving: that is the writer's business.
            sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_close_v2(m_db);
        }
    }
    bool isOpen() const { return m_db != nullptr; }

    // The integer columns of the first row of a statement with at most one bound text.
    QList<qint64> row(const char *sql, const QString &bound = QString())
    {
        QList<qint64> out;
        sqlite3_stmt *st = nullptr;
        if (!m_db || sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            return out;
        const QByteArray text = bound.toUtf8();
        // A null bound binds nothing; any non-null string, even an empty one, is bound to
        // parameter 1.
        if (!bound.isNull())
            sqlite3_bind_text(st, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        // Only the first row is read; no row, or a failed step, gives an empty list.
        if (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                out.append(sqlite3_column_int64(st, i));
        }
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3 *m_db = nullptr;
};

} // namespace

StoreWatch::StoreWatch(const ProgramPaths &paths, NoticeBoard *notices, QObject *parent)
    : QObject(parent), m_paths(paths), m_notices(notices)
{
    m_diskTimer.setInterval(DiskEveryMs);
    m_walTimer.setInterval(WalEveryMs);
    connect(&m_diskTimer, &QTimer::timeout, this, &StoreWatch::checkDisk);
    connect(&m_walTimer, &QTimer::timeout, this, &StoreWatch::checkWal);
}

StoreWatch::~StoreWatch()
{
    stop();
}

void StoreWatch::start()
{
    // Thread and worker are created once; a start() after stop() makes new ones.
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("StoreWatch"));
        m_worker = new QObject;
        m_worker->moveToThread(m_thread);
        // The worker is deleted on the thread's own end, which is why stop() only forgets the
        // pointer.
        connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread->start(QThread::LowPriority);
    }
    m_diskTimer.start();
    m_walTimer.start();
    // Checks only while a thread exists, so a stop() within the 30 seconds skips them.
    QTimer::singleShot(FirstCheckMs, this, [this] {
        if (m_thread) {
            checkDisk();
            checkWal();
        }
    });
}

void StoreWatch::stop()
{
    m_diskTimer.stop();
    m_walTimer.stop();
    if (!m_thread)
        return;
    // quit() ends the thread's event loop and wait() blocks until the job in progress finishes.
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_worker = nullptr; // deleted with the thread's end
}

void StoreWatch::post(std::function<void()> work)
{
    // Posting before start() starts the whole watch, timers included.
    if (!m_worker)
        start();
    QMetaObject::invokeMethod(m_worker, std::move(work), Qt::QueuedConnection);
}

// Low when below the fixed minimum, or when the daily rate would fill the rest within minDays:
// 2,000 MB free at 100 MB a day with minDays 30 needs 3,000 MB, so it is low. A rate of 0 leaves
// only the minimum.
bool StoreWatch::diskLow(qint64 freeBytes, double bytesPerDay, qint64 minFree, int minDays)
{
    if (freeBytes < minFree)
        return true;
    return bytesPerDay > 0 && double(freeBytes) < bytesPerDay * minDays;
}

void StoreWatch::checkDisk()
{
    const QString bill = m_paths.billDb();
    const QString data = m_paths.dataDir();
    QPointer<StoreWatch> self(this);
    post([self, bill, data] {
        QStorageInfo storage(data);
        storage.refresh();
        // -1 marks a disk that cannot be asked; diskResult then does nothing.
        const qint64 freeBytes = storage.isValid() ? storage.bytesAvailable() : -1;
        double perDay = 0;
        {
            Peek db(bill, SQLITE_OPEN_READONLY);
            const QString weekAgo = DbTime::text(QDateTime::currentDateTime().addDays(-7));
            // The rate is last week's OrginBill rows per day times the average record size, the
            // file size over all rows: 7,000 rows in a week with 1 GB over 1,000,000 rows gives
            // 1,000 bytes times 1,000 rows, about 1 MB a day. If Bill.db cannot be read, week is
            // empty and the rate is 0.
            const QList<qint64> week = db.row("SELECT count(*) FROM OrginBill WHERE CsDate >= ?", weekAgo);
            const QList<qint64> all = db.row("SELECT count(*) FROM OrginBill");
            const double records = all.isEmpty() ? 0 : double(all.first());
            const double bytesPerRecord = records > 0 ? double(QFileInfo(bill).size()) / records : DefaultBytesPerRecord;
            perDay = week.isEmpty() ? 0 : double(week.first()) / 7.0 * bytesPerRecord;
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, freeBytes, perDay] {
                if (self)
                    self->diskResult(freeBytes, perDay);
            },
            Qt::QueuedConnection);
    });
}

void StoreWatch::diskResult(qint64 freeBytes, double bytesPerDay)
{
    if (freeBytes < 0)
        return; // the folder's disk cannot be asked; nothing to tell
    const bool low = diskLow(freeBytes, bytesPerDay, m_minFree, m_minDays);
    // -1 days means no rate, which the texts show without a day count.
    const double days = bytesPerDay > 0 ? double(freeBytes) / bytesPerDay : -1;
    if (m_notices) {
        if (low)
            m_notices->post(DiskKey, NoticeBoard::DiskRank, NoticeBoard::Level::Warning,
                            StoreTexts::diskLow(megabytes(freeBytes), days), m_paths.dataDir());
        else
            m_notices->withdraw(DiskKey);
    }
    // Logged only when the state changes, while the notice is refreshed on every check.
    if (low != m_diskLow) {
        m_diskLow = low;
        logLine(low ? QStringLiteral("little free space for call records in %1: %2 MB (%3 days at the current rate)")
                          .arg(m_paths.dataDir())
                          .arg(megabytes(freeBytes))
                          .arg(days < 0 ? QStringLiteral("-") : QString::number(days, 'f', 1))
                    : QStringLiteral("free space for call records in %1 is sufficient again: %2 MB")
                          .arg(m_paths.dataDir())
                          .arg(megabytes(freeBytes)));
    }
    Q_EMIT diskChecked(freeBytes, bytesPerDay, low);
}

void StoreWatch::checkWal()
{
    const QString bill = m_paths.billDb();
    const qint64 limit = m_walLimit;
    QPointer<StoreWatch> self(this);
    post([self, bill, limit] {
        const QString wal = bill + QStringLiteral("-wal");
        // QFileInfo gives size 0 for a missing log, so no checkpoint is tried.
        const qint64 before = QFileInfo(wal).size();
        if (before > limit) {
            // busy_timeout 0: neither checkpoint waits for anybody.
            Peek db(bill, SQLITE_OPEN_READWRITE);
            if (db.isOpen()) {
                const QList<qint64> passive = db.row("PRAGMA wal_checkpoint(PASSIVE)");
                // (busy, frames in the log, frames copied back): all of it copied back means no
                // reader keeps an older snapshot; only then can the file be cut.
                if (passive.size() == 3 && passive.at(1) >= 0 && passive.at(1) == passive.at(2))
                    db.row("PRAGMA wal_checkpoint(TRUNCATE)");
            }
        }
        // The size is read again after the checkpoints, so before and after tell whether the log
        // was cut.
        const qint64 after = QFileInfo(wal).size();
        QMetaObject::invokeMethod(
            self.data(),
            [self, before, after] {
                if (self)
                    self->walResult(before, after);
            },
            Qt::QueuedConnection);
    });
}

void StoreWatch::walResult(qint64 before, qint64 after)
{
    // Judged on the size after the checkpoints, not the one that started them.
    const bool tooLarge = after > m_walLimit;
    if (m_notices) {
        if (tooLarge)
            m_notices->post(WalKey, NoticeBoard::DiskRank, NoticeBoard::Level::Warning, StoreTexts::walTooLarge(),
                            QStringLiteral("%1-wal: %2 MB").arg(QFileInfo(m_paths.billDb()).fileName()).arg(megabytes(after)));
        else
            m_notices->withdraw(WalKey);
    }
    if (tooLarge != m_walTooLarge) {
        m_walTooLarge = tooLarge;
        logLine(tooLarge ? QStringLiteral("Bill.db-wal is %1 MB and cannot be cut back: another program may be reading "
                                          "Bill.db")
                               .arg(megabytes(after))
                         : QStringLiteral("Bill.db-wal cut back from %1 MB to %2 MB")
                               .arg(megabytes(before))
                               .arg(megabytes(after)));
    }
    Q_EMIT walChecked(after, tooLarge);
}
