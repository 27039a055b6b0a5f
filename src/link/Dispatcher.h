#pragma once

#include "link/CodeTable.h"
#include "link/DropCounts.h"
#include "link/LineAssembler.h"
#include "link/LinkSupervisor.h"
#include "link/LinkTypes.h"
#include "link/Message.h"

#include <array>

// DispatchLine: takes the oldest received line and routes its message by the code table.
//
// Every line with a "CC" mark stops the watchdog. Until the link is connected only the
// handshake answer "09" is handled. The link handles "06", "09" and the call records "65"
// itself and forwards the batch echoes "20"/"30"/"40"/"46" to the batch session (the
// handshake answer tells the session to drop its queue); the other codes of the table go to
// the handler a family registered, whole or cut into items; codes without a handler and
// codes outside the table are dropped. Malformed codes and indexes drop their one message,
// and a handler's exception ends only that handler's call.
class Dispatcher : public MessageRouter
{
public:
    Dispatcher(LineAssembler &lines, LinkSupervisor &supervisor, CommandSink &sink);

    void setHandler(int code, MessageHandler handler) override;
    bool hasHandler(int code) const;
    // nullptr: call records are acknowledged as soon as they arrive.
    void setCallRecordStore(CallRecordStore *store) { m_store = store; }

    // Handles the oldest queued line; nothing when none is queued. Call records that wait
    // right behind it in the queue are handled together with it.
    void DispatchLine();

    // Where the batch echoes go (not owned; nullptr drops them).
    void setBatchEchoReceiver(BatchEchoReceiver *receiver) { m_batch = receiver; }

    // What was dropped so far (the line assembler's bytes not included).
    const LinkDropCounts &dropCounts() const { return m_drops; }

private:
    void dispatch(const ParsedMessage &message);
    void handshakeAnswer();
    void batchEcho(const ParsedMessage &message);
    void callRecords(const ParsedMessage &first);
    void call(int code, int subCode, const QString &text);

    LineAssembler &m_lines;
    LinkSupervisor &m_supervisor;
    CommandSink &m_sink;
    CallRecordStore *m_store = nullptr;
    std::array<MessageHandler, 256> m_handlers;
    BatchEchoReceiver *m_batch = nullptr;
    LinkDropCounts m_drops;
    bool m_systemBlockRead = false; // "16*FF*FF" was sent in this run
};
