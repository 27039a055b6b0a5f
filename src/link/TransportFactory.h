#pragma once

#include "link/LinkSettings.h"
#include "link/SerialTransport.h"
#include "link/Transport.h"

#include <QObject>
#include <QString>

#include <memory>

// Makes the transports of the link and of the relay from the settings.
namespace TransportFactory {

// The link's serial port (ComPortMac): the port in use (activeComNum), speed, parity, data
// and stop bits from the link settings; XON/XOFF flow control with a 40960-byte input
// buffer, DTR and RTS raised.
SerialPortSettings linkSerialSettings(const LinkSettings &settings);
// The relay's serial port (ComPortMacTrance): comNum and the line settings of the relay
// settings; no flow control, DTR and RTS raised.
SerialPortSettings relaySerialSettings(const LinkSettings &settings);

// What ExchangeLink::setConnection takes.
struct LinkConnection
{
    std::unique_ptr<Transport> transport;
    int comNumber = 1;  // the serial port number counted from 1, for the status texts
    QString tcpAddress; // the configured address, for the status texts
};

// The link's transport by the link mode: serial on the port in use, or TCP to IPADD:Port.
// With follow, a serial transport takes its line settings from *follow each time it opens
// again (the reopen after a loss uses what was saved meanwhile; the port stays the one in
// use); *follow must outlive the transport.
LinkConnection makeLinkConnection(const LinkSettings &settings, const LinkSettings *follow = nullptr);

// The relay's transport by the relay mode: serial (1), TCP (2); nullptr when it is off (0).
std::unique_ptr<Transport> makeRelayTransport(const LinkSettings &settings);

} // namespace TransportFactory
