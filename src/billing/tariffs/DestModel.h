#pragma once

#include "billing/tariffs/DestRow.h"
#include "billing/tariffs/EditableRowsModel.h"

// The rows of Dest as the grid GridDest shows them (the page's query: one call class or
// all, in the order of a column), with the one row the operator is editing or adding (see
// EditableRowsModel). The class names come from Type.
class DestModel : public EditableRowsModel<DestRow>
{
    Q_OBJECT
public:
    enum Role {
        TextColorRole = Qt::UserRole + 1, // "#RRGGBB": "00…" red, other "0…" blue, else empty
    };

    explicit DestModel(QObject *parent = nullptr);

    // Reads the call classes and the rows again. False (rows kept) on a database error.
    bool reload();
    // -1: every row; 0-9: the rows of that class. Reads again.
    bool setFilter(int callClass);
    int filter() const { return m_filter; }
    bool sortBy(int column, Qt::SortOrder order);

    const QList<CallType> &types() const { return m_types; }
    QString typeName(int code) const;

    int rowOfId(int csId) const { return rowOfKey(csId); }
    // The first row whose csPre is text, else the first whose csDest is text; -1 if none.
    int find(const QString &text) const;

    static QString textColor(const QString &prefix);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void filterChanged(int callClass);

protected:
    QVariant caption(int column) const override;
    DestRow prepared(const DestRow &row) const override;

private:
    QList<CallType> m_types;
    int m_filter = -1;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
