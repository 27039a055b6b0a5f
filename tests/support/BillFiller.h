#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// Fills a Bill.db with call records by SQL, fast enough for millions: every record gets its
// Bill row (the per-day summary follows by its triggers) and its raw text in OrginBill and
// LastBill, the 88 characters an exchange would have sent for it (start time, extension,
// caller, called number, duration, charge), received when the call ended.
//
// Records are spread evenly over [from, to). Record i has the caller 8000 + (i * 7919 mod
// callers), a called number unique to it, i mod 600 seconds and (i * 37 mod 2000) hundredths
// of charge; it is settled (Paid = 1) for a share of paidPercent of the records, picked by
// a hash of i, so settled and unsettled ones interleave.
namespace BillFiller {

struct Spec
{
    QDateTime from;
    QDateTime to;
    qint64 count = 0;
    int paidPercent = 100;
    int callers = 200;
    qint64 firstIndex = 0; // i of the first record (a second fill continues the numbers)
};

// Adds the records in one transaction on the connection. False, with the reason.
bool fill(QSqlDatabase db, const Spec &spec, QString *error = nullptr);
// The same on a connection of its own to the file.
bool fill(const QString &billPath, const Spec &spec, QString *error = nullptr);

} // namespace BillFiller
