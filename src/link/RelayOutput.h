#pragma once

#include "link/LinkSettings.h"
#include "link/Transport.h"

#include <QByteArray>
#include <QObject>

#include <memory>

// The relay output to a second device (OpenRelay): a serial port or a TCP connection made
// from the relay settings. The caller composes the relay text ("T " + record + CR); each
// write passes one whole text on. There is no character queue or pacer of its own: a serial
// port takes the whole text into its output buffer and the driver sends it at the line's
// speed, so records leave one after the other, never mixed, and nobody waits for the line.
class RelayOutput : public QObject
{
    Q_OBJECT
public:
    explicit RelayOutput(QObject *parent = nullptr);
    ~RelayOutput() override;

    // Closes whatever is open and opens the output by the relay settings: relay mode 1
    // opens the serial port (closed again, without a message, when that fails), mode 2
    // starts connecting (failures arrive as socketError), mode 0 leaves it closed. True
    // when the serial port opened or the connection is being made.
    bool open(const LinkSettings &settings);
    // The same with a transport made elsewhere (tests, or a transport prepared by the
    // caller); mode is what mode() reports for it (1 serial, 2 TCP).
    bool open(std::unique_ptr<Transport> transport, int mode);
    // Passes the bytes on; dropped while the output is off or its serial port is closed.
    // Over TCP a lost connection is set up again by the write.
    void write(const QByteArray &bytes);
    void close();

    // True while a serial port is open or a TCP connection is being made or stands.
    bool isOpen() const;
    // 0 off, 1 serial, 2 TCP: what the last open() set up.
    int mode() const;
    Transport *transport() const { return m_transport.get(); }

Q_SIGNALS:
    // A socket error of the TCP output with its fixed text, for the prompter.
    void socketError(const QString &message);

private:
    std::unique_ptr<Transport> m_transport;
    int m_mode = 0;
};
