// The link to the exchange over the real transports made from ComInit.ini: the handshake
// over a pseudo-terminal pair, whole lines out of TCP pieces, and a serial port that does
// not exist.

#include "PtyPair.h"
#include "ScriptedPrompter.h"
#include "link/ExchangeLink.h"
#include "link/LinkSettings.h"
#include "link/SerialTransport.h"
#include "link/TcpTransport.h"
#include "link/TransportFactory.h"

#include <QFile>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <termios.h>
#endif

namespace {

// Each test writes a ComInit.INI into a temporary directory with settingsFrom, which ignores a
// failed file write and reads the settings anyway. It then asks TransportFactory for a connection,
// gives its transport, port number and TCP address to an ExchangeLink, calls openLink, and plays
// the exchange from the far end of a pseudo-terminal or a local QTcpServer. The link sends
// CC0901\r and reaches Connected only after the same line comes back. Received lines then go to
// the handler registered for their code, and the ScriptedPrompter must show nothing.
LinkSettings settingsFrom(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("ComInit.INI"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
    f.close();
    LinkSettings s(path);
    s.read();
    return s;
}

// A serial transport that counts what the link hands it.
class CountingSerial : public SerialTransport
{
public:
    using SerialTransport::SerialTransport;
    // Bytes are recorded before being forwarded, so m_written holds whatever the link asked to
    // send, whatever the base class then does with it.
    void write(const QByteArray &bytes) override
    {
        m_written += bytes;
        SerialTransport::write(bytes);
    }
    // Every byte passed to write, in order; staying empty means the link never tried to send.
    QByteArray m_written;
};

using Call = QPair<int, QString>;

} // namespace

// Each private slot is a separate test, and the slot ending in _data supplies the rows for its
// namesake.
class TestLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void handshakeOverPseudoTerminal();
    void serialPortThatDoesNotExist();
    void tcpPiecesReachTheDispatcherAsWholeLines_data();
    void tcpPiecesReachTheDispatcherAsWholeLines();
    void tcpLineCutByALostConnectionIsDropped();
};

void TestLink::handshakeOverPseudoTerminal()
{
    PtyPair pty;
    // Without a pseudo-terminal the test is skipped with PtyPair's error text instead of failing.
    if (!pty.start())
        QSKIP(qPrintable(pty.error()));
    QTemporaryDir dir;
    // The exchange is on COM3, which is this pseudo-terminal.
    const LinkSettings settings =
        settingsFrom(dir, "[parameter]\nComNum=2\n[Devices]\nCOM3=" + pty.endA().toUtf8() + "\n");
    // ComNum=2 yields port number 3, and in the other serial test ComNum=1 yields 2, so the link
    // runs on the [Devices] entry COM3 set to end A.
    TransportFactory::LinkConnection c = TransportFactory::makeLinkConnection(settings);
    QCOMPARE(c.comNumber, 3);
    // The cast holds because settings without a [ConnectMode] section give a serial transport
    // here; the pointer stays usable after the move because the link then owns the object.
    auto *serial = static_cast<SerialTransport *>(c.transport.get());

    QSerialPort exchange;
    exchange.setPortName(pty.endB());
    QVERIFY(exchange.open(QIODevice::ReadWrite));
    QByteArray heard;
    // Reads are appended because the handshake and the later commands can arrive over several
    // readyRead signals.
    connect(&exchange, &QSerialPort::readyRead, this, [&] { heard += exchange.readAll(); });

    ScriptedPrompter prompter;
    ExchangeLink link;
    link.setConnection(std::move(c.transport), c.comNumber, c.tcpAddress);
    link.openLink();
    QCOMPARE(link.state(), LinkState::Handshaking);
    QCOMPARE(link.statusText(), QStringLiteral("正在进行握手通信(com3)"));

    // Opened at 9600 bits per second, 8 data bits, no parity, 1 stop bit.
    QVERIFY(serial->isOpen());
    QCOMPARE(serial->port().baudRate(), 9600);
    QCOMPARE(serial->port().dataBits(), QSerialPort::Data8);
    QCOMPARE(serial->port().parity(), QSerialPort::NoParity);
    QCOMPARE(serial->port().stopBits(), QSerialPort::OneStop);
#ifdef Q_OS_LINUX
    // This checks the descriptor itself, not just QSerialPort's view: output speed B9600, and a
    // clear CSTOPB means one stop bit.
    termios t{};
    QCOMPARE(tcgetattr(int(serial->port().handle()), &t), 0);
    QCOMPARE(cfgetospeed(&t), speed_t(B9600));
    QVERIFY(!(t.c_cflag & CSTOPB));
#endif

    // The handshake arrives at the exchange's end ...
    QTRY_COMPARE(heard, QByteArray("CC0901\r"));
    // ... and its answer brings the link up.
    exchange.write("CC0901\r");
    QTRY_COMPARE(link.state(), LinkState::Connected);
    QCOMPARE(link.statusText(), QStringLiteral("交换机已连接   串口号COM3"));
    // What the link sends once connected follows on the same line.
    QTRY_VERIFY2(heard.startsWith("CC0901\rCC0600\rCC0400\rCC16FFFF\r"), heard.constData());
    QCOMPARE(prompter.shown().size(), 0);
    link.shutdown();
    QVERIFY(!serial->isOpen());
}

