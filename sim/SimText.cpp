/*
 * Formats and parses the fixed-width text fields of the link: zero-filled hex and decimal numbers,
 * digit strings padded with F, and eight-character signed amounts. The parsers accept upper-case
 * hex only and return nullopt rather than a partial value.
 */
#include "SimText.h"

#include <QtGlobal>

namespace vivasim {

namespace {
QString upperHex(qint64 value, int digits)
{
    // QString::arg fills to the given width in base 16, then the whole result is upper-cased. A
    // value wider than digits is not cut, only left longer.
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}
} // namespace

QString hex2(qint64 value) { return upperHex(value, 2); }
QString hex4(qint64 value) { return upperHex(value, 4); }
QString dec2(qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

bool isHexText(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

std::optional<qint64> hexValue(QStringView text)
{
    // Eight hex digits at most (0xFFFFFFFF) cannot overflow qint64. The nine-digit limit in
    // decValue keeps its result within int in the same way.
    if (!isHexText(text) || text.size() > 8)
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : text)
        value = value * 16 + (c <= u'9' ? c.unicode() - u'0' : c.unicode() - u'A' + 10);
    return value;
}

bool isDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

std::optional<int> decValue(QStringView text)
{
    if (!isDigits(text) || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (QChar c : text)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

QString padF(const QString &digits, int width)
{
    // For example, "123" at width 6 gives "123FFF", and "1234567" at width 6 gives "123456".
    return digits.left(width).leftJustified(width, QLatin1Char('F'));
}

QString beforeF(QStringView text)
{
    const qsizetype f = text.indexOf(u'F');
    return (f < 0 ? text : text.left(f)).toString();
}

QString signedAmountField(qint64 cents)
{
    const bool negative = cents < 0;
    const qint64 magnitude = qMin(negative ? -cents : cents, MaxAmountCents);
    // For example, -12345 gives sign "01", whole 123 as "007B" and 45 as "2D": "01007B2D". The
    // clamp caps the magnitude at 65535.99.
    return QString::fromLatin1(negative ? "01" : "00") + hex4(magnitude / 100) + hex2(magnitude % 100);
}

std::optional<qint64> parseSignedAmountField(QStringView text)
{
    if (text.size() != 8)
        return std::nullopt;
    const QStringView sign = text.left(2);
    if (sign != u"00" && sign != u"01")
        return std::nullopt;
    const auto whole = hexValue(text.mid(2, 4));
    const auto hundredths = hexValue(text.mid(6, 2));
    if (!whole || !hundredths || *hundredths >= 100)
        return std::nullopt;
    const qint64 cents = *whole * 100 + *hundredths;
    return sign == u"01" ? -cents : cents;
}

} // namespace vivasim
