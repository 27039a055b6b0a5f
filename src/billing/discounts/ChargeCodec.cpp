/*
 * Converts call-charge values between the fields of device messages, the text held once a table is
 * loaded, and the text shown to the user. Message fields are checked against their column kind and
 * turned into held text, and held text gets labels or units for display. Write commands are built
 * as four '*'-separated parts. Parsing one checks it against a layout before its value is decoded
 * with the same rules as an incoming message field.
 */
#include "billing/discounts/ChargeCodec.h"

#include "core/FieldCheck.h"
#include "core/TextHelpers.h"

namespace ChargeCodec {

using ChargeLayout::Kind;

namespace {

// Pads to two digits, so 9 gives "09", as needed for the HH:MM text below.
QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

std::optional<Item> splitItem(QStringView text)
{
    // The first four characters are read by Num::hex as the item index, and the rest is kept as
    // its text.
    if (text.size() < 4)
        return std::nullopt;
    const auto index = Num::hex(text.left(4));
    if (!index)
        return std::nullopt;
    return Item{int(*index), text.mid(4).toString()};
}

std::optional<QString> storedFromMessage(Kind kind, QStringView value)
{
    switch (kind) {
    case Kind::DayTime:
    case Kind::Cut: {
        // Two decimal digits: "00"-"02", "00"-"01".
        const auto v = FieldCheck::hex(value.left(2), 2, 0, kind == Kind::DayTime ? 2 : 1);
        if (!v)
            return std::nullopt;
        return QString::number(*v);
    }
    case Kind::Time: {
        const auto hour = FieldCheck::hex(value.left(2), 2);
        const auto minute = FieldCheck::hex(value.mid(2, 2), 2);
        if (!hour || !minute)
            return std::nullopt;
        // Neither part is range-checked by FieldCheck here, so the IsTimeText check below is what
        // rejects an impossible time.
        const QString text = twoDigits(int(*hour)) + QLatin1Char(':') + twoDigits(int(*minute));
        if (!IsTimeText(text))
            return std::nullopt;
        return text;
    }
    case Kind::Percent: {
        // Four digits in "78", two in the items of "77".
        if (value.size() != 2 && value.size() != 4)
            return std::nullopt;
        const auto v = FieldCheck::hex(value, int(value.size()), 0, 100);
        return v ? std::optional<QString>(QString::number(*v)) : std::nullopt;
    }
    case Kind::Deposit: {
        const auto v = FieldCheck::hex(value.left(4), 4, 0, 9999);
        return v ? std::optional<QString>(QString::number(*v)) : std::nullopt;
    }
    case Kind::Level: {
        const auto v = FieldCheck::hex(value.left(2), 2, 0, 8);
        return v ? std::optional<QString>(QString::number(*v)) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QString loaded(Kind kind, const QString &tableText)
{
    const QString t = tableText.trimmed();
    switch (kind) {
    case Kind::Time:
        return IsTimeText(t) ? t : QString();
    case Kind::Percent:
    case Kind::Deposit:
    case Kind::Level: {
        bool ok = false;
        const double v = t.toDouble(&ok);
        // A whole number drops its fraction text, so "12.0" gives "12". Values such as "12.5" and
        // text that is not a number come back trimmed.
        if (ok && v == double(qint64(v)))
            return QString::number(qint64(v));
        return t;
    }
    case Kind::Info:
        // Info alone is returned untrimmed, keeping its surrounding spaces.
        return tableText;
    default:
        return t;
    }
}

QString shown(Kind kind, const QString &held)
{
    switch (kind) {
    case Kind::DayTime:
        if (held == QLatin1String("0"))
            return QStringLiteral("关");
        if (held == QLatin1String("1"))
            return QStringLiteral("时段1");
        if (held == QLatin1String("2"))
            return QStringLiteral("时段2");
        // Held text outside "0" to "2" is shown as empty.
        return {};
    case Kind::Cut:
        if (held == QLatin1String("0"))
            return QStringLiteral("否");
        if (held == QLatin1String("1"))
            return QStringLiteral("是");
        return {};
    case Kind::Percent:
        return held.isEmpty() ? QString() : held + QLatin1Char('%');
    case Kind::Deposit:
        // Deposit is held as a whole number, so "50" is shown as "50.00".
        return held.isEmpty() ? QString() : held + QStringLiteral(".00");
    default:
        return held;
    }
}

QString writeCommand(const QString &code, int subCode, int index, const QString &value)
{
    // The parts are the code, the sub-code formatted by Num::dec2, the index by Num::hex4, and the
    // value. writtenValue reads this form back.
    return code + QLatin1Char('*') + Num::dec2(subCode) + QLatin1Char('*') + Num::hex4(index) + QLatin1Char('*') + value;
}

} // namespace ChargeCodec

namespace ChargeCodec {

std::optional<Written> writtenValue(const ChargeLayout::Layout &layout, const QString &command)
{
    const QStringList parts = command.split(QLatin1Char('*'));
    // A '*' inside the value yields more than four parts and fails here.
    if (parts.size() != 4 || parts.at(0) != QLatin1String(layout.writeCode))
        return std::nullopt;
    const auto subCode = Num::dec(parts.at(1));
    // The row must lie in 0 to layout.rows - 1, so a layout of 10 rows accepts rows 0 to 9.
    const auto row = FieldCheck::hex(parts.at(2), 4, 0, layout.rows - 1);
    // A sub-code that fails to parse gives -1, and any negative column is rejected below.
    const int column = subCode ? ChargeLayout::columnOfSubCode(layout, int(*subCode)) : -1;
    if (!row || column < 0)
        return std::nullopt;
    // The value is decoded by that column's kind, so the same text can be accepted for one column
    // and refused for another.
    const auto stored = storedFromMessage(layout.columns[size_t(column)].kind, parts.at(3));
    if (!stored)
        return std::nullopt;
    return Written{int(*row), column, *stored};
}

} // namespace ChargeCodec
