#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

// Today's counters of the live monitor: how many unpaid call records started today and
// the sum of their charges. recount() reads them from the Bill table; the intake adds
// each stored record. A record that started before today is not counted, so that adding
// and recounting always agree; the first record after midnight starts a new day.
class TodayCounters : public QObject
{
    Q_OBJECT
public:
    explicit TodayCounters(QObject *parent = nullptr);

    int count() const { return m_count; }
    double total() const { return double(m_totalCents) / 100.0; }
    QDate day() const { return m_day; }

    // The texts of the monitor's fields: the count in decimal, the sum as "0.00".
    QString countText() const;
    QString totalText() const;

    // Counts the unpaid rows of Bill whose StartTime lies on or after the start of `day`
    // (today when not given). False, with the counters left as they were, on a database
    // error.
    bool recount();
    bool recount(const QDate &day);

    // The day the record started and its charge.
    struct Charge
    {
        QDate day;
        qint64 totalCents = 0;
    };

    // The records of one committed batch: each is counted when it started on or after the
    // start of `today`. On a new day the counters are read from the table again instead,
    // once for the whole batch, since the table already holds all of it.
    void add(const QList<Charge> &charges, const QDate &today);
    void add(const QList<Charge> &charges);
    // One stored record, the same way.
    void add(const QDateTime &start, qint64 totalCents, const QDate &today);

Q_SIGNALS:
    void changed(int count, double total);

private:
    QDate m_day;
    int m_count = 0;
    qint64 m_totalCents = 0;
};
