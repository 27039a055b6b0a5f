#include "billing/tariffs/DestModel.h"

#include "billing/tariffs/DestTable.h"

using namespace DestColumns;

DestModel::DestModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

bool DestModel::reload()
{
    const auto types = DestTable::types();
    const auto rows = DestTable::load(m_filter, m_sortColumn, m_sortOrder);
    if (!types || !rows)
        return false;
    beginResetModel();
    m_types = *types;
    m_rows = *rows;
    if (m_edit && !m_edit->inserting && rowOfId(m_edit->original.csId) < 0)
        m_edit.reset();
    endResetModel();
    return true;
}

bool DestModel::setFilter(int callClass)
{
    const int before = m_filter;
    m_filter = callClass < 0 ? -1 : callClass;
    if (!reload()) {
        m_filter = before;
        return false;
    }
    if (before != m_filter)
        Q_EMIT filterChanged(m_filter);
    return true;
}

bool DestModel::sortBy(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    return reload();
}

QString DestModel::typeName(int code) const
{
    for (const CallType &t : m_types) {
        if (t.code == code)
            return t.name;
    }
    return {};
}

DestRow DestModel::row(int r) const
{
    if (m_edit) {
        if (m_edit->inserting && r == m_rows.size())
            return m_edit->buffer;
        if (!m_edit->inserting && r >= 0 && r < m_rows.size() && m_rows.at(r).csId == m_edit->original.csId)
            return m_edit->buffer;
    }
    return r >= 0 && r < m_rows.size() ? m_rows.at(r) : DestRow();
}

int DestModel::rowOfId(int csId) const
{
    for (int r = 0; r < m_rows.size(); ++r) {
        if (m_rows.at(r).csId == csId)
            return r;
    }
    return -1;
}

int DestModel::find(const QString &text) const
{
    for (int r = 0; r < rowCount(); ++r) {
        if (row(r).csPre == text)
            return r;
    }
    for (int r = 0; r < rowCount(); ++r) {
        if (row(r).csDest == text)
            return r;
    }
    return -1;
}

int DestModel::editingRow() const
{
    if (!m_edit)
        return -1;
    return m_edit->inserting ? int(m_rows.size()) : rowOfId(m_edit->original.csId);
}

void DestModel::beginEdit(int r)
{
    if (r < 0 || r >= m_rows.size())
        return;
    cancelEdit();
    m_edit = Edit{false, m_rows.at(r), m_rows.at(r)};
}

void DestModel::beginInsert(const DestRow &fresh)
{
    cancelEdit();
    const int r = int(m_rows.size());
    beginInsertRows(QModelIndex(), r, r);
    DestRow row = fresh;
    row.typeName = typeName(row.csType);
    m_edit = Edit{true, row, row};
    endInsertRows();
}

void DestModel::setEditBuffer(const DestRow &row)
{
    if (!m_edit)
        return;
    m_edit->buffer = row;
    m_edit->buffer.typeName = typeName(row.csType);
    const int r = editingRow();
    if (r >= 0)
        Q_EMIT dataChanged(index(r, 0), index(r, Count - 1));
}

void DestModel::cancelEdit()
{
    if (!m_edit)
        return;
    if (m_edit->inserting) {
        const int r = int(m_rows.size());
        beginRemoveRows(QModelIndex(), r, r);
        m_edit.reset();
        endRemoveRows();
        return;
    }
    const int r = editingRow();
    m_edit.reset();
    if (r >= 0)
        Q_EMIT dataChanged(index(r, 0), index(r, Count - 1));
}

void DestModel::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, Count - 1));
}

QString DestModel::textColor(const QString &prefix)
{
    if (prefix.startsWith(QLatin1String("00")))
        return QStringLiteral("#FF0000");
    if (prefix.startsWith(QLatin1Char('0')))
        return QStringLiteral("#0000FF");
    return {};
}

int DestModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size()) + (isInserting() ? 1 : 0);
}

int DestModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Count);
}

QVariant DestModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= Count)
        return {};
    const DestRow r = row(index.row());
    if (role == TextColorRole)
        return textColor(r.csPre);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case Pre: return r.csPre;
    case Dest: return r.csDest;
    case Type: return r.csType;
    case TypeName: return role == Qt::EditRole ? QVariant(r.csType) : QVariant(r.typeName);
    default: return {};
    }
}

bool DestModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || m_readOnly || !m_editor)
        return false;
    return m_editor(index.row(), index.column(), value);
}

Qt::ItemFlags DestModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_readOnly && index.column() != Type)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant DestModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return caption(section);
    return section + 1;
}
