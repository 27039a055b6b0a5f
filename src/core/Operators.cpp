/*
 * Answers who is logged in and what they may do, from the UserRight table. Its rows are keyed by
 * UserKey and its columns U0 to U9 hold one value per operator slot. The session singleton holds
 * only the current slot; names and rights are read from the table again on each call.
 */
#include "core/Operators.h"

#include "core/Database.h"
#include "core/Dialogs.h"

#include <QSqlQuery>

namespace {

// The value of one UserRight row in one slot's column; empty when it cannot be read.
QString userRightValue(int userKey, int slot)
{
    // The slot becomes part of the column name, which cannot be a bound value, so only 0 to 9
    // reach the query.
    if (slot < 0 || slot > 9)
        return QString();
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT U%1 FROM UserRight WHERE UserKey = ?").arg(slot));
    q.addBindValue(userKey);
    if (!q.exec() || !q.next())
        return QString();
    return q.value(0).toString();
}

} // namespace

OperatorSession &OperatorSession::instance()
{
    static OperatorSession session;
    return session;
}

QString OperatorSession::nameOf(int slot)
{
    switch (slot) {
    case 0: return QStringLiteral("超级用户");
    case 1: return QStringLiteral("管理员");
    case 2: return QStringLiteral("操作员");
    default: break;
    }
    if (slot < 3 || slot > 9)
        return QString();
    // Slots 3 to 9 are named by row UserKey 2; an unreadable row gives an empty name.
    return userRightValue(2, slot).trimmed();
}

void OperatorSession::setCurrent(int slot)
{
    m_current = (slot >= 0 && slot <= 9) ? slot : -1;
    const QString name = m_current < 0 ? OperatorTexts::notLoggedIn() : nameOf(m_current);
    Q_EMIT currentChanged(m_current, name);
}

bool HasRight(int right)
{
    const int slot = OperatorSession::instance().current();
    // Slot 0 passes every check. Any other slot needs "1" both in row 4 and in the row numbered
    // right; e.g. slot 3 asking for right 12 needs U3 = "1" in rows 4 and 12.
    if (slot == 0)
        return true;
    if (slot < 0 || slot > 9)
        return false;
    return userRightValue(4, slot) == QLatin1String("1") && userRightValue(right, slot) == QLatin1String("1");
}

void ShowNoRight()
{
    ShowText(OperatorTexts::noRight());
}

int LoadDefaultLogin()
{
    int found = -1;
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT U0, U1, U2, U3, U4, U5, U6, U7, U8, U9 FROM UserRight WHERE UserKey = 5"));
    if (q.exec() && q.next()) {
        // The first slot marked "1" in row 5 is logged in. When none is marked or the query fails,
        // -1 logs no one in.
        for (int slot = 0; slot <= 9; ++slot) {
            if (q.value(slot).toString() == QLatin1String("1")) {
                found = slot;
                break;
            }
        }
    }
    OperatorSession::instance().setCurrent(found);
    return found;
}
