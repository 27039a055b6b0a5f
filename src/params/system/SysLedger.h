#pragma once

#include "params/batch/LedgerTypes.h"

#include <QString>

class ExtensionDirectory;
class SysParaModel;

// The system parameters as the write ledger sees them: parameter n of command "12" is the
// setting (System, table row of n, 0), compared as the grid shows it; the full read
// "16FFFF" asks for every grid row that its answer reports. The clock (parameters 1 and 2)
// answers with the time it keeps, and parameters 11 and 12 are never stored: none of them
// is tracked.
class SysLedger : public LedgerSource
{
public:
    explicit SysLedger(const SysParaModel *model = nullptr) : m_model(model) {}

    static QList<LedgerItem> commandItems(const QString &wire, const ExtensionDirectory *extensions);
    // The grid rows a full read marks "待收".
    static bool fullReadReports(int gridRow);

    QList<LedgerItem> itemsOf(const QString &wire) const override;
    QString pageText(const LedgerKey &key) const override;
    QString rowText(const LedgerKey &key) const override;
    QString fieldText(const LedgerKey &key) const override;
    int right(const LedgerKey &key) const override;
    QList<int> families() const override { return {Ledger::System}; }

private:
    const SysParaModel *m_model;
};
