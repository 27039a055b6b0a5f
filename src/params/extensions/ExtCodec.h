#pragma once

#include "core/FieldCheck.h"
#include "params/extensions/ExtRecord.h"

#include <QList>
#include <QString>

#include <optional>

class ExtensionDirectory;

// The extension settings as they travel on the link and as the grid shows them. Pure
// functions: decoding of the items of messages 21 and 22, the commands of field 22, money
// texts, and the cell texts of GridExt.
namespace ExtCodec {

// ---- money ---------------------------------------------------------------------------

// A decimal number text (blanks around it allowed) in hundredths, rounded half away from
// zero; nullopt when it is not a number.
std::optional<qint64> centsOf(const QString &text);
// The shortest decimal text of an amount: 130.5, 100, -5.5, 0.05.
QString moneyText(qint64 cents);
// How amounts are loaded from the table: rounded to hundredths, shortest text, "0" for
// anything that is not a number.
QString loadedAmount(const QString &text);

// A deposit value of messages 22/45 and 22/46: sign "00" or "01", whole units as four
// hexadecimal digits, hundredths as two (at most 99).
struct DepositAmount
{
    QString text;  // "-" for a minus, the units, and "." + two digits when there are hundredths
    qint64 cents = 0;
};
std::optional<DepositAmount> depositAmount(const QString &value);

// ---- loading -------------------------------------------------------------------------

// The record text of a column as loaded from its InsideExt value: number fields outside
// their range get their default, amounts are rounded to hundredths, booleans become "1" or
// "0" (CsFee counts as charged unless it reads as an integer other than 1), texts are cut
// to their length.
QString loadedText(Ext::Column column, const QString &value);

// ---- decoding ------------------------------------------------------------------------

// The physical number that a decode item names: characters 1-4 as hexadecimal
// (field 14: characters 3-6). nullopt when they cannot be read.
std::optional<int> physicalOf(int field, const QString &item);

// One column to write: the record's text and the table's text (they differ for the
// boolean fields, whose table column receives the number as received).
struct Change
{
    Ext::Column column;
    QString memory;
    QString table;
};

struct Decoded
{
    QList<Change> changes;
    enum class Deposit { None, Set, Add } deposit = Deposit::None;
    DepositAmount amount; // for Set and Add
};

// Decodes one item ("%4.4X" physical number + value, for field 14 slot + number + value)
// against the record it names. accumulate says whether a set deposit also corrects the
// cumulative deposit (not while an extension batch session runs).
// The value must be whole (its full width) and of its field's characters: decimal digits
// padded with "F", or hexadecimal digits, or the letters the field names. What it gives
// must read back unchanged through loadedText(), the load's ranges and lengths: a grade
// outside 0-8, an attribute above 5, a switch or polarity value other than 0 or 1, a trunk
// group above 11 or a hunt group above 15 is refused.
// Rejected when the field is unknown or the value fails a check; Ignored for a deposit to
// an extension in a call and for a call-limit slot without a value. The record is left
// alone then.
Checked<Decoded> decode(int field, const QString &item, const ExtRecord &record, bool accumulate);

// The log description of a deposit that arrived: "设置分机押金=>" or "增加分机押金=>",
// the flexible number, "为￥" and the amount text.
QString depositLogText(Decoded::Deposit kind, const QString &flexible, const QString &amountText);

// ---- commands ------------------------------------------------------------------------

QString readAllCommand(); // "20*FF*FFFF*FFFF"
// "22*NN*IIII*value" with NN the field number ("%2.2d") and IIII the physical number.
QString writeCommand(int field, int physical, const QString &value);
// Field 0: the digits followed by "F" up to 8 characters.
QString flexibleCommand(int physical, const QString &digits);
// A switch or boolean turned over: 00 when it is on now, 01 when it is off.
QString toggleCommand(int field, int physical, bool isOnNow);
// A number 0-255 as "%2.2x" (grades, attribute, groups, rent, fees, modes).
QString byteCommand(int field, int physical, int value);
// Field 14: one slot (0-7) "22*14*SSIIII*VV", or all slots at once "22*14*IIII*" + 16 characters.
QString callLimitSlotCommand(int physical, int slot, int minutes);
QString callLimitAllCommand(int physical, const QString &sixteen);
// Field 17: the password is cleared ("FFFF").
QString clearPasswordCommand(int physical);
// Field 18: "22*18*IIII*HH*MM*TT" (each "%2.2x") or "22*18*IIII*FFFFFF".
QString wakeUpCommand(int physical, int hour, int minute, int count);
QString clearWakeUpCommand(int physical);
// Fields 22-25: "22*NN*IIII*" + a four-character target.
QString targetCommand(int field, int physical, const QString &target);
QString extensionTarget(int targetPhysical); // "A" + "%3.3x"
QString outsideGroupTarget(int group);        // group 1-4: "B" + "%3.3x"(group - 1)
inline QString autoOutsideTarget() { return QStringLiteral("B000"); }
inline QString virtualNumberTarget() { return QStringLiteral("C000"); }
inline QString noTarget() { return QStringLiteral("FFFF"); }
// Field 43: "00" deposit mode on, "FF" off.
QString depositModeCommand(int physical, bool on);
// Fields 45 and 46: sign, units and hundredths of the amount; 46 is written as
// "22*46" directly followed by the physical number.
QString setDepositCommand(int physical, qint64 cents);
QString addDepositCommand(int physical, qint64 cents);

// ---- presentation --------------------------------------------------------------------

// "①" ... "⑧" for grades 1-8, empty otherwise (the live monitor's grade marker).
QString gradeMarker(const QString &grade);

} // namespace ExtCodec
