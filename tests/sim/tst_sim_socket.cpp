// viva-sim's transports, in-process: a real loopback TCP connection and a pseudo-terminal.

#include "SimExchange.h"
#include "SimLineReader.h"
#include "SimServer.h"

#include <QSet>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace vivasim;

namespace {

const QDateTime FixedTime(QDate(2024, 3, 1), QTime(9, 30, 0));

// A client of the simulator over TCP, reading messages as the program does.
struct Client
{
    explicit Client(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            const QByteArray bytes = socket.readAll();
            received += bytes.size();
            reader.feed(bytes);
        });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    void send(const QByteArray &line) { socket.write(line + '\r'); }
    // Waits (handling events) until n messages have arrived and returns them.
    QStringList waitFor(int n)
    {
        // Waiting for bytes from the other side, not for time to pass; on a timeout the
        // caller's comparison fails on what did arrive.
        if (!QTest::qWaitFor([&] { return reader.lines.size() >= n; }, 5000))
            qWarning("timed out waiting for %d messages", n);
        return reader.take();
    }

    QTcpSocket socket;
    SimLineReader reader;
    qint64 received = 0; // bytes
};

struct Simulator
{
    explicit Simulator(const ServerOptions &options = makeOptions())
        : exchange(42), server(exchange, options, 42)
    {
        exchange.clock().setSource([] { return FixedTime; });
        QString error;
        started = server.start(&error);
        if (!started)
            qWarning("%s", qPrintable(error));
    }
    static ServerOptions makeOptions()
    {
        ServerOptions o;
        o.port = 0;
        return o;
    }
    SimExchange exchange;
    SimServer server;
    bool started = false;
};

} // namespace

class TestSimSocket : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void handshakeReleaseRecordAcknowledge();
    void secondClientIsClosed();
    void droppedConnectionResendsRecords();
    void garbageAndSplitLinesStayReadable();
    void garbageNeverFormsAMessage();
    void silenceStopsEveryAnswer();
    void faultsComeBetweenLines_data();
    void faultsComeBetweenLines();
    void overlongLineIsDroppedWhole();
    void pseudoTerminal();
};

void TestSimSocket::handshakeReleaseRecordAcknowledge()
{
    Simulator sim;
    QVERIFY(sim.started);
    QVERIFY(sim.server.port() != 0);
    QSignalSpy done(&sim.exchange, &SimExchange::trackedRecordsDone);
    sim.exchange.addBurst(1);

    Client client(sim.server.port());
    QTRY_VERIFY(sim.server.hasClient());
    client.send("CC0901");
    QCOMPARE(client.waitFor(1), QStringList{"CC0901"});
    client.send("CC0600");
    client.send("CC0400");
    client.send("CC16FFFF");
    const QStringList afterHandshake = client.waitFor(5);
    QCOMPARE(afterHandshake.first(), QStringLiteral("CC0600"));
    QCOMPARE(afterHandshake.at(1).left(6), QStringLiteral("CC1601"));
    QCOMPARE(afterHandshake.last().left(6), QStringLiteral("CC1604"));

    client.send("CC0601");
    const QStringList released = client.waitFor(2);
    QCOMPARE(released.at(0), QStringLiteral("CC0601"));
    const QString record = released.at(1);
    QCOMPARE(record.left(6), QStringLiteral("CC6500"));
    QCOMPARE(record.size(), 6 + 88);
    QCOMPARE(sim.exchange.outbox().inFlight(), 1);

    client.send("CC6500");
    QTRY_COMPARE(sim.exchange.outbox().pending(), 0);
    QCOMPARE(done.size(), 1);
}

void TestSimSocket::secondClientIsClosed()
{
    Simulator sim;
    QVERIFY(sim.started);
    Client first(sim.server.port());
    QTRY_VERIFY(sim.server.hasClient());
    Client second(sim.server.port());
    QSignalSpy gone(&second.socket, &QTcpSocket::disconnected);
    QTRY_VERIFY(gone.size() == 1 || second.socket.state() == QAbstractSocket::UnconnectedState);

    first.send("CC0901");
    QCOMPARE(first.waitFor(1), QStringList{"CC0901"});
}

