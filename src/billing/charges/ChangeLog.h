#pragma once

#include "billing/BillChanges.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

// The operation-log rows of the changes recorded in Bill.db (BillChanges).
//
// A change is committed in Bill.db with its record; its log row in Switch.db follows on the
// window's thread. Each row is written together with a row of BillChangeLog naming the
// change, in one Switch.db transaction, so that the start-up recovery can tell which
// recorded changes have their row: a restart between the two steps gets exactly one row,
// never two.
namespace ChangeLog {

// The right that guards the change (the log's lb) and its text, as the window logs it.
int kindRight(BillChanges::Kind kind);
QString text(const BillChanges::Change &change);
// The mark of a row written at start for a change whose row was missing.
inline QString recoveredMark() { return QStringLiteral("(恢复) "); }

// Writes the log row of the change with its recorded time and operator (recovered: marked
// recoveredMark()), and its row in BillChangeLog. False on a database error; nothing is
// written then.
bool write(const BillChanges::Change &change, bool recovered = false);

// Start-up: every change recorded in Bill.db that no row of BillChangeLog names gets its log
// row, marked recovered. Returns the number written, -1 on a database error.
int recoverMissing(QSqlDatabase bill, QString *error = nullptr);

// For tests: called by write() for a change just committed, before anything is written
// (a test ends the process there, as a crash would).
void setBeforeWriteHook(std::function<void()> hook);

} // namespace ChangeLog
