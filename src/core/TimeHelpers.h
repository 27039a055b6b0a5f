#pragma once

#include <QDateTime>
#include <QString>

// Conversions between seconds, clock texts and the stored date-time form.

struct HoursMinutesSeconds { qint64 hours; int minutes; int seconds; };
HoursMinutesSeconds SplitSeconds(qint64 seconds);

// "hh:mm:ss"; the hours may have more than two digits (360000 s is "100:00:00").
QString SecondsText(qint64 seconds);

// a - b in whole seconds, rounded to the nearest second (a half to the even second);
// negative when a is earlier.
qint64 SecondsBetween(const QDateTime &a, const QDateTime &b);

// Returns once more than ms milliseconds have passed, handling events meanwhile.
void WaitMs(int ms);

// The form in which the databases store date-times: "yyyy-MM-dd HH:mm:ss".
namespace DbTime {
QString text(const QDateTime &t);
QString text(QDate date, QTime time); // empty when either is invalid
QString now();
QDateTime parse(const QString &text);  // invalid when the text is not in the stored form
} // namespace DbTime
