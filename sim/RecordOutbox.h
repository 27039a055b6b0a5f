#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vivasim {

// The call records the exchange still has to deliver.
//
// A record waits in the backlog until it may go out; then it enters the window of records
// in flight and gets a serial number "00"-"99" (cycling, never one that another record in
// flight holds). It stays in the window, with its serial and text, until the program
// acknowledges that serial; after a reconnect (or a hold of the output) every record in
// the window is sent again as it was. At most 50 records are in flight, so their serials
// stay unique.
class RecordOutbox
{
public:
    static constexpr int Window = 50;
    static constexpr int SerialCount = 100;

    struct Outgoing
    {
        int serial = -1;
        QString text;
    };

    // Adds a record to the backlog. Tracked records are counted for done().
    void add(const QString &text, bool tracked);

    // The next record to put on the line now, marked as sent: first a record of the
    // window that has to go again, else the oldest of the backlog when the window has room.
    std::optional<Outgoing> takeNext();

    // The program acknowledged the serial; true when a record in flight had it.
    bool acknowledge(int serial);

    // The connection was lost or replaced, or the program held the output: every record
    // in flight goes again, unless its acknowledgement comes first.
    void resendAll();
    // Throws away every record (the exchange's store was cleared).
    void clear();

    int inFlight() const { return int(m_window.size()); }
    int backlog() const { return int(m_backlog.size()); }
    int pending() const { return inFlight() + backlog(); }
    // Serials in flight, in the order they were given.
    QList<int> serialsInFlight() const;

    // Tracked records added so far, and those not yet acknowledged.
    int trackedTotal() const { return m_trackedTotal; }
    int trackedOutstanding() const { return m_trackedOutstanding; }

    QJsonObject saveState() const;
    bool loadState(const QJsonObject &state, QString *error);

    // Whether the link can carry the text as a record: printable ASCII, not empty.
    static bool isRecordText(const QString &text);

private:
    struct Entry
    {
        QString text;
        bool tracked = false;
        int serial = -1;
        bool sent = false;
    };
    int freeSerial();

    QList<Entry> m_window;
    QList<Entry> m_backlog;
    int m_nextSerial = 0;
    int m_trackedTotal = 0;
    int m_trackedOutstanding = 0;
};

} // namespace vivasim
