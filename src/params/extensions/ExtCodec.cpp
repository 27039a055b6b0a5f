/*
 * Decodes the extension items the exchange reports into record and table changes, and builds the
 * "22*" commands and money texts sent back. decode looks up the field's description, checks that
 * the item names a readable physical number, and lets decodeValue turn the value into one or more
 * Change entries by the field's decoding kind. It then refuses the whole item if any change would
 * not read back unchanged through loadedText. Amounts move between centsOf, moneyText,
 * depositAmount and depositFields as whole hundredths in a qint64, so they are rounded once. The
 * record is only read, never written.
 */
#include "params/extensions/ExtCodec.h"

#include "core/FieldCheck.h"
#include "core/TextHelpers.h"

#include <cmath>

namespace ExtCodec {

namespace {

// A number the exchange pads with "F" ("07", "801FFFFF"): digits, then only "F". nullopt
// for an empty number and for any other character (a blank, a control or non-ASCII one).
std::optional<qint64> paddedNumber(QStringView value)
{
    // paddedDigits gives the digits before the "F" padding, so "801FFFFF" yields 801. An empty
    // result or more than 18 digits is refused; 18 digits still fit in a qint64.
    const auto digits = FieldCheck::paddedDigits(value);
    if (!digits || digits->isEmpty() || digits->size() > 18)
        return std::nullopt;
    return Num::dec(*digits);
}

// Both texts are cut to the column's maxLength, so decode's read-back check compares what the
// column can actually hold.
Change change(Ext::Column column, const QString &memory, const QString &table)
{
    const int max = Ext::columnInfo(column).maxLength;
    return {column, memory.left(max), table.left(max)};
}

// Used for every field whose record text and table text are the same.
Change change(Ext::Column column, const QString &text)
{
    return change(column, text, text);
}

Decoded single(Ext::Column column, const QString &text)
{
    Decoded d;
    d.changes.append(change(column, text));
    return d;
}

// The IIII part of a command: the physical number as four hexadecimal digits.
QString iiii(int physical)
{
    return Num::hex4(physical);
}

// Example: -1234 cents gives "01", then hex4 of 12 units and hex2 of 34 hundredths, joined by "*".
// The sign travels apart from the magnitude.
QString depositFields(qint64 cents)
{
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return QString(cents < 0 ? QStringLiteral("01") : QStringLiteral("00")) + QLatin1Char('*')
           + Num::hex4(magnitude / 100) + QLatin1Char('*') + Num::hex2(magnitude % 100);
}

} // namespace

// Non-finite values and magnitudes above 1e13 are refused, so v * 100 stays far inside qint64
// before llround. Example: "130.5" gives 13050.
std::optional<qint64> centsOf(const QString &text)
{
    double v = 0;
    if (!IsFloatText(text, &v) || !std::isfinite(v) || std::fabs(v) > 1e13)
        return std::nullopt;
    return qint64(std::llround(v * 100.0));
}

// Examples: 13050 has 50 hundredths ending in zero, so it gives "130.5". 5 gives "0.05", -550
// gives "-5.5" and 10000 gives "100".
QString moneyText(qint64 cents)
{
    const qint64 magnitude = cents < 0 ? -cents : cents;
    QString text = cents < 0 ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 100);
    const qint64 hundredths = magnitude % 100;
    if (hundredths % 10 != 0)
        text += QLatin1Char('.') + Num::dec2(hundredths);
    else if (hundredths != 0)
        text += QLatin1Char('.') + QString::number(hundredths / 10);
    return text;
}

// Anything centsOf cannot read loads as "0", the same as a table load.
QString loadedAmount(const QString &text)
{
    const auto cents = centsOf(text);
    return cents ? moneyText(*cents) : QStringLiteral("0");
}

