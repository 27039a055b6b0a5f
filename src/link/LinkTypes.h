#pragma once

#include <QList>
#include <QString>

#include <functional>

// The contract between the exchange link and the rest of the program.

// Link state, shared by the whole program.
enum class LinkState : int {
    NotConnected = 0, // at start, after a failed open, after giving up, at exit
    Connected = 1,    // the exchange has answered the handshake
    Handshaking = 2,  // the serial port is open, no answer yet
    Lost = 3,         // no message from the exchange for 30 seconds
};

// A handler of one message code. subCode is the sub-code number (or what the code table
// hands over instead, such as the message code for tariff records); text is the payload,
// or one item of a message that the dispatcher splits into items.
using MessageHandler = std::function<void(int subCode, const QString &text)>;

// What a family's decoder made of one message or item.
enum class Decode {
    Stored,   // the value is kept: table, memory and grid
    Ignored,  // the family's rules leave such a value alone (a deposit for an extension in a
              // call, a number the list already holds); nothing changed
    Rejected, // the value failed its check (unreadable, outside the range its table keeps,
              // characters outside the field's set, a wrong length, an index outside the
              // table); dropped, nothing changed
};
// A message handler that says what it made of the message.
using MessageDecoder = std::function<Decode(int subCode, const QString &text)>;

// What a parameter family needs to send commands.
class CommandSink
{
public:
    virtual ~CommandSink() = default;
    // Frames the command ("*" removed, "CC" in front, CR at the end) and sends it.
    virtual void sendCommand(const QString &command) = 0;
    // True while the link state is Connected.
    virtual bool isLinkUp() const = 0;
};

// Where families register the handlers of the message codes they own.
class MessageRouter
{
public:
    virtual ~MessageRouter() = default;
    // code is the numeric value of the two hexadecimal code characters (0x21 for "21").
    // Until a handler is set, messages of that code are dropped.
    virtual void setHandler(int code, MessageHandler handler) = 0;
    // A family's decoder for the code: handled as setHandler's handler is; a router that
    // counts what it drops counts each Rejected outcome. This one only discards the outcome.
    virtual void setDecoder(int code, MessageDecoder decoder)
    {
        setHandler(code, [decoder = std::move(decoder)](int subCode, const QString &text) { decoder(subCode, text); });
    }
};

// The batch session as the link sees it. The link only forwards; the session owns its
// queue of read commands and its state.
class BatchEchoReceiver
{
public:
    virtual ~BatchEchoReceiver() = default;
    // A message with code 20, 30, 40 or 46 arrived on the connected link: its characters
    // 3-14 (the twelve after "CC"; fewer on a short line).
    virtual void batchEcho(const QString &echo) = 0;
    // The handshake answer found the link not connected: what a batch run had queued is
    // dropped.
    virtual void handshakeAnswered() = 0;
};

// One received call-record message (code 65).
struct CallRecordMessage
{
    QString serialText; // the two sub-code characters exactly as received
    int serial = 0;     // the sub-code read as the dispatcher reads it
    QString record;     // everything after the sixth character of the message
};

// The call-record intake as the link sees it.
class CallRecordStore
{
public:
    // The outcome of one hand-over: true once the records' raw texts are committed
    // durably, false when nothing of them was kept.
    using Report = std::function<void(bool committed)>;

    virtual ~CallRecordStore() = default;
    // Takes the records, in arrival order, and calls report exactly once, on the link's
    // thread: before returning, or later from its event loop. Until then the link dispatches
    // no further line. On true the link acknowledges each record ("65*" + serial), rejected
    // ones included, at once; on false nothing, and the exchange sends them again. The lines
    // that waited are dispatched only after the call that reported has returned, so what the
    // store does right after reporting still comes before them.
    virtual void storeRecords(const QList<CallRecordMessage> &records, Report report) = 0;
};
