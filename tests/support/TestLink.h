#pragma once

#include "FakeTransport.h"
#include "link/ExchangeLink.h"

#include <QString>
#include <QStringList>

#include <memory>

// The real ExchangeLink on a FakeTransport (TCP, so every command is written at once) for
// the families' tests, connected from the start: a line a test receives goes through the
// real line assembly, code table and dispatcher, exactly as a line from the exchange would,
// and what a family sends is read back as the lines the exchange would read. A family plugs
// in as the program wires it: family.setCommandSink(&link); family.registerHandlers(link).
// A new family adds nothing here: how its messages are cut is a row of the code table.
//
// The link's own timers are set to an hour, so nothing happens unless a test calls a tick.
class TestLink : public ExchangeLink
{
public:
    // transport: the transport under the link; nullptr makes a FakeTransport (TCP) and
    // connects it at once. A transport that answers by itself (SimTransport) is left for
    // its owner to connect.
    explicit TestLink(std::unique_ptr<FakeTransport> transport = nullptr);
    ~TestLink() override;

    // Opens the link and answers its handshake; the start-up commands are forgotten, so a
    // test sees only what follows. Again after loseLink() it brings the link back.
    void connectUp();
    // The watchdog's expiry: state 3 (lost), linkLost.
    void loseLink();

    // One line from the exchange ("CC" + code + sub-code + payload; the CR is added).
    void receive(const QString &line);
    void receive(const QStringList &lines);

    // Every command sent since the link came up (or the last takeSent), as the program
    // composed it ("22*03*0005*07"): the families', the session's and the link's own.
    QStringList commands;
    QString lastCommand() const { return commands.isEmpty() ? QString() : commands.last(); }
    void sendCommand(const QString &command) override;

    // What was written since the link came up (or the last takeSent), as the exchange
    // reads it: "CC2203000507".
    QStringList sent() const;
    QStringList takeSent();
    QString lastSent() const;

    // A command as composed by the program ("22*03*0005*07"), as it travels ("CC2203000507").
    static QString wire(const QString &composed);
    static QStringList wire(const QStringList &composed);

    FakeTransport *port() const { return m_port; }

private:
    FakeTransport *m_port = nullptr; // owned by the link
};
