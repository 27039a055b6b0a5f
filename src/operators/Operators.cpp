/*
 * Holds the current operator slot in one OperatorSession and answers permission checks. setCurrent
 * turns any slot outside 0-9 into -1 and emits currentChanged with the status text. HasRight
 * applies SlotHasRight to the current slot on Db::switchDb.
 */
#include "operators/Operators.h"

#include "core/Database.h"
#include "core/Dialogs.h"
#include "operators/OperatorTable.h"

OperatorSession &OperatorSession::instance()
{
    static OperatorSession session;
    return session;
}

QString OperatorSession::nameOf(int slot)
{
    return OperatorTable::displayName(slot);
}

QString OperatorSession::statusText() const
{
    return m_current < 0 ? OperatorTexts::notLoggedIn() : currentName();
}

void OperatorSession::setCurrent(int slot)
{
    m_current = OperatorTable::isSlot(slot) ? slot : -1;
    // The signal is emitted even when the slot has not changed.
    Q_EMIT currentChanged(m_current, statusText());
}

bool HasRight(int right)
{
    return SlotHasRight(Db::switchDb(), OperatorSession::instance().current(), right);
}

bool SlotHasRight(const QSqlDatabase &db, int slot, int right)
{
    // The super user passes without any read, so his column's rows are never consulted.
    if (slot == 0)
        return true;
    if (!OperatorTable::isSlot(slot))
        return false;
    // A right number of 5 or less names an attribute row; right 3 (the password row) is refused
    // here although it is never "1".
    if (right <= OperatorTable::RowDefaultLogin)
        return false;
    return OperatorTable::valueIn(db, OperatorTable::RowInUse, slot) == QLatin1String("1")
        && OperatorTable::valueIn(db, right, slot) == QLatin1String("1");
}

void ShowNoRight()
{
    ShowText(OperatorTexts::noRight());
}

int LoadDefaultLogin()
{
    const int found = OperatorTable::defaultLoginSlot();
    OperatorSession::instance().setCurrent(found);
    return found;
}
