#pragma once

#include <QString>

// What the room desk needs of the ledger of writes the exchange has not confirmed: whether
// an extension has a step still open (sent, not answered) or unconfirmed (the answer time
// passed, or the link went), and naming the origin of the commands it sends ("入住 8012"),
// so that the unconfirmed list says where they came from. The program connects the
// pending-write ledger; without one, nothing is tracked.
class RoomWriteTracker
{
public:
    virtual ~RoomWriteTracker() = default;
    // Something sent to the extension (physical number) is not yet confirmed by the
    // exchange: still waiting, or unconfirmed, or refused.
    virtual bool unconfirmed(int physical) const = 0;
    // Commands sent until the next call carry this origin; empty ends it.
    virtual void setOrigin(const QString &origin) = 0;
};
