/*
 * Turns the operator's edit of one grid row into an exchange command. ruleOf sorts the row into an
 * edit rule. requestFor uses that rule to build the prompt, note and default value, or to say that
 * the row acts at once or does nothing. outcomeFor takes the trimmed answer and checks it against
 * the rule's range and the SysParaCodec capacity limits. It then refuses with a message, does
 * nothing, or sends "12*", the row's parameter number, "*" and the encoded value. Neither function
 * keeps state, so they can be called repeatedly and in either order.
 */
#include "params/system/SysParaEdit.h"

#include "core/TextHelpers.h"
#include "params/ExtensionDirectory.h"
#include "params/system/SysParaCodec.h"
#include "params/system/SysParaLayout.h"

namespace SysParaEdit {

namespace {

using Icon = Prompter::Icon;

// The kinds of edit, by grid row.
enum class Rule {
    None,
    Extensions,      // 2
    Accounts,        // 3
    Trunks,          // 4
    Consoles,        // 5
    FlexibleLength,  // 6
    OperatorDigits,  // 8
    ServiceMode,     // 10
    Range1To50,      // 13-17
    Charging,        // 18
    OnOff,           // 19, 46, 47, 50
    Range1To7,       // 20
    AnyNumber,       // 22-27, 33
    NotNegative,     // 28, 29
    Extension,       // 35-44, 48
    Trunk,           // 49
};

// Explicit rows are matched first, then the three ranges. The rows 1, 7, 9, 11, 12, 21, 30-32, 34
// and 45 give None. Grid rows 9, 21, 34 and 45 show section headings, so every row with a rule has
// a parameter number. Example: row 15 misses the switch and lands in 13-17, which is Range1To50.
Rule ruleOf(int gridRow)
{
    switch (gridRow) {
    case 2: return Rule::Extensions;
    case 3: return Rule::Accounts;
    case 4: return Rule::Trunks;
    case 5: return Rule::Consoles;
    case 6: return Rule::FlexibleLength;
    case 8: return Rule::OperatorDigits;
    case 10: return Rule::ServiceMode;
    case 18: return Rule::Charging;
    case 19: case 46: case 47: case 50: return Rule::OnOff;
    case 20: return Rule::Range1To7;
    case 28: case 29: return Rule::NotNegative;
    case 33: return Rule::AnyNumber;
    case 48: return Rule::Extension;
    case 49: return Rule::Trunk;
    default: break;
    }
    if (gridRow >= 13 && gridRow <= 17)
        return Rule::Range1To50;
    if (gridRow >= 22 && gridRow <= 27)
        return Rule::AnyNumber;
    if (gridRow >= 35 && gridRow <= 44)
        return Rule::Extension;
    return Rule::None;
}

QString n(int value)
{
    return QString::number(value);
}

// Builds "12*nn*value", where nn is Num::dec2 of the row's parameter number, found through its
// table row. Example: grid row 2 is table row 3 and parameter 3, which gives "12*" + Num::dec2(3)
// + "*" + value.
QString command(int gridRow, const QString &value)
{
    return QStringLiteral("12*") + Num::dec2(SysParaLayout::parameterOfGridRow(gridRow)) + QLatin1Char('*') + value;
}

// True only for non-empty text made of the ASCII digits 0-9. For example, "09" passes, while ""
// and "9a" fail.
bool isDigits(const QString &text)
{
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return !text.isEmpty();
}

} // namespace

// A row that takes input starts from kind Input with its current value as the default. Its rule
// then adds a prompt, usually with the allowed range in brackets, and sometimes a note. Rows
// without a rule return a value-initialised Request.
Request requestFor(int gridRow, const QString &name, const QString &value)
{
    using SysParaCodec::MaxAccounts;
    using SysParaCodec::MaxConsoles;
    using SysParaCodec::MaxExtensions;
    using SysParaCodec::MaxFlexibleLength;
    using SysParaCodec::MaxTrunks;

    const QString ask = QStringLiteral("请输入") + name;
    Request r;
    r.kind = Request::Kind::Input;
    r.initial = value;
    switch (ruleOf(gridRow)) {
    case Rule::None:
        return {};
    case Rule::ServiceMode:
    case Rule::Charging:
    case Rule::OnOff:
        // The toggles and the service-mode cycle need no answer, because outcomeFor decides from
        // the current value alone. The request therefore carries no texts.
        return {Request::Kind::Immediate, QString(), QString(), QString(), QString()};
    case Rule::Extensions:
        // The bracket shows the range that outcomeFor enforces: a multiple of 8 from 8 up to
        // MaxExtensions.
        r.prompt = ask + QStringLiteral("(为8的倍数8~") + n(MaxExtensions) + QLatin1Char(')');
        r.note = QStringLiteral("修改后务必重启或校验！");
        break;
    case Rule::Accounts:
        r.prompt = ask + QStringLiteral("(16~") + n(MaxAccounts) + QLatin1Char(')');
        r.note = QStringLiteral("修改后必须重新启动本系统！");
        break;
    case Rule::Trunks:
        r.prompt = ask + QStringLiteral("(为最小6，6~") + n(MaxTrunks) + QLatin1Char(')');
        r.note = QStringLiteral("修改后必须重新启动本系统！");
        break;
    case Rule::Consoles:
        r.prompt = ask + QStringLiteral("(1~") + n(MaxConsoles) + QLatin1Char(')');
        break;
    case Rule::FlexibleLength:
        r.prompt = ask + QStringLiteral("(2~") + n(MaxFlexibleLength) + QLatin1Char(')');
        break;
    case Rule::OperatorDigits:
        r.prompt = ask + QStringLiteral("(0~9符号1~2位)");
        r.note = QStringLiteral("如果取消直接回车");
        break;
    case Rule::Range1To50:
        r.prompt = ask + QStringLiteral("(1~50)");
        // A stored "FF" is put into the input as "255", a decimal text that Num::dec can read.
        if (value == QLatin1String("FF"))
            r.initial = QStringLiteral("255");
        break;
    case Rule::Range1To7:
        r.prompt = ask + QStringLiteral("(1~7)");
        if (value.isEmpty())
            r.initial = QStringLiteral("1");
        break;
    case Rule::AnyNumber:
        r.prompt = ask;
        // An empty value gets a default: "4" for row 33 and "5" for rows 22-27.
        if (value.isEmpty())
            r.initial = gridRow == 33 ? QStringLiteral("4") : QStringLiteral("5");
        break;
    case Rule::NotNegative:
        r.prompt = ask;
        if (value.isEmpty())
            r.initial = QStringLiteral("0");
        break;
    case Rule::Extension:
        r.prompt = ask;
        break;
    case Rule::Trunk:
        r.prompt = ask + QStringLiteral("(1~") + n(MaxTrunks) + QLatin1Char(')');
        break;
    }
    return r;
}

// The input is trimmed and parsed once. Each rule then returns nothing(), refuse() with a message,
// or send() with the command. Which input is passed over silently differs by rule. An unparsable
// number is ignored by most rules but refused by Trunks and AnyNumber. An empty answer clears the
// operator-digit, extension and trunk rows with "FF".
EditOutcome outcomeFor(int gridRow, const QString &name, const QString &value, const QString &input,
                       const ExtensionDirectory *extensions)
{
    using SysParaCodec::MaxAccounts;
    using SysParaCodec::MaxConsoles;
    using SysParaCodec::MaxExtensions;
    using SysParaCodec::MaxFlexibleLength;
    using SysParaCodec::MaxTrunks;

    const QString text = input.trimmed();
    // number tests false when text does not parse as a decimal, and every range check below
    // dereferences it only after that test.
    const auto number = Num::dec(text);
    // Values sent as two hexadecimal digits must fit them.
    const auto byteOutOfRange = [&]() {
        return EditOutcome::refuse(name + QStringLiteral("只能是0到255的数字！"));
    };

    switch (ruleOf(gridRow)) {
    case Rule::None:
        return EditOutcome::nothing();

    case Rule::ServiceMode: // 智能 -> 日服 -> 夜服 -> 智能
        // Sends the code of the next mode in the cycle: 1 from 智能, 2 from 日服, and 0 from any other
        // text. The input is not read.
        if (value == QStringLiteral("智能"))
            return EditOutcome::send(command(gridRow, Num::dec2(1)));
        if (value == QStringLiteral("日服"))
            return EditOutcome::send(command(gridRow, Num::dec2(2)));
        return EditOutcome::send(command(gridRow, Num::dec2(0)));
    case Rule::Charging:
        // Charging and OnOff flip the current value. 系统不计费 or 关 sends 1, and any other text sends
        // 0.
        return EditOutcome::send(command(gridRow, Num::dec2(value == QStringLiteral("系统不计费") ? 1 : 0)));
    case Rule::OnOff:
        return EditOutcome::send(command(gridRow, Num::dec2(value == QStringLiteral("关") ? 1 : 0)));

    case Rule::Extensions:
        if (!number)
            return EditOutcome::nothing();
        // The multiple check runs before the maximum. 20 is refused because 20 % 8 = 4, and 0 is
        // refused by the lower bound.
        if (*number % 8 != 0 || *number < 8)
            return EditOutcome::refuse(QStringLiteral("输入的分机数量必须是8的倍数！"));
        if (*number > MaxExtensions)
            return EditOutcome::refuse(QStringLiteral("输入的分机数量大于本系统最大") + n(MaxExtensions)
                                       + QStringLiteral("部的数量！"));
        return EditOutcome::send(command(gridRow, Num::hex4(*number)));

    case Rule::Accounts:
        // Below 16 counts as "not a multiple": a negative multiple of 16 cannot be sent.
        if (!number)
            return EditOutcome::nothing();
        // Only this refusal passes Icon::None; the others keep refuse's default icon. Example: 40
        // % 16 = 8, so 40 is refused, while 48 goes on to the maximum check.
        if (*number % 16 != 0 || *number < 16)
            return EditOutcome::refuse(QStringLiteral("输入的帐号数量必须是16的倍数！"), Icon::None);
        if (*number > MaxAccounts)
            return EditOutcome::refuse(QStringLiteral("输入的帐号数量大于本系统最大") + n(MaxAccounts)
                                       + QStringLiteral("！"));
        return EditOutcome::send(command(gridRow, Num::hex4(*number)));

    case Rule::Trunks:
        // Unlike the other capacities, an empty or non-numeric answer is refused here, with the
        // same message as a number below 6.
        if (!number || *number < 6)
            return EditOutcome::refuse(QStringLiteral("输入的中继数量必须大于等于6！"));
        if (*number > MaxTrunks)
            return EditOutcome::refuse(QStringLiteral("输入的中继数量大于本系统最大") + n(MaxTrunks)
                                       + QStringLiteral("！"));
        return EditOutcome::send(command(gridRow, Num::hex4(*number)));

    case Rule::Consoles:
        if (!number)
            return EditOutcome::nothing();
        if (*number < 1 || *number > MaxConsoles)
            return EditOutcome::refuse(QStringLiteral("总机部数必须是1到") + n(MaxConsoles));
        return EditOutcome::send(command(gridRow, Num::hex2(*number)));

    case Rule::FlexibleLength:
        if (!number)
            return EditOutcome::nothing();
        if (*number < 2 || *number > MaxFlexibleLength)
            return EditOutcome::refuse(QStringLiteral("弹编号长必须是2至") + n(MaxFlexibleLength));
        return EditOutcome::send(command(gridRow, Num::hex2(*number)));

    case Rule::OperatorDigits:
        // The access digits are dialled digits: "09" stays "09", "9" is sent as "9F".
        if (text.isEmpty())
            return EditOutcome::send(command(gridRow, QStringLiteral("FF")));
        // A third digit or a non-digit falls through. "123" parses as a number and is refused,
        // while text that is no number, such as "ab", does nothing.
        if (isDigits(text) && text.size() <= 2)
            return EditOutcome::send(command(gridRow, text.leftJustified(2, QLatin1Char('F'))));
        if (number)
            return EditOutcome::refuse(QStringLiteral("呼叫总机字头只能是0至9的任意1到2位号码！"));
        return EditOutcome::nothing();

    case Rule::Range1To50:
        if (!number)
            return EditOutcome::nothing();
        if (*number < 1 || *number > 50)
            return EditOutcome::refuse(name + QStringLiteral("只能是1到50的数字！"));
        return EditOutcome::send(command(gridRow, Num::hex2(*number)));

    case Rule::Range1To7:
        if (!number)
            return EditOutcome::nothing();
        if (*number < 1 || *number > 7)
            return EditOutcome::refuse(name + QStringLiteral("只能是1到7的数字！"));
        return EditOutcome::send(command(gridRow, Num::hex2(*number)));

    case Rule::AnyNumber:
        // A non-number is refused with the trimmed text quoted, so an empty answer shows empty
        // quotes.
        if (!number)
            return EditOutcome::refuse(QStringLiteral("“") + text + QStringLiteral("”不是有效的整数！"));
        if (*number < 0 || *number > 255)
            return byteOutOfRange();
        return EditOutcome::send(command(gridRow, Num::hex2(*number)));

    case Rule::NotNegative:
        // Negative and unparsable answers do nothing silently; only a value above 255 is refused.
        if (!number || *number < 0)
            return EditOutcome::nothing();
        if (*number > 255)
            return byteOutOfRange();
        return EditOutcome::send(command(gridRow, Num::hex2(*number)));

    case Rule::Extension: {
        // An empty answer sends "FF". Otherwise the typed flexible number is looked up in the
        // directory and its physical number is sent. With no directory or no match, nothing is
        // sent.
        if (text.isEmpty())
            return EditOutcome::send(command(gridRow, QStringLiteral("FF")));
        const int physical = extensions ? extensions->findByFlexible(text) : -1;
        if (physical < 0)
            return EditOutcome::nothing();
        return EditOutcome::send(command(gridRow, Num::hex2(physical)));
    }

    case Rule::Trunk:
        // An empty answer sends "FF", a non-number does nothing, and a number outside 1 to
        // MaxTrunks is refused.
        if (text.isEmpty())
            return EditOutcome::send(command(gridRow, QStringLiteral("FF")));
        if (!number)
            return EditOutcome::nothing();
        if (*number < 1 || *number > MaxTrunks)
            return EditOutcome::refuse(QStringLiteral("中继序号必须是1到") + n(MaxTrunks));
        return EditOutcome::send(command(gridRow, Num::hex2(*number)));
    }
    return EditOutcome::nothing();
}

} // namespace SysParaEdit