void TestLink::serialPortThatDoesNotExist()
{
    QTemporaryDir dir;
    const LinkSettings settings = settingsFrom(
        dir, "[parameter]\nComNum=1\n[Devices]\nCOM2=" + dir.filePath(QStringLiteral("ttyGone")).toUtf8() + "\n");
    TransportFactory::LinkConnection c = TransportFactory::makeLinkConnection(settings);
    QCOMPARE(c.comNumber, 2);
    // A CountingSerial built from the same serial settings replaces c.transport so that writes can
    // be counted; the factory's transport is simply destroyed with c.
    auto port = std::make_unique<CountingSerial>(TransportFactory::linkSerialSettings(settings));
    CountingSerial *serial = port.get();

    ScriptedPrompter prompter;
    ExchangeLink link;
    link.setConnection(std::move(port), c.comNumber, c.tcpAddress);
    // The path ttyGone does not exist in the fresh directory, so opening fails and the link stays
    // NotConnected.
    link.openLink();
    QVERIFY(!serial->isOpen());
    QCOMPARE(link.state(), LinkState::NotConnected);
    QCOMPARE(link.statusText(), QStringLiteral("正在初始化串口(com2)"));

    // Nothing goes out, the status stays, nobody is asked anything.
    link.sendCommand(QStringLiteral("16*FF*FF"));
    for (int i = 0; i < 20; ++i)
        link.sendTimerTick();
    link.handshakeRepeatTick();
    QCOMPARE(serial->m_written, QByteArray());
    QCOMPARE(link.state(), LinkState::NotConnected);
    QCOMPARE(link.statusText(), QStringLiteral("正在初始化串口(com2)"));
    QCOMPARE(prompter.shown().size(), 0);
}

void TestLink::tcpPiecesReachTheDispatcherAsWholeLines_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    // Lines end in \r, \r\n and \n, and one starts with stray "xx". The code digits "12" match
    // handler 0x12, and the next two digits become the sub-code, so "CC1299FF" gives sub-code 99
    // with text "FF".
    const QByteArray all = "CC120105\rCC1202AB\r\nxxCC120377\nCC1299FF\r";
    QList<QByteArray> single;
    // One-byte pieces, so every \r and \n arrives alone.
    for (const char ch : all)
        single << QByteArray(1, ch);
    QTest::newRow("all in one piece") << QList<QByteArray>{all};
    QTest::newRow("one character at a time") << single;
    QTest::newRow("lines split across pieces")
        << QList<QByteArray>{"CC1201", "05\rCC12", "02AB\r", "\nxxCC120377\nCC1299", "FF", "\r"};
    QTest::newRow("several lines per piece")
        << QList<QByteArray>{"CC120105\rCC1202AB\r\n", "xxCC120377\nCC1299FF\r"};
    // Line ends come as their own pieces, with the \r and \n of the \r\n pair even split apart.
    QTest::newRow("line end alone") << QList<QByteArray>{"CC120105", "\r", "CC1202AB", "\r", "\n", "xxCC120377\n",
                                                         "CC1299FF", "\r"};
}

