#include "billing/tariffs/TariffModel.h"

#include "billing/tariffs/TariffRules.h"
#include "billing/tariffs/TariffTable.h"

using namespace TariffColumns;

TariffModel::TariffModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

bool TariffModel::reload()
{
    const auto rows = TariffTable::load(m_sortColumn, m_sortOrder);
    if (!rows)
        return false;
    beginResetModel();
    m_rows = *rows;
    bool dropped = false;
    if (m_edit && !m_edit->inserting) {
        const int r = rowOfIndex(m_edit->original.csIndex);
        if (r < 0) {
            m_edit.reset();
            dropped = true;
        } else {
            // The state is the table's; the operator's values stay.
            m_edit->original.state = m_rows.at(r).state;
            m_edit->buffer.state = m_rows.at(r).state;
        }
    }
    endResetModel();
    if (dropped)
        Q_EMIT editDropped();
    return true;
}

bool TariffModel::sortBy(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    return reload();
}

TariffRow TariffModel::row(int r) const
{
    if (m_edit) {
        if (m_edit->inserting && r == m_rows.size())
            return m_edit->buffer;
        if (!m_edit->inserting && r >= 0 && r < m_rows.size() && m_rows.at(r).csIndex == m_edit->original.csIndex)
            return m_edit->buffer;
    }
    return r >= 0 && r < m_rows.size() ? m_rows.at(r) : TariffRow();
}

int TariffModel::rowOfIndex(int csIndex) const
{
    for (int r = 0; r < m_rows.size(); ++r) {
        if (m_rows.at(r).csIndex == csIndex)
            return r;
    }
    return -1;
}

int TariffModel::editingRow() const
{
    if (!m_edit)
        return -1;
    return m_edit->inserting ? int(m_rows.size()) : rowOfIndex(m_edit->original.csIndex);
}

TariffRow TariffModel::editOriginal() const
{
    return m_edit ? m_edit->original : TariffRow();
}

void TariffModel::beginEdit(int r)
{
    if (r < 0 || r >= m_rows.size())
        return;
    cancelEdit();
    m_edit = Edit{false, m_rows.at(r), m_rows.at(r)};
}

void TariffModel::beginInsert(const TariffRow &fresh)
{
    cancelEdit();
    const int r = int(m_rows.size());
    beginInsertRows(QModelIndex(), r, r);
    m_edit = Edit{true, fresh, fresh};
    endInsertRows();
}

void TariffModel::setEditBuffer(const TariffRow &row)
{
    if (!m_edit)
        return;
    m_edit->buffer = row;
    const int r = editingRow();
    if (r >= 0)
        Q_EMIT dataChanged(index(r, 0), index(r, Count - 1));
}

void TariffModel::cancelEdit()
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

void TariffModel::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, Count - 1));
}

QString TariffModel::shownText(const TariffRow &row, int column)
{
    switch (column) {
    case HeadStr: return row.headStr;
    case HeadName: return row.headName;
    case HeadType: {
        bool ok = false;
        const int t = row.headType.trimmed().toInt(&ok);
        return ok ? TariffCodec::typeName(t) : QString();
    }
    case FirstTimes: return QString::number(row.firstTimes);
    case FirstRation: return TariffCodec::moneyText(row.firstRation);
    case TimeLen: return QString::number(row.timeLen);
    case TimeRation: return TariffCodec::moneyText(row.timeRation);
    case HandFee: return TariffCodec::moneyText(row.handFee);
    case AddFee: return TariffCodec::moneyText(row.addFee);
    case AddPercent: return QString::number(row.addPercent) + QLatin1Char('%');
    case CsIndex: return row.csIndex < 0 ? QString() : QString::number(row.csIndex);
    case State: return QString::number(row.state);
    default: return {};
    }
}

QString TariffModel::textColor(int state)
{
    switch (state) {
    case TariffRow::ToWrite: return QStringLiteral("#FF00FF");     // fuchsia
    case TariffRow::ToDelete: return QStringLiteral("#FF0000");    // red
    case TariffRow::Unconfirmed: return QStringLiteral("#D4D0C8"); // button-face grey
    default: return {};
    }
}

int TariffModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size()) + (isInserting() ? 1 : 0);
}

int TariffModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Count);
}

QVariant TariffModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= Count)
        return {};
    const TariffRow r = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return shownText(r, index.column());
    case Qt::EditRole:
        if (index.column() == HeadType) {
            bool ok = false;
            const int t = r.headType.trimmed().toInt(&ok);
            return ok ? t : -1;
        }
        if (index.column() == AddPercent)
            return QString::number(r.addPercent);
        return shownText(r, index.column());
    case StateRole:
        return r.state;
    case TextColorRole:
        return textColor(r.state);
    default:
        return {};
    }
}

bool TariffModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || m_readOnly || !m_editor)
        return false;
    return m_editor(index.row(), index.column(), value);
}

Qt::ItemFlags TariffModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_readOnly && TariffRules::isEditable(row(index.row()), index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TariffModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return caption(section);
    return section + 1;
}
