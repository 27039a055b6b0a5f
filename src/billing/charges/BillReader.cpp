/*
 * Runs posted jobs one at a time on a thread of their own, which owns a private read-only SQLite
 * connection. Shared holds everything both threads touch (the queue, the cancel flags, the raw
 * handle, the ticket now running) under one mutex. Both the reader and the thread's lambda hold it
 * through a shared_ptr. post queues an entry with a fresh flag, and cancel sets that flag and
 * interrupts the job when it is running. The destructor cancels everything, wakes the loop and
 * waits for the thread to end. ReadOnlyConnection is a plainer connection tied to the scope of its
 * owner on the calling thread.
 */
#include "billing/charges/BillReader.h"

#include "billing/BillHealth.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QVariant>
#include <QWaitCondition>
#include <QtDebug>

#include <sqlite3.h>

#include <deque>
#include <map>

namespace {
// Shared by both classes, so every connection name is unique in the process, as Qt's connection
// registry requires.
std::atomic<quint64> connectionCounter{0};
}

struct BillReader::Shared
{
    struct Entry
    {
        quint64 ticket = 0;
        Job job;
        std::shared_ptr<std::atomic<bool>> flag;
    };

    QString path;
    mutable QMutex mutex;
    QWaitCondition wake;
    std::deque<Entry> queue;
    // Weak pointers: the entry, the Cancel and run's queued delivery hold the flag strongly, so it
    // expires once all of those are gone.
    std::map<quint64, std::weak_ptr<std::atomic<bool>>> live;
    quint64 next = 1;
    // 0 means no job is running, since tickets start at 1.
    quint64 running = 0;
    sqlite3 *handle = nullptr;
    bool stop = false;
    QString openError;
    QThread *thread = nullptr;

    // Under mutex: marks a job cancelled and stops its statement when it is running.
    void cancelLocked(quint64 ticket)
    {
        const auto it = live.find(ticket);
        if (it == live.end())
            return;
        if (auto flag = it->second.lock())
            flag->store(true);
        live.erase(it);
        // A queued job only gets its flag set and is skipped when popped. Only the running ticket
        // gets its statement interrupted.
        if (running == ticket && handle)
            sqlite3_interrupt(handle);
    }
};

BillReader::BillReader(const QString &path)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->path = path;
    std::shared_ptr<Shared> shared = m_shared;
    m_shared->thread = QThread::create([shared] { loop(shared); });
    m_shared->thread->setObjectName(QStringLiteral("BillReader"));
    m_shared->thread->start();
}

BillReader::~BillReader()
{
    {
        QMutexLocker lock(&m_shared->mutex);
        // Set under the mutex before waking, so the loop breaks instead of taking another entry.
        m_shared->stop = true;
        for (auto &[ticket, weak] : m_shared->live) {
            if (auto flag = weak.lock())
                flag->store(true);
        }
        m_shared->live.clear();
        m_shared->queue.clear();
        if (m_shared->running && m_shared->handle)
            sqlite3_interrupt(m_shared->handle);
        m_shared->wake.wakeAll();
    }
    // Waits outside the lock, because the loop needs the mutex to finish.
    m_shared->thread->wait();
    delete m_shared->thread;
}

QString BillReader::path() const
{
    return m_shared->path;
}

quint64 BillReader::post(Job job)
{
    QMutexLocker lock(&m_shared->mutex);
    Shared::Entry e;
    e.ticket = m_shared->next++;
    e.job = std::move(job);
    e.flag = std::make_shared<std::atomic<bool>>(false);
    // Forget the jobs that are done and delivered.
    for (auto it = m_shared->live.begin(); it != m_shared->live.end();)
        it = it->second.expired() ? m_shared->live.erase(it) : std::next(it);
    m_shared->live[e.ticket] = e.flag;
    const quint64 ticket = e.ticket;
    m_shared->queue.push_back(std::move(e));
    m_shared->wake.wakeOne();
    return ticket;
}

void BillReader::cancel(quint64 ticket)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->cancelLocked(ticket);
}

void BillReader::cancelAll()
{
    QMutexLocker lock(&m_shared->mutex);
    std::vector<quint64> tickets;
    for (const auto &entry : m_shared->live)
        tickets.push_back(entry.first);
    for (quint64 t : tickets)
        m_shared->cancelLocked(t);
}

QString BillReader::openError() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->openError;
}

void BillReader::loop(const std::shared_ptr<Shared> &shared)
{
    const QString name = QStringLiteral("BillReader%1").arg(++connectionCounter);
    {
        // The connection is added and used only on this thread, since a Qt connection belongs to
        // the thread that made it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(shared->path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));

        for (;;) {
            Shared::Entry e;
            {
                QMutexLocker lock(&shared->mutex);
                while (shared->queue.empty() && !shared->stop)
                    shared->wake.wait(&shared->mutex);
                if (shared->stop)
                    break;
                e = std::move(shared->queue.front());
                shared->queue.pop_front();
                // A job cancelled while still queued is dropped without opening anything.
                if (e.flag->load())
                    continue;
            }

            // Opens lazily, at the first job that is not cancelled. After a failed open the handle
            // is null and openError is set, the job still runs on the closed connection, and the
            // next job tries again.
            if (!db.isOpen()) {
                sqlite3 *handle = nullptr;
                QString error;
                if (db.open()) {
                    const QVariant h = db.driver()->handle();
                    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
                        handle = *static_cast<sqlite3 *const *>(h.constData());
                } else {
                    BillHealth::instance().noteError(db.lastError());
                    error = db.lastError().text();
                    qWarning("Call-charge reader: cannot open %s: %s", qPrintable(shared->path), qPrintable(error));
                }
                QMutexLocker lock(&shared->mutex);
                shared->handle = handle;
                shared->openError = error;
            }

            {
                // The flag is checked again and running is set under one lock. A cancel either
                // sees this ticket running and interrupts it, or has already set the flag so the
                // job is skipped.
                QMutexLocker lock(&shared->mutex);
                if (e.flag->load())
                    continue;
                shared->running = e.ticket;
            }
            Cancel cancel;
            cancel.m_flag = e.flag;
            cancel.m_ticket = e.ticket;
            // Catching keeps one throwing job from ending the thread.
            try {
                e.job(db, cancel);
            } catch (...) {
                qWarning("Call-charge reader: a job failed");
            }
            // Destroying the job frees anything it captured before the next job starts.
            e.job = nullptr; // its statements are gone before the next job starts
            QMutexLocker lock(&shared->mutex);
            shared->running = 0;
        }

        QMutexLocker lock(&shared->mutex);
        // Cleared before the connection closes, so the destructor's interrupt never receives a
        // closed handle.
        shared->handle = nullptr;
    }
    // The db copy has left scope by now, since removeDatabase warns while copies are still in use.
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

ReadOnlyConnection::ReadOnlyConnection(const QString &path)
    : m_name(QStringLiteral("ReadOnly%1").arg(++connectionCounter))
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(path);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    // A missing file is reported as such, and no open is attempted.
    if (!QFileInfo(path).isFile())
        m_error = QStringLiteral("missing file %1").arg(path);
    else if (!m_db.open())
        m_error = m_db.lastError().text();
}

ReadOnlyConnection::~ReadOnlyConnection()
{
    m_db.close();
    // Drops this copy before removeDatabase, for the same reason.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}
