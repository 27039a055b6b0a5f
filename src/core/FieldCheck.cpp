/*
 * The character tests accept only ASCII digits and letters A to F. hex() checks the width and
 * every character before building its number digit by digit.
 */
#include "core/FieldCheck.h"

namespace FieldCheck {

namespace {

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(char16_t c)
{
    return isDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Digits before the padding, then only "F" to the end.
std::optional<QString> padded(QStringView field)
{
    // Example: "801FFFFF" stops at index 3 and gives "801"; "80F1" fails at the final 1; an empty
    // field gives an empty text.
    qsizetype end = 0;
    while (end < field.size() && isDigit(field.at(end).unicode()))
        ++end;
    for (qsizetype i = end; i < field.size(); ++i) {
        if (field.at(i) != u'F')
            return std::nullopt;
    }
    return field.left(end).toString();
}

} // namespace

bool isDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!isDigit(c.unicode()))
            return false;
    }
    return true;
}

bool isHexDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!isHexDigit(c.unicode()))
            return false;
    }
    return true;
}

std::optional<qint64> hex(QStringView field, int width, qint64 low, qint64 high)
{
    // The width cap of 8 keeps the largest value, FFFFFFFF = 4294967295, well inside qint64.
    if (width < 1 || width > 8 || field.size() != width || !isHexDigits(field))
        return std::nullopt;
    qint64 v = 0;
    for (const QChar c : field) {
        const char16_t u = c.unicode();
        // Setting bit 0x20 maps 'A'-'F' onto 'a'-'f', so both cases give 10-15: "1a" and "1A" are
        // both 26.
        v = v * 16 + (isDigit(u) ? u - u'0' : (u | 0x20) - u'a' + 10);
    }
    if (v < low || v > high)
        return std::nullopt;
    return v;
}

std::optional<QString> paddedDigits(QStringView field)
{
    return padded(field);
}

} // namespace FieldCheck
