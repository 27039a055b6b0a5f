#pragma once

#include <QString>

#include <array>

// The extension settings: the columns of table InsideExt (one record field each), the
// field numbers under which they travel in command 22 and messages 21 and 22, and the
// columns of the grid GridExt.
namespace Ext {

inline constexpr int Records = 120;     // physical numbers 0-119
inline constexpr int FieldNumbers = 52; // field numbers 0-51
inline constexpr char Table[] = "InsideExt";
inline constexpr char KeyColumn[] = "CsIndex";

// Record fields, named after their InsideExt column without "Cs".
enum Column : int {
    Code, CallRob, ABGradeIn, GradeA, GradeB, Type, Dept, ShowCall, GradeLand, GradeCommOnly, GradeDDD,
    GradeSever, CallInTrans, CallOut, CallLimit, Calln, PassGrade, Pass, WakeTime, WakeType, TransBack,
    Line, LineInfo, HotType, BusyCall, LeaveCall, LongCall, GetTrans, InCallHint, NoFaze, InsideSave,
    ZoomOut, StrongInto, InGrade, LookInCall, TrkGroup, UniGroup, UniChief, BillReport, AgentAll,
    AgentGroup, SayInfo, Rent, ShowIdFee, CreType, CreGrade, Fore, IniFore, Fee, Listen, ListenIn,
    CallProtect, ExtPoleSwitch, Info, CustId,
    ColumnCount
};

struct ColumnInfo
{
    const char *name; // the InsideExt column
    int maxLength;    // longer texts are cut
    bool boolean;     // read and written as an integer; the record holds "1" or "0"
};
const ColumnInfo &columnInfo(Column column);
inline QString columnName(Column column) { return QLatin1String(columnInfo(column).name); }

// How a received value is turned into the stored text.
enum class Decoding {
    Flexible,    // decimal (leading zeros are lost)
    Boolean,     // decimal; the record holds "1" for 1, "0" otherwise; the table the number
    Decimal,     // cut at the first "F", read as decimal, stored as decimal text
    Group16,     // hexadecimal, 0-15 only
    Hex,         // hexadecimal, stored as decimal text
    Switch,      // decimal of one digit; "1" stays "1", anything else is "0"
    CallLimit,   // one slot of the eight call-time limits
    Password,    // decimal; "FFFF" when there is no number
    WakeUp,      // time HHMM and count TT, or "FFFFFF" for none
    Target,      // hot line or forwarding target
    NoFaze,      // "00"-"03" stored as received
    DepositMode, // hexadecimal plus 1; "FF" (no deposit) stays
    SetDeposit,  // sign, units, hundredths: the new balance
    AddDeposit,  // sign, units, hundredths: added to the balance
    PoleSwitch,  // the record holds "1" for 1, "0" otherwise; the table the number
};

struct FieldInfo
{
    int number;
    Column column;
    Decoding decoding;
    int width; // characters of one value in message 21
};
// nullptr for a number that is no field.
const FieldInfo *fieldInfo(int number);

} // namespace Ext

// The columns of GridExt, addressed by key. Column 0 is the physical number.
namespace ExtGrid {

// How a column shows its record field.
enum class Show {
    Physical,  // the physical number
    Blank,     // nothing (a column kept for layout)
    Text,      // the stored text
    Tick,      // a tick when the text is "1"
    CallLimit, // a tick unless every limit is "00"
    Password,  // a tick when a password is set
    Type,      // the attribute's name, coloured
    WakeTime,  // "hh:mm"
    WakeCount, // the count, "不限" for unlimited
    HotLine,   // the hot-line target
    Forward,   // a forwarding target
    TransBack, // "三方通话" / "两方通话"
    NoFaze,    // "全部" / "内线" / "外线"
    Fee,       // the text followed by ".00"
    CreType,   // the deposit mode, coloured
    Amount,    // two decimals, coloured
};

// Header texts and hidden columns come from the grid set-up (GridSetup, grid 22).
struct ColumnInfo
{
    const char *key;
    Show show;
    Ext::Column field; // the record field shown (unused for Physical and Blank)
};

int columnCount();
const ColumnInfo &column(int index);
// -1 for an unknown key.
int columnOfKey(const QString &key);
// The grid column that shows a record field; -1 when none does.
int columnOfField(Ext::Column field);

} // namespace ExtGrid
