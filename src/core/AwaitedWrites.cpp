/*
 * Keeps, for each key, a list of values sent and still awaited, each stamped with the clock.
 * expect() appends to the list, confirm() takes out the first matching entry, and pending() counts
 * them. Each of these first runs forgetOld(), so a stale write never confirms or counts.
 */
#include "core/AwaitedWrites.h"

#include <QElapsedTimer>

AwaitedWrites::AwaitedWrites(qint64 answerMs)
    : m_answerMs(answerMs)
{
    // The default clock is one QElapsedTimer, started on its first call and shared by every
    // instance, so the times of all objects are comparable.
    m_clock = [] {
        static QElapsedTimer started = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return started.elapsed();
    };
}

void AwaitedWrites::expect(const QString &key, const QString &value)
{
    forgetOld();
    m_sent[key].append({value, m_clock()});
}

bool AwaitedWrites::confirm(const QString &key, const QString &value)
{
    forgetOld();
    auto it = m_sent.find(key);
    if (it == m_sent.end())
        return false;
    for (qsizetype i = 0; i < it->size(); ++i) {
        if (it->at(i).value == value) {
            it->removeAt(i);
            if (it->isEmpty())
                m_sent.erase(it);
            return true;
        }
    }
    return false;
}

int AwaitedWrites::pending()
{
    forgetOld();
    int n = 0;
    for (const QList<Sent> &writes : std::as_const(m_sent))
        n += int(writes.size());
    return n;
}

void AwaitedWrites::forgetOld()
{
    const qint64 now = m_clock();
    for (auto it = m_sent.begin(); it != m_sent.end();) {
        // Only entries strictly older than the answer time go: with 30000 ms, a write sent at 1000
        // is kept at 31000 and dropped at 31001.
        it->removeIf([&](const Sent &s) { return now - s.at > m_answerMs; });
        it = it->isEmpty() ? m_sent.erase(it) : std::next(it);
    }
}
