// The batch session driven by tick() on the real link over a fake transport: what a reading
// and a writing run send and in which order, how echoes move a reading run, the end of a
// run and the reports that come back after it, the stop question, the link going down,
// and the deposit rule while an extension batch runs.

#include "FamilyRig.h"
#include "core/Database.h"
#include "params/batch/BatchSession.h"
#include "params/extensions/ExtensionFamily.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

// A family rig with a session attached to its link.
struct SessionRig : FamilyRig
{
    SessionRig() { session.attach(&link); }
    ~SessionRig() override { session.attach(nullptr); }
    BatchSession session;
};

const QStringList kReads{"200300000007", "201700000007", "204500000007"};
const QStringList kWrites{"22*03*0000*05", "22*03*0001*05", "22*03*0002*05"};

} // namespace

class TestParamsBatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readingRunMovesByEchoes();
    void writingRunSendsOnePerTick();
    void startRules_data();
    void startRules();
    void activityBarAndProgress();
    void noAnswerFlagsAReadThatHangs();
    void stopAsksFirst();
    void linkDownEndsTheRun_data();
    void linkDownEndsTheRun();
    void handshakeEmptiesTheQueue();
    void runPlan();
    void depositRuleDuringExtensionRuns_data();
    void depositRuleDuringExtensionRuns();
};

void TestParamsBatch::readingRunMovesByEchoes()
{
    SessionRig rig;
    QVERIFY(rig.isReady());
    QSignalSpy started(&rig.session, &BatchSession::started);
    QSignalSpy finished(&rig.session, &BatchSession::finished);
    QSignalSpy cleared(&rig.link, &ExchangeLink::monitorClearRequested);

    rig.session.enqueue(kReads);
    QVERIFY(rig.session.start(BatchState::ExtensionsReading));
    QCOMPARE(started.size(), 1);
    QVERIFY(rig.session.timer().isActive());
    QCOMPARE(rig.session.timer().interval(), 300);
    QCOMPARE(rig.link.takeSent(), (QStringList{"CC0600", "CC911000", "CC" + kReads.at(0)}));

    // Ticks of a reading run send nothing; an echo that is not the head changes nothing.
    rig.session.tick();
    rig.link.receive("CC" + kReads.at(1));
    QCOMPARE(rig.link.takeSent(), QStringList{});
    QCOMPARE(rig.session.queue(), kReads);

    // Each matching echo sends the next read; the last one sends "04*00".
    rig.link.receive("CC" + kReads.at(0));
    QCOMPARE(rig.link.takeSent(), QStringList{"CC" + kReads.at(1)});
    rig.link.receive({"CC" + kReads.at(1), "CC" + kReads.at(2)});
    QCOMPARE(rig.link.takeSent(), (QStringList{"CC" + kReads.at(2), "CC0400"}));
    QVERIFY(rig.session.queue().isEmpty());
    QCOMPARE(rig.session.state(), BatchState::ExtensionsReading);
    QCOMPARE(finished.size(), 0);

    // The next tick ends the run and clears the live monitor; the reports come back later.
    rig.session.tick();
    QCOMPARE(rig.session.state(), BatchState::None);
    QVERIFY(!rig.session.timer().isActive());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), BatchState::ExtensionsReading);
    QCOMPARE(cleared.size(), 1);
    QVERIFY(rig.link.supervisor().resumeReportsTimer().isActive());
    QCOMPARE(rig.link.takeSent(), QStringList{});
    rig.link.rxTimerEvent91();
    QCOMPARE(rig.link.takeSent(), (QStringList{"CC911001", "CC0601"}));

    // Further ticks do nothing.
    rig.session.tick();
    QCOMPARE(rig.link.takeSent(), QStringList{});
    QCOMPARE(finished.size(), 1);
}

