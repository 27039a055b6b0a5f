#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// A byte pipe to the exchange: a serial port or a TCP connection (tests use a fake).
class Transport : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Serial, Tcp };

    using QObject::QObject;
    ~Transport() override = default;

    virtual Kind kind() const = 0;
    // Serial: opens the port now and returns false when it cannot be opened.
    // TCP: (re)starts connecting and returns true; failures arrive as socketError.
    virtual bool open() = 0;
    virtual void close() = 0;
    // TCP: true while connecting or connected. The link's keep-alive calls open() again on a
    // TCP transport that reports false, so a connection the exchange closed comes back.
    virtual bool isOpen() const = 0;
    // Writes the bytes; errors are reported through socketError (TCP) or ignored.
    virtual void write(const QByteArray &bytes) = 0;

Q_SIGNALS:
    void bytesReceived(const QByteArray &bytes);
    // TCP: a connection has just been made (again). Bytes received before it came over a
    // connection that is gone, so a line they left unfinished cannot go on in this one. A
    // serial port never emits it: its line is one stream across openings.
    void connectionMade();
    // A connection error with its fixed text ("远程网络连接失败", ...), for the prompter.
    void socketError(const QString &message);
};
