#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Field encodings of the exchange link, as the exchange writes and reads them. Kept apart
// from the program's own helpers so that the stand-in is an independent second reading of
// the protocol.
namespace vivasim {

// Upper-case hexadecimal, zero-filled to 2 or 4 digits ("%2.2X", "%4.4X").
QString hex2(qint64 value);
QString hex4(qint64 value);
// Decimal, zero-filled to 2 digits ("%2.2d").
QString dec2(qint64 value);

// True when the text is non-empty and made of 0-9 and A-F only (upper case, as on the link).
bool isHexText(QStringView text);
// The value of hexadecimal text (upper case only), nullopt for anything else or more than 8 digits.
std::optional<qint64> hexValue(QStringView text);
// The value of decimal digits (no sign), nullopt for anything else or more than 9 digits.
std::optional<int> decValue(QStringView text);
// True when the text is non-empty and made of decimal digits only.
bool isDigits(QStringView text);

// The digits followed by "F" up to width characters (the digits are cut to width).
QString padF(const QString &digits, int width);
// The text before the first "F".
QString beforeF(QStringView text);

// A signed amount in hundredths as the exchange carries a deposit: sign ("00" plus,
// "01" minus), whole units as four hex digits, hundredths as two hex digits (8 characters).
// Amounts beyond 65535.99 either way are clamped.
QString signedAmountField(qint64 cents);
// The inverse; nullopt when the sign is not "00"/"01", a part is not hex or the
// hundredths are 100 or more.
std::optional<qint64> parseSignedAmountField(QStringView text);

// Largest deposit the four-digit whole part can carry, in hundredths.
inline constexpr qint64 MaxAmountCents = 65535 * 100 + 99;

} // namespace vivasim
