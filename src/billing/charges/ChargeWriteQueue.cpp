/*
 * Runs each queued write on the program's Bill.db connection in a transaction, on a later turn of
 * the event loop.
 */
#include "billing/charges/ChargeWriteQueue.h"

#include "core/Database.h"

#include <QPointer>
#include <QTimer>

void DirectChargeWriteQueue::submit(Work work, QObject *context, Done done, ChargeWrites::Progress progress)
{
    QPointer<QObject> ctx(context);
    // A deleted context drops the timer; the QPointer also catches a context deleted while the
    // work ran.
    QTimer::singleShot(0, context, [ctx, work = std::move(work), done = std::move(done), progress = std::move(progress)] {
        const ChargeWrites::Outcome outcome = ChargeWrites::inTransaction(Db::billDb(), [&](QSqlDatabase db) {
            // Cancellation is always false here.
            return work(db, progress, [] { return false; });
        });
        if (ctx && done)
            done(outcome);
    });
}
