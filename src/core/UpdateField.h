#pragma once

#include <QString>

// Sets one column of one row of the parameter database:
//   UPDATE table SET field = value WHERE keyField = key
// field, table and keyField are names from the program's own constants and are checked to
// be plain identifiers; the value is bound, so any text (quotes included) is stored as it
// stands (a null text as an empty one). Returns false, and changes nothing, on a database
// error, a bad name, or when no row has that key.
bool UpdateField(const QString &field, const QString &table, const QString &value, int key,
                 const QString &keyField);

// True for a plain SQL identifier (letters, digits, underscore; not starting with a digit).
bool IsSqlIdentifier(const QString &name);
