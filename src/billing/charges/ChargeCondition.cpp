#include "billing/charges/ChargeCondition.h"

#include "billing/charges/ChargeTexts.h"
#include "core/TimeHelpers.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Column names of Bill used in conditions. Names only from here.
constexpr char ColCaller[] = "Caller";
constexpr char ColRecver[] = "Recver";
constexpr char ColAcc[] = "Acc";

// A whole number that compares as a number: 1-18 decimal digits (within a 64-bit integer).
bool wholeNumber(const QString &text, qint64 *value)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    *value = text.toLongLong();
    return true;
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// An account is typed with its letter in front ("Z12"); the stored Acc has none.
QString withoutAccountLetter(const QString &text)
{
    if (!text.isEmpty() && isAsciiLetter(text.front()))
        return text.mid(1);
    return text;
}

// Only values of digits alone compare as numbers: others (empty, "8001#", "A12") are in no
// numeric range, though SQLite's CAST would make a number of their first digits.
QString digitsOnly(const QString &col)
{
    return QStringLiteral("%1 <> '' AND %1 NOT GLOB '*[^0-9]*'").arg(col);
}

// PostgreSQL: the column as a number when it holds digits alone, else NULL (in no range).
// numeric takes any length of digits, as SQLite's comparison does; CASE keeps the cast from
// ever seeing another text, which PostgreSQL would refuse.
QString pgNumber(const QString &col)
{
    return QStringLiteral("(CASE WHEN %1 ~ '^[0-9]+$' THEN CAST(%1 AS numeric) END)").arg(col);
}

// Text ranges compare byte by byte, as SQLite's BINARY does, whatever the central database's
// collation.
QString pgBinary(const QString &col)
{
    return col + QStringLiteral(" COLLATE \"C\"");
}

struct ListPart
{
    QString sql;         // empty when no entry gives an alternative
    QVariantList values;
    int entries = 0;     // non-empty entries typed
};

// Every alternative on its own, in the order typed.
void inlineForm(const QString &col, const QList<NumberAlternative> &alternatives, bool pg, ListPart &part)
{
    QStringList terms;
    for (const NumberAlternative &alt : alternatives) {
        switch (alt.kind) {
        case NumberAlternative::Ignored:
            continue;
        case NumberAlternative::Equal:
            terms.append(col + QStringLiteral(" = ?"));
            break;
        case NumberAlternative::Between:
            terms.append(QStringLiteral("(%1 BETWEEN ? AND ?)").arg(pg ? pgBinary(col) : col));
            break;
        case NumberAlternative::NumericBetween:
            terms.append(pg ? QStringLiteral("(%1 BETWEEN ? AND ?)").arg(pgNumber(col))
                            : QStringLiteral("(%1 AND CAST(%2 AS INTEGER) BETWEEN ? AND ?)").arg(digitsOnly(col), col));
            break;
        case NumberAlternative::Pattern:
            terms.append(pg ? QStringLiteral("(%1 LIKE ?)").arg(col) : QStringLiteral("(%1 GLOB ?)").arg(col));
            break;
        }
        if (pg && alt.kind == NumberAlternative::Pattern)
            part.values.append(alt.likeValue);
        else
            part.values.append(alt.values);
    }
    part.sql = QLatin1Char('(') + terms.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

// The alternatives grouped by kind, each kind's values one JSON array read by json_each
// (SQLite) or json_array_elements (PostgreSQL): a constant number of terms and bound values
// however long the list.
void groupedForm(const QString &col, const QList<NumberAlternative> &alternatives, bool pg, ListPart &part)
{
    QJsonArray equal;
    QJsonArray between;
    QJsonArray numeric;
    QJsonArray pattern;
    for (const NumberAlternative &alt : alternatives) {
        switch (alt.kind) {
        case NumberAlternative::Ignored:
            break;
        case NumberAlternative::Equal:
            equal.append(alt.values.at(0).toString());
            break;
        case NumberAlternative::Between:
            between.append(QJsonArray{alt.values.at(0).toString(), alt.values.at(1).toString()});
            break;
        case NumberAlternative::NumericBetween:
            numeric.append(QJsonArray{alt.values.at(0).toLongLong(), alt.values.at(1).toLongLong()});
            break;
        case NumberAlternative::Pattern:
            pattern.append(pg ? alt.likeValue : alt.values.at(0).toString());
            break;
        }
    }
    const auto json = [](const QJsonArray &a) { return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)); };
    QStringList terms;
    if (pg) {
        // One JSON text bound per kind; ->> reads a range's ends as text.
        const QString texts = QStringLiteral("json_array_elements_text(CAST(? AS json)) AS j(value)");
        const QString pairs = QStringLiteral("json_array_elements(CAST(? AS json)) AS j(value)");
        if (!equal.isEmpty())
            terms.append(QStringLiteral("%1 IN (SELECT j.value FROM %2)").arg(col, texts));
        if (!between.isEmpty())
            terms.append(QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2 BETWEEN j.value->>0 AND j.value->>1)")
                             .arg(pairs, pgBinary(col)));
        if (!numeric.isEmpty())
            terms.append(QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2 BETWEEN CAST(j.value->>0 AS numeric) "
                                        "AND CAST(j.value->>1 AS numeric))")
                             .arg(pairs, pgNumber(col)));
        if (!pattern.isEmpty())
            terms.append(QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2 LIKE j.value)").arg(texts, col));
    } else {
        const QString range = QStringLiteral("BETWEEN json_extract(j.value, '$[0]') AND json_extract(j.value, '$[1]')");
        if (!equal.isEmpty())
            terms.append(QStringLiteral("%1 IN (SELECT j.value FROM json_each(?) AS j)").arg(col));
        if (!between.isEmpty())
            terms.append(QStringLiteral("EXISTS (SELECT 1 FROM json_each(?) AS j WHERE %1 %2)").arg(col, range));
        if (!numeric.isEmpty())
            terms.append(QStringLiteral("(%1 AND EXISTS (SELECT 1 FROM json_each(?) AS j WHERE CAST(%2 AS INTEGER) %3))")
                             .arg(digitsOnly(col), col, range));
        if (!pattern.isEmpty())
            terms.append(QStringLiteral("EXISTS (SELECT 1 FROM json_each(?) AS j WHERE %1 GLOB j.value)").arg(col));
    }
    // The values in the order of the terms above.
    for (const QJsonArray *a : {&equal, &between, &numeric, &pattern}) {
        if (!a->isEmpty())
            part.values.append(json(*a));
    }
    part.sql = QLatin1Char('(') + terms.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

