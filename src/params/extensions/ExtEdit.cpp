/*
 * Decides what editing one extension cell asks for and which "22*" commands the answer sends. For
 * a column key, dialogFor picks a dedicated dialog, or requestFor says whether to ask for text,
 * ask a yes/no question or act at once. outcomeFor then turns the answer into a refusal text or
 * commands built by ExtCodec, checking ranges, the flexible number's length and duplicates through
 * ExtensionDirectory. The attribute, deposit, cumulative deposit and call-limit helpers do the
 * same for their own dialogs. The record is only read here.
 */
#include "params/extensions/ExtEdit.h"

#include "core/TextHelpers.h"
#include "params/ExtensionDirectory.h"
#include "params/extensions/ExtCodec.h"

#include <QHash>

#include <cmath>

namespace ExtEdit {

namespace {

// The switches and booleans that a double-click turns over, with their field numbers.
int toggleField(const QString &key)
{
    static const QHash<QString, int> fields = {
        {QStringLiteral("CallRob"), 1},      {QStringLiteral("ABGradeIn"), 2},   {QStringLiteral("ShowCall"), 7},
        {QStringLiteral("GradeLand"), 8},    {QStringLiteral("GradeCommOnly"), 9}, {QStringLiteral("GradeDDD"), 10},
        {QStringLiteral("GradeSever"), 11},  {QStringLiteral("CallInTrans"), 12}, {QStringLiteral("CallOut"), 13},
        {QStringLiteral("Calln"), 15},       {QStringLiteral("TransBack"), 19},  {QStringLiteral("Line"), 20},
        {QStringLiteral("LineInfo"), 21},    {QStringLiteral("GetTrans"), 26},   {QStringLiteral("InCallHint"), 27},
        {QStringLiteral("InsideSave"), 29},  {QStringLiteral("ZoomOut"), 30},    {QStringLiteral("StrongInto"), 31},
        {QStringLiteral("LookInCall"), 33},  {QStringLiteral("UniChief"), 36},   {QStringLiteral("BillReport"), 37},
        {QStringLiteral("AgentAll"), 38},    {QStringLiteral("AgentGroup"), 39}, {QStringLiteral("Fee"), 47},
        {QStringLiteral("Listen"), 48},      {QStringLiteral("ListenIn"), 49},   {QStringLiteral("CallProtect"), 50},
        {QStringLiteral("ExtPoleSwitch"), 51},
    };
    // -1 for any key that is not a toggle, which lets requestFor and outcomeFor go on to their
    // other checks.
    return fields.value(key, -1);
}

// A value asked for as a whole number within a range and sent as "%2.2x".
struct NumberField
{
    int field;
    Ext::Column column;
    const char16_t *name;
    const char16_t *note;
    // low and high are inclusive and are checked after the entry has been read.
    int low;
    int high;
    const char16_t *error;
    bool hex;        // the entry is read as hexadecimal
    bool zeroIfText; // an entry that is not a number counts as 0
};

const NumberField *numberField(const QString &key)
{
    static const QHash<QString, NumberField> fields = {
        {QStringLiteral("GradeA"), {3, Ext::GradeA, u"等级A", u"(等级为1-7)", 1, 7, u"等级输入错误，请重新输入！", false, false}},
        {QStringLiteral("GradeB"), {4, Ext::GradeB, u"等级B", u"(等级为1-7)", 1, 7, u"等级输入错误，请重新输入！", false, false}},
        {QStringLiteral("Dept"), {6, Ext::Dept, u"分机组号", u"(0-11)", 0, 11, u"分机组号输入错误，请重新输入！", false, false}},
        {QStringLiteral("PassGrade"), {16, Ext::PassGrade, u"密码等级", u"(等级为1-8)", 1, 8, u"等级输入错误，请重新输入！", false, false}},
        {QStringLiteral("InGrade"), {32, Ext::InGrade, u"强插/强拆等级", u"(1-8，只能强插/强拆设置等级以下的分机。)", 0, 8,
                                     u"强插/强拆等级输入错误，请重新输入！", true, false}},
        {QStringLiteral("TrkGroup"), {34, Ext::TrkGroup, u"中继组号", u"(0-11)", 0, 11, u"中继组号输入错误，请重新输入！", false, false}},
        {QStringLiteral("UniGroup"), {35, Ext::UniGroup, u"连选组号", u"(0-15)", 0, 15, u"连选组号输入错误，请重新输入！", false, false}},
        {QStringLiteral("Rent"), {41, Ext::Rent, u"月租费", u"(0-99)", 0, 99, u"月租费输入错误，请重新输入！", false, true}},
        {QStringLiteral("ShowIdFee"), {42, Ext::ShowIdFee, u"来显费", u"(0-99)", 0, 99, u"来显费输入错误，请重新输入！", false, true}},
        {QStringLiteral("CreGrade"), {44, Ext::CreGrade, u"押金等级(1-8)", u"", 1, 8, u"押金等级输入错误，请重新输入！", false, false}},
    };
    const auto it = fields.constFind(key);
    // Returns a pointer into the static table, which lives for the whole program; nullptr for
    // other keys.
    return it == fields.constEnd() ? nullptr : &it.value();
}

QString ask(const char16_t *name)
{
    return QStringLiteral("请输入") + QString::fromUtf16(name);
}

bool isDigits(const QString &text)
{
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // Only ASCII digits count, and an empty text is not digits.
    return !text.isEmpty();
}

// A decimal number (fractions allowed, as the operator may type them) that is whole; a
// fraction such as 2.5 cannot travel as "%2.2x" and counts as a wrong entry.
enum class Reading { NotNumber, NotWhole, Whole };
// Examples: "12" gives Whole with 12, "2.5" gives NotWhole, and "3000000000" is stored as 1e9, so
// any range check then refuses it.
Reading readWhole(const QString &text, qint64 *value)
{
    double v = 0;
    if (!IsFloatText(text, &v) || !std::isfinite(v))
        return Reading::NotNumber;
    if (v != std::trunc(v))
        return Reading::NotWhole;
    // Far outside every range, yet kept away from the limits of the integer conversion.
    *value = std::fabs(v) > 1e9 ? (v > 0 ? qint64(1e9) : qint64(-1e9)) : qint64(v);
    return Reading::Whole;
}

bool wakeUpSet(const ExtRecord &record)
{
    const QString &time = record[Ext::WakeTime];
    return !time.isEmpty() && time != QLatin1String("FFFF");
}

bool depositMode(const ExtRecord &record)
{
    // Deposit mode means any CreType not beginning with "F", so "FF" is off.
    return !record[Ext::CreType].startsWith(QLatin1Char('F'));
}

EditOutcome numberOutcome(const NumberField &f, int physical, const QString &text)
{
    const EditOutcome wrong = EditOutcome::refuse(QString::fromUtf16(f.error));
    qint64 value = 0;
    // Hexadecimal fields must read fully as hexadecimal. The others go through readWhole.
    if (f.hex) {
        const auto v = Num::hex(text);
        if (!v)
            return wrong;
        value = *v;
    } else {
        const Reading r = readWhole(text, &value);
        if (r == Reading::NotWhole || (r == Reading::NotNumber && !f.zeroIfText))
            return wrong;
        // Only zeroIfText fields reach this line: Rent "abc" sends 0.
        if (r == Reading::NotNumber)
            value = 0;
    }
    // Example: GradeA "8" is refused because its range is 1-7.
    if (value < f.low || value > f.high)
        return wrong;
    return EditOutcome::send(ExtCodec::byteCommand(f.field, physical, int(value)));
}

// The wake-up entry HHMMTT: four to seven digits, hour 0-23, minute 0-59 and a count that
// is taken as 1 when it is missing or outside 1-255.
EditOutcome wakeUpOutcome(int physical, const QString &input)
{
    const EditOutcome wrong = EditOutcome::refuse(QStringLiteral("叫醒时间输入错误，请重新输入！"));
    const QString entry = input.trimmed();
    // An empty entry clears the wake-up rather than being refused.
    if (entry.isEmpty())
        return EditOutcome::send(ExtCodec::clearWakeUpCommand(physical));
    if (!isDigits(entry) || entry.size() < 4 || entry.size() > 7)
        return wrong;
    // Hour and minute are read as decimal here, and wakeUpCommand sends them as "%2.2x".
    const int hour = entry.mid(0, 2).toInt();
    const int minute = entry.mid(2, 2).toInt();
    if (hour > 23 || minute > 59)
        return wrong;
    // Example: "073002" gives 7:30 with count 2. "0730" and "0730300" both give count 1.
    int count = entry.mid(4).isEmpty() ? 0 : entry.mid(4).toInt();
    if (count < 1 || count > 255)
        count = 1;
    return EditOutcome::send(ExtCodec::wakeUpCommand(physical, hour, minute, count));
}

Request input(const QString &prompt, const QString &note, const QString &initial)
{
    Request r;
    r.kind = Request::Kind::Input;
    r.prompt = prompt;
    r.note = note;
    r.initial = initial;
    return r;
}

Request question(const QString &text)
{
    Request r;
    r.kind = Request::Kind::Question;
    r.question = text;
    return r;
}

Request immediate()
{
    Request r;
    r.kind = Request::Kind::Immediate;
    return r;
}

} // namespace

int flexibleLength(const QString &systemValue)
{
    const auto n = Num::dec(systemValue.trimmed());
    // Examples: "5" gives 5, while "9", "" or text gives 7.
    return (n && *n >= 1 && *n <= 7) ? int(*n) : 7;
}

Dialog dialogFor(const QString &key, const ExtRecord &record)
{
    if (key == QLatin1String("Type"))
        return Dialog::Attribute;
    if (key == QLatin1String("HotType"))
        return Dialog::HotLine;
    if (forwardField(key) >= 0)
        return Dialog::Forward;
    if (key == QLatin1String("CallLimit"))
        return Dialog::CallLimit;
    // The deposit dialogs open only in deposit mode. Otherwise None lets requestFor decide.
    if (key == QLatin1String("Fore"))
        return depositMode(record) ? Dialog::Deposit : Dialog::None;
    if (key == QLatin1String("IniFore"))
        return depositMode(record) ? Dialog::CumulativeDeposit : Dialog::None;
    return Dialog::None;
}

Request requestFor(const QString &key, const ExtRecord &record, int flexibleLength)
{
    if (toggleField(key) >= 0)
        return immediate();
    if (const NumberField *f = numberField(key)) {
        // The number field opens on the cell's current text. An empty CreGrade opens on "7".
        QString initial = record[f->column];
        if (key == QLatin1String("CreGrade") && initial.isEmpty())
            initial = QStringLiteral("7");
        return input(ask(f->name), QString::fromUtf16(f->note), initial);
    }
    if (key == QLatin1String("Code"))
        return input(ask(u"弹性编码"),
                     QStringLiteral("(弹性编码最大可以设置2到") + QString::number(flexibleLength) + QStringLiteral("位)"),
                     record[Ext::Code]);
    if (key == QLatin1String("Pass")) {
        const QString &pass = record[Ext::Pass];
        // With no password to clear, a default Request is returned.
        if (pass.isEmpty() || pass == QLatin1String("FFFF"))
            return {};
        return question(QStringLiteral("确认要清除密码？"));
    }
    if (key == QLatin1String("WakeTime") || key == QLatin1String("WakeType")) {
        QString initial;
        // The stored wake-up is hexadecimal and the entry is decimal. Example: time "0A1E" with
        // count "02" opens as "103002". An unreadable part leaves the entry empty.
        if (wakeUpSet(record)) {
            const auto hour = Num::hex(QStringView(record[Ext::WakeTime]).mid(0, 2));
            const auto minute = Num::hex(QStringView(record[Ext::WakeTime]).mid(2, 2));
            const auto count = Num::hex(record[Ext::WakeType].trimmed());
            if (hour && minute && count)
                initial = Num::dec2(*hour) + Num::dec2(*minute) + Num::dec2(*count);
        }
        return input(ask(u"叫醒时间"), QStringLiteral("(格式为HHMMTT/时时分分叫醒次数)"), initial);
    }
    if (key == QLatin1String("NoFaze")) {
        const QString &mode = record[Ext::NoFaze];
        // Off modes (empty, "FF" or "03") open on an empty entry, which outcomeFor sends as mode
        // 3.
        const bool off = mode.isEmpty() || mode == QLatin1String("FF") || mode == QLatin1String("03");
        return input(ask(u"免打扰方式（取消免打扰请清除并回车）"), QStringLiteral("(00-全部，01-内线，02-外线)"),
                     off ? QString() : mode);
    }
    if (key == QLatin1String("CreType")) {
        // Only leaving deposit mode asks for confirmation. Entering it is immediate.
        if (record[Ext::CreType] != QLatin1String("FF"))
            return question(QStringLiteral("取消押金方式将清除押金余额和初始押金！确认？"));
        return immediate();
    }
    return {};
}

EditOutcome outcomeFor(const QString &key, int physical, const ExtRecord &record, const QString &input,
                       const ExtensionDirectory &directory, int flexibleLength)
{
    const QString text = input.trimmed();

    // The column's on/off state comes from the record, and toggleCommand sends its opposite.
    if (const int field = toggleField(key); field >= 0)
        return EditOutcome::send(ExtCodec::toggleCommand(field, physical, record.isOn(ExtGrid::column(
            ExtGrid::columnOfKey(key)).field)));

    if (const NumberField *f = numberField(key))
        return numberOutcome(*f, physical, text);

    if (key == QLatin1String("Code")) {
        const QString length = QString::number(flexibleLength);
        // The text must be digits, 1-9999999, two to flexibleLength characters long, and not the
        // flexible number of another extension. The extension's own number may be sent again.
        // Example with a length of 4: "12345" gets the length message.
        const auto number = Num::dec(text);
        // A flexible number is a string of digits.
        if (!isDigits(text) || !number || *number <= 0 || *number > 9999999)
            return EditOutcome::refuse(QStringLiteral("弹编号码输入错误，请重新输入！"));
        if (text.size() < 2 || text.size() > flexibleLength)
            return EditOutcome::refuse(QStringLiteral("弹性编码最大可以设置2到") + length + QStringLiteral("位!"));
        const int holder = directory.findByFlexible(text);
        if (holder >= 0 && holder != physical)
            return EditOutcome::refuse(QStringLiteral("弹编号码重复，请重新输入！"));
        return EditOutcome::send(ExtCodec::flexibleCommand(physical, text));
    }

    if (key == QLatin1String("Pass"))
        return EditOutcome::send(ExtCodec::clearPasswordCommand(physical));

    if (key == QLatin1String("WakeTime") || key == QLatin1String("WakeType"))
        return wakeUpOutcome(physical, input);

    if (key == QLatin1String("NoFaze")) {
        // An empty entry sends mode 3. Any other entry is read as hexadecimal and must be 0-2.
        if (text.isEmpty())
            return EditOutcome::send(ExtCodec::byteCommand(28, physical, 3));
        const auto mode = Num::hex(text);
        if (!mode || *mode < 0 || *mode > 2)
            return EditOutcome::refuse(QStringLiteral("免打扰方式输入错误，请重新输入！"));
        return EditOutcome::send(ExtCodec::byteCommand(28, physical, int(*mode)));
    }

    if (key == QLatin1String("CreType")) {
        if (record[Ext::CreType] != QLatin1String("FF"))
            return EditOutcome::sendAll({ExtCodec::depositModeCommand(physical, false),
                                         ExtCodec::setDepositCommand(physical, 0)});
        return EditOutcome::send(ExtCodec::depositModeCommand(physical, true));
    }

    return EditOutcome::nothing();
}

// ---- the attribute dialog ----------------------------------------------------------------

EditOutcome attributeOutcome(int physical, std::optional<int> value)
{
    // Cancel or any value outside 0-5 sends nothing.
    if (!value || *value < 0 || *value > 5)
        return EditOutcome::nothing();
    return EditOutcome::send(ExtCodec::byteCommand(5, physical, *value));
}

// ---- the deposit dialog --------------------------------------------------------------------

QString depositStart(const ExtRecord &record)
{
    const qint64 cents = ExtCodec::centsOf(record[Ext::Fore]).value_or(0);
    const qint64 whole = cents < 0 ? -cents : cents;
    // Always two decimals: -550 cents gives "-5.50", and an unreadable balance gives "0.00".
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

EditOutcome depositOutcome(int physical, const ExtRecord &record, const DepositEntry &entry)
{
    const EditOutcome wrong = EditOutcome::refuse(QStringLiteral("押金金额不能低于或超过999，请重新输入！"));
    const bool add = entry.action == DepositEntry::Action::Add;
    const auto cents = ExtCodec::centsOf(entry.text);
    if (!cents)
        return wrong;
    const qint64 balance = ExtCodec::centsOf(record[Ext::Fore]).value_or(0);
    // The limit of ±999.00 applies to the resulting balance, while the command carries only the
    // typed amount. Example: balance 900, add 150 gives 1050, which is refused.
    const qint64 result = add ? balance + *cents : *cents;
    if (result < -99900 || result > 99900)
        return wrong;
    return EditOutcome::send(add ? ExtCodec::addDepositCommand(physical, *cents)
                                 : ExtCodec::setDepositCommand(physical, *cents));
}

// ---- the corrected cumulative deposit ------------------------------------------------------

Request cumulativeRequest(const ExtRecord &record)
{
    return input(QStringLiteral("请输入修正的累计押金"), QStringLiteral("(0-9999)"), record[Ext::IniFore]);
}

Cumulative cumulativeValue(const QString &input)
{
    const QString text = input.trimmed();
    // An empty entry means 0 with no error text. Otherwise 0 to 9999.00 is accepted.
    if (text.isEmpty())
        return {qint64(0), QString()};
    const auto cents = ExtCodec::centsOf(text);
    if (!cents || *cents < 0 || *cents > 999900)
        return {std::nullopt, QStringLiteral("输入错误，请重新输入！")};
    return {cents, QString()};
}

QString cumulativeLogText(const QString &flexible, const QString &oldText, const QString &newText)
{
    return QStringLiteral("把分机") + flexible + QStringLiteral("的累计押金=>￥") + oldText + QStringLiteral("设置为￥")
           + newText;
}

// ---- the call-limit dialog -----------------------------------------------------------------

QStringList callLimitHeaders()
{
    return {QStringLiteral("内线"), QStringLiteral("国际"), QStringLiteral("国内"), QStringLiteral("郊县"),
            QStringLiteral("市话"), QStringLiteral("特服"), QStringLiteral("移动"), QStringLiteral("呼入")};
}

QStringList callLimitCells(const QString &limits)
{
    QStringList cells;
    for (int k = 0; k < CallLimitSlots; ++k) {
        const QString slot = limits.mid(2 * k, 2);
        // Each two characters are hexadecimal minutes. A missing or unreadable slot shows 0: "1E"
        // shows "30".
        const auto minutes = slot.size() == 2 ? Num::hex(slot) : std::nullopt;
        cells << QString::number(minutes.value_or(0));
    }
    return cells;
}

Request callLimitRequest(const QString &cell)
{
    return input(ask(u"通话限时"), QStringLiteral("（0~255分）"), cell);
}

EditOutcome callLimitOutcome(int physical, int slot, const QString &input)
{
    if (slot < 0 || slot >= CallLimitSlots)
        return EditOutcome::nothing();
    // The entry is read as decimal, with a non-number counting as 0, and clamped to 0-255 before
    // being sent as hexadecimal.
    const auto minutes = Num::dec(input.trimmed());
    return EditOutcome::send(ExtCodec::callLimitSlotCommand(physical, slot, int(qBound(qint64(0), minutes.value_or(0), qint64(255)))));
}

EditOutcome callLimitAllOutcome(int physical, bool set)
{
    // All sixteen characters are either "F" or "0", depending on set.
    return EditOutcome::send(ExtCodec::callLimitAllCommand(physical, QString(16, set ? QLatin1Char('F') : QLatin1Char('0'))));
}

} // namespace ExtEdit
