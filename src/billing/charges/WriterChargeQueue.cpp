/*
 * Wraps a charge write as a job of the writer: the work runs on the job's database, with its
 * progress and cancellation checks passed on, and its outcome is rebuilt on the reply side from
 * the job result.
 */
#include "billing/charges/WriterChargeQueue.h"

#include "billing/BillWriter.h"

void WriterChargeQueue::submit(Work work, QObject *context, Done done, ChargeWrites::Progress progress)
{
    m_writer.postJob(
        [work = std::move(work)](BillJobContext &ctx) {
            const ChargeWrites::Outcome o = work(
                ctx.database(), [&ctx](qint64 doneCount, qint64 total) { ctx.progress(doneCount, total); },
                [&ctx] { return ctx.isCancelled(); });
            return o.ok ? BillJobResult::success(o.rows) : BillJobResult::failure(o.error);
        },
        context,
        [done = std::move(done)](const BillJobResult &r) {
            ChargeWrites::Outcome o;
            o.ok = r.ok;
            o.cancelled = r.cancelled;
            o.error = r.error;
            o.rows = r.value.toLongLong();
            // A null callback is allowed; the rebuilt outcome is then dropped.
            if (done)
                done(o);
        },
        std::move(progress));
}
