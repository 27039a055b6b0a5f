/*
 * Keeps the count and the sum, in hundredths, of the unpaid records of one day. recount reads them
 * fresh from Bill; add advances them as the intake stores batches. m_day records the day the
 * counters belong to. An add whose today differs from it rereads the table instead of adding.
 * changed is emitted only when the count or the sum actually changes.
 */
#include "billing/TodayCounters.h"

#include "billing/BillHealth.h"
#include "core/Database.h"
#include "core/TimeHelpers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

#include <cmath>

TodayCounters::TodayCounters(QObject *parent)
    : QObject(parent)
{
}

QString TodayCounters::countText() const
{
    return QString::number(m_count);
}

QString TodayCounters::totalText() const
{
    return QString::number(total(), 'f', 2);
}

bool TodayCounters::recount()
{
    return recount(QDate::currentDate());
}

bool TodayCounters::recount(const QDate &day)
{
    QSqlQuery q(Db::billDb());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT count(*), coalesce(sum(Total), 0) FROM Bill WHERE Paid = 0 AND StartTime >= ?"));
    // Only a lower bound, midnight of the day, so rows dated after the day count as well.
    q.addBindValue(DbTime::text(QDateTime(day, QTime(0, 0))));
    if (!q.exec() || !q.next()) {
        BillHealth::instance().noteError(q.lastError());
        qWarning("Today's counters: %s", qPrintable(q.lastError().text()));
        return false;
    }
    const int count = q.value(0).toInt();
    // Totals are stored with two decimals; summing in hundredths keeps them exact.
    const qint64 cents = qint64(std::llround(q.value(1).toDouble() * 100.0));
    const bool differs = count != m_count || cents != m_totalCents;
    // The day is taken even when the values are unchanged, so a later add on that day does not
    // recount.
    m_day = day;
    m_count = count;
    m_totalCents = cents;
    if (differs)
        Q_EMIT changed(m_count, total());
    return true;
}

void TodayCounters::add(const QList<Charge> &charges)
{
    add(charges, QDate::currentDate());
}

void TodayCounters::add(const QDateTime &start, qint64 totalCents, const QDate &today)
{
    add(QList<Charge>{{start.isValid() ? start.date() : QDate(), totalCents}}, today);
}

void TodayCounters::add(const QList<Charge> &charges, const QDate &today)
{
    if (charges.isEmpty())
        return;
    bool differs = false;
    // Also true on the first add, while m_day is still invalid.
    if (today != m_day) {
        // The batch is already in the table: the recount includes every record of it.
        if (recount(today))
            return;
        // The table cannot be read: start the new day from nothing.
        differs = m_count != 0 || m_totalCents != 0;
        m_day = today;
        m_count = 0;
        m_totalCents = 0;
    }
    for (const Charge &c : charges) {
        // Skips invalid dates (from an invalid start time) and earlier days, matching recount's
        // StartTime filter.
        if (c.day.isValid() && c.day >= today) {
            ++m_count;
            m_totalCents += c.totalCents;
            differs = true;
        }
    }
    if (differs)
        Q_EMIT changed(m_count, total());
}
