// The relay output driven by its pacer's tick(): over a serial line one character per
// tick, records whole and in order; a closed port drops what is queued; over TCP a record
// leaves at once. An output that does not take what it is given keeps the relay within its
// bound: whole records dropped, the oldest first, and counted.

#include "FakeTransport.h"
#include "link/RelayOutput.h"

#include <QSignalSpy>
#include <QTest>

namespace {

QString record(char fill)
{
    return QStringLiteral("T ") + QString(88, QLatin1Char(fill));
}

QByteArray wire(const QString &relayed)
{
    return relayed.toLatin1() + '\r';
}

// Ticks until the pacer stops; the number of ticks it took.
int drain(RelayOutput &relay)
{
    int ticks = 0;
    while (relay.pacer().isActive() && ticks < 100000) {
        relay.tick();
        ++ticks;
    }
    return ticks;
}

} // namespace

class TestLinkRelay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pacerSettings();
    void serialOneCharacterPerTick();
    void recordsNeverMix();
    void closedPortDrops();
    void reopenedMidRecordSendsNoFragment();
    void tcpLeavesWhole();
    void backlogDropsWholeRecords_data();
    void backlogDropsWholeRecords();
    void stalledPortKeepsTheRecordBegun();
};

void TestLinkRelay::pacerSettings()
{
    RelayOutput relay;
    QCOMPARE(relay.pacer().interval(), 2);
    QCOMPARE(relay.pacer().timerType(), Qt::PreciseTimer);
    QVERIFY(!relay.pacer().isActive());
}

void TestLinkRelay::serialOneCharacterPerTick()
{
    auto fake = std::make_unique<FakeTransport>(Transport::Kind::Serial);
    FakeTransport *port = fake.get();
    RelayOutput relay;
    QVERIFY(relay.open(std::move(fake), 1));

    relay.RelayRecord(record('1'));
    relay.RelayRecord(record('2'));
    QVERIFY(relay.pacer().isActive());
    QVERIFY(port->written().isEmpty()); // nothing leaves before the pacer runs
    QCOMPARE(relay.queued(), qsizetype(2 * 91));

    for (int i = 1; i <= 91; ++i) {
        relay.tick();
        QCOMPARE(port->writes().size(), i);
        QCOMPARE(port->writes().last().size(), 1);
    }
    QCOMPARE(port->written(), wire(record('1')));
    QCOMPARE(port->written().left(2), QByteArray("T "));
    QCOMPARE(port->written().right(1), QByteArray("\r"));

    // The second record, then one more tick finds the queue empty and stops the pacer.
    QCOMPARE(drain(relay), 92);
    QCOMPARE(port->written(), wire(record('1')) + wire(record('2')));
    QCOMPARE(port->writes().size(), 182);
}

void TestLinkRelay::recordsNeverMix()
{
    auto fake = std::make_unique<FakeTransport>(Transport::Kind::Serial);
    FakeTransport *port = fake.get();
    RelayOutput relay;
    QVERIFY(relay.open(std::move(fake), 1));

    // A record accepted while another is on its way waits behind it.
    relay.RelayRecord(record('A'));
    for (int i = 0; i < 40; ++i)
        relay.tick();
    relay.RelayRecord(record('B'));
    for (int i = 0; i < 30; ++i)
        relay.tick();
    relay.RelayRecord(record('C'));
    drain(relay);
    QCOMPARE(port->written(), wire(record('A')) + wire(record('B')) + wire(record('C')));
}

void TestLinkRelay::closedPortDrops()
{
    auto fake = std::make_unique<FakeTransport>(Transport::Kind::Serial);
    FakeTransport *port = fake.get();
    RelayOutput relay;
    QVERIFY(relay.open(std::move(fake), 1));

    relay.RelayRecord(record('3'));
    for (int i = 0; i < 10; ++i)
        relay.tick();
    port->close();
    // The rest is dropped, one character per tick, and the pacer stops.
    QCOMPARE(drain(relay), 82);
    QCOMPARE(port->written(), wire(record('3')).left(10));
    QCOMPARE(relay.queued(), qsizetype(0));

    // Open again: the next record goes out whole.
    QVERIFY(port->open());
    relay.RelayRecord(record('4'));
    drain(relay);
    QCOMPARE(port->written(), wire(record('3')).left(10) + wire(record('4')));

    // A port that never opened drops everything.
    auto missing = std::make_unique<FakeTransport>(Transport::Kind::Serial);
    missing->setFailOpen(true);
    FakeTransport *dead = missing.get();
    QVERIFY(!relay.open(std::move(missing), 1));
    QCOMPARE(relay.mode(), 1);
    relay.RelayRecord(record('5'));
    QCOMPARE(drain(relay), 92);
    QVERIFY(dead->written().isEmpty());
}

void TestLinkRelay::reopenedMidRecordSendsNoFragment()
{
    // The relay settings saved again while a record is on its way: the rest of that record
    // must not reach the new port as a record of its own; the records behind it leave whole.
    auto first = std::make_unique<FakeTransport>(Transport::Kind::Serial);
    FakeTransport *oldPort = first.get();
    RelayOutput relay;
    QVERIFY(relay.open(std::move(first), 1));
    relay.RelayRecord(record('A'));
    for (int i = 0; i < 40; ++i)
        relay.tick();
    relay.RelayRecord(record('B'));
    QCOMPARE(oldPort->written(), wire(record('A')).left(40));
    auto second = std::make_unique<FakeTransport>(Transport::Kind::Serial);
    FakeTransport *newPort = second.get();
    QVERIFY(relay.open(std::move(second), 1)); // the old port is gone with this
    relay.RelayRecord(record('C'));
    drain(relay);
    QCOMPARE(newPort->written(), wire(record('B')) + wire(record('C')));

    // A port that closes in the middle of a record and opens again before the pacer reached
    // its end: what is left of that record is dropped, the next one leaves whole.
    relay.RelayRecord(record('D'));
    for (int i = 0; i < 10; ++i)
        relay.tick();
    newPort->close();
    for (int i = 0; i < 5; ++i)
        relay.tick();
    QVERIFY(newPort->open());
    relay.RelayRecord(record('E'));
    drain(relay);
    QCOMPARE(newPort->written(), wire(record('B')) + wire(record('C')) + wire(record('D')).left(10) + wire(record('E')));
}

