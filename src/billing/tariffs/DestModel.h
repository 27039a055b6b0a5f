#pragma once

#include "billing/tariffs/DestRow.h"

#include <QAbstractTableModel>
#include <QList>

#include <functional>
#include <optional>

// The rows of Dest as the grid GridDest shows them (the page's query: one call class or
// all, in the order of a column), with the one row the operator is editing or adding. As
// on the tariff page, typed values stay in the row until "保存" writes them.
class DestModel : public QAbstractTableModel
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

    DestRow row(int r) const;
    int rowOfId(int csId) const;
    // The first row whose csPre is text, else the first whose csDest is text; -1 if none.
    int find(const QString &text) const;

    bool isEditing() const { return m_edit.has_value(); }
    bool isInserting() const { return m_edit && m_edit->inserting; }
    int editingRow() const;
    DestRow editOriginal() const { return m_edit ? m_edit->original : DestRow(); }
    DestRow editBuffer() const { return m_edit ? m_edit->buffer : DestRow(); }
    void beginEdit(int r);
    void beginInsert(const DestRow &fresh);
    void setEditBuffer(const DestRow &row);
    void cancelEdit();

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    void setFieldEditor(std::function<bool(int, int, const QVariant &)> editor) { m_editor = std::move(editor); }

    static QString textColor(const QString &prefix);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void filterChanged(int callClass);

private:
    struct Edit
    {
        bool inserting = false;
        DestRow original;
        DestRow buffer;
    };

    QList<DestRow> m_rows;
    QList<CallType> m_types;
    std::optional<Edit> m_edit;
    int m_filter = -1;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_readOnly = false;
    std::function<bool(int, int, const QVariant &)> m_editor;
};
