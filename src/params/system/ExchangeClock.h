#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTime>

// The exchange's date and time as the clock panel shows them (MacDateTime, Pweek).
//
// The exchange reports its date and its time separately (parameters 1 and 2); each report
// replaces that part. Between reports the clock runs on by itself: the link ticks it once a
// second. The clock is a plain wall clock without a time zone, so it never skips or
// repeats an hour.
class ExchangeClock : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // False until a date or a time has been reported.
    bool isSet() const { return m_value.isValid(); }
    QDateTime value() const { return m_value; }
    QDate date() const { return m_value.date(); }

    // "yyyy-mm-dd hh:mm:ss"; empty while nothing was reported.
    QString text() const;
    // "星期日" ... "星期六" for the shown date; empty while nothing was reported.
    QString weekdayName() const;

    // Replaces the date part (a time not yet reported is 00:00:00). Invalid dates are
    // ignored.
    void setDatePart(const QDate &date);
    // Replaces the time part (a date not yet reported is 2000-01-01). Invalid times are
    // ignored.
    void setTimePart(const QTime &time);

public Q_SLOTS:
    // Advances the shown time by one second (the link's clock tick).
    void tick();

Q_SIGNALS:
    void changed();

private:
    void set(const QDateTime &value);

    QDateTime m_value;
};
