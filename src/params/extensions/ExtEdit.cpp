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
    return fields.value(key, -1);
}

// A value asked for as a whole number within a range and sent as "%2.2x".
struct NumberField
{
    int field;
    Ext::Column column;
    const char16_t *name;
    const char16_t *note;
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
        {QStringLiteral("Type"), {5, Ext::Type, u"分机属性", u"(0-特权分机，1-普通分机，2-跨组禁止，3-本组禁止，4-关闭)", 0, 5,
                                  u"分机属性输入错误，请重新输入！", false, false}},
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
    return it == fields.constEnd() ? nullptr : &it.value();
}

int targetField(const QString &key)
{
    if (key == QLatin1String("HotType"))
        return 22;
    if (key == QLatin1String("BusyCall"))
        return 23;
    if (key == QLatin1String("LeaveCall"))
        return 24;
    if (key == QLatin1String("LongCall"))
        return 25;
    return -1;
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
    return !text.isEmpty();
}

bool wakeUpSet(const ExtRecord &record)
{
    const QString &time = record[Ext::WakeTime];
    return !time.isEmpty() && time != QLatin1String("FFFF");
}

bool depositMode(const ExtRecord &record)
{
    return !record[Ext::CreType].startsWith(QLatin1Char('F'));
}

EditOutcome wakeUpOutcome(int physical, const QString &input)
{
    const QString wrong = QStringLiteral("叫醒时间输入错误，请重新输入！");
    QString entry = input.trimmed();
    if (entry.isEmpty())
        return EditOutcome::send(ExtCodec::clearWakeUpCommand(physical));
    auto count = Num::dec(entry.mid(4, 3));
    if (!count || *count < 1 || *count > 255) {
        entry = entry.left(6) + QLatin1Char('1');
        count = Num::dec(entry.mid(4, 3));
    }
    const auto hour = Num::dec(entry.mid(0, 2));
    const auto minute = Num::dec(entry.mid(2, 2));
    if (!hour || !minute || entry.mid(0, 2).size() != 2 || entry.mid(2, 2).size() != 2 || *hour < 0 || *hour > 23
        || *minute < 0 || *minute > 59 || !count || *count < 1 || *count > 255)
        return EditOutcome::refuse(wrong);
    return EditOutcome::send(ExtCodec::wakeUpCommand(physical, int(*hour), int(*minute), int(*count)));
}

} // namespace

Request requestFor(const QString &key, const ExtRecord &record, int flexibleLength)
{
    const auto input = [](const QString &prompt, const QString &note, const QString &initial) {
        return Request{Request::Kind::Input, prompt, note, initial, QString()};
    };

    if (toggleField(key) >= 0)
        return {Request::Kind::Immediate, {}, {}, {}, {}};
    if (const NumberField *f = numberField(key)) {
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
        if (pass.isEmpty() || pass == QLatin1String("FFFF"))
            return {};
        return {Request::Kind::Question, {}, {}, {}, QStringLiteral("确认要清除密码？")};
    }
    if (key == QLatin1String("WakeTime") || key == QLatin1String("WakeType")) {
        QString initial;
        if (wakeUpSet(record)) {
            const auto hour = Num::hex(QStringView(record[Ext::WakeTime]).mid(0, 2));
            const auto minute = Num::hex(QStringView(record[Ext::WakeTime]).mid(2, 2));
            const auto count = Num::hex(record[Ext::WakeType].trimmed());
            if (hour && minute && count)
                initial = Num::dec2(*hour) + Num::dec2(*minute) + Num::dec2(*count);
        }
        return input(ask(u"叫醒时间"), QStringLiteral("(格式为HHMMTT/时时分分叫醒次数)"), initial);
    }
    if (targetField(key) >= 0)
        return input(ask(u"分机弹编号码"), QStringLiteral("(清除设置请清空后回车)"), QString());
    if (key == QLatin1String("NoFaze")) {
        const QString &mode = record[Ext::NoFaze];
        const bool off = mode.isEmpty() || mode == QLatin1String("FF") || mode == QLatin1String("03");
        return input(ask(u"免打扰方式（取消免打扰请清除并回车）"), QStringLiteral("(00-全部，01-内线，02-外线)"),
                     off ? QString() : mode);
    }
    if (key == QLatin1String("CreType")) {
        if (record[Ext::CreType] != QLatin1String("FF"))
            return {Request::Kind::Question, {}, {}, {}, QStringLiteral("取消押金方式将清除押金余额和初始押金！确认？")};
        return {Request::Kind::Immediate, {}, {}, {}, {}};
    }
    if (key == QLatin1String("Fore") && depositMode(record))
        return input(ask(u"押金余额"), QStringLiteral("(-999~999)"), record[Ext::Fore]);
    return {};
}

EditOutcome outcomeFor(const QString &key, int physical, const ExtRecord &record, const QString &input,
                       const ExtensionDirectory &directory, int flexibleLength)
{
    const QString text = input.trimmed();

    if (const int field = toggleField(key); field >= 0)
        return EditOutcome::send(ExtCodec::toggleCommand(field, physical, record.isOn(ExtGrid::column(
            ExtGrid::columnOfKey(key)).field)));

    if (const NumberField *f = numberField(key)) {
        std::optional<qint64> value = f->hex ? Num::hex(text) : Num::dec(text);
        if (!value && f->zeroIfText) {
            // A decimal such as "12.7" counts by its whole part; a number far outside any
            // range is kept out of reach of the integer conversion.
            double fraction = 0;
            if (!IsFloatText(text, &fraction))
                value = 0;
            else if (std::fabs(fraction) > 1e9)
                value = fraction > 0 ? qint64(1e9) : qint64(-1e9);
            else
                value = qint64(std::trunc(fraction));
        }
        if (!value || *value < f->low || *value > f->high)
            return EditOutcome::refuse(QString::fromUtf16(f->error));
        return EditOutcome::send(ExtCodec::byteCommand(f->field, physical, int(*value)));
    }

    if (key == QLatin1String("Code")) {
        const QString length = QString::number(flexibleLength);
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

    if (const int field = targetField(key); field >= 0) {
        if (text.isEmpty())
            return EditOutcome::send(ExtCodec::targetCommand(field, physical, ExtCodec::noTarget()));
        const int target = directory.findByFlexible(text);
        if (target < 0)
            return EditOutcome::refuse(QStringLiteral("分机号码输入错误！"), Prompter::Icon::Warning,
                                       QStringLiteral("转移分机"));
        if (target == physical)
            return EditOutcome::nothing();
        return EditOutcome::send(ExtCodec::targetCommand(field, physical, ExtCodec::extensionTarget(target)));
    }

    if (key == QLatin1String("NoFaze")) {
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

    if (key == QLatin1String("Fore")) {
        const auto cents = ExtCodec::centsOf(text);
        if (!cents || *cents < -99900 || *cents > 99900)
            return EditOutcome::refuse(QStringLiteral("押金金额不能低于或超过999，请重新输入！"));
        return EditOutcome::send(ExtCodec::setDepositCommand(physical, *cents));
    }

    return EditOutcome::nothing();
}

} // namespace ExtEdit
