/*
 * Turns an operator's edit of one grid cell into write commands for the exchange. requestFor()
 * looks at the column's kind and decides whether the cell toggles at once or asks for a value, and
 * what text to prefill. outcomeFor() then checks the answer, or the held value for toggles, and
 * encodes it as digit text. It builds one command, or one per row, through commandsFor(). Number
 * columns share one path driven by a NumberRule, while day-time, cut and time columns each have
 * their own branch. Neither step sends or stores anything.
 */
#include "billing/discounts/ChargeEdit.h"

#include "billing/discounts/ChargeCodec.h"
#include "core/PeriodText.h"
#include "core/TextHelpers.h"

#include <QStringList>

namespace ChargeEdit {

using ChargeLayout::Kind;

namespace {

// Limits and texts for one numeric kind: high is the inclusive upper bound, note the hint under
// the entry, error the refusal text, and fourDigits picks four hexadecimal digits over two.
struct NumberRule
{
    int high;
    const char16_t *note;
    const char16_t *error;
    bool fourDigits;
};

// The rules are function-local statics, so the returned pointer stays valid for the program's
// life; nullptr means the kind is not typed as a plain number.
const NumberRule *numberRule(Kind kind)
{
    static const NumberRule percent{100, u"(输入0到100的百分比)", u"百分比输入错误，请重新输入！", true};
    static const NumberRule deposit{9999, u"(押金为0~9999)", u"押金输入错误，请重新输入！", true};
    static const NumberRule level{8, u"(输入0~8等级)", u"等级输入错误，请重新输入（0~8）！", false};
    switch (kind) {
    case Kind::Percent: return &percent;
    case Kind::Deposit: return &deposit;
    case Kind::Level: return &level;
    default: return nullptr;
    }
}

// A non-negative whole number typed by the operator; nullopt for anything else.
std::optional<qint64> wholeNumber(const QString &input)
{
    const QString t = input.trimmed();
    // Nine digits at most keeps the value far inside qint64, so toLongLong cannot overflow; for
    // example "  42 " trims to "42" and yields 42.
    if (t.isEmpty() || t.size() > 9)
        return std::nullopt;
    // Only ASCII digits pass, so a sign, a decimal point or a space inside the text gives nullopt.
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return t.toLongLong();
}

// With everyRow, index is not used and the value goes to rows 0 to rows-1 in order; twelve rows
// give twelve commands in one outcome.
EditOutcome commandsFor(const ChargeLayout::Layout &layout, int column, int index, const QString &value, bool everyRow)
{
    const int sub = layout.columns[size_t(column)].subCode;
    const QString code = QString::fromLatin1(layout.writeCode);
    if (!everyRow)
        return EditOutcome::send(ChargeCodec::writeCommand(code, sub, index, value));
    QStringList commands;
    for (int i = 0; i < layout.rows; ++i)
        commands.append(ChargeCodec::writeCommand(code, sub, i, value));
    return EditOutcome::sendAll(commands);
}

const ChargeLayout::Column *columnOf(const ChargeLayout::Layout &layout, int column)
{
    // Index, label and info columns carry sub-code 0 and are not on the link, so they count as not
    // editable here.
    if (column < 0 || column >= int(layout.columns.size()) || layout.columns[size_t(column)].subCode <= 0)
        return nullptr;
    return &layout.columns[size_t(column)];
}

} // namespace

Request requestFor(const ChargeLayout::Layout &layout, int column, const QString &held)
{
    Request r;
    const ChargeLayout::Column *c = columnOf(layout, column);
    if (!c)
        return r;
    const QString prompt = QStringLiteral("请输入") + ChargeLayout::caption(layout, column);
    switch (c->kind) {
    case Kind::DayTime:
    case Kind::Cut:
        r.kind = Request::Kind::Immediate;
        return r;
    case Kind::Time:
        r.kind = Request::Kind::Input;
        r.prompt = prompt;
        r.note = QStringLiteral("(时间格式为时时分分HHMM)");
        r.initial = PeriodText::hhmmFromTimeText(held);
        return r;
    default:
        break;
    }
    // Number kinds prefill the held text as it stands; a kind with no rule leaves the request as
    // None, so the cell does nothing.
    if (const NumberRule *rule = numberRule(c->kind)) {
        r.kind = Request::Kind::Input;
        r.prompt = prompt;
        r.note = QString::fromUtf16(rule->note);
        r.initial = held;
    }
    return r;
}

EditOutcome outcomeFor(const ChargeLayout::Layout &layout, int column, int index, const QString &held,
                       const QString &input, bool everyRow)
{
    const ChargeLayout::Column *c = columnOf(layout, column);
    // The index is checked here because commandsFor() passes it straight into the single-row
    // command.
    if (!c || index < 0 || index >= layout.rows)
        return EditOutcome::nothing();
    switch (c->kind) {
    // DayTime steps through 0, 1, 2 and wraps: held "1" gives 2, held "2" gives 3, which is
    // outside 0 to 2, so 0 is sent. A held value that is not a decimal number sends nothing.
    case Kind::DayTime: {
        const auto d = Num::dec(held.trimmed());
        if (!d)
            return EditOutcome::nothing();
        const qint64 next = *d + 1;
        return commandsFor(layout, column, index, Num::dec2(next >= 0 && next <= 2 ? next : 0), everyRow);
    }
    // Cut toggles: held "0" sends "01"; anything else, including an empty cell, sends "00".
    case Kind::Cut:
        return commandsFor(layout, column, index,
                           held.trimmed() == QLatin1String("0") ? QStringLiteral("01") : QStringLiteral("00"), everyRow);
    case Kind::Time: {
        // An empty or non-numeric entry cancels silently, and a number that is no time of day is
        // refused with a message. A valid entry is sent as hour then minute, each as two
        // hexadecimal digits.
        const PeriodText::Entry entry = PeriodText::parseHhmm(input);
        switch (entry.kind) {
        case PeriodText::EntryKind::Empty:
        case PeriodText::EntryKind::NotNumber:
            return EditOutcome::nothing();
        case PeriodText::EntryKind::BadTime:
            return EditOutcome::refuse(QStringLiteral("时间格式输入错误，请重新输入！"));
        case PeriodText::EntryKind::Valid:
            break;
        }
        return commandsFor(layout, column, index, Num::hex2(entry.hour) + Num::hex2(entry.minute), everyRow);
    }
    default:
        break;
    }
    const NumberRule *rule = numberRule(c->kind);
    if (!rule)
        return EditOutcome::nothing();
    const auto n = wholeNumber(input);
    if (!n)
        return EditOutcome::nothing();
    // Negative values cannot reach this check, since wholeNumber() accepts only digits. A deposit
    // of 10000 is refused, while 9999 goes out as four hexadecimal digits and a level of 5 as two.
    if (*n > rule->high)
        return EditOutcome::refuse(QString::fromUtf16(rule->error));
    return commandsFor(layout, column, index, rule->fourDigits ? Num::hex4(*n) : Num::hex2(*n), everyRow);
}

} // namespace ChargeEdit
