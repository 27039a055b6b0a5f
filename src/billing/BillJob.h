#pragma once

#include "billing/DestinationLookup.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

// A piece of work on Bill.db that the call-record writer runs for someone else (settlement,
// the paid mark, re-classification): see BillWriter::postJob.

// What a job hands back. ok = false rolls the job's transaction back; error says why (for
// the caller's message or log). value carries whatever the job wants to return (rows
// changed, a sum, a list), delivered as it is.
struct BillJobResult
{
    bool ok = false;
    bool cancelled = false; // the caller cancelled it before or while it ran (ok is false then)
    QString error;
    QVariant value;
    // How long the writer was held by the job, its commit included (set by the writer).
    qint64 busyNs = 0;

    static BillJobResult success(const QVariant &value = QVariant())
    {
        BillJobResult r;
        r.ok = true;
        r.value = value;
        return r;
    }
    static BillJobResult failure(const QString &error)
    {
        BillJobResult r;
        r.error = error;
        return r;
    }
};

// What a running job may use. It lives on the writer's thread for the duration of the job
// call only; keep neither it nor the database handle beyond that.
class BillJobContext
{
public:
    using ProgressSink = std::function<void(qint64 done, qint64 total)>;

    BillJobContext(QSqlDatabase database, std::function<Destination(const QString &)> destinations,
                   std::shared_ptr<std::atomic_bool> cancelled, ProgressSink progress)
        : m_database(std::move(database)), m_destinations(std::move(destinations)),
          m_cancelled(std::move(cancelled)), m_progress(std::move(progress))
    {
    }

    // The writer's own connection to Bill.db, inside the job's transaction: statements made
    // on it are committed together when the job returns ok, and rolled back otherwise.
    // Never begin, commit or roll back on it yourself. (A maintenance job, see
    // BillWriter::postMaintenance, gets it outside any transaction.)
    QSqlDatabase database() const { return m_database; }

    // The destination of a called number (its kind letter still in front), looked up on the
    // writer's own read connection to Switch.db, as call records are.
    Destination destination(const QString &dialled) const
    {
        return m_destinations ? m_destinations(dialled) : LocalDestination();
    }

    // Reports how far the job has come. Cheap to call often: the caller hears at most about
    // every 100 ms, and always when done reaches total.
    void progress(qint64 done, qint64 total)
    {
        if (m_progress)
            m_progress(done, total);
    }

    // True once the caller asked to cancel the job; a long job checks it now and then and
    // returns (the result is then reported as cancelled and rolled back).
    bool isCancelled() const { return m_cancelled && m_cancelled->load(); }

private:
    QSqlDatabase m_database;
    std::function<Destination(const QString &)> m_destinations;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    ProgressSink m_progress;
};

// The job itself: runs on the writer's thread, between record batches, inside one
// transaction of its own.
using BillJob = std::function<BillJobResult(BillJobContext &context)>;
