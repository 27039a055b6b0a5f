/*
 * Builds a FamilyRig on a SimTransport, attaches the batch session and the ledger, connects, and
 * then drives the session by hand: step() ticks it once and settle() hands over queued answers
 * until none remain.
 */
#include "BatchRig.h"

BatchRig::BatchRig(quint64 seed)
    : FamilyRig(std::make_unique<SimTransport>(seed))
{
    sim = static_cast<SimTransport *>(link.port());
    session.attach(&link);
    session.setLedger(&ledger);
    connectUp();
}

BatchRig::~BatchRig()
{
    session.attach(nullptr);
}

void BatchRig::connectUp()
{
    link.openLink();
    settle();
    link.takeSent();
}

void BatchRig::settle()
{
    // Capped at 100000 deliveries, so answers that keep producing more answers cannot hang a test.
    for (int i = 0; i < 100000 && sim->deliver(); ++i) {
    }
}

void BatchRig::step()
{
    session.tick();
    settle();
}

int BatchRig::runToEnd(int maxTicks)
{
    settle();
    for (int n = 0; n < maxTicks; ++n) {
        if (!session.isRunning())
            return n;
        step();
    }
    return session.isRunning() ? -1 : maxTicks;
}
