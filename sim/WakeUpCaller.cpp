/*
 * Reports the wake-up calls whose times the clock passed since the previous check. m_series keeps,
 * per extension index, the day and time of its current series, how many calls were made and
 * whether the series is over.
 */
#include "WakeUpCaller.h"

#include "ExtensionFamily.h"
#include "LiveReporter.h"
#include "SimClock.h"
#include "SimRandom.h"
#include "SimText.h"

namespace vivasim {

namespace {
constexpr int WakeUpField = 18;
} // namespace

WakeUpCaller::WakeUpCaller(const SimClock &clock, ExtensionFamily &extensions, SimRandom &random)
    : m_clock(clock), m_extensions(extensions), m_random(random)
{
}

void WakeUpCaller::skip()
{
    m_last = m_clock.now();
}

QStringList WakeUpCaller::due()
{
    const QDateTime now = m_clock.now();
    // m_last is only set here and in skip; the window of each check is (m_last, now].
    if (!m_last.isValid() || now < m_last) {
        // First check, or the clock was set back: times from here on.
        m_last = now;
        return {};
    }
    QStringList reports;
    for (int index : m_extensions.wakeUps()) {
        const QString wake = m_extensions.value(index, WakeUpField);
        const auto hour = hexValue(QStringView(wake).left(2));
        const auto minute = hexValue(QStringView(wake).mid(2, 2));
        if (!hour || !minute || *hour > 23 || *minute > 59)
            continue;
        Series &s = m_series[index];
        // A new day, or a changed wake-up time, starts a new series with no calls made.
        if (s.day != now.date() || s.time != wake.left(4))
            s = Series{now.date(), wake.left(4), 0, false};
        if (s.done)
            continue;
        // The next call falls RepeatMinutes after each call made: a 07:30 series with two calls
        // made is next due at 07:40.
        const QDateTime at =
            QDateTime(now.date(), QTime(int(*hour), int(*minute))).addSecs(qint64(s.made) * RepeatMinutes * 60);
        if (at <= m_last || at > now)
            continue;
        const bool unlimited = wake.mid(4, 2) == QLatin1String("FF");
        const bool answered = m_random.chance(m_answerChance);
        reports << LiveReporter::wakeUpMessage(answered, index, int(*hour), int(*minute));
        ++s.made;
        // With "FF", the series ends after UnlimitedTries calls; with any other value, only an
        // answer ends it.
        s.done = answered || (unlimited && s.made >= UnlimitedTries);
    }
    m_last = now;
    return reports;
}

} // namespace vivasim
