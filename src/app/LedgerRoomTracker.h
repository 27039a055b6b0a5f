#pragma once

#include "params/batch/WriteLedger.h"
#include "rooms/RoomWriteTracker.h"

// The room desk's view of the write ledger: an extension is unconfirmed while anything
// sent to it is still open (waiting, queued, unconfirmed) or was refused, and the origin
// the desk names ("入住 8012", "退房 8012") travels with the commands into the ledger, so
// that the list of unconfirmed writes says where they came from.
class LedgerRoomTracker : public RoomWriteTracker
{
public:
    explicit LedgerRoomTracker(WriteLedger &ledger) : m_ledger(ledger) {}

    bool unconfirmed(int physical) const override
    {
        return m_ledger.hasOpen(Ledger::Extensions, physical) || m_ledger.hasUnconfirmed(Ledger::Extensions, physical);
    }
    void setOrigin(const QString &origin) override { m_ledger.setOrigin(origin); }

private:
    WriteLedger &m_ledger;
};
