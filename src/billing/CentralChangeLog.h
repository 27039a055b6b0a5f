#pragma once

#include <QSqlDatabase>
#include <QString>

// What of Bill is still to be shipped to the group's central store: a change log in Bill.db,
// filled by triggers on Bill in the transaction of the change itself, present only while
// shipping is configured ([Central] in Kelvan.ini).
//
//   CentralChange  Seq (AUTOINCREMENT: the order of the changes, never given twice), RecID
//                  (Bill.ID), Kind (Stored: a new record; Changed: read the row as it is when
//                  shipped; Deleted: the row as it was, kept in Gone as JSON, since Bill no
//                  longer has it)
//   CentralLog     one row: LogId, a random id of this log. A log made anew (shipping
//                  switched off and on, a Bill.db from elsewhere) has a new id, so that the
//                  central store does not take its numbers for those of an earlier one.
//   CentralPause   empty, except inside a transaction that removes records without that
//                  being a change to ship (moving old records into an archive): see Pause.
//
// Installing the log also logs every record Bill already holds as Stored, in ID order, so
// that shipping begins with the whole table (from the lowest ID).
//
// Beside it, Installation (one row, Id): a random id of this installation of Bill.db, made
// with the first log and kept when the log goes. The central store registers it for the
// site's name, so that a second PC claiming the same site is told apart.
//
// Every function here runs on the connection it is given and writes only within a
// transaction the caller owns (a job of the Bill.db writer), except where said.
namespace CentralChangeLog {

enum Kind { Stored = 1, Changed = 2, Deleted = 3 };

inline constexpr char ChangeTable[] = "CentralChange";

// Whether the log (its table) exists.
bool isInstalled(const QSqlDatabase &db);

// Creates the log with its triggers and logs every record of Bill (once: a log that exists
// is left as it is), and the installation id when there is none. False, with error, on a
// database error.
bool install(QSqlDatabase db, QString *error = nullptr);

// Drops the triggers and the log (the installation id stays). Nothing happens when there
// is none.
bool uninstall(QSqlDatabase db, QString *error = nullptr);

// The ids; empty when there is none (no log yet, or never configured).
QString installationId(const QSqlDatabase &db);
QString logId(const QSqlDatabase &db);

// Makes the installation id when there is none (outside install(), for adopting a site).
bool ensureInstallation(QSqlDatabase db, QString *error = nullptr);

// Removes the changes up to and including seq, provided the log is still the one with that
// id (a log made anew meanwhile keeps its entries). Returns the rows removed, or -1.
qint64 trim(QSqlDatabase db, const QString &logId, qint64 seq, QString *error = nullptr);

// While one of these lives, records deleted from Bill on this connection are not logged:
// for moving records into an archive, which is not a change of the site's records. Make it
// inside the transaction that deletes (a writer job) and let it go before the transaction
// ends; the pause is a row of CentralPause written in that transaction, so no other
// connection ever sees it, and a rolled-back transaction takes it along. Without a log it
// does nothing.
class Pause
{
public:
    explicit Pause(QSqlDatabase db);
    ~Pause();
    Pause(const Pause &) = delete;
    Pause &operator=(const Pause &) = delete;
    bool active() const { return m_active; }

private:
    QSqlDatabase m_db;
    bool m_active = false;
};

} // namespace CentralChangeLog