// The part of one list: "F = entry" and friends, joined by " or ".
ListPart listPart(const QStringList &lines, const char *column, bool accountMode, int inlineLimit, ChargeDialect dialect)
{
    ListPart part;
    QList<NumberAlternative> alternatives;
    for (const QString &line : lines) {
        for (const QString &raw : line.split(QLatin1Char(','))) {
            const QString entry = raw.trimmed();
            if (entry.isEmpty())
                continue;
            ++part.entries;
            const NumberAlternative alt = numberAlternative(entry, accountMode);
            if (alt.kind != NumberAlternative::Ignored)
                alternatives.append(alt);
        }
    }
    if (alternatives.isEmpty())
        return part;
    const QString col = QLatin1String(column);
    const bool pg = dialect == ChargeDialect::Postgres;
    if (alternatives.size() <= inlineLimit)
        inlineForm(col, alternatives, pg, part);
    else
        groupedForm(col, alternatives, pg, part);
    return part;
}

QStringList trimmedLines(const QStringList &lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString &l : lines)
        out.append(l.trimmed());
    return out;
}

} // namespace

QString chargeClassChoiceName(int code)
{
    static const char *const names[ChargeClassCount] = {
        "国际长途", "国内长途", "长途手机", "本地手机", "本地网电话",
        "一般市话", "特服电话", "呼入电话", "港澳台电话", "内线电话",
    };
    if (code < 0 || code >= ChargeClassCount)
        return QString();
    return QString::fromUtf8(names[code]);
}

ChargeFilter ChargeFilter::opening(const QDate &today)
{
    ChargeFilter f;
    f.start = QDateTime(today, QTime(0, 0));
    f.end = QDateTime(today.addDays(1), QTime(0, 0));
    return f;
}

