#pragma once

#include <QString>

// The twelve programmed periods of the exchange (discount periods, night service) share
// their labels and the way an operator types a time of day.
namespace PeriodText {

inline constexpr int PeriodCount = 12;

// "1"–"6" for the six ordinary periods 0–5, "周六" for Saturday's 6–8, "周日" for Sunday's
// 9–11; empty outside 0–11.
QString label(int period);

// What a typed time "HHMM" turned out to be.
enum class EntryKind {
    Empty,     // nothing typed (after trimming)
    NotNumber, // not a whole, non-negative number ("8:30", "-5", "1.5")
    BadTime,   // a number, but its first two and next two digits are no time of day
    Valid,
};

struct Entry
{
    EntryKind kind = EntryKind::Empty;
    int hour = 0;
    int minute = 0;
};

// Reads a typed time: the trimmed text must be digits only, exactly four of them; the
// first two are the hour (0–23), the next two the minute (0–59). "830" or "08300" is a
// bad time rather than a guess.
Entry parseHhmm(const QString &typed);

// The stored "hh:mm" rewritten as "hhmm" to prefill the entry; empty when the text is not
// a time of day.
QString hhmmFromTimeText(const QString &timeText);

} // namespace PeriodText
