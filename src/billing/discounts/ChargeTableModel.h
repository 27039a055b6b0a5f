#pragma once

#include "billing/discounts/ChargeLayout.h"
#include "link/LinkTypes.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// The discount periods or the deposit grades in memory, kept in step with their table
// (PabxTimes, Cre) and at the same time the model of their grid, so that grid and memory
// cannot disagree. Row r is index r; columns are the layout's grid columns.
//
// A value from the exchange goes through apply(): the table row first (bound UPDATE),
// then the held value and the grid cell. A failed update, an index outside the table, a
// sub-code without a column or a value the column does not take change nothing.
class ChargeTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        TextColorRole = Qt::UserRole + 1, // "#RRGGBB" for columns drawn in a colour
        FixedRole,                        // bool: a fixed (heading) column
    };

    explicit ChargeTableModel(const ChargeLayout::Layout &layout, QObject *parent = nullptr);

    const ChargeLayout::Layout &layout() const { return m_layout; }

    // Reads the table ("select * from …" in CsIndex order; rows beyond the layout's are
    // left out). False when the table cannot be read.
    bool load();
    // One reported value: sub-code and item (index + value). Rejected for a sub-code the
    // layout does not carry, an index outside its rows and a value that fails its check
    // (ChargeCodec::storedFromMessage); Ignored when the table refuses. Nothing changes
    // unless Stored.
    Decode apply(int subCode, const QString &item);

    // The held value of a row and grid column (as stored), empty outside.
    QString held(int row, int column) const;
    QString shownText(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const ChargeLayout::Layout &m_layout;
    QList<QStringList> m_values; // [row][grid column]
};
