#pragma once

#include "params/batch/LedgerTypes.h"

// The night-service periods as the write ledger sees them: command "17" sets the begin (1)
// or end (2) time of a period, the setting (Night, period, 1 or 2), compared as
// NightCodec decodes it.
class NightLedger : public LedgerSource
{
public:
    static QList<LedgerItem> commandItems(const QString &wire);

    QList<LedgerItem> itemsOf(const QString &wire) const override { return commandItems(wire); }
    QString pageText(const LedgerKey &key) const override;
    QString rowText(const LedgerKey &key) const override;
    QString fieldText(const LedgerKey &key) const override;
    QString valueText(const LedgerKey &key, const QString &value) const override;
    int right(const LedgerKey &key) const override;
    QList<int> families() const override { return {Ledger::Night}; }
};
