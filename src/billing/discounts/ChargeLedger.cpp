/*
 * Lets the write ledger read a "78" or "82" command. itemsOf() takes the two-digit sub-code after
 * the code and hands the rest to storedValue(). storedValue() decodes it as
 * ChargeTableModel::apply() does, but without touching the table. The result is keyed by family,
 * row and grid column, and the text methods name the page, row and column.
 */
#include "billing/discounts/ChargeLedger.h"

#include "billing/discounts/ChargeCodec.h"
#include "core/GridSetup.h"
#include "core/TextHelpers.h"

QString ChargeLedger::storedValue(int subCode, const QString &item, int *row, int *column) const
{
    const int c = ChargeLayout::columnOfSubCode(m_layout, subCode);
    const auto split = ChargeCodec::splitItem(item);
    if (c < 0 || !split || split->index < 0 || split->index >= m_layout.rows)
        return QString();
    const auto stored = ChargeCodec::storedFromMessage(m_layout.columns[size_t(c)].kind, split->value);
    if (!stored)
        return QString();
    if (row)
        *row = split->index;
    if (column)
        *column = c;
    // An accepted empty value becomes an empty non-null string, so callers can use isNull() to
    // tell a rejected item from an empty stored one.
    return stored->isNull() ? QString("") : *stored;
}

QList<LedgerItem> ChargeLedger::itemsOf(const QString &wire) const
{
    const QLatin1String code(m_layout.writeCode);
    // Eight characters is the least that holds the code, a two-digit sub-code and a four-digit
    // index; the index and value start at position 4.
    if (!wire.startsWith(code) || wire.size() < 8)
        return {};
    const auto sub = Num::dec(QStringView(wire).mid(2, 2));
    if (!sub)
        return {};
    int row = -1;
    int column = -1;
    const QString value = storedValue(int(*sub), wire.mid(4), &row, &column);
    if (value.isNull())
        return {};
    return {{{m_family, row, column, QString()}, false, value, 0}};
}

QString ChargeLedger::pageText(const LedgerKey &) const
{
    return m_family == Ledger::Periods ? QStringLiteral("折价时段") : QStringLiteral("押金策略");
}

QString ChargeLedger::rowText(const LedgerKey &key) const
{
    const GridSetup::Layout *grid = GridSetup::layout(m_layout.grid);
    // Row labels in the grid set-up count from 1; without a set-up, the 1-based number is used
    // instead.
    return grid ? grid->rowLabel(key.row + 1, 0) : QString::number(key.row + 1);
}

QString ChargeLedger::fieldText(const LedgerKey &key) const
{
    return ChargeLayout::caption(m_layout, key.field).simplified();
}

int ChargeLedger::right(const LedgerKey &) const
{
    return m_layout.right;
}
