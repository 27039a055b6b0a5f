#pragma once

#include <QString>

namespace vivasim {

// Where the exchange's messages go: the connected client, or a recorder in tests.
class SimOutput
{
public:
    virtual ~SimOutput() = default;

    // Sends one message ("CC" + code + sub-code + payload); the line end is added here.
    virtual void sendLine(const QString &line) = 0;
    // False while the transport still has a backlog of bytes to write (or cannot send at
    // all); call-record output waits for it, answers to commands do not.
    virtual bool readyForMore() const { return true; }
    // A diagnostic for the verbose log (an ignored command, a refused value).
    virtual void note(const QString &text) { Q_UNUSED(text); }
};

} // namespace vivasim
