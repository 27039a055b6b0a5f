/*
 * Runs BillStore work on a worker QObject, either moved to a thread of its own or left on the
 * caller's thread, by posting queued lambdas to it, so batches, jobs and page checks run in the
 * order they were posted. Each finished piece of work becomes a Completion, appended under m_lock;
 * complete() posts one deliver() to this object's event loop until that delivery drains the list.
 * deliver() runs each call, unless its receiver was bound and is gone, and then its after step,
 * which settles m_pending and cancel flags and emits the finished signal. start() opens the store
 * before anything is posted; stop() drains the queue, closes the store and delivers what is left
 * at once.
 */
#include "billing/BillWriter.h"

#include "billing/BillHealth.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QtDebug>

#include <exception>

namespace {

// Progress of a job reaches the caller at most this often (and always at the end).
constexpr qint64 ProgressIntervalMs = 100;

} // namespace

BillWriter::BillWriter(QObject *parent)
    : QObject(parent), m_store(std::make_unique<BillStore>())
{
}

BillWriter::~BillWriter()
{
    stop();
}

bool BillWriter::start(const QString &billPath, const QString &switchPath, Threading threading, QString *error)
{
    // Starting again first tears down any earlier thread and store.
    stop();
    m_threading = threading;
    m_worker = new QObject;
    if (threading == Threading::OwnThread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("BillWriter"));
        m_worker->moveToThread(m_thread);
        m_thread->start();
    }

    // The connections belong to the thread that opens them: open them there.
    bool opened = false;
    QString why;
    // Capturing by reference works because the blocking queued call returns only after the lambda
    // has run on the worker thread.
    const auto open = [&] { opened = m_store->open(billPath, switchPath, &why); };
    if (m_thread)
        QMetaObject::invokeMethod(m_worker, open, Qt::BlockingQueuedConnection);
    else
        open();
    if (!opened) {
        qWarning("Call-record writer: %s", qPrintable(why));
        if (error)
            *error = why;
        stop();
        return false;
    }
    m_running = true;
    // A new start: damage met by an earlier run is checked again by whoever meets it.
    BillHealth &health = BillHealth::instance();
    health.clear();
    // Repeated damage signals cost one check: checkPages() ignores requests while one is posted.
    m_healthConnection = connect(&health, &BillHealth::damageChanged, this, [this](bool damaged) {
        if (damaged)
            checkPages();
    });
    return true;
}

void BillWriter::stop()
{
    if (!m_worker)
        return;
    // With m_running false, storeBatch, enqueueJob and checkPages answer at once instead of
    // posting.
    m_running = false; // nothing new from here on
    disconnect(m_healthConnection);
    // Jobs are cancelled (the exit was confirmed): one that has not started is skipped, a
    // running one is asked to stop. Record batches are all stored.
    for (const auto &flag : std::as_const(m_cancelFlags))
        flag->store(true);
    if (m_thread) {
        // Queued behind everything posted so far, so all of it is done first.
        QMetaObject::invokeMethod(
            m_worker,
            [this] {
                m_store->close();
                QThread::currentThread()->quit();
            },
            Qt::QueuedConnection);
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    } else {
        // In CallerThread mode the posted work waits as meta-call events on m_worker; sending them
        // runs every queued batch and job now, before the store closes.
        QCoreApplication::sendPostedEvents(m_worker, QEvent::MetaCall);
        m_store->close();
    }
    delete m_worker;
    m_worker = nullptr;
    // The results of the last work, here and now: there may be no event loop after this.
    deliver();
}

void BillWriter::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_worker, std::move(work), Qt::QueuedConnection);
}

void BillWriter::complete(Completion completion)
{
    bool postDelivery = false;
    {
        QMutexLocker lock(&m_lock);
        m_completed.append(std::move(completion));
        // Only the first completion since the last delivery posts a deliver() call; three batches
        // finishing before the event loop turns are handed over by one deliver(), in order.
        postDelivery = !m_deliveryPosted;
        m_deliveryPosted = true;
    }
    if (postDelivery)
        QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
}

void BillWriter::deliver()
{
    QList<Completion> ready;
    {
        QMutexLocker lock(&m_lock);
        // Swapping under the lock lets callbacks run without holding it; completions they add go
        // to the emptied list and, with m_deliveryPosted reset, post a new delivery.
        ready.swap(m_completed);
        m_deliveryPosted = false;
    }
    for (Completion &c : ready) {
        // One failing callback must not keep the others (and the link) waiting.
        try {
            // Unbound completions always run; bound ones only while the QPointer still holds the
            // receiver.
            if (c.call && (!c.bound || c.receiver))
                c.call();
        } catch (const std::exception &e) {
            qWarning("Call-record writer: a result handler failed: %s", e.what());
        } catch (...) {
            qWarning("Call-record writer: a result handler failed");
        }
        // after runs even when call threw or was dropped, so m_pending and the cancel flags stay
        // in step.
        if (c.after)
            c.after();
    }
}

