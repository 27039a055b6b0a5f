/*
 * Keeps a fixed table of fifteen trunk rows, each a direction and a text, and hands it to a view
 * through Qt's table model interface. SetGridPrimTrk maps a numeric kind and a number onto one row
 * and emits dataChanged only when that row really differs. clear resets every row. data gives the
 * direction to the icon column through DirectionRole and the text to the number column as display
 * text, while headerData numbers the rows from 1.
 */
#include "monitor/TrunkListModel.h"

TrunkListModel::TrunkListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void TrunkListModel::SetGridPrimTrk(int trunk, int kind, const QString &number)
{
    if (trunk < 0 || trunk >= Trunks)
        return;
    // A default Row is None with a null text, so kind 0 falls through with it and clears the row.
    Row row;
    switch (kind) {
    case 0:
        break;
    case 1:
        row = {Outgoing, QStringLiteral("呼出")};
        break;
    case 2:
        row = {Outgoing, number};
        break;
    case 3:
        // Kind 3 with an empty number gives Incoming and "呼入"; kind 4 with an empty number gives
        // Incoming and an empty text.
        row = {Incoming, number.isEmpty() ? QStringLiteral("呼入") : number};
        break;
    case 4:
        row = {Incoming, number};
        break;
    default:
        // An unknown kind returns before the slot is touched, so no signal is sent.
        return;
    }
    Row &slot = m_rows[size_t(trunk)];
    // Repeated reports of the same state cause no repaint.
    if (slot.direction == row.direction && slot.text == row.text)
        return;
    slot = row;
    // Both columns are refreshed because the icon and the text come from the same Row.
    Q_EMIT dataChanged(index(trunk, 0), index(trunk, ColumnCount - 1));
}

void TrunkListModel::clear()
{
    m_rows.fill(Row());
    // Every row is signalled, whether or not it held anything.
    Q_EMIT dataChanged(index(0, 0), index(Trunks - 1, ColumnCount - 1));
}

TrunkListModel::Direction TrunkListModel::direction(int trunk) const
{
    return (trunk >= 0 && trunk < Trunks) ? m_rows[size_t(trunk)].direction : None;
}

QString TrunkListModel::numberText(int trunk) const
{
    return (trunk >= 0 && trunk < Trunks) ? m_rows[size_t(trunk)].text : QString();
}

int TrunkListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Trunks;
}

int TrunkListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrunkListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= Trunks || index.column() >= ColumnCount)
        return QVariant();
    const Row &row = m_rows[size_t(index.row())];
    if (role == DirectionRole)
        return index.column() == IconColumn ? int(row.direction) : int(None);
    if (role == Qt::DisplayRole && index.column() == NumberColumn)
        return row.text;
    return QVariant();
}

QVariant TrunkListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    return section == NumberColumn ? QStringLiteral("外线号码") : QString();
}
