// The viva-sim executable, started as kelvan --demo starts it, and the demo helper.

#include "app/DemoSimulator.h"
#include "SimLineReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The simulator is expected next to the test executable.
QString simulatorPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("viva-sim"));
}

// A test client on the simulator's TCP link: each readyRead hands the bytes to a SimLineReader,
// which gathers complete lines.
struct Client
{
    explicit Client(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { reader.feed(socket.readAll()); });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    // Each command is ended with a carriage return.
    void send(const QByteArray &line) { socket.write(line + '\r'); }
    QStringList waitFor(int n)
    {
        // Waiting for bytes from the other side, not for time to pass; on a timeout the
        // caller's comparison fails on what did arrive.
        if (!QTest::qWaitFor([&] { return reader.lines.size() >= n; }, 10000))
            qWarning("timed out waiting for %d messages", n);
        // Returns and removes every line gathered so far, which can be more or fewer than n.
        return reader.take();
    }
    QTcpSocket socket;
    SimLineReader reader;
};

// Writes an executable shell script standing in for viva-sim.
QString script(const QTemporaryDir &dir, const QString &name, const QByteArray &body)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestSimProcess : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findsTheSimulatorBesideTheProgram();
    void demoSimulatorServesTheLink();
    void stateIsSavedOnTerminateAndLoadedAgain();
    void startFailures_data();
    void startFailures();
    void printsDoneWhenTheBurstIsAcknowledged();
    void helpAndBadOptions();
    void faultsSetAndLiftedWhileItRuns();
};

void TestSimProcess::findsTheSimulatorBesideTheProgram()
{
    QVERIFY(QFile::exists(simulatorPath()));
    QCOMPARE(DemoSimulator::findExecutable(), simulatorPath());
    QCOMPARE(DemoSimulator::findExecutable(QCoreApplication::applicationDirPath()), simulatorPath());
    QTemporaryDir empty;
    const QString elsewhere = DemoSimulator::findExecutable(empty.path());
    // With a directory that has no viva-sim in it, the lookup must not just return a path inside
    // that directory.
    QVERIFY(elsewhere != QDir(empty.path()).filePath(QStringLiteral("viva-sim")));
}

void TestSimProcess::demoSimulatorServesTheLink()
{
    DemoSimulator demo;
    QCOMPARE(demo.executable(), simulatorPath());
    // With --burst 2 the exchange answers CC0601 with its echo followed by two CC65 messages.
    QVERIFY2(demo.start({QStringLiteral("--seed"), QStringLiteral("3"), QStringLiteral("--burst"), QStringLiteral("2")}),
             qPrintable(demo.errorText()));
    QVERIFY(demo.isRunning());
    QVERIFY(demo.port() != 0);

    Client client(demo.port());
    client.send("CC0901");
    QCOMPARE(client.waitFor(1), QStringList{"CC0901"});
    client.send("CC0601");
    const QStringList lines = client.waitFor(3);
    QCOMPARE(lines.at(0), QStringLiteral("CC0601"));
    QCOMPARE(lines.at(1).left(6), QStringLiteral("CC6500"));
    QCOMPARE(lines.at(2).left(6), QStringLiteral("CC6501"));
    QCOMPARE(lines.at(1).size(), 94);

    demo.stop();
    QVERIFY(!demo.isRunning());
    // Stopping also resets the port to 0.
    QCOMPARE(demo.port(), quint16(0));
}

void TestSimProcess::stateIsSavedOnTerminateAndLoadedAgain()
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("exchange.json"));
    {
        DemoSimulator demo;
        QVERIFY2(demo.start({QStringLiteral("--state"), state}), qPrintable(demo.errorText()));
        Client client(demo.port());
        // Code 22, field 03, extension 0x0010, value 05; saved as entry 16 of the 120-entry
        // extension list with "03" set to "05".
        client.send("CC2203001005");
        QCOMPARE(client.waitFor(1), QStringList{"CC2203001005"});
        demo.stop(); // SIGTERM: the simulator saves before it ends
    }
    QFile file(state);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray list = saved.value("families").toObject().value("extensions").toObject().value("list").toArray();
    QCOMPARE(list.size(), 120);
    QCOMPARE(list.at(16).toObject().value("03").toString(), QStringLiteral("05"));

    DemoSimulator again;
    QVERIFY2(again.start({QStringLiteral("--state"), state}), qPrintable(again.errorText()));
    Client client(again.port());
    // The read of field 03 for extension 0x0010 is answered with a CC21 line carrying the loaded
    // value 05, then echoed.
    client.send("CC200300100010");
    QCOMPARE(client.waitFor(2), (QStringList{"CC2103001005", "CC200300100010"}));
}

void TestSimProcess::startFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("body"); // empty: the executable does not exist
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("error");
    // Each row sets how long start() waits; the 300 ms of "never listens" ends the wait long
    // before the 30-second sleep does.
    QTest::newRow("missing") << "nothing-here" << QByteArray() << 2000 << "could not be started";
    QTest::newRow("ends at once") << "quits" << QByteArray("exit 3") << 5000 << "ended before it was listening";
    QTest::newRow("never listens") << "sleeps" << QByteArray("exec sleep 30") << 300 << "did not report its port";
    // The script prints a port line whose value is not a number.
    QTest::newRow("bad port") << "badport" << QByteArray("echo 'port none'; exec sleep 30") << 5000 << "bad port";
}

