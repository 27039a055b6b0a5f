#pragma once

#include "core/FieldCheck.h"
#include "params/trunks/TrkFields.h"
#include "params/trunks/TrkRecord.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The trunk settings as the table holds them and as they travel on the link. Pure
// functions: the load rules, the decoding of one field of message "41" or "42", and the
// commands of code "40" and "42".
namespace TrkCodec {

// ---- loading -------------------------------------------------------------------------

// Sets the record field of one TrkPara column from the column's text by the load rules:
// texts are cut to their lengths; a number that does not convert takes its default
// (TrkFee and SendType 1, the day and night operators none, the others 0; the type is
// unknown); OnOff is on for "1", ShowCall for the number 1, InCall is 1 for any number
// but 0; GroupCall also sets the eight slots. extensionCount bounds the slots.
void loadColumn(TrkRecord &record, Trk::Column column, const QString &text, int extensionCount);
// A record made from the column values of one row (indexed by Trk::Column).
TrkRecord loadRecord(const std::array<QString, Trk::ColumnCount> &values, int extensionCount);

// The slots of a group-call text, two characters each: a slot that begins with "F", is
// not hexadecimal, or is not below extensionCount is empty (-1).
std::array<int, TrkRecord::Slots> slotsOf(const QString &groupCall, int extensionCount);

// ---- decoding ------------------------------------------------------------------------

// The trunk an item names: its first four characters as hexadecimal, 0-14; nullopt for
// anything else.
std::optional<int> trunkOf(QStringView item);

struct Decoded
{
    int trunk = 0;
    Trk::Column column = Trk::Info;
    QString table; // the text stored in the column (numbers as decimal text)
};

// The sub-code of the trunk type, which message "42" applies to a board of six trunks.
inline constexpr int TypeSubCode = 2;
inline constexpr int BoardSize = 6;

// Decodes one item: the trunk number (four hexadecimal digits) and the field that
// follows, as message "42" carries it and as the dispatcher cuts message "41" into items.
// Each field holds the characters of its kind: hexadecimal digits (numbers, switches,
// group calls, the route), decimal digits, or digits padded with "F" (office codes and
// added digits). Rejected, with nothing to store, for a sub-code that carries no setting,
// a trunk that is not 0-14, a field shorter than its width (a cut line) or a field that
// does not convert; Ignored for the type of trunks 15-17, which the last board names but
// which do not exist.
Checked<Decoded> decode(int subCode, QStringView item);

// ---- commands ------------------------------------------------------------------------

QString readAllCommand();                                        // "40*01*FF"
// "42*" + sub-code + "*" + trunk ("%4.4X") + "*" + value.
QString writeCommand(int subCode, int trunk, const QString &value);
// The twelve characters of a batch read: "40" + sub-code + first + last.
QString readCommand(int subCode, int first, int last);
// The sub-code as sent: two decimal digits.
QString subCodeText(int subCode);

// The text filled on the right with "F" to width characters (longer texts stay).
QString fillF(const QString &text, int width);
// True for a non-empty text of ASCII digits only, at most maxDigits of them.
bool isDigits(QStringView text, int maxDigits);
// The value of "42"/13: the eight slots as two hexadecimal digits each, "FF" for an empty
// slot or one that names no extension (0-119).
QString groupCallValue(const std::array<int, TrkRecord::Slots> &groupSlots);

} // namespace TrkCodec
