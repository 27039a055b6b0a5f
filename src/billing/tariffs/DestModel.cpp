/*
 * Backs the destination grid: reload reads the call classes and the filtered, sorted rows through
 * DestTable and swaps them in under a model reset, and the filter and sort setters store their
 * choice and reload. data serves the four columns plus a colour role taken from the prefix, and
 * prepared fills in a row's class name from the loaded classes.
 */
#include "billing/tariffs/DestModel.h"

#include "billing/tariffs/DestTable.h"

using namespace DestColumns;

DestModel::DestModel(QObject *parent)
    : EditableRowsModel<DestRow>(parent)
{
}

bool DestModel::reload()
{
    const auto types = DestTable::types();
    const auto rows = DestTable::load(m_filter, m_sortColumn, m_sortOrder);
    // Both reads must succeed before the reset, so a failure leaves the old rows and classes in
    // place.
    if (!types || !rows)
        return false;
    beginResetModel();
    m_types = *types;
    replaceRows(*rows);
    endResetModel();
    return true;
}

bool DestModel::setFilter(int callClass)
{
    const int before = m_filter;
    // Any negative value is stored as -1, meaning every row.
    m_filter = callClass < 0 ? -1 : callClass;
    if (!reload()) {
        // The old filter is restored so it still matches the rows kept on screen.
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

int DestModel::find(const QString &text) const
{
    for (int r = 0; r < rowCount(); ++r) {
        if (row(r).csPre == text)
            return r;
    }
    // A prefix match wins over a name match that lies on an earlier row.
    for (int r = 0; r < rowCount(); ++r) {
        if (row(r).csDest == text)
            return r;
    }
    return -1;
}

QString DestModel::textColor(const QString &prefix)
{
    // The 00 test comes first because those prefixes also begin with 0: 0086 is red, 010 blue, 123
    // has no colour.
    if (prefix.startsWith(QLatin1String("00")))
        return QStringLiteral("#FF0000");
    if (prefix.startsWith(QLatin1Char('0')))
        return QStringLiteral("#0000FF");
    return {};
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
    // Editing this column yields the class code, while display shows its name.
    case TypeName: return role == Qt::EditRole ? QVariant(r.csType) : QVariant(r.typeName);
    default: return {};
    }
}

QVariant DestModel::caption(int column) const
{
    return DestColumns::caption(column);
}

DestRow DestModel::prepared(const DestRow &row) const
{
    DestRow r = row;
    r.typeName = typeName(row.csType);
    return r;
}

Qt::ItemFlags DestModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The hidden Type column is never editable; the class changes through TypeName.
    if (!isReadOnly() && index.column() != Type)
        f |= Qt::ItemIsEditable;
    return f;
}

