/*
 * Moves records through two queues. add appends to m_backlog, takeNext moves the oldest into
 * m_window with a free serial and marks it sent, and acknowledge removes it. resendAll only clears
 * the sent flags, so the next takeNext calls repeat window records in window order before any
 * backlog record goes out. Tracked counts rise in add and fall in acknowledge.
 */
#include "RecordOutbox.h"

#include <QJsonArray>

namespace vivasim {

void RecordOutbox::add(const QString &text, bool tracked)
{
    // Serial -1 and not sent until takeNext moves the entry into the window.
    m_backlog.append(Entry{text, tracked, -1, false});
    if (tracked) {
        ++m_trackedTotal;
        ++m_trackedOutstanding;
    }
}

int RecordOutbox::freeSerial()
{
    for (int step = 0; step < SerialCount; ++step) {
        // Starts after the last serial given and wraps around: with m_nextSerial at 98 and 98 in
        // flight, 99 is returned and the next search starts at 0.
        const int candidate = (m_nextSerial + step) % SerialCount;
        bool used = false;
        for (const Entry &e : m_window)
            used = used || e.serial == candidate;
        if (!used) {
            m_nextSerial = (candidate + 1) % SerialCount;
            return candidate;
        }
    }
    return -1; // cannot happen while the window is smaller than the serial range
}

std::optional<RecordOutbox::Outgoing> RecordOutbox::takeNext()
{
    // Resends come first, in window order, before any new record enters.
    for (Entry &e : m_window) {
        if (!e.sent) {
            e.sent = true;
            return Outgoing{e.serial, e.text};
        }
    }
    // With 50 in flight nothing new goes out until an acknowledgement frees a slot.
    if (m_backlog.isEmpty() || m_window.size() >= Window)
        return std::nullopt;
    Entry e = m_backlog.takeFirst();
    e.serial = freeSerial();
    e.sent = true;
    m_window.append(e);
    return Outgoing{e.serial, e.text};
}

bool RecordOutbox::acknowledge(int serial)
{
    // An unknown or already acknowledged serial changes nothing and returns false.
    for (qsizetype i = 0; i < m_window.size(); ++i) {
        if (m_window.at(i).serial == serial) {
            if (m_window.at(i).tracked)
                --m_trackedOutstanding;
            m_window.removeAt(i);
            return true;
        }
    }
    return false;
}

void RecordOutbox::resendAll()
{
    for (Entry &e : m_window)
        e.sent = false;
}

void RecordOutbox::clear()
{
    m_window.clear();
    m_backlog.clear();
    // The tracked total is kept; only the outstanding count drops.
    m_trackedOutstanding = 0;
}

QList<int> RecordOutbox::serialsInFlight() const
{
    QList<int> serials;
    for (const Entry &e : m_window)
        serials.append(e.serial);
    return serials;
}

QJsonObject RecordOutbox::saveState() const
{
    // Records in flight keep their serials: the program may already hold some of them
    // and expects them again under the same serial.
    QJsonArray window;
    for (const Entry &e : m_window) {
        QJsonObject o;
        o.insert(QStringLiteral("serial"), e.serial);
        o.insert(QStringLiteral("text"), e.text);
        window.append(o);
    }
    QJsonArray backlog;
    // Backlog entries have no serial yet, so only their text is stored; sent and tracked flags are
    // saved for no entry.
    for (const Entry &e : m_backlog)
        backlog.append(e.text);
    QJsonObject state;
    state.insert(QStringLiteral("inFlight"), window);
    state.insert(QStringLiteral("backlog"), backlog);
    state.insert(QStringLiteral("nextSerial"), m_nextSerial);
    return state;
}

bool RecordOutbox::isRecordText(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        // Only characters 0x20 to 0x7E, space through tilde, pass.
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

bool RecordOutbox::loadState(const QJsonObject &state, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QList<Entry> window;
    const QJsonArray windowList = state.value(QStringLiteral("inFlight")).toArray();
    if (windowList.size() > Window)
        return fail(QStringLiteral("records: more than %1 records in flight").arg(Window));
    for (const QJsonValue &v : windowList) {
        const QJsonObject o = v.toObject();
        const int serial = o.value(QStringLiteral("serial")).toInt(-1);
        const QString text = o.value(QStringLiteral("text")).toString();
        if (serial < 0 || serial >= SerialCount || !isRecordText(text))
            return fail(QStringLiteral("records: a record in flight has a bad serial or text"));
        for (const Entry &e : window) {
            if (e.serial == serial)
                return fail(QStringLiteral("records: serial %1 is in flight twice").arg(serial));
        }
        // Loaded records come back unsent and untracked, so takeNext sends each again under its
        // saved serial.
        window.append(Entry{text, false, serial, false});
    }
    QList<Entry> backlog;
    for (const QJsonValue &v : state.value(QStringLiteral("backlog")).toArray()) {
        if (!isRecordText(v.toString()))
            return fail(QStringLiteral("records: a waiting record has a bad text"));
        backlog.append(Entry{v.toString(), false, -1, false});
    }
    const int next = state.value(QStringLiteral("nextSerial")).toInt(0);
    if (next < 0 || next >= SerialCount)
        return fail(QStringLiteral("records: \"nextSerial\" is not 0-99"));
    // Every entry is checked before anything is replaced, so a failed load leaves the outbox as it
    // was.
    m_window = window;
    m_backlog = backlog;
    m_nextSerial = next;
    m_trackedTotal = 0;
    m_trackedOutstanding = 0;
    return true;
}

} // namespace vivasim
