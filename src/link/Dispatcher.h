#pragma once

#include "link/CodeTable.h"
#include "link/DropCounts.h"
#include "link/LineAssembler.h"
#include "link/LinkSupervisor.h"
#include "link/LinkTypes.h"
#include "link/Message.h"

#include <array>
#include <memory>

// DispatchLine: takes the oldest received line and routes its message by the code table.
//
// Every line with a "CC" mark stops the watchdog. Until the link is connected only the
// handshake answer "09" is handled. The link handles "06", "09" and the call records "65"
// itself and forwards the batch echoes "20"/"30"/"40"/"46" to the batch session (the
// handshake answer tells the session to drop its queue); the other codes of the table go to
// the handler a family registered, whole or cut into items; codes without a handler and
// codes outside the table are dropped. Malformed codes and indexes drop their one message,
// and a handler's exception ends only that handler's call.
//
// Call records are handed to the CallRecordStore in groups; from the hand-over until the
// store reports, no further line is dispatched (they wait in the line queue). The
// acknowledgements go out on the report, and only on the connection the records came over;
// the waiting lines are dispatched once the reporting call has returned, so that what the
// store does right after its report (the deposits) comes before whatever followed the
// records on the line (a deposit answer, say).
class Dispatcher : public MessageRouter
{
public:
    Dispatcher(LineAssembler &lines, LinkSupervisor &supervisor, CommandSink &sink);

    void setHandler(int code, MessageHandler handler) override;
    // Each Rejected outcome counts in dropCounts().valuesRejected.
    void setDecoder(int code, MessageDecoder decoder) override;
    bool hasHandler(int code) const;
    // nullptr: call records are acknowledged as soon as they arrive.
    void setCallRecordStore(CallRecordStore *store) { m_store = store; }

    // Handles the oldest queued line; nothing when none is queued or while records handed to
    // the store wait for its report. Call records that wait right behind it in the queue are
    // handled together with it.
    void DispatchLine();
    // Handles queued lines until none is left or records wait for the store's report.
    void dispatchPending();
    // How the lines that waited for a report are resumed when it comes from the event loop:
    // schedule(f) must call f once the reporting call has returned (ExchangeLink posts it).
    // Unset: at once, inside the report.
    void setResumeScheduler(std::function<void(std::function<void()>)> schedule)
    {
        m_scheduleResume = std::move(schedule);
    }
    // True from handing records to the store until its report.
    bool waitingForStore() const { return m_waitingForStore; }
    // The connection the lines came over is gone (closed, replaced, reconnected): queued
    // lines are dropped, and records in the store are not acknowledged when it reports (the
    // exchange sends them again; stored ones then count as repeated).
    void connectionReset();

    // Where the batch echoes go (not owned; nullptr drops them).
    void setBatchEchoReceiver(BatchEchoReceiver *receiver) { m_batch = receiver; }

    // What was dropped so far (the line assembler's bytes not included).
    const LinkDropCounts &dropCounts() const { return m_drops; }

private:
    void dispatch(const ParsedMessage &message);
    void handshakeAnswer();
    void batchEcho(const ParsedMessage &message);
    void callRecords(const ParsedMessage &first);
    void recordsReported(quint64 connection, const QStringList &serials, bool committed);
    void call(int code, int subCode, const QString &text);

    LineAssembler &m_lines;
    LinkSupervisor &m_supervisor;
    CommandSink &m_sink;
    CallRecordStore *m_store = nullptr;
    bool m_waitingForStore = false;
    bool m_handingOver = false;   // inside CallRecordStore::storeRecords
    quint64 m_connection = 0;     // counts connectionReset()
    std::function<void(std::function<void()>)> m_scheduleResume;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // reports after destruction are ignored
    std::array<MessageHandler, 256> m_handlers;
    BatchEchoReceiver *m_batch = nullptr;
    LinkDropCounts m_drops;
    bool m_systemBlockRead = false; // "16*FF*FF" was sent in this run
};
