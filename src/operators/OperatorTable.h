#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Reading and writing the table UserRight, which is stored sideways: one row per item
// (rows 1-5 the operator's attributes, the others his rights), one column U0..U9 per
// operator slot. Column names come only from a fixed list here; a slot outside 0-9 never
// becomes part of a statement.
namespace OperatorTable {

inline constexpr int RowWorkNumber = 1;
inline constexpr int RowName = 2;
inline constexpr int RowPassword = 3;
inline constexpr int RowInUse = 4;
inline constexpr int RowDefaultLogin = 5;

inline constexpr int SlotCount = 10;
// Slots 0-2 (super user, administrator, operator) always exist; 3-9 are added and deleted.
inline constexpr int FirstAddedSlot = 3;
// The right that guards operator and rights administration.
inline constexpr int AdminRight = 97;

bool isSlot(int slot);
// "U0".."U9"; empty for a slot outside 0-9.
QString column(int slot);

// The value of one row in one slot's column; empty when it cannot be read. ok tells
// whether the read worked.
QString value(int key, int slot, bool *ok = nullptr);
// Sets one row of one slot's column (bound value); false on a bad slot or a database error.
bool setValue(int key, int slot, const QString &value);
// The ten values of one row, U0..U9; empty list when it cannot be read.
QStringList rowValues(int key);

// The same two reads on a connection given (another thread's, read-only ones included),
// for code that checks operators away from the window's thread, such as the web view.
QString valueIn(const QSqlDatabase &db, int key, int slot, bool *ok = nullptr);
QStringList rowValuesIn(const QSqlDatabase &db, int key);

// Slot in use: row 4 holds "1".
bool inUse(int slot);
// The names the program gives slots 0-2 ("超级用户", "管理员", "操作员"); empty otherwise.
QString fixedName(int slot);
// The fixed name of slots 0-2, the trimmed row 2 name of the others, empty out of range.
QString displayName(int slot);
// "0" followed by the slot number, as the operators window shows it.
QString workNumber(int slot);

// The slots listed in the operator lists: 0, 1, 2, then the slots 3-9 in use.
QList<int> listedSlots();
// Their names, in the same order.
QStringList listedNames();
// A listed name back to its slot: the fixed names give 0-2; another name gives the first
// slot 3-9 in use whose trimmed row 2 equals it; -1 when none.
int slotByName(const QString &name);

// Every slot a name belongs to: the fixed slot of a fixed name, and each slot 3-9 in use
// whose trimmed row 2 equals the trimmed name. More than one means the name is ambiguous
// (an older table, or a slot named like a fixed one). Read on the connection given.
QList<int> slotsNamed(const QSqlDatabase &db, const QString &name);

// The first slot whose row 5 holds "1", -1 when none.
int defaultLoginSlot();
// The first slot 3-9 that is not in use, -1 when all are.
int firstFreeSlot();

// True when target belongs to an operator above current: an added operator (3-9) looks
// up to every fixed slot, and the fixed slots look up to the ones numbered below them.
bool isHigherOperator(int current, int target);

} // namespace OperatorTable
