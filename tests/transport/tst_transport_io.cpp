// The transports themselves: the serial port over a real pseudo-terminal pair, the TCP
// connection over loopback with its error messages, and the relay output on both.

#include "PtyPair.h"
#include "ScriptedPrompter.h"
#include "link/LinkSettings.h"
#include "link/RelayOutput.h"
#include "link/SerialTransport.h"
#include "link/TcpTransport.h"
#include "link/TransportFactory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Settings whose port COM1 is the given device.
LinkSettings settingsOnDevice(const QTemporaryDir &dir, const QString &device, const QByteArray &more = {})
{
    // The file is truncated on each call, so a second call in the same folder replaces the keys
    // written by the first before LinkSettings reads them.
    const QString path = dir.filePath(QStringLiteral("ComInit.INI"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write("[Devices]\nCOM1=" + device.toUtf8() + "\n" + more);
    f.close();
    LinkSettings s(path);
    s.read();
    return s;
}

// The far end of a pseudo-terminal pair, collecting what arrives.
class FarEnd
{
public:
    // The readyRead handler appends whatever has arrived. received() therefore grows only while
    // the event loop runs, inside QTRY_* or processEvents().
    explicit FarEnd(const QString &device)
    {
        m_port.setPortName(device);
        m_port.setBaudRate(9600);
        QObject::connect(&m_port, &QSerialPort::readyRead, [this] { m_received += m_port.readAll(); });
    }
    bool open() { return m_port.open(QIODevice::ReadWrite); }
    QByteArray received() const { return m_received; }
    void write(const QByteArray &bytes)
    {
        // flush() pushes the bytes to the device now instead of waiting for the event loop to
        // write them.
        m_port.write(bytes);
        m_port.flush();
    }

private:
    QSerialPort m_port;
    QByteArray m_received;
};

// A port number nobody listens on.
quint16 closedPort()
{
    // Listening lets the system pick a free loopback port. Closing it again leaves a number that
    // nothing listens on, so a connect to it is refused.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

// Concatenates the first argument of every emission. A test then compares the whole byte stream
// whatever chunks the transport delivered it in, e.g. "xxCC0901\rCC12" and "05\n" arriving in one
// signal or in three.
QByteArray joined(const QSignalSpy &spy)
{
    QByteArray all;
    for (const QList<QVariant> &args : spy)
        all += args.at(0).toByteArray();
    return all;
}

// The first argument of each emission as text, one entry per signal, so both the texts and their
// count are compared.
QStringList messages(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString();
    return out;
}

// Relayed record number n: "T " + 88 digits.
QString relayRecord(int n)
{
    // Zero-padded to a field of 88. Record 5 is "T " followed by 87 zeros and "5": 90 characters,
    // 91 bytes on the wire with its CR.
    return QStringLiteral("T ") + QStringLiteral("%1").arg(n, 88, 10, QLatin1Char('0'));
}

// Checks what a device received from the relay: whole records only ("T " + 88 digits + CR),
// each number once and in rising order (gaps are the records dropped). Returns the number
// of records, -1 with why set when something was cut or out of order.
int wholeRecords(const QByteArray &received, QString *why)
{
    // Splitting "A\rB\r" gives "A", "B" and a final empty piece. A non-empty last piece means
    // bytes came after the final CR. Empty input splits into one empty piece and passes with zero
    // records.
    const QList<QByteArray> pieces = received.split('\r');
    if (!pieces.last().isEmpty()) {
        *why = QStringLiteral("the last record is unfinished");
        return -1;
    }
    qint64 last = -1;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        const QByteArray &p = pieces.at(i);
        bool ok = false;
        // mid(2) drops "T ". The leading zeros keep the 88 digits inside a qint64.
        const qint64 n = p.mid(2).toLongLong(&ok);
        // Each piece must be exactly "T " plus 88 digits. The number must rise strictly, so a
        // repeated or reordered record fails, while a skipped number is allowed.
        if (p.size() != 90 || !p.startsWith("T ") || !ok || n <= last) {
            *why = QStringLiteral("piece %1: \"%2\"").arg(i).arg(QString::fromLatin1(p.left(100)));
            return -1;
        }
        last = n;
    }
    // Every piece but the trailing empty one is a record.
    return int(pieces.size() - 1);
}

// This process's resident memory in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    // The second field of statm is the resident set in pages, so it is multiplied by the page
    // size. The result is -1 when the file cannot be read.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}

} // namespace

// Each slot ending in _data gives the QTest rows for the slot of the same name without the suffix.
class TestIo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void serialPortThatCannotOpenFailsQuietly_data();
    void serialPortThatCannotOpenFailsQuietly();
    void serialOpensWithTheLineSettings_data();
    void serialOpensWithTheLineSettings();
    void serialCarriesBytesBothWays();
    void serialReopenFollowsTheSavedSettings();
    void serialDeviceThatVanishesIsReported();

    void tcpErrorTexts_data();
    void tcpErrorTexts();
    void tcpErrorKinds_data();
    void tcpErrorKinds();
    void tcpHandsOverWhateverArrives();
    void tcpRefusedIsReportedOnce();
    void tcpLostConnectionComesBackWithTheNextWrite();
    void tcpCloseIsSilent();
    void tcpUnusableEndpointFailsToConnect_data();
    void tcpUnusableEndpointFailsToConnect();

    void relayOffOpensNothing();
    void relayOverSerial();
    void relaySerialPortMissing();
    void relayOverTcp();
    void relayTcpPeerThatNeverReads();
    void relayPseudoTerminalNeverRead();
};