void TestParamsBatch::writingRunSendsOnePerTick()
{
    SessionRig rig;
    QSignalSpy finished(&rig.session, &BatchSession::finished);
    rig.session.enqueue(kWrites);
    QVERIFY(rig.session.start(BatchState::ExtensionsWriting));
    QCOMPARE(rig.link.takeSent(), (QStringList{"CC0600", "CC911000"}));

    // One command per tick, answered or not; the tick that sends the last ends the run,
    // without "04*00".
    for (int i = 0; i < kWrites.size(); ++i) {
        QCOMPARE(rig.session.state(), BatchState::ExtensionsWriting);
        rig.session.tick();
        QCOMPARE(rig.link.takeSent(), TestLink::wire(QStringList{kWrites.at(i)}));
    }
    QCOMPARE(rig.session.state(), BatchState::None);
    QCOMPARE(finished.size(), 1);
    rig.link.rxTimerEvent91();
    QCOMPARE(rig.link.takeSent(), (QStringList{"CC911001", "CC0601"}));

    // An echo of a write run's command means nothing.
    rig.link.receive(QStringLiteral("CC2203000005"));
    QCOMPARE(rig.link.takeSent(), QStringList{});
}

void TestParamsBatch::startRules_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("queue");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<int>("ticksToEnd");
    QTest::newRow("read, empty queue") << BatchState::ExtensionsReading << QStringList{} << false << 0;
    QTest::newRow("write, empty queue") << BatchState::ExtensionsWriting << QStringList{} << true << 1;
    QTest::newRow("trunk read") << BatchState::TrunksReading << QStringList{"400400000003"} << true << -1;
    QTest::newRow("account write") << BatchState::AccountsWriting << QStringList{"a", "b"} << true << 2;
    QTest::newRow("state 0") << BatchState::None << QStringList{"x"} << false << 0;
    QTest::newRow("state 11") << 11 << QStringList{"x"} << false << 0;
}

void TestParamsBatch::startRules()
{
    QFETCH(int, state);
    QFETCH(QStringList, queue);
    QFETCH(bool, starts);
    QFETCH(int, ticksToEnd);
    SessionRig rig;
    rig.session.enqueue(queue);
    QCOMPARE(rig.session.start(state), starts);
    QCOMPARE(rig.session.isRunning(), starts);
    if (!starts) {
        QCOMPARE(rig.link.sent(), QStringList{});
        return;
    }
    QCOMPARE(rig.link.sent().mid(0, 2), (QStringList{"CC0600", "CC911000"}));
    // One run at a time.
    QVERIFY(!rig.session.start(state));
    int ticks = 0;
    while (rig.session.isRunning() && ticks < 10) {
        rig.session.tick();
        ++ticks;
    }
    QCOMPARE(ticks == 10 ? -1 : ticks, ticksToEnd);
}

void TestParamsBatch::activityBarAndProgress()
{
    SessionRig rig;
    QSignalSpy bar(&rig.session, &BatchSession::progressChanged);
    rig.session.enqueue(kReads);
    QVERIFY(rig.session.start(BatchState::ExtensionsReading));
    QCOMPARE(rig.session.total(), 3);
    QCOMPARE(rig.session.done(), 0);
    QCOMPARE(rig.session.msLeft(), -1); // nothing to go by before the first echo
    QCOMPARE(rig.session.progressText(), QStringLiteral("已完成 0/3"));

    // The bar moves by 10 and starts from 0 again once it stands above 980.
    for (int i = 0; i < 99; ++i)
        rig.session.tick();
    QCOMPARE(rig.session.progress(), 990);
    rig.session.tick();
    QCOMPARE(rig.session.progress(), 10);
    QCOMPARE(bar.last().first().toInt(), 10);

    // 100 ticks for one echo: two more of the same take about 60 s.
    rig.link.receive("CC" + kReads.at(0));
    QCOMPARE(rig.session.done(), 1);
    QCOMPARE(rig.session.msLeft(), 60000);
    QCOMPARE(rig.session.progressText(), QStringLiteral("已完成 1/3，约剩 1 分 0 秒"));

    // A writing run knows its pace: one command per tick.
    QCOMPARE(BatchSession::progressText(4, 10, 1800), QStringLiteral("已完成 4/10，约剩 2 秒"));
    SessionRig writer;
    writer.session.enqueue(kWrites);
    QVERIFY(writer.session.start(BatchState::ExtensionsWriting));
    QCOMPARE(writer.session.msLeft(), 900);
    writer.session.tick();
    QCOMPARE(writer.session.done(), 1);
    QCOMPARE(writer.session.msLeft(), 600);
    QVERIFY(writer.session.progressText().startsWith(QStringLiteral("已完成 1/3")));
}

