#include "billing/charges/ChargeCondition.h"

#include "core/TimeHelpers.h"

#include <QDate>

namespace {

// Column names of Bill used in conditions. Names only from here.
constexpr char ColCaller[] = "Caller";
constexpr char ColRecver[] = "Recver";
constexpr char ColAcc[] = "Acc";

// A whole number as account numbers are written: 1-9 decimal digits.
bool wholeNumber(const QString &text, qint64 *value)
{
    if (text.isEmpty() || text.size() > 9)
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

// "F" = entry and friends for one list; empty when no entry gives an alternative.
QString listPart(const QStringList &lines, const char *column, bool accountMode, QVariantList &values,
                 ChargeDialect dialect)
{
    const bool pg = dialect == ChargeDialect::Postgres;
    const QString col = QLatin1String(column);
    QStringList alternatives;
    for (const QString &line : lines) {
        for (const QString &raw : line.split(QLatin1Char(','))) {
            const QString entry = raw.trimmed();
            if (entry.isEmpty())
                continue;
            const NumberAlternative alt = numberAlternative(entry, accountMode);
            switch (alt.kind) {
            case NumberAlternative::Ignored:
                continue;
            case NumberAlternative::Equal:
                alternatives.append(col + QStringLiteral(" = ?"));
                break;
            case NumberAlternative::Between:
                alternatives.append(QStringLiteral("(%1 BETWEEN ? AND ?)").arg(col));
                break;
            case NumberAlternative::NumericBetween:
                // PostgreSQL refuses to cast a text that is no number, where SQLite gives 0.
                alternatives.append(pg ? QStringLiteral("((CASE WHEN %1 ~ '^[0-9]{1,9}$' THEN CAST(%1 AS bigint) END) "
                                                        "BETWEEN ? AND ?)")
                                             .arg(col)
                                       : QStringLiteral("(CAST(%1 AS INTEGER) BETWEEN ? AND ?)").arg(col));
                break;
            case NumberAlternative::Pattern:
                alternatives.append(pg ? QStringLiteral("(%1 LIKE ?)").arg(col) : QStringLiteral("(%1 GLOB ?)").arg(col));
                break;
            }
            if (pg && alt.kind == NumberAlternative::Pattern)
                values.append(alt.likeValue);
            else
                values.append(alt.values);
        }
    }
    if (alternatives.isEmpty())
        return QString();
    return QLatin1Char('(') + alternatives.join(QStringLiteral(" or ")) + QLatin1Char(')');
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
                qint64 na = 0;
                qint64 nb = 0;
                if (wholeNumber(a, &na) && wholeNumber(b, &nb)) {
                    // As text, "1"-"5" would also hold 12, 120 and 499.
                    alt.kind = NumberAlternative::NumericBetween;
                    alt.values = {na, nb};
                    return alt;
                }
                if (a.isEmpty() || b.isEmpty())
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

ChargeCondition buildChargeCondition(const ChargeFilter &filter, ChargeDialect dialect)
{
    const bool pg = dialect == ChargeDialect::Postgres;
    ChargeCondition c;
    c.callerLines = trimmedLines(filter.callerLines);
    c.calledLines = trimmedLines(filter.calledLines);

    int chosen = 0;
    for (bool on : filter.classes)
        chosen += on ? 1 : 0;
    if (chosen == 0 || (!filter.unpaid && !filter.paid))
        return c;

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

    QVariantList v;
    const QString caller = filter.accountsOnly ? listPart(c.callerLines, ColAcc, true, v, dialect)
                                               : listPart(c.callerLines, ColCaller, false, v, dialect);
    if (!caller.isEmpty())
        addBoth(caller, v);
    v.clear();
    const QString called = listPart(c.calledLines, ColRecver, false, v, dialect);
    if (!called.isEmpty())
        add(called, v, QString(), {});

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
        v.clear();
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
