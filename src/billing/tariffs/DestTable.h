#pragma once

#include "billing/tariffs/DestRow.h"

#include <QList>
#include <QString>
#include <QtCore/qnamespace.h>

#include <optional>

// The statements on Dest and Type. Every value is bound; column names come from code.
namespace DestTable {

inline constexpr int PrefixLength = 10; // csPre holds at most ten characters
inline constexpr int NameLength = 50;

// The prefixes every installation has; they cannot be deleted.
bool isDefaultPrefix(const QString &prefix);
// A prefix a row can hold: 1-10 characters, no blanks.
bool isValidPrefix(const QString &prefix);

// The rows of one call class (every row when callClass is -1), sorted by a grid column
// (CsId when -1), then by CsId.
std::optional<QList<DestRow>> load(int callClass = -1, int sortColumn = -1, Qt::SortOrder order = Qt::AscendingOrder);
// The call classes of Type, by code.
std::optional<QList<CallType>> types();

// Adds a row; its new CsId.
std::optional<int> insert(const DestRow &row);
// Writes csPre, csDest and csType of the row with CsId row.csId.
bool update(const DestRow &row);
bool remove(int csId);

} // namespace DestTable
