/*
 * Stores the cell texts in a flat row-major array of 16 × 12 strings. Extension and trunk indexes
 * are mapped to cells by extensionCell and trunkCell, and every write goes through setCell, which
 * emits dataChanged only on a real change. Column keys let a test read a cell by name through
 * shown().
 */
#include "monitor/FocusGridModel.h"

#include "core/TextHelpers.h"

FocusGridModel::FocusGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

QString FocusGridModel::columnKey(int column)
{
    // Example: column 3 gives "Ext_3", column 9 gives "Trk_1".
    if (column >= 0 && column < ExtColumns)
        return QStringLiteral("Ext_%1").arg(column);
    if (column >= ExtColumns && column < Columns)
        return QStringLiteral("Trk_%1").arg(column - ExtColumns);
    return QString();
}

int FocusGridModel::columnOfKey(const QString &key)
{
    // Linear search over the 12 keys; an unknown key gives -1.
    for (int c = 0; c < Columns; ++c) {
        if (columnKey(c) == key)
            return c;
    }
    return -1;
}

QModelIndex FocusGridModel::extensionCell(int i) const
{
    if (i < 0 || i >= Extensions)
        return QModelIndex();
    // Example: extension 13 lands in row 1, column 5. The 120 extensions fill rows 0-14.
    return index(i / ExtColumns, i % ExtColumns);
}

QModelIndex FocusGridModel::trunkCell(int i) const
{
    if (i < 0 || i >= Trunks)
        return QModelIndex();
    // Example: trunk 6 lands in row 1, column 8 + 2 = 10.
    return index(i / TrkColumns, ExtColumns + i % TrkColumns);
}

void FocusGridModel::setCell(const QModelIndex &cell, const QString &text)
{
    if (!cell.isValid())
        return;
    // Row-major offset: row × 12 + column.
    QString &slot = m_cells[size_t(cell.row() * Columns + cell.column())];
    // Writing the same text again emits nothing.
    if (slot == text)
        return;
    slot = text;
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
}

void FocusGridModel::setExtension(int i, const QString &number)
{
    setCell(extensionCell(i), number);
}

void FocusGridModel::clearExtension(int i)
{
    setCell(extensionCell(i), QString());
}

void FocusGridModel::setTrunkBusy(int i)
{
    // The cell shows the trunk's one-based number, so trunk 0 appears as the first trunk.
    setCell(trunkCell(i), Num::dec2(i + 1));
}

void FocusGridModel::clearTrunk(int i)
{
    setCell(trunkCell(i), QString());
}

void FocusGridModel::clear()
{
    for (QString &cell : m_cells)
        cell.clear();
    // One signal covers the whole grid, even when it was already empty.
    Q_EMIT dataChanged(index(0, 0), index(Rows - 1, Columns - 1), {Qt::DisplayRole});
}

QString FocusGridModel::shown(int row, const QString &key) const
{
    // An unknown key makes the column -1, index() returns an invalid index, and the result is
    // empty text.
    return data(index(row, columnOfKey(key))).toString();
}

int FocusGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Rows;
}

int FocusGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant FocusGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= Rows || index.column() >= Columns)
        return QVariant();
    // Every valid cell is centred, empty or not.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    return m_cells[size_t(index.row() * Columns + index.column())];
}

QVariant FocusGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= Columns)
        return QVariant();
    return section < ExtColumns ? QStringLiteral("分机") : QStringLiteral("外线");
}
