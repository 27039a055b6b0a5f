#pragma once

#include "link/LinkTypes.h"

#include <QHash>
#include <QString>
#include <QStringList>

// A stand-in for the exchange link in the parameter tests: records every command sent,
// keeps the handlers that the families register, and hands received lines to them the way
// the dispatcher does (sub-code read as decimal, "FF" as 255; message 21 cut into one item
// per value, message 22 with field 51 into its block of eight; other split messages, such
// as "18", cut by the code table).
class FakeLink : public CommandSink, public MessageRouter
{
public:
    QStringList sent;
    bool up = true;

    void sendCommand(const QString &command) override { sent.append(command); }
    bool isLinkUp() const override { return up; }
    void setHandler(int code, MessageHandler handler) override { m_handlers.insert(code, std::move(handler)); }

    bool hasHandler(int code) const { return m_handlers.contains(code); }
    // Calls the handler of code directly.
    void deliver(int code, int subCode, const QString &text);
    // A whole received line "CC" + code + sub-code + payload.
    void receive(const QString &line);

    QString lastSent() const { return sent.isEmpty() ? QString() : sent.last(); }

private:
    QHash<int, MessageHandler> m_handlers;
};