void TestParamsBatch::noAnswerFlagsAReadThatHangs()
{
    SessionRig rig;
    rig.session.enqueue(kReads);
    QVERIFY(rig.session.start(BatchState::ExtensionsReading));
    // 30 s at 300 ms a tick is 100 ticks.
    for (int i = 0; i < 99; ++i)
        rig.session.tick();
    QVERIFY(!rig.session.noAnswer());
    rig.session.tick();
    QVERIFY(rig.session.noAnswer());
    QVERIFY(rig.session.isRunning()); // the run stays
    rig.link.receive("CC" + kReads.at(0));
    QVERIFY(!rig.session.noAnswer());
}

void TestParamsBatch::stopAsksFirst()
{
    SessionRig rig;
    QSignalSpy stopped(&rig.session, &BatchSession::stopped);
    QSignalSpy cleared(&rig.link, &ExchangeLink::monitorClearRequested);
    QVERIFY(rig.session.confirmStop()); // no run: nothing to ask
    QCOMPARE(rig.prompter.shown().size(), 0);

    rig.session.enqueue(kReads);
    QVERIFY(rig.session.start(BatchState::ExtensionsReading));
    rig.link.takeSent();

    rig.prompter.answer(false);
    QVERIFY(!rig.session.confirmStop());
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("正在进行参数校验，确认要停止吗？"));
    QCOMPARE(rig.prompter.shown().last().caption, QStringLiteral("Kelvan"));
    QCOMPARE(rig.prompter.shown().last().buttons, Prompter::Buttons::YesNo);
    QVERIFY(rig.session.isRunning());
    QCOMPARE(rig.session.queue(), kReads);
    QCOMPARE(rig.link.sent(), QStringList{});

    rig.prompter.answer(true);
    QVERIFY(rig.session.confirmStop());
    QCOMPARE(rig.session.state(), BatchState::None);
    QVERIFY(rig.session.queue().isEmpty());
    QVERIFY(!rig.session.timer().isActive());
    QCOMPARE(rig.link.takeSent(), QStringList{"CC0400"});
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(cleared.size(), 1);
    // A late echo of the read in flight finds nothing to act on.
    rig.link.receive("CC" + kReads.at(0));
    QCOMPARE(rig.link.takeSent(), QStringList{});
}

void TestParamsBatch::linkDownEndsTheRun_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("watchdog") << 0;
    QTest::newRow("shutdown") << 1;
    QTest::newRow("new transport") << 2;
}

void TestParamsBatch::linkDownEndsTheRun()
{
    QFETCH(int, how);
    SessionRig rig;
    QSignalSpy dropped(&rig.session, &BatchSession::linkDropped);
    QSignalSpy finished(&rig.session, &BatchSession::finished);
    rig.session.enqueue(kWrites);
    QVERIFY(rig.session.start(BatchState::ExtensionsWriting));
    rig.session.tick();
    rig.link.takeSent();

    if (how == 0)
        rig.link.loseLink();
    else if (how == 1)
        rig.link.shutdown();
    else
        rig.link.setConnection(std::make_unique<FakeTransport>(Transport::Kind::Tcp), 1, QStringLiteral("127.0.0.1"));

    QCOMPARE(rig.session.state(), BatchState::None);
    QVERIFY(!rig.session.timer().isActive());
    QCOMPARE(dropped.size(), 1);
    QCOMPARE(dropped.first().first().toInt(), BatchState::ExtensionsWriting);
    QCOMPARE(finished.size(), 0);
    // Nothing was sent; the rest of the queue waits for the next confirmation.
    QCOMPARE(rig.session.queue(), kWrites.mid(1));
    rig.session.tick();
    QCOMPARE(rig.session.queue(), kWrites.mid(1));
    // No question when the window closes now.
    QVERIFY(rig.session.confirmStop());
    QCOMPARE(rig.prompter.shown().size(), 0);
    if (how == 0)
        QCOMPARE(rig.link.takeSent(), QStringList{});
}

