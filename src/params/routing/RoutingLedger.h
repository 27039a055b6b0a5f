#pragma once

#include "params/batch/LedgerTypes.h"

#include <QString>

class RouteTableModel;

// The routing tables as the write ledger sees them: a trunk group's field ("45", a batch
// read "46" over a range), a smart route's ("48"), a virtual route's ("55") and a direction
// prefix ("56"; "56FFFF" empties all 32, "57FF" reads all 32). The setting is (table,
// record, array field); values are compared as RoutingCodec decodes them.
class RoutingLedger : public LedgerSource
{
public:
    RoutingLedger(const RouteTableModel *groups = nullptr, const RouteTableModel *smart = nullptr,
                  const RouteTableModel *virtuals = nullptr)
        : m_groups(groups), m_smart(smart), m_virtual(virtuals)
    {
    }

    static QList<LedgerItem> commandItems(const QString &wire);

    QList<LedgerItem> itemsOf(const QString &wire) const override { return commandItems(wire); }
    QString pageText(const LedgerKey &key) const override;
    QString rowText(const LedgerKey &key) const override;
    QString fieldText(const LedgerKey &key) const override;
    int right(const LedgerKey &key) const override;
    QList<int> families() const override
    {
        return {Ledger::TrunkGroups, Ledger::SmartRoutes, Ledger::VirtualRoutes, Ledger::Directions};
    }

private:
    const RouteTableModel *table(int family) const;

    const RouteTableModel *m_groups;
    const RouteTableModel *m_smart;
    const RouteTableModel *m_virtual;
};
