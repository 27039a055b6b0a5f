/*
 * Slices the fixed-width call record into typed fields, stopping at the first unreadable required
 * field and turning unreadable money into zero. parse() walks the layout in position order through
 * the helpers at, twoDigits, hexField, startOf and durationSeconds. The Fields methods then turn
 * the stored values back into database texts. Nothing here keeps state, so records can be parsed
 * in any order.
 */
#include "billing/CallRecordCodec.h"

#include "core/TextHelpers.h"
#include "core/TimeHelpers.h"

#include <QDateTime>

namespace CallRecordCodec {

namespace {

// A slice of the record by 1-based position and width, as the layout is written.
QStringView at(QStringView record, int position, int width)
{
    // Position 1 maps to index 0, so at(record, 15, 4) covers characters 15-18 of the layout.
    return record.mid(position - 1, width);
}

// Exactly two decimal digits; no sign, no blanks.
std::optional<int> twoDigits(QStringView text)
{
    // Without the size check, a short or shifted field such as "7" would pass as a number.
    if (text.size() != 2)
        return std::nullopt;
    int v = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // Builds the value digit by digit: "09" gives 0*10+0, then 0*10+9 = 9.
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

// Exactly `width` hexadecimal digits.
std::optional<qint64> hexField(QStringView text, int width)
{
    // The width check rejects a field shorter or longer than the layout says before any
    // conversion.
    if (text.size() != width)
        return std::nullopt;
    return Num::hex(text);
}

} // namespace

QString Fields::accText() const
{
    // Stored index 0 becomes "1" and 511 becomes "512"; -1 (no account) gives the empty text.
    return hasAccount() ? QString::number(account + 1) : QString();
}

QString Fields::startText() const
{
    if (!startDate.isValid() || !startTime.isValid())
        return QString();
    // The record's own digits, untouched by any clock change of the local time zone.
    return DbTime::text(startDate, startTime);
}

QString Fields::endText() const
{
    if (!startDate.isValid() || !startTime.isValid())
        return QString();
    // The end is the start plus timeLen seconds: a 23:59:30 start with 45 seconds ends at 00:00:15
    // the next day.
    return DbTime::text(QDateTime(startDate, startTime).addSecs(timeLen));
}

QString cutNumber(QStringView text)
{
    QString s = text.trimmed().toString();
    s = CutAtF(s).trimmed();
    // A blank or all-"F" field leaves nothing, so the stored number becomes the placeholder "0".
    return s.isEmpty() ? QStringLiteral("0") : s;
}

QString withoutKindLetter(const QString &number)
{
    // Only the first character is checked, and at most one letter is removed: "AB12" gives "B12".
    if (!number.isEmpty() && QStringLiteral("ABCU").contains(number.front()))
        return number.mid(1);
    return number;
}

qint64 billIdFromSerial(int serial)
{
    if (serial < 0)
        return 0;
    // A negative serial returns 0 before conversion, and a failed conversion also gives 0.
    return Num::hex(QString::number(serial)).value_or(0);
}

std::optional<qint64> moneyCents(QStringView whole, QStringView hundredths)
{
    const auto w = Num::hex(whole);
    const auto h = Num::hex(hundredths);
    if (!w || !h)
        return std::nullopt;
    // The hundredths are added, not scaled: "0C" and "32" give 12*100+50 = 1250.
    return *w * 100 + *h;
}

std::optional<int> durationSeconds(QStringView text)
{
    if (text.size() != 6)
        return std::nullopt;
    const auto h = hexField(text.mid(0, 2), 2);
    const auto m = hexField(text.mid(2, 2), 2);
    const auto s = hexField(text.mid(4, 2), 2);
    if (!h || !m || !s)
        return std::nullopt;
    return int(*h * 3600 + *m * 60 + *s);
}

qint64 balanceCents(QStringView sign, QStringView digits)
{
    if (digits.size() != 6)
        return 0;
    const qint64 v = moneyCents(digits.mid(0, 4), digits.mid(4, 2)).value_or(0);
    // Any sign other than exactly "01" counts as positive; "01" with "000C32" gives -1250.
    return sign == QLatin1String("01") ? -v : v;
}

QString amountText(qint64 cents)
{
    if (cents == 0)
        return QStringLiteral("0");
    const bool negative = cents < 0;
    // Negating through cents + 1 keeps the smallest qint64 from overflowing: -550 gives 549 + 1 =
    // 550.
    const quint64 a = negative ? quint64(-(cents + 1)) + 1 : quint64(cents);
    QString text = QString::number(a / 100);
    const int fraction = int(a % 100);
    // A trailing zero is dropped: fraction 50 gives ".5", 34 gives ".34", 5 gives ".05", and 0
    // adds nothing.
    if (fraction % 10 != 0)
        text += QLatin1Char('.') + Num::dec2(fraction);
    else if (fraction != 0)
        text += QLatin1Char('.') + QString::number(fraction / 10);
    return negative ? QLatin1Char('-') + text : text;
}

std::optional<std::pair<QDate, QTime>> startOf(QStringView twelveDigits)
{
    if (twelveDigits.size() != 12)
        return std::nullopt;
    int n[6];
    for (int i = 0; i < 6; ++i) {
        const auto v = twoDigits(twelveDigits.mid(i * 2, 2));
        if (!v)
            return std::nullopt;
        n[i] = *v;
    }
    // Only two year digits exist, so "991231235959" gives 2099-12-31. QDate and QTime then reject
    // impossible values such as month 13 or hour 24.
    const QDate date(2000 + n[0], n[1], n[2]);
    const QTime time(n[3], n[4], n[5]);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return std::make_pair(date, time);
}

Fields parse(QStringView record)
{
    Fields f;
    // Each failure returns at once, so the fields after it keep their defaults (extension -1,
    // account -1, timeLen 0).
    if (record.size() != RecordLength) {
        f.error = FieldError::Length;
        return f;
    }

    const auto start = startOf(at(record, 1, 12));
    if (!start) {
        f.error = FieldError::StartTime;
        return f;
    }
    f.startDate = start->first;
    f.startTime = start->second;

    const auto extension = hexField(at(record, 15, 4), 4);
    if (!extension) {
        f.error = FieldError::Extension;
        return f;
    }
    f.extension = int(*extension);

    f.caller = cutNumber(at(record, 19, 8));
    // Any two characters other than exactly "FF" mark an account-password call.
    if (at(record, 27, 2) != QLatin1String("FF"))
        f.inpass = QStringLiteral("*");

    const QStringView account = at(record, 29, 4);
    // "FFFF" leaves account at -1; anything else must be four hex digits, or the record fails.
    if (account != QLatin1String("FFFF")) {
        const auto a = hexField(account, 4);
        if (!a) {
            f.error = FieldError::Account;
            return f;
        }
        f.account = int(*a);
    }

    // The lookup gets the digits actually dialled: an all-"F" number has none, and its
    // stored placeholder "0" must not be taken for the long-distance prefix "0".
    f.dialled = CutAtF(at(record, 33, 24).trimmed().toString()).trimmed();
    f.recver = f.dialled.isEmpty() ? QStringLiteral("0") : withoutKindLetter(f.dialled);

    const auto duration = durationSeconds(at(record, 57, 6));
    if (!duration) {
        f.error = FieldError::Duration;
        return f;
    }
    f.timeLen = *duration;

    // The money fields never fail the record, so totalCents 0 can mean either a free call or a bad
    // digit.
    f.rateCents = moneyCents(at(record, 71, 2), at(record, 73, 2)).value_or(0);
    f.totalCents = moneyCents(at(record, 63, 2), at(record, 65, 2)).value_or(0);
    f.balanceCents = balanceCents(at(record, 75, 2), at(record, 77, 6));
    return f;
}

} // namespace CallRecordCodec
