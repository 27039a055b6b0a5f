// The extension batch of the program logic against viva-sim over loopback TCP: a read of
// every selectable field over all extensions, with call records held during the run and
// the exchange's reports back after it, and a fast writing run that changes the exchange.

#include "E2eRig.h"
#include "ScriptedPrompter.h"

#include "app/AppCore.h"
#include "core/Database.h"
#include "operators/Operators.h"
#include "params/extensions/ExtBatch.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

namespace {

struct Rig
{
    SimInProcess sim;
    ProgramFolder folder;
    std::unique_ptr<AppCore> core;

    // The program connected, with the exchange's output released after the handshake.
    bool start()
    {
        if (!sim.start())
            return false;
        folder.useTcp(sim.port());
        core = startProgram(folder, true);
        if (!core)
            return false;
        OperatorSession::instance().setCurrent(0);
        return QTest::qWaitFor([this] { return core->link().isLinkUp() && !sim.exchange().isHeld(); }, 10000);
    }
};

qint64 billRows()
{
    QSqlQuery q(Db::billDb());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM Bill")) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// The received lines from the first "CC0400" on, each kind once, in order.
QStringList endOfRun(const QStringList &received, int from)
{
    QStringList out;
    for (int i = from; i < received.size(); ++i) {
        const QString &line = received.at(i);
        if ((line == QLatin1String("CC0400") || line == QLatin1String("CC911001") || line == QLatin1String("CC0601"))
            && !out.contains(line))
            out.append(line);
    }
    return out;
}

} // namespace

class TestE2eBatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readEverySelectableField();
    void fastWritingRun();
    void linkDropDuringARun();
};

void TestE2eBatch::readEverySelectableField()
{
    Rig rig;
    QVERIFY(rig.start());
    ScriptedPrompter prompter;
    vivasim::SimExchange &sim = rig.sim.exchange();
    ExtensionFamily &family = rig.core->extensions();
    const ExtensionModel *model = family.model();
    QCOMPARE(family.batchExtent(), 120);

    ExtBatch::Selection s;
    s.mode = ExtBatch::Mode::Read;
    s.first = 0;
    s.last = 119;
    QList<int> fields;
    for (int k = 0; k < ExtBatch::BoxCount; ++k) {
        s.boxes[size_t(k)].ticked = ExtBatch::box(k).selectable;
        const int field = ExtBatch::readField(ExtBatch::box(k).code);
        if (ExtBatch::box(k).selectable && field >= 0)
            fields.append(field);
    }
    // The exchange's extensions differ from a new database's in many of these fields.
    QVERIFY(extensionMismatches(sim, *model, 120, fields).size() > 50);

    const int before = int(rig.sim.received().size());
    const qint64 bills = billRows();
    QVERIFY(bills >= 0);
    const BatchPlan plan = family.runBatch(s);
    QCOMPARE(plan.commands.size(), 46); // every selectable field but the cumulative deposit
    QCOMPARE(rig.core->batch().state(), BatchState::ExtensionsReading);
    QTRY_VERIFY_WITH_TIMEOUT(sim.isHeld(), 5000);

    // Call records made during the run wait at the exchange.
    sim.addBurst(3);
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.received().mid(before).contains(QStringLiteral("CC") + plan.commands.at(10)), 10000);
    QCOMPARE(billRows(), bills);

    QTRY_COMPARE_WITH_TIMEOUT(rig.core->batch().state(), BatchState::None, 30000);
    QCOMPARE(model->markCount(ExtensionModel::Mark::Read), 0);
    const QStringList mismatches = extensionMismatches(sim, *model, 120, fields);
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.mid(0, 5).join('\n')));
    for (int p = 0; p < 120; ++p)
        QCOMPARE(model->record(p)[Ext::Code], sim.extensions().flexibleNumber(p));

    // The run ends with "04*00"; the exchange's reports and records come back after it.
    QTRY_COMPARE_WITH_TIMEOUT(endOfRun(rig.sim.received(), before),
                              (QStringList{"CC0400", "CC911001", "CC0601"}), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(billRows(), bills + 3, 5000);
    QCOMPARE(prompter.shown().size(), 0);
}

