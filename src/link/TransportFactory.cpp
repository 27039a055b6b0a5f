/*
 * Turns the stored link and relay settings into Transport objects. Small index-to-enum tables map
 * the configured parity, data bits and stop bits, and lineSettings fills the serial fields common
 * to both lines. The two public serial builders then add the flow control and buffer each line
 * needs. makeLinkConnection picks TCP or serial by the link mode and can tie a serial transport to
 * live settings, so that a reopen uses what was saved since.
 */
#include "link/TransportFactory.h"

#include "link/TcpTransport.h"

namespace {

// Index 2 and any value outside 0–4 give no parity.
QSerialPort::Parity parityOf(int index)
{
    switch (index) {
    case 0: return QSerialPort::EvenParity;
    case 1: return QSerialPort::MarkParity;
    case 3: return QSerialPort::OddParity;
    case 4: return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
    }
}

// Any index from 3 upward, or a negative index, gives 8 data bits.
QSerialPort::DataBits dataBitsOf(int index)
{
    switch (index) {
    case 0: return QSerialPort::Data5;
    case 1: return QSerialPort::Data6;
    case 2: return QSerialPort::Data7;
    default: return QSerialPort::Data8;
    }
}

QSerialPort::StopBits stopBitsOf(int index)
{
    // Only index 1 gives two stop bits; every other value gives one.
    return index == 1 ? QSerialPort::TwoStop : QSerialPort::OneStop;
}

SerialPortSettings lineSettings(const LinkSettings &settings, const TComSockConfig &c, int portIndex)
{
    SerialPortSettings s;
    // Port names are looked up counting from 1, so portIndex 0 asks for port 1.
    s.portName = settings.portName(portIndex + 1);
    s.baudRate = LinkSettings::baudRate(c.baud);
    s.parity = parityOf(c.parity);
    s.dataBits = dataBitsOf(c.dataBits);
    s.stopBits = stopBitsOf(c.stopBits);
    return s;
}

int portIndexOf(int comNum)
{
    // An index outside 0..kPortCount-1, such as -1, falls back to 0, the first port.
    return (comNum >= 0 && comNum < LinkSettings::kPortCount) ? comNum : 0;
}

} // namespace

namespace TransportFactory {

SerialPortSettings linkSerialSettings(const LinkSettings &settings)
{
    SerialPortSettings s = lineSettings(settings, settings.link(), portIndexOf(settings.link().activeComNum));
    s.flowControl = QSerialPort::SoftwareControl;
    s.readBufferSize = 40960;
    s.raiseDtrRts = true;
    return s;
}

SerialPortSettings relaySerialSettings(const LinkSettings &settings)
{
    SerialPortSettings s = lineSettings(settings, settings.relay(), portIndexOf(settings.relay().comNum));
    s.flowControl = QSerialPort::NoFlowControl;
    s.raiseDtrRts = true;
    return s;
}

LinkConnection makeLinkConnection(const LinkSettings &settings, const LinkSettings *follow)
{
    const TComSockConfig &link = settings.link();
    LinkConnection c;
    c.comNumber = portIndexOf(link.activeComNum) + 1;
    c.tcpAddress = link.ipAddress.trimmed();
    // Mode 1 is TCP; every other mode value opens the serial port.
    if (link.mode == 1)
        c.transport = std::make_unique<TcpTransport>(c.tcpAddress, LinkSettings::tcpPort(link.port));
    else {
        auto serial = std::make_unique<SerialTransport>(linkSerialSettings(settings));
        if (follow) {
            const int port = link.activeComNum;
            // The lambda holds follow as a pointer and port by value, and copies *follow on each
            // call; the copy's active port is pinned while the other line settings come from the
            // current saved state.
            serial->setSettingsSource([follow, port] {
                // The active port is the one this transport was made for: only a save with
                // reconnection changes it, and that makes a new transport.
                LinkSettings now = *follow;
                now.link().activeComNum = port;
                return linkSerialSettings(now);
            });
        }
        c.transport = std::move(serial);
    }
    return c;
}

std::unique_ptr<Transport> makeRelayTransport(const LinkSettings &settings)
{
    const TComSockConfig &relay = settings.relay();
    switch (relay.mode) {
    case 1: return std::make_unique<SerialTransport>(relaySerialSettings(settings));
    case 2: return std::make_unique<TcpTransport>(relay.ipAddress.trimmed(), LinkSettings::tcpPort(relay.port));
    // Mode 0 and any unknown mode give no relay transport.
    default: return nullptr;
    }
}

} // namespace TransportFactory
