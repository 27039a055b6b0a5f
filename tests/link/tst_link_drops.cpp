// What the receiving side of the link drops is counted: bytes that never made a line,
// lines without "CC", codes without a route, items that do not parse, messages before the
// handshake, handlers that failed and values a family's decoder refused; the counts reach
// the log line and the signalling monitor.

#include "LinkRig.h"
#include "link/SignalMonitor.h"

#include <QtTest>

#include <stdexcept>

Q_DECLARE_METATYPE(LinkDropCounts)

namespace {

LinkDropCounts counts(qint64 bytes, qint64 noMark, qint64 noRoute, qint64 items, qint64 early, qint64 failed,
                      qint64 rejected = 0)
{
    LinkDropCounts c;
    c.valuesRejected = rejected;
    c.bytesWithoutLine = bytes;
    c.linesWithoutMark = noMark;
    c.codesWithoutRoute = noRoute;
    c.itemsNotParsed = items;
    c.beforeHandshake = early;
    c.handlerFailures = failed;
    return c;
}

} // namespace

class TestLinkDrops : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void counted_data();
    void counted();
    void rejectedValuesReportedAndShown();
};

void TestLinkDrops::counted_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<LinkDropCounts>("expected");
    QTest::addColumn<int>("handled");

    QTest::newRow("whole messages drop nothing") << QByteArray("CC120105\rCC2101000105\r") << true
                                                 << counts(0, 0, 0, 0, 0, 0) << 2;
    QTest::newRow("line without CC") << QByteArray("hello\r\nCC120105\r") << true << counts(0, 1, 0, 0, 0, 0) << 1;
    QTest::newRow("code not hexadecimal") << QByteArray("CCZZ01\r") << true << counts(0, 0, 1, 0, 0, 0) << 0;
    QTest::newRow("code not in the table") << QByteArray("CCEE01\r") << true << counts(0, 0, 1, 0, 0, 0) << 0;
    QTest::newRow("code without a handler") << QByteArray("CC1601\r") << true << counts(0, 0, 1, 0, 0, 0) << 0;
    QTest::newRow("items: sub-code without a width") << QByteArray("CC2199000105\r") << true
                                                     << counts(0, 0, 0, 1, 0, 0) << 0;
    QTest::newRow("items: start index not hexadecimal") << QByteArray("CC2101ZZ0105\r") << true
                                                        << counts(0, 0, 0, 1, 0, 0) << 0;
    // Items that stop at once (index F000 and above) are the exchange's "nothing", no drop.
    QTest::newRow("items that stop early") << QByteArray("CC2101F00005\r") << true << counts(0, 0, 0, 0, 0, 0)
                                           << 0;
    QTest::newRow("before the handshake") << QByteArray("CC120105\rCC2101000105\r") << false
                                          << counts(0, 0, 0, 0, 2, 0) << 0;
    QTest::newRow("handler that throws") << QByteArray("CC1201XX\rCC120105\r") << true << counts(0, 0, 0, 0, 0, 1)
                                         << 1;
    // A family's decoder judges the value: a refusal counts, a value its rules leave alone
    // does not. Each item of a split message is judged by itself.
    QTest::newRow("decoder refuses a value") << QByteArray("CC1701RJ\rCC170105\r") << true
                                             << counts(0, 0, 0, 0, 0, 0, 1) << 2;
    QTest::newRow("decoder leaves a value alone") << QByteArray("CC1701IG\r") << true << counts(0, 0, 0, 0, 0, 0, 0)
                                                  << 1;
    QTest::newRow("decoder refuses two items of one message") << QByteArray("CC3102" "0000" "RJ" "01" "RJ" "\r")
                                                              << true << counts(0, 0, 0, 0, 0, 0, 2) << 3;
    QTest::newRow("noise that never ends a line") << QByteArray(3000, 'x') << true
                                                  << counts(3000 - LineAssembler::maxPendingLength(), 0, 0, 0, 0, 0)
                                                  << 0;
}

void TestLinkDrops::counted()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, connected);
    QFETCH(LinkDropCounts, expected);
    QFETCH(int, handled);
    LinkRig rig(Transport::Kind::Tcp);
    int calls = 0;
    const auto handler = [&calls](int, const QString &text) {
        if (text.contains(QLatin1String("XX")))
            throw std::runtime_error("bad value");
        ++calls;
    };
    rig.link.setHandler(0x12, handler);
    rig.link.setHandler(0x21, handler);
    const auto decoder = [&calls](int, const QString &text) {
        ++calls;
        if (text.contains(QLatin1String("RJ")))
            return Decode::Rejected;
        return text.contains(QLatin1String("IG")) ? Decode::Ignored : Decode::Stored;
    };
    rig.link.setDecoder(0x17, decoder);
    rig.link.setDecoder(0x31, decoder);
    if (connected)
        rig.connectUp();
    else
        rig.link.openLink();

    rig.receive(input);

    QCOMPARE(calls, handled);
    QCOMPARE(rig.link.dropCounts(), expected);
}

void TestLinkDrops::rejectedValuesReportedAndShown()
{
    LinkRig rig(Transport::Kind::Tcp);
    rig.link.setDecoder(0x16, [](int, const QString &) { return Decode::Rejected; });
    rig.connectUp();
    SignalMonitor monitor;
    QSignalSpy shown(&monitor, &SignalMonitor::dropsChanged);
    monitor.attach(rig.link);

    rig.receive(QByteArray("CC160101\rCC160102\rCC160103\r"));
    monitor.tick();

    // The log line of SIGUSR1 and of the exit, and the monitor's status line.
    QVERIFY(DropCountsText(rig.link.dropCounts()).endsWith(QLatin1String("values failing their check 3")));
    QVERIFY(!shown.isEmpty());
    QVERIFY2(shown.last().at(0).toString().endsWith(QStringLiteral("值不合格 3")),
             qPrintable(shown.last().at(0).toString()));
    QCOMPARE(monitor.dropsText(), shown.last().at(0).toString());
}

QTEST_GUILESS_MAIN(TestLinkDrops)
#include "tst_link_drops.moc"
