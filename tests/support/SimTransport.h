#pragma once

#include "FakeTransport.h"
#include "SimExchange.h"
#include "SimOutput.h"

#include <QByteArray>
#include <QStringList>

// A transport with the exchange stand-in viva-sim inside, in process and without sockets
// (TCP-like: commands are written whole, not paced). What the program writes is recorded
// as by FakeTransport and handed, line by line, to the exchange; the exchange's answers
// wait until deliver() hands them to the program. So a test decides when answers arrive,
// and an answer never re-enters the link from inside one of its own writes.
class SimTransport : public FakeTransport, private vivasim::SimOutput
{
public:
    explicit SimTransport(quint64 seed = 1);
    ~SimTransport() override;

    vivasim::SimExchange &exchange() { return m_exchange; }

    bool open() override;
    void close() override;
    void write(const QByteArray &bytes) override;

    // Answers waiting for deliver().
    const QStringList &pending() const { return m_pending; }
    // Hands every waiting answer to the program, in order; true when there was any.
    bool deliver();
    // The exchange's diagnostics (refused values, ignored commands).
    const QStringList &notes() const { return m_notes; }

private:
    void sendLine(const QString &line) override;
    void note(const QString &text) override { m_notes.append(text); }

    vivasim::SimExchange m_exchange;
    QByteArray m_partial; // a command not yet ended by its CR
    QStringList m_pending;
    QStringList m_notes;
};
