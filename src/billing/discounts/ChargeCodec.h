#pragma once

#include "billing/discounts/ChargeLayout.h"

#include <QString>
#include <QStringView>

#include <optional>

// Values of the discount periods and deposit grades on the link, in the table and in the
// grid.
//
// Messages "78" and "82" carry one value (index as four hexadecimal digits, then the
// value); message "77" carries twelve, which the dispatcher hands over one item at a
// time in the same form. Percentages come as four digits in "78" and two in "77": the
// whole value is read, so both work.
namespace ChargeCodec {

struct Item
{
    int index = -1;
    QString value;
};
// Index (four hexadecimal digits) and value; nullopt when the index is not one.
std::optional<Item> splitItem(QStringView text);

// The text to store for a value the exchange reports; nullopt when the value fails its
// check (the message is then dropped and nothing changes):
//   DayTime, Cut   the first two characters "00"-"02" / "00"-"01": the second character
//   Time           hour (characters 1-2) and minute (3-4) in hexadecimal, a time of day: "hh:mm"
//   Percent        the value, two or four hexadecimal digits, 0-100, in decimal
//   Deposit        the first four characters in hexadecimal, 0-9999, in decimal
//   Level          the first two characters in hexadecimal, 0-8, in decimal
std::optional<QString> storedFromMessage(ChargeLayout::Kind kind, QStringView value);

// The text a table value is held as after loading: a time that is not a time of day is
// empty; whole numbers lose a ".0".
QString loaded(ChargeLayout::Kind kind, const QString &tableText);

// What the grid shows for a held value.
QString shown(ChargeLayout::Kind kind, const QString &held);

// code + "*" + sub-code ("%2.2d") + "*" + index ("%4.4X") + "*" + value.
QString writeCommand(const QString &code, int subCode, int index, const QString &value);

// What a write command of the layout sets, as the exchange's answer will store it: the
// row, the grid column and the stored text. nullopt for anything that is not such a
// command.
struct Written
{
    int row = -1;
    int column = -1;
    QString stored;
};
std::optional<Written> writtenValue(const ChargeLayout::Layout &layout, const QString &command);

} // namespace ChargeCodec
