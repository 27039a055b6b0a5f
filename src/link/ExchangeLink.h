#pragma once

#include "link/CommandSender.h"
#include "link/Dispatcher.h"
#include "link/DropCounts.h"
#include "link/LineAssembler.h"
#include "link/LinkIntervals.h"
#include "link/LinkSupervisor.h"
#include "link/LinkTypes.h"
#include "link/MonitorMask.h"
#include "link/Transport.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// The link to the exchange as the rest of the program sees it: the transport, line
// assembly, the dispatcher with the code table, the sender and the link supervision.
//
// Families register their message handlers through setHandler and send through
// sendCommand; the call-record intake is a CallRecordStore; the windows follow the
// signals. Everything runs on the thread that owns the object (the user-interface thread).
class ExchangeLink : public QObject, public CommandSink, public MessageRouter
{
    Q_OBJECT
public:
    // The most characters of one read handed to the monitor's buffer view, which keeps no more.
    static constexpr int MonitorTextTail = 240;
    explicit ExchangeLink(QObject *parent = nullptr);
    ~ExchangeLink() override;

    // The transport to the exchange and what the status texts name: comNumber is the
    // 1-based serial port number (used when the transport is Serial), tcpAddress the
    // configured address (used when it is Tcp). Takes ownership. A previous transport is
    // closed and deleted later (deleteLater), the state becomes 0 with "未连接交换机" and the
    // send queue starts empty. Call it again, then openLink(), to reconnect with new settings.
    void setConnection(std::unique_ptr<Transport> transport, int comNumber, const QString &tcpAddress);
    Transport *transport() const { return m_transport.get(); }

    void openLink();  // OpenLink
    void shutdown();  // state 0, timers stopped, send queue emptied, transport closed
    void setCallRecordStore(CallRecordStore *store); // not owned; nullptr = acknowledge at once

    // CommandSink
    void sendCommand(const QString &command) override; // SendCommand
    bool isLinkUp() const override;
    // MessageRouter: code is the value of the two hexadecimal characters (0x21 for "21").
    void setHandler(int code, MessageHandler handler) override;
    // A family's decoder; its Rejected outcomes count in dropCounts().valuesRejected.
    void setDecoder(int code, MessageDecoder decoder) override;

    LinkState state() const;
    // Sets the state directly (the outer window sets 0 when the main window closes).
    void setState(LinkState state);
    int handshakeCounter() const;
    QString statusText() const;
    // The batch session that receives the batch echoes (not owned; nullptr drops them).
    void setBatchEchoReceiver(BatchEchoReceiver *receiver);
    // Clears the live monitor (monitorClearRequested) and arms RxTimerEvent91, which
    // switches the exchange's reports back on resumeReportsMs later ("CC*91*10*01",
    // "CC*06*01"). The batch session calls it when a run ends or is stopped.
    void requestMonitorClear();
    // Only arms RxTimerEvent91 (again), without clearing the live monitor.
    void armResumeReports();

    void setIntervals(const LinkIntervals &intervals);
    LinkIntervals intervals() const { return m_intervals; }

    // What the transport delivers (ComPortMacTrigger): the characters are assembled into
    // lines and every completed line is dispatched (while call records wait for the store's
    // report, the lines wait too). When the transport makes a new connection, an unfinished
    // line and the lines still waiting from the old one are dropped and the link returns to
    // handshaking; when the connection goes away while connected, the link is lost at once.
    void receiveBytes(const QByteArray &bytes);

    // Everything the receiving side dropped since the link was made.
    LinkDropCounts dropCounts() const;

    // The timers' steps, for tests and for anyone driving time by hand.
    void sendTimerTick();
    void handshakeRepeatTick();
    void watchdogExpired();
    void rxTimerEvent91();
    void clockTimerTick();

    // The parts, for tests and diagnostics.
    CommandSender &sender() { return m_sender; }
    LinkSupervisor &supervisor() { return m_supervisor; }
    LineAssembler &assembler() { return m_assembler; }
    Dispatcher &dispatcher() { return m_dispatcher; }

Q_SIGNALS:
    void linkStateChanged(LinkState state);
    void statusTextChanged(const QString &text);   // Panel4
    void linkIndicatorChanged(int picture);        // 2 disconnected, 0/1 alternating while connected
    void sendIndicatorChanged(bool busy);
    void receiveIndicatorChanged(bool busy);
    // For the signalling monitor, passwords masked (MonitorMask.h). withSeparator: the monitor adds its separator line after
    // it (serial sends); TCP sends are logged without one.
    void sendLogLine(const QString &line, bool withSeparator);
    // A received line and the time of day it came (ms since midnight), for the monitor's
    // log; the monitor formats it (ReceiveLogText) and adds its separator line.
    void receiveLogLine(int msecsOfDay, const QString &line);
    // The characters of one read (its last MonitorTextTail when longer), for the monitor's
    // buffer view.
    void receivedText(const QString &text);
    void monitorClearRequested();                   // handshake answer, end of a batch run: the live monitor clears itself
    void clockTick();                               // Timer_MacDateTime, once a second
    void linkLost();                                // watchdog expiry or a connection lost while connected
                                                    // (live monitor and batch stop their timers)
    void socketError(const QString &message);       // the transport's error texts, for the prompter

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    LinkIntervals m_intervals;
    std::unique_ptr<Transport> m_transport;
    LinkSupervisor m_supervisor;
    CommandSender m_sender;
    LineAssembler m_assembler;
    Dispatcher m_dispatcher;
    PasswordMaskStream m_textMask;
};
