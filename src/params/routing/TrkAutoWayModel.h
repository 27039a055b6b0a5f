#pragma once

class WriteLedger;

#include "params/routing/RoutingCodec.h"

#include <QAbstractTableModel>
#include <QString>

#include <array>

// The direction prefixes: the 32 texts of table TrkAutoWay (column CsTrkAutoWayStr) in
// memory, and at the same time the model of the grid GridAutoWay, so that grid and array
// cannot disagree.
//
// A text is the direction route as two digits followed by the prefix digits ("010571":
// route 1, prefix 0571); an empty text is an empty entry. The table keeps a single blank
// for an entry emptied by "clear all" (and in a new database); memory keeps it as empty.
//
// Model row e is entry e (grid row e + 1). Columns: 0 "序号" (e + 1), 1 "局向号码" (the
// route without leading zeros), 2 "局向字头" (the prefix). The write ledger's mark of an
// entry ("待收" a read asked for it, "→" a value was sent) shows in columns 1 and 2 until a
// "56" message for that entry arrives.
//
// A "56" message goes through DecodeTrkAutoWay: the table first (one bound UPDATE, for
// "clear all" one statement over every row), then memory and grid. When the table update
// fails nothing else changes, marks included; otherwise the ledger hears the answer.
class TrkAutoWayModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NumberColumn = 0, RouteColumn, PrefixColumn, ColumnCount };

    explicit TrkAutoWayModel(QObject *parent = nullptr);

    // LoadTrkAutoWay: the row with CsIndex e into entry e, trimmed and cut to eight
    // characters; entries without a row stay empty. Marks are cleared. False when the
    // table cannot be read.
    bool load();

    // d: the text from the message's fifth character on. True when something was stored.
    bool DecodeTrkAutoWay(const QString &d);
    bool apply(const RoutingCodec::DirectionChange &change);

    // The entry's text as memory holds it (empty outside 0-31).
    QString text(int entry) const;
    // The default of an edit: the route followed by the prefix, as the grid shows them.
    QString routeAndPrefix(int entry) const;

    // The write ledger (not owned; nullptr: no marks).
    void setLedger(WriteLedger *ledger);
    // The mark of the entry's row: "待收", "→" or none.
    QString markOf(int entry) const;
    bool isUnconfirmed(int entry) const;

    // Grid row r (1-32) is entry r - 1; -1 for the title row and outside.
    static int entryOfGridRow(int gridRow)
    {
        return gridRow >= 1 && gridRow <= RoutingCodec::DirectionCount ? gridRow - 1 : -1;
    }
    static QString columnTitle(int column);

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void showRows(int first, int last);

    std::array<QString, RoutingCodec::DirectionCount> m_texts;
    WriteLedger *m_ledger = nullptr;
};
