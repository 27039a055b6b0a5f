#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The yearly archives of settled call records: Data/Archive/Bill-YYYY.db, each with the
// schema of Bill.db, holding the records whose StartTime falls in that year (moved there
// by the archive run of the program's data keeping).
//
// Readers that include them attach the files of the years a period touches, read-only, and
// see them through a temporary view named Bill on their own connection, which stands
// before main.Bill in SQLite's name lookup: the queries keep their text and their
// conditions. The view is the union of main.Bill and every attached Bill, an archived row
// counted only when Bill.db does not hold its ID: while a chunk is being moved (written to
// the archive, then deleted from Bill.db) or after a restore of an older Bill.db, a record
// can be in both files for a while, and Bill.db's row wins. A statement reads main first,
// so a record moved meanwhile is seen in one place or the other, never in neither.
namespace BillArchives {

// SQLite attaches at most this many files to a connection.
inline constexpr int MaxAttached = 10;

QString folder(const QString &dataDir);          // <Data>/Archive
QString fileName(int year);                      // Bill-2023.db
QString filePath(const QString &dataDir, int year);

// The years that have an archive file, ascending.
QList<int> years(const QString &dataDir);

// The archive files a period [start, end) touches (all of them without a period), oldest
// first; only files that exist.
QStringList filesFor(const QString &dataDir, bool hasPeriod, const QDateTime &start, const QDateTime &end);

// Makes the connection show exactly these archives beside its own Bill (an empty list
// shows Bill alone again). Must run outside a transaction. Nothing changes when the
// connection already shows them. False, with the reason, when a file cannot be attached or
// there are more than MaxAttached; the connection then shows Bill alone.
bool use(QSqlDatabase &db, const QStringList &files, QString *error = nullptr);

// The archive files the connection shows now.
QStringList inUse(const QSqlDatabase &db);

} // namespace BillArchives
