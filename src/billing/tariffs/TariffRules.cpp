/*
 * Implements the tariff grid's checks as functions over TariffRow values; apart from reading
 * TariffTable::Capacity, nothing here reaches the database or the grid. setField copies the row,
 * parses the typed value for its column and returns the copy only when the value fits that
 * column's range. beforePost then decides which columns a save writes and what State the saved row
 * carries. The remaining functions build the refusal, question and log texts the page shows or
 * records. Refusals made by hint carry the caption "提示" and an information icon; those made by
 * warning carry a warning icon and no caption.
 */
#include "billing/tariffs/TariffRules.h"

#include "billing/tariffs/TariffTable.h"

namespace TariffRules {

namespace {

using namespace TariffColumns;

const QString kHint = QStringLiteral("提示");

EditOutcome hint(const QString &text)
{
    return EditOutcome::refuse(text, Prompter::Icon::Information, kHint);
}

EditOutcome warning(const QString &text)
{
    return EditOutcome::refuse(text, Prompter::Icon::Warning, QString());
}

// An empty text counts as all digits, so an empty prefix passes setField and is refused only
// later, by beforePost.
bool isDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A whole number typed into a column; nullopt when the text is not one (a sign included).
std::optional<int> wholeNumber(const QVariant &value, bool percent)
{
    // The percent sign is dropped only for AddPercent: "50%" reads as 50 there, but is refused in
    // the time columns.
    QString text = value.toString().trimmed();
    if (percent && text.endsWith(QLatin1Char('%')))
        text.chop(1);
    // At most nine digits keeps toInt within int: "999999999" fits, while a tenth digit is
    // refused. A "+" or "-" fails isDigits, so signed entries are refused too.
    if (text.isEmpty() || text.size() > 9 || !isDigits(text))
        return std::nullopt;
    return text.toInt();
}

// With the default argument the refusal has no message, and the grid just drops the entry.
FieldResult refused(const EditOutcome &why = EditOutcome::nothing())
{
    FieldResult r;
    r.refusal = why;
    return r;
}

FieldResult accepted(const TariffRow &row)
{
    FieldResult r;
    r.accepted = true;
    r.row = row;
    return r;
}

// Returns the cents field behind one of the four money columns; nullptr for any other column lets
// setField end in a silent refusal.
qint64 *moneyField(TariffRow &row, int column)
{
    switch (column) {
    case FirstRation: return &row.firstRation;
    case TimeRation: return &row.timeRation;
    case HandFee: return &row.handFee;
    case AddFee: return &row.addFee;
    default: return nullptr;
    }
}

// Longer names are cut to this length rather than refused.
constexpr int MaxNameLength = 40;

} // namespace

EditOutcome beforeInsert(int rowsInTable)
{
    if (rowsInTable >= TariffTable::Capacity)
        return hint(QStringLiteral("费率字头已满,不能再增加字头!"));
    return EditOutcome::nothing();
}

// Only the name and type columns get a message here; the prefix column of a default row is already
// closed by isEditable.
EditOutcome beforeEdit(const TariffRow &row, int column)
{
    if ((column == HeadName || column == HeadType) && TariffCodec::isDefaultPrefix(row.headStr.trimmed()))
        return hint(QStringLiteral("不允许修改默认费率字头"));
    return EditOutcome::nothing();
}

bool isEditable(const TariffRow &row, int column)
{
    // Every column from CsIndex on (CsIndex, State and beyond) is hidden, so it is never edited.
    if (column < 0 || column >= CsIndex)
        return false;
    if (column == HeadStr || column == HeadName || column == HeadType)
        return !TariffCodec::isDefaultPrefix(row.headStr.trimmed());
    return true;
}

// Works on a copy, so the caller's row changes only when the result says accepted.
FieldResult setField(const TariffRow &row, int column, const QVariant &value)
{
    if (!isEditable(row, column))
        return refused();
    TariffRow next = row;
    switch (column) {
    case HeadStr: {
        const QString prefix = value.toString().trimmed();
        // Digits only, up to PrefixWidth of them; the prefix is kept trimmed.
        if (prefix.size() > TariffCodec::PrefixWidth || !isDigits(prefix))
            return refused();
        next.headStr = prefix;
        return accepted(next);
    }
    case HeadName:
        next.headName = value.toString().left(MaxNameLength);
        return accepted(next);
    case HeadType: {
        bool isNumber = false;
        // Either a number or a type name is taken; whatever typeOfName gives is still checked
        // against 0 to TypeCount-1. The type is stored as decimal text, for example 3 as "3".
        int type = value.toInt(&isNumber);
        if (!isNumber)
            type = TariffCodec::typeOfName(value.toString());
        if (type < 0 || type >= TariffCodec::TypeCount)
            return refused();
        next.headType = QString::number(type);
        return accepted(next);
    }
    case FirstTimes:
    case TimeLen: {
        const auto n = wholeNumber(value, false);
        if (!n)
            return refused();
        // Whole seconds from 0 to 255: "300" is refused with the warning, while "abc" or "-5" is
        // refused without one.
        if (*n > 255)
            return refused(warning(column == FirstTimes ? QStringLiteral("首次时长不能设置大于255秒！")
                                                        : QStringLiteral("计次时长不能设置大于255秒！")));
        (column == FirstTimes ? next.firstTimes : next.timeLen) = *n;
        return accepted(next);
    }
    case AddPercent: {
        // "100%" and "100" both give 100 and are accepted; "101" gets the warning.
        const auto n = wholeNumber(value, true);
        if (!n)
            return refused();
        if (*n > 100)
            return refused(warning(QStringLiteral("附加百分比不能设置大于100%！")));
        next.addPercent = *n;
        return accepted(next);
    }
    default:
        break;
    }
    // The ceiling is 100 * 100 = 10000 cents, that is 100.00: "100.01" gives 10001 cents and is
    // refused with the warning.
    if (qint64 *money = moneyField(next, column)) {
        const auto cents = TariffCodec::centsOf(value.toString());
        if (!cents)
            return refused();
        if (*cents > 100 * 100)
            return refused(warning(QStringLiteral("费率不能设置大于100！")));
        *money = *cents;
        return accepted(next);
    }
    return refused();
}

EditOutcome duplicatePrefix(int othersWithPrefix)
{
    // Any positive count refuses the prefix; zero lets the row go on.
    if (othersWithPrefix > 0)
        return warning(QStringLiteral("您设置的费率字头与已有字头重复，请重新输入！"));
    return EditOutcome::nothing();
}

PostResult beforePost(const TariffRow &original, const TariffRow &edited, bool inserting)
{
    PostResult result;
    result.row = edited;
    result.row.headStr = edited.headStr.trimmed();
    // An empty prefix after trimming refuses the save and abandons the edit, so nothing is
    // written.
    if (result.row.headStr.isEmpty()) {
        result.refusal = hint(QStringLiteral("您不能保存空的字头"));
        result.abandon = true;
        return result;
    }
    // A new row is written in full: every visible column 0 to CsIndex-1, with State 1.
    if (inserting) {
        result.row.state = TariffRow::ToWrite;
        for (int c = 0; c < CsIndex; ++c)
            result.columns.append(c);
        return result;
    }
    const TariffRow &o = original;
    const TariffRow &e = result.row;
    // The entries follow the order of TariffColumns from HeadStr to AddPercent, so each index is
    // the column that changed.
    const bool changed[CsIndex] = {
        o.headStr != e.headStr,       o.headName != e.headName, o.headType != e.headType,
        o.firstTimes != e.firstTimes, o.firstRation != e.firstRation, o.timeLen != e.timeLen,
        o.timeRation != e.timeRation, o.handFee != e.handFee,   o.addFee != e.addFee,
        o.addPercent != e.addPercent,
    };
    bool exchangeValue = false;
    for (int c = 0; c < CsIndex; ++c) {
        if (!changed[c])
            continue;
        result.columns.append(c);
        // A change of name alone leaves exchangeValue false, because only the PC holds the name.
        if (c != HeadName)
            exchangeValue = true;
    }
    // For example, a row in state 0 whose name alone changed stays 0, while one whose FirstTimes
    // changed becomes 1. A row in state 2 keeps 2 even after an edit.
    result.row.state = (original.state == TariffRow::InStep && exchangeValue) ? int(TariffRow::ToWrite) : original.state;
    return result;
}

EditOutcome beforeDelete(const TariffRow &row)
{
    if (TariffCodec::isDefaultPrefix(row.headStr.trimmed()))
        return hint(QStringLiteral("不允许删除默认费率字头"));
    return EditOutcome::nothing();
}

QString deleteQuestion(const TariffRow &row)
{
    return QStringLiteral("请确定要删除字头") + row.headStr.trimmed();
}

QString databaseError()
{
    return QStringLiteral("操作出现异常！");
}

// Names the row by the first of these that is non-empty: the prefix (followed by the name in
// full-width brackets when there is one), the name alone, or the key. A row with prefix "0755" and
// no name gives "字头0755：" followed by the problem.
QString unencodableLine(const TariffRow &row, const QString &problem)
{
    const QString prefix = row.headStr.trimmed();
    const QString name = row.headName.trimmed();
    QString which;
    if (!prefix.isEmpty())
        which = QStringLiteral("字头") + prefix + (name.isEmpty() ? QString() : QStringLiteral("（") + name + QStringLiteral("）"));
    else if (!name.isEmpty())
        which = QStringLiteral("名称为") + name + QStringLiteral("的字头");
    else
        which = QStringLiteral("序号") + QString::number(row.csIndex) + QStringLiteral("的字头");
    return which + QStringLiteral("：") + problem;
}

QString unencodableText(const QStringList &lines)
{
    return QStringLiteral("以下费率字头不能下传，请修改后再下传：\n") + lines.join(QLatin1Char('\n'));
}

// The multi-argument arg calls fill the lowest remaining markers in turn: %1 prefix, %2 type name,
// %3 first seconds, %4 first rate, %5 period seconds, %6 to %8 the period rate, hand fee and added
// fee, %9 the percent. The final "%" is followed by no digit, so it stays as literal text.
QString writeLogText(const TariffCodec::Record &r)
{
    using TariffCodec::moneyText;
    return QStringLiteral("费率下传=>字头%1：%2，首次%3秒%4，计次%5秒%6，手续费%7，附加费%8，附加%9%")
        .arg(r.prefix, TariffCodec::typeName(r.type))
        .arg(r.firstTimes)
        .arg(moneyText(r.firstRation))
        .arg(r.timeLen)
        .arg(moneyText(r.timeRation), moneyText(r.handFee), moneyText(r.addFee))
        .arg(r.addPercent);
}

QString deleteLogText(const QString &prefix)
{
    return QStringLiteral("删除费率字头=>") + prefix;
}

} // namespace TariffRules
