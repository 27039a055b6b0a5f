#pragma once

#include "link/Dispatcher.h"
#include "link/LineAssembler.h"
#include "link/LinkSupervisor.h"
#include "link/LinkTypes.h"

#include <QStringList>

// The exchange link for the charging families' tests: it records every command sent, and
// a received line goes through the program's own line assembly, code table and
// dispatcher (on a link that counts as connected), so the families get exactly what they
// get in the program: tariff records with their message code, one "77" cut into twelve
// items, "78" and "82" whole.
class ChargingLink : public CommandSink, public MessageRouter
{
public:
    ChargingLink()
        : m_supervisor(*this), m_dispatcher(m_lines, m_supervisor, *this)
    {
        m_supervisor.setState(LinkState::Connected);
    }

    QStringList sent;
    bool up = true;

    void sendCommand(const QString &command) override { sent.append(command); }
    bool isLinkUp() const override { return up; }
    void setHandler(int code, MessageHandler handler) override { m_dispatcher.setHandler(code, std::move(handler)); }
    void setDecoder(int code, MessageDecoder decoder) override { m_dispatcher.setDecoder(code, std::move(decoder)); }
    // What the dispatcher dropped (values the families refused among them).
    const LinkDropCounts &dropCounts() const { return m_dispatcher.dropCounts(); }

    // A received line ("CC" + code + sub-code + payload), as the exchange sends it.
    void receive(const QString &line)
    {
        m_lines.feed(QByteArray(line.toLatin1()) + '\r');
        while (m_lines.hasLine())
            m_dispatcher.DispatchLine();
    }

private:
    LineAssembler m_lines;
    LinkSupervisor m_supervisor;
    Dispatcher m_dispatcher;
};
