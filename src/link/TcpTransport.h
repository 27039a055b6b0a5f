#pragma once

#include "link/Transport.h"

#include <QAbstractSocket>
#include <QString>
#include <QTcpSocket>

// The link or relay over a TCP connection to host:port.
//
// open() (re)starts connecting and returns true; what arrives is handed on at once through
// bytesReceived, in whatever pieces the network delivers (the line assembly cuts lines).
// Bytes written while the connection is being set up are sent once it stands (and
// dropped if it does not come).
//
// Errors are reported through socketError with the fixed texts of socketErrorText(). One
// failure is reported once: after a message nothing more is reported until a connection
// has stood again, so that the handshake repeating every ten seconds against a dead peer
// does not stack up message boxes.
//
// A connection that was lost is set up again by the next write (the link's handshake
// repeat), so the link comes back by itself when the exchange is reachable again. Every
// connection made is announced by connectionMade, every one that goes away without
// close() by connectionLost.
class TcpTransport : public Transport
{
    Q_OBJECT
public:
    // The kinds of socket error, each with its own message.
    enum class ErrorKind { Send, Receive, Connect, Disconnect, Accept, Other };
    Q_ENUM(ErrorKind)

    // port 0 or an empty host cannot connect: open() then reports a connection failure.
    TcpTransport(const QString &host, quint16 port, QObject *parent = nullptr);
    ~TcpTransport() override;

    Kind kind() const override { return Kind::Tcp; }
    bool open() override;
    // Drops the connection; no message, and no reconnection until open() again.
    void close() override;
    // True from open() on while connecting or connected.
    bool isOpen() const override;
    void write(const QByteArray &bytes) override;
    bool pacesCharacters() const override { return false; }
    bool reconnectsOnWrite() const override { return true; }
    bool connectsInBackground() const override { return true; }
    // The socket's unsent bytes and those waiting for the connection.
    qint64 bytesToWrite() const override { return m_socket.bytesToWrite() + m_pending.size(); }

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    bool isConnected() const;

    // "发送失败", "接收失败", "远程网络连接失败", "远程网络连接已断开.", "接受失败",
    // "不明的Socket错误!".
    static QString socketErrorText(ErrorKind kind);
    // The kind of a socket's error; connected tells whether the connection stood when it
    // happened (errors while connecting are connection failures).
    static ErrorKind classify(QAbstractSocket::SocketError error, bool connected);

private:
    void startConnecting();
    void onConnected();
    void onReadyRead();
    void onError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void report(ErrorKind kind);

    QString m_host;
    quint16 m_port = 0;
    QTcpSocket m_socket;
    QByteArray m_pending;     // written while connecting, sent once connected
    bool m_wanted = false;    // open() was called and close() was not
    bool m_connected = false; // the connection stands
    bool m_reported = false;  // a failure was reported since the connection last stood
};
