/*
 * Maps operator slots onto the sideways UserRight table. A column name is taken from the fixed
 * Columns array only after isSlot accepts the slot, and every value is bound. Single reads and
 * whole-row reads run on a given connection, with wrappers that use Db::switchDb. Listing, name
 * lookup, the default login and the free-slot search are built on whole-row reads of rows 2, 4 and
 * 5, where only the exact text "1" counts as set.
 */
#include "operators/OperatorTable.h"

#include "core/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

namespace OperatorTable {

namespace {

const char *const Columns[SlotCount] = {"U0", "U1", "U2", "U3", "U4", "U5", "U6", "U7", "U8", "U9"};

} // namespace

bool isSlot(int slot)
{
    return slot >= 0 && slot < SlotCount;
}

QString column(int slot)
{
    return isSlot(slot) ? QLatin1String(Columns[slot]) : QString();
}

QString value(int key, int slot, bool *ok)
{
    return valueIn(Db::switchDb(), key, slot, ok);
}

QString valueIn(const QSqlDatabase &db, int key, int slot, bool *ok)
{
    // ok starts false so that each early return reports failure; an empty string is also a
    // legitimate stored value, so ok is the only way to tell the two apart.
    if (ok)
        *ok = false;
    if (!isSlot(slot))
        return QString();
    QSqlQuery q(db);
    // The slot was checked above, so arg only ever inserts one of "U0".."U9".
    q.prepare(QStringLiteral("SELECT %1 FROM UserRight WHERE UserKey = ?").arg(column(slot)));
    q.addBindValue(key);
    if (!q.exec() || !q.next())
        return QString();
    if (ok)
        *ok = true;
    return q.value(0).toString();
}

bool setValue(int key, int slot, const QString &value)
{
    if (!isSlot(slot))
        return false;
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("UPDATE UserRight SET %1 = ? WHERE UserKey = ?").arg(column(slot)));
    // The columns are NOT NULL: an empty value is stored as an empty text.
    q.addBindValue(value.isNull() ? QStringLiteral("") : value);
    q.addBindValue(key);
    if (!q.exec()) {
        qWarning("UserRight %s[%d]: %s", qPrintable(column(slot)), key, qPrintable(q.lastError().text()));
        return false;
    }
    // Returns false when no row has this key, even though the statement itself ran.
    return q.numRowsAffected() == 1;
}

QStringList rowValues(int key)
{
    return rowValuesIn(Db::switchDb(), key);
}

QStringList rowValuesIn(const QSqlDatabase &db, int key)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT U0, U1, U2, U3, U4, U5, U6, U7, U8, U9 FROM UserRight WHERE UserKey = ?"));
    q.addBindValue(key);
    QStringList values;
    if (!q.exec() || !q.next())
        return values;
    // The select lists U0..U9 in order, so the result index equals the slot number.
    for (int slot = 0; slot < SlotCount; ++slot)
        values.append(q.value(slot).toString());
    return values;
}

bool inUse(int slot)
{
    // Only the exact text "1" counts; "0", an empty text or a failed read all mean not in use.
    return isSlot(slot) && value(RowInUse, slot) == QLatin1String("1");
}

QString fixedName(int slot)
{
    switch (slot) {
    case 0: return QStringLiteral("超级用户");
    case 1: return QStringLiteral("管理员");
    case 2: return QStringLiteral("操作员");
    default: return QString();
    }
}

QString displayName(int slot)
{
    if (slot >= 0 && slot < FirstAddedSlot)
        return fixedName(slot);
    if (!isSlot(slot))
        return QString();
    return value(RowName, slot).trimmed();
}

QString workNumber(int slot)
{
    // Slot 5 gives "05".
    return QStringLiteral("0") + QString::number(slot);
}

QList<int> listedSlots()
{
    QList<int> listed = {0, 1, 2};
    const QStringList used = rowValues(RowInUse);
    // The loop is bounded by the list's size, so a failed read (empty list) lists only slots 0, 1
    // and 2.
    for (int slot = FirstAddedSlot; slot < used.size(); ++slot) {
        if (used.at(slot) == QLatin1String("1"))
            listed.append(slot);
    }
    return listed;
}

QStringList listedNames()
{
    QStringList names;
    const QStringList stored = rowValues(RowName);
    for (int slot : listedSlots())
        names.append(slot < FirstAddedSlot ? fixedName(slot) : stored.value(slot).trimmed());
    return names;
}

int slotByName(const QString &name)
{
    // Fixed names are compared exactly and first, so a slot 3-9 carrying a fixed name is never
    // found here.
    for (int slot = 0; slot < FirstAddedSlot; ++slot) {
        if (name == fixedName(slot))
            return slot;
    }
    // A blank name returns -1 before the table is read, so slots with empty names never match.
    if (name.trimmed().isEmpty())
        return -1;
    const QStringList names = rowValues(RowName);
    const QStringList used = rowValues(RowInUse);
    for (int slot = FirstAddedSlot; slot < SlotCount && slot < names.size() && slot < used.size(); ++slot) {
        if (used.at(slot) == QLatin1String("1") && names.at(slot).trimmed() == name)
            return slot;
    }
    return -1;
}

QList<int> slotsNamed(const QSqlDatabase &db, const QString &name)
{
    QList<int> found;
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return found;
    // Unlike slotByName, this collects every match and compares trimmed text against the fixed
    // names as well, so duplicates come to light.
    for (int slot = 0; slot < FirstAddedSlot; ++slot) {
        if (wanted == fixedName(slot))
            found.append(slot);
    }
    const QStringList names = rowValuesIn(db, RowName);
    const QStringList used = rowValuesIn(db, RowInUse);
    for (int slot = FirstAddedSlot; slot < SlotCount && slot < names.size() && slot < used.size(); ++slot) {
        if (used.at(slot) == QLatin1String("1") && names.at(slot).trimmed() == wanted)
            found.append(slot);
    }
    return found;
}

int defaultLoginSlot()
{
    // Every slot 0-9 is searched and row 4 is not checked, so a slot not in use can still be
    // returned.
    const QStringList values = rowValues(RowDefaultLogin);
    for (int slot = 0; slot < values.size(); ++slot) {
        if (values.at(slot) == QLatin1String("1"))
            return slot;
    }
    return -1;
}

int firstFreeSlot()
{
    const QStringList used = rowValues(RowInUse);
    // Anything other than a full row of ten, such as a failed read, gives -1 instead of a guess.
    if (used.size() != SlotCount)
        return -1;
    for (int slot = FirstAddedSlot; slot < SlotCount; ++slot) {
        if (used.at(slot) != QLatin1String("1"))
            return slot;
    }
    return -1;
}

bool isHigherOperator(int current, int target)
{
    // Current 4 looks up to 0, 1 and 2; current 2 looks up to 0 and 1; current 0 has nobody above;
    // nobody (-1) gets false.
    if (current >= FirstAddedSlot)
        return target >= 0 && target < FirstAddedSlot;
    if (current >= 0)
        return target >= 0 && target < current;
    return false;
}

} // namespace OperatorTable
