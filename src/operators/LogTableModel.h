#pragma once

#include "operators/OperationLogQuery.h"

#include <QAbstractTableModel>

// The rows of the log page's grid: time, operator, computer, kind, extension/account,
// amount (two decimals) and description, read-only.
class LogTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Time, Operator, Computer, Kind, Code, Amount, Description, ColumnCount };

    explicit LogTableModel(QObject *parent = nullptr);

    void setEntries(const QList<LogEntry> &entries);
    const QList<LogEntry> &entries() const { return m_entries; }

    // The width of a column in characters.
    static int columnChars(int column);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<LogEntry> m_entries;
};
