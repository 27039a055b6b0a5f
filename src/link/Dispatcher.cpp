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

void Dispatcher::setDecoder(int code, MessageDecoder decoder)
{
    if (!decoder) {
        setHandler(code, nullptr);
        return;
    }
    setHandler(code, [this, decoder = std::move(decoder)](int subCode, const QString &text) {
        if (decoder(subCode, text) == Decode::Rejected)
            ++m_drops.valuesRejected;
    });
}

bool Dispatcher::hasHandler(int code) const
{
    return code >= 0 && code <= 255 && bool(m_handlers[size_t(code)]);
}

void Dispatcher::DispatchLine()
{
    if (!m_lines.hasLine() || m_waitingForStore)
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

void Dispatcher::dispatchPending()
{
    while (m_lines.hasLine() && !m_waitingForStore)
        DispatchLine();
    // Lines held back while the writer stores call records still show that the exchange
    // speaks: a slow disk must not look like a silent exchange to the watchdog.
    if (m_waitingForStore && m_lines.hasLine() && ParseMessage(m_lines.lastLine()))
        m_supervisor.messageArrived();
}

void Dispatcher::connectionReset()
{
    ++m_connection;
    m_lines.dropAll();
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

    if (!m_store) {
        for (const CallRecordMessage &r : std::as_const(records))
            m_sink.sendCommand(QStringLiteral("65*") + r.serialText);
        return;
    }

    QStringList serials;
    for (const CallRecordMessage &r : std::as_const(records))
        serials.append(r.serialText);
    m_waitingForStore = true;
    // The store calls the report once; a store that throws has failed, whether or not it
    // reported before.
    auto reported = std::make_shared<bool>(false);
    const CallRecordStore::Report report = [this, alive = std::weak_ptr<int>(m_alive), reported,
                                            connection = m_connection, serials](bool committed) {
        if (*reported || alive.expired())
            return;
        *reported = true;
        recordsReported(connection, serials, committed);
    };
    m_handingOver = true;
    try {
        m_store->storeRecords(records, report);
    } catch (const std::exception &e) {
        qWarning("Dispatcher: call-record store failed: %s", e.what());
        report(false);
    } catch (...) {
        qWarning("Dispatcher: call-record store failed");
        report(false);
    }
    m_handingOver = false;
}

void Dispatcher::recordsReported(quint64 connection, const QStringList &serials, bool committed)
{
    m_waitingForStore = false;
    // Not committed: not acknowledged, the exchange sends the records again. Committed but
    // the connection they came over is gone: the exchange sends them again too, and they
    // count as repeated then.
    if (committed && connection == m_connection) {
        for (const QString &serial : serials)
            m_sink.sendCommand(QStringLiteral("65*") + serial);
    }
    // A report from within the hand-over returns to the loop that dispatches; a later one
    // resumes the lines that waited for it, after the store has finished its report.
    if (m_handingOver)
        return;
    if (m_scheduleResume)
        m_scheduleResume([alive = std::weak_ptr<int>(m_alive), this] {
            if (!alive.expired())
                dispatchPending();
        });
    else
        dispatchPending();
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