// Characters 0-1 are the sign, 2-5 the units in hexadecimal, and 6-7 the hundredths in
// hexadecimal. Anything past the eighth character is not read. Example: "01000A32" gives 10 units
// and 50 hundredths, so the text is "-10.50" and cents is -1050. Unlike moneyText, the text keeps
// both digits of the hundredths.
std::optional<DepositAmount> depositAmount(const QString &value)
{
    if (value.size() < 8)
        return std::nullopt;
    const QString sign = value.mid(0, 2);
    if (sign != QLatin1String("00") && sign != QLatin1String("01"))
        return std::nullopt;
    const auto units = Num::hex(QStringView(value).mid(2, 4));
    const auto hundredths = Num::hex(QStringView(value).mid(6, 2));
    // More than 99 hundredths is no amount.
    if (!units || !hundredths || *hundredths > 99)
        return std::nullopt;
    const bool minus = sign == QLatin1String("01");
    DepositAmount a;
    a.text = (minus ? QStringLiteral("-") : QString()) + QString::number(*units);
    if (*hundredths != 0)
        a.text += QLatin1Char('.') + Num::dec2(*hundredths);
    a.cents = (*units * 100 + *hundredths) * (minus ? -1 : 1);
    return a;
}

// number comes from the trimmed value. inRange returns the column's fallback when the value is not
// a number or lies outside low-high. Example: GradeA "9" loads as "7".
QString loadedText(Ext::Column column, const QString &value)
{
    using namespace Ext;
    const auto number = Num::dec(value.trimmed());
    const auto inRange = [&](int low, int high, const char *fallback) {
        return (number && *number >= low && *number <= high) ? QString::number(*number) : QLatin1String(fallback);
    };
    switch (column) {
    case ABGradeIn:
        // Compared untrimmed: only an exact "1" becomes "1".
        return value == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
    case GradeA: case GradeB: case PassGrade: case InGrade: case CreGrade:
        return inRange(0, 8, "7");
    case Type:
        return inRange(0, 5, "1");
    case Dept: case UniGroup:
        return inRange(0, 15, "0");
    case TrkGroup:
        return inRange(0, 11, "0");
    case ShowCall: case GradeLand: case GradeCommOnly: case GradeDDD: case GradeSever: case CallInTrans:
    case CallOut: case Calln: case TransBack: case Line: case LineInfo: case GetTrans: case InCallHint:
    case InsideSave: case ZoomOut: case StrongInto: case LookInCall: case UniChief: case BillReport:
    case AgentAll: case AgentGroup: case SayInfo:
        return inRange(0, 1, "0");
    case Rent: case ShowIdFee: case IniFore: case Fore:
        return loadedAmount(value).left(columnInfo(column).maxLength);
    case Fee: // charged unless the column says otherwise
        // Not a number counts as charged ("1"). Only an integer other than 1 gives "0".
        return (!number || *number == 1) ? QStringLiteral("1") : QStringLiteral("0");
    case CallRob: case Listen: case ListenIn: case CallProtect:
        return (number && *number == 1) ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return value.left(columnInfo(column).maxLength);
    }
}

std::optional<int> physicalOf(int field, const QString &item)
{
    // Field 14 items begin with a two-character slot, so the physical number is read from
    // characters 3-6. A short item gives fewer than four characters and is refused.
    const QStringView digits = QStringView(item).mid(field == 14 ? 2 : 0, 4);
    if (digits.size() != 4)
        return std::nullopt;
    const auto p = Num::hex(digits);
    if (!p)
        return std::nullopt;
    return int(*p);
}

