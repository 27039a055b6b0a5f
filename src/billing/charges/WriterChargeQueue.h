#pragma once

#include "billing/charges/ChargeWriteQueue.h"

class BillWriter;

// The call-charge changes as jobs of the program's Bill.db writer: on its connection,
// between record batches, each in a transaction of its own; the result comes back on the
// window's thread.
class WriterChargeQueue : public ChargeWriteQueue
{
public:
    explicit WriterChargeQueue(BillWriter &writer) : m_writer(writer) {}
    void submit(Work work, QObject *context, Done done, ChargeWrites::Progress progress = {}) override;

private:
    BillWriter &m_writer;
};
