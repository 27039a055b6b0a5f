/*
 * Writes framed commands to the transport in one of two ways, chosen per command by
 * pacesCharacters(). Transports that do not pace characters get the whole frame at once, logged
 * right away. Paced transports get a character queue that m_sendTimer drains one character per
 * tick through sendTimerTick and sendPiece, which also rebuild each log line up to its CR.
 */
#include "link/CommandSender.h"

#include "link/Frame.h"
#include "link/MonitorMask.h"

#include <QTime>

CommandSender::CommandSender(std::function<LinkState()> linkState, QObject *parent)
    : QObject(parent), m_linkState(std::move(linkState))
{
    m_sendTimer.setInterval(10);
    connect(&m_sendTimer, &QTimer::timeout, this, &CommandSender::sendTimerTick);
}

void CommandSender::setTransport(Transport *transport)
{
    m_transport = transport;
    clear();
}

void CommandSender::setInterval(int sendMs)
{
    m_sendTimer.setInterval(sendMs);
}

void CommandSender::clear()
{
    m_sendTimer.stop();
    m_queue.clear();
    m_head = 0;
    m_logLine.clear();
}

void CommandSender::sendCommand(const QString &command)
{
    if (!m_transport)
        return;
    const QString framed = FrameCommand(command);
    if (!m_transport->pacesCharacters()) {
        Q_EMIT sendLogLine(SendLogText(QTime::currentTime(), MaskPasswords(TcpLoggedText(framed))), false);
        m_transport->write(framed.toLatin1());
        Q_EMIT sendIndicatorChanged(false);
        return;
    }
    if (m_linkState() == LinkState::NotConnected)
        return;
    // A queue that has been fully sent but not yet emptied by a tick is reset here, so the new
    // frame starts at index 0.
    if (m_head > 0 && m_head == m_queue.size()) {
        m_queue.clear();
        m_head = 0;
    }
    m_queue.append(framed);
    if (!m_sendTimer.isActive())
        m_sendTimer.start();
}

void CommandSender::sendTimerTick()
{
    if (m_head >= m_queue.size()) {
        m_sendTimer.stop();
        m_queue.clear();
        m_head = 0;
        return;
    }
    const QChar piece = m_queue.at(m_head++);
    // Compacts only after at least 1024 characters have gone out and they make up half the buffer
    // or more. For example, with the head at 1024 in a 2000-character queue, 1024 are removed and
    // the 976 unsent ones move to the front.
    if (m_head >= 1024 && m_head * 2 >= m_queue.size()) {
        // Drop the characters already sent, so a queue that never runs empty stays small.
        m_queue.remove(0, m_head);
        m_head = 0;
    }
    sendPiece(piece);
}

void CommandSender::sendPiece(QChar piece)
{
    if (!m_transport)
        return;
    if (!m_transport->pacesCharacters()) {
        m_transport->write(QString(piece).toLatin1());
        return;
    }
    // The link state is checked for each character, so characters still queued when the link drops
    // are consumed but not written.
    if (m_linkState() == LinkState::NotConnected)
        return;
    Q_EMIT sendIndicatorChanged(true);
    m_transport->write(QString(piece).toLatin1());
    if (piece != QLatin1Char('\r')) {
        m_logLine.append(piece);
    } else if (!IsBlankText(m_logLine)) {
        const QString line = m_logLine;
        m_logLine.clear();
        Q_EMIT sendLogLine(SendLogText(QTime::currentTime(), MaskPasswords(line)), true);
    }
    Q_EMIT sendIndicatorChanged(false);
}
