#pragma once

#include "billing/charges/ChargeCondition.h"
#include "billing/charges/ChargeJobs.h"

#include <QDate>
#include <QJsonArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

// The reading work of the web view, on a read-only connection (a worker's). Each function
// reads in one transaction, so that its figures and rows come from one state of the
// database, and returns an error text instead of throwing.
namespace WebQueries {

// Today's records ("今日话单"): the newest first, the day's totals and per-hour figures.
struct Today
{
    QString error;
    QDate day;
    qint64 maxId = 0;         // the highest ID in Bill when read (the snapshot)
    qint64 count = 0;
    qint64 seconds = 0;
    qint64 cents = 0;
    QList<qint64> hourCalls;  // 24 entries
    QList<qint64> hourCents;  // 24 entries
    QList<QVariantList> rows; // BillField order, newest first, at most the limit
};
Today today(QSqlDatabase &bill, const QDate &day, int limit);

// A caller's (or every caller's) records under a condition, in ID order, one page after
// `after` within the snapshot `maxId` (-1: take the snapshot now).
struct Records
{
    QString error;
    qint64 maxId = 0;
    QList<QVariantList> rows; // BillField order
    bool more = false;
};
Records records(QSqlDatabase &bill, const ChargeCondition &condition, qint64 after, qint64 maxId, int limit);

// The feed: records stored after `after`, in ID order, at most limit, every column of Bill.
// With a condition (valid), only the records it selects.
struct Feed
{
    QString error;
    QJsonArray records;
    qint64 next = 0; // the last ID returned, or `after` when none
};
inline constexpr int FeedLimit = 1000;
Feed feed(QSqlDatabase &bill, qint64 after, int limit, const ChargeCondition *condition = nullptr);

// Today's wake-up outcomes ("叫醒记录"), newest first, from Switch.db.
struct WakeUp
{
    qint64 id = 0;
    int type = 0;        // 1 answered, else not
    QString time;        // as stored, "yyyy-MM-dd HH:mm:ss"
    QString index;
    QString code;
    QString wakeTime;
};
struct WakeUps
{
    QString error;
    QList<WakeUp> rows;
};
WakeUps wakeUps(QSqlDatabase &switchDb, const QDate &day);

// The names of the columns of Bill, in table order (the feed's keys).
QStringList billColumns(QSqlDatabase &bill);

} // namespace WebQueries