// ---------------------------------------------------------------------------------------
// Serial

void TestIo::serialPortThatCannotOpenFailsQuietly_data()
{
    // Joining the name to a fresh temporary folder guarantees "missing-ttyS99" does not exist.
    QTest::addColumn<QString>("device"); // relative names are made inside a temporary folder
    QTest::newRow("no such device") << "missing-ttyS99";
    QTest::newRow("not a terminal") << "plain-file";
    // An empty device leaves portName as SerialPortSettings gives it by default.
    QTest::newRow("no name") << "";
}

void TestIo::serialPortThatCannotOpenFailsQuietly()
{
    QFETCH(QString, device);
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    SerialPortSettings settings;
    if (!device.isEmpty()) {
        settings.portName = dir.filePath(device);
        if (device == QLatin1String("plain-file")) {
            // Created empty: the path exists but is a plain file, not a terminal.
            QFile f(settings.portName);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    SerialTransport port(settings);
    QSignalSpy received(&port, &Transport::bytesReceived);
    QSignalSpy errors(&port, &Transport::socketError);
    QVERIFY(!port.open());
    QVERIFY(!port.isOpen());
    QVERIFY(!port.lastError().isEmpty());
    port.write("CC0901\r"); // dropped, no crash
    // A second open must fail in the same way. This shows the first failure left no half-open
    // state behind.
    QVERIFY(!port.open());  // and again: nothing left over from the first try
    port.close();
    // Lets anything posted through the event loop arrive before the counts below, so a late error
    // signal or prompt would be caught.
    QCoreApplication::processEvents();
    QCOMPARE(prompter.shown().size(), 0);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(received.count(), 0);
    // The file is still empty, so nothing from the dropped write reached it.
    if (device == QLatin1String("plain-file"))
        QCOMPARE(QFileInfo(settings.portName).size(), qint64(0)); // nothing was written into it
}

void TestIo::serialOpensWithTheLineSettings_data()
{
    // keys are INI text appended after COM1. The rows map indices to line settings: Baud 0→150,
    // 4→2400, 8→38400, 9→57600, 10→115200; Parity 0→even, 1→mark, 3→odd, 4→space; DataBits 0→5,
    // 1→6, 2→7; StopBits 1→two.
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<int>("speed");
    QTest::addColumn<bool>("twoStopBits");
    QTest::addColumn<QSerialPort::DataBits>("dataBits");
    QTest::addColumn<QSerialPort::Parity>("parity");
#ifdef Q_OS_LINUX
    // No [parameter] keys at all gives the defaults.
    QTest::newRow("defaults: 9600 8N1") << QByteArray() << int(B9600) << false << QSerialPort::Data8
                                        << QSerialPort::NoParity;
    QTest::newRow("baud index 10: 115200") << QByteArray("[parameter]\nBaud=10\n") << int(B115200) << false
                                           << QSerialPort::Data8 << QSerialPort::NoParity;
    QTest::newRow("150 even 7 2") << QByteArray("[parameter]\nBaud=0\nParity=0\nDataBits=2\nStopBits=1\n")
                                  << int(B150) << true << QSerialPort::Data7 << QSerialPort::EvenParity;
    QTest::newRow("2400 odd 5 1") << QByteArray("[parameter]\nBaud=4\nParity=3\nDataBits=0\n") << int(B2400)
                                  << false << QSerialPort::Data5 << QSerialPort::OddParity;
    QTest::newRow("38400 space 6 1") << QByteArray("[parameter]\nBaud=8\nParity=4\nDataBits=1\n") << int(B38400)
                                     << false << QSerialPort::Data6 << QSerialPort::SpaceParity;
    QTest::newRow("57600 mark 8 2") << QByteArray("[parameter]\nBaud=9\nParity=1\nStopBits=1\n") << int(B57600)
                                    << true << QSerialPort::Data8 << QSerialPort::MarkParity;
#endif
}

void TestIo::serialOpensWithTheLineSettings()
{
#ifndef Q_OS_LINUX
    QSKIP("reads the terminal settings of a Linux pseudo-terminal");
#else
    QFETCH(QByteArray, keys);
    QFETCH(int, speed);
    QFETCH(bool, twoStopBits);
    QFETCH(QSerialPort::DataBits, dataBits);
    QFETCH(QSerialPort::Parity, parity);
    // Rows are skipped, not failed, where socat is not installed.
    PtyPair pty;
    if (!pty.start())
        QSKIP(qPrintable(pty.error()));
    QTemporaryDir dir;
    const LinkSettings settings = settingsOnDevice(dir, pty.endA(), keys);
    // linkSerialSettings turns the INI's COM1 entry and [parameter] indices into
    // SerialPortSettings.
    SerialTransport port(TransportFactory::linkSerialSettings(settings));
    QVERIFY2(port.open(), qPrintable(port.lastError()));

    // What the device itself was set to. (A pseudo-terminal always runs 8 bits without
    // parity whatever it is told, so those two are checked on the port's side only.)
    termios t{};
    // The port's handle is the file descriptor, so tcgetattr reads what the kernel holds rather
    // than what QSerialPort remembers.
    QCOMPARE(tcgetattr(int(port.port().handle()), &t), 0);
    // cfgetospeed returns a Bxxx speed code, which is why each row stores int(B…) and not a plain
    // baud number.
    QCOMPARE(int(cfgetospeed(&t)), speed);
    QCOMPARE(int(cfgetispeed(&t)), speed);
    // CSTOPB set means two stop bits.
    QCOMPARE(bool(t.c_cflag & CSTOPB), twoStopBits);
    // Software flow control both ways, no RTS/CTS handshake.
    QVERIFY(t.c_iflag & IXON);
    QVERIFY(t.c_iflag & IXOFF);
    QVERIFY(!(t.c_cflag & CRTSCTS));
    QCOMPARE(port.port().dataBits(), dataBits);
    QCOMPARE(port.port().parity(), parity);
    QCOMPARE(port.port().stopBits(), twoStopBits ? QSerialPort::TwoStop : QSerialPort::OneStop);
    QCOMPARE(port.port().flowControl(), QSerialPort::SoftwareControl);
    // Read buffer limit that the transport sets on its QSerialPort.
    QCOMPARE(port.port().readBufferSize(), qint64(40960));
    port.close();
    QVERIFY(!port.isOpen());
#endif
}

void TestIo::serialCarriesBytesBothWays()
{
    PtyPair pty;
    if (!pty.start())
        QSKIP(qPrintable(pty.error()));
    QTemporaryDir dir;
    SerialTransport port(TransportFactory::linkSerialSettings(settingsOnDevice(dir, pty.endA())));
    QVERIFY2(port.open(), qPrintable(port.lastError()));
    QCOMPARE(port.kind(), Transport::Kind::Serial);
    FarEnd far(pty.endB());
    QVERIFY(far.open());

    // QTRY_COMPARE spins the event loop, which is what lets FarEnd's readyRead collect the bytes.
    port.write("CC0901\r");
    QTRY_COMPARE(far.received(), QByteArray("CC0901\r"));

    QSignalSpy received(&port, &Transport::bytesReceived);
    // One message is split across two writes, with junk before it and a LF after it. The transport
    // must hand bytes on unframed, exactly as they came.
    far.write("xxCC0901\rCC12");
    far.write("05\n");
    QTRY_COMPARE(joined(received), QByteArray("xxCC0901\rCC1205\n"));

    // Closed: written bytes go nowhere, and it opens again.
    port.close();
    port.write("lost");
    QVERIFY(port.open());
    port.write("again");
    // Only "again" follows the first message. The write made while closed was dropped, not held
    // for the next open.
    QTRY_COMPARE(far.received(), QByteArray("CC0901\ragain"));
}

// ---------------------------------------------------------------------------------------
// TCP

void TestIo::serialReopenFollowsTheSavedSettings()
{
    PtyPair pty;
    if (!pty.start())
        QSKIP(qPrintable(pty.error()));
    QTemporaryDir dir;
    LinkSettings settings = settingsOnDevice(dir, pty.endA());
    // The second argument is settings that the connection reads again on each open. The fixed
    // connection gets none and keeps what it was built with.
    TransportFactory::LinkConnection following = TransportFactory::makeLinkConnection(settings, &settings);
    TransportFactory::LinkConnection fixed = TransportFactory::makeLinkConnection(settings);
    auto *serial = qobject_cast<SerialTransport *>(following.transport.get());
    auto *fixedSerial = qobject_cast<SerialTransport *>(fixed.transport.get());
    QVERIFY(serial && fixedSerial);
    // connectionMade is counted once per successful open.
    QSignalSpy made(serial, &Transport::connectionMade);
    QVERIFY2(serial->open(), qPrintable(serial->lastError()));
    QCOMPARE(made.count(), 1);
    QCOMPARE(serial->port().baudRate(), 9600);
    serial->close();

    // Saved without reconnection: new line settings and another chosen port.
    settings.link().baud = 10;
    settings.link().parity = 0;
    settings.link().stopBits = 1;
    settings.link().comNum = 4;
    // Reopening picks up the changed values held in memory, with no new transport made.
    QVERIFY2(serial->open(), qPrintable(serial->lastError()));
    QCOMPARE(made.count(), 2);
    QCOMPARE(serial->settings().portName, pty.endA()); // still the port in use
    QCOMPARE(serial->port().baudRate(), 115200);
    QCOMPARE(serial->port().parity(), QSerialPort::EvenParity);
    QCOMPARE(serial->port().stopBits(), QSerialPort::TwoStop);
    serial->close();

    // Without a source the transport keeps the settings it was made with.
    QVERIFY(fixedSerial->open());
    QCOMPARE(fixedSerial->port().baudRate(), 9600);
}

void TestIo::serialDeviceThatVanishesIsReported()
{
    // Held in a unique_ptr so the pair can be destroyed in mid-test. Its destructor stops socat,
    // taking both terminals away.
    auto pty = std::make_unique<PtyPair>();
    if (!pty->start())
        QSKIP(qPrintable(pty->error()));
    QTemporaryDir dir;
    const LinkSettings settings = settingsOnDevice(dir, pty->endA());
    SerialTransport port(TransportFactory::linkSerialSettings(settings));
    QSignalSpy lost(&port, &Transport::connectionLost);
    QVERIFY2(port.open(), qPrintable(port.lastError()));

    pty.reset(); // the other end goes away, as a USB adapter pulled out
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
    QVERIFY(!port.isOpen());
    // After one more pass of the event loop the count is still one, so the loss is not reported
    // twice.
    QCoreApplication::processEvents();
    QCOMPARE(lost.count(), 1);
}

void TestIo::tcpErrorTexts_data()
{
    QTest::addColumn<TcpTransport::ErrorKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("send") << TcpTransport::ErrorKind::Send << "发送失败";
    QTest::newRow("receive") << TcpTransport::ErrorKind::Receive << "接收失败";
    QTest::newRow("connect") << TcpTransport::ErrorKind::Connect << "远程网络连接失败";
    QTest::newRow("disconnect") << TcpTransport::ErrorKind::Disconnect << "远程网络连接已断开.";
    QTest::newRow("accept") << TcpTransport::ErrorKind::Accept << "接受失败";
    QTest::newRow("other") << TcpTransport::ErrorKind::Other << "不明的Socket错误!";
}

void TestIo::tcpErrorTexts()
{
    QFETCH(TcpTransport::ErrorKind, kind);
    QFETCH(QString, text);
    QCOMPARE(TcpTransport::socketErrorText(kind), text);
}

// classify looks at the socket error and whether the connection had stood. RemoteHostClosedError
// gives Connect before it stood and Disconnect after. NetworkError gives Connect or Receive.
void TestIo::tcpErrorKinds_data()
{
    QTest::addColumn<QAbstractSocket::SocketError>("error");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<TcpTransport::ErrorKind>("kind");
    using E = QAbstractSocket;
    using K = TcpTransport::ErrorKind;
    QTest::newRow("refused") << E::ConnectionRefusedError << false << K::Connect;
    QTest::newRow("no such host") << E::HostNotFoundError << false << K::Connect;
    QTest::newRow("timeout while connecting") << E::SocketTimeoutError << false << K::Connect;
    QTest::newRow("network while connecting") << E::NetworkError << false << K::Connect;
    QTest::newRow("closed while connecting") << E::RemoteHostClosedError << false << K::Connect;
    QTest::newRow("peer closed") << E::RemoteHostClosedError << true << K::Disconnect;
    QTest::newRow("network while connected") << E::NetworkError << true << K::Receive;
    QTest::newRow("unknown") << E::UnknownSocketError << true << K::Other;
    // Errors outside the mapped ones fall to Other.
    QTest::newRow("datagram") << E::DatagramTooLargeError << false << K::Other;
}

void TestIo::tcpErrorKinds()
{
    QFETCH(QAbstractSocket::SocketError, error);
    QFETCH(bool, connected);
    QFETCH(TcpTransport::ErrorKind, kind);
    QCOMPARE(TcpTransport::classify(error, connected), kind);
}

void TestIo::tcpHandsOverWhateverArrives()
{
    QTcpServer exchange;
    QVERIFY(exchange.listen(QHostAddress::LocalHost));
    // The padded host is stored trimmed, as host() shows.
    TcpTransport tcp(QStringLiteral(" 127.0.0.1 "), exchange.serverPort());
    QCOMPARE(tcp.kind(), Transport::Kind::Tcp);
    QCOMPARE(tcp.host(), QStringLiteral("127.0.0.1"));
    QSignalSpy received(&tcp, &Transport::bytesReceived);
    QSignalSpy errors(&tcp, &Transport::socketError);
    QVERIFY(!tcp.isOpen());

    QVERIFY(tcp.open());
    QVERIFY(tcp.isOpen()); // connecting counts as open
    // Written before the connection stands: sent once it does.
    tcp.write("CC0901\r");
    QVERIFY(exchange.waitForNewConnection(5000));
    QTcpSocket *peer = exchange.nextPendingConnection();
    QVERIFY(peer);
    QTRY_COMPARE(peer->bytesAvailable(), qint64(7));
    QCOMPARE(peer->readAll(), QByteArray("CC0901\r"));
    QTRY_VERIFY(tcp.isConnected());

    // Pieces of every size reach the receiver unchanged and in order.
    const QList<QByteArray> pieces = {"C", "C", "0901\r", "CC1201 5\rCC650", "7", QByteArray(300, 'x'), "\n"};
    QByteArray all;
    for (const QByteArray &piece : pieces) {
        peer->write(piece);
        peer->flush();
        all += piece;
        QTRY_COMPARE(joined(received), all);
    }
    QCOMPARE(errors.count(), 0);
}

void TestIo::tcpRefusedIsReportedOnce()
{
    TcpTransport tcp(QStringLiteral("127.0.0.1"), closedPort());
    QSignalSpy errors(&tcp, &Transport::socketError);
    QVERIFY(tcp.open());
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("远程网络连接失败"));
    QTRY_VERIFY(!tcp.isOpen()); // the client is closed after the failure

    // The handshake repeating against the dead peer tries again but shows nothing more.
    for (int i = 0; i < 3; ++i) {
        tcp.write("CC0901\r");
        QTRY_VERIFY(!tcp.isOpen());
    }
    QCoreApplication::processEvents();
    QCOMPARE(errors.count(), 1);
}

void TestIo::tcpLostConnectionComesBackWithTheNextWrite()
{
    QTcpServer exchange;
    QVERIFY(exchange.listen(QHostAddress::LocalHost));
    TcpTransport tcp(QStringLiteral("127.0.0.1"), exchange.serverPort());
    QSignalSpy errors(&tcp, &Transport::socketError);
    QSignalSpy made(&tcp, &Transport::connectionMade);
    QSignalSpy lost(&tcp, &Transport::connectionLost);
    QVERIFY(tcp.open());
    QVERIFY(exchange.waitForNewConnection(5000));
    QPointer<QTcpSocket> first = exchange.nextPendingConnection();
    QTRY_VERIFY(tcp.isConnected());
    QCOMPARE(made.count(), 1);

    // The exchange drops the connection: reported once as lost.
    first->close();
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("远程网络连接已断开."));
    QTRY_VERIFY(!tcp.isConnected());
    QTRY_COMPARE(lost.count(), 1);

    // The next keep-alive connects again and is delivered.
    tcp.write("CC0901\r");
    QVERIFY(exchange.waitForNewConnection(5000));
    QTcpSocket *second = exchange.nextPendingConnection();
    QTRY_COMPARE(second->bytesAvailable(), qint64(7));
    QCOMPARE(second->readAll(), QByteArray("CC0901\r"));
    QTRY_VERIFY(tcp.isConnected());

    // connectionMade is counted once for each connection that stood.
    QCOMPARE(made.count(), 2);

    // Having stood again, a new loss is reported again.
    second->close();
    QTRY_COMPARE(errors.count(), 2);
    QCOMPARE(errors.at(1).at(0).toString(), QStringLiteral("远程网络连接已断开."));
    QTRY_COMPARE(lost.count(), 2);
    QCoreApplication::processEvents();
    QCOMPARE(lost.count(), 2); // once per connection, although error and disconnection both came
}

