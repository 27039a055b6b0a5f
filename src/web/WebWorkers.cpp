/*
 * Runs the web view's database jobs on a fixed set of threads that share one bounded queue,
 * guarded by one mutex and a wait condition. Each thread opens its own SQLite connections under
 * names unique in the process and hands them to every job it runs. The destructor sets stop, drops
 * every job still waiting, wakes all threads and joins them; each thread then closes its
 * connections and removes them from Qt's registry. post() is the only way in, and it refuses work
 * once stop is set or the queue is full.
 */
#include "web/WebWorkers.h"

#include <QMutex>
#include <QSqlError>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <vector>

namespace {
// Qt keeps connection names for the whole process, so this counter, shared by every WebWorkers
// object, keeps names apart even when two pools use the same thread index.
std::atomic<quint64> connectionCounter{0};

QSqlDatabase openConnection(const QString &name, const QString &path, bool readOnly)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    // Both kinds wait up to 5000 ms on a locked database before failing. A failed open only logs a
    // warning: the handle is still returned, and later queries on it fail.
    db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                  : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        qWarning("Web view: cannot open %s: %s", qPrintable(path), qPrintable(db.lastError().text()));
    return db;
}

} // namespace

// The object and every thread's lambda each hold a shared_ptr to this block, so the queue, mutex
// and paths do not depend on where the WebWorkers object lives.
struct WebWorkers::Shared
{
    QString billPath;
    QString switchPath;
    QMutex mutex;
    QWaitCondition wake;
    std::deque<Job> queue;
    bool stop = false;
    std::vector<QThread *> threads;
};

WebWorkers::WebWorkers(const QString &billPath, const QString &switchPath, int threads)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->billPath = billPath;
    m_shared->switchPath = switchPath;
    // A count of zero or less still starts one worker: 0 gives std::max(1, 0) = 1 thread.
    for (int i = 0; i < std::max(1, threads); ++i) {
        std::shared_ptr<Shared> shared = m_shared;
        QThread *t = QThread::create([shared, i] { loop(shared, i); });
        t->setObjectName(QStringLiteral("WebWorker%1").arg(i));
        t->start();
        m_shared->threads.push_back(t);
    }
}

WebWorkers::~WebWorkers()
{
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->stop = true;
        // Waiting jobs are dropped rather than run. A job already running finishes before wait()
        // below returns, because a worker only checks stop between jobs.
        m_shared->queue.clear();
        m_shared->wake.wakeAll();
    }
    for (QThread *t : m_shared->threads) {
        t->wait();
        delete t;
    }
}

int WebWorkers::threadCount() const
{
    return int(m_shared->threads.size());
}

bool WebWorkers::post(Job job)
{
    QMutexLocker lock(&m_shared->mutex);
    // Returns false without taking the job, both during destruction and when 256 jobs are already
    // waiting, so the caller decides what to answer.
    if (m_shared->stop || m_shared->queue.size() >= size_t(MaxQueued))
        return false;
    m_shared->queue.push_back(std::move(job));
    // Each post adds one job, so waking one idle worker is enough.
    m_shared->wake.wakeOne();
    return true;
}

void WebWorkers::loop(const std::shared_ptr<Shared> &shared, int index)
{
    // For example, the third worker loop started in the process with index 1 gets "Web3_1_", and
    // so "Web3_1_bill".
    const QString base = QStringLiteral("Web%1_%2_").arg(++connectionCounter).arg(index);
    const QString billName = base + QStringLiteral("bill");
    const QString switchName = base + QStringLiteral("switch");
    const QString writerName = base + QStringLiteral("switchw");
    {
        Connections c;
        c.bill = openConnection(billName, shared->billPath, true);
        c.switchDb = openConnection(switchName, shared->switchPath, true);
        QSqlDatabase writer;
        // The lambda refers to the local writer, so it is valid only inside this block while the
        // loop runs. The first call opens the writable connection, and later calls return the same
        // handle.
        c.switchWriter = [&]() {
            if (!writer.isValid())
                writer = openConnection(writerName, shared->switchPath, false);
            return writer;
        };
        for (;;) {
            Job job;
            {
                QMutexLocker lock(&shared->mutex);
                // The while loop guards against spurious wakeups. Stop is tested before a job is
                // taken, so once it is set no further job starts.
                while (shared->queue.empty() && !shared->stop)
                    shared->wake.wait(&shared->mutex);
                if (shared->stop)
                    break;
                job = std::move(shared->queue.front());
                shared->queue.pop_front();
            }
            // An exception from a job is logged and swallowed, so the worker keeps serving the
            // queue. In that case run()'s done callback is never posted.
            try {
                job(c);
            } catch (...) {
                qWarning("Web view: a job failed");
            }
        }
        // Every handle and copy, including the one inside the switchWriter lambda, is closed and
        // released inside this block, before the connections are removed below. Qt warns when a
        // connection is removed while a QSqlDatabase copy of it still exists.
        c.bill.close();
        c.switchDb.close();
        if (writer.isValid())
            writer.close();
        c = Connections();
        writer = QSqlDatabase();
    }
    // The writer connection is only added if some job asked for it, so each name is checked before
    // it is removed.
    for (const QString &name : {billName, switchName, writerName}) {
        if (QSqlDatabase::contains(name))
            QSqlDatabase::removeDatabase(name);
    }
}
