#pragma once

#include "billing/discounts/ChargeLayout.h"
#include "params/batch/LedgerTypes.h"

// The discount periods or the deposit grades as the write ledger sees them: command "78"
// or "82" sets the value of a row's column, the setting (family, row, grid column),
// compared as the table stores it.
class ChargeLedger : public LedgerSource
{
public:
    ChargeLedger(const ChargeLayout::Layout &layout, int family) : m_layout(layout), m_family(family) {}

    int family() const { return m_family; }
    // The stored value of an item (index + value) of a sub-code; null when it is none.
    QString storedValue(int subCode, const QString &item, int *row = nullptr, int *column = nullptr) const;

    QList<LedgerItem> itemsOf(const QString &wire) const override;
    QString pageText(const LedgerKey &key) const override;
    QString rowText(const LedgerKey &key) const override;
    QString fieldText(const LedgerKey &key) const override;
    int right(const LedgerKey &key) const override;
    QList<int> families() const override { return {m_family}; }

private:
    const ChargeLayout::Layout &m_layout;
    int m_family;
};