void TestLink::tcpPiecesReachTheDispatcherAsWholeLines()
{
    QFETCH(QList<QByteArray>, pieces);
    QTcpServer exchange;
    QVERIFY(exchange.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    const LinkSettings settings = settingsFrom(
        dir, "[ConnectMode]\nMode=1\n[TCP]\nIPADD=127.0.0.1\nPort=" + QByteArray::number(exchange.serverPort()) + "\n");
    TransportFactory::LinkConnection c = TransportFactory::makeLinkConnection(settings);
    // Mode=1 under [ConnectMode] selects TCP, using IPADD and Port from [TCP].
    QCOMPARE(c.transport->kind(), Transport::Kind::Tcp);

    ScriptedPrompter prompter;
    ExchangeLink link;
    QList<Call> calls;
    link.setHandler(0x12, [&calls](int subCode, const QString &text) { calls.append({subCode, text}); });
    link.setConnection(std::move(c.transport), c.comNumber, c.tcpAddress);
    // The spy tells when each piece has been read, since bytes on the socket give no such signal.
    QSignalSpy arrived(link.transport(), &Transport::bytesReceived);
    link.openLink();

    QVERIFY(exchange.waitForNewConnection(5000));
    QTcpSocket *peer = exchange.nextPendingConnection();
    // Seven bytes is the length of "CC0901\r", the whole handshake.
    QTRY_COMPARE(peer->bytesAvailable(), qint64(7));
    QCOMPARE(peer->readAll(), QByteArray("CC0901\r"));
    peer->write("CC0901\r");
    QTRY_COMPARE(link.state(), LinkState::Connected);
    QCOMPARE(link.statusText(), QStringLiteral("网络连接  127.0.0.1"));

    // Each piece is delivered on its own before the next is sent.
    qint64 total = 7;
    for (const QByteArray &piece : pieces) {
        peer->write(piece);
        peer->flush();
        total += piece.size();
        // Waiting until the cumulative received size matches means the next piece is written only
        // after this one was read, so TCP cannot merge them.
        QTRY_COMPARE(
            [&arrived] {
                qint64 n = 0;
                for (const QList<QVariant> &args : arrived)
                    n += args.at(0).toByteArray().size();
                return n;
            }(),
            total);
    }
    // Exactly four calls: the empty line between \r and \n calls nothing, and "xx" does not stop
    // the third line from being handled.
    const QList<Call> expected = {{1, "05"}, {2, "AB"}, {3, "77"}, {99, "FF"}};
    QCOMPARE(calls, expected);
    QCOMPARE(prompter.shown().size(), 0);
    link.shutdown();
}

void TestLink::tcpLineCutByALostConnectionIsDropped()
{
    QTcpServer exchange;
    QVERIFY(exchange.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    const LinkSettings settings = settingsFrom(
        dir, "[ConnectMode]\nMode=1\n[TCP]\nIPADD=127.0.0.1\nPort=" + QByteArray::number(exchange.serverPort()) + "\n");
    TransportFactory::LinkConnection c = TransportFactory::makeLinkConnection(settings);

    ScriptedPrompter prompter;
    ExchangeLink link;
    QList<Call> calls;
    link.setHandler(0x12, [&calls](int subCode, const QString &text) { calls.append({subCode, text}); });
    link.setConnection(std::move(c.transport), c.comNumber, c.tcpAddress);
    link.openLink();

    QVERIFY(exchange.waitForNewConnection(5000));
    QTcpSocket *first = exchange.nextPendingConnection();
    QTRY_COMPARE(first->bytesAvailable(), qint64(7));
    first->readAll();
    // The first connection answers, then breaks in the middle of a line.
    first->write("CC0901\rCC1201AB");
    first->flush();
    // The unterminated tail waits in the assembler as a pending line.
    QTRY_COMPARE(link.assembler().pendingLine(), QStringLiteral("CC1201AB"));
    QCOMPARE(link.state(), LinkState::Connected);
    first->close();
    // Waits until the transport has seen the peer close.
    QTRY_VERIFY(!link.transport()->isOpen());

    // The keep-alive connects again; the new connection's first line stands on its own.
    link.handshakeRepeatTick();
    QVERIFY(exchange.waitForNewConnection(5000));
    QTcpSocket *second = exchange.nextPendingConnection();
    QTRY_COMPARE(second->bytesAvailable(), qint64(7));
    QCOMPARE(second->readAll(), QByteArray("CC0901\r"));
    QTRY_COMPARE(link.state(), LinkState::Handshaking); // connected again: handshaken first
    // Had "CC1201AB" survived, it would join "CC0901" into one line, and no handshake reply would
    // arrive; a single call with sub-code 2 shows the cut line was dropped.
    second->write("CC0901\rCC1202CD\r");
    second->flush();
    QTRY_COMPARE(calls.size(), 1);
    QCOMPARE(calls, (QList<Call>{{2, "CD"}}));
    QCOMPARE(prompter.shown().size(), 0);
    link.shutdown();
}

// The moc include is needed because TestLink declares Q_OBJECT inside this .cpp.
QTEST_GUILESS_MAIN(TestLink)
#include "tst_transport_link.moc"
