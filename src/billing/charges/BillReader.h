#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// A read-only connection to Bill.db on a thread of its own, for the queries and exports
// of the call-charge window. WAL lets it read beside the intake's writer without waiting
// for it, and the window's thread never waits for it either.
//
// Jobs run one at a time in the order posted. cancel() drops a job that has not started,
// and interrupts the statement of one that is running (sqlite3_interrupt), so a newer
// query never waits for an older one to finish. A cancelled job's result is never
// delivered.
class BillReader
{
public:
    // Polled by jobs between rows; set when their ticket was cancelled.
    class Cancel
    {
    public:
        bool cancelled() const { return m_flag && m_flag->load(std::memory_order_relaxed); }
        quint64 ticket() const { return m_ticket; }

    private:
        friend class BillReader;
        std::shared_ptr<std::atomic<bool>> m_flag;
        quint64 m_ticket = 0;
    };

    using Job = std::function<void(QSqlDatabase &db, const Cancel &cancel)>;

    // path: the Bill.db file, opened read-only on the reader's thread at the first job.
    explicit BillReader(const QString &path);
    ~BillReader();
    BillReader(const BillReader &) = delete;
    BillReader &operator=(const BillReader &) = delete;

    QString path() const;

    // Queues a job; returns its ticket (never 0).
    quint64 post(Job job);

    // Runs work on the reader's thread and hands its result to done on context's thread,
    // unless the ticket was cancelled or context is gone by then.
    template <class R>
    quint64 run(std::function<R(QSqlDatabase &, const Cancel &)> work, QObject *context,
                std::function<void(R)> done)
    {
        QPointer<QObject> ctx(context);
        return post([work = std::move(work), ctx, done = std::move(done)](QSqlDatabase &db, const Cancel &cancel) {
            R result = work(db, cancel);
            if (cancel.cancelled() || !ctx)
                return;
            QMetaObject::invokeMethod(
                ctx.data(),
                [ctx, done, flag = cancel.m_flag, result = std::move(result)]() mutable {
                    if (ctx && !flag->load())
                        done(std::move(result));
                },
                Qt::QueuedConnection);
        });
    }

    // Cancels one job, or every job posted so far.
    void cancel(quint64 ticket);
    void cancelAll();

    // The error of the last failed open, for messages.
    QString openError() const;

private:
    struct Shared;
    static void loop(const std::shared_ptr<Shared> &shared);
    std::shared_ptr<Shared> m_shared;
};

// A read-only connection to a database file for the current thread (the print preview,
// the command-line export); removed again when this goes away.
class ReadOnlyConnection
{
public:
    explicit ReadOnlyConnection(const QString &path);
    ~ReadOnlyConnection();
    ReadOnlyConnection(const ReadOnlyConnection &) = delete;
    ReadOnlyConnection &operator=(const ReadOnlyConnection &) = delete;

    bool isOpen() const { return m_db.isOpen(); }
    QSqlDatabase &db() { return m_db; }
    QString error() const { return m_error; }

private:
    QString m_name;
    QSqlDatabase m_db;
    QString m_error;
};
