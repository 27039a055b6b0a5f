#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>

// The condition that the call-charge window's four queries, its settlement, its reports
// and its exports share, built from the window's settings.
//
// The result is a WHERE text with "?" marks and the values to bind, in order. Column
// names come only from this file; every typed value is bound, so quotes and SQL text in
// a number list match literally.
//
// Parts, joined by " and ", each present only when it has content:
//   1 caller list (or the account list in account mode)   5 TimeLen > seconds
//   2 called list                                         6 Total > amount
//   3 StartTime >= start and StartTime < end (ISO text)   7 paid mark
//   4 classes ("(TShCls <> 99)" when all are chosen)      8 Acc<>'' in account mode, else Acc=''

// The ten classes the window offers (codes 0-9), in the order of the class list.
inline constexpr int ChargeClassCount = 10;
QString chargeClassChoiceName(int code);

struct ChargeFilter
{
    QStringList callerLines;   // MemoCaller
    QStringList calledLines;   // MemoRecver
    bool limitPeriod = true;   // "限定时段"; false is "不限时段"
    QDateTime start;
    QDateTime end;
    std::array<bool, ChargeClassCount> classes{true, true, true, true, true, true, true, true, true, true};
    bool longerThan = false;   // "时长大于"
    int seconds = 0;
    bool dearerThan = false;   // "话费高于"
    double amount = 0;
    bool unpaid = true;        // "查未结算话单"
    bool paid = false;         // "查已结算话单"
    bool accountsOnly = false; // "仅查询帐号话单"
    bool withArchive = false;  // "含归档记录": the yearly archives of the period as well

    // The window's settings when it opens: today 00:00 to tomorrow 00:00, all classes,
    // unpaid records only.
    static ChargeFilter opening(const QDate &today);
};

struct ChargeCondition
{
    // False when nothing may be queried: no class or no paid mark chosen
    // ("找不到符合条件的话单"), or a number list none of whose entries can be used
    // ("号码输入错误"). problem holds the text to show.
    bool valid = false;
    QString problem;
    QString where;        // without "WHERE"
    QVariantList values;  // bound in order of the "?" marks
    bool hasPeriod = false;
    QDateTime start;
    QDateTime end;
    // The lists as the window writes them back: every line trimmed.
    QStringList callerLines;
    QStringList calledLines;

    // The same condition on the per-day summary BillDaySum (columns Caller, Day, Acc,
    // TShCls, Paid), when it can be put that way: no called list, no duration or amount
    // limit, and a period of whole days or none. Empty otherwise.
    bool summarizable = false;
    QString summaryWhere;
    QVariantList summaryValues;

    // The snapshot of a query: only records with ID <= maxId; -1 for no limit.
    qint64 maxId = -1;

    // "含归档记录": the archive files the statements read beside Bill.db (see BillArchives;
    // whoever knows the program folder fills the list). Empty: Bill.db alone.
    bool withArchive = false;
    QStringList archives;

    // The condition with "and <extra>" appended (on Bill and, when it names only columns
    // the summary has, on the summary too).
    ChargeCondition with(const QString &extra, const QVariantList &extraValues, bool alsoSummary = false) const;
    // The WHERE text and values on Bill, with "ID <= ?" when a snapshot is set.
    QString billWhere() const;
    QVariantList billValues() const;
    // "ID <op> ?" as this condition compares IDs (see billWhere).
    QString idTerm(const QString &comparison) const;
};

// Which SQL the condition is written in: SQLite for Bill.db, PostgreSQL for the group's
// central table bill (patterns with LIKE, the paid mark as a boolean, number lists read from
// JSON with json_array_elements; no day summary).
enum class ChargeDialect { Sqlite, Postgres };

// A number list becomes one alternative per entry, in the order typed, while it has at most
// inlineLimit alternatives. A longer list (thousands of numbers pasted in) is matched by
// kind instead: each kind's values bound as one JSON array and read with json_each (SQLite)
// or json_array_elements (PostgreSQL), so that neither the expression depth nor the limit of
// bound values is reached. Both forms select the same records.
inline constexpr int ChargeListInlineLimit = 100;
ChargeCondition buildChargeCondition(const ChargeFilter &filter, int inlineLimit = ChargeListInlineLimit);
ChargeCondition buildChargeCondition(const ChargeFilter &filter, ChargeDialect dialect,
                                     int inlineLimit = ChargeListInlineLimit);

// The status field's period text: "(不限时段)" or "(" + start + "——" + end + ")" with the
// times as "yyyy/MM/dd hh:mm".
QString chargePeriodText(const ChargeCondition &condition);

// One number list entry turned into an alternative; exposed for tests.
struct NumberAlternative
{
    enum Kind { Ignored, Equal, Between, NumericBetween, Pattern };
    Kind kind = Ignored;
    QVariantList values;
    QString likeValue; // a Pattern as a LIKE pattern (PostgreSQL)
};

// How one entry of a list compares with its column:
//   "a-b" (one "-", both sides non-empty)          between a and b: as numbers when both
//                                                  are whole numbers (1-18 digits; then
//                                                  only values of digits alone match, so
//                                                  "8005-8010" holds 8007 but neither 801
//                                                  nor 80051), as text otherwise
//   longer than 1 and ending in "*"                pattern, its last "*" any text
//   longer than 1 and holding "_"                  pattern, "_" any one character
//   two or more "-"                                ignored
//   anything else                                  equality
// In a pattern only those wildcards act; every other character, "%" included, is literal.
// In account mode a leading letter of the entry and of each range end is dropped.
NumberAlternative numberAlternative(const QString &entry, bool accountMode);

// The GLOB pattern for an entry: "_" matches one character, a trailing "*" (when
// starAtEnd) any text, every other character itself.
QString globPattern(const QString &entry, bool starAtEnd);
// The same as a LIKE pattern with "\" escaping "%" and "\" themselves.
QString likePattern(const QString &entry, bool starAtEnd);
