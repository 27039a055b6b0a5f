#pragma once

#include "link/Transport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// An in-memory Transport for tests.
//
// - Records every write: written() is everything in order, writes() each call apart,
//   sentLines() the written text cut at CR (the commands as the exchange would read them).
// - receive() hands bytes to the link as if they had arrived from the exchange.
// - setFailOpen(true) makes open() fail (a serial port that does not exist); a TCP fake
//   still returns true and emits socketError("远程网络连接失败") instead, as a real
//   connection attempt would.
// - openCount()/closeCount() count the calls; isOpen() follows open()/close(). A fake that
//   opens emits connectionMade at once, as a serial port that opened or a TCP connection
//   that stands does.
// - setUnsent() makes bytesToWrite() report a backlog (a peer that does not read).
// - The capabilities follow the kind: a serial fake paces characters, a TCP fake connects
//   in the background and reconnects on write (the write itself only records).
//
// Typical use: keep a raw pointer, hand the fake to ExchangeLink::setConnection.
class FakeTransport : public Transport
{
    Q_OBJECT
public:
    explicit FakeTransport(Kind kind = Kind::Serial, QObject *parent = nullptr);

    Kind kind() const override { return m_kind; }
    bool open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    void write(const QByteArray &bytes) override;
    bool pacesCharacters() const override { return m_kind == Kind::Serial; }
    bool reconnectsOnWrite() const override { return m_kind == Kind::Tcp; }
    bool connectsInBackground() const override { return m_kind == Kind::Tcp; }
    // What setUnsent() said the transport still holds (0 at first).
    qint64 bytesToWrite() const override { return m_unsent; }

    // Test side.
    void setFailOpen(bool fail) { m_failOpen = fail; }
    // Bytes the transport claims to hold unsent (a peer that does not read), whatever was
    // written since.
    void setUnsent(qint64 bytes) { m_unsent = bytes; }
    void receive(const QByteArray &bytes);
    // Receives the text (Latin-1) as one piece.
    void receiveText(const QString &text) { receive(text.toLatin1()); }
    // Simulates the connection breaking (the peer closed it, the serial device went away):
    // closed, socketError(message) for TCP, then connectionLost.
    void drop(const QString &message = QStringLiteral("远程网络连接已断开."));

    const QByteArray &written() const { return m_written; }
    const QList<QByteArray> &writes() const { return m_writes; }
    // The written text cut at CR, without the CRs; an unfinished last piece is left out.
    QStringList sentLines() const;
    void clearWritten();

    int openCount() const { return m_openCount; }
    int closeCount() const { return m_closeCount; }

private:
    Kind m_kind;
    bool m_open = false;
    bool m_failOpen = false;
    int m_openCount = 0;
    int m_closeCount = 0;
    QByteArray m_written;
    QList<QByteArray> m_writes;
    qint64 m_unsent = 0;
};
