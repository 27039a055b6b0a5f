/*
 * Drives an archive run as a chain of writer jobs. start() posts a recovery job, and that job's
 * callback posts the first chunk. Each chunk's callback records statistics, resizes the next chunk
 * and posts it, until the cursor reports Done or a cancel is seen. So at most one job of a run
 * waits on the writer at a time. Results cross from the writer's thread to the callbacks through
 * shared_ptr objects held by both lambdas. vacuum() is a separate maintenance job with its own
 * flag.
 */
#include "store/BillArchiver.h"

#include "billing/BillArchives.h"
#include "billing/BillWriter.h"

#include <QDate>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

// The rows of the first chunk, and the bounds the adjustment keeps to.
constexpr int FirstRows = 256;
// The bounds of rowLimit: a chunk is never sized below 16 rows or above 20000.
constexpr int MinRows = 16;
constexpr int MaxRows = 20000;

} // namespace

BillArchiver::BillArchiver(BillWriter *writer, const ProgramPaths &paths, QObject *parent)
    : QObject(parent), m_writer(writer), m_paths(paths)
{
}

void BillArchiver::recover()
{
    const QString dataDir = m_paths.dataDir();
    // Without an archive file no chunk can be unfinished: the writer is not held for nothing.
    if (BillArchives::years(dataDir).isEmpty())
        return;
    // The job fills this on the writer's thread and the callback reads it here; the shared_ptr
    // keeps it alive for both.
    auto result = std::make_shared<ArchiveMover::RecoveryResult>();
    m_writer->postJob(
        [dataDir, result](BillJobContext &ctx) {
            *result = ArchiveMover::recover(ctx.database(), dataDir);
            return result->ok ? BillJobResult::success() : BillJobResult::failure(result->error);
        },
        this, [this, result](const BillJobResult &r) {
            // Cancellation is not warned about. Unlike in start(), recovered() is emitted on every
            // success, even when nothing was found.
            if (!r.ok && !r.cancelled)
                qWarning("Call-record archive: recovery: %s", qPrintable(r.error));
            if (r.ok)
                Q_EMIT recovered(result->deleted, result->confirmed);
        });
}

bool BillArchiver::start(int months)
{
    if (months < 1)
        return false;
    return start(ArchiveMover::cutoffFor(QDate::currentDate(), months));
}

bool BillArchiver::start(const QString &cutoff)
{
    // Refused while a run is on or without a running writer; no state is touched then.
    if (m_running || !m_writer || !m_writer->isRunning())
        return false;
    m_running = true;
    m_cancel = false;
    m_stats = RunStats();
    m_plan = ArchiveMover::Plan();
    m_plan.dataDir = m_paths.dataDir();
    m_plan.templateBill = m_paths.templateFile(QStringLiteral("Bill.db"));
    m_plan.cutoff = cutoff;
    m_plan.rowLimit = FirstRows;
    m_cursor = ArchiveMover::Cursor();

    // What a crash left between the two files comes first: the run then starts clean.
    const QString dataDir = m_plan.dataDir;
    auto result = std::make_shared<ArchiveMover::RecoveryResult>();
    m_writer->postJob(
        [dataDir, result](BillJobContext &ctx) {
            *result = ArchiveMover::recover(ctx.database(), dataDir);
            return result->ok ? BillJobResult::success() : BillJobResult::failure(result->error);
        },
        this, [this, result](const BillJobResult &r) {
            if (!r.ok) {
                // A cancelled job ends the run with no error text.
                finishRun(false, r.cancelled ? QString() : r.error);
                return;
            }
            m_stats.recovered = result->deleted;
            if (result->deleted > 0 || result->confirmed > 0)
                Q_EMIT recovered(result->deleted, result->confirmed);
            postChunk();
        });
    return true;
}

void BillArchiver::cancel()
{
    m_cancel = true;
}

