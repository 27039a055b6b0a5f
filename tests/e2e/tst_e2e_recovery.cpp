// The link after the exchange's side of the connection went away: viva-sim dropping every
// connection after a while, and viva-sim switched off and on again on its port. Each time
// the link is handshaken again, the exchange's call-record output is released again, and
// every record arrives exactly once.

#include "E2eRig.h"

#include "app/AppCore.h"
#include "link/LinkIntervals.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

void verifyExactlyOnce(const QString &folder, const QStringList &records)
{
    DbPeek bill(folder + QStringLiteral("/Data/Bill.db"));
    QCOMPARE(bill.count(QStringLiteral("SELECT count(*) FROM Bill")), qint64(records.size()));
    QCOMPARE(bill.count(QStringLiteral("SELECT count(*) FROM OrginBill")), qint64(records.size()));
    const QStringList stored = bill.column(QStringLiteral("SELECT CsBill FROM LastBill"));
    QCOMPARE(stored.size(), records.size());
    QCOMPARE(QSet<QString>(stored.begin(), stored.end()), QSet<QString>(records.begin(), records.end()));
}

QList<int> states(const QSignalSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &args : spy)
        out.append(int(args.at(0).value<LinkState>()));
    return out;
}

// How often the sequence lost -> handshaking -> connected occurs in the states.
int recoveries(const QList<int> &states)
{
    int n = 0;
    for (qsizetype i = 0; i + 2 < states.size(); ++i) {
        if (states[i] == int(LinkState::Lost) && states[i + 1] == int(LinkState::Handshaking)
            && states[i + 2] == int(LinkState::Connected))
            ++n;
    }
    return n;
}

int acknowledged(SimInProcess &sim)
{
    return sim.exchange().outbox().trackedTotal() - sim.exchange().outbox().trackedOutstanding();
}

} // namespace

class TestE2eRecovery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recordsFlowAfterEveryDrop();
    void recordsResumeAfterTheExchangeRestarts();
    void headlessProgramRecoversFromADrop();
};

void TestE2eRecovery::recordsFlowAfterEveryDrop()
{
    vivasim::ServerOptions so;
    so.dropAfterMs = 2500;
    SimInProcess sim(so, 31);
    const QStringList records = sim.distinctRecords(80);
    QVERIFY(sim.start());
    // Records acknowledged by the time each connection was dropped.
    QList<int> ackedAtDrop;
    QObject::connect(&sim.server(), &vivasim::SimServer::clientDisconnected,
                     [&] { ackedAtDrop.append(acknowledged(sim)); });

    ProgramFolder folder;
    folder.useTcp(sim.port());
    const auto program = startProgram(folder, true);
    QVERIFY(program);
    AppCore &core = *program;
    QSignalSpy stateSpy(&core.link(), &ExchangeLink::linkStateChanged);
    QSignalSpy lost(&core.link(), &ExchangeLink::linkLost);

    // The exchange produces a record every 100 ms, connected or not.
    qsizetype next = 0;
    QTimer producer;
    producer.setInterval(100);
    QObject::connect(&producer, &QTimer::timeout, [&] {
        if (next < records.size())
            sim.exchange().addRecords({records.at(next++)});
    });
    producer.start();

    QTRY_VERIFY_WITH_TIMEOUT(next == records.size() && ackedAtDrop.size() >= 2, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(sim.exchange().outbox().trackedOutstanding(), 0, 20000);

    // Every drop was a link loss at once, and each time the link came back through a
    // full handshake and the records flowed again.
    QVERIFY(lost.count() >= 2);
    QVERIFY2(recoveries(states(stateSpy)) >= 2, qPrintable(QString::number(recoveries(states(stateSpy)))));
    QVERIFY(ackedAtDrop.at(0) > 0);
    QVERIFY2(ackedAtDrop.at(1) > ackedAtDrop.at(0), "records flowed after the first drop");
    QVERIFY2(acknowledged(sim) > ackedAtDrop.at(1), "records flowed after the second drop");
    QCOMPARE(core.link().handshakeCounter(), 1); // drops are not counted as silences
    verifyExactlyOnce(folder.path(), records);
}

void TestE2eRecovery::recordsResumeAfterTheExchangeRestarts()
{
    SimInProcess sim({}, 37);
    const QStringList records = sim.distinctRecords(40);
    QVERIFY(sim.start());
    ProgramFolder folder;
    folder.useTcp(sim.port());
    const auto program = startProgram(folder, true);
    QVERIFY(program);
    AppCore &core = *program;
    sim.exchange().addRecords(records.mid(0, 20));
    QTRY_COMPARE_WITH_TIMEOUT(sim.exchange().outbox().trackedOutstanding(), 0, 10000);
    QCOMPARE(core.link().state(), LinkState::Connected);

    // Switched off and on again on the same port, while the link was connected.
    const quint16 port = sim.port();
    sim.stop();
    QTRY_COMPARE_WITH_TIMEOUT(core.link().state(), LinkState::Lost, 2000);
    QCOMPARE(core.link().statusText(), QStringLiteral("网络断开  127.0.0.1"));
    QVERIFY(sim.start());
    QCOMPARE(sim.port(), port);
    QElapsedTimer since;
    since.start();
    sim.exchange().addRecords(records.mid(20));

    // Within one keep-alive interval plus the resume delay (and a margin for a busy machine).
    const LinkIntervals i = fastIntervals();
    QTRY_COMPARE_WITH_TIMEOUT(sim.exchange().outbox().trackedOutstanding(), 0,
                              i.handshakeRepeatMs + i.resumeReportsMs + 2000);
    qInfo("records resumed %lld ms after the restart", since.elapsed());
    QCOMPARE(core.link().state(), LinkState::Connected);
    QCOMPARE(core.link().statusText(), QStringLiteral("网络连接  127.0.0.1"));
    verifyExactlyOnce(folder.path(), records);
}

void TestE2eRecovery::headlessProgramRecoversFromADrop()
{
    // As a user would run it: kelvan --headless with its own intervals, the exchange
    // dropping the connection a few seconds after each connection was made.
    vivasim::ServerOptions so;
    so.dropAfterMs = 4000;
    SimInProcess sim(so, 41);
    QVERIFY(sim.start());
    ProgramFolder folder;
    folder.useTcp(sim.port());
    QProcess kelvan;
    kelvan.start(kelvanBinary(), {QStringLiteral("--headless"), QStringLiteral("--home"), folder.path()});
    QVERIFY(kelvan.waitForStarted());
    QString err;
    const auto read = [&] {
        err += QString::fromUtf8(kelvan.readAllStandardError());
        return true;
    };
    const auto seen = [&](const QString &text) { return read() && err.contains(text); };
    QTRY_VERIFY_WITH_TIMEOUT(seen(QStringLiteral("link state 1")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(seen(QStringLiteral("link state 3: 网络断开  127.0.0.1")), 10000);
    // Connected again by the next keep-alive (every ten seconds), handshaken again, and the
    // exchange's records released again.
    const qsizetype releases = sim.received().count(QStringLiteral("CC0601"));
    QTRY_VERIFY_WITH_TIMEOUT(seen(QStringLiteral("link state 2: 网络断开  127.0.0.1")), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(read() && err.count(QStringLiteral("link state 1: 网络连接  127.0.0.1")) >= 2
                                 && sim.received().count(QStringLiteral("CC0601")) > releases,
                             10000);
    kelvan.terminate();
    QVERIFY(kelvan.waitForFinished(10000));
    QCOMPARE(kelvan.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestE2eRecovery)
#include "tst_e2e_recovery.moc"
