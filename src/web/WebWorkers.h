#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

// The threads that do the web view's database work, so that the server's own thread only
// parses requests and writes answers, and one slow query (a month of totals) holds up one
// worker, not the other browsers.
//
// Every worker has its own connections, opened at its first job: Bill.db and Switch.db
// read-only (queries, rights, keys), and Switch.db for writing the operation log's entries
// of web logins. Readers use WAL snapshots and never wait for the call-record writer.
class WebWorkers
{
public:
    struct Connections
    {
        QSqlDatabase bill;       // read-only
        QSqlDatabase switchDb;   // read-only
        // Opened on first use: Switch.db with writes (only the log's entries of the web).
        std::function<QSqlDatabase()> switchWriter;
    };
    using Job = std::function<void(Connections &)>;

    WebWorkers(const QString &billPath, const QString &switchPath, int threads);
    ~WebWorkers();
    WebWorkers(const WebWorkers &) = delete;
    WebWorkers &operator=(const WebWorkers &) = delete;

    // Queues a job; false (nothing queued) when MaxQueued jobs already wait.
    bool post(Job job);
    static constexpr int MaxQueued = 256;

    // Runs work on a worker and hands its result to done on context's thread (unless
    // context is gone by then). False when the queue is full.
    template <class R>
    bool run(std::function<R(Connections &)> work, QObject *context, std::function<void(R)> done)
    {
        QPointer<QObject> ctx(context);
        return post([work = std::move(work), ctx, done = std::move(done)](Connections &c) {
            R result = work(c);
            if (!ctx)
                return;
            QMetaObject::invokeMethod(
                ctx.data(),
                [ctx, done, result = std::move(result)]() mutable {
                    if (ctx)
                        done(std::move(result));
                },
                Qt::QueuedConnection);
        });
    }

    int threadCount() const;

private:
    struct Shared;
    static void loop(const std::shared_ptr<Shared> &shared, int index);
    std::shared_ptr<Shared> m_shared;
};
