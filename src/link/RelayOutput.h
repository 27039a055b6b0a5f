#pragma once

#include "link/LinkSettings.h"
#include "link/Transport.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>

// The relay output to a second device (OpenRelay): a serial port or a TCP connection made
// from the relay settings, fed with every accepted call record by RelayRecord.
//
// Records wait in the relay's own queue, whole. Over TCP (mode 2) they are handed to the
// connection whole, as long as it holds less than HandOverBytes unsent (at once, as a rule;
// the flush timer, a QTimer owned here, hands over the rest as the peer takes them). Over a
// serial line (mode 1) the pacer, a 2 ms QTimer owned here, writes one character per tick:
// the receiving device may rely on those gaps, and records never mix because the queue
// keeps their order. Characters that find the port closed are dropped one per tick, so a
// queue never outlives a port that went away. A record that lost characters that way, or
// whose start left on a port since replaced, is dropped up to its CR: the device never gets
// the rest of a record as if it were one.
//
// A device or peer that does not read must not fill the memory: the queue and the
// transport's unsent bytes together stay within backlogLimit(). Beyond it whole records
// are dropped from the queue, the oldest first (never the record the pacer has begun), and
// counted (droppedRecords(), recordsDropped). Everything runs on the thread that owns the
// object; tick() and flush() are public so tests drive the timers without waiting.
class RelayOutput : public QObject
{
    Q_OBJECT
public:
    static constexpr int PacerMs = 2;
    static constexpr int FlushMs = 20;
    // Unsent bytes a TCP connection may hold before further records wait in the queue
    // (where they can still be dropped whole).
    static constexpr qint64 HandOverBytes = 64 * 1024;
    static constexpr qint64 DefaultBacklogLimit = 4 * 1024 * 1024;

    explicit RelayOutput(QObject *parent = nullptr);
    ~RelayOutput() override;

    // Closes whatever is open and opens the output by the relay settings: relay mode 1
    // opens the serial port (closed again, without a message, when that fails), mode 2
    // starts connecting (failures arrive as socketError), mode 0 leaves it closed. True
    // when the serial port opened or the connection is being made.
    bool open(const LinkSettings &settings);
    // The same with a transport made elsewhere (tests, or a transport prepared by the
    // caller); mode is what mode() reports for it (1 serial, 2 TCP).
    bool open(std::unique_ptr<Transport> transport, int mode);
    // Closes the output; queued characters stay and are dropped by the pacer.
    void close();

    // RelayRecord: text is "T " + the record; CR is added here. The record joins the queue
    // (records beyond the bound leave it, the oldest first); mode 2 hands over what the
    // connection may take now (a connection that went away is made again by the write),
    // any other mode starts the pacer if it is stopped.
    void RelayRecord(const QString &text);

    // One pacer step: the queue empty stops the pacer; otherwise the next character is
    // taken and written when the mode is 1 and the port is open, else dropped. A port that
    // holds backlogLimit() unsent bytes takes nothing: the step waits.
    void tick();
    // One flush step (mode 2): whole records to the connection while it holds less than
    // HandOverBytes unsent; the flush timer stops once the queue is empty.
    void flush();

    // True while a serial port is open or a TCP connection is being made or stands.
    bool isOpen() const;
    // 0 off, 1 serial, 2 TCP: what the last open() set up.
    int mode() const;
    Transport *transport() const { return m_transport.get(); }
    // Characters waiting in the queue (not yet handed to the transport).
    qsizetype queued() const { return qsizetype(m_queuedBytes); }
    // Records waiting in the queue, the one the pacer has begun included.
    qsizetype queuedRecords() const { return qsizetype(m_records.size()); }
    const QTimer &pacer() const { return m_pacer; }
    const QTimer &flushTimer() const { return m_flush; }

    // The bound of the queue and the transport's unsent bytes together (at least one
    // record's worth). The program sets it from Kelvan.ini ([Relay] BacklogKB) before it
    // opens the output; DefaultBacklogLimit until then.
    void setBacklogLimit(qint64 bytes);
    qint64 backlogLimit() const { return m_limit; }
    // Records dropped because the backlog was full, since the program started.
    qint64 droppedRecords() const { return m_dropped; }

Q_SIGNALS:
    // A socket error of the TCP output with its fixed text, for the prompter.
    void socketError(const QString &message);
    // Records were dropped for want of room; total is droppedRecords().
    void recordsDropped(qint64 total);

private:
    qint64 unsentInTransport() const;
    // Drops whole records, the oldest first, until the backlog is within the bound.
    void trim();

    std::unique_ptr<Transport> m_transport;
    int m_mode = 0;
    std::deque<QByteArray> m_records; // whole records, CR included, oldest first
    qsizetype m_taken = 0;            // characters of the first record the pacer has taken
    qint64 m_queuedBytes = 0;         // characters in m_records not yet taken
    bool m_cut = false;               // the record begun lost characters or changed port: drop the rest
    qint64 m_limit = DefaultBacklogLimit;
    qint64 m_dropped = 0;
    QTimer m_pacer;
    QTimer m_flush;
};
