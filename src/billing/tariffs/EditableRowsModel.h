#pragma once

#include <QAbstractTableModel>
#include <QList>

#include <functional>
#include <optional>

// The rows of a table as its grid shows them (the page's query), with the one row the
// operator is editing or adding, as a data grid keeps them: typed values stay in the row
// until the page saves them, and a fresh reading of the table keeps them while their row
// is still there. The tariff and destination grids are built on it.
//
// Row is a value type with `int key() const` (its table key, -1 before it is stored).
// Typed values go through the editor function the family installs (rights, rules,
// messages); the model only keeps them.
template<typename Row>
class EditableRowsModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The row as shown (the typed values for the row being edited).
    Row row(int r) const
    {
        if (m_edit) {
            if (m_edit->inserting && r == m_rows.size())
                return m_edit->buffer;
            if (!m_edit->inserting && r >= 0 && r < m_rows.size() && m_rows.at(r).key() == m_edit->original.key())
                return m_edit->buffer;
        }
        return r >= 0 && r < m_rows.size() ? m_rows.at(r) : Row();
    }
    // The grid row of a stored row, -1 when it is not shown.
    int rowOfKey(int key) const
    {
        for (int r = 0; r < m_rows.size(); ++r) {
            if (m_rows.at(r).key() == key)
                return r;
        }
        return -1;
    }

    bool isEditing() const { return m_edit.has_value(); }
    bool isInserting() const { return m_edit && m_edit->inserting; }
    int editingRow() const
    {
        if (!m_edit)
            return -1;
        return m_edit->inserting ? int(m_rows.size()) : rowOfKey(m_edit->original.key());
    }
    // The values as they were when the edit began.
    Row editOriginal() const { return m_edit ? m_edit->original : Row(); }
    Row editBuffer() const { return m_edit ? m_edit->buffer : Row(); }

    void beginEdit(int r)
    {
        if (r < 0 || r >= m_rows.size())
            return;
        cancelEdit();
        m_edit = Edit{false, m_rows.at(r), m_rows.at(r)};
    }
    // A new row at the end.
    void beginInsert(const Row &fresh)
    {
        cancelEdit();
        const int r = int(m_rows.size());
        this->beginInsertRows(QModelIndex(), r, r);
        const Row row = prepared(fresh);
        m_edit = Edit{true, row, row};
        this->endInsertRows();
    }
    void setEditBuffer(const Row &row)
    {
        if (!m_edit)
            return;
        m_edit->buffer = prepared(row);
        emitRowChanged(editingRow());
    }
    void cancelEdit()
    {
        if (!m_edit)
            return;
        if (m_edit->inserting) {
            const int r = int(m_rows.size());
            this->beginRemoveRows(QModelIndex(), r, r);
            m_edit.reset();
            this->endRemoveRows();
            return;
        }
        const int r = editingRow();
        m_edit.reset();
        emitRowChanged(r);
    }

    // Read-only: no cell takes typed text (the page was opened without the right).
    void setReadOnly(bool readOnly)
    {
        if (m_readOnly == readOnly)
            return;
        m_readOnly = readOnly;
        if (rowCount() > 0)
            Q_EMIT this->dataChanged(this->index(0, 0), this->index(rowCount() - 1, columnCount() - 1));
    }
    bool isReadOnly() const { return m_readOnly; }
    // Called for a typed value (row, column, value); true when the value was taken.
    void setFieldEditor(std::function<bool(int, int, const QVariant &)> editor) { m_editor = std::move(editor); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size()) + (isInserting() ? 1 : 0);
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override
    {
        if (role != Qt::EditRole || !index.isValid() || m_readOnly || !m_editor)
            return false;
        return m_editor(index.row(), index.column(), value);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return orientation == Qt::Horizontal ? caption(section) : QVariant(section + 1);
    }

protected:
    struct Edit
    {
        bool inserting = false;
        Row original;
        Row buffer;
    };

    // Takes freshly read rows (call between beginResetModel and endResetModel). An edit
    // whose row is gone ends; returns true then.
    bool replaceRows(const QList<Row> &rows)
    {
        m_rows = rows;
        if (m_edit && !m_edit->inserting && rowOfKey(m_edit->original.key()) < 0) {
            m_edit.reset();
            return true;
        }
        return false;
    }
    // A row as the model keeps it (looked-up values filled in).
    virtual Row prepared(const Row &row) const { return row; }
    virtual QVariant caption(int column) const = 0;

    QList<Row> m_rows;
    std::optional<Edit> m_edit;

private:
    void emitRowChanged(int r)
    {
        if (r >= 0)
            Q_EMIT this->dataChanged(this->index(r, 0), this->index(r, columnCount() - 1));
    }

    bool m_readOnly = false;
    std::function<bool(int, int, const QVariant &)> m_editor;
};
