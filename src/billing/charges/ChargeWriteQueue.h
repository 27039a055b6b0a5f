#pragma once

#include "billing/charges/ChargeWrites.h"

#include <QObject>
#include <QSqlDatabase>

#include <functional>

// Where the call-charge logic has its changes of Bill.db made: settlement, the paid mark
// and re-classification run as jobs of the one Bill.db writer, between record batches, in
// a transaction of their own; never on a second write connection.
class ChargeWriteQueue
{
public:
    // The work: statements on the writer's connection, inside the job's transaction (the
    // queue commits on ok and rolls back otherwise). progress and cancelled may be called
    // from the work.
    using Work = std::function<ChargeWrites::Outcome(QSqlDatabase db, const ChargeWrites::Progress &progress,
                                                     const std::function<bool()> &cancelled)>;
    using Done = std::function<void(const ChargeWrites::Outcome &)>;

    virtual ~ChargeWriteQueue() = default;

    // Queues the work; done and progress are called later on context's thread (never from
    // inside submit), unless context is gone.
    virtual void submit(Work work, QObject *context, Done done, ChargeWrites::Progress progress = {}) = 0;
};

// Runs each work on the program's Bill.db connection (Db::billDb()) on the calling thread,
// in a transaction of its own, as soon as the event loop comes back to it.
class DirectChargeWriteQueue : public ChargeWriteQueue
{
public:
    void submit(Work work, QObject *context, Done done, ChargeWrites::Progress progress = {}) override;
};
