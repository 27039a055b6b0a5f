/*
 * Holds the trunk batch rules as data and pure functions. A fixed table lists the 24 fields, each
 * with a selector list. pcValue turns a record's field into the hex text that mode 1 sends, and
 * setValue turns a selector into the value mode 2 sends. plan checks the range, keeps the ticks of
 * fields that have a sub-code, and then emits either one read command per field or one write
 * command per field and trunk. A write plan stops at the first selector that cannot be encoded.
 */
#include "params/trunks/TrkBatch.h"

#include "core/AppInfo.h"
#include "core/TextHelpers.h"
#include "params/ExtensionDirectory.h"
#include "params/trunks/TrkCodec.h"
#include "params/trunks/TrkFields.h"

namespace TrkBatch {

namespace {

// A field's position in this table is the index that choices, pcValue and setValue switch on, so
// the three must stay in step with it. The spare last entry has sub-code -1 and no key, so plan
// drops any tick on it.
const Field kFields[FieldCount] = {
    {u"中继组号", 9, "TrkGroup", true},
    {u"中继开关", 3, "OnOff", false},
    {u"中继局号", 8, "OutNumber", true},
    {u"出局方式", 10, "OutType", true},
    {u"计费方式", 4, "TrkFee", false},
    {u"发码方式", 5, "SendType", false},
    {u"群呼分机", 13, "TrkGroupCall", false},
    {u"直拨遇忙", 15, "TrkBusyCall", false},
    {u"转接遇忙", 14, "TrkConnectBusyCall", false},
    {u"日服方式", 18, "TrkDayConnect", false},
    {u"夜服方式", 19, "TrkNightConnect", false},
    {u"日服总机", 11, "TrkInside1", true},
    {u"夜服总机", 12, "TrkInside2", true},
    {u"来电显示", 20, "TrkShowCall", false},
    {u"外呼回应", 1, "TrkInCall", false},
    {u"IP加发", 21, "AddIP", false},
    {u"IP加发方式", 22, "AddType", false},
    {u"是否等位", 23, "EqptCall", false},
    {u"计费开关", 24, "TrkWay", false},
    {u"通话保留", 25, "TrkConnect", false},
    {u"局向路由", 26, "TrkAutoWay", false},
    {u"连选号码", 27, "TrkOutLinkNumber", true},
    {u"中继类别", 2, "TrkType", false},
    {u"备用", -1, nullptr, false},
};

QStringList numbers(int last)
{
    QStringList list;
    // Inclusive of last: numbers(3) gives "0", "1", "2", "3".
    for (int n = 0; n <= last; ++n)
        list << QString::number(n);
    return list;
}

// "%2.2X" of a number that fits a byte; the fallback otherwise.
QString byteOr(int value, const QString &fallback = QStringLiteral("00"))
{
    // For example, 10 gives "0A", while 300 or -1 gives the fallback.
    return (value >= 0 && value <= 0xFF) ? Num::hex2(value) : fallback;
}

// A stored text read as a number, "%2.2X"; "00" when it is not a number.
QString textByte(const QString &text)
{
    const auto n = Num::dec(QStringView(text).trimmed());
    // " 12 " gives "0C"; "abc" or "300" gives "00".
    return (n && *n >= 0 && *n <= 0xFF) ? Num::hex2(*n) : QStringLiteral("00");
}

QString onOff(bool on)
{
    return on ? QStringLiteral("01") : QStringLiteral("00");
}

QString operatorValue(int physical)
{
    // Values outside 0-0xFFFF, for example negative ones, give eight F characters.
    return (physical >= 0 && physical <= 0xFFFF) ? Num::hex4(physical) : QStringLiteral("FFFFFFFF");
}

struct SetValue
{
    QString value;
    QString error; // the refusal of the whole batch
};

SetValue setValue(const Tick &tick, const TrkEdit::Extensions &extensions)
{
    const QString text = tick.text.trimmed();
    switch (tick.field) {
    case 0:
        // Field 0 accepts one or two digits up to 11: "7" gives "07", and "12" refuses the batch.
        if (!TrkCodec::isDigits(text, 2) || text.toInt() > 11)
            return {QString(), QStringLiteral("中继组输入错误！")};
        return {Num::hex2(text.toInt()), QString()};
    case 2:
        if (!TrkCodec::isDigits(text, 2))
            return {QString(), QStringLiteral("出局号码输入错误，请重新输入！")};
        // Field 2 pads one or two digits with F: "5" gives "5F".
        return {TrkCodec::fillF(text, 2), QString()};
    case 3:
        // "直局", or anything that is not an office code, clears the indirect office.
        return {TrkCodec::isDigits(text, 2) ? TrkCodec::fillF(text, 2) : QStringLiteral("FF"), QString()};
    // Fields 6, 15 and 21 ignore the selector and always send F characters of their width: 20, 8
    // and 16.
    case 6: return {QString(20, QLatin1Char('F')), QString()};
    case 11:
    case 12: {
        // The operator's flexible number becomes a physical number; it is refused when there is no
        // directory, the text is empty, or the result falls outside 0 to count - 1.
        const int p = (extensions.directory && !text.isEmpty()) ? extensions.directory->findByFlexible(text) : -1;
        if (p < 0 || p >= extensions.count)
            return {QString(), QStringLiteral("分机号码输入错误！")};
        return {Num::hex4(p), QString()};
    }
    case 15: return {QString(8, QLatin1Char('F')), QString()};
    case 21: return {QString(16, QLatin1Char('F')), QString()};
    default:
        // The other fields send the chosen item's index as two hex digits: the third item gives
        // "02". Typed text that matches no item (choice -1) refuses the batch.
        if (tick.choice < 0 || tick.choice >= choices(tick.field).size())
            return {QString(), QStringLiteral("没有选择要操作的项目！")};
        return {Num::hex2(tick.choice), QString()};
    }
}

} // namespace

const Field &field(int index)
{
    // The index is clamped, so an out-of-range index returns the first or the spare last entry and
    // never reads past the array.
    return kFields[qBound(0, index, FieldCount - 1)];
}

QStringList choices(int index)
{
    // Item 0 is the off state, so the index encoding in setValue sends "00" for off and "01" for
    // on.
    const QStringList off = {QStringLiteral("关"), QStringLiteral("开")};
    switch (index) {
    case 0: return numbers(11);
    case 1: return off;
    case 2: return numbers(99);
    // The leading item shifts the numbers by one, but field 3 is encoded from its text in
    // setValue, not from its index.
    case 3: return QStringList{QStringLiteral("直局")} + numbers(99);
    case 4: return {QStringLiteral("延时"), QStringLiteral("反极"), QStringLiteral("智能"), QStringLiteral("混合")};
    case 5: return {QStringLiteral("脉冲"), QStringLiteral("音频"), QStringLiteral("综合"), QStringLiteral("不发")};
    case 6: return {QStringLiteral("清除设定")};
    case 7: return {QStringLiteral("送忙音"), QStringLiteral("转总机"), QStringLiteral("允许重拨")};
    case 8: return {QStringLiteral("送忙音"), QStringLiteral("返回")};
    case 9:
    case 10:
        return {QStringLiteral("直拨"), QStringLiteral("转接"), QStringLiteral("群呼"), QStringLiteral("排队"),
                QStringLiteral("抢答")};
    case 11:
    case 12: return {QStringLiteral("9000")};
    case 13: return off;
    case 14: return {QStringLiteral("听音乐"), QStringLiteral("回铃音")};
    case 15: return {QStringLiteral("清除设定")};
    case 16: return {QStringLiteral("不加发"), QStringLiteral("全加发")};
    case 17: return {QStringLiteral("不等位"), QStringLiteral("等位")};
    case 18:
    case 19: return off;
    case 20: return numbers(3);
    // A single empty item; setValue ignores its text.
    case 21: return {QString()};
    case 22: return {QStringLiteral("环路中继"), QStringLiteral("无线中继")};
    default: return {};
    }
}

QString pcValue(int index, const TrkRecord &r)
{
    switch (index) {
    case 0: return byteOr(r.trkGroup);
    case 1: return onOff(r.onOff);
    // An empty office number gives "0F"; otherwise it is padded with F to two characters.
    case 2: return r.outNumber.isEmpty() ? QStringLiteral("0F") : TrkCodec::fillF(r.outNumber, 2);
    case 3: return TrkCodec::fillF(r.outType.trimmed(), 2);
    case 4: return byteOr(r.trkFee);
    case 5: return byteOr(r.sendType);
    case 6: return TrkCodec::fillF(r.groupCall, 20);
    case 7: return byteOr(r.busyCall);
    case 8: return byteOr(r.connectBusyCall);
    case 9: return byteOr(r.dayConnect);
    case 10: return byteOr(r.nightConnect);
    case 11: return operatorValue(r.inside1);
    case 12: return operatorValue(r.inside2);
    case 13: return onOff(r.showCall);
    case 14: return byteOr(r.inCall);
    case 15: return TrkCodec::fillF(r.addIP, 8);
    case 16: return textByte(r.addType);
    case 17: return textByte(r.eqptCall);
    case 18: return textByte(r.feeSwitch);
    case 19: return textByte(r.callKeep);
    case 20: return textByte(r.autoWay);
    case 21: return TrkCodec::fillF(r.outLinkNumber, 16);
    // Empty when the type is unknown; plan then skips this trunk for the field and leaves no mark.
    case 22: return r.typeKnown() ? byteOr(r.trkType) : QString();
    default: return QString();
    }
}

BatchPlan plan(const Selection &selection, int trunkCount, const RecordOf &records,
               const TrkEdit::Extensions &extensions)
{
    // The trunk count is clamped to 1 to Trk::Records, so count - 1 is never negative: a count of
    // 0 allows trunk 0 only.
    const int count = qBound(1, trunkCount, Trk::Records);
    if (selection.first < 0 || selection.last < selection.first || selection.last > count - 1)
        return BatchPlan::refuse(QStringLiteral("起始和结束物理地址输入错误！"), AppInfo::title(), true);
    QList<Tick> ticks;
    for (const Tick &t : selection.ticks) {
        // Ticks with an invalid index or no sub-code are dropped before the empty check.
        if (t.field >= 0 && t.field < FieldCount && field(t.field).subCode > 0)
            ticks.append(t);
    }
    if (ticks.isEmpty())
        return BatchPlan::refuse(QStringLiteral("没有选择要操作的项目！"), QStringLiteral("OK"));

    BatchPlan p;
    if (selection.mode == Read) {
        p.kind = BatchPlan::Kind::Read;
        // A read needs one command per field covering the whole range; every trunk in that range
        // is still marked in the field's column.
        for (const Tick &t : ticks) {
            const Field &f = field(t.field);
            const int column = TrkGrid::columnOfKey(QLatin1String(f.key));
            p.commands.append(TrkCodec::readCommand(f.subCode, selection.first, selection.last));
            for (int trunk = selection.first; trunk <= selection.last; ++trunk)
                p.marks.append({trunk, column});
        }
        return p;
    }

    p.kind = BatchPlan::Kind::Write;
    for (const Tick &t : ticks) {
        const Field &f = field(t.field);
        const int column = TrkGrid::columnOfKey(QLatin1String(f.key));
        QString chosen;
        // The selector value is computed once per field, before the trunk loop. The first error
        // refuses the whole batch and discards any commands already built.
        if (selection.mode == SetData) {
            const SetValue v = setValue(t, extensions);
            if (!v.error.isEmpty())
                return BatchPlan::refuse(v.error, AppInfo::title());
            chosen = v.value;
        }
        for (int trunk = selection.first; trunk <= selection.last; ++trunk) {
            // Mode 1 takes each trunk's own record, so the values may differ from trunk to trunk.
            const QString value = selection.mode == SetData ? chosen : pcValue(t.field, records(trunk));
            // An empty value queues nothing and leaves no mark for this trunk.
            if (value.isEmpty())
                continue;
            p.commands.append(TrkCodec::writeCommand(f.subCode, trunk, value));
            p.marks.append({trunk, column});
        }
    }
    return p;
}

} // namespace TrkBatch
