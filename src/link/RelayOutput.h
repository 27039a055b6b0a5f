#pragma once

#include "link/LinkSettings.h"
#include "link/Transport.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

// The relay output to a second device (OpenRelay): a serial port or a TCP connection made
// from the relay settings, fed with every accepted call record by RelayRecord.
//
// Over TCP (mode 2) a record leaves at once, whole. Over a serial line (mode 1) its
// characters are queued and the pacer, a 2 ms QTimer owned here, writes one per tick: the
// receiving device may rely on those gaps, and records never mix because the queue keeps
// their order. Characters that find the port closed are dropped one per tick, so a queue
// never outlives a port that went away. A record that lost characters that way, or whose
// start left on a port since replaced, is dropped up to its CR: the device never gets the
// rest of a record as if it were one. Everything runs on the thread that owns the
// object; tick() is public so tests drive the pacer without waiting.
class RelayOutput : public QObject
{
    Q_OBJECT
public:
    static constexpr int PacerMs = 2;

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

    // RelayRecord: text is "T " + the record; CR is added here. Mode 2 writes it whole
    // (a connection that went away is made again by the write); any other mode queues its
    // characters for the pacer, which starts if it is stopped.
    void RelayRecord(const QString &text);

    // One pacer step: the queue empty stops the pacer; otherwise the first character is
    // taken and written when the mode is 1 and the port is open, else dropped.
    void tick();

    // True while a serial port is open or a TCP connection is being made or stands.
    bool isOpen() const;
    // 0 off, 1 serial, 2 TCP: what the last open() set up.
    int mode() const;
    Transport *transport() const { return m_transport.get(); }
    // Characters waiting for the pacer.
    qsizetype queued() const { return m_queue.size() - m_head; }
    const QTimer &pacer() const { return m_pacer; }

Q_SIGNALS:
    // A socket error of the TCP output with its fixed text, for the prompter.
    void socketError(const QString &message);

private:
    std::unique_ptr<Transport> m_transport;
    int m_mode = 0;
    QByteArray m_queue; // characters to relay; those before m_head have left
    qsizetype m_head = 0;
    bool m_inRecord = false; // the pacer has taken part of a record, not yet its CR
    bool m_cut = false;      // that record lost characters or changed port: drop the rest
    QTimer m_pacer;
};
