/*
 * Converts between second counts, clock texts and the fixed date-time text the databases store,
 * and waits while still handling events. SecondsText formats through SplitSeconds and ZeroPad.
 * DbTime::text writes the stored form by hand for years 0-9999 and leaves other years to
 * QDateTime, and parse reads the same form back.
 */
#include "core/TimeHelpers.h"

#include "core/TextHelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

HoursMinutesSeconds SplitSeconds(qint64 seconds)
{
    // Hours are not wrapped at 24: 90061 s gives 25 h, 1 min, 1 s.
    return {seconds / 3600, int((seconds % 3600) / 60), int(seconds % 60)};
}

QString SecondsText(qint64 seconds)
{
    const HoursMinutesSeconds hms = SplitSeconds(seconds);
    return ZeroPad(hms.hours, 2) + QLatin1Char(':') + ZeroPad(hms.minutes, 2) + QLatin1Char(':')
           + ZeroPad(hms.seconds, 2);
}

qint64 SecondsBetween(const QDateTime &a, const QDateTime &b)
{
    // msecsTo from b to a yields a minus b, which is positive when a is later.
    const qint64 ms = b.msecsTo(a);
    qint64 whole = ms / 1000;
    qint64 rest = ms % 1000;  // same sign as ms
    // A non-negative remainder makes negative spans round like positive ones. -1500 ms becomes
    // whole -2 with rest 500, and since -2 is even it stays -2. 2500 ms likewise stays 2, while
    // 3500 ms becomes 4.
    if (rest < 0) {
        whole -= 1;
        rest += 1000;
    }
    // now ms = whole * 1000 + rest with 0 <= rest < 1000
    if (rest > 500 || (rest == 500 && (whole % 2 != 0)))
        whole += 1;
    return whole;
}

void WaitMs(int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() <= ms) {
        QEventLoop loop;
        // Each pass runs a local event loop until a timer set to the remaining time plus one
        // millisecond fires. The outer loop repeats until strictly more than ms has passed, and
        // the timer is never shorter than 1 ms.
        QTimer::singleShot(qMax<qint64>(1, ms + 1 - elapsed.elapsed()), &loop, &QEventLoop::quit);
        loop.exec();
    }
}

namespace DbTime {

QString text(QDate date, QTime time)
{
    if (!date.isValid() || !time.isValid())
        return QString();
    const int year = date.year();
    // Years outside 0-9999 do not fit the four hand-written digits, so QDateTime formats them
    // instead.
    if (year < 0 || year > 9999)
        return QDateTime(date, time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Written digit by digit: this runs for every call record, and the general formatter
    // costs many times more.
    char16_t out[19];
    const auto two = [&out](int at, int value) {
        out[at] = char16_t(u'0' + value / 10);
        out[at + 1] = char16_t(u'0' + value % 10);
    };
    two(0, year / 100);
    two(2, year % 100);
    out[4] = u'-';
    two(5, date.month());
    out[7] = u'-';
    two(8, date.day());
    out[10] = u' ';
    two(11, time.hour());
    out[13] = u':';
    two(14, time.minute());
    out[16] = u':';
    two(17, time.second());
    return QString(reinterpret_cast<const QChar *>(out), 19);
}

QString text(const QDateTime &t)
{
    return t.isValid() ? text(t.date(), t.time()) : QString();
}

QString now()
{
    return text(QDateTime::currentDateTime());
}

QDateTime parse(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace DbTime
