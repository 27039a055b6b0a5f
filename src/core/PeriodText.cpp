/*
 * Turns period numbers into labels and typed four-digit times into an hour and a minute. The text
 * is checked in steps, so the caller learns why an entry was refused.
 */
#include "core/PeriodText.h"

#include "core/TextHelpers.h"

namespace PeriodText {

QString label(int period)
{
    if (period < 0 || period >= PeriodCount)
        return {};
    if (period < 6)
        return QString::number(period + 1);
    return period < 9 ? QStringLiteral("周六") : QStringLiteral("周日");
}

Entry parseHhmm(const QString &typed)
{
    const QString text = typed.trimmed();
    Entry entry;
    if (text.isEmpty())
        return entry;
    // Digits are checked before toInt, so a sign or separator makes the entry NotNumber instead of
    // being parsed; "-5" is an example.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            entry.kind = EntryKind::NotNumber;
            return entry;
        }
    }
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = text.left(2).toInt(&hourOk);
    const int minute = text.mid(2, 2).toInt(&minuteOk);
    // For example, "2400" gives hour 24 and "0760" gives minute 60, and both are BadTime.
    if (text.size() != 4 || !hourOk || !minuteOk || hour > 23 || minute > 59) {
        entry.kind = EntryKind::BadTime;
        return entry;
    }
    entry.kind = EntryKind::Valid;
    entry.hour = hour;
    entry.minute = minute;
    return entry;
}

QString hhmmFromTimeText(const QString &timeText)
{
    int h = 0;
    int m = 0;
    if (!IsTimeText(timeText, &h, &m))
        return {};
    // Zero-padded, so hour 8 and minute 5 become "0805".
    return QStringLiteral("%1%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
}

} // namespace PeriodText