void TestLinkRelay::tcpLeavesWhole()
{
    auto fake = std::make_unique<FakeTransport>(Transport::Kind::Tcp);
    FakeTransport *socket = fake.get();
    RelayOutput relay;
    QVERIFY(relay.open(std::move(fake), 2));
    relay.RelayRecord(record('6'));
    relay.RelayRecord(record('7'));
    QVERIFY(!relay.pacer().isActive());
    QCOMPARE(socket->writes(), (QList<QByteArray>{wire(record('6')), wire(record('7'))}));

    // A connection that went away is made again by the write; nothing waits in a queue.
    socket->drop();
    relay.RelayRecord(record('8'));
    QCOMPARE(socket->writes().last(), wire(record('8')));
    QCOMPARE(relay.queued(), qsizetype(0));
}

void TestLinkRelay::backlogDropsWholeRecords_data()
{
    QTest::addColumn<int>("kind");   // 1 serial, 2 TCP
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("unsent"); // what the transport holds and does not pass on
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("dropped");

    // TCP: the connection holds HandOverBytes, so every record waits in the queue.
    QTest::newRow("tcp within the bound") << 2 << qint64(65536 + 10 * 91) << qint64(65536) << 10 << 0;
    QTest::newRow("tcp over the bound") << 2 << qint64(65536 + 10 * 91) << qint64(65536) << 25 << 15;
    QTest::newRow("tcp bound below the connection's own") << 2 << qint64(91) << qint64(65536) << 3 << 3;
    // Serial: the port holds the bound itself, the pacer waits, the queue takes nothing more.
    QTest::newRow("serial port full") << 1 << qint64(4096) << qint64(4096) << 4 << 4;
    QTest::newRow("serial queue over the bound") << 1 << qint64(20 * 91) << qint64(0) << 50 << 30;
}

void TestLinkRelay::backlogDropsWholeRecords()
{
    QFETCH(int, kind);
    QFETCH(qint64, limit);
    QFETCH(qint64, unsent);
    QFETCH(int, records);
    QFETCH(int, dropped);

    auto fake = std::make_unique<FakeTransport>(kind == 1 ? Transport::Kind::Serial : Transport::Kind::Tcp);
    FakeTransport *port = fake.get();
    RelayOutput relay;
    QVERIFY(relay.open(std::move(fake), kind));
    relay.setBacklogLimit(limit);
    port->setUnsent(unsent);
    QSignalSpy drops(&relay, &RelayOutput::recordsDropped);

    QList<QString> sent;
    for (int i = 0; i < records; ++i) {
        sent << QStringLiteral("T ") + QStringLiteral("%1").arg(i, 88, 10, QLatin1Char('0'));
        relay.RelayRecord(sent.last());
        // The queue and the transport's unsent bytes stay within the bound.
        QVERIFY2(relay.queued() + unsent <= qMax(limit, unsent), qPrintable(QString::number(relay.queued())));
        if (kind == 1 && unsent > 0)
            relay.tick(); // the stalled port takes nothing
    }
    QCOMPARE(relay.droppedRecords(), qint64(dropped));
    QCOMPARE(drops.isEmpty(), dropped == 0);
    if (dropped > 0)
        QCOMPARE(drops.last().at(0).toLongLong(), qint64(dropped));
    QCOMPARE(relay.queuedRecords(), qsizetype(records - dropped));
    if (unsent > 0)
        QVERIFY(port->written().isEmpty());

    // The output takes again: the newest records leave, whole and in order.
    port->setUnsent(0);
    if (kind == 2) {
        relay.flush();
        QVERIFY(!relay.flushTimer().isActive());
    } else {
        drain(relay);
    }
    QByteArray expected;
    for (const QString &r : sent.mid(dropped))
        expected += wire(r);
    QCOMPARE(port->written(), expected);
    QCOMPARE(relay.queued(), qsizetype(0));
}

void TestLinkRelay::stalledPortKeepsTheRecordBegun()
{
    // The port stops taking characters in the middle of a record: that record is never
    // dropped (half a record would reach the device); the records behind it are.
    auto fake = std::make_unique<FakeTransport>(Transport::Kind::Serial);
    FakeTransport *port = fake.get();
    RelayOutput relay;
    QVERIFY(relay.open(std::move(fake), 1));
    relay.setBacklogLimit(3 * 91);
    relay.RelayRecord(record('A'));
    for (int i = 0; i < 30; ++i)
        relay.tick();
    port->setUnsent(3 * 91);
    for (char c : {'B', 'C', 'D', 'E'}) {
        relay.RelayRecord(record(c));
        relay.tick();
    }
    QCOMPARE(relay.droppedRecords(), qint64(4));
    QCOMPARE(relay.queuedRecords(), qsizetype(1));
    port->setUnsent(0);
    relay.RelayRecord(record('F'));
    drain(relay);
    QCOMPARE(port->written(), wire(record('A')) + wire(record('F')));
}

QTEST_GUILESS_MAIN(TestLinkRelay)
#include "tst_link_relay.moc"
