#pragma once

#include <QString>

#include <vector>

// The two small tables of the exchange's charging set-up, described as data: the twelve
// discount periods (PabxTimes, grid GridPabxTime) and the thirty-two deposit grades (Cre,
// grid GridCre). Each grid column names its table column, its caption, how its value is
// carried and shown, and the sub-code under which the exchange reports and takes it.
namespace ChargeLayout {

enum class Kind {
    Index,   // the row's index (no table column)
    Label,   // the period's name "1"-"6", "周六", "周日" (no table column)
    DayTime, // "0" off, "1"/"2" the set of percentages; shown "关", "时段1", "时段2"
    Time,    // "hh:mm", carried as hour and minute in hexadecimal
    Percent, // 0-100, shown with "%"
    Deposit, // 0-9999, shown with ".00"
    Cut,     // "0"/"1", shown "否"/"是"
    Level,   // a class level 0-8
    Info,    // the note, kept by the PC only
};

struct Column
{
    Kind kind;
    const char *tableColumn; // nullptr for Index and Label
    int subCode;             // 0: the column is not carried by the link
    bool silver = false;     // drawn in silver
};

struct Layout
{
    int grid;                    // the grid set-up (GridSetup): size, captions, row labels
    const char *table;
    int rows;
    std::vector<Column> columns; // by grid column
    int right;                   // the right every action of the page needs
    const char *readCommand;     // "76*FF", "80*FF"
    const char *writeCode;       // "78", "82"
    std::vector<int> messageCodes; // the messages that report values
    int bulkIntervalMs;          // the gap between the commands of a write to every row
    const char16_t *title;       // the page's name, which the operation log's texts use
};

const Layout &periods();
const Layout &grades();

// The grid column of a sub-code, -1 for none.
int columnOfSubCode(const Layout &layout, int subCode);
// The column's caption, its header in the grid set-up.
QString caption(const Layout &layout, int column);

} // namespace ChargeLayout
