/*
 * Keeps the session table and the login throttle, two hashes with bounded size whose times come
 * from the caller. Sessions are stored under the SHA-256 of the cookie value, so open returns the
 * only copy of the cookie, and use and close find it by hashing again. Both tables make room on
 * insertion when full: they first drop expired entries, then evict the oldest.
 */
#include "web/WebSessions.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <limits>

QByteArray WebSessions::key(const QByteArray &cookie)
{
    return QCryptographicHash::hash(cookie, QCryptographicHash::Sha256);
}

QByteArray WebSessions::open(int slot, const QString &name, qint64 now)
{
    // When full, idle sessions are pruned first; only if none had expired is the one with the
    // smallest lastUsed dropped, by a linear scan of up to 1000 entries.
    if (m_sessions.size() >= MaxSessions) {
        prune(now);
        if (m_sessions.size() >= MaxSessions) {
            auto oldest = m_sessions.begin();
            for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
                if (it->lastUsed < oldest->lastUsed)
                    oldest = it;
            }
            m_sessions.erase(oldest);
        }
    }
    // 32 random bytes are filled as 8 quint32 words; hex turns them into the 64-character value
    // that use insists on.
    QByteArray raw(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), raw.size() / 4);
    const QByteArray cookie = raw.toHex();
    m_sessions.insert(key(cookie), Session{slot, name, now});
    return cookie;
}

std::optional<WebSessions::Session> WebSessions::use(const QByteArray &cookie, qint64 now)
{
    // A value of any other length cannot have come from open, so it is refused without hashing.
    if (cookie.size() != 64)
        return std::nullopt;
    const auto it = m_sessions.find(key(cookie));
    if (it == m_sessions.end())
        return std::nullopt;
    // An expired session is erased when looked up: lastUsed 0 and now 1800001 gives 1800001 >
    // 1800000, so it is gone.
    if (now - it->lastUsed > IdleLimitMs) {
        m_sessions.erase(it);
        return std::nullopt;
    }
    it->lastUsed = now;
    return *it;
}

void WebSessions::close(const QByteArray &cookie)
{
    m_sessions.remove(key(cookie));
}

void WebSessions::closeSlot(int slot)
{
    for (auto it = m_sessions.begin(); it != m_sessions.end();)
        it = it->slot == slot ? m_sessions.erase(it) : std::next(it);
}

void WebSessions::prune(qint64 now)
{
    for (auto it = m_sessions.begin(); it != m_sessions.end();)
        it = now - it->lastUsed > IdleLimitMs ? m_sessions.erase(it) : std::next(it);
}

QString LoginThrottle::key(const QString &name, const QString &address)
{
    return name.trimmed() + QLatin1Char('\n') + address;
}

qint64 LoginThrottle::pausedFor(const QString &name, const QString &address, qint64 now) const
{
    const auto it = m_entries.constFind(key(name, address));
    // A pause ending exactly at now counts as over: pausedUntil 64000 and now 64000 give 0.
    if (it == m_entries.cend() || it->pausedUntil <= now)
        return 0;
    return it->pausedUntil - now;
}

bool LoginThrottle::fail(const QString &name, const QString &address, qint64 now)
{
    if (m_entries.size() >= MaxEntries)
        prune(now);
    // Only entries not paused right now may be evicted; if every entry is paused, nothing is
    // erased before the insert.
    if (m_entries.size() >= MaxEntries) {
        // Still full: the entry whose last failure is oldest makes room.
        auto oldest = m_entries.begin();
        qint64 when = std::numeric_limits<qint64>::max();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->pausedUntil <= now && it->lastFailure < when) {
                when = it->lastFailure;
                oldest = it;
            }
        }
        if (when != std::numeric_limits<qint64>::max())
            m_entries.erase(oldest);
    }
    // For a new name and address, operator[] creates a zeroed entry.
    Entry &e = m_entries[key(name, address)];
    // A failure during a pause is not counted and does not lengthen the pause.
    if (e.pausedUntil > now)
        return false;
    // Example: five failures up to 4000 ms pause until 64000; a failure at 70000 sees a spent
    // pause, resets, and counts 1.
    if (e.pausedUntil != 0 || now - e.lastFailure > ForgetMs) {
        // A pause that has run out, or failures long ago: counting starts afresh.
        e.failures = 0;
        e.pausedUntil = 0;
    }
    ++e.failures;
    e.lastFailure = now;
    // Only the failure that reaches MaxFailures returns true; it starts a 60-second pause.
    if (e.failures >= MaxFailures) {
        e.pausedUntil = now + PauseMs;
        return true;
    }
    return false;
}

void LoginThrottle::succeed(const QString &name, const QString &address)
{
    m_entries.remove(key(name, address));
}

void LoginThrottle::prune(qint64 now)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // An entry goes only when it is not paused and its last failure is more than 15 minutes
        // old.
        const bool stale = it->pausedUntil <= now && now - it->lastFailure > ForgetMs;
        it = stale ? m_entries.erase(it) : std::next(it);
    }
}