QString likePattern(const QString &entry, bool starAtEnd)
{
    QString out;
    out.reserve(entry.size() + 8);
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const QChar c = entry.at(i);
        if (starAtEnd && i == entry.size() - 1 && c == QLatin1Char('*'))
            out += QLatin1Char('%');
        else if (c == QLatin1Char('_'))
            out += QLatin1Char('_');
        else if (c == QLatin1Char('%') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return out;
}

QString globPattern(const QString &entry, bool starAtEnd)
{
    QString out;
    out.reserve(entry.size() + 8);
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const QChar c = entry.at(i);
        if (starAtEnd && i == entry.size() - 1 && c == QLatin1Char('*'))
            out += QLatin1Char('*');
        else if (c == QLatin1Char('_'))
            out += QLatin1Char('?');
        else if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            out += QLatin1Char('[') + c + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

NumberAlternative numberAlternative(const QString &entry, bool accountMode)
{
    NumberAlternative alt;
    const qsizetype dashes = entry.count(QLatin1Char('-'));
    if (dashes > 1)
        return alt;
    if (dashes == 1) {
        const qsizetype at = entry.indexOf(QLatin1Char('-'));
        QString a = entry.left(at).trimmed();
        QString b = entry.mid(at + 1).trimmed();
        if (!a.isEmpty() && !b.isEmpty()) {
            if (accountMode) {
                a = withoutAccountLetter(a);
                b = withoutAccountLetter(b);
                if (a.isEmpty() || b.isEmpty())
                    return alt;
            }
            qint64 na = 0;
            qint64 nb = 0;
            if (wholeNumber(a, &na) && wholeNumber(b, &nb)) {
                // As text, "8005"-"8010" would also hold 801 and 80051, "1"-"5" also 12 and 499.
                alt.kind = NumberAlternative::NumericBetween;
                alt.values = {na, nb};
                return alt;
            }
            alt.kind = NumberAlternative::Between;
            alt.values = {a, b};
            return alt;
        }
    }

    const QString text = accountMode ? withoutAccountLetter(entry) : entry;
    if (text.isEmpty())
        return alt; // a lone account letter names no account
    if (text.size() > 1 && text.endsWith(QLatin1Char('*'))) {
        alt.kind = NumberAlternative::Pattern;
        alt.values = {globPattern(text, true)};
        alt.likeValue = likePattern(text, true);
    } else if (text.size() > 1 && text.contains(QLatin1Char('_'))) {
        alt.kind = NumberAlternative::Pattern;
        alt.values = {globPattern(text, false)};
        alt.likeValue = likePattern(text, false);
    } else {
        alt.kind = NumberAlternative::Equal;
        alt.values = {text};
    }
    return alt;
}

ChargeCondition buildChargeCondition(const ChargeFilter &filter, int inlineLimit)
{
    return buildChargeCondition(filter, ChargeDialect::Sqlite, inlineLimit);
}

ChargeCondition buildChargeCondition(const ChargeFilter &filter, ChargeDialect dialect, int inlineLimit)
{
    const bool pg = dialect == ChargeDialect::Postgres;
    ChargeCondition c;
    c.callerLines = trimmedLines(filter.callerLines);
    c.calledLines = trimmedLines(filter.calledLines);

    int chosen = 0;
    for (bool on : filter.classes)
        chosen += on ? 1 : 0;
    if (chosen == 0 || (!filter.unpaid && !filter.paid)) {
        c.problem = ChargeTexts::nothingToQuery();
        return c;
    }

    const ListPart caller = filter.accountsOnly ? listPart(c.callerLines, ColAcc, true, inlineLimit, dialect)
                                                : listPart(c.callerLines, ColCaller, false, inlineLimit, dialect);
    const ListPart called = listPart(c.calledLines, ColRecver, false, inlineLimit, dialect);
    // A list typed with entries none of which can be used would otherwise filter nothing and
    // show every record.
    if ((caller.entries > 0 && caller.sql.isEmpty()) || (called.entries > 0 && called.sql.isEmpty())) {
        c.problem = ChargeTexts::badNumber();
        return c;
    }

    // Each part on Bill and, where the summary can answer it, on BillDaySum.
    QStringList parts;
    QStringList summaryParts;
    bool summarizable = true;
    const auto add = [&](const QString &part, const QVariantList &values, const QString &summaryPart,
                         const QVariantList &summaryValues) {
        parts.append(part);
        c.values.append(values);
        if (summaryPart.isEmpty()) {
            summarizable = false;
        } else {
            summaryParts.append(summaryPart);
            c.summaryValues.append(summaryValues);
        }
    };
    const auto addBoth = [&](const QString &part, const QVariantList &values) { add(part, values, part, values); };

    if (!caller.sql.isEmpty())
        addBoth(caller.sql, caller.values);
    if (!called.sql.isEmpty())
        add(called.sql, called.values, QString(), {});

    if (filter.limitPeriod) {
        c.hasPeriod = true;
        c.start = filter.start;
        c.end = filter.end;
        const bool wholeDays = filter.start.time() == QTime(0, 0) && filter.end.time() == QTime(0, 0);
        const QString fmt = QStringLiteral("yyyy-MM-dd");
        add(QStringLiteral("( StartTime >= ? and StartTime < ? )"),
            {DbTime::text(filter.start), DbTime::text(filter.end)},
            wholeDays ? QStringLiteral("( Day >= ? and Day < ? )") : QString(),
            {filter.start.date().toString(fmt), filter.end.date().toString(fmt)});
    }

    if (chosen == ChargeClassCount) {
        addBoth(QStringLiteral("(TShCls <> 99)"), {});
    } else {
        QStringList alternatives;
        QVariantList v;
        for (int code = 0; code < ChargeClassCount; ++code) {
            if (filter.classes[size_t(code)]) {
                alternatives.append(QStringLiteral("TShCls = ?"));
                v.append(code);
            }
        }
        addBoth(QLatin1Char('(') + alternatives.join(QStringLiteral(" or ")) + QLatin1Char(')'), v);
    }

    if (filter.longerThan)
        add(QStringLiteral("TimeLen > ?"), {filter.seconds}, QString(), {});
    // The amount as the box shows it, two decimals.
    if (filter.dearerThan)
        add(QStringLiteral("Total > ?"), {QString::number(filter.amount, 'f', 2).toDouble()}, QString(), {});

    if (filter.unpaid && !filter.paid)
        addBoth(pg ? QStringLiteral("(NOT Paid)") : QStringLiteral("(Paid = 0)"), {});
    else if (filter.paid && !filter.unpaid)
        addBoth(pg ? QStringLiteral("(Paid)") : QStringLiteral("(Paid = 1)"), {});

    // "+Acc": an empty Acc holds most records, so its index would only slow the query.
    addBoth(filter.accountsOnly ? QStringLiteral("Acc<>''") : pg ? QStringLiteral("Acc=''") : QStringLiteral("+Acc=''"),
            {});

    c.where = parts.join(QStringLiteral(" and "));
    // The central store has no day summary.
    c.summarizable = summarizable && !pg;
    if (c.summarizable)
        c.summaryWhere = summaryParts.join(QStringLiteral(" and "));
    else
        c.summaryValues.clear();
    c.withArchive = filter.withArchive;
    c.valid = true;
    return c;
}

ChargeCondition ChargeCondition::with(const QString &extra, const QVariantList &extraValues, bool alsoSummary) const
{
    ChargeCondition c = *this;
    c.where = where.isEmpty() ? extra : where + QStringLiteral(" and ") + extra;
    c.values.append(extraValues);
    if (summarizable && alsoSummary) {
        c.summaryWhere = summaryWhere.isEmpty() ? extra : summaryWhere + QStringLiteral(" and ") + extra;
        c.summaryValues.append(extraValues);
    } else {
        c.summarizable = false;
        c.summaryWhere.clear();
        c.summaryValues.clear();
    }
    return c;
}

QString ChargeCondition::billWhere() const
{
    if (maxId < 0)
        return where;
    const QString snapshot = idTerm(QStringLiteral("<="));
    return where.isEmpty() ? snapshot : where + QStringLiteral(" and ") + snapshot;
}

QString ChargeCondition::idTerm(const QString &comparison) const
{
    // Over a period the records are best found by their time and then sorted; a range of
    // IDs would make SQLite walk every record from there on instead ("+" keeps the ID off
    // the index choice). Without a period, walking the IDs in order is the plan.
    return (hasPeriod ? QStringLiteral("+ID ") : QStringLiteral("ID ")) + comparison + QStringLiteral(" ?");
}

QVariantList ChargeCondition::billValues() const
{
    QVariantList v = values;
    if (maxId >= 0)
        v.append(maxId);
    return v;
}

QString chargePeriodText(const ChargeCondition &condition)
{
    if (!condition.hasPeriod)
        return QStringLiteral("(不限时段)");
    const QString fmt = QStringLiteral("yyyy/MM/dd hh:mm");
    return QLatin1Char('(') + condition.start.toString(fmt) + QStringLiteral("——") + condition.end.toString(fmt)
           + QLatin1Char(')');
}