void TestIo::tcpCloseIsSilent()
{
    QTcpServer exchange;
    QVERIFY(exchange.listen(QHostAddress::LocalHost));
    TcpTransport tcp(QStringLiteral("127.0.0.1"), exchange.serverPort());
    QSignalSpy errors(&tcp, &Transport::socketError);
    QSignalSpy lost(&tcp, &Transport::connectionLost);
    QVERIFY(tcp.open());
    QVERIFY(exchange.waitForNewConnection(5000));
    QTcpSocket *peer = exchange.nextPendingConnection();
    QTRY_VERIFY(tcp.isConnected());

    tcp.close();
    QVERIFY(!tcp.isOpen());
    // The peer sees the client's close as a disconnection.
    QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
    QCoreApplication::processEvents();
    QCOMPARE(errors.count(), 0);
    QCOMPARE(lost.count(), 0); // closed on purpose is not lost

    // Closed on purpose: a write does not reconnect; it is a failed send, shown once.
    tcp.write("CC0901\r");
    tcp.write("CC0901\r");
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("发送失败"));
    // No new connection reached the server. waitForNewConnection(0) checks without waiting.
    QVERIFY(!exchange.hasPendingConnections());
    QVERIFY(!exchange.waitForNewConnection(0));
}

void TestIo::tcpUnusableEndpointFailsToConnect_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // A blank host (empty once trimmed) and port 0 cannot be reached. open() still returns true
    // and the failure comes later.
    QTest::newRow("no address") << "  " << 10001;
    QTest::newRow("port 0") << "127.0.0.1" << 0;
}

