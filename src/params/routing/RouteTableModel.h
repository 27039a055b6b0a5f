#pragma once

class WriteLedger;

#include "params/routing/RoutingCodec.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>

// What distinguishes one routing table from another: its table in the parameter database,
// how many records it has (keyed by CsIndex 0 … count - 1), and its fields in array order,
// each with its column, the title of its grid column, the characters the array keeps and
// whether the grid shows it.
struct RouteTableLayout
{
    struct Field
    {
        QString column; // a code constant
        QString title;
        int length = 0;
        bool shown = true;
    };
    QString table;       // a code constant
    int count = 0;
    int grid = 0;        // the grid set-up (GridSetup) that titles the columns and numbers
                         // the records; 0 (the trunk groups) for the titles here
    QString numberTitle; // the title of grid column 0, the record number
    QList<Field> fields;
    // What a cell shows for a stored text (the text itself when unset).
    std::function<QString(int field, const QString &text)> shownText;

    // The three tables.
    static RouteTableLayout trkGroup();  // TrkGroup, 12 records
    static RouteTableLayout trkRouter(); // TrkRouter, 32 records ("智能路由字头", "加发字头", "指定中继组", "说明")
    static RouteTableLayout router();    // Router, 256 records ("虚拟号码", "中继", "说明")
};

// One routing table in memory (the trunk groups, the smart routes or the virtual routes):
// the array of records, kept in step with its table, and at the same time the model of its
// grid, so that grid and array cannot disagree.
//
// Model row r is record r (grid row r + 1 of the original grids, whose row 0 is the
// title row: the view's header here). Column 0 shows the record number, column f + 1
// field f of the layout.
//
// A value reported by the exchange goes through store(): the table row first (a bound
// UPDATE), then the array and the grid cell. When the update fails neither changes.
class RouteTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RouteTableModel(RouteTableLayout layout, QObject *parent = nullptr);

    const RouteTableLayout &layout() const { return m_layout; }
    int count() const { return m_layout.count; }

    // Fills the array from the table: the row with CsIndex i into record i, texts cut to
    // their lengths; records without a row stay empty. False when the table cannot be read
    // (the array is then left as it was).
    bool load();

    // Stores one received value; false, with nothing changed, for a record or field
    // outside the array and when the table update fails.
    bool store(const RoutingCodec::Value &value);

    // The write ledger and the family under which it keeps this table (not owned; nullptr:
    // no marks). A cell whose field was sent shows "→", one that was asked for "←", until
    // the value comes.
    void setLedger(WriteLedger *ledger, int family);
    QString markOf(int record, int field) const;

    // A field of a record as the array holds it (empty outside the array).
    QString value(int record, int field) const;

    // Grid row r (1 … count) is record r - 1; -1 for the title row and outside.
    int recordOfGridRow(int gridRow) const { return gridRow >= 1 && gridRow <= count() ? gridRow - 1 : -1; }
    // The title of a grid column (0 the record number, f + 1 field f).
    QString columnTitle(int column) const;
    // Whether the grid shows a column.
    bool isColumnShown(int column) const;

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // A record took a value from the exchange.
    void recordChanged(int record);

private:
    RouteTableLayout m_layout;
    QVector<QStringList> m_records;
    WriteLedger *m_ledger = nullptr;
    int m_family = 0;
};
