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

QTEST_MAIN(TestE2eMainWindow)
#include "tst_e2e_mainwindow.moc"