void TestIo::tcpUnusableEndpointFailsToConnect()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    TcpTransport tcp(host, quint16(port));
    QSignalSpy errors(&tcp, &Transport::socketError);
    QVERIFY(tcp.open());
    QCOMPARE(errors.count(), 0); // reported from the event loop, not inside open()
    QTRY_COMPARE(messages(errors), QStringList{"远程网络连接失败"});
    QVERIFY(!tcp.isOpen());
    // A write after the failed connect adds no second error.
    tcp.write("CC0901\r");
    QCoreApplication::processEvents();
    QCOMPARE(errors.count(), 1);
}

// ---------------------------------------------------------------------------------------
// Relay

void TestIo::relayOffOpensNothing()
{
    LinkSettings settings;
    // Mode 0 is the relay switched off, so open() makes no transport.
    settings.relay().mode = 0;
    RelayOutput relay;
    QVERIFY(!relay.open(settings));
    QVERIFY(!relay.isOpen());
    QCOMPARE(relay.mode(), 0);
    QVERIFY(!relay.transport());
    // "T x" plus its CR is 4 characters. With no transport, each tick drops one: 3 are left after
    // the first tick, and four more ticks empty the queue and stop the pacer.
    relay.RelayRecord(QStringLiteral("T x"));
    relay.tick();
    QCOMPARE(relay.queued(), qsizetype(3)); // dropped one per tick
    for (int i = 0; i < 4; ++i)
        relay.tick();
    QCOMPARE(relay.queued(), qsizetype(0));
    QVERIFY(!relay.pacer().isActive());
}

