#pragma once

#include "link/LinkTypes.h"
#include "link/Transport.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// SendCommand: frames commands and puts them on the line.
//
// A line that paces characters (serial): the framed characters join the send queue in
// order and SendTimer writes one per tick, so commands never interleave; while the link
// state is 0 commands are dropped, and so are queued characters that find the state 0 when
// their turn comes. After the CR of a command has gone out, its send log line is emitted
// for the signalling monitor.
// Any other (TCP): the framed command is logged and written at once, whatever the link state.
class CommandSender : public QObject
{
    Q_OBJECT
public:
    // linkState tells the current link state.
    explicit CommandSender(std::function<LinkState()> linkState, QObject *parent = nullptr);

    // The transport (not owned; may be nullptr: commands are then dropped). A new
    // transport starts with an empty queue.
    void setTransport(Transport *transport);
    void setInterval(int sendMs);

    void sendCommand(const QString &command);
    // SendTimer's step (SendNext): writes the next queued character, or stops the timer
    // when the queue is empty.
    void sendTimerTick();
    // Empties the queue and the send log line and stops the timer.
    void clear();

    qsizetype queuedCharacters() const { return m_queue.size() - m_head; }
    const QTimer &sendTimer() const { return m_sendTimer; }

Q_SIGNALS:
    void sendIndicatorChanged(bool busy);
    // withSeparator: the serial path's lines are followed by the monitor's separator line,
    // the TCP path's are not.
    void sendLogLine(const QString &line, bool withSeparator);

private:
    void sendPiece(QChar piece);

    std::function<LinkState()> m_linkState;
    Transport *m_transport = nullptr;
    QString m_queue;      // characters waiting for the serial line, from m_head on
    qsizetype m_head = 0;
    QString m_logLine;    // characters sent since the last CR
    QTimer m_sendTimer;
};
