#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>

// GridFocus: the busy extensions and trunks of the combined view, 16 rows of 12 cells.
// Columns Ext_0-Ext_7 hold extensions (index i in column i mod 8, row i div 8, showing its
// number while busy), columns Trk_0-Trk_3 trunks (index i in column 8 + i mod 4, row
// i div 4, showing "%2.2d" of i + 1 while busy). Idle cells are empty. Indexes outside
// 0-119 (extensions) or 0-14 (trunks) touch nothing.
class FocusGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int Rows = 16;
    static constexpr int ExtColumns = 8;
    static constexpr int TrkColumns = 4;
    static constexpr int Columns = ExtColumns + TrkColumns;
    static constexpr int Extensions = 120;
    static constexpr int Trunks = 15;

    explicit FocusGridModel(QObject *parent = nullptr);

    // "Ext_0" ... "Ext_7", "Trk_0" ... "Trk_3"; -1 / empty for anything else.
    static QString columnKey(int column);
    static int columnOfKey(const QString &key);
    // The cell of an extension or trunk index; invalid outside the ranges above.
    QModelIndex extensionCell(int index) const;
    QModelIndex trunkCell(int index) const;

    void setExtension(int index, const QString &number);
    void clearExtension(int index);
    void setTrunkBusy(int index);
    void clearTrunk(int index);
    // Every cell empty.
    void clear();

    // The text of a cell by row and column key.
    QString shown(int row, const QString &key) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void setCell(const QModelIndex &cell, const QString &text);

    std::array<QString, Rows * Columns> m_cells;
};
