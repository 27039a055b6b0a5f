// The main window against viva-sim over TCP: after the handshake the status bar names the
// connection and the link lamp blinks; every accepted call record is relayed once, whole,
// to a device listening on loopback; the signalling monitor shows the traffic.

#include "E2eRig.h"
#include "app/AppCore.h"
#include "operators/Operators.h"
#include "link/TfrmUmsgShow.h"
#include "ScriptedPrompter.h"
#include "ui/TfrmUOroMain.h"
#include "ui/TfrmUmain.h"

#include <QFile>
#include <QLabel>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

class TestE2eMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void linkAndRelay();
    void relayBacklogBoundAndNotice();
};

void TestE2eMainWindow::linkAndRelay()
{
    QTcpServer device;
    QVERIFY(device.listen(QHostAddress::LocalHost));
    QByteArray relayed;
    QObject::connect(&device, &QTcpServer::newConnection, &device, [&] {
        while (QTcpSocket *s = device.nextPendingConnection())
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, &relayed] { relayed += s->readAll(); });
    });

    SimInProcess sim({}, 31);
    QVERIFY(sim.start());
    ProgramFolder folder;
    folder.useTcp(sim.port());
    folder.relayTcp(device.serverPort());
    const auto program = startProgram(folder, true);
    QVERIFY(program);
    AppCore &core = *program;
    ScriptedPrompter prompter;
    TfrmUmain window(core);
    window.show();
    TfrmUOroMain *main = window.mainForm();

    // The handshake: Panel4 names the connection, the lamp blinks with the clock.
    QTRY_COMPARE_WITH_TIMEOUT(main->panel(4)->text(), QStringLiteral("网络连接  127.0.0.1"), 10000);
    QSet<int> pictures;
    QObject::connect(&core.link(), &ExchangeLink::linkIndicatorChanged, main, [&pictures, main] {
        pictures.insert(main->linkPicture());
    });
    QTRY_VERIFY_WITH_TIMEOUT(pictures.contains(0) && pictures.contains(1), 5000);
    QVERIFY(!pictures.contains(2));

    // The technician watches the traffic while records come in.
    OperatorSession::instance().setCurrent(0);
    main->openSignallingMonitor();
    QVERIFY(main->signallingMonitor()->monitor().isAttached());

    // Every accepted record reaches the device once, as "T " + record + CR.
    const QStringList records = sim.distinctRecords(40);
    QSignalSpy done(&sim.exchange(), &vivasim::SimExchange::trackedRecordsDone);
    sim.exchange().addRecords(records);
    QVERIFY(done.wait(30000));
    QTRY_COMPARE_WITH_TIMEOUT(relayed.count('\r'), records.size(), 10000);
    QStringList pieces = QString::fromLatin1(relayed).split(QLatin1Char('\r'));
    QCOMPARE(pieces.takeLast(), QString()); // the last record ends the text
    QStringList bodies;
    for (const QString &piece : pieces) {
        QVERIFY2(piece.startsWith(QLatin1String("T ")) && piece.size() == 90, qPrintable(piece));
        bodies << piece.mid(2);
    }
    QCOMPARE(QSet<QString>(bodies.begin(), bodies.end()).size(), records.size());
    QCOMPARE(QSet<QString>(bodies.begin(), bodies.end()), QSet<QString>(records.begin(), records.end()));

    // The monitor logged the records and their acknowledgements.
    const QString log = main->signallingMonitor()->monitor().lines().join(QLatin1Char('\n'));
    QVERIFY(log.contains(QStringLiteral("<- ")));
    QVERIFY(log.contains(QStringLiteral(" CC 65")));

    prompter.answer(true);
    window.close();
    OperatorSession::instance().setCurrent(-1);
}

void TestE2eMainWindow::relayBacklogBoundAndNotice()
{
    // A relay device that accepts the connection and never reads, with a backlog bound of
    // 2 KB set in Kelvan.ini.
    QTcpServer device;
    QVERIFY(device.listen(QHostAddress::LocalHost));
    SimInProcess sim({}, 37);
    QVERIFY(sim.start());
    ProgramFolder folder;
    folder.useTcp(sim.port());
    folder.relayTcp(device.serverPort());
    {
        QFile ini(folder.path() + QStringLiteral("/Kelvan.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Relay]\nBacklogKB=2\n");
    }
    const auto program = startProgram(folder, true);
    QVERIFY(program);
    AppCore &core = *program;
    QCOMPARE(core.relay().backlogLimit(), qint64(2048));
    QVERIFY(!core.notices().has(QStringLiteral("relay")));
    QTRY_VERIFY_WITH_TIMEOUT(device.hasPendingConnections(), 10000);

    // Records come faster than the connection takes them: whole records are dropped beyond
    // the bound, and the notice area says how many.
    for (int i = 0; i < 100; ++i) {
        core.relay().RelayRecord(QStringLiteral("T %1").arg(i, 88, 10, QLatin1Char('0')));
        QVERIFY(core.relay().queued() + core.relay().transport()->bytesToWrite() <= 2048);
    }
    QVERIFY(core.relay().droppedRecords() >= 100 - 2048 / 91);
    const std::optional<NoticeBoard::Notice> notice = core.notices().notice(QStringLiteral("relay"));
    QVERIFY(notice);
    QCOMPARE(notice->text, AppCore::relayDroppedNotice(core.relay().droppedRecords()));
    QCOMPARE(notice->level, NoticeBoard::Level::Warning);
    core.shutdown();

    // Without the setting, or with a value out of range, the default of 4 MB.
    KelvanSettings settings(folder.path() + QStringLiteral("/Kelvan.ini"));
    for (const QVariant &value : {QVariant(), QVariant(0), QVariant(QStringLiteral("lots")), QVariant(2 * 1024 * 1024)}) {
        QVERIFY(settings.save(QStringLiteral("Relay"), {{QStringLiteral("BacklogKB"), value}}));
        QCOMPARE(AppCore::relayBacklogLimit(settings), qint64(4 * 1024 * 1024));
    }
}

QTEST_MAIN(TestE2eMainWindow)
#include "tst_e2e_mainwindow.moc"