void TestIo::relayOverSerial()
{
    PtyPair pty;
    if (!pty.start())
        QSKIP(qPrintable(pty.error()));
    QTemporaryDir dir;
    // Relay on COM2 at 19200; COM2 is the pseudo-terminal.
    LinkSettings settings = settingsOnDevice(dir, QStringLiteral("/dev/null-unused"),
                                             "COM2=" + pty.endA().toUtf8() + "\n[TrancMode]\nMode=1\n"
                                             "[TrancCom]\nComNum=1\nBaud=7\n");
    QCOMPARE(settings.relay().mode, 1);
    QCOMPARE(TransportFactory::relaySerialSettings(settings).baudRate, 19200);
    FarEnd far(pty.endB());
    QVERIFY(far.open());

    RelayOutput relay;
    ScriptedPrompter prompter;
    QVERIFY(relay.open(settings));
    QVERIFY(relay.isOpen());
    QCOMPARE(relay.mode(), 1);
    // The pacer's own timer sends the characters, 2 ms apart.
    const QString record = QStringLiteral("T ") + QString(88, QLatin1Char('7'));
    relay.RelayRecord(record);
    relay.RelayRecord(record);
    QVERIFY(relay.pacer().isActive());
    const QByteArray wire = record.toLatin1() + "\r";
    QTRY_COMPARE(far.received(), wire + wire);
    QTRY_VERIFY(!relay.pacer().isActive());

    relay.close();
    QVERIFY(!relay.isOpen());
    // After close the record is still queued, and the pacer's ticks drop it.
    relay.RelayRecord(record); // dropped by the pacer
    QTRY_COMPARE(relay.queued(), qsizetype(0));
    QCOMPARE(prompter.shown().size(), 0);
}

