#pragma once

#include "params/batch/LedgerTypes.h"

#include <QString>

// The tariff table as the write ledger sees it: "72" writes the record of a prefix and
// "74" deletes it; the setting is (Tariffs, 0, code, prefix). A write is compared as the
// whole record the exchange reports back (encoded again, so that equal values agree),
// a delete by its prefix.
class TariffLedger : public LedgerSource
{
public:
    // The value of a record's text (from the message's seventh character, or a command's
    // payload) as the ledger compares it; null when it cannot be read.
    static QString recordValue(const QString &text);
    // The prefix of a record's text, null when it cannot be read.
    static QString prefixOf(const QString &text);
    static QList<LedgerItem> commandItems(const QString &wire);

    QList<LedgerItem> itemsOf(const QString &wire) const override { return commandItems(wire); }
    QString pageText(const LedgerKey &key) const override;
    QString rowText(const LedgerKey &key) const override;
    QString fieldText(const LedgerKey &key) const override;
    QString valueText(const LedgerKey &key, const QString &value) const override;
    int right(const LedgerKey &key) const override;
    QList<int> families() const override { return {Ledger::Tariffs}; }
};
