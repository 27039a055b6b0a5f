#pragma once

#include "billing/tariffs/TariffRow.h"

#include <QAbstractTableModel>
#include <QList>

#include <functional>
#include <optional>

// The rows of PabxFee as the grid GridFee shows them (the page's query), with the one row
// the operator is editing or adding. The edited values live here until "保存" writes them;
// until then the row shows them, and a reload from the table (after a message of the
// exchange) keeps them.
//
// Columns are TariffColumns; CSindex and State are hidden by the page. Money shows as
// "0.00", AddPercent as "0%", the type by its name. Typed values go through the editor
// function the family installs (rights, rules, messages); the model only keeps them.
class TariffModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        StateRole = Qt::UserRole + 1, // int: the row's synchronisation state
        TextColorRole,                // QString "#RRGGBB", empty for the normal colour
    };

    explicit TariffModel(QObject *parent = nullptr);

    // Reads the table again in the current order. False (rows kept) on a database error.
    bool reload();
    // Sorts by a grid column and reads again.
    bool sortBy(int column, Qt::SortOrder order);

    // The row as shown (the edited values for the row being edited).
    TariffRow row(int r) const;
    // The grid row of a CSindex, -1 when it is not shown.
    int rowOfIndex(int csIndex) const;

    // The row being edited or added, if any.
    bool isEditing() const { return m_edit.has_value(); }
    bool isInserting() const { return m_edit && m_edit->inserting; }
    int editingRow() const;
    // The values as they were when the edit began (CSindex and State as now stored).
    TariffRow editOriginal() const;
    TariffRow editBuffer() const { return m_edit ? m_edit->buffer : TariffRow(); }
    void beginEdit(int r);
    void beginInsert(const TariffRow &fresh);
    void setEditBuffer(const TariffRow &row);
    void cancelEdit();

    // Read-only: no cell takes typed text (the page opened without the right).
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // Called for a typed value (row, column, value); true when the value was taken.
    void setFieldEditor(std::function<bool(int, int, const QVariant &)> editor) { m_editor = std::move(editor); }

    static QString shownText(const TariffRow &row, int column);
    static QString textColor(int state);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // The edit ended because its row is gone from the table.
    void editDropped();

private:
    struct Edit
    {
        bool inserting = false;
        TariffRow original;
        TariffRow buffer;
    };

    QList<TariffRow> m_rows;
    std::optional<Edit> m_edit;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_readOnly = false;
    std::function<bool(int, int, const QVariant &)> m_editor;
};