void TestParamsBatch::handshakeEmptiesTheQueue()
{
    SessionRig rig;
    rig.session.enqueue(kReads);
    QVERIFY(rig.session.start(BatchState::ExtensionsReading));
    rig.link.loseLink();
    QCOMPARE(rig.session.queue(), kReads);
    rig.link.connectUp();
    QVERIFY(rig.session.queue().isEmpty());
    // The echo of the read that was in flight comes too late to send anything.
    rig.link.receive("CC" + kReads.at(0));
    QCOMPARE(rig.link.takeSent(), QStringList{});

    // Echoes act on a queue that no run has started yet (the exchange does not care).
    rig.session.enqueue(kReads.mid(0, 2));
    rig.link.receive("CC" + kReads.at(0));
    QCOMPARE(rig.link.takeSent(), QStringList{"CC" + kReads.at(1)});
}

void TestParamsBatch::runPlan()
{
    SessionRig rig;
    BatchPlan refused = BatchPlan::refuse(QStringLiteral("x"), QStringLiteral("OK"));
    rig.session.enqueue({QStringLiteral("old")});
    QVERIFY(!rig.session.runPlan(BatchFamily::Trunks, refused));
    QVERIFY(rig.session.queue().isEmpty()); // a confirmation empties the queue first

    BatchPlan read;
    read.kind = BatchPlan::Kind::Read;
    QVERIFY(!rig.session.runPlan(BatchFamily::Trunks, read)); // nothing to read
    QVERIFY(!rig.session.isRunning());
    read.commands = QStringList{"400400000003"};
    QVERIFY(rig.session.runPlan(BatchFamily::Trunks, read));
    QCOMPARE(rig.session.state(), BatchState::TrunksReading);
    QVERIFY(rig.session.runs(BatchFamily::Trunks));
    QVERIFY(!rig.session.runs(BatchFamily::Extensions));

    // While it runs, another confirmation changes nothing.
    BatchPlan write;
    write.commands = QStringList{"42*03*0001*01"};
    QVERIFY(!rig.session.runPlan(BatchFamily::Accounts, write));
    QCOMPARE(rig.session.queue(), QStringList{"400400000003"});
    rig.link.receive(QStringLiteral("CC400400000003"));
    rig.session.tick();
    QVERIFY(rig.session.runPlan(BatchFamily::Accounts, write));
    QCOMPARE(rig.session.state(), BatchState::AccountsWriting);
}

void TestParamsBatch::depositRuleDuringExtensionRuns_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("cumulative");
    QTest::addColumn<int>("logged");
    // Extension 5 holds balance 20 and cumulative deposit 50; the exchange sets 100.50.
    QTest::newRow("answer, no run") << BatchState::None << "CC2245000500006432" << "130.5" << 1;
    QTest::newRow("answer, extensions reading") << BatchState::ExtensionsReading << "CC2245000500006432" << "50" << 0;
    QTest::newRow("answer, extensions writing") << BatchState::ExtensionsWriting << "CC2245000500006432" << "50" << 0;
    QTest::newRow("answer, trunk run") << BatchState::TrunksWriting << "CC2245000500006432" << "130.5" << 1;
    QTest::newRow("report, no run") << BatchState::None << "CC2145000500006432" << "50" << 0;
    QTest::newRow("report, extensions reading") << BatchState::ExtensionsReading << "CC2145000500006432" << "50" << 0;
}

void TestParamsBatch::depositRuleDuringExtensionRuns()
{
    QFETCH(int, state);
    QFETCH(QString, line);
    QFETCH(QString, cumulative);
    QFETCH(int, logged);
    SessionRig rig;
    QSqlQuery q(Db::switchDb());
    QVERIFY(q.exec(QStringLiteral("UPDATE InsideExt SET CsFore = '20', CsIniFore = '50', CsCreType = '1' WHERE CsIndex = 5")));
    ExtensionFamily family;
    QVERIFY(family.load());
    family.setCommandSink(&rig.link);
    family.registerHandlers(rig.link);
    family.setBatchSession(&rig.session);
    if (state != BatchState::None) {
        rig.session.enqueue({QStringLiteral("200300000007")});
        QVERIFY(rig.session.start(state));
    }
    const int before = FamilyRig::logRows();

    rig.link.receive(line);
    QCOMPARE(family.model()->record(5)[Ext::Fore], QStringLiteral("100.5"));
    QCOMPARE(family.model()->record(5)[Ext::IniFore], cumulative);
    QCOMPARE(FamilyRig::logRows(), before + logged);
}

QTEST_GUILESS_MAIN(TestParamsBatch)
#include "tst_params_batch.moc"
