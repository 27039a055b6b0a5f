#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// Appends one row to the operation log (table Log of the parameter database): the time,
// the current operator's name (cut to 10 characters) and the computer's name are filled in
// here, the rest comes from the caller. kind is the right number that guards the operation.
// Returns false on a database error; the calling action then stops without a message.
bool WriteLog(int kind, int subKind, int state, double amount, const QString &code, const QString &command,
              const QString &description, int index);

// The same with the entry's time given (WriteLog passes the present moment).
bool WriteLogAt(const QDateTime &when, int kind, int subKind, int state, double amount, const QString &code,
                const QString &command, const QString &description, int index);

// The same with the operator's name given as well (an entry written for an operator who made
// a change earlier); logId receives the new row's Id.
bool WriteLogAs(const QDateTime &when, const QString &operatorName, int kind, int subKind, int state, double amount,
                const QString &code, const QString &command, const QString &description, int index,
                qint64 *logId = nullptr);
// The same on a connection given, for entries made away from the window's thread (a web
// login on the web view's workers, a password set from the command line).
bool WriteLogFor(const QSqlDatabase &db, const QString &operatorName, const QDateTime &when, int kind, int subKind,
                 int state, double amount, const QString &code, const QString &command, const QString &description,
                 int index, qint64 *logId = nullptr);

// Log entries written by the log itself and by the operator administration.
namespace LogKinds {
inline constexpr int Operators = 97;  // operator and rights administration
inline constexpr int LogPruning = 98; // deleting old log entries
// The index of an entry that concerns no slot, extension or account.
inline constexpr int NoIndex = 1000;
} // namespace LogKinds