namespace {

// The changes of one value, before the check that a restart would read them back.
Checked<Decoded> decodeValue(const Ext::FieldInfo &info, int field, const QString &item, const ExtRecord &record,
                             bool accumulate)
{
    using D = Ext::Decoding;
    const Ext::Column column = info.column;
    // The value starts after the four-character physical number (six characters for field 14) and
    // spans the field's width. mid may return fewer characters, which the width check below
    // refuses.
    const QString value = item.mid(field == 14 ? 6 : 4, info.width);
    // A call-limit slot of message 21 without a value changes nothing; every other value
    // is whole: a line cut inside a value never stores the part that came.
    if (info.decoding == D::CallLimit && value.trimmed().isEmpty())
        return Checked<Decoded>::ignored();
    if (value.size() != info.width)
        return std::nullopt;

    switch (info.decoding) {
    case D::Flexible:
    case D::Decimal: {
        // The number is stored without its padding or leading zeros: "07" becomes "7".
        const auto n = paddedNumber(value);
        if (!n)
            return std::nullopt;
        return single(column, QString::number(*n));
    }
    case D::Boolean:
    case D::PoleSwitch: {
        const auto n = paddedNumber(value);
        if (!n)
            return std::nullopt;
        Decoded d;
        // The record gets "1" only for 1, while the table keeps the number as received. decode's
        // check then compares loadedText of the table text with the record text.
        d.changes.append(change(column, *n == 1 ? QStringLiteral("1") : QStringLiteral("0"), QString::number(*n)));
        return d;
    }
    case D::Switch: {
        const auto n = paddedNumber(value);
        // A switch value must be a single decimal digit once its padding is removed.
        if (!n || QString::number(*n).size() != 1)
            return std::nullopt;
        return single(column, *n == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    }
    case D::Group16: {
        const auto n = FieldCheck::hex(value, 2, 0, 15);
        if (!n)
            return std::nullopt;
        return single(column, QString::number(*n));
    }
    case D::Hex: {
        const auto n = FieldCheck::hex(value, 2);
        if (!n)
            return std::nullopt;
        return single(column, QString::number(*n));
    }
    case D::CallLimit: {
        // The slot number is characters 1-2 in decimal, 0-7.
        const QStringView slotText = QStringView(item).left(2);
        if (!FieldCheck::isDigits(slotText) || slotText.size() != 2)
            return std::nullopt;
        const int s = int(*Num::dec(slotText));
        if (s > 7 || !FieldCheck::hex(value, 2))
            return std::nullopt;
        const QString &old = record[Ext::CallLimit];
        // Slot s replaces characters 2s and 2s+1 of the stored sixteen. Example: slot 3 keeps
        // characters 0-5, puts in the value, then keeps characters 8-15. A stored text shorter
        // than sixteen, or with blanks at its ends, fails the size check.
        const QString text = old.left(2 * s) + value + old.mid(2 * s + 2, 14 - 2 * s);
        if (text.trimmed().size() != 16)
            return std::nullopt;
        return single(column, text);
    }
    case D::Password: {
        // Digits padded with "F"; all "F" (no number) is no password.
        const auto digits = FieldCheck::paddedDigits(value);
        if (!digits)
            return std::nullopt;
        // All "F" leaves no digits and is stored as "FFFF". Otherwise the number is stored without
        // its padding.
        return single(column, digits->isEmpty() ? QStringLiteral("FFFF") : QString::number(*Num::dec(*digits)));
    }
    case D::WakeUp: {
        // Three pairs of hexadecimal digits must all be readable: hour, minute and count.
        for (int k = 0; k < 3; ++k) {
            if (!FieldCheck::hex(QStringView(value).mid(2 * k, 2), 2))
                return std::nullopt;
        }
        Decoded d;
        // A time of "FFFF" means no wake-up, and its count is stored as "0".
        if (value.left(4) == QLatin1String("FFFF")) {
            d.changes.append(change(Ext::WakeTime, QStringLiteral("FFFF")));
            d.changes.append(change(Ext::WakeType, QStringLiteral("0")));
        } else {
            d.changes.append(change(Ext::WakeTime, value.left(4)));
            d.changes.append(change(Ext::WakeType, value.mid(4, 2)));
        }
        return d;
    }
    case D::Target: {
        // A kind letter and three hexadecimal digits.
        if (!QStringLiteral("ABCF").contains(value.at(0)) || !FieldCheck::isHexDigits(QStringView(value).mid(1)))
            return std::nullopt;
        // Field 22 keeps "B" targets as received. Example for the other fields: "B002" is stored
        // as "B3".
        if (field != 22 && value.at(0) == QLatin1Char('B')) {
            // An outside transfer group is kept as "B" + the group number 1-4. A number
            // too long for the column (from "B999") is ignored: cut to fit, it would name
            // another group.
            const QStringView group = QStringView(value).mid(1, 3);
            if (!FieldCheck::isDigits(group))
                return std::nullopt;
            const QString target = QStringLiteral("B") + QString::number(*Num::dec(group) + 1);
            if (target.size() > Ext::columnInfo(column).maxLength)
                return std::nullopt;
            return single(column, target);
        }
        return single(column, value);
    }
    case D::NoFaze:
        // Only the four values 00-03 are accepted, and they are stored as received.
        if (value != QLatin1String("00") && value != QLatin1String("01") && value != QLatin1String("02")
            && value != QLatin1String("03"))
            return std::nullopt;
        return single(column, value);
    case D::DepositMode: {
        QString mode;
        if (value == QLatin1String("FF")) {
            mode = value;
        } else {
            const auto n = FieldCheck::hex(value, 2);
            if (!n)
                return std::nullopt;
            // A hexadecimal mode is stored one higher as decimal text: "00" becomes "1".
            mode = QString::number(*n + 1);
        }
        Decoded d;
        // Leaving deposit mode clears the balance and the cumulative deposit.
        if (mode == QLatin1String("FF") && record[Ext::CreType] != QLatin1String("FF")) {
            d.changes.append(change(Ext::Fore, QStringLiteral("0")));
            d.changes.append(change(Ext::IniFore, QStringLiteral("0")));
        }
        d.changes.append(change(column, mode));
        return d;
    }
    case D::SetDeposit:
    case D::AddDeposit: {
        const auto amount = depositAmount(value);
        if (!amount)
            return std::nullopt;
        // Deposits that arrive while the extension is in a call are dropped.
        if (record.busy)
            return Checked<Decoded>::ignored();
        const qint64 a = amount->cents;
        // Stored amounts that cannot be read count as 0.
        const qint64 b = centsOf(record[Ext::Fore]).value_or(0);
        const qint64 c = centsOf(record[Ext::IniFore]).value_or(0);
        Decoded d;
        d.amount = *amount;
        if (info.decoding == D::SetDeposit) {
            d.changes.append(change(Ext::Fore, moneyText(a)));
            if (accumulate) {
                // The cumulative deposit moves by the difference between the new and old balance.
                // Example: balance 30 (b = 3000), cumulative 100 (c = 10000), set to 50 (a = 5000)
                // gives a cumulative of 10000 + 5000 - 3000 = 12000, shown as "120".
                d.changes.append(change(Ext::IniFore, moneyText(c + a - b)));
                d.deposit = Decoded::Deposit::Set;
            }
        } else {
            // Adding raises both the balance and the cumulative deposit by the amount.
            d.changes.append(change(Ext::Fore, moneyText(b + a)));
            d.changes.append(change(Ext::IniFore, moneyText(c + a)));
            d.deposit = Decoded::Deposit::Add;
        }
        return d;
    }
    }
    // Reached only for a decoding kind the switch does not handle.
    return std::nullopt;
}

} // namespace

Checked<Decoded> decode(int field, const QString &item, const ExtRecord &record, bool accumulate)
{
    const Ext::FieldInfo *info = Ext::fieldInfo(field);
    if (!info || !physicalOf(field, item))
        return std::nullopt;
    // When decodeValue gives no Decoded, its result is returned as it came.
    Checked<Decoded> decoded = decodeValue(*info, field, item, record, accumulate);
    if (!decoded)
        return decoded;
    // A value is kept only as the table can keep it: one that a restart would read as
    // something else (a grade outside 0-8, a trunk group above 11, a text too long for its
    // column) is refused, so that the grid never differs from what a reload shows.
    for (const Change &c : std::as_const(decoded->changes)) {
        // Example: if a grade of 9 were decoded, the record would show "9" but a reload would show
        // "7", so the whole item is refused and no change of it is applied.
        if (loadedText(c.column, c.table) != c.memory)
            return std::nullopt;
    }
    return decoded;
}

QString depositLogText(Decoded::Deposit kind, const QString &flexible, const QString &amountText)
{
    const QString head = kind == Decoded::Deposit::Add ? QStringLiteral("增加分机押金=>") : QStringLiteral("设置分机押金=>");
    return head + flexible + QStringLiteral("为￥") + amountText;
}

QString readAllCommand()
{
    return QStringLiteral("20*FF*FFFF*FFFF");
}

QString writeCommand(int field, int physical, const QString &value)
{
    // Example: field 5 gives "22*05*", then IIII, then "*" and the value. Num::dec2 pads the field
    // number to two digits.
    return QStringLiteral("22*") + Num::dec2(field) + QLatin1Char('*') + iiii(physical) + QLatin1Char('*') + value;
}

QString flexibleCommand(int physical, const QString &digits)
{
    // Pads with "F" to eight characters and cuts anything longer to eight: "801" becomes
    // "801FFFFF".
    return writeCommand(0, physical, digits.leftJustified(8, QLatin1Char('F'), true));
}

QString toggleCommand(int field, int physical, bool isOnNow)
{
    // Sends the opposite of the current state.
    return writeCommand(field, physical, isOnNow ? QStringLiteral("00") : QStringLiteral("01"));
}

QString byteCommand(int field, int physical, int value)
{
    // The value is clamped to 0-255, so hex2 always yields two digits.
    return writeCommand(field, physical, Num::hex2(qBound(0, value, 255)));
}

QString callLimitSlotCommand(int physical, int slot, int minutes)
{
    // The slot and the physical number are joined without "*": "22*14*SSIIII*VV".
    return QStringLiteral("22*14*") + Num::dec2(slot) + iiii(physical) + QLatin1Char('*')
           + Num::hex2(qBound(0, minutes, 255));
}

QString callLimitAllCommand(int physical, const QString &sixteen)
{
    return writeCommand(14, physical, sixteen);
}

QString clearPasswordCommand(int physical)
{
    return writeCommand(17, physical, QStringLiteral("FFFF"));
}

QString wakeUpCommand(int physical, int hour, int minute, int count)
{
    return writeCommand(18, physical,
                        Num::hex2(hour) + QLatin1Char('*') + Num::hex2(minute) + QLatin1Char('*') + Num::hex2(count));
}

QString clearWakeUpCommand(int physical)
{
    return writeCommand(18, physical, QStringLiteral("FFFFFF"));
}

QString targetCommand(int field, int physical, const QString &target)
{
    return writeCommand(field, physical, target);
}

QString extensionTarget(int targetPhysical)
{
    // Masked to twelve bits so exactly three uppercase hexadecimal digits follow "A". Example: 300
    // gives "A12C".
    return QStringLiteral("A") + QString::asprintf("%03X", unsigned(targetPhysical) & 0xFFFu);
}

QString outsideGroupTarget(int group)
{
    // Group 1 is sent as "B000", group 2 as "B001".
    return QStringLiteral("B") + QString::asprintf("%03X", unsigned(group - 1) & 0xFFFu);
}

QString depositModeCommand(int physical, bool on)
{
    return writeCommand(43, physical, on ? QStringLiteral("00") : QStringLiteral("FF"));
}

QString setDepositCommand(int physical, qint64 cents)
{
    return writeCommand(45, physical, depositFields(cents));
}

QString addDepositCommand(int physical, qint64 cents)
{
    // No "*" between 46 and IIII, unlike writeCommand.
    return QStringLiteral("22*46") + iiii(physical) + QLatin1Char('*') + depositFields(cents);
}

QString gradeMarker(const QString &grade)
{
    const auto n = Num::dec(grade.trimmed());
    if (!n || *n < 1 || *n > 8)
        return QString();
    // Grades 1-8 map to consecutive code points from U+2460, so grade 1 gives "①" and grade 8
    // gives "⑧".
    return QString(QChar(char16_t(0x2460 + *n - 1)));
}

} // namespace ExtCodec
