/*
 * Plans batch reads and writes of extension fields over a range of physical addresses. A fixed
 * table describes each box of the window: its caption, batch code, record column, whether it may
 * be ticked, and the selector that supplies its value. batchCode, boxOfCode, readField and
 * writeField translate between box index, batch code and field number. plan checks the range and
 * the ticked boxes. It then queues one read command per field, or composes per-extension write
 * commands either from the stored record (PcData) or from the selector entries (SetData), and
 * collects skip reasons, row marks and the separate cumulative-deposit change.
 */
#include "params/extensions/ExtBatch.h"

#include "core/TextHelpers.h"
#include "params/ExtensionDirectory.h"
#include "params/extensions/ExtCodec.h"

#include <optional>

namespace ExtBatch {

namespace {

using S = Selector;
using namespace Ext;

// Boxes in the window's order; the batch code of box k is batchCode(k).
const Box kBoxes[BoxCount] = {
    {u"分机弹编", 0, Code, true, S::Flexible},
    {u"启用AB等级", 2, ABGradeIn, true, S::Switch},
    {u"等级A", 3, GradeA, true, S::Grade},
    {u"等级B", 4, GradeB, true, S::Grade},
    {u"分机属性", 5, Type, true, S::Attribute},
    {u"组号", 6, Dept, true, S::Group16},
    {u"来显开关", 7, ShowCall, true, S::Switch},
    {u"本地网权", 8, GradeLand, true, S::Switch},
    {u"一般特许权", 9, GradeCommOnly, true, S::Switch},
    {u"长途特许权", 10, GradeDDD, true, S::Switch},
    {u"特服电话权", 11, GradeSever, true, S::Switch},
    {u"来话转接权", 12, CallInTrans, true, S::Switch},
    {u"全局代挂权", 13, CallOut, true, S::Switch},
    {u"通话限时", 14, CallLimit, true, S::NoLimit},
    {u"外线呼入权", 15, Calln, true, S::Switch},
    {u"密码等级", 16, PassGrade, true, S::Grade},
    {u"密码", 17, Pass, true, S::ClearPassword},
    {u"叫醒时间", 18, WakeTime, true, S::WakeTime},
    {u"叫醒次数", 19, WakeType, true, S::WakeCount},
    {u"排队开关", 20, Line, true, S::Switch},
    {u"排队标志", 21, LineInfo, true, S::Switch},
    {u"热线方式", 22, HotType, true, S::Target},
    {u"遇忙转移", 23, BusyCall, true, S::Target},
    {u"离位转移", 24, LeaveCall, true, S::Target},
    {u"久呼转移", 25, LongCall, true, S::Target},
    {u"转接回收权", 26, GetTrans, true, S::Switch},
    {u"来话催挂开关", 27, InCallHint, true, S::Switch},
    {u"免打扰方式", 28, NoFaze, true, S::NoFaze},
    {u"外线保留", 29, InsideSave, false, S::Switch},
    {u"广播权", 30, ZoomOut, true, S::Switch},
    {u"允许被广播权", 31, StrongInto, true, S::Switch},
    {u"强插强拆等级", 32, InGrade, false, S::Grade},
    {u"追查来话开关", 33, LookInCall, true, S::Switch},
    {u"中继组号", 34, TrkGroup, true, S::Group12},
    {u"连选组号", 35, UniGroup, false, S::Nothing},
    {u"连选总机", 36, UniChief, true, S::Switch},
    {u"报话费开关", 37, BillReport, true, S::Switch},
    {u"全局代接权", 38, AgentAll, true, S::Switch},
    {u"转接方式", 39, TransBack, true, S::Transfer},
    {u"留言标志", 40, SayInfo, false, S::Switch},
    {u"月租费", 41, Rent, true, S::Fee},
    {u"来电显示费", 42, ShowIdFee, true, S::Fee},
    {u"押金方式", 43, CreType, true, S::Switch},
    {u"押金等级", 44, CreGrade, false, S::Grade},
    {u"累计押金", 45, Fore, true, S::Amount},
    {u"押金余额", 46, Fore, true, S::Amount},
    {u"分机计费开关", 47, Fee, true, S::Switch},
    {u"监听权", 48, Listen, true, S::Switch},
    {u"监听开关", 49, ListenIn, true, S::Switch},
    {u"呼叫保护", 50, CallProtect, true, S::Switch},
    {u"抢答开关", 1, CallRob, true, S::Switch},
    {u"反极用户", 51, ExtPoleSwitch, true, S::Switch},
};

// Limits are in cents; setValue clamps a balance of 1500.00 to 99900, that is 999.00.
constexpr qint64 MaxBalanceCents = 99900;     // "押金余额" is held within -999 ... 999
constexpr qint64 MaxCumulativeCents = 100000; // "累计押金" within -1000 ... 1000
constexpr int MaxFlexibleDigits = 7;

// A whole number of decimal digits only (no sign): what the entries take as a number.
std::optional<qint64> wholeNumber(const QString &text)
{
    // The length cap of 18 digits keeps the value inside qint64 before Num::dec parses it.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 18)
        return std::nullopt;
    for (QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return Num::dec(t);
}

// "%2.2x" of a stored number; the fallback (-1: none) when the text is not a whole number.
// A number outside 0-255 does not fit the field.
std::optional<QString> storedByte(const QString &text, int fallback)
{
    // Num::dec is used directly rather than wholeNumber, so a signed number parses and is then
    // rejected by the range check below; for example "300" gives nullopt, and unparsable text
    // gives hex2(fallback).
    const auto n = Num::dec(text.trimmed());
    if (!n)
        return fallback < 0 ? std::nullopt : std::optional<QString>(Num::hex2(fallback));
    if (*n < 0 || *n > 255)
        return std::nullopt;
    return Num::hex2(*n);
}

bool isTargetText(const QString &t)
{
    // The text must have exactly four characters and begin with A, B, C or F; anything else is
    // replaced by noTarget by the callers.
    return t.size() == 4 && QStringLiteral("ABCF").contains(t.at(0));
}

// Sign, whole units and hundredths of an amount: "SS*UUUU*HH"; nullopt beyond FFFF units.
std::optional<QString> depositValue(qint64 cents, bool plus)
{
    // The sign travels separately in the "00"/"01" prefix, so only the magnitude is split; 12345
    // cents with plus gives "00*" + hex4(123) + "*" + hex2(45).
    const qint64 magnitude = cents < 0 ? -cents : cents;
    if (magnitude / 100 > 0xFFFF)
        return std::nullopt;
    return QString(plus ? QStringLiteral("00") : QStringLiteral("01")) + QLatin1Char('*') + Num::hex4(magnitude / 100)
           + QLatin1Char('*') + Num::hex2(magnitude % 100);
}

QStringList callLimitCommands(int physical, const QString &sixteen)
{
    QStringList out;
    // Each slot k is read from hexadecimal characters 2k and 2k+1, so slot 3 uses characters 6 and
    // 7; an unparsable pair sends 0. The result always holds eight commands, one per slot.
    for (int slot = 0; slot < 8; ++slot)
        out.append(ExtCodec::callLimitSlotCommand(physical, slot, int(Num::hex(QStringView(sixteen).mid(2 * slot, 2)).value_or(0))));
    return out;
}

// What a field composes for one extension: the commands (none: nothing for this
// extension), or Stop: nothing for this and the following extensions.
struct Composed
{
    QStringList commands;
    bool stop = false;
};

Composed single(int code, int physical, const std::optional<QString> &value)
{
    // A missing value means nothing is queued for this extension, and the following extensions are
    // still tried, because stop stays false.
    if (!value)
        return {};
    // Uses writeField, so the field number can differ from the batch code, for example 46 is
    // written as field 45.
    return {QStringList{ExtCodec::writeCommand(writeField(code), physical, *value)}, false};
}

// Mode 1: the value from the stored record.
Composed pcValue(int code, int p, const ExtRecord &r)
{
    switch (code) {
    case 0: {
        // Up to eight digits are padded with F to eight characters, so "8001" becomes "8001FFFF"
        // and an empty code becomes all F.
        const QString t = r[Code].trimmed();
        if (t.size() > 8 || (!t.isEmpty() && !wholeNumber(t)))
            return {}; // does not fit the 8 characters of the field
        return single(code, p, t.leftJustified(8, QLatin1Char('F')));
    }
    // These switches send "01" or "00" from the on state of the box's column in the record.
    case 1: case 47: case 48: case 49: case 50: {
        const Column c = box(boxOfCode(code)).column;
        return single(code, p, r.isOn(c) ? QStringLiteral("01") : QStringLiteral("00"));
    }
    case 2: case 20: case 21: case 27: case 30: case 31: case 34: case 36: case 37: case 38: case 39: case 41: case 42:
        // The number passed to storedByte is the byte sent when the stored text is not a number;
        // -1 in the group below sends nothing in that case.
        return single(code, p, storedByte(r[box(boxOfCode(code)).column], 0));
    case 26: case 33:
        return single(code, p, storedByte(r[box(boxOfCode(code)).column], 1));
    case 3: case 4:
        return single(code, p, storedByte(r[box(boxOfCode(code)).column], 5));
    case 28:
        return single(code, p, storedByte(r[NoFaze], 3));
    case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 15: case 16:
        return single(code, p, storedByte(r[box(boxOfCode(code)).column], -1));
    case 14: {
        const QString limits = r[CallLimit].trimmed();
        // The record must hold sixteen hexadecimal characters, checked as two halves of eight,
        // before the eight slot commands are built.
        if (limits.size() != 16 || !Num::hex(QStringView(limits).left(8)) || !Num::hex(QStringView(limits).mid(8)))
            return {};
        return {callLimitCommands(p, limits), false};
    }
    case 17: {
        // The stored password is cut at its first F; the remaining up to four digits are padded
        // back with F, so "12" goes out as "12FF".
        const QString digits = CutAtF(r[Pass].trimmed());
        if (digits.size() > 4 || (!digits.isEmpty() && !wholeNumber(digits)))
            return {};
        return single(code, p, digits.leftJustified(4, QLatin1Char('F')));
    }
    case 18: {
        const QString time = r[WakeTime].trimmed();
        // A blank time or one that starts with F clears the wake-up; otherwise time "0730" with
        // count "03" goes out as "07*30*03".
        if (time.isEmpty() || time.startsWith(QLatin1Char('F')))
            return single(code, p, QStringLiteral("FF*FF*FF"));
        const QString count = r[WakeType].trimmed();
        if (time.size() != 4 || count.size() != 2 || !Num::hex(time) || !Num::hex(count))
            return {};
        return single(code, p, time.left(2) + QLatin1Char('*') + time.mid(2, 2) + QLatin1Char('*') + count);
    }
    case 22: {
        const QString t = r[HotType].trimmed();
        return single(code, p, isTargetText(t) ? t : ExtCodec::noTarget());
    }
    case 23: case 24: case 25: {
        const QString t = r[box(boxOfCode(code)).column].trimmed();
        // An outside transfer group is held as "B" + its number 1-4; it travels as
        // "B" + the number - 1 in three hexadecimal digits.
        if (t.size() >= 2 && t.at(0) == QLatin1Char('B')) {
            const auto g = wholeNumber(t.mid(1));
            if (g && *g >= 1 && *g <= 4)
                return single(code, p, ExtCodec::outsideGroupTarget(int(*g)));
        }
        // A stored target shorter than four characters is padded with F before the format check.
        const QString padded = t.leftJustified(4, QLatin1Char('F'));
        return single(code, p, isTargetText(padded) ? padded : ExtCodec::noTarget());
    }
    case 43:
        // The deposit mode sends "FF" when the stored text begins with F, and "00" for anything
        // else.
        return single(code, p, r[CreType].startsWith(QLatin1Char('F')) ? QStringLiteral("FF") : QStringLiteral("00"));
    case 46: {
        // An unreadable balance is sent as zero with the "00" sign; otherwise depositValue
        // receives the positive flag only for amounts above zero.
        const auto cents = ExtCodec::centsOf(r[Fore]);
        if (!cents)
            return single(code, p, QStringLiteral("00*0000*00"));
        return single(code, p, depositValue(*cents, *cents > 0));
    }
    case 51:
        return single(code, p, r[ExtPoleSwitch] == QLatin1String("1") ? QStringLiteral("01") : QStringLiteral("00"));
    // Wake count travels inside the wake-time command of code 18, and the cumulative deposit is
    // handled by plan apart from the commands.
    default: // 19 and 45 send nothing
        return {};
    }
}

// Mode 2: the value from the selector (the same for every extension but the flexible
// number, which counts up from the first).
Composed setValue(int code, int p, const Selection &s, const ExtensionDirectory &directory)
{
    // The box is found from the code, and its entry is taken from the selection at the same index.
    const Box &b = box(boxOfCode(code));
    const Entry &e = s.boxes[size_t(boxOfCode(code))];
    const SelectorInfo info = selectorInfo(b.selector);
    // A fixed-choice selector whose choice index is out of range sends nothing for this extension.
    if (!info.editable && !info.choices.isEmpty() && (e.choice < 0 || e.choice >= info.choices.size()))
        return {};
    switch (b.selector) {
    case S::Switch:
        // The deposit switch is inverted relative to the other switches: choice 1 sends "00" and
        // choice 0 sends "FF".
        if (code == 43) // "开": deposit on (00); "关": off (FF)
            return single(code, p, e.choice == 1 ? QStringLiteral("00") : QStringLiteral("FF"));
        // Other switches send the choice index itself, 0 for "关" and 1 for "开".
        return single(code, p, Num::hex2(e.choice));
    case S::Grade:
        // Grade choices are listed from 1, so index 0 sends grade 1 as hex2(1).
        return single(code, p, Num::hex2(e.choice + 1));
    case S::Attribute: case S::Group16: case S::Group12: case S::NoFaze: case S::Transfer:
        return single(code, p, Num::hex2(e.choice));
    case S::NoLimit:
        // "全部不限" writes 0 to all eight slots through the same per-slot commands as mode 1.
        return {callLimitCommands(p, QStringLiteral("0000000000000000")), false};
    case S::ClearPassword:
        return single(code, p, QStringLiteral("FFFF"));
    case S::Flexible: {
        const auto n = wholeNumber(e.text);
        // An entry that is not a number stops the field for this and all later extensions.
        if (!n)
            return {QStringList(), true};
        // The number counts up by the distance from the first address: entry 9000 with first 10
        // gives 9003 at address 13, sent as "9003FFFF".
        const QString digits = QString::number(*n + (p - s.first));
        return single(code, p, digits.left(MaxFlexibleDigits).leftJustified(8, QLatin1Char('F')));
    }
    case S::WakeTime: {
        const QString time = e.text.trimmed();
        // The count comes from the wake-count box, because both boxes share one command.
        const QString count = s.boxes[WakeCountBox].text.trimmed();
        const auto hour = Num::dec(time.left(2));
        const auto minute = Num::dec(time.mid(2, 2));
        const auto times = Num::dec(count);
        // A blank or unparsable time or count sends the clear value "FF*FF*FF" and does not stop.
        if (time.isEmpty() || count.isEmpty() || !hour || !minute || !times)
            return single(code, p, QStringLiteral("FF*FF*FF"));
        // An hour above 23, a minute above 59 or a count outside 1-255 stops the field; skipReason
        // reports the same cases first in SetData.
        if (*hour < 0 || *hour > 23 || *minute < 0 || *minute > 59 || *times < 1 || *times > 255)
            return {QStringList(), true};
        return {QStringList{ExtCodec::wakeUpCommand(p, int(*hour), int(*minute), int(*times))}, false};
    }
    case S::Target: {
        const QString t = e.text.trimmed();
        // An empty target sends "FF*FF".
        if (t.isEmpty())
            return single(code, p, QStringLiteral("FF*FF"));
        // For the hotline only, "0" selects the automatic outside line instead of an extension
        // lookup.
        if (code == 22 && t == QLatin1String("0"))
            return single(code, p, ExtCodec::autoOutsideTarget());
        // The target is looked up by its flexible number; an unknown number or one outside the
        // record range sends nothing.
        const int target = directory.findByFlexible(t);
        if (target < 0 || target >= Ext::Records)
            return {};
        return single(code, p, ExtCodec::extensionTarget(target));
    }
    case S::Fee: {
        // Only the first two characters are read; text that is not a number sends 0.
        const auto n = wholeNumber(e.text.trimmed().left(2));
        return single(code, p, Num::hex2(n ? *n : 0));
    }
    case S::Amount: {
        // Only the balance box is composed here; the cumulative box of code 45 is handled in plan.
        if (code != 46)
            return {};
        const auto cents = ExtCodec::centsOf(e.text);
        if (!cents)
            return {QStringList(), true};
        const qint64 c = qBound(-MaxBalanceCents, *cents, MaxBalanceCents);
        return single(code, p, depositValue(c, c > 0));
    }
    case S::WakeCount:
    case S::Nothing:
        return {};
    }
    return {};
}

// Mode 2: why a field sends nothing at all (the same for every extension of the range);
// empty when it can be sent.
QString skipReason(int code, const Selection &s, const ExtensionDirectory &directory)
{
    const Box &b = box(boxOfCode(code));
    const Entry &e = s.boxes[size_t(boxOfCode(code))];
    // Returns a reason only for the four selectors that can fail for the whole range; every other
    // selector is always sendable here.
    const QString caption = QString::fromUtf16(b.caption);
    switch (b.selector) {
    case S::Flexible: {
        const auto n = wholeNumber(e.text);
        if (!n)
            return caption + QLatin1Char(' ') + e.text.trimmed() + QStringLiteral(" 无效");
        // A number that needs more than seven digits somewhere in the range would be cut
        // into a duplicate of another.
        if (QString::number(*n + (s.last - s.first)).size() > MaxFlexibleDigits)
            return QStringLiteral("弹性编码超过7位");
        return QString();
    }
    case S::WakeTime: {
        const QString time = e.text.trimmed();
        const QString count = s.boxes[WakeCountBox].text.trimmed();
        const auto hour = Num::dec(time.left(2));
        const auto minute = Num::dec(time.mid(2, 2));
        const auto times = Num::dec(count);
        if (time.isEmpty() || count.isEmpty() || !hour || !minute || !times)
            return QString(); // clears the wake-up
        if (*hour < 0 || *hour > 23 || *minute < 0 || *minute > 59)
            return caption + QLatin1Char(' ') + time + QStringLiteral(" 无效");
        if (*times < 1 || *times > 255)
            return QStringLiteral("叫醒次数 ") + count + QStringLiteral(" 无效");
        return QString();
    }
    case S::Target: {
        const QString t = e.text.trimmed();
        // An empty target and the hotline's "0" need no directory lookup, so they are never
        // skipped.
        if (t.isEmpty() || (code == 22 && t == QLatin1String("0")))
            return QString();
        const int target = directory.findByFlexible(t);
        if (target >= 0 && target < Ext::Records)
            return QString();
        return (code == 22 ? QStringLiteral("热线目标未知") : QStringLiteral("转移目标未知")) + QStringLiteral("（")
               + caption + QLatin1Char(' ') + t + QStringLiteral("）");
    }
    case S::Amount:
        // Only the balance box needs a readable amount here; a bad cumulative entry is ignored in
        // plan instead.
        if (code == 46 && !ExtCodec::centsOf(e.text))
            return caption + QLatin1Char(' ') + e.text.trimmed() + QStringLiteral(" 无效");
        return QString();
    default:
        return QString();
    }
}

} // namespace

SelectorInfo selectorInfo(Selector selector)
{
    auto numbers = [](int from, int to) {
        QStringList list;
        for (int i = from; i <= to; ++i)
            list.append(QString::number(i));
        return list;
    };
    switch (selector) {
    // Choice lists hold the fixed options in index order, and setValue turns the chosen index into
    // the sent byte; editable selectors have no list and take typed text.
    case S::Switch: return {{QStringLiteral("关"), QStringLiteral("开")}, false, QString(), 0};
    case S::Grade: return {numbers(1, 8), false, QString(), 0};
    case S::Attribute:
        return {{QStringLiteral("特权分机"), QStringLiteral("普通分机"), QStringLiteral("跨组禁止"), QStringLiteral("本组禁止"),
                 QStringLiteral("分机关闭")},
                false, QString(), 0};
    case S::Group16: return {numbers(0, 15), false, QString(), 0};
    case S::Group12: return {numbers(0, 11), false, QString(), 0};
    case S::NoLimit: return {{QStringLiteral("全部不限")}, false, QString(), 0};
    case S::ClearPassword: return {{QStringLiteral("清除密码")}, false, QString(), 0};
    case S::NoFaze:
        return {{QStringLiteral("全免"), QStringLiteral("内线"), QStringLiteral("外线"), QStringLiteral("取消")}, false, QString(), 0};
    case S::Transfer: return {{QStringLiteral("二方通话"), QStringLiteral("三方通话")}, false, QString(), 0};
    case S::Flexible: return {{}, true, QStringLiteral("9000"), MaxFlexibleDigits};
    case S::WakeTime: return {{}, true, QStringLiteral("2030"), 4};
    case S::WakeCount: return {{}, true, QStringLiteral("1"), 3};
    case S::Target: return {{}, true, QString(), 0};
    case S::Fee: return {{}, true, QStringLiteral("0"), 2};
    case S::Amount: return {{}, true, QStringLiteral("0"), 0};
    case S::Nothing: return {{}, false, QString(), 0};
    }
    return {};
}

const Box &box(int index)
{
    // The index is clamped, so an index outside the table returns the first or last box.
    return kBoxes[qBound(0, index, BoxCount - 1)];
}

int batchCode(int index)
{
    // Box 0 keeps code 0, box 50 carries code 1, box 51 keeps 51, and boxes 1-49 take index + 1,
    // so codes 0-51 each map to one box.
    if (index < 0 || index >= BoxCount)
        return -1;
    if (index == 0)
        return 0;
    if (index == 50)
        return 1;
    if (index == 51)
        return 51;
    return index + 1;
}

int boxOfCode(int code)
{
    // Linear search over the fifty-two boxes; a code without a box gives -1.
    for (int k = 0; k < BoxCount; ++k) {
        if (batchCode(k) == code)
            return k;
    }
    return -1;
}

int readField(int code)
{
    // The cumulative deposit has no read field, the balance is read as field 45, and the transfer
    // mode as field 19.
    if (code == 45)
        return -1;
    if (code == 46)
        return 45;
    if (code == 39)
        return 19;
    return code;
}

int writeField(int code)
{
    // Wake count and cumulative deposit are never written as their own fields.
    if (code == 19 || code == 45)
        return -1;
    return readField(code);
}

Plan plan(const Selection &s, int extensionCount, const RecordOf &record, const ExtensionDirectory &directory)
{
    Plan out;
    const int count = qBound(0, extensionCount, int(Ext::Records));
    // The last address must lie below the extension count, which is itself bounded to
    // 0..Ext::Records.
    if (s.first < 0 || s.last < s.first || s.last > count - 1) {
        out.run = BatchPlan::refuse(QStringLiteral("起始和结束物理地址输入错误！"), QStringLiteral("Kelvan"), true);
        return out;
    }

    std::array<bool, BoxCount> ticked{};
    for (int k = 0; k < BoxCount; ++k)
        ticked[size_t(k)] = s.boxes[size_t(k)].ticked && box(k).selectable;
    // The wake-up time and count share one command.
    const bool wake = ticked[WakeTimeBox] || ticked[WakeCountBox];
    // Ticking either wake box ticks both, so the time is read or written together with the count.
    ticked[WakeTimeBox] = ticked[WakeCountBox] = wake;
    if (s.mode == Mode::Read)
        ticked[CumulativeBox] = false;
    QList<int> boxes;
    for (int k = 0; k < BoxCount; ++k) {
        if (ticked[size_t(k)])
            boxes.append(k);
    }
    if (boxes.isEmpty()) {
        out.run = BatchPlan::refuse(QStringLiteral("没有选择要操作的项目！"), QStringLiteral("OK"));
        return out;
    }

    if (s.mode == Mode::Read) {
        out.run.kind = BatchPlan::Kind::Read;
        for (int k : boxes) {
            const int field = readField(box(k).code);
            if (field < 0)
                continue;
            // One command per field covers the whole range: "20", the field in two decimal digits,
            // then hex4 of the first and last addresses; each address is then marked in the box's
            // column.
            out.run.commands.append(QStringLiteral("20") + Num::dec2(field) + Num::hex4(s.first) + Num::hex4(s.last));
            for (int p = s.first; p <= s.last; ++p)
                out.run.marks.append({p, int(box(k).column)});
        }
        return out;
    }

    out.run.kind = BatchPlan::Kind::Write;
    for (int k : boxes) {
        const Box &b = box(k);
        // The cumulative deposit is not sent as a command; in SetData a readable amount is clamped
        // to ±1000.00 and every address of the range is listed in cumulativeRows.
        if (b.code == 45) {
            if (s.mode != Mode::SetData)
                continue;
            const auto cents = ExtCodec::centsOf(s.boxes[size_t(k)].text);
            if (!cents)
                continue;
            out.cumulativeCents = qBound(-MaxCumulativeCents, *cents, MaxCumulativeCents);
            for (int p = s.first; p <= s.last; ++p)
                out.cumulativeRows.append(p);
            continue;
        }
        // A field that cannot be sent to any extension of the range is listed, not queued.
        if (s.mode == Mode::SetData) {
            // A reason means the field is skipped for the whole range and the reason is recorded
            // instead of any commands.
            const QString reason = skipReason(b.code, s, directory);
            if (!reason.isEmpty()) {
                out.run.skipped.append(reason);
                continue;
            }
        }
        for (int p = s.first; p <= s.last; ++p) {
            const Composed c = s.mode == Mode::PcData ? pcValue(b.code, p, record(p)) : setValue(b.code, p, s, directory);
            // Stop ends this field at this extension; later fields are still composed.
            if (c.stop)
                break;
            if (c.commands.isEmpty())
                continue;
            out.run.commands.append(c.commands);
            // Only extensions that produced commands are marked, one mark per field even when
            // eight call-limit commands were added.
            out.run.marks.append({p, int(b.column)});
        }
    }
    return out;
}

QString cumulativeLogText(int first, int last, qint64 cents)
{
    // Formats the log line for the cumulative-deposit change over first to last, with the amount
    // rendered by moneyText from cents.
    return QStringLiteral("批量设置分机累计押金=>物理地址%1~%2为￥%3").arg(first).arg(last).arg(ExtCodec::moneyText(cents));
}

} // namespace ExtBatch
