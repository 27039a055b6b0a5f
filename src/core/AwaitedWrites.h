#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// Writes this program sent to the exchange whose answer has not come yet: for each, a key
// (what was written: a row and a field) and the value the answer must carry. An answer
// that matches a write confirms it: the entry goes, and the caller records the write (its
// operation-log row). An answer that matches nothing (a read's report, a change made at
// the exchange itself, a value the exchange refused and reports as it was) confirms
// nothing. Writes not answered within the answer time are forgotten.
class AwaitedWrites
{
public:
    // Milliseconds from any fixed moment; a steady clock unless a test sets its own.
    using Clock = std::function<qint64()>;
    static constexpr qint64 DefaultAnswerMs = 30000;

    explicit AwaitedWrites(qint64 answerMs = DefaultAnswerMs);

    void setClock(Clock clock) { m_clock = std::move(clock); }

    // A write was sent; its answer will carry value for key.
    void expect(const QString &key, const QString &value);
    // An answer carrying value for key came: true, and the oldest such write forgotten,
    // when one was sent within the answer time.
    bool confirm(const QString &key, const QString &value);
    // The writes still awaited (those past the answer time are forgotten first).
    int pending();

private:
    struct Sent
    {
        QString value;
        qint64 at;
    };
    void forgetOld();

    qint64 m_answerMs;
    Clock m_clock;
    QHash<QString, QList<Sent>> m_sent;
};
