#pragma once

#include <QList>
#include <QString>

#include <Qt>

// The set-up of every parameter grid, as data and without widgets: given a grid number, its
// size, the columns that stay in place when the grid scrolls sideways, the header texts
// (with their line breaks) and the labels of its rows; for the keyed grids (extensions,
// accounts, trunks) the header of each column key, the hidden keys and the one key edited
// in place.
//
// Models take their header texts and row labels from here; views take the fixed columns,
// the hidden columns and the header and row heights (GridView::setUp). A number that names
// no grid (45, the trunk groups, among them) gives no layout: its set-up does nothing.
namespace GridSetup {

enum Number : int {
    Sys = 1,       // GridSys, system parameters
    AutoTime = 2,  // GridAutoTime, night-service periods
    PabxTime = 3,  // GridPabxTime, discount periods
    Cre = 4,       // GridCre, deposit grades
    Router = 8,    // GridRouter, virtual routes
    AutoWay = 9,   // GridAutoWay, direction prefixes
    Ext = 22,      // GridExt, extensions
    Acc = 32,      // GridAcc, accounts
    TrkEx = 42,    // GridTrkEx, trunks
    TrkRoute = 48, // GridTrkRoute, smart routes
};

// The role under which a keyed grid's model names the key of a column (headerData,
// horizontal), so that views find columns by key whatever their order.
inline constexpr int KeyRole = Qt::UserRole + 0x4b; // 'K'

struct Column
{
    QString key;    // keyed grids only
    QString header; // with its line breaks
    bool hidden = false;
};

struct Layout
{
    int number = 0;
    QString name;           // the grid's object name, "GridExt"
    int rows = 0;           // with the header row; keyed grids: see rowCount()
    int fixedColumns = 0;   // columns that do not scroll sideways
    QList<Column> columns;  // fixed grids: by column number; keyed grids: in the listed order
    QString editableKey;    // keyed grids: the only column edited in place
    int headerHeight = 0;   // pixels; 0 keeps the view's own
    int rowHeight = 0;      // pixels; 0 keeps the view's own

    bool isKeyed() const { return !editableKey.isEmpty(); }
    int columnCount() const { return int(columns.size()); }
    // The column listed under a key (letter case ignored); -1 when none.
    int columnOfKey(const QString &key) const;
    // Header by column number, or by key; a null text when there is none.
    QString header(int column) const;
    QString header(const QString &key) const;
    // True when the key is listed as hidden.
    bool isHidden(const QString &key) const;
    // The label a fixed grid shows in a column of a grid row (row 1 is the first row under
    // the header); for the keyed grids the row's number in column 0. Empty where the grid
    // has none (the system parameters label their own rows).
    QString rowLabel(int row, int column) const;
};

// The layout of a grid number; nullptr for any other number.
const Layout *layout(int number);

// The rows of a grid with the header row. Keyed grids: the family's count from the system
// parameters plus one, and when that count is 0 or less 121 (extensions), 513 (accounts) or
// 16 (trunks). Fixed grids: their size whatever the count. 0 for an unknown number.
int rowCount(int number, int count);
// The rows under the header (rowCount - 1, at least 0).
int dataRows(int number, int count);

// A header written one character a line; runs of Latin letters and digits ("AB") stay
// together on one line.
QString stacked(const QString &text);

} // namespace GridSetup
