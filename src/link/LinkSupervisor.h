#pragma once

#include "link/LinkIntervals.h"
#include "link/LinkTypes.h"
#include "link/Transport.h"

#include <QObject>
#include <QString>
#include <QTimer>

// The link state machine: opening the link, the handshake counter, the "09*01"
// keep-alive (HandshakeRepeat), the silence watchdog (LinkWatchdog), link loss and the
// single reopen, the timer that resumes the exchange's reports (RxTimerEvent91), the
// once-a-second clock (Timer_MacDateTime) with the blinking link indicator, and the status
// texts of Panel4.
//
// States: 0 not connected -> 2 once a connection is made (a serial port opened, a TCP
// connection stands) -> 1 on a handshake answer -> 3 after watchdogMs of silence, or at
// once when the connection goes away while connected -> 2 when it is made again -> 1 on
// the next answer; 0 when the handshake is given up (a keep-alive step finds more than
// 100 losses and the link not connected) and at shutdown. Over TCP opening leaves the
// state as it was until the connection stands.
//
// Every made connection returns the link to handshaking, so the next answer runs the whole
// handshake again ("06*00", "04*00", the resume timer): an exchange whose connection was
// replaced holds its call-record output until it is released again. A lost connection
// does not count as a loss of the handshake counter, which counts silences only.
//
// Each timer's step is a public method, so tests drive time by calling them.
class LinkSupervisor : public QObject
{
    Q_OBJECT
public:
    // Commands ("09*01", the resume commands) leave through sink.
    explicit LinkSupervisor(CommandSink &sink, QObject *parent = nullptr);

    // The transport (not owned; may be nullptr) and what the status texts name.
    void setConnection(Transport *transport, int comNumber, const QString &tcpAddress);
    void setIntervals(const LinkIntervals &intervals);

    LinkState state() const { return m_state; }
    void setState(LinkState state);
    int handshakeCounter() const { return m_counter; }
    void setHandshakeCounter(int counter) { m_counter = counter; }
    QString statusText() const { return m_statusText; }
    bool isSerial() const;

    // OpenLink. A transport that opens at once (serial): state 0 with "正在初始化串口(comN)",
    // close, open; a port that does not open leaves it there without a message; one that
    // opens announces its connection (state 2 with "正在进行握手通信(comN)"). A transport
    // that connects in the background (TCP): close, connect again, state unchanged until
    // the connection stands. Then, for both: counter 0, "09*01", and the handshake repeat,
    // the watchdog and the clock timer run.
    void openLink();
    // State 0, every timer stopped, the transport closed.
    void shutdown();

    // State 0 with the text "未连接交换机" (the transport was replaced).
    void setNotConnected();
    // The transport made a connection (again): state 2; over a serial line the text
    // "正在进行握手通信(comN)", over TCP the text stays as it is until the answer.
    void connectionMade();
    // The transport's connection went away: while connected, the link is lost at once, as
    // when the watchdog runs out, but the handshake counter stays. Otherwise nothing: the
    // keep-alive sets the connection up again.
    void connectionLost();
    // A line with a "CC" mark arrived: the watchdog stops.
    void messageArrived();
    // The handshake answer found the link not connected: state 1 and the connected text.
    void setConnected();
    // The live monitor is to clear itself (monitorClearRequested) and the exchange's
    // reports resume resumeReportsMs later.
    void requestMonitorClear();
    // Arms RxTimerEvent91 (again); used after a batch run ends as well.
    void armResumeReports();

    // The timers' steps.
    void handshakeRepeatTick(); // HandshakeRepeat
    void watchdogExpired();     // LinkWatchdog
    void rxTimerEvent91();      // RxTimerEvent91
    void clockTimerTick();      // Timer_MacDateTime

    const QTimer &handshakeRepeatTimer() const { return m_handshakeRepeat; }
    const QTimer &watchdogTimer() const { return m_watchdog; }
    const QTimer &clockTimer() const { return m_clock; }
    const QTimer &resumeReportsTimer() const { return m_resumeReports; }

    // The most losses after which the handshake still repeats while the link is down.
    static constexpr int maxLosses() { return 100; }

Q_SIGNALS:
    void linkStateChanged(LinkState state);
    void statusTextChanged(const QString &text);
    void linkIndicatorChanged(int picture);
    void monitorClearRequested();
    void clockTick();
    void linkLost();

private:
    void setStatusText(const QString &text);
    void startTimers();
    // The steps of a link loss that both kinds of loss share: state 3, the lost text,
    // linkLost and the disconnected indicator.
    void declareLost();

    CommandSink &m_sink;
    Transport *m_transport = nullptr;
    int m_comNumber = 1;
    QString m_tcpAddress;

    LinkState m_state = LinkState::NotConnected;
    int m_counter = 0;
    QString m_statusText;
    int m_blink = 0;

    QTimer m_handshakeRepeat;
    QTimer m_watchdog;
    QTimer m_clock;
    QTimer m_resumeReports;
};
