#pragma once

#include <QDateTime>

#include <functional>

namespace vivasim {

// The exchange's calendar clock. It runs with the machine's clock from wherever it was
// last set, so it is kept as an offset from the machine's local time. Tests replace the
// machine's clock with a source of their own.
class SimClock
{
public:
    using Source = std::function<QDateTime()>;

    SimClock();

    // The time the clock is measured against (default: the machine's local time).
    void setSource(Source source);

    // The exchange's time now, in whole seconds.
    QDateTime now() const;
    // Sets the exchange's time; it runs on from there.
    void set(const QDateTime &time);

    qint64 offsetSeconds() const { return m_offset; }
    void setOffsetSeconds(qint64 seconds) { m_offset = seconds; }

private:
    QDateTime base() const;

    Source m_source;
    qint64 m_offset = 0;
};

} // namespace vivasim
