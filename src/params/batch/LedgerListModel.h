#pragma once

#include "params/batch/WriteLedger.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QTimer>

// The list of writes the exchange has not confirmed: the ledger's unconfirmed and refused
// entries, oldest first, one row each: page, row, field, value sent, time sent, state and
// origin. It follows the ledger, reading it again once per turn of the event loop however
// many answers came (refresh() does it at once).
class LedgerListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { PageColumn, RowColumn, FieldColumn, ValueColumn, TimeColumn, StateColumn, OriginColumn, ColumnCount };
    enum Role { IdRole = Qt::UserRole + 1 }; // quint64: the entry

    explicit LedgerListModel(WriteLedger *ledger, QObject *parent = nullptr);

    void refresh();
    quint64 idOf(int row) const;
    int rowOfId(quint64 id) const;
    const WriteLedger::Entry *entryAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QPointer<WriteLedger> m_ledger;
    QList<WriteLedger::Entry> m_entries;
    QTimer m_later;
};
