/*
 * Holds a list of log entries and shows them as a seven-column read-only table. setEntries
 * replaces the whole list inside a model reset. data formats each field as display text and
 * right-aligns the amount. columnChars gives each column's width in characters, and 10 for any
 * column outside the range.
 */
#include "operators/LogTableModel.h"

LogTableModel::LogTableModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void LogTableModel::setEntries(const QList<LogEntry> &entries)
{
    beginResetModel();
    // The reset makes attached views read every row and column again.
    m_entries = entries;
    endResetModel();
}

int LogTableModel::columnChars(int column)
{
    // One width per Column value, in enum order.
    static const int chars[ColumnCount] = {20, 10, 14, 12, 9, 8, 51};
    return column >= 0 && column < ColumnCount ? chars[column] : 10;
}

int LogTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int LogTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LogTableModel::data(const QModelIndex &index, int role) const
{
    // The column is not checked here; an unknown one reaches the default branch and yields
    // nothing.
    if (!index.isValid() || index.row() >= m_entries.size())
        return QVariant();
    const LogEntry &e = m_entries.at(index.row());
    // The alignment is answered before the DisplayRole filter below, which would otherwise drop
    // it.
    if (role == Qt::TextAlignmentRole && index.column() == Amount)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case Time: return e.indate;
    case Operator: return e.op;
    case Computer: return e.pcname;
    case Kind: return e.kindName;
    case Code: return e.code;
    // Fixed notation with two decimals: 3.5 is shown as "3.50".
    case Amount: return QString::number(e.amount, 'f', 2);
    case Description: return e.description;
    default: return QVariant();
    }
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Time: return QStringLiteral("日期时间");
    case Operator: return QStringLiteral("操作者");
    case Computer: return QStringLiteral("机器名");
    case Kind: return QStringLiteral("类别");
    case Code: return QStringLiteral("分机/帐号");
    case Amount: return QStringLiteral("金额");
    case Description: return QStringLiteral("备注");
    default: return QVariant();
    }
}
