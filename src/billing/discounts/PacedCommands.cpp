/*
 * Sends queued commands to the sink one per timer interval: start sends the first at once, each
 * timeout sends the next, and sendNext ends the run through finished when the queue empties or the
 * link is down.
 */
#include "billing/discounts/PacedCommands.h"

#include "link/LinkTypes.h"

PacedCommands::PacedCommands(int intervalMs, QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &PacedCommands::tick);
}

void PacedCommands::start(const QStringList &commands)
{
    if (commands.isEmpty())
        return;
    // Commands added to a running queue need no new start; the running timer reaches them in turn.
    const bool idle = m_queue.isEmpty();
    m_queue.append(commands);
    if (!idle)
        return;
    if (sendNext())
        m_timer.start();
}

void PacedCommands::tick()
{
    if (m_queue.isEmpty()) {
        m_timer.stop();
        return;
    }
    sendNext();
}

void PacedCommands::stop()
{
    m_queue.clear();
    m_timer.stop();
}

bool PacedCommands::sendNext()
{
    if (!m_sink || !m_sink->isLinkUp()) {
        stop();
        Q_EMIT finished(false);
        return false;
    }
    m_sink->sendCommand(m_queue.takeFirst());
    if (m_queue.isEmpty()) {
        m_timer.stop();
        Q_EMIT finished(true);
        return false;
    }
    return true;
}
