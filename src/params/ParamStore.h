#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Writes received parameter values into their table row of the parameter database.
//
// Several columns of one row that belong to one value (a wake-up time and its count, a
// balance and the cumulative deposit) are written together: either all of them are
// stored or none is, so that the in-memory copy, which is only changed after the table
// update succeeded, never disagrees with the table. A savepoint is used, so this works
// inside and outside a transaction of the caller.
namespace ParamStore {

using ColumnValue = QPair<QString, QString>; // column name (a code constant), value

// UPDATE table SET column = value, ... WHERE keyField = key, through UpdateField.
// Returns false, with nothing changed, when any of the updates fails.
bool storeRow(const QString &table, const QString &keyField, int key, const QList<ColumnValue> &values);

} // namespace ParamStore
