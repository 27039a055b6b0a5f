#pragma once

#include "core/ProgramPaths.h"
#include "store/ArchiveMover.h"

#include <QObject>
#include <QString>

class BillWriter;

// Runs the archive (ArchiveMover) through the Bill.db writer: one job per chunk, the next
// chunk posted only when the last has been committed, so that call-record batches that
// arrived meanwhile are stored first and the writer is never held longer than one chunk.
// A chunk aims at half the 100 ms a chunk may take: its number of rows follows the time the
// last chunk held the writer, its commit included.
//
// recover() finishes what a crash left between the two files; start() does it first too.
// After a run that moved records, freeableBytes() tells what a VACUUM of Bill.db would give
// back; vacuum() runs it on the writer (record batches wait meanwhile).
//
// Lives on the window's thread.
class BillArchiver : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 ChunkLimitNs = 100LL * 1000 * 1000;
    static constexpr qint64 DefaultTargetNs = 50LL * 1000 * 1000;

    struct RunStats
    {
        bool ok = true;
        QString error;
        qint64 moved = 0;    // Bill rows
        qint64 rawMoved = 0; // OrginBill rows
        int chunks = 0;
        qint64 largestChunkNs = 0;
        qint64 totalNs = 0;  // writer time of all chunks
        int recovered = 0;   // rows a crash had left in both files
    };

    BillArchiver(BillWriter *writer, const ProgramPaths &paths, QObject *parent = nullptr);

    // Looks for chunks a crash left unconfirmed and finishes them; recovered() reports.
    void recover();
    // Starts a run for records older than months; false while one runs (or months < 1).
    bool start(int months);
    bool start(const QString &cutoff);
    // Stops after the chunk that runs.
    void cancel();
    bool isRunning() const { return m_running; }
    const RunStats &lastRun() const { return m_stats; }

    // For measurements: the time a chunk aims at.
    void setTargetNs(qint64 ns) { m_targetNs = ns; }
    // For tests of a crash: see ArchiveMover::Plan::betweenCommits (runs on the writer's thread).
    void setBetweenCommits(std::function<void(int chunk)> hook) { m_betweenCommits = std::move(hook); }

    // Reads Bill.db's free pages (a job of the writer); freeableKnown() reports them.
    void measureFreeable();
    qint64 freeableBytes() const { return m_freeable; }
    // VACUUM of Bill.db on the writer, then its log cut back; vacuumFinished() reports.
    void vacuum();
    bool isVacuuming() const { return m_vacuuming; }

Q_SIGNALS:
    void recovered(int deleted, int confirmed);
    void chunkDone(int moved, qint64 busyNs);
    void runFinished(bool ok);
    void freeableKnown(qint64 bytes);
    void vacuumFinished(bool ok, qint64 freedBytes, const QString &error);

private:
    void postChunk();
    void finishRun(bool ok, const QString &error);

    BillWriter *m_writer = nullptr;
    ProgramPaths m_paths;
    bool m_running = false;
    bool m_cancel = false;
    bool m_vacuuming = false;
    qint64 m_targetNs = DefaultTargetNs;
    ArchiveMover::Plan m_plan;
    ArchiveMover::Cursor m_cursor;
    RunStats m_stats;
    qint64 m_freeable = 0;
    std::function<void(int chunk)> m_betweenCommits;
};
