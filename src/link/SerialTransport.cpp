#include "link/SerialTransport.h"

SerialTransport::SerialTransport(const SerialPortSettings &settings, QObject *parent)
    : Transport(parent), m_settings(settings)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialTransport::readAvailable);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialTransport::onError);
}

SerialTransport::~SerialTransport()
{
    m_port.close();
}

bool SerialTransport::open()
{
    m_port.close();
    m_lastError.clear();
    if (m_source)
        m_settings = m_source();
    m_port.setPortName(m_settings.portName);
    m_port.setBaudRate(m_settings.baudRate);
    m_port.setParity(m_settings.parity);
    m_port.setDataBits(m_settings.dataBits);
    m_port.setStopBits(m_settings.stopBits);
    m_port.setFlowControl(m_settings.flowControl);
    m_port.setReadBufferSize(m_settings.readBufferSize);
    if (m_settings.portName.isEmpty() || !m_port.open(QIODevice::ReadWrite)) {
        m_lastError = m_settings.portName.isEmpty() ? QStringLiteral("no port name") : m_port.errorString();
        m_port.close();
        return false;
    }
    if (m_settings.raiseDtrRts) {
        // Not every device has modem lines (a pseudo-terminal has none); the port works
        // without them, so a refusal is not an error of the open.
        m_port.setDataTerminalReady(true);
        if (m_settings.flowControl != QSerialPort::HardwareControl)
            m_port.setRequestToSend(true);
        m_port.clearError();
    }
    Q_EMIT connectionMade();
    return true;
}

void SerialTransport::close()
{
    m_port.close();
}

bool SerialTransport::isOpen() const
{
    return m_port.isOpen();
}

void SerialTransport::write(const QByteArray &bytes)
{
    if (!m_port.isOpen() || bytes.isEmpty())
        return;
    m_port.write(bytes);
}

void SerialTransport::readAvailable()
{
    const QByteArray bytes = m_port.readAll();
    if (!bytes.isEmpty())
        Q_EMIT bytesReceived(bytes);
}

void SerialTransport::onError(QSerialPort::SerialPortError error)
{
    // The device went away: close it rather than let the port report the same error for
    // ever (a device whose other end is gone reads end-of-file at every notification, which
    // the port reports as a read error, over and over). Other errors (a write that failed,
    // a modem line that cannot be set) are ignored.
    if ((error == QSerialPort::ResourceError || error == QSerialPort::ReadError) && m_port.isOpen()) {
        m_lastError = m_port.errorString();
        m_port.close();
        Q_EMIT connectionLost();
    }
}