void TestSimSocket::droppedConnectionResendsRecords()
{
    Simulator sim;
    QVERIFY(sim.started);
    sim.exchange.addBurst(2);
    QStringList firstTime;
    {
        Client client(sim.server.port());
        QTRY_VERIFY(sim.server.hasClient());
        client.send("CC0601");
        firstTime = client.waitFor(3).mid(1);
        client.send("CC65" + firstTime.at(0).mid(4, 2).toLatin1());
        QTRY_COMPARE(sim.exchange.outbox().inFlight(), 1);
        QSignalSpy gone(&client.socket, &QTcpSocket::disconnected);
        sim.server.dropClient();
        QTRY_COMPARE(gone.size(), 1);
        QVERIFY(!sim.server.hasClient());
    }
    Client again(sim.server.port());
    QTRY_VERIFY(sim.server.hasClient());
    again.send("CC0901");
    again.send("CC0601");
    const QStringList secondTime = again.waitFor(3);
    QCOMPARE(secondTime, (QStringList{"CC0901", "CC0601", firstTime.at(1)}));
}

void TestSimSocket::garbageAndSplitLinesStayReadable()
{
    ServerOptions options = Simulator::makeOptions();
    options.garbage = 1.0;
    options.split = true;
    Simulator sim(options);
    QVERIFY(sim.started);

    // The same records as a twin exchange makes with the same seed and clock.
    SimExchange twin(42);
    twin.clock().setSource([] { return FixedTime; });
    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected.append(QStringLiteral("CC65%1").arg(i, 2, 10, QLatin1Char('0')) + twin.generator().next());
    sim.exchange.addBurst(10);

    Client client(sim.server.port());
    QTRY_VERIFY(sim.server.hasClient());
    client.send("CC0601");
    const QStringList lines = client.waitFor(11);
    QCOMPARE(lines.mid(1), expected);
    // Every line had junk in front of it, and none of it could start a message.
    QCOMPARE(client.reader.prefixes.size(), 11);
    for (const QString &junk : client.reader.prefixes) {
        QVERIFY(!junk.isEmpty());
        QVERIFY(!junk.contains(u'C'));
    }
}

void TestSimSocket::garbageNeverFormsAMessage()
{
    SimRandom random(1);
    QSet<char> seen;
    for (int i = 0; i < 20000; ++i) {
        const QByteArray junk = SimServer::garbage(random);
        QVERIFY(junk.size() >= 1 && junk.size() <= 8);
        for (char c : junk) {
            QVERIFY2(c != '\r' && c != '\n' && c != 'C' && c != 0x11 && c != 0x13 && c > 0 && c < 127, junk.toHex().constData());
            seen.insert(c);
        }
    }
    // Both control and printable characters come up.
    QVERIFY(seen.contains('\x01') && seen.contains('\t') && seen.contains('c') && seen.contains('~'));
}

void TestSimSocket::silenceStopsEveryAnswer()
{
    Simulator sim;
    QVERIFY(sim.started);
    sim.exchange.addBurst(1);
    Client client(sim.server.port());
    QTRY_VERIFY(sim.server.hasClient());
    client.send("CC0901");
    QCOMPARE(client.waitFor(1), QStringList{"CC0901"});

    sim.server.silence();
    const qint64 sentBefore = sim.server.bytesSent();
    QSignalSpy received(&sim.server, &SimServer::lineReceived);
    client.send("CC0901");
    client.send("CC0601");
    QTRY_COMPARE(received.size(), 2);
    QCOMPARE(sim.server.bytesSent(), sentBefore);
    QVERIFY(!sim.server.readyForMore());
    QCOMPARE(sim.exchange.outbox().backlog(), 1); // the record was not given away
}

