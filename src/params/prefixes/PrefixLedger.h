#pragma once

#include "params/batch/LedgerTypes.h"

#include <optional>

namespace PrefixCodec {
struct Change;
}

// The prefix lists as the write ledger sees them: what an add ("52") or a delete ("54")
// asks of a class is decoded as the exchange's answer would be, and the answer that makes
// the same change settles it. Numbers of the lists 0-5 are keyed by the number itself (an
// answer names the number it added or deleted); the positions of classes 6 and 7 by their
// position, compared by the number they hold.
class PrefixLedger : public LedgerSource
{
public:
    static constexpr int AddField = 0x52;
    static constexpr int DeleteField = 0x54;

    // The setting and value a change of the lists comes to.
    static LedgerItem itemOf(const PrefixCodec::Change &change, int field);
    static QList<LedgerItem> commandItems(const QString &wire);

    QList<LedgerItem> itemsOf(const QString &wire) const override { return commandItems(wire); }
    QString pageText(const LedgerKey &key) const override;
    QString rowText(const LedgerKey &key) const override;
    QString fieldText(const LedgerKey &key) const override;
    int right(const LedgerKey &key) const override;
    QList<int> families() const override { return {Ledger::Prefixes}; }
};
