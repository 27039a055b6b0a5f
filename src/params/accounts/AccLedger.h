#pragma once

#include "params/batch/LedgerTypes.h"

#include <QString>

// The accounts as the write ledger sees them: sub-code s of command "32" is the setting
// (Accounts, account index, s); a batch read "30" + sub-code + first + last covers the
// sub-code over its range. Values are compared as AccCodec decodes them: the stored text
// of the field, a deposit's amount.
class AccLedger : public LedgerSource
{
public:
    // The value of a setting as the ledger compares it, from a "31" item, a "32" payload
    // or a command's payload ("%4.4X" index + value). Null when it cannot be read.
    static QString answerValue(int subCode, const QString &text);
    static QList<LedgerItem> commandItems(const QString &wire);
    static QString fieldName(int subCode);

    QList<LedgerItem> itemsOf(const QString &wire) const override { return commandItems(wire); }
    QString pageText(const LedgerKey &key) const override;
    QString rowText(const LedgerKey &key) const override;
    QString fieldText(const LedgerKey &key) const override;
    int right(const LedgerKey &key) const override;
    QList<int> families() const override { return {Ledger::Accounts}; }
};
