#pragma once

#include "billing/BillJob.h"
#include "billing/BillStore.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// The one writer of Bill.db: a BillStore on a thread of its own, fed from the window's
// thread. Whoever else writes Bill.db (settlement, the paid mark, re-classification) posts
// a job here instead of opening a second write connection.
//
// Work is done strictly in the order it was posted, each batch and each job in its own
// transaction, so a job always runs between record batches. Results come back on the thread
// this object lives on (the window's thread), in the same order, from its event loop; a
// caller never waits for them.
//
// Record batches (the call-record intake):
//     writer.storeBatch(records, limits, [](const BatchResult &r) { ... r.committed ... });
//
// Jobs (anyone who changes stored call records):
//     const quint64 id = writer.postJob(
//         [condition](BillJobContext &ctx) {
//             QSqlQuery q(ctx.database());          // the writer's connection, in the job's transaction
//             q.prepare("UPDATE Bill SET Paid = 1 WHERE ...");   // values bound, as always
//             ...
//             if (!q.exec())
//                 return BillJobResult::failure(q.lastError().text());   // rolled back
//             return BillJobResult::success(q.numRowsAffected());       // committed
//         },
//         window,                                   // results are dropped once it is destroyed
//         [window](const BillJobResult &r) { ... r.ok, r.error, r.value, r.cancelled ... },
//         [window](qint64 done, qint64 total) { ... progress bar ... });   // optional
//     writer.cancelJob(id);                         // optional: ctx.isCancelled() turns true
//
// A job runs on the writer's thread: it must not touch widgets, models or the window thread's
// database connections (it gets its own through the context), and should bind every value.
// A long job reports progress through ctx.progress() and looks at ctx.isCancelled() now and
// then; record batches wait while it runs, so the exchange's records are acknowledged later.
// Anything that follows a job on the window's thread (the operation log, a refresh, a
// message) goes in its done callback.
//
// Bill.db found damaged by any connection (BillHealth) makes the writer check its pages:
// PRAGMA quick_check on a fresh connection, between batches; a passing check clears the
// damaged state, a failing one leaves it until the next start (pagesChecked tells). start()
// begins with the state cleared.
class BillWriter : public QObject
{
    Q_OBJECT
public:
    // OwnThread is the program's way. CallerThread runs the same work from the event loop of
    // this object's thread (the writer as it was before it had a thread), as a baseline for
    // measurements.
    enum class Threading { OwnThread, CallerThread };

    explicit BillWriter(QObject *parent = nullptr);
    ~BillWriter() override; // stop()

    // Starts the thread and opens the store there; waits for the opening only. False, with
    // error, when Bill.db or Switch.db cannot be opened (the writer is stopped then).
    bool start(const QString &billPath, const QString &switchPath, Threading threading = Threading::OwnThread,
               QString *error = nullptr);
    // Stores every batch posted so far, cancels the jobs (see cancelJob), closes the store,
    // ends the thread and then delivers the last results on the calling thread before it
    // returns. Posting after stop() fails at once. Safe to call twice.
    void stop();
    bool isRunning() const { return m_running; }
    Threading threading() const { return m_threading; }

    // Batches and jobs posted whose results have not been delivered yet.
    int pending() const { return m_pending; }

    using BatchDone = std::function<void(const BatchResult &result)>;
    // Stores the records as one transaction; done gets the outcome. Not running: done gets
    // committed = false (from the event loop).
    void storeBatch(const QList<CallRecordMessage> &records, const BatchLimits &limits, BatchDone done);

    using JobDone = std::function<void(const BillJobResult &result)>;
    using JobProgress = std::function<void(qint64 done, qint64 total)>;
    // Runs the job between record batches, see above. receiver (may be nullptr) bounds the
    // lifetime of the callbacks: once it is destroyed they are not called. Returns the job's
    // number for cancelJob().
    quint64 postJob(BillJob job, QObject *receiver, JobDone done, JobProgress progress = {});
    // Runs the job between record batches like postJob, but on the bare connection, outside
    // any transaction: for statements that refuse to run in one (VACUUM, a checkpoint). The
    // job is on its own: nothing it does is rolled back. Record batches wait while it runs.
    quint64 postMaintenance(BillJob job, QObject *receiver, JobDone done);
    // Runs PRAGMA quick_check on Bill.db (a fresh connection, so that nothing cached hides
    // a damaged page) between batches; pagesChecked reports it. A passing check clears the
    // damaged state (BillHealth). Done by itself when damage is met.
    void checkPages();

    // Asks the job to stop: a job that has not started yet is skipped, a running one sees
    // ctx.isCancelled(). Either way its result comes with cancelled = true, nothing of it
    // committed (unless it had already finished).
    void cancelJob(quint64 id);

    // For measurements and tests: the store as the writer's thread uses it. Only touch it
    // through a job, or while the writer is not running.
    BillStore &store() { return *m_store; }

Q_SIGNALS:
    // A batch was committed or failed (after its done callback ran).
    void batchFinished(bool committed);
    // A job ended (after its done callback ran).
    void jobFinished(quint64 id, bool ok);
    // A page check ended: ok, or the first problem found.
    void pagesChecked(bool ok, const QString &problem);

private:
    quint64 enqueueJob(BillJob job, QObject *receiver, JobDone done, JobProgress progress, bool inTransaction);
    struct Completion
    {
        std::function<void()> call;
        QPointer<QObject> receiver;
        bool bound = false;         // call is dropped when receiver is gone
        std::function<void()> after; // runs in any case, after call
    };
    void post(std::function<void()> work);
    void complete(Completion completion); // any thread
    void deliver();                       // this object's thread

    std::unique_ptr<BillStore> m_store;
    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr; // lives on m_thread; receives the posted work
    Threading m_threading = Threading::OwnThread;
    bool m_running = false;
    int m_pending = 0;
    quint64 m_lastJob = 0;
    bool m_checkPosted = false;
    QMetaObject::Connection m_healthConnection;
    QHash<quint64, std::shared_ptr<std::atomic_bool>> m_cancelFlags;

    QMutex m_lock;                // guards the two below
    QList<Completion> m_completed;
    bool m_deliveryPosted = false;
};
