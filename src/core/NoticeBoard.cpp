/*
 * Keeps the current notices in one list ordered by rank, with one notice per key. post inserts or
 * replaces the notice under a key, withdraw removes it, and the readers return copies. Every
 * change to the list emits changed, so the status area can read notices() or top() again. Posting
 * an identical notice changes nothing and emits nothing.
 */
#include "core/NoticeBoard.h"

#include <algorithm>

NoticeBoard::NoticeBoard(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<NoticeBoard::Level>();
}

void NoticeBoard::post(const QString &key, int rank, Level level, const QString &text, const QString &detail)
{
    QDateTime since = QDateTime::currentDateTime();
    for (qsizetype i = 0; i < m_notices.size(); ++i) {
        Notice &n = m_notices[i];
        if (n.key != key)
            continue;
        // Same rank, level and text: only a changed detail is taken, and the notice keeps its
        // place and time.
        if (n.rank == rank && n.level == level && n.text == text) {
            if (n.detail != detail) {
                n.detail = detail;
                Q_EMIT changed();
            }
            return;
        }
        // The old time survives only when the rank is unchanged; a notice with a new rank dates
        // from now, whatever its level or text.
        since = n.since.isValid() && n.rank == rank ? n.since : since;
        // Removed here and inserted again below, so a notice whose rank changed moves to its new
        // place.
        m_notices.removeAt(i);
        break;
    }
    Notice n{key, rank, level, text, detail, since};
    // Highest rank first; a new notice goes behind the others of its rank.
    const auto at = std::find_if(m_notices.begin(), m_notices.end(), [rank](const Notice &o) { return o.rank < rank; });
    m_notices.insert(at, n);
    Q_EMIT changed();
}

void NoticeBoard::withdraw(const QString &key)
{
    const auto it = std::find_if(m_notices.begin(), m_notices.end(), [&key](const Notice &n) { return n.key == key; });
    if (it == m_notices.end())
        return;
    m_notices.erase(it);
    Q_EMIT changed();
}

bool NoticeBoard::has(const QString &key) const
{
    return notice(key).has_value();
}

std::optional<NoticeBoard::Notice> NoticeBoard::notice(const QString &key) const
{
    for (const Notice &n : m_notices)
        if (n.key == key)
            return n;
    return std::nullopt;
}

QList<NoticeBoard::Notice> NoticeBoard::notices() const
{
    return m_notices;
}

std::optional<NoticeBoard::Notice> NoticeBoard::top() const
{
    if (m_notices.isEmpty())
        return std::nullopt;
    return m_notices.first();
}
