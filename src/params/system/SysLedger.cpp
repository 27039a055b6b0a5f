/*
 * Turns link commands into write-ledger items for the system page. commandItems builds one pending
 * item for each grid row that fullReadReports accepts when it sees the full read, and one item
 * carrying the expected display text for a "12" write. itemsOf passes the model's extension
 * directory so extension parameters can be compared as shown. The text methods map a ledger key's
 * table row back to its grid row.
 */
#include "params/system/SysLedger.h"

#include "core/TextHelpers.h"
#include "params/ParamRights.h"
#include "params/system/SysParaCodec.h"
#include "params/system/SysParaLayout.h"
#include "params/system/SysParaModel.h"

bool SysLedger::fullReadReports(int gridRow)
{
    switch (gridRow) {
    // A full read does not report these grid rows, so marking them would leave marks that never
    // clear.
    case 7: case 9: case 11: case 12: case 21: case 32: case 34: case 45:
        return false;
    default:
        return gridRow >= 1 && gridRow <= SysParaLayout::LastGridRow;
    }
}

QList<LedgerItem> SysLedger::commandItems(const QString &wire, const ExtensionDirectory *extensions)
{
    QList<LedgerItem> items;
    if (wire == QLatin1String("16FFFF")) {
        for (int gridRow = 1; gridRow <= SysParaLayout::LastGridRow; ++gridRow) {
            if (fullReadReports(gridRow))
                items.append({{Ledger::System, SysParaLayout::tableRowOfGridRow(gridRow), 0, QString()}, true, QString(), 0});
        }
        return items;
    }
    // "12" plus a two-digit parameter number plus at least one payload character.
    if (!wire.startsWith(QLatin1String("12")) || wire.size() < 5)
        return items;
    const auto number = Num::dec(QStringView(wire).mid(2, 2));
    if (!number || *number < 0 || *number >= SysParaLayout::ParameterCount)
        return items;
    const int n = int(*number);
    if (n == 1 || n == 2 || n == 11 || n == 12)
        return items;
    const auto text = SysParaCodec::displayText(n, wire.mid(4), extensions);
    const int row = SysParaLayout::tableRowOfParameter(n);
    // A field displayText rejects, or a parameter without a table row, queues nothing.
    if (!text || row < 0)
        return items;
    items.append({{Ledger::System, row, 0, QString()}, false, *text, 0});
    return items;
}

QList<LedgerItem> SysLedger::itemsOf(const QString &wire) const
{
    return commandItems(wire, m_model ? m_model->extensionDirectory() : nullptr);
}

QString SysLedger::pageText(const LedgerKey &) const
{
    return QStringLiteral("综合参数");
}

QString SysLedger::rowText(const LedgerKey &key) const
{
    const int gridRow = SysParaLayout::gridRowOfTableRow(key.row);
    // The label is the grid row minus one; a table row with no grid row shows its own number.
    return gridRow < 0 ? QString::number(key.row) : QString::number(gridRow - 1);
}

QString SysLedger::fieldText(const LedgerKey &key) const
{
    return m_model ? m_model->name(key.row) : QString();
}

int SysLedger::right(const LedgerKey &) const
{
    return ParamRights::System;
}