void TestSimSocket::faultsComeBetweenLines_data()
{
    QTest::addColumn<bool>("drop");
    QTest::newRow("silence") << false;
    QTest::newRow("dropped connection") << true;
}

void TestSimSocket::faultsComeBetweenLines()
{
    // Half a line left behind would be joined by the program to the next line it gets, a
    // message nobody sent (a record acknowledged under the wrong serial, for one).
    QFETCH(bool, drop);
    ServerOptions options = Simulator::makeOptions();
    options.split = true;
    options.garbage = 0.5;
    Simulator sim(options);
    QVERIFY(sim.started);
    sim.exchange.addBurst(200);
    Client client(sim.server.port());
    QTRY_VERIFY(sim.server.hasClient());
    QSignalSpy gone(&client.socket, &QTcpSocket::disconnected);
    client.send("CC0601");

    // The fault strikes while a line has gone out only in part.
    QVERIFY(QTest::qWaitFor([&] { return sim.server.isLineOpen(); }, 5000));
    if (drop)
        sim.server.dropClient();
    else
        sim.server.silence();
    QVERIFY(!sim.server.isLineOpen());
    QCOMPARE(sim.server.hasClient(), !drop);

    // Everything written arrives and ends with a whole line.
    QTRY_COMPARE(client.received, sim.server.bytesSent());
    if (drop)
        QTRY_COMPARE(gone.size(), 1);
    QCOMPARE(client.reader.pending, QByteArray());
    const QStringList lines = client.reader.take();
    QVERIFY(lines.size() >= 2);
    QCOMPARE(lines.first(), QStringLiteral("CC0601"));
    for (const QString &line : lines.mid(1))
        QVERIFY2(line.startsWith(QLatin1String("CC65")) && line.size() == 6 + 88, qPrintable(line));
}

void TestSimSocket::overlongLineIsDroppedWhole()
{
    Simulator sim;
    QVERIFY(sim.started);
    Client client(sim.server.port());
    QTRY_VERIFY(sim.server.hasClient());
    QSignalSpy received(&sim.server, &SimServer::lineReceived);
    // Longer than any command, with a read of the time near its end: no part of it is
    // taken. The read of the date after it is.
    client.send(QByteArray(SimServer::MaxLineLength + 100, 'x') + "CC110202");
    client.send("CC110101");
    QCOMPARE(client.waitFor(1), QStringList{"CC120124030105"}); // Friday 2024-03-01
    QCOMPARE(received.size(), 1);
}

void TestSimSocket::pseudoTerminal()
{
    ServerOptions options = Simulator::makeOptions();
    options.pty = true;
    Simulator sim(options);
    QVERIFY(sim.started);
    const QByteArray path = sim.server.ptyPath().toLocal8Bit();
    QVERIFY(path.startsWith("/dev/"));

    auto talk = [&](const QByteArray &bytes) {
        const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return QStringList{QStringLiteral("cannot open")};
        SimLineReader reader;
        [[maybe_unused]] const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
        auto poll = [&] {
            char buffer[256];
            ssize_t n;
            while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
                reader.feed(QByteArray(buffer, int(n)));
            return reader.lines.size();
        };
        if (!QTest::qWaitFor([&] { return poll() >= 1; }, 5000))
            qWarning("timed out waiting for an answer on the pseudo-terminal");
        ::close(fd);
        return reader.take();
    };
    QCOMPARE(talk("CC0901\r"), QStringList{"CC0901"});
    QVERIFY(sim.server.hasClient());
    // The program closed the port and opens it again: the terminal is still there, and a
    // line ended by LF is as good as one ended by CR.
    QCOMPARE(talk("CC110202\n"), QStringList{"CC1202093000"});
}

QTEST_GUILESS_MAIN(TestSimSocket)
#include "tst_sim_socket.moc"