void TestIo::relaySerialPortMissing()
{
    QTemporaryDir dir;
    // COM1 points at a path that does not exist, so open fails. The relay still reports mode 1.
    LinkSettings settings = settingsOnDevice(dir, dir.filePath(QStringLiteral("no-such-port")),
                                             "[TrancMode]\nMode=1\n");
    ScriptedPrompter prompter;
    RelayOutput relay;
    QVERIFY(!relay.open(settings));
    QVERIFY(!relay.isOpen());
    QCOMPARE(relay.mode(), 1);
    // Queued with no transport, the record is dropped by the pacer ticks until nothing is queued.
    relay.RelayRecord(QStringLiteral("T 1")); // dropped, no crash
    QTRY_COMPARE(relay.queued(), qsizetype(0));
    QCOMPARE(prompter.shown().size(), 0);
}

void TestIo::relayOverTcp()
{
    QTcpServer peer;
    QVERIFY(peer.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    // Mode=2 is TCP relay to the [TrantTCP] address and port. No serial device is needed, so the
    // device is left empty.
    const QByteArray keys = "[TrancMode]\nMode=2\n[TrantTCP]\nIPADD=127.0.0.1\nPort="
        + QByteArray::number(peer.serverPort()) + "\n";
    LinkSettings settings = settingsOnDevice(dir, QString(), keys);
    RelayOutput relay;
    QSignalSpy errors(&relay, &RelayOutput::socketError);
    QVERIFY(relay.open(settings));
    QCOMPARE(relay.mode(), 2);
    const QString record = QStringLiteral("T ") + QString(88, QLatin1Char('5'));
    relay.RelayRecord(record);
    QVERIFY(!relay.pacer().isActive()); // over TCP the record leaves whole, at once
    QVERIFY(peer.waitForNewConnection(5000));
    QTcpSocket *socket = peer.nextPendingConnection();
    const QByteArray wire = record.toLatin1() + "\r";
    // The 91 bytes arrive together, with no pacing.
    QTRY_COMPARE(socket->bytesAvailable(), qint64(wire.size()));
    QCOMPARE(socket->readAll(), wire);

    // The relay peer's errors come out with their texts.
    LinkSettings nobody = settingsOnDevice(dir, QString(), "[TrancMode]\nMode=2\n[TrantTCP]\nIPADD=127.0.0.1\nPort="
                                                               + QByteArray::number(closedPort()) + "\n");
    QVERIFY(relay.open(nobody));
    QTRY_COMPARE(messages(errors), QStringList{"远程网络连接失败"});
}

void TestIo::relayTcpPeerThatNeverReads()
{
    QTcpServer peer;
    QVERIFY(peer.listen(QHostAddress::LocalHost));
    // The peer's kernel takes little before it stops taking more.
    const int small = 4096;
    ::setsockopt(int(peer.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    RelayOutput relay;
    // The bound covers both the relay's queue and the bytes the transport still has to write.
    const qint64 limit = 256 * 1024;
    relay.setBacklogLimit(limit);
    QVERIFY(relay.open(std::make_unique<TcpTransport>(QStringLiteral("127.0.0.1"), peer.serverPort()), 2));
    QVERIFY(peer.waitForNewConnection(5000));
    QTcpSocket *device = peer.nextPendingConnection(); // never read until the end
    qint64 announced = 0; // what recordsDropped said last (a spy would hold every call)
    QObject::connect(&relay, &RelayOutput::recordsDropped, &relay, [&announced](qint64 total) { announced = total; });

    // Records come faster than anything leaves: the backlog stays within the bound.
    int fed = 0;
    // Returns the held byte count at the first record that pushes it over the limit, which makes
    // the QCOMPARE show it, and 0 when every record stayed within the limit. processEvents every
    // 500 records lets the socket write.
    const auto feed = [&](int count) {
        for (int i = 0; i < count; ++i) {
            relay.RelayRecord(relayRecord(fed++));
            const qint64 held = relay.queued() + relay.transport()->bytesToWrite();
            if (held > limit)
                return held;
            if (i % 500 == 0)
                QCoreApplication::processEvents();
        }
        return qint64(0);
    };
    QElapsedTimer clock;
    clock.start();
    // Feeds 2000 records at a time until the first drop, for at most a minute.
    while (relay.droppedRecords() == 0 && clock.elapsed() < 60000)
        QCOMPARE(feed(2000), qint64(0));
    QVERIFY(relay.droppedRecords() > 0);

    // Going on, the drops rise and the memory does not: 40 MB of records more.
    const qint64 droppedBefore = relay.droppedRecords();
    const qint64 residentBefore = residentBytes();
    // 440000 records of 91 bytes is about 40 MB. More than half of them, 220000, must be dropped,
    // and resident memory may grow by less than 16 MiB.
    QCOMPARE(feed(440000), qint64(0));
    QVERIFY2(relay.droppedRecords() > droppedBefore + 220000, qPrintable(QString::number(relay.droppedRecords() - droppedBefore)));
    // recordsDropped carries the running total, so its last value equals droppedRecords().
    QCOMPARE(announced, relay.droppedRecords());
    const qint64 grown = residentBytes() - residentBefore;
    QVERIFY2(grown < 16 * 1024 * 1024, qPrintable(QStringLiteral("grew by %1 bytes").arg(grown)));

    // The device reads at last: whole records, in order, the newest among them.
    QByteArray received;
    QObject::connect(device, &QTcpSocket::readyRead, device, [&] { received += device->readAll(); });
    // Bytes already waiting before the handler was connected raise no new readyRead, so they are
    // read once by hand.
    received += device->readAll();
    QTRY_VERIFY_WITH_TIMEOUT(relay.queued() == 0 && relay.transport()->bytesToWrite() == 0, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(received.endsWith(relayRecord(fed - 1).toLatin1() + '\r'), 30000);
    QString why;
    const int whole = wholeRecords(received, &why);
    QVERIFY2(whole > 0, qPrintable(why));
    // Every record fed either arrived whole or was counted as dropped. None was half-sent or lost
    // uncounted.
    QCOMPARE(qint64(whole) + relay.droppedRecords(), qint64(fed));
}

void TestIo::relayPseudoTerminalNeverRead()
{
#ifdef Q_OS_LINUX
    // The relay's serial device is a pseudo-terminal whose other end nobody reads.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const QString device = QString::fromLocal8Bit(::ptsname(master));
    // Closes the master on every way out, including a failed QVERIFY that returns early.
    auto closeMaster = qScopeGuard([master] { ::close(master); });

    SerialPortSettings settings;
    settings.portName = device;
    RelayOutput relay;
    // Three records are 273 bytes, and a fourth would pass 300.
    const qint64 limit = 300; // three records
    relay.setBacklogLimit(limit);
    QVERIFY(relay.open(std::make_unique<SerialTransport>(settings), 1));
    for (int i = 0; i < 1000; ++i) {
        relay.RelayRecord(relayRecord(i));
        QVERIFY(relay.queued() + relay.transport()->bytesToWrite() <= limit);
    }
    // limit / 91 is 3, so at least 997 of the first 1000 must have been dropped.
    QVERIFY(relay.droppedRecords() >= 1000 - limit / 91);
    // The pacer goes on by its timer; records still come, the oldest waiting ones go.
    const qint64 dropped = relay.droppedRecords();
    for (int i = 1000; i < 1200; ++i) {
        relay.RelayRecord(relayRecord(i));
        QVERIFY(relay.queued() + relay.transport()->bytesToWrite() <= limit);
        // A 20 ms wait every 20 records lets the pacer's timer send characters between records.
        if (i % 20 == 0)
            QTest::qWait(20);
    }
    QVERIFY(relay.droppedRecords() > dropped);

    // What reached the device once it is read: whole records only, in order.
    QTRY_VERIFY_WITH_TIMEOUT(!relay.pacer().isActive(), 120000);
    QTRY_VERIFY_WITH_TIMEOUT(relay.transport()->bytesToWrite() == 0, 10000);
    QByteArray received;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    char buffer[4096];
    for (qsizetype n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        received.append(buffer, n);
    received.replace("\r\n", "\r"); // the terminal's own line handling, if any
    QString why;
    const int whole = wholeRecords(received, &why);
    QVERIFY2(whole > 0, qPrintable(why));
    QCOMPARE(qint64(whole) + relay.droppedRecords(), qint64(1200));
    // The newest record is the last thing received.
    QVERIFY(received.endsWith(relayRecord(1199).toLatin1() + '\r'));
#else
    QSKIP("pseudo-terminals of this kind are Linux's");
#endif
}

// QCoreApplication with no GUI. The serial port, sockets and timers need only its event loop.
QTEST_GUILESS_MAIN(TestIo)
#include "tst_transport_io.moc"
