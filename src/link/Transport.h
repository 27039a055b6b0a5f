#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// A byte pipe to the exchange: a serial port or a TCP connection (tests use a fake).
//
// Users ask what a transport can do (pacesCharacters, reconnectsOnWrite,
// connectsInBackground) rather than which kind it is; kind() is there for the texts that
// name the line ("串口号COM1", "网络连接  ...").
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
    // Closes on purpose: no connectionLost.
    virtual void close() = 0;
    // Serial: the port is open. TCP: true while connecting or connected.
    virtual bool isOpen() const = 0;
    // Writes the bytes; errors are reported through socketError (TCP) or ignored.
    virtual void write(const QByteArray &bytes) = 0;

    // The line takes one character at a time at its own speed (a serial line): commands
    // are queued and fed to it by the sender's timer. Otherwise they are written at once.
    virtual bool pacesCharacters() const = 0;
    // A write that finds the connection gone makes it again (TCP). Otherwise a closed
    // transport drops what is written until open() is called again.
    virtual bool reconnectsOnWrite() const = 0;
    // open() only starts connecting; the connection is announced by connectionMade once it
    // stands (TCP). Otherwise open() opens at once and its result tells whether it did.
    virtual bool connectsInBackground() const = 0;
    // Bytes written but not yet handed to the device or the network (the transport's own
    // buffer, and what waits for a connection). A peer that never reads makes it grow:
    // writers that must stay within a bound count it.
    virtual qint64 bytesToWrite() const { return 0; }

Q_SIGNALS:
    void bytesReceived(const QByteArray &bytes);
    // A connection has just been made (again): the serial port opened, or the TCP
    // connection stands. Bytes received before it came over a connection that is gone, so
    // a line they left unfinished cannot go on in this one.
    void connectionMade();
    // The connection went away without close(): the peer closed it, the network broke, or
    // the serial device disappeared (a USB adapter pulled out). Emitted once per connection.
    void connectionLost();
    // A connection error with its fixed text ("远程网络连接失败", ...), for the prompter.
    void socketError(const QString &message);
};
