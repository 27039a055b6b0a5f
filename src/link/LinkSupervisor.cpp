#include "link/LinkSupervisor.h"

#include "link/LinkTexts.h"

namespace {

// A timer that already runs keeps its phase; a stopped one starts its full interval.
void ensureRunning(QTimer &timer)
{
    if (!timer.isActive())
        timer.start();
}

} // namespace

LinkSupervisor::LinkSupervisor(CommandSink &sink, QObject *parent)
    : QObject(parent), m_sink(sink), m_statusText(LinkTexts::notConnected())
{
    m_watchdog.setSingleShot(true);
    m_resumeReports.setSingleShot(true);
    setIntervals(LinkIntervals());
    connect(&m_handshakeRepeat, &QTimer::timeout, this, &LinkSupervisor::handshakeRepeatTick);
    connect(&m_watchdog, &QTimer::timeout, this, &LinkSupervisor::watchdogExpired);
    connect(&m_clock, &QTimer::timeout, this, &LinkSupervisor::clockTimerTick);
    connect(&m_resumeReports, &QTimer::timeout, this, &LinkSupervisor::rxTimerEvent91);
}

void LinkSupervisor::setConnection(Transport *transport, int comNumber, const QString &tcpAddress)
{
    m_transport = transport;
    m_comNumber = comNumber;
    m_tcpAddress = tcpAddress;
}

void LinkSupervisor::setIntervals(const LinkIntervals &intervals)
{
    m_handshakeRepeat.setInterval(intervals.handshakeRepeatMs);
    m_watchdog.setInterval(intervals.watchdogMs);
    m_clock.setInterval(intervals.clockMs);
    m_resumeReports.setInterval(intervals.resumeReportsMs);
}

void LinkSupervisor::setState(LinkState state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT linkStateChanged(state);
}

bool LinkSupervisor::isSerial() const
{
    // Only the status texts depend on the kind of line.
    return !m_transport || m_transport->kind() == Transport::Kind::Serial;
}

void LinkSupervisor::setStatusText(const QString &text)
{
    if (text == m_statusText)
        return;
    m_statusText = text;
    Q_EMIT statusTextChanged(text);
}

void LinkSupervisor::startTimers()
{
    ensureRunning(m_handshakeRepeat);
    ensureRunning(m_watchdog);
    ensureRunning(m_clock);
}

void LinkSupervisor::openLink()
{
    if (!m_transport)
        return;
    if (!m_transport->connectsInBackground()) {
        setState(LinkState::NotConnected);
        setStatusText(LinkTexts::openingPort(m_comNumber));
        m_transport->close();
        // An open port announces itself through connectionMade: state 2.
        if (!m_transport->open())
            return; // stays in state 0 with the opening text until the next OpenLink
    } else {
        m_transport->close();
        m_transport->open(); // connects in the background; failures arrive as socketError
    }
    m_counter = 0;
    m_sink.sendCommand(QStringLiteral("09*01"));
    startTimers();
}

void LinkSupervisor::shutdown()
{
    setState(LinkState::NotConnected);
    m_clock.stop();
    m_handshakeRepeat.stop();
    m_watchdog.stop();
    m_resumeReports.stop();
    if (m_transport)
        m_transport->close();
}

void LinkSupervisor::setNotConnected()
{
    setState(LinkState::NotConnected);
    setStatusText(LinkTexts::notConnected());
}

void LinkSupervisor::connectionMade()
{
    setState(LinkState::Handshaking);
    if (isSerial())
        setStatusText(LinkTexts::handshaking(m_comNumber));
}

void LinkSupervisor::connectionLost()
{
    if (m_state != LinkState::Connected)
        return;
    m_watchdog.stop();
    declareLost();
}

void LinkSupervisor::messageArrived()
{
    m_watchdog.stop();
}

void LinkSupervisor::setConnected()
{
    setState(LinkState::Connected);
    setStatusText(isSerial() ? LinkTexts::connectedSerial(m_comNumber) : LinkTexts::connectedTcp(m_tcpAddress));
}

void LinkSupervisor::requestMonitorClear()
{
    Q_EMIT monitorClearRequested();
    armResumeReports();
}

void LinkSupervisor::armResumeReports()
{
    m_resumeReports.start();
}

void LinkSupervisor::handshakeRepeatTick()
{
    // A link that answers is never given up, however many losses it has had: state 0 would
    // drop every message (call records included) while the exchange talks, and the status
    // would still read "connected". The count ends the keep-alive once the link is down.
    if (m_counter > maxLosses() && m_state != LinkState::Connected) {
        m_handshakeRepeat.stop();
        setState(LinkState::NotConnected);
        return;
    }
    if (m_state != LinkState::NotConnected) {
        // A connection that has gone (the exchange closed it, the serial device went away)
        // is set up again, so the keep-alive can bring the link back. A serial port that
        // still does not open stays closed until the next tick, without a message.
        if (m_transport && !m_transport->isOpen())
            m_transport->open();
        m_sink.sendCommand(QStringLiteral("09*01"));
    }
    if (m_state == LinkState::Connected)
        ensureRunning(m_watchdog);
}

void LinkSupervisor::declareLost()
{
    setState(LinkState::Lost);
    setStatusText(isSerial() ? LinkTexts::lostSerial(m_comNumber) : LinkTexts::lostTcp(m_tcpAddress));
    Q_EMIT linkLost();
    Q_EMIT linkIndicatorChanged(2);
}

void LinkSupervisor::watchdogExpired()
{
    m_watchdog.stop();
    declareLost();
    // The exchange never answered since the open: try the port once more. A transport
    // that reconnects by itself is set up again by the keep-alive instead.
    if (m_transport && !m_transport->reconnectsOnWrite() && m_counter == 0)
        openLink();
    ++m_counter;
}

void LinkSupervisor::rxTimerEvent91()
{
    m_resumeReports.stop();
    m_sink.sendCommand(QStringLiteral("CC*91*10*01"));
    m_sink.sendCommand(QStringLiteral("CC*06*01"));
}

void LinkSupervisor::clockTimerTick()
{
    Q_EMIT clockTick();
    if (m_state != LinkState::Connected) {
        Q_EMIT linkIndicatorChanged(2);
        return;
    }
    Q_EMIT linkIndicatorChanged(m_blink);
    m_blink = 1 - m_blink;
}
