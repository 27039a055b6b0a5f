/*
 * Turns a confirmed trunk-group batch selection into a plan of link commands. plan checks the
 * group range, then the ticked fields (only those fieldInfo marks selectable), and builds either
 * one group read per field or one group write per field and group. For a write, the value comes
 * from setValue in mode 2, computed and checked once for the whole range, or from pcValue in mode
 * 1, read per group through the valueOf callback. The helpers in the anonymous namespace turn
 * stored texts into hex and check one-digit entries.
 */
#include "params/routing/TrkGroupBatch.h"

#include "core/AppInfo.h"
#include "core/TextHelpers.h"
#include "params/routing/RoutingCodec.h"

#include <optional>

namespace TrkGroupBatch {

namespace {

using RoutingCodec::fillF;
using RoutingCodec::isDigits;

// A stored number as "%2.2x" ("%4.4x" for four digits); the fallback when the text is not
// a number.
QString storedHex(const QString &text, int digits, const QString &fallback)
{
    // Stored texts may carry blanks around them; anything isDigits rejects with a limit of 9 takes
    // the field's fallback instead of converting, so "12" gives hex2(12) while "" or "1a" gives
    // the fallback.
    const QString t = text.trimmed();
    if (!isDigits(t, 9))
        return fallback;
    const qint64 n = t.toLongLong();
    return digits == 4 ? Num::hex4(n) : Num::hex2(n);
}

QString choiceHex(const Entry &entry, int count, int offset = 0)
{
    // The choice is clamped into 0..count-1, so typed text (choice -1) acts as the first item. For
    // Grade, choice 2 ("3") plus offset 1 gives hex2(3), and choice -1 gives hex2(1).
    return Num::hex2(qBound(0, entry.choice, count - 1) + offset);
}

// One digit followed by "F"; "0F" for an empty entry.
std::optional<QString> oneDigit(const QString &text)
{
    // An empty entry is not an error: it sends "0F". A single digit such as "5" sends "5F".
    if (text.isEmpty())
        return QStringLiteral("0F");
    if (!isDigits(text, 1))
        return std::nullopt;
    return text + QLatin1Char('F');
}

} // namespace

// The fields are caption, shown, selectable, choices, editable, maxLength. Only Spare is not
// selectable, so plan drops its tick. An unknown field number gets a default FieldInfo with an
// empty caption.
FieldInfo fieldInfo(int field)
{
    switch (field) {
    case Spare: return {QStringLiteral("备用参数"), false, false, {}, false, 0};
    case OfficeCode: return {QStringLiteral("出局局号"), true, true, {}, true, 1};
    case NumberLength: return {QStringLiteral("号长"), false, true, {}, false, 0};
    case Grade:
        return {QStringLiteral("等级"), false, true,
                {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                 QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")},
                false, 0};
    case AddIP: return {QStringLiteral("IP加发"), true, true, {}, true, RoutingCodec::RoutePrefixWidth};
    case AddType: return {QStringLiteral("加发方式"), true, true, {QStringLiteral("不加发"), QStringLiteral("全加发")}, false, 0};
    case AddTimes: return {QStringLiteral("加发间隔"), false, true, {}, true, 0};
    case OutType: return {QStringLiteral("出局方式"), true, true, {QStringLiteral("直局"), QStringLiteral("间接局")}, true, 0};
    case CutNumber: return {QStringLiteral("扣发号码"), false, true, {}, false, 0};
    case EqptCall: return {QStringLiteral("是否等位"), true, true, {QStringLiteral("不等位"), QStringLiteral("等位")}, false, 0};
    default: return {};
    }
}

QString pcValue(int field, int group, const ValueOf &valueOf)
{
    namespace C = RoutingCodec;
    switch (field) {
    case OfficeCode: {
        // Sent as the digits it holds, as the trunk batch sends a trunk's office code.
        const QString code = valueOf(group, C::OutNumber).trimmed();
        // Only the first two characters are sent, filled to width 2 by fillF.
        return code.isEmpty() ? QStringLiteral("0F") : fillF(code.left(2), 2);
    }
    // Each storedHex case has its own fallback for a value that is not a number: "01" for length
    // and grade, "00" for the two-choice fields, "0000" for the four-digit interval.
    case NumberLength: return storedHex(valueOf(group, C::NumberLen), 2, QStringLiteral("01"));
    case Grade: return storedHex(valueOf(group, C::TrkGroupGrade), 2, QStringLiteral("01"));
    case AddIP: return fillF(valueOf(group, C::AddIP).trimmed(), C::RoutePrefixWidth);
    case AddType: return storedHex(valueOf(group, C::AddType), 2, QStringLiteral("00"));
    case AddTimes: return storedHex(valueOf(group, C::AddTimes), 4, QStringLiteral("0000"));
    case OutType: {
        const QString type = valueOf(group, C::OutType).trimmed();
        // An empty type sends "FF", the same as "直局" in setValue. Otherwise the first character is
        // sent followed by "F", e.g. "3" gives "3F".
        return type.isEmpty() ? QStringLiteral("FF") : type.left(1) + QLatin1Char('F');
    }
    case EqptCall: return storedHex(valueOf(group, C::EqptCall), 2, QStringLiteral("00"));
    default: return QString();
    }
}

QString setValue(int field, const Entry &entry, bool *bad)
{
    *bad = false;
    const QString text = entry.text.trimmed();
    switch (field) {
    case OfficeCode: {
        const auto value = oneDigit(text);
        *bad = !value;
        return value.value_or(QString());
    }
    // The entry is not read: mode 2 always sends length "01".
    case NumberLength: return QStringLiteral("01");
    case Grade: return choiceHex(entry, 8, 1);
    case AddIP:
        // An empty IP prefix is allowed and goes through fillF. Non-empty text must pass isDigits
        // within RoutePrefixWidth characters.
        if (!text.isEmpty() && !isDigits(text, RoutingCodec::RoutePrefixWidth)) {
            *bad = true;
            return QString();
        }
        return fillF(text, RoutingCodec::RoutePrefixWidth);
    case AddType: return choiceHex(entry, 2);
    case AddTimes: {
        const QString two = text.left(2);
        // A bad interval is not refused. When the first two characters are not digits, or are
        // above 100, "00" is sent.
        if (!isDigits(two) || two.toInt() > 100)
            return QStringLiteral("00");
        const QString three = text.left(3);
        // Three leading digits win over two, capped at 255: "150" gives hex2(150), "99x" gives
        // hex2(99), "999" gives hex2(255).
        return Num::hex2(qMin(isDigits(three) ? three.toInt() : two.toInt(), 255));
    }
    case OutType: {
        if (text.isEmpty() || text == QStringLiteral("直局"))
            return QStringLiteral("FF");
        if (!isDigits(text, 1)) {
            *bad = true; // "间接局" included: it names no office code
            return QString();
        }
        return text + QLatin1Char('F');
    }
    case EqptCall: return choiceHex(entry, 2);
    default: return QString();
    }
}

BatchPlan plan(const Selection &selection, const ValueOf &valueOf)
{
    const int first = selection.first;
    const int last = selection.last;
    // The range is checked before anything else, so a bad range is reported even when no field is
    // ticked.
    if (first < 0 || last > GroupCount - 1 || last < first)
        return BatchPlan::refuse(QStringLiteral("起始和结束物理地址输入错误！"), AppInfo::title(), true);

    QList<int> ticked;
    for (int f = 0; f < FieldCount; ++f) {
        if (selection.fields[size_t(f)].ticked && fieldInfo(f).selectable)
            ticked.append(f);
    }
    if (ticked.isEmpty())
        return BatchPlan::refuse(QStringLiteral("没有选择要操作的项目！"), QStringLiteral("OK"));

    BatchPlan p;
    if (selection.mode == Mode::Read) {
        p.kind = BatchPlan::Kind::Read;
        // Spare and CutNumber are skipped here but still count as ticked. Ticking only CutNumber
        // therefore yields an empty read plan rather than a refusal.
        for (int f : ticked) {
            if (f != Spare && f != CutNumber)
                p.commands.append(RoutingCodec::groupReadCommand(f, first, last));
        }
        return p;
    }

    p.kind = BatchPlan::Kind::Write;
    for (int f : ticked) {
        if (f == Spare || f == CutNumber)
            continue;
        QString set;
        // The value is computed once per field before the group loop. The first bad entry returns
        // a refusal that replaces the whole plan, dropping commands already built for earlier
        // fields.
        if (selection.mode == Mode::SetData) {
            bool bad = false;
            set = setValue(f, selection.fields[size_t(f)], &bad);
            if (bad)
                return BatchPlan::refuse(fieldInfo(f).caption + QStringLiteral("输入错误，请重新输入！"), AppInfo::title());
        }
        for (int g = first; g <= last; ++g) {
            const QString value = selection.mode == Mode::SetData ? set : pcValue(f, g, valueOf);
            p.commands.append(RoutingCodec::groupWriteCommand(f, g, value));
        }
    }
    return p;
}

} // namespace TrkGroupBatch
