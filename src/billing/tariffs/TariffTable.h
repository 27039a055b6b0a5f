#pragma once

#include "billing/tariffs/TariffRow.h"

#include <QList>
#include <QString>
#include <QtCore/qnamespace.h>

#include <optional>

// The statements on PabxFee. Every value is bound; column names come from TariffColumns.
// Statements that change several rows run inside a savepoint, so a failure leaves the
// table as it was (and works inside or outside a transaction of the caller).
namespace TariffTable {

inline constexpr int Capacity = 16;

// Every row, sorted by the given grid column (CSindex when -1), then by CSindex.
std::optional<QList<TariffRow>> load(int sortColumn = -1, Qt::SortOrder order = Qt::AscendingOrder);
// The rows with a State other than 0, in CSindex order ("费率下传").
std::optional<QList<TariffRow>> pending();
// The number of rows; -1 on a database error.
int count();
// The number of rows with this prefix, leaving out the row excludeIndex; -1 on an error.
int countPrefix(const QString &prefix, int excludeIndex = -1);

// Message 72, the exchange now holds this record: the rows of its prefix become one row
// with the exchange's values and State 0 (the first by CSindex keeps its name; the others
// go). A new prefix becomes a new row with an empty name.
bool applyReported(const TariffCodec::Record &record);

enum class DeleteResult { Deleted, Kept, Failed };
// Message 74, the exchange has deleted the prefix: every row of it goes, unless the prefix
// is a default one or no row of it waits for a change (State 0 rows stay).
DeleteResult applyDeleted(const QString &prefix);

// "费率提取": every row becomes State 3 until the exchange reports it.
bool markAllUnconfirmed();
// Sets the State of every row of the prefix ("删除" 2, "取消操作" 0).
bool setStateOfPrefix(const QString &prefix, int state);

// Adds a row; its new CSindex, nullopt on an error.
std::optional<int> insert(const TariffRow &row);
// Writes the given columns of the row with CSindex row.csIndex, and its State.
bool update(const TariffRow &row, const QList<int> &columns);

} // namespace TariffTable
