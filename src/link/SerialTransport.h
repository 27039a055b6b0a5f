#pragma once

#include "link/Transport.h"

#include <QSerialPort>
#include <QString>

#include <functional>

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
// shown and nothing is retried (the link decides what to do); a port that opens is
// announced by connectionMade. Whatever arrives is handed on at once through
// bytesReceived. Write errors are ignored. A port that disappears while open (a USB
// adapter pulled out) is closed and reported by connectionLost.
//
// With a settings source, every open() takes the line settings from it as they are then,
// so a port opened again after a loss follows what the operator saved meanwhile.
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
    bool pacesCharacters() const override { return true; }
    bool reconnectsOnWrite() const override { return false; }
    bool connectsInBackground() const override { return false; }
    // What the port holds that the device has not taken yet.
    qint64 bytesToWrite() const override { return m_port.isOpen() ? m_port.bytesToWrite() : 0; }

    // Read by every open() from now on; an empty function keeps the settings as they are.
    void setSettingsSource(std::function<SerialPortSettings()> source) { m_source = std::move(source); }
    // The settings of the last open() (or of the constructor before any).
    const SerialPortSettings &settings() const { return m_settings; }
    // Why the last open() failed, for logs.
    QString lastError() const { return m_lastError; }
    // The port itself, for diagnostics and tests.
    const QSerialPort &port() const { return m_port; }

private:
    void readAvailable();
    void onError(QSerialPort::SerialPortError error);

    SerialPortSettings m_settings;
    std::function<SerialPortSettings()> m_source;
    QSerialPort m_port;
    QString m_lastError;
};
