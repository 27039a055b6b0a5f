#pragma once

#include <QList>
#include <QString>

// The trunk settings: the columns of table TrkPara, the sub-codes under which the settings
// travel in command and message "42" and in message "41", and the columns of the grid
// GridTrkEx.
namespace Trk {

inline constexpr int Records = 15; // trunks 0-14
inline constexpr char Table[] = "TrkPara";
inline constexpr char KeyColumn[] = "CsIndex";

// The columns of TrkPara besides the key, in the table's order.
enum Column : int {
    Info, TrkType, OnOff, TrkFee, SendType, OutType, TrkWay, TrkGroup, Inside1, Inside2, GroupCall,
    BusyCall, ConnectBusyCall, Connect, LinkType, DayConnect, NightConnect, ShowCall, InCall, OutNumber,
    AddIP, AddType, EqptCall, FeeSwitch, CallKeep, AutoWay, OutLinkNumber,
    ColumnCount
};
// The column's name in TrkPara (a code constant).
QString columnName(Column column);

// How a received field becomes a value.
enum class Decoding {
    Bit,        // second character "1" gives 1, anything else 0 (stored "1"/"0")
    Hex,        // hexadecimal, stored as decimal text
    Decimal,    // decimal digits, stored as decimal text
    CutAtF,     // the characters before the first "F"
    CutAtFBlank,// as CutAtF, but nothing gives one blank
    GroupCall,  // stored as it stands; gives the eight slots
    SecondChar, // the second character
};

struct SubCode
{
    int code;       // the two digits as sent ("13" is 13)
    Column column;  // the TrkPara column written
    Decoding decoding;
    int width;      // characters of the field (also its width in "41")
    const char *key;// the GridTrkEx column that shows it, nullptr for none
};
// nullptr for a sub-code that carries no trunk setting ("00", "06", "16", "17", above "27").
const SubCode *subCode(int code);
// The sub-codes that carry settings, in ascending order.
QList<int> subCodes();

} // namespace Trk

// The columns of GridTrkEx, addressed by key (matched without regard to letter case).
namespace TrkGrid {

enum class Show {
    Index,        // the trunk number 1-15
    Blank,        // nothing
    Board,        // the outgoing office code of the trunk's group
    Number,       // an integer field as a number
    Text,         // a text field as it stands
    Tick,         // a tick picture when on / "1"
    Names,        // a number by its name
    ShowCall,     // "开" in black, "关" in fuchsia
    InCall,       // "听音乐" / "回铃音"
    OutType,      // "间局-" + code, or "直局"
    AddType,      // "长途加发" / "不加发"
    EqptCall,     // "等位" / "不等位"
    Extension,    // the flexible number of a physical extension
    GroupCall,    // the flexible numbers of the group-call slots
    AutoWay,      // the route as a number
};

struct ColumnInfo
{
    const char *key;
    const char16_t *caption; // "\r" is a line break in the title cell
    bool hidden;
    Show show;
    Trk::Column field;       // the record field shown (unused for Index, Blank, Board)
};

int columnCount();
const ColumnInfo &column(int index);
// -1 for an unknown key.
int columnOfKey(const QString &key);
// The caption as one line (the line break dropped), as dialogs name the column.
QString plainCaption(int index);

} // namespace TrkGrid
