#pragma once

#include "params/batch/LedgerTypes.h"

#include <QString>

// The trunks as the write ledger sees them: sub-code s of command "42" is the setting
// (Trunks, trunk, s); a batch read "40" + sub-code + first + last covers it over its range.
// Values are compared as the text TrkCodec stores. The type ("02") is set by the exchange
// for the six trunks of a board, so its answers for the other five are no refusals.
class TrkLedger : public LedgerSource
{
public:
    static constexpr int TypeSubCode = 2;
    static constexpr int BoardSize = 6;

    // The value of a setting as the ledger compares it, from an item or a command's payload
    // (trunk "%4.4X" + field). Null when it cannot be read.
    static QString answerValue(int subCode, const QString &item);
    static QList<LedgerItem> commandItems(const QString &wire);
    // The GridTrkEx column that shows a sub-code, -1 for none.
    static int columnOfSubCode(int subCode);

    QList<LedgerItem> itemsOf(const QString &wire) const override { return commandItems(wire); }
    QString pageText(const LedgerKey &key) const override;
    QString rowText(const LedgerKey &key) const override;
    QString fieldText(const LedgerKey &key) const override;
    int right(const LedgerKey &key) const override;
    QList<int> families() const override { return {Ledger::Trunks}; }
};
