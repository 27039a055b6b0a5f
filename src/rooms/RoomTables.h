#pragma once

#include "rooms/RoomStay.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// The rooms' tables in Switch.db: Room (one row per room: its extension, vacant or
// occupied, the current stay) and RoomStay (every stay, open or closed). Created at start
// when missing. Every statement binds its values.
namespace RoomTables {

enum State { Vacant = 0, Occupied = 1 };

// Creates the tables (and the index of RoomStay by check-in time) when missing.
bool ensure(QSqlDatabase db, QString *error = nullptr);

// The current stay of each occupied room: physical number -> stay id.
QHash<int, qint64> occupied(QSqlDatabase db, QString *error = nullptr);
std::optional<RoomStay> stay(QSqlDatabase db, qint64 id, QString *error = nullptr);
// The open stays that pay through the given stay, and the closed ones still waiting
// for its check-out (linked rooms).
QList<RoomStay> linkedTo(QSqlDatabase db, qint64 payingStay, QString *error = nullptr);

// A new stay (its id set) and its room occupied, in the caller's transaction.
bool insertStay(QSqlDatabase db, RoomStay &stay, QString *error = nullptr);
// Rewrites every column of the stay.
bool updateStay(QSqlDatabase db, const RoomStay &stay, QString *error = nullptr);
bool setRoom(QSqlDatabase db, int physical, State state, qint64 stayId, QString *error = nullptr);

// Closed stays, newest first, whose guest or room's flexible number contains text (empty:
// any) and whose check-out falls within [from, to] (invalid dates: unbounded).
struct HistoryFilter
{
    QString guest;
    QList<int> rooms; // physical numbers; empty: any
    QDate from;
    QDate to;
};
QList<RoomStay> history(QSqlDatabase db, const HistoryFilter &filter, QString *error = nullptr);

} // namespace RoomTables