void TestSimProcess::startFailures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, body);
    QFETCH(int, timeoutMs);
    QFETCH(QString, error);
    QTemporaryDir dir;
    DemoSimulator demo;
    // An empty body names a path in the temporary directory that is never created.
    demo.setExecutable(body.isEmpty() ? dir.filePath(name) : script(dir, name, body));
    QVERIFY(!demo.start({}, timeoutMs));
    QVERIFY2(demo.errorText().contains(error), qPrintable(demo.errorText()));
    QVERIFY(!demo.isRunning());
    QCOMPARE(demo.port(), quint16(0));

    DemoSimulator none;
    // With no executable set at all, the error text still names viva-sim.
    none.setExecutable(QString());
    QVERIFY(!none.start());
    QVERIFY(none.errorText().contains(QLatin1String("viva-sim")));
}

void TestSimProcess::printsDoneWhenTheBurstIsAcknowledged()
{
    QProcess sim;
    // With --port 0 the simulator picks the port and reports it as "port N" on its first stdout
    // line.
    sim.start(simulatorPath(), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--burst"), QStringLiteral("3"),
                                QStringLiteral("--seed"), QStringLiteral("9")});
    QVERIFY(sim.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);
    const QString portLine = QString::fromLatin1(sim.readLine()).trimmed();
    QVERIFY2(portLine.startsWith(QLatin1String("port ")), qPrintable(portLine));

    Client client(quint16(portLine.mid(5).toUInt()));
    client.send("CC0901");
    client.send("CC0601");
    // Two echoes followed by the three records of the burst.
    const QStringList lines = client.waitFor(5);
    QCOMPARE(lines.size(), 5);
    // "done" must not appear before the records are acknowledged.
    QVERIFY(!sim.canReadLine());
    for (const QString &line : lines.mid(2))
        client.send("CC65" + line.mid(4, 2).toLatin1());
    QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);
    QCOMPARE(QString::fromLatin1(sim.readLine()).trimmed(), QStringLiteral("done 3"));
    sim.terminate();
    QVERIFY(sim.waitForFinished());
}

void TestSimProcess::helpAndBadOptions()
{
    QProcess help;
    help.start(simulatorPath(), {QStringLiteral("--help")});
    QVERIFY(help.waitForFinished());
    QCOMPARE(help.exitCode(), 0);
    QVERIFY(help.readAllStandardOutput().contains("Usage: viva-sim"));

    QProcess bad;
    bad.start(simulatorPath(), {QStringLiteral("--port"), QStringLiteral("x")});
    QVERIFY(bad.waitForFinished());
    QCOMPARE(bad.exitCode(), 2);
    QVERIFY(bad.readAllStandardError().contains("--port"));

    QTemporaryDir dir;
    QFile broken(dir.filePath(QStringLiteral("state.json")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // A state file with a version the simulator refuses, which must end it with exit code 3.
    broken.write("{\"version\": 7}");
    broken.close();
    QProcess badState;
    badState.start(simulatorPath(), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--state"), broken.fileName()});
    QVERIFY(badState.waitForFinished());
    QCOMPARE(badState.exitCode(), 3);
    QVERIFY(badState.readAllStandardError().contains("version"));
}

void TestSimProcess::faultsSetAndLiftedWhileItRuns()
{
    QProcess sim;
    sim.start(simulatorPath(), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"), QStringLiteral("4")});
    QVERIFY(sim.waitForStarted());
    // On a timeout this returns "(nothing)", so the next comparison fails on readable text instead
    // of blocking.
    const auto nextLine = [&sim]() -> QString {
        if (!QTest::qWaitFor([&sim] { return sim.canReadLine(); }, 10000))
            return QStringLiteral("(nothing)");
        return QString::fromLatin1(sim.readLine()).trimmed();
    };
    const QString portLine = nextLine();
    QVERIFY2(portLine.startsWith(QLatin1String("port ")), qPrintable(portLine));
    Client client(quint16(portLine.mid(5).toUInt()));

    // A write carried out and answered with the value it now holds.
    client.send("CC2203001005");
    QCOMPARE(client.waitFor(1), QStringList{"CC2203001005"});

    // Refused from now on: answered with the value kept.
    sim.write("fault add refuse:22:03\n");
    QCOMPARE(nextLine(), QStringLiteral("fault added: refuse:22:03"));
    client.send("CC2203001007");
    QCOMPARE(client.waitFor(1), QStringList{"CC2203001005"});
    // Another field of the same code is not touched by it.
    client.send("CC2204001002");
    QCOMPARE(client.waitFor(1), QStringList{"CC2204001002"});

    // Not answered at all, then both faults listed; a line that is no control line is told.
    sim.write("fault add no-answer:22:04\r\nfault list\nfault shout\n");
    QCOMPARE(nextLine(), QStringLiteral("fault added: no-answer:22:04"));
    QCOMPARE(nextLine(), QStringLiteral("faults: refuse:22:03 no-answer:22:04"));
    QVERIFY(nextLine().startsWith(QLatin1String("error: ")));
    client.send("CC2204001003");
    client.send("CC0901");
    // CC2204001003 gets no answer, so the only line collected is the CC0901 echo.
    QCOMPARE(client.waitFor(1), QStringList{"CC0901"});

    // Lifted one by one, then all: the exchange takes the writes again.
    sim.write("fault remove refuse:22:03\nfault remove refuse:22:03\n");
    QCOMPARE(nextLine(), QStringLiteral("fault removed: refuse:22:03"));
    QVERIFY(nextLine().startsWith(QLatin1String("error: ")));
    client.send("CC2203001007");
    QCOMPARE(client.waitFor(1), QStringList{"CC2203001007"});
    sim.write("fault clear\n");
    QCOMPARE(nextLine(), QStringLiteral("faults cleared"));
    client.send("CC2204001004");
    QCOMPARE(client.waitFor(1), QStringList{"CC2204001004"});

    sim.terminate();
    QVERIFY(sim.waitForFinished());
}

QTEST_GUILESS_MAIN(TestSimProcess)
#include "tst_sim_process.moc"