void BillWriter::storeBatch(const QList<CallRecordMessage> &records, const BatchLimits &limits, BatchDone done)
{
    // Counted before the not-running check because the after step decrements it on both paths.
    ++m_pending;
    const auto finished = [this, done](const BatchResult &result) {
        Completion c;
        c.call = [done, result] {
            if (done)
                done(result);
        };
        c.after = [this, committed = result.committed] {
            --m_pending;
            Q_EMIT batchFinished(committed);
        };
        complete(std::move(c));
    };
    if (!m_running) {
        BatchResult notRunning;
        notRunning.error = QStringLiteral("the call-record writer is not running");
        finished(notRunning);
        return;
    }
    // Taken on the posting thread, so CsDate is the arrival time, not when the worker reaches the
    // batch.
    const QDateTime receivedAt = QDateTime::currentDateTime();
    post([this, records, limits, receivedAt, finished] {
        finished(m_store->storeBatch(records, limits, receivedAt));
        m_store->tidyUp(); // after the result is on its way
    });
}

quint64 BillWriter::postJob(BillJob job, QObject *receiver, JobDone done, JobProgress progress)
{
    return enqueueJob(std::move(job), receiver, std::move(done), std::move(progress), true);
}

quint64 BillWriter::postMaintenance(BillJob job, QObject *receiver, JobDone done)
{
    return enqueueJob(std::move(job), receiver, std::move(done), {}, false);
}

quint64 BillWriter::enqueueJob(BillJob job, QObject *receiver, JobDone done, JobProgress progress, bool inTransaction)
{
    // Numbers start at 1 and grow with each job, posted or refused.
    const quint64 id = ++m_lastJob;
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    // Inserted before the not-running check; the after step removes it either way.
    m_cancelFlags.insert(id, cancelled);
    ++m_pending;

    const QPointer<QObject> guard(receiver);
    // A null guard means either no receiver or a destroyed one; bound tells the two apart.
    const bool bound = receiver != nullptr;
    const auto finished = [this, id, guard, bound, done](const BillJobResult &result) {
        Completion c;
        c.receiver = guard;
        c.bound = bound;
        c.call = [done, result] {
            if (done)
                done(result);
        };
        c.after = [this, id, ok = result.ok] {
            m_cancelFlags.remove(id);
            --m_pending;
            Q_EMIT jobFinished(id, ok);
        };
        complete(std::move(c));
    };
    if (!m_running) {
        finished(BillJobResult::failure(QStringLiteral("the call-record writer is not running")));
        return id;
    }

    // Runs on the writer's thread; hands a report over at most every ProgressIntervalMs.
    BillJobContext::ProgressSink sink;
    if (progress) {
        sink = [this, guard, bound, progress, clock = std::make_shared<QElapsedTimer>()](qint64 doneCount,
                                                                                         qint64 total) {
            // The first report always passes (clock not started); after that, reports within 100
            // ms of the last are dropped unless doneCount has reached total. Reports at 0 ms, 50
            // ms and 70 ms with the last one final: the 50 ms one is dropped.
            if (clock->isValid() && clock->elapsed() < ProgressIntervalMs && doneCount < total)
                return;
            clock->start();
            Completion c;
            c.receiver = guard;
            c.bound = bound;
            // Progress completions have no after step and leave m_pending untouched.
            c.call = [progress, doneCount, total] { progress(doneCount, total); };
            complete(std::move(c));
        };
    }
    post([this, job = std::move(job), cancelled, sink, finished, inTransaction] {
        finished(m_store->runJob(job, cancelled, sink, inTransaction));
        m_store->tidyUp();
    });
    return id;
}

void BillWriter::checkPages()
{
    if (!m_running || m_checkPosted)
        return;
    m_checkPosted = true;
    ++m_pending;
    post([this] {
        QString problem;
        const bool ok = m_store->checkPages(&problem);
        Completion c;
        // Runs on this object's thread, where m_checkPosted is read; resetting it here lets the
        // next damage signal post a new check.
        c.call = [this, ok, problem] {
            m_checkPosted = false;
            if (ok) {
                BillHealth::instance().clear();
            } else {
                qWarning("Bill.db quick_check: %s", qPrintable(problem));
                BillHealth::instance().markDamaged(problem);
            }
        };
        c.after = [this, ok, problem] {
            --m_pending;
            Q_EMIT pagesChecked(ok, problem);
        };
        complete(std::move(c));
    });
}

void BillWriter::cancelJob(quint64 id)
{
    // Unknown or already delivered ids give a null pointer, and nothing happens.
    if (const auto flag = m_cancelFlags.value(id))
        flag->store(true);
}
