#pragma once

#include <QString>

// Appends one row to the operation log (table Log of the parameter database): the time,
// the current operator's name (cut to 10 characters) and the computer's name are filled in
// here, the rest comes from the caller. kind is the right number that guards the operation.
// Returns false on a database error; the calling action then stops without a message.
bool WriteLog(int kind, int subKind, int state, double amount, const QString &code, const QString &command,
              const QString &description, int index);
