/*
 * Turns the fields the exchange reports for trunk groups, smart routes, virtual routes and
 * direction prefixes into Values or DirectionChanges, and composes the command texts sent back.
 * Each record decoder first takes the record number from the text's first four hexadecimal
 * characters through recordOf, then checks the field's width and characters. It then passes the
 * result through fitting, so that no value longer than the array keeps for its field gets through.
 * Every function here is stateless; the tables of lengths and widths are indexed by the enums and
 * sub-codes declared in the header.
 */
#include "params/routing/RoutingCodec.h"

#include "core/FieldCheck.h"
#include "core/TextHelpers.h"

namespace RoutingCodec {

namespace {

// Every record-bearing text starts with the record number in this many hexadecimal characters, and
// the field follows at this offset.
constexpr int RecordWidth = 4;

// The record number at 1-4 (hexadecimal), when it lies below `count`.
std::optional<int> recordOf(QStringView text, int count)
{
    // A shorter text cannot hold a whole record number, so it is refused rather than parsed in
    // part.
    if (text.size() < RecordWidth)
        return std::nullopt;
    const auto number = Num::hex(text.left(RecordWidth));
    // With count 12 (GroupCount), "000B" gives 11, while "000C" gives 12 and is refused, as is a
    // negative or unparsable number.
    if (!number || *number < 0 || *number >= count)
        return std::nullopt;
    return int(*number);
}

// The digits of a received field: digits padded with "F"; nullopt for any other character.
std::optional<QString> digitsOf(QStringView field)
{
    return FieldCheck::paddedDigits(field);
}

// A hexadecimal field kept as decimal text.
std::optional<QString> decimalOf(QStringView field)
{
    if (!FieldCheck::isHexDigits(field))
        return std::nullopt;
    // The hex-digit check has already run; the parse result is still checked, and a good field
    // such as "1A" becomes the text "26".
    const auto number = Num::hex(field);
    if (!number)
        return std::nullopt;
    return QString::number(*number);
}

std::optional<Value> fitting(Value value, int length)
{
    // The value is dropped rather than cut: eight hexadecimal digits "FFFFFFFF" read as decimal
    // give ten characters, more than the eight kept for AddType.
    if (value.text.size() > length)
        return std::nullopt;
    return value;
}

} // namespace

int groupLength(int field)
{
    // Indexed by GroupField. A field outside 0 … GroupFieldCount - 1 gets 0, so fitting refuses
    // any non-empty text for it.
    static const int lengths[GroupFieldCount] = {2, 2, 4, 1, 8, 2, 4, 8, 4, 4, 4, 1, 200};
    return field >= 0 && field < GroupFieldCount ? lengths[field] : 0;
}

int smartRouteLength(int field)
{
    static const int lengths[SmartRouteFieldCount] = {20, 8, 2, 200};
    return field >= 0 && field < SmartRouteFieldCount ? lengths[field] : 0;
}

int virtualRouteLength(int field)
{
    static const int lengths[VirtualRouteFieldCount] = {20, 2, 200};
    return field >= 0 && field < VirtualRouteFieldCount ? lengths[field] : 0;
}

int groupFieldOfSubCode(int subCode)
{
    // The sub-code order differs from GroupField: sub-code 3 is TrkGroupGrade at field 3, and
    // sub-code 7 is OutType at field 2. StartTimes, SendTimes, GetTimes and GroupInfo have no
    // sub-code, so no message sets them.
    switch (subCode) {
    case 1: return OutNumber;
    case 2: return NumberLen;
    case 3: return TrkGroupGrade;
    case 4: return AddIP;
    case 5: return AddType;
    case 6: return AddTimes;
    case 7: return OutType;
    case 8: return CutNumber;
    case 9: return EqptCall;
    default: return -1;
    }
}

int groupWidth(int subCode)
{
    if (groupFieldOfSubCode(subCode) < 0)
        return -1;
    return subCode == 4 || subCode == 8 ? 8 : 2;
}

std::optional<Value> decodeGroupField(int subCode, QStringView text)
{
    const int field = groupFieldOfSubCode(subCode);
    const auto group = recordOf(text, GroupCount);
    // Both the sub-code and the record number must be valid before the field is looked at.
    if (field < 0 || !group)
        return std::nullopt;
    const QStringView f = text.mid(RecordWidth);
    const int width = groupWidth(subCode);
    // A field shorter than its link width is a broken-off line. For example, sub-code 4 with only
    // "12FF" after the group number is refused.
    if (f.size() < width)
        return std::nullopt;

    // Record and field are fixed at this point; only the text depends on the sub-code below.
    Value value{*group, field, QString()};
    switch (subCode) {
    case 7:
        // A direct office: any field that begins with "F" is kept as "FF".
        if (f.startsWith(QLatin1Char('F')) && FieldCheck::isHexDigits(f.left(width))) {
            value.text = QStringLiteral("FF");
            break;
        }
        // A sub-code 7 field that does not start with "F", or whose width is not all hexadecimal,
        // falls through to the digit handling of sub-codes 1, 4 and 8.
        Q_FALLTHROUGH();
    case 1:
    case 4:
    case 8: {
        const auto digits = digitsOf(f.left(width));
        if (!digits)
            return std::nullopt;
        value.text = *digits;
        break;
    }
    case 5: {
        // The exchange may carry the method in up to eight digits.
        const auto decimal = decimalOf(f.left(8));
        if (!decimal)
            return std::nullopt;
        value.text = *decimal;
        break;
    }
    default: {
        // Sub-codes 2, 3, 6 and 9 land here. For example, "0003" followed by "1A" gives record 3
        // with the text "26".
        const auto decimal = decimalOf(f.left(width));
        if (!decimal)
            return std::nullopt;
        value.text = *decimal;
        break;
    }
    }
    return fitting(value, groupLength(field));
}

int smartRouteWidth(int subCode)
{
    switch (subCode) {
    case 1: return 4;
    case 2: return 8;
    case 3: return 2;
    default: return -1;
    }
}

std::optional<Value> decodeSmartRouteField(int subCode, QStringView text)
{
    const int width = smartRouteWidth(subCode);
    const auto route = recordOf(text, SmartRouteCount);
    if (width < 0 || !route)
        return std::nullopt;
    const QStringView f = text.mid(RecordWidth);
    if (f.size() < width)
        return std::nullopt;
    // Sub-code 3 is the trunk group. The value 255 is stored as an empty text, any other as its
    // decimal text.
    if (subCode == 3) {
        const auto group = Num::hex(f.left(2));
        if (!group)
            return std::nullopt;
        const QString shown = *group == 255 ? QString() : QString::number(*group);
        return fitting(Value{*route, SmartGroup, shown}, smartRouteLength(SmartGroup));
    }
    const int field = subCode == 1 ? SmartNumber : SmartAddNumber;
    // Both digit fields are read over up to RoutePrefixWidth characters, while the width check
    // above required only 4 for sub-code 1.
    const auto digits = digitsOf(f.left(RoutePrefixWidth));
    if (!digits)
        return std::nullopt;
    return fitting(Value{*route, field, *digits}, smartRouteLength(field));
}

std::optional<Value> decodeVirtualRouteField(int subCode, QStringView text)
{
    const auto route = recordOf(text, VirtualRouteCount);
    if (!route)
        return std::nullopt;
    const QStringView f = text.mid(RecordWidth);
    // Sub-code 1 needs the full sixteen characters after the record number. Any sub-code other
    // than 1 and 2 gives nothing.
    if (subCode == 1) {
        if (f.size() < VirtualNumberWidth)
            return std::nullopt;
        const auto digits = digitsOf(f.left(VirtualNumberWidth));
        if (!digits)
            return std::nullopt;
        return fitting(Value{*route, VirtualNumber, *digits}, virtualRouteLength(VirtualNumber));
    }
    if (subCode == 2) {
        if (f.size() < 2)
            return std::nullopt;
        const auto trunk = Num::hex(f.left(2));
        if (!trunk)
            return std::nullopt;
        const QString shown = *trunk == 255 ? QString() : QString::number(*trunk);
        return fitting(Value{*route, VirtualTrunk, shown}, virtualRouteLength(VirtualTrunk));
    }
    return std::nullopt;
}

std::optional<DirectionChange> decodeDirection(QStringView d)
{
    // An empty text carries no change at all.
    if (d.isEmpty())
        return std::nullopt;
    // An "F" in the first position clears every entry, whatever follows it.
    if (d.front() == QLatin1Char('F'))
        return DirectionChange{DirectionChange::Kind::ClearAll, -1, QString()};
    if (d.size() < 3)
        return std::nullopt;
    const auto entry = Num::hex(d.left(2));
    if (!entry || *entry < 0 || *entry >= DirectionCount)
        return std::nullopt;
    // "05F" empties entry 5. "0501234FFF" sets entry 5 to the digits before the first "F" of the
    // next eight characters, which gives "01234".
    if (d.at(2) == QLatin1Char('F'))
        return DirectionChange{DirectionChange::Kind::Set, int(*entry), QString()};
    if (d.size() < 2 + DirectionWidth)
        return std::nullopt; // cut short: the prefix would lose digits
    const auto digits = digitsOf(d.mid(2, DirectionWidth));
    if (!digits)
        return std::nullopt;
    return DirectionChange{DirectionChange::Kind::Set, int(*entry), *digits};
}

DirectionShown showDirection(const QString &text)
{
    // "021234" gives the route "2" (toInt drops the leading zero) and the prefix "1234". A text
    // whose first two characters are not both digits shows as two empty parts.
    const QString route = text.left(2);
    if (!isDigits(route))
        return {};
    return {QString::number(route.toInt()), text.mid(2, DirectionPrefixLength).trimmed()};
}

bool isDigits(const QString &text, int maxLength)
{
    // An empty text is never digits. A positive maxLength also bounds the length, so "123" with
    // maxLength 2 fails.
    if (text.isEmpty() || (maxLength > 0 && text.size() > maxLength))
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString fillF(const QString &text, int width)
{
    // leftJustified leaves a longer text as it is, so callers check the length before filling.
    return text.leftJustified(width, QLatin1Char('F'));
}

QString readGroupsCommand()
{
    return QStringLiteral("CC44*00*FF");
}

QString readSmartRoutesCommand()
{
    return QStringLiteral("CC40*03*FF");
}

QString readVirtualRoutesCommand()
{
    return QStringLiteral("55*FF");
}

QString readDirectionsCommand()
{
    return QStringLiteral("57FF");
}

QString clearDirectionsCommand()
{
    return QStringLiteral("56FFFF");
}

QString smartRouteCommand(int column, int route, const QString &value)
{
    // Column 2, route 5 and "12FFFFFF" give "48*02*0005*12FFFFFF".
    return QStringLiteral("48*") + Num::dec2(column) + u'*' + Num::hex4(route) + u'*' + value;
}

QString virtualRouteCommand(int column, int route, const QString &value)
{
    return QStringLiteral("55*") + Num::dec2(column) + u'*' + Num::hex4(route) + u'*' + value;
}

QString directionCommand(int entry, const QString &value)
{
    return QStringLiteral("56*") + Num::hex2(entry) + u'*' + value;
}

QString groupWriteCommand(int subCode, int group, const QString &value)
{
    return QStringLiteral("45*") + Num::dec2(subCode) + u'*' + Num::hex4(group) + u'*' + value;
}

QString groupReadCommand(int subCode, int first, int last)
{
    // Sub-code 3 over groups 0 to 11 gives "4603" + "0000" + "000B", run together with no
    // separators.
    return QStringLiteral("46") + Num::dec2(subCode) + Num::hex4(first) + Num::hex4(last);
}

} // namespace RoutingCodec
