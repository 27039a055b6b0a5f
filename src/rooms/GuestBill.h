#pragma once

#include "rooms/RoomStay.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class QPagedPaintDevice;
struct OutputRequest;

// The guest's bill: what check-out shows, prints and settles, and what the history prints
// again. Money in hundredths.
//
// The telephone total is the sum of the records' Total (which already holds each record's
// service fee Tag); the service charge and the tax are the settings' percentages of that
// total, each rounded to the hundredth; the balance is what the guest pays (a negative
// balance is refunded): total + service + tax - deposit.
struct GuestBillLine
{
    qint64 id = 0;
    QString room;     // the flexible number of the room that made the call
    QString start;    // "yyyy-MM-dd HH:mm:ss"
    QString called;
    QString dest;
    int seconds = 0;
    qint64 cents = 0;

    bool operator==(const GuestBillLine &) const = default;
};

struct GuestBill
{
    QString title;
    QStringList rooms; // flexible numbers, in the order the guest had them
    QString guest;
    QString checkIn;
    QString checkOut;
    QList<GuestBillLine> lines;
    double servicePercent = 0;
    double taxPercent = 0;
    qint64 telephoneCents = 0;
    qint64 serviceCents = 0;
    qint64 taxCents = 0;
    qint64 depositCents = 0;
    qint64 balanceCents = 0;

    bool operator==(const GuestBill &) const = default;

    QList<qint64> ids() const;
    // Sets the totals from the lines, the percentages and the deposit.
    void total();
    static qint64 percentOf(qint64 cents, double percent);

    QString toJson() const;
    static GuestBill fromJson(const QString &json, bool *ok = nullptr);

    // The bill as a document (HTML for QTextDocument): heading, guest, rooms, times, the
    // calls, the totals.
    QString html() const;
    // Draws it on a printer or PDF writer; false when the device failed.
    bool print(QPagedPaintDevice &device) const;
    // Writes it as a PDF file at a path a person chose (OutputTarget's rule); an error text,
    // empty on success.
    QString writePdf(const OutputRequest &output) const;

    static QString money(qint64 cents);
    static QString duration(int seconds);
};

// The unpaid records of the stay's parts, each room within its part's period (extension
// records without an account), oldest first. On the given Bill.db connection (reads only).
// error is set on a database error.
QList<GuestBillLine> unpaidLines(QSqlDatabase bill, const QList<StayPart> &parts,
                                 const std::function<QString(int)> &flexible, QString *error = nullptr);
