// The program logic against viva-sim: the link over loopback TCP and over a
// pseudo-terminal, with faults, link loss and recovery; kelvan --demo and --headless as
// processes.

#include "E2eRig.h"

#include "RecordGenerator.h"
#include "app/AppCore.h"
#include "billing/CallRecordCodec.h"
#include "link/LinkTexts.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

namespace {

// The lines the program sent after its first "CC0901", without keep-alives.
QStringList afterHandshake(const QStringList &received)
{
    QStringList out;
    bool seen = false;
    for (const QString &l : received) {
        if (l == QLatin1String("CC0901")) {
            seen = true;
            continue;
        }
        if (seen)
            out.append(l);
    }
    return out;
}

} // namespace

class TestE2eLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void handshakeOverTcp();
    void handshakeOverPseudoTerminal();
    void staysUpThroughGarbageAndSplitLines();
    void lostOnSilenceAndRecoversOnRestart();
    void generatedRecordsAreValid();
    void demoStartsAndStopsTheStandIn_data();
    void demoStartsAndStopsTheStandIn();
};

void TestE2eLink::handshakeOverTcp()
{
    SimInProcess sim;
    QVERIFY(sim.start());
    ProgramFolder folder;
    folder.useTcp(sim.port());

    const auto program = startProgram(folder);
    QVERIFY(program);
    AppCore &core = *program;

    QTRY_COMPARE_WITH_TIMEOUT(core.link().state(), LinkState::Connected, 5000);
    QCOMPARE(core.link().statusText(), QStringLiteral("网络连接  127.0.0.1"));
    QTRY_VERIFY_WITH_TIMEOUT(afterHandshake(sim.received()).size() >= 3, 5000);
    QCOMPARE(afterHandshake(sim.received()).mid(0, 3),
             (QStringList{QStringLiteral("CC0600"), QStringLiteral("CC0400"), QStringLiteral("CC16FFFF")}));
    // Two seconds later the program releases the exchange's reports and records.
    QTRY_VERIFY_WITH_TIMEOUT(sim.received().contains(QStringLiteral("CC0601")), 5000);
    QVERIFY(sim.received().contains(QStringLiteral("CC911001")));
}

void TestE2eLink::handshakeOverPseudoTerminal()
{
    vivasim::ServerOptions so;
    so.pty = true;
    SimInProcess sim(so);
    QVERIFY(sim.start());
    QVERIFY(!sim.ptyPath().isEmpty());
    ProgramFolder folder;
    folder.useSerial(sim.ptyPath());

    const auto program = startProgram(folder);
    QVERIFY(program);
    AppCore &core = *program;
    QCOMPARE(core.link().statusText(), QStringLiteral("正在进行握手通信(com1)"));

    // One character per 10 ms tick: the handshake and its three commands take a while.
    QTRY_COMPARE_WITH_TIMEOUT(core.link().state(), LinkState::Connected, 10000);
    QCOMPARE(core.link().statusText(), QStringLiteral("交换机已连接   串口号COM1"));
    QTRY_VERIFY_WITH_TIMEOUT(afterHandshake(sim.received()).size() >= 3, 10000);
    QCOMPARE(afterHandshake(sim.received()).mid(0, 3),
             (QStringList{QStringLiteral("CC0600"), QStringLiteral("CC0400"), QStringLiteral("CC16FFFF")}));
    // The system block the exchange answered with arrived over the serial line too.
    QTRY_COMPARE_WITH_TIMEOUT(core.system().model()->extensionCount(), 120, 10000);
}

void TestE2eLink::staysUpThroughGarbageAndSplitLines()
{
    vivasim::ServerOptions so;
    so.garbage = 0.2;
    so.split = true;
    SimInProcess sim(so, 7);
    sim.exchange().setRecordRate(20);
    QVERIFY(sim.start());
    ProgramFolder folder;
    folder.useTcp(sim.port());

    const auto program = startProgram(folder, true);
    QVERIFY(program);
    AppCore &core = *program;
    QTRY_COMPARE_WITH_TIMEOUT(core.link().state(), LinkState::Connected, 5000);

    // Several watchdog periods of garbage, split lines and records: the link never drops.
    QSignalSpy lost(&core.link(), &ExchangeLink::linkLost);
    QTest::qWait(2 * fastIntervals().watchdogMs);
    QCOMPARE(lost.count(), 0);
    QCOMPARE(core.link().state(), LinkState::Connected);
    DbPeek bill(folder.path() + QStringLiteral("/Data/Bill.db"));
    QVERIFY2(bill.count(QStringLiteral("SELECT count(*) FROM Bill")) > 10, "records came through the noise");
    QCOMPARE(bill.count(QStringLiteral("SELECT count(*) FROM BadBill")), 0);
}

