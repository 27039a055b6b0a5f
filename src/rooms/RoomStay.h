#pragma once

#include <QList>
#include <QString>

// One stay of a guest, as table RoomStay keeps it. A stay covers one room, or several
// after a room move: each part is one room for one period. The bill at check-out lists
// the calls of each part's room within that part's period.
struct StayPart
{
    int physical = -1;
    QString from;    // "yyyy-MM-dd HH:mm:ss"
    QString to;      // empty while the guest is in that room
    QString oldInfo; // the room's user text before the guest came (given back when leaving)

    bool operator==(const StayPart &) const = default;
};

struct RoomStay
{
    qint64 id = 0;
    QString guest;
    QList<StayPart> parts;
    QString checkIn;
    QString checkOut;            // empty while the stay is open
    qint64 payingStay = 0;       // the stay of the room that pays ("费用计入房间"); 0 for none
    qint64 depositCents = 0;     // the deposit taken at check-in
    QString wakeUp;              // "HH:mm" asked at check-in, empty for none
    QList<qint64> settledIds;    // the records settled at check-out
    qint64 telephoneCents = 0;
    qint64 serviceCents = 0;
    qint64 taxCents = 0;
    qint64 balanceCents = 0;
    QString billJson;            // the bill as printed, for printing it again exactly
    qint64 changeId = -1;        // the settlement recorded in Bill.db

    bool isOpen() const { return checkOut.isEmpty(); }
    // The room the guest is in (the last part's), -1 without parts.
    int room() const { return parts.isEmpty() ? -1 : parts.last().physical; }
    QString partsJson() const;
    static QList<StayPart> partsFromJson(const QString &json);
};
