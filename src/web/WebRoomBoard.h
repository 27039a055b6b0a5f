#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The room board of the web view, where the program has rooms: the rooms feature gives the
// web view one of these (WebService::setRoomBoard), and the page "客房状态" (right 12) and
// /api/rooms appear. Without one they answer 404 and the page is not offered.
//
// read() runs on a worker thread of the web view with read-only connections of its own; it
// must not touch objects of the window's thread.
class WebRoomBoard
{
public:
    virtual ~WebRoomBoard() = default;

    struct Board
    {
        QString error;
        QStringList titles;        // column titles
        QList<QStringList> rows;   // plain texts (the page escapes them)
    };
    virtual Board read(QSqlDatabase &switchDb, QSqlDatabase &billDb) const = 0;
};