void TestE2eLink::lostOnSilenceAndRecoversOnRestart()
{
    vivasim::ServerOptions so;
    so.silenceAfterMs = 1000;
    SimInProcess sim(so);
    QVERIFY(sim.start());
    ProgramFolder folder;
    folder.useTcp(sim.port());

    const auto program = startProgram(folder, true);
    QVERIFY(program);
    AppCore &core = *program;
    QTRY_COMPARE_WITH_TIMEOUT(core.link().state(), LinkState::Connected, 5000);

    // The exchange falls silent: after the watchdog the link is lost.
    QTRY_COMPARE_WITH_TIMEOUT(core.link().state(), LinkState::Lost, 15000);
    QCOMPARE(core.link().statusText(), QStringLiteral("网络断开  127.0.0.1"));

    // The handshake goes on while the link is lost, and is not answered.
    const qsizetype asked = sim.received().count(QStringLiteral("CC0901"));
    QTRY_VERIFY_WITH_TIMEOUT(sim.received().count(QStringLiteral("CC0901")) > asked, 3000);
    QCOMPARE(core.link().state(), LinkState::Lost);

    // The exchange is restarted on the same port, without the fault: the link recovers.
    sim.stop();
    sim.setOptions({});
    QVERIFY(sim.start());
    QTRY_COMPARE_WITH_TIMEOUT(core.link().state(), LinkState::Connected, 8000);
    QCOMPARE(core.link().statusText(), QStringLiteral("网络连接  127.0.0.1"));
}

void TestE2eLink::generatedRecordsAreValid()
{
    SimInProcess sim({}, 99);
    const int extensions = sim.exchange().extensions().count();
    for (int i = 0; i < 3000; ++i) {
        const QString record = sim.exchange().generator().next();
        const CallRecordCodec::Fields f = CallRecordCodec::parse(record);
        QVERIFY2(f.error == CallRecordCodec::FieldError::None, qPrintable(record));
        QVERIFY(f.extension >= 0 && f.extension < extensions);
        QCOMPARE(f.caller, sim.exchange().extensions().flexibleNumber(f.extension));
        QVERIFY(f.timeLen >= 0);
        QVERIFY(f.startDate.isValid() && f.startTime.isValid());
        QVERIFY(!f.dialled.isEmpty());
        QVERIFY(f.account < 512);
    }
}

void TestE2eLink::demoStartsAndStopsTheStandIn_data()
{
    QTest::addColumn<bool>("headless");
    QTest::newRow("headless") << true;
    QTest::newRow("with windows (offscreen)") << false;
}

void TestE2eLink::demoStartsAndStopsTheStandIn()
{
    QFETCH(bool, headless);
    QTemporaryDir home;
    QStringList args = {QStringLiteral("--demo"), QStringLiteral("--home"), home.path()};
    if (headless)
        args.prepend(QStringLiteral("--headless"));
    QProcess kelvan;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    kelvan.setProcessEnvironment(env);
    kelvan.start(kelvanBinary(), args);
    QVERIFY(kelvan.waitForStarted());
    QString err;
    const QRegularExpression started(QStringLiteral("viva-sim on 127.0.0.1:(\\d+)"));
    QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromUtf8(kelvan.readAllStandardError()), started.match(err).hasMatch()),
                             10000);
    const quint16 port = quint16(started.match(err).captured(1).toUInt());
    if (headless)
        QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromUtf8(kelvan.readAllStandardError()),
                                  err.contains(QStringLiteral("link state 1"))),
                                 10000);

    // SIGTERM ends the program cleanly, without asking, and its stand-in with it.
    kelvan.terminate();
    QVERIFY(kelvan.waitForFinished(10000));
    QCOMPARE(kelvan.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kelvan.exitCode(), 0);
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), port);
    QVERIFY(!probe.waitForConnected(1000));
}

QTEST_GUILESS_MAIN(TestE2eLink)
#include "tst_e2e_link.moc"
