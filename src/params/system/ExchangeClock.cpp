/*
 * Keeps the reported exchange date and time as one UTC QDateTime, filling a part not yet reported
 * with a fixed default, and emits changed only when a new value differs from the held one.
 */
#include "params/system/ExchangeClock.h"

#include "params/system/SysParaCodec.h"


QString ExchangeClock::text() const
{
    return m_value.isValid() ? m_value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString ExchangeClock::weekdayName() const
{
    return SysParaCodec::weekdayName(m_value.date());
}

void ExchangeClock::setDatePart(const QDate &date)
{
    if (!date.isValid())
        return;
    // Until a time is reported, a date arrives at midnight.
    const QTime time = m_value.isValid() ? m_value.time() : QTime(0, 0);
    set(QDateTime(date, time, Qt::UTC));
}

void ExchangeClock::setTimePart(const QTime &time)
{
    if (!time.isValid())
        return;
    const QDate date = m_value.isValid() ? m_value.date() : QDate(2000, 1, 1);
    set(QDateTime(date, time, Qt::UTC));
}

void ExchangeClock::tick()
{
    // Before the first report there is nothing to advance, so ticks are dropped.
    if (m_value.isValid())
        set(m_value.addSecs(1));
}

void ExchangeClock::set(const QDateTime &value)
{
    // A repeated report emits no signal.
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT changed();
}
