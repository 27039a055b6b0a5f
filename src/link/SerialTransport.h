#pragma once

#include "link/Transport.h"

#include <QSerialPort>
#include <QString>

// How one serial port is set up when it opens.
struct SerialPortSettings
{
    QString portName; // "COM3", "/dev/ttyS2", "/dev/ttyUSB0", ...
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;
    // Bytes held unread before the port stops reading from the device (0: no limit). With
    // software flow control the driver then holds the exchange back with XOFF.
    qint64 readBufferSize = 0;
    // Raise DTR and RTS once open (modem lines the exchange's cable may need).
    bool raiseDtrRts = true;
};

// The link or relay over a serial port.
//
// open() opens the port now and returns false when it cannot be opened: no message is
// shown and nothing is retried (the link decides what to do). Whatever arrives is handed
// on at once through bytesReceived. Write errors are ignored. A port that disappears while
// open (a USB adapter pulled out) is closed; the link notices the silence.
class SerialTransport : public Transport
{
    Q_OBJECT
public:
    explicit SerialTransport(const SerialPortSettings &settings, QObject *parent = nullptr);
    ~SerialTransport() override;

    Kind kind() const override { return Kind::Serial; }
    bool open() override;
    void close() override;
    bool isOpen() const override;
    void write(const QByteArray &bytes) override;

    const SerialPortSettings &settings() const { return m_settings; }
    // Why the last open() failed, for logs.
    QString lastError() const { return m_lastError; }
    // The port itself, for diagnostics and tests.
    const QSerialPort &port() const { return m_port; }

private:
    void readAvailable();
    void onError(QSerialPort::SerialPortError error);

    SerialPortSettings m_settings;
    QSerialPort m_port;
    QString m_lastError;
};
