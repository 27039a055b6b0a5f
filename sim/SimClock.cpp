/*
 * Keeps the exchange time as a seconds offset from a source clock, which is local machine time
 * unless setSource gives one; now adds the offset and set recomputes it.
 */
#include "SimClock.h"

namespace vivasim {

SimClock::SimClock() = default;

void SimClock::setSource(Source source)
{
    m_source = std::move(source);
}

QDateTime SimClock::base() const
{
    QDateTime t = m_source ? m_source() : QDateTime::currentDateTime();
    // Drops milliseconds so offsets stay whole seconds, e.g. 10:00:05.700 becomes 10:00:05.
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

QDateTime SimClock::now() const
{
    return base().addSecs(m_offset);
}

void SimClock::set(const QDateTime &time)
{
    // An invalid time leaves the offset unchanged.
    if (time.isValid())
        m_offset = base().secsTo(time);
}

} // namespace vivasim