void TestE2eBatch::fastWritingRun()
{
    Rig rig;
    QVERIFY(rig.start());
    ScriptedPrompter prompter;
    vivasim::SimExchange &sim = rig.sim.exchange();
    ExtensionFamily &family = rig.core->extensions();
    const ExtensionModel *model = family.model();
    rig.core->batch().setInterval(2);

    ExtBatch::Selection s;
    s.mode = ExtBatch::Mode::SetData;
    s.first = 0;
    s.last = 119;
    auto tick = [&s](int code, int choice, const QString &text = QString()) {
        s.boxes[size_t(ExtBatch::boxOfCode(code))] = {true, choice, text};
    };
    tick(3, 4);                          // 等级A 5
    tick(7, 1);                          // 来显开关 on
    tick(28, 1);                         // 免打扰方式 internal
    tick(22, 0, QStringLiteral("0"));    // 热线方式: the outside line
    tick(46, 0, QStringLiteral("12.5")); // 押金余额
    for (int p = 0; p < 120; ++p)
        QVERIFY(sim.extensions().value(p, 3) != QLatin1String("05") || sim.extensions().value(p, 22) != QLatin1String("B000"));

    const BatchPlan plan = family.runBatch(s);
    QCOMPARE(plan.commands.size(), 5 * 120);
    QCOMPARE(model->markCount(ExtensionModel::Mark::Sent), 5 * 120);
    QTRY_COMPARE_WITH_TIMEOUT(rig.core->batch().state(), BatchState::None, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(model->markCount(ExtensionModel::Mark::Sent), 0, 10000);

    for (int p = 0; p < 120; ++p) {
        QCOMPARE(sim.extensions().value(p, 3), QStringLiteral("05"));
        QCOMPARE(sim.extensions().value(p, 7), QStringLiteral("01"));
        QCOMPARE(sim.extensions().value(p, 28), QStringLiteral("01"));
        QCOMPARE(sim.extensions().value(p, 22), QStringLiteral("B000"));
        QCOMPARE(sim.extensions().balance(p), 1250);
        QCOMPARE(model->record(p)[Ext::GradeA], QStringLiteral("5"));
        QCOMPARE(model->record(p)[Ext::Fore], QStringLiteral("12.5"));
        QCOMPARE(model->record(p)[Ext::IniFore], QStringLiteral("0")); // the batch's balances are no deposits
    }
    const QStringList mismatches = extensionMismatches(sim, *model, 120, {3, 7, 22, 28, 45});
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.mid(0, 5).join('\n')));
    QCOMPARE(prompter.shown().size(), 0);
}

void TestE2eBatch::linkDropDuringARun()
{
    Rig rig;
    QVERIFY(rig.start());
    ScriptedPrompter prompter;
    ExtensionFamily &family = rig.core->extensions();
    BatchSession &session = rig.core->batch();
    session.setInterval(20);
    QSignalSpy dropped(&session, &BatchSession::linkDropped);

    // A long writing run; the exchange goes away in the middle of it.
    ExtBatch::Selection s;
    s.mode = ExtBatch::Mode::PcData;
    s.first = 0;
    s.last = 119;
    for (int code : {3, 4, 16, 28})
        s.boxes[size_t(ExtBatch::boxOfCode(code))].ticked = true;
    QCOMPARE(family.runBatch(s).commands.size(), 480);
    QTRY_VERIFY_WITH_TIMEOUT(session.done() > 10, 5000);
    rig.sim.stop();
    QTRY_COMPARE_WITH_TIMEOUT(dropped.size(), 1, 10000);
    QVERIFY(!session.isRunning());
    QVERIFY(!session.queue().isEmpty()); // kept until the link comes back

    // The exchange returns; the handshake empties the queue and a new run goes through.
    QVERIFY(rig.sim.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 10000);
    QVERIFY(session.queue().isEmpty());
    ExtBatch::Selection read;
    read.first = 0;
    read.last = 119;
    read.boxes[size_t(ExtBatch::boxOfCode(3))].ticked = true;
    QCOMPARE(family.runBatch(read).commands, QStringList{"200300000077"});
    QTRY_COMPARE_WITH_TIMEOUT(session.state(), BatchState::None, 10000);
    QCOMPARE(family.model()->markCount(ExtensionModel::Mark::Read), 0);
    QVERIFY(extensionMismatches(rig.sim.exchange(), *family.model(), 120, {3}).isEmpty());
    // The link reported its loss; the batch asked nothing.
    for (const ScriptedPrompter::Shown &shown : prompter.shown())
        QVERIFY2(shown.buttons == Prompter::Buttons::Ok && shown.text.contains(QStringLiteral("网络")), qPrintable(shown.text));
}

QTEST_GUILESS_MAIN(TestE2eBatch)
#include "tst_e2e_batch.moc"
