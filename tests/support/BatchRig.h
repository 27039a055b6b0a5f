#pragma once

#include "FamilyRig.h"
#include "SimTransport.h"
#include "params/batch/BatchSession.h"

// The rig of batch tests, one rung above the family rig: its folder, prompter and link,
// with the exchange stand-in viva-sim in process behind the link (SimTransport, connected
// by the rig's handshake with it) and the batch session attached to the link as the
// program attaches it, with the rig's write ledger. The session's timer is never left to run by itself: tests call
// step() or tick(), and settle() hands the exchange's answers over.
//
// A family plugs in as in the family rig, plus its session:
//     family.setCommandSink(&rig.link);
//     family.registerHandlers(rig.link);
//     family.setBatchSession(&rig.session);
// and its exchange side is the viva-sim family that SimExchange already holds.
struct BatchRig : public FamilyRig
{
    explicit BatchRig(quint64 seed = 1);
    ~BatchRig() override;

    vivasim::SimExchange &exchange() { return sim->exchange(); }

    // The handshake with the exchange; the start-up answers are delivered and the commands
    // forgotten. Again after a loss it brings the link back.
    void connectUp();
    // Delivers the exchange's answers until none wait (an echo makes the session send the
    // next read, which the exchange answers in turn).
    void settle();
    // One tick of the session, then settle().
    void step();
    // Steps until the run has ended; the number of ticks it took, -1 when it did not end
    // within maxTicks.
    int runToEnd(int maxTicks = 100000);

    SimTransport *sim = nullptr; // the link's transport
    BatchSession session;
};
