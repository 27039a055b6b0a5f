/*
 * Implements the shared text and number helpers: field splitting through TAwkParser, strict
 * parsers for clock, decimal, hexadecimal and floating texts, zero-filled formatting, wildcard
 * file listing, command-line switch lookup and escaping of control characters for logs. IsTimeText
 * builds on SplitTwo and Num::dec, and the other helpers stand alone.
 */
#include "core/TextHelpers.h"

#include "core/AwkParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

std::pair<QString, QString> SplitTwo(const QString &text, const QString &separators)
{
    TAwkParser parser(separators, text);
    if (parser.fieldCount() < 2)
        return {QString(), QString()};
    return {parser.field(1), parser.field(2)};
}

bool IsTimeText(const QString &text, int *hour, int *minute)
{
    const auto [h, m] = SplitTwo(text, QStringLiteral(":"));
    const auto hv = Num::dec(h);
    const auto mv = Num::dec(m);
    // A part that does not parse becomes -1, so "7:x" gives hour 7, minute -1 and false. "24:00"
    // parses fully but fails the range check.
    const int hh = hv ? int(*hv) : -1;
    const int mm = mv ? int(*mv) : -1;
    if (hour)
        *hour = hh;
    if (minute)
        *minute = mm;
    return hh >= 0 && hh <= 23 && mm >= 0 && mm <= 59;
}

QString ZeroPad(qint64 number, int digits)
{
    // The printf precision is a minimum digit count, so ZeroPad(7, 3) is "007", ZeroPad(-7, 3) is
    // "-007", and a longer number is never cut.
    return QString::asprintf("%.*lld", digits, static_cast<long long>(number));
}

bool IsFloatText(const QString &text, double *value)
{
    bool ok = false;
    // The C locale reads a dot as the decimal point whatever the user's locale is set to.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    // The C locale also reads "nan" and "inf", which are no numbers an operator means.
    ok = ok && std::isfinite(v);
    if (ok && value)
        *value = v;
    return ok;
}

int IndexOfText(const QStringList &list, const QString &text)
{
    return int(list.indexOf(text));
}

bool IsOneOf(const QString &text, const QString &characters)
{
    return text.size() == 1 && characters.contains(text.at(0));
}

QString CutAtDot(const QString &text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    return dot < 0 ? text : text.left(dot);
}

void ListFiles(const QString &pattern, QStringList &list)
{
    const QFileInfo info(pattern);
    const QDir dir = info.dir();
    // Only the file-name part acts as a wildcard filter. The folder part is taken as written, and
    // a relative folder resolves against the current working directory.
    list += dir.entryList(QStringList{info.fileName()}, QDir::Files, QDir::Name);
}

bool HasSwitch(const QString &name)
{
    return HasSwitch(name, QCoreApplication::arguments().mid(1));
}

bool HasSwitch(const QString &name, const QStringList &arguments)
{
    for (const QString &arg : arguments) {
        // The length test runs first, so at(0) is never read on an empty argument. With name
        // "headless", "-headless" and "/HEADLESS" match, but "-headlessX" does not.
        if (arg.size() == name.size() + 1 && (arg.at(0) == QLatin1Char('-') || arg.at(0) == QLatin1Char('/'))
            && arg.mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

namespace Num {

std::optional<qint64> hex(QStringView text)
{
    // Eight digits at most keep the value within 32 unsigned bits, so the qint64 sum cannot
    // overflow. "FFFFFFFF" gives 4294967295.
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    qint64 v = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int d;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        else if (u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else
            return std::nullopt;
        v = v * 16 + d;
    }
    return v;
}

std::optional<qint64> dec(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    // Eighteen digits at most keep the value below 10^18, inside qint64. A lone sign such as "-"
    // is refused because nothing is left after it.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 v = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < '0' || u > '9')
            return std::nullopt;
        v = v * 10 + (u - '0');
    }
    return negative ? -v : v;
}

QString hex2(qint64 value)
{
    return QString::asprintf("%02llX", static_cast<unsigned long long>(value));
}

QString hex4(qint64 value)
{
    return QString::asprintf("%04llX", static_cast<unsigned long long>(value));
}

QString dec2(qint64 value)
{
    return QString::asprintf("%02lld", static_cast<long long>(value));
}

} // namespace Num

QString CutAtF(const QString &text)
{
    const qsizetype f = text.indexOf(QLatin1Char('F'));
    return f < 0 ? text : text.left(f);
}

QString EscapeControls(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // C0 is below 0x20, DEL is 0x7f and C1 runs up to 0x9f. A tab, for example, becomes
        // "\x09", written with lower-case hexadecimal digits.
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}
