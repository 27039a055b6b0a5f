#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The four routing tables as they travel on the link: trunk groups ("44" items, "45"),
// smart routes ("47" items, "48"), virtual routes ("55") and direction prefixes ("56"),
// the commands that read and write them, and how a direction text is shown. Pure
// functions; the tables apply what they return.
//
// A received value is taken only when its record number lies inside its table and its
// field is whole: a field cut short (a line broken off, an item of "44" or "47" without
// its full width), a number that is not hexadecimal and a digit field with anything but
// digits padded with "F" give nothing, so that a damaged line never stores a shortened or
// foreign value. Every nullopt below is such a value, failing its check.
namespace RoutingCodec {

inline constexpr int GroupCount = 12;
inline constexpr int SmartRouteCount = 32;
inline constexpr int VirtualRouteCount = 256;
inline constexpr int DirectionCount = 32;

// Widths of the digit fields as the program sends them.
inline constexpr int RoutePrefixWidth = 8;    // smart-route prefix and added digits
inline constexpr int VirtualNumberWidth = 16; // virtual number
inline constexpr int DirectionWidth = 8;      // direction route (2 digits) + prefix (at most 6)
inline constexpr int DirectionPrefixLength = 6;

// Fields of a trunk group, in the order of the table's columns (and of the array).
enum GroupField {
    OutNumber = 0,
    NumberLen,
    OutType,
    TrkGroupGrade,
    AddIP,
    AddType,
    AddTimes,
    CutNumber,
    StartTimes,
    SendTimes,
    GetTimes,
    EqptCall,
    GroupInfo,
    GroupFieldCount
};

// Fields of a smart route.
enum SmartRouteField { SmartNumber = 0, SmartAddNumber, SmartGroup, SmartInfo, SmartRouteFieldCount };

// Fields of a virtual route.
enum VirtualRouteField { VirtualNumber = 0, VirtualTrunk, VirtualInfo, VirtualRouteFieldCount };

// One value the exchange reports for one record: the record number, the field it sets and
// the text kept in table and memory.
struct Value
{
    int record = 0;
    int field = 0;
    QString text;
    bool operator==(const Value &other) const = default;
};

// How many characters the array keeps of a field (the table's texts are cut to this when
// loaded). A smart route's trunk group keeps two, since groups 10 and 11 exist.
int groupLength(int field);
int smartRouteLength(int field);
int virtualRouteLength(int field);
inline constexpr int DirectionLength = 8;

// The trunk-group field of a sub-code "01"-"09" (read as the dispatcher reads it: 1-9);
// -1 for any other.
int groupFieldOfSubCode(int subCode);
// The width of a trunk-group field on the link: 8 for sub-codes 4 and 8, 2 for the others
// (-1 outside 1-9).
int groupWidth(int subCode);

// "45" (and every item of "44"): text is the group number as four hexadecimal digits
// followed by the field. Sub-codes 01 office code, 04 prefix digits, 08 withheld digits:
// the characters before the first "F"; 02, 03, 06, 09: two hexadecimal digits, kept as
// decimal text; 05: up to eight hexadecimal digits, kept as decimal text; 07: "FF" for a
// field that begins with "F", else the characters before the first "F". A value longer
// than the array keeps for its field gives nothing.
std::optional<Value> decodeGroupField(int subCode, QStringView text);

// The width of a smart-route field in an item of "47": 4 for sub-code 1, 8 for 2, 2 for 3
// (-1 otherwise). The same widths bound a "48" field from below.
int smartRouteWidth(int subCode);
// "48" (and every item of "47"): 01 prefix and 02 added digits, the characters before the
// first "F" of up to eight; 03 the trunk group, two hexadecimal digits, 255 giving an
// empty text.
std::optional<Value> decodeSmartRouteField(int subCode, QStringView text);

// "55": 01 the virtual number, the characters before the first "F" of sixteen; 02 the
// trunk, two hexadecimal digits, "FF" giving an empty text.
std::optional<Value> decodeVirtualRouteField(int subCode, QStringView text);

// What a "56" message does to the direction prefixes.
struct DirectionChange
{
    enum class Kind {
        ClearAll, // every entry emptied
        Set,      // the entry gets the text (empty: the entry is emptied)
    };
    Kind kind = Kind::Set;
    int entry = -1;
    QString text;
    bool operator==(const DirectionChange &other) const = default;
};

// "56", d being the text from the message's fifth character on: "F" first clears every
// entry; otherwise d's first two characters are the entry (hexadecimal, 0-31), an "F"
// third character empties it, and else the entry's text is the eight characters that
// follow, cut at the first "F".
std::optional<DirectionChange> decodeDirection(QStringView d);

// How a direction text shows: the route as a number without leading zeros (characters
// 1-2) and the prefix (characters 3-8, trimmed); both empty when characters 1-2 are not a
// number.
struct DirectionShown
{
    QString route;
    QString prefix;
    bool operator==(const DirectionShown &other) const = default;
};
DirectionShown showDirection(const QString &text);

// True for 1-n ASCII digits (n <= 0: any length).
bool isDigits(const QString &text, int maxLength = 0);
// The text filled on the right with "F" to `width` characters.
QString fillF(const QString &text, int width);

// Commands, with "*" between the fields.
QString readGroupsCommand();       // "CC44*00*FF"
QString readSmartRoutesCommand();  // "CC40*03*FF"
QString readVirtualRoutesCommand(); // "55*FF"
QString readDirectionsCommand();   // "57FF"
QString clearDirectionsCommand();  // "56FFFF"
// "48*" + column ("%2.2d") + "*" + route ("%4.4x") + "*" + value.
QString smartRouteCommand(int column, int route, const QString &value);
// "55*" + column ("%2.2d") + "*" + route ("%4.4x") + "*" + value.
QString virtualRouteCommand(int column, int route, const QString &value);
// "56*" + entry ("%2.2x") + "*" + value.
QString directionCommand(int entry, const QString &value);
// "45*" + field ("%2.2d") + "*" + group ("%4.4x") + "*" + value.
QString groupWriteCommand(int subCode, int group, const QString &value);
// "46" + field ("%2.2d") + first ("%4.4x") + last ("%4.4x"): a batch read, no "*".
QString groupReadCommand(int subCode, int first, int last);

} // namespace RoutingCodec