void BillArchiver::postChunk()
{
    // Checked only between chunks, so cancel() takes effect once the running chunk has reported.
    if (m_cancel) {
        finishRun(false, QString());
        return;
    }
    auto result = std::make_shared<ArchiveMover::ChunkResult>();
    // The job gets its own copy of the plan, so later changes to m_plan here do not reach a queued
    // chunk.
    ArchiveMover::Plan plan = m_plan;
    plan.betweenCommits = m_betweenCommits;
    plan.chunkNumber = m_stats.chunks + 1;
    const ArchiveMover::Cursor cursor = m_cursor;
    m_writer->postJob(
        [plan, cursor, result](BillJobContext &ctx) {
            *result = ArchiveMover::chunk(ctx.database(), plan, cursor);
            return result->ok ? BillJobResult::success(result->moved) : BillJobResult::failure(result->error);
        },
        this, [this, result](const BillJobResult &r) {
            if (!r.ok) {
                // The chunk may be in the archive already: the next run's recovery ends it.
                finishRun(false, r.cancelled ? QString() : r.error);
                return;
            }
            ++m_stats.chunks;
            m_stats.largestChunkNs = qMax(m_stats.largestChunkNs, r.busyNs);
            m_stats.totalNs += r.busyNs;
            // m_cursor is still the cursor this chunk started from, so its phase tells which table
            // the moved rows came from.
            if (m_cursor.phase == ArchiveMover::Cursor::RawRows)
                m_stats.rawMoved += result->moved;
            else
                m_stats.moved += result->moved;
            // committed names the chunk just committed; it stays empty when the chunk moved
            // nothing.
            m_plan.committed = {};
            if (result->moved > 0) {
                m_plan.committed = {result->year, result->seq};
                // A full chunk tells the cost of a row: aim the next at the target time.
                if (result->moved >= m_plan.rowLimit && r.busyNs > 0) {
                    // Example: rowLimit 256, target 50 ms. A chunk busy for 200 ms gives scale
                    // 0.25, clamped to 0.5, so the limit becomes 128. A chunk busy for 10 ms gives
                    // scale 5, clamped to 2, so the limit becomes 512.
                    const double scale = double(m_targetNs) / double(r.busyNs);
                    m_plan.rowLimit = qBound(MinRows, int(m_plan.rowLimit * qBound(0.5, scale, 2.0)), MaxRows);
                } else if (r.busyNs > m_targetNs) {
                    // A partial chunk that still ran too long shrinks in proportion, without the
                    // halving floor. For example, 256 rows at 200 ms with a 50 ms target gives 64.
                    // A quick partial chunk leaves the limit unchanged.
                    m_plan.rowLimit = qMax(MinRows, int(m_plan.rowLimit * double(m_targetNs) / double(r.busyNs)));
                }
            }
            Q_EMIT chunkDone(result->moved, r.busyNs);
            m_cursor = result->next;
            if (m_cursor.phase == ArchiveMover::Cursor::Done) {
                // The last chunk is confirmed by one more look.
                recover();
                finishRun(true, QString());
                return;
            }
            postChunk();
        });
}

void BillArchiver::finishRun(bool ok, const QString &error)
{
    m_running = false;
    m_stats.ok = ok;
    m_stats.error = error;
    if (ok && m_stats.moved + m_stats.rawMoved > 0)
        measureFreeable();
    Q_EMIT runFinished(ok);
}

void BillArchiver::measureFreeable()
{
    auto bytes = std::make_shared<qint64>(0);
    m_writer->postJob(
        [bytes](BillJobContext &ctx) {
            QSqlQuery q(ctx.database());
            qint64 pages = 0, pageSize = 0;
            if (q.exec(QStringLiteral("PRAGMA freelist_count")) && q.next())
                pages = q.value(0).toLongLong();
            if (q.exec(QStringLiteral("PRAGMA page_size")) && q.next())
                pageSize = q.value(0).toLongLong();
            *bytes = pages * pageSize;
            return BillJobResult::success();
        },
        this, [this, bytes](const BillJobResult &r) {
            if (!r.ok)
                return;
            m_freeable = *bytes;
            Q_EMIT freeableKnown(m_freeable);
        });
}

void BillArchiver::vacuum()
{
    if (m_vacuuming || !m_writer || !m_writer->isRunning())
        return;
    m_vacuuming = true;
    const QString bill = m_paths.billDb();
    const qint64 before = QFileInfo(bill).size();
    m_writer->postMaintenance(
        [](BillJobContext &ctx) {
            QSqlQuery q(ctx.database());
            if (!q.exec(QStringLiteral("VACUUM")))
                return BillJobResult::failure(q.lastError().text());
            // The whole file went through the log: cut it back.
            q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            return BillJobResult::success();
        },
        this, [this, bill, before](const BillJobResult &r) {
            m_vacuuming = false;
            // Clamped at 0, so a file that grew reports nothing freed; a failure reports 0 as
            // well.
            const qint64 freed = r.ok ? qMax<qint64>(0, before - QFileInfo(bill).size()) : 0;
            if (r.ok)
                m_freeable = 0;
            Q_EMIT vacuumFinished(r.ok, freed, r.error);
        });
}
