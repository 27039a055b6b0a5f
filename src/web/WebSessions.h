#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// The logged-in browsers of the web view, kept in memory on the server's thread (a restart
// of the program logs everybody out). A session is named by 32 random bytes (the cookie's
// value, hex); only its SHA-256 is kept, so the table never holds a usable cookie. A
// session ends after IdleLimitMs without a request, or at logout.
//
// Times are milliseconds of a monotonic clock, passed in, so tests move time themselves.
class WebSessions
{
public:
    static constexpr qint64 IdleLimitMs = 30LL * 60 * 1000;
    // More sessions than this: the one idle longest makes room.
    static constexpr int MaxSessions = 1000;

    struct Session
    {
        int slot = -1;
        QString name;     // the operator's name when he logged in
        qint64 lastUsed = 0;
    };

    // A new session for the slot; returns the cookie value.
    QByteArray open(int slot, const QString &name, qint64 now);
    // The session of a cookie value that is still alive (its idle time restarts), or none.
    std::optional<Session> use(const QByteArray &cookie, qint64 now);
    // Ends a session; nothing happens for an unknown one.
    void close(const QByteArray &cookie);
    // Ends every session of a slot (its operator deleted, say).
    void closeSlot(int slot);
    // Forgets sessions idle beyond the limit.
    void prune(qint64 now);
    int count() const { return int(m_sessions.size()); }

private:
    static QByteArray key(const QByteArray &cookie);
    QHash<QByteArray, Session> m_sessions;
};

// Failed logins per name and address: after MaxFailures failures of one name from one
// address, further logins of that name from there are refused for PauseMs (whatever the
// password), then it may try again. A successful login clears the count. Times as above.
class LoginThrottle
{
public:
    static constexpr int MaxFailures = 5;
    static constexpr qint64 PauseMs = 60 * 1000;
    // Failures older than this no longer count.
    static constexpr qint64 ForgetMs = 15 * 60 * 1000;
    static constexpr int MaxEntries = 10000;

    // Milliseconds until this name may try again from this address; 0 when it may now.
    qint64 pausedFor(const QString &name, const QString &address, qint64 now) const;
    // Records a failure; returns true when it began a pause.
    bool fail(const QString &name, const QString &address, qint64 now);
    void succeed(const QString &name, const QString &address);
    void prune(qint64 now);

private:
    struct Entry
    {
        int failures = 0;
        qint64 lastFailure = 0;
        qint64 pausedUntil = 0;
    };
    static QString key(const QString &name, const QString &address);
    QHash<QString, Entry> m_entries;
};
