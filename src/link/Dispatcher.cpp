#include "link/Dispatcher.h"

#include <QtDebug>

#include <exception>

Dispatcher::Dispatcher(LineAssembler &lines, LinkSupervisor &supervisor, CommandSink &sink)
    : m_lines(lines), m_supervisor(supervisor), m_sink(sink)
{
}

void Dispatcher::setHandler(int code, MessageHandler handler)
{
    if (code < 0 || code > 255) {
        qWarning("Dispatcher: no message code %d", code);
        return;
    }
    m_handlers[size_t(code)] = std::move(handler);
}

bool Dispatcher::hasHandler(int code) const
{
    return code >= 0 && code <= 255 && bool(m_handlers[size_t(code)]);
}

void Dispatcher::DispatchLine()
{
    if (!m_lines.hasLine())
        return;
    const QString line = m_lines.takeLine();
    const std::optional<ParsedMessage> message = ParseMessage(line);
    if (!message) {
        ++m_drops.linesWithoutMark;
        return;
    }
    m_supervisor.messageArrived();
    if (message->code < 0) {
        ++m_drops.codesWithoutRoute;
        return;
    }
    if (m_supervisor.state() != LinkState::Connected && message->code != 0x09) {
        ++m_drops.beforeHandshake;
        return;
    }
    dispatch(*message);
}

void Dispatcher::dispatch(const ParsedMessage &message)
{
    const CodeRoute *route = FindRoute(message.code, message.subCode);
    if (!route) {
        ++m_drops.codesWithoutRoute;
        return;
    }
    const auto unhandled = [this, &message] {
        if (hasHandler(message.code))
            return false;
        ++m_drops.codesWithoutRoute;
        return true;
    };
    switch (route->route) {
    case Route::LinkReport:
        return;
    case Route::Handshake:
        handshakeAnswer();
        return;
    case Route::BatchEcho:
        batchEcho(message);
        return;
    case Route::CallRecord:
        callRecords(message);
        return;
    case Route::Whole:
        if (!unhandled())
            call(message.code, message.subCode, message.payload().toString());
        return;
    case Route::FromSubCode:
        if (!unhandled())
            call(message.code, message.subCode, message.text().mid(4).toString());
        return;
    case Route::MessageCode:
        if (!unhandled())
            call(message.code, message.code, message.payload().toString());
        return;
    case Route::Items:
        if (unhandled())
            return;
        if (!route->items
            || !ForEachItem(*route->items, message.subCode, message.payload(),
                            [this, &message](int subCode, const QString &text) { call(message.code, subCode, text); }))
            ++m_drops.itemsNotParsed;
        return;
    }
}

void Dispatcher::handshakeAnswer()
{
    if (m_supervisor.state() != LinkState::Connected) {
        m_supervisor.setConnected();
        m_sink.sendCommand(QStringLiteral("06*00"));
        m_sink.sendCommand(QStringLiteral("04*00"));
        if (m_batch)
            m_batch->handshakeAnswered();
        m_supervisor.requestMonitorClear();
    }
    const bool opened = m_supervisor.handshakeCounter() == 0;
    if (opened || !m_systemBlockRead) {
        // The first answer since the link was opened, or the first of the run (losses
        // before it raised the counter): read the whole system block, so the system page
        // never keeps the stored values of an exchange that was unreachable at start.
        if (opened)
            m_supervisor.setHandshakeCounter(1);
        m_systemBlockRead = true;
        m_sink.sendCommand(QStringLiteral("16*FF*FF"));
    }
}

void Dispatcher::batchEcho(const ParsedMessage &message)
{
    if (m_batch)
        m_batch->batchEcho(message.echoKey().toString());
}

void Dispatcher::callRecords(const ParsedMessage &first)
{
    auto record = [](const ParsedMessage &m) {
        return CallRecordMessage{m.subCodeText().toString(), m.subCode, m.payload().toString()};
    };
    QList<CallRecordMessage> records{record(first)};
    // Records already waiting right behind this one are committed in the same call; any
    // other line ends the group and is handled after it.
    while (m_lines.hasLine() && m_supervisor.state() == LinkState::Connected) {
        const std::optional<ParsedMessage> next = ParseMessage(m_lines.peekLine());
        if (!next || next->code != 0x65)
            break;
        m_lines.takeLine();
        m_supervisor.messageArrived();
        records.append(record(*next));
    }

    bool committed = true;
    if (m_store) {
        try {
            committed = m_store->storeRecords(records);
        } catch (const std::exception &e) {
            qWarning("Dispatcher: call-record store failed: %s", e.what());
            committed = false;
        } catch (...) {
            qWarning("Dispatcher: call-record store failed");
            committed = false;
        }
    }
    if (!committed)
        return; // not acknowledged: the exchange sends the records again
    for (const CallRecordMessage &r : std::as_const(records))
        m_sink.sendCommand(QStringLiteral("65*") + r.serialText);
}

void Dispatcher::call(int code, int subCode, const QString &text)
{
    // A copy: the handler may replace itself through setHandler while it runs.
    const MessageHandler handler = m_handlers[size_t(code)];
    if (!handler)
        return;
    try {
        handler(subCode, text);
    } catch (const std::exception &e) {
        ++m_drops.handlerFailures;
        qWarning("Dispatcher: handler of code %02X failed: %s", code, e.what());
    } catch (...) {
        ++m_drops.handlerFailures;
        qWarning("Dispatcher: handler of code %02X failed", code);
    }
}
