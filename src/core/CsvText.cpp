/*
 * field() guards first and quotes afterwards, so the apostrophe sits inside the quotes. line()
 * applies field() per cell, and unguarded() undoes only the guard on reading.
 */
#include "core/CsvText.h"

namespace Csv {

namespace {

constexpr QChar Guard = QLatin1Char('\'');

// The characters that make a spreadsheet read a cell as a formula, and the guard itself.
bool needsGuard(QChar first)
{
    switch (first.unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
    case '\'':
        return true;
    default:
        return false;
    }
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

// Example: "-450.00" and "12" pass, while "12.", ".5", "+" and the empty text fail, since the
// integer part and any fraction each need at least one digit.
bool isPlainNumber(const QString &text)
{
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    const qsizetype intStart = i;
    while (i < text.size() && isDigit(text.at(i)))
        ++i;
    if (i == intStart)
        return false;
    if (i == text.size())
        return true;
    if (text.at(i) != QLatin1Char('.'))
        return false;
    const qsizetype fracStart = ++i;
    while (i < text.size() && isDigit(text.at(i)))
        ++i;
    return i > fracStart && i == text.size();
}

QString field(const QString &text, Cell cell)
{
    QString out = text;
    // A number cell keeps its leading sign only when the whole text is a plain number: "-450.00"
    // stays as it is, but "-x" becomes "'-x".
    if (!out.isEmpty() && needsGuard(out.front()) && !(cell == Cell::Number && isPlainNumber(out)))
        out.prepend(Guard);
    const bool quote = out.contains(QLatin1Char(',')) || out.contains(QLatin1Char('"'))
        || out.contains(QLatin1Char('\n')) || out.contains(QLatin1Char('\r'))
        || (!out.isEmpty() && (out.front().isSpace() || out.back().isSpace()));
    if (!quote)
        return out;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString line(const QStringList &cells, const QList<Cell> &kinds)
{
    QString out;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += field(cells.at(i), i < kinds.size() ? kinds.at(i) : Cell::Text);
    }
    // An empty list of cells gives just the line end.
    return out + QStringLiteral("\r\n");
}

QString unguarded(const QString &text)
{
    // Only an apostrophe followed by a character that needs the guard is dropped: "'=x" gives "=x"
    // and "''x" gives "'x", but "'abc" stays as it is.
    if (text.size() >= 2 && text.front() == Guard && needsGuard(text.at(1)))
        return text.mid(1);
    return text;
}

} // namespace Csv
