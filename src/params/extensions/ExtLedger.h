#pragma once

#include "params/batch/LedgerTypes.h"

#include <QString>

class ExtensionModel;

// The extensions as the write ledger sees them: field number n of command "22" is the
// setting (Extensions, physical number, n); call limits are kept per slot (item "00" ...
// "07"); a batch read "20" + field + first + last covers the field over its range. Values
// are compared as ExtCodec decodes them: the field's stored text (wake-up: time and count),
// a deposit's amount, a call-limit slot's two digits.
class ExtLedger : public LedgerSource
{
public:
    explicit ExtLedger(const ExtensionModel *model = nullptr) : m_model(model) {}

    // The value of a setting as the ledger compares it, from a message item or a command's
    // payload ("%4.4X" physical number + value; field 14: slot + number + value). Null when
    // it cannot be read.
    static QString answerValue(int field, const QString &item);
    // The items of a command (wire text, "2203000507").
    static QList<LedgerItem> commandItems(const QString &wire);
    // The field's name as the list shows it ("等级A").
    static QString fieldName(int field);

    QList<LedgerItem> itemsOf(const QString &wire) const override { return commandItems(wire); }
    QString pageText(const LedgerKey &key) const override;
    QString rowText(const LedgerKey &key) const override;
    QString fieldText(const LedgerKey &key) const override;
    int right(const LedgerKey &key) const override;
    QList<int> families() const override { return {Ledger::Extensions}; }

private:
    const ExtensionModel *m_model;
};
