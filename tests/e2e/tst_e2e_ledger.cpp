// Writes the exchange does not confirm, against viva-sim over loopback TCP: for each family
// a write the exchange ignores shows "→", turns unconfirmed at the answer time, is listed
// and noticed, and once the fault is lifted "重发" gets it confirmed; a write the exchange
// refuses is told and the grid shows the exchange's value; a write answered as usual is
// never listed. Then the cases that only look like refusals (a trunk type set for the six
// trunks of a board, a switch turned over), a link drop with writes pending, and the batch
// windows' skips, summary and "继续" after a link drop.

#include "E2eRig.h"
#include "ScriptedPrompter.h"
#include "TestLink.h"

#include "app/AppCore.h"
#include "core/Database.h"
#include "operators/Operators.h"
#include "params/CellMarks.h"
#include "params/batch/LedgerListDialog.h"
#include "params/batch/LedgerListModel.h"
#include "params/extensions/ExtBatch.h"
#include "params/extensions/ExtCodec.h"
#include "params/system/SysParaLayout.h"
#include "params/trunks/TrkCodec.h"

#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using vivasim::ProtocolFault;

namespace {

// The program connected to the stand-in, with the ledger on a clock of the test's own.
struct Rig
{
    SimInProcess sim;
    ProgramFolder folder;
    std::unique_ptr<AppCore> core;
    qint64 clockMs = 2000000000000;

    bool start(const QByteArray &kelvanIni = QByteArray())
    {
        if (!sim.start())
            return false;
        folder.useTcp(sim.port());
        if (!kelvanIni.isEmpty()) {
            QFile ini(folder.path() + QStringLiteral("/Kelvan.ini"));
            if (!ini.open(QIODevice::WriteOnly) || ini.write(kelvanIni) != kelvanIni.size())
                return false;
        }
        core = startProgram(folder, true);
        if (!core)
            return false;
        OperatorSession::instance().setCurrent(0);
        core->ledger().setClock([this] { return clockMs; });
        return connected();
    }
    bool connected()
    {
        return QTest::qWaitFor([this] { return core->link().isLinkUp() && !sim.exchange().isHeld(); }, 15000);
    }
    // The answer time passes (the ledger's one-second step runs).
    void pass(qint64 ms)
    {
        clockMs += ms;
        core->ledger().tick();
    }
    // What the exchange received from `from` on that begins with the prefix.
    QStringList received(int from, const QString &prefix) const
    {
        QStringList out;
        for (const QString &line : sim.received().mid(from)) {
            if (line.startsWith(prefix))
                out.append(line);
        }
        return out;
    }
    // Lets the exchange's answers to what went out arrive.
    void settle() { QTest::qWait(300); }
    QString notice() const
    {
        const auto n = core->notices().notice(AppCore::unconfirmedNoticeKey());
        return n ? n->text : QString();
    }
};

// A family's cell in its grid model.
enum class Grid { Extensions, Accounts, Trunks, System, Night, Periods, Grades, SmartRoutes, VirtualRoutes, Groups };

QModelIndex cellOf(AppCore &core, Grid grid, int row)
{
    switch (grid) {
    case Grid::Extensions: return core.extensions().model()->cell(row, QStringLiteral("GradeA"));
    case Grid::Accounts: return core.accounts().model()->cell(row, QStringLiteral("LevelA"));
    case Grid::Trunks: return core.trunks().model()->cell(row, QStringLiteral("TrkFee"));
    case Grid::System: // row: the parameter number
        return core.system().model()->indexOfGridRow(
            SysParaLayout::gridRowOfTableRow(SysParaLayout::tableRowOfParameter(row)), SysParaModel::ValueColumn);
    case Grid::Night: return core.night().model()->index(row, NightModel::BeginColumn);
    case Grid::Periods: return core.periods().model()->index(row, 5);
    case Grid::Grades: return core.grades().model()->index(row, 4);
    case Grid::SmartRoutes: return core.routing().smartRoutes()->index(row, 3);
    case Grid::VirtualRoutes: return core.routing().virtualRoutes()->index(row, 2);
    case Grid::Groups: return core.routing().groups()->index(row, 6);
    }
    return {};
}

QString textOf(const QModelIndex &cell)
{
    return cell.data().toString();
}

bool shownUnconfirmed(const QModelIndex &cell)
{
    return cell.data(CellMarks::BackColorRole).toString() == CellMarks::unconfirmedColor()
           && cell.data(Qt::ToolTipRole).toString() == QStringLiteral("交换机未应答");
}

QStringList refusals(const ScriptedPrompter &prompter)
{
    QStringList out;
    for (const QString &text : prompter.texts()) {
        if (text.startsWith(QStringLiteral("交换机未接受：")))
            out.append(text);
    }
    return out;
}

int logRows(const QString &like)
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT count(*) FROM Log WHERE bezh LIKE ?"));
    q.addBindValue(like);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class TestE2eLedger : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answerTimeFromKelvanIni_data();
    void answerTimeFromKelvanIni();
    void writesTheExchangeDoesNotConfirm_data();
    void writesTheExchangeDoesNotConfirm();
    void trunkTypeForABoardAndATurnedSwitch();
    void linkDropTurnsPendingWritesUnconfirmed();
    void batchSkipsAreListedFirst();
    void batchCutByTheLinkGoesOn();
};

void TestE2eLedger::answerTimeFromKelvanIni_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("seconds");
    QTest::newRow("no Kelvan.ini") << QByteArray() << 5;
    QTest::newRow("two seconds") << QByteArray("[Exchange]\nAnswerSeconds=2\n") << 2;
    QTest::newRow("not a number") << QByteArray("[Exchange]\nAnswerSeconds=soon\n") << 5;
    QTest::newRow("zero") << QByteArray("[Exchange]\nAnswerSeconds=0\n") << 5;
}

void TestE2eLedger::answerTimeFromKelvanIni()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, seconds);
    Rig rig;
    QVERIFY(rig.start(ini));
    QCOMPARE(rig.core->ledger().answerSeconds(), seconds);
    rig.sim.exchange().faults().add(ProtocolFault::noAnswer(0x22, 3));
    rig.core->link().sendCommand(ExtCodec::byteCommand(3, 1, 4));
    rig.pass(seconds * 1000 - 1);
    QCOMPARE(rig.core->ledger().attentionCount(), 0);
    rig.pass(1);
    QCOMPARE(rig.core->ledger().attentionCount(), 1);
}

void TestE2eLedger::writesTheExchangeDoesNotConfirm_data()
{
    QTest::addColumn<int>("grid");
    QTest::addColumn<int>("code");   // the fault's command code and field
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("row");    // the cell's row in its grid model
    QTest::addColumn<QStringList>("commands"); // ignored, refused, answered
    QTest::addColumn<QStringList>("shown");    // the cell after the first and the last

    auto add = [](const char *name, Grid grid, int code, int field, int row, const QStringList &commands,
                  const QStringList &shown) {
        QTest::newRow(name) << int(grid) << code << field << row << commands << shown;
    };
    add("extensions", Grid::Extensions, 0x22, 3, 5, {"22*03*0005*03", "22*03*0005*06", "22*03*0005*07"}, {"3", "7"});
    add("accounts", Grid::Accounts, 0x32, 2, 4, {"32*02*0004*03", "32*02*0004*06", "32*02*0004*07"}, {"3", "7"});
    add("trunks", Grid::Trunks, 0x42, 4, 2, {"42*04*0002*03", "42*04*0002*01", "42*04*0002*00"}, {"混合", "延时"});
    add("system", Grid::System, 0x12, 19, 19, {"12*19*00", "12*19*01", "12*19*01"}, {"关", "开"});
    add("night service", Grid::Night, 0x17, 1, 2, {"17*01*0002*081E", "17*01*0002*0900", "17*01*0002*1400"},
        {"08:30", "20:00"});
    add("discount periods", Grid::Periods, 0x78, 4, 2, {"78*04*0002*0032", "78*04*0002*0014", "78*04*0002*000A"},
        {"50%", "10%"});
    add("deposit grades", Grid::Grades, 0x82, 4, 3, {"82*04*0003*05", "82*04*0003*02", "82*04*0003*08"}, {"5", "8"});
    add("smart routes", Grid::SmartRoutes, 0x48, 3, 4, {"48*03*0004*05", "48*03*0004*02", "48*03*0004*07"}, {"5", "7"});
    add("virtual routes", Grid::VirtualRoutes, 0x55, 2, 5, {"55*02*0005*0B", "55*02*0005*03", "55*02*0005*04"}, {"11", "4"});
    add("trunk groups", Grid::Groups, 0x45, 5, 2, {"45*05*0002*01", "45*05*0002*00", "45*05*0002*00"}, {"全加发", "不加发"});
}

void TestE2eLedger::writesTheExchangeDoesNotConfirm()
{
    QFETCH(int, grid);
    QFETCH(int, code);
    QFETCH(int, field);
    QFETCH(int, row);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, shown);
    Rig rig;
    QVERIFY(rig.start());
    ScriptedPrompter prompter;
    AppCore &core = *rig.core;
    WriteLedger &ledger = core.ledger();
    const auto cell = [&] { return cellOf(core, Grid(grid), row); };
    LedgerListModel list(&ledger);

    // 1. The exchange ignores the write: "→" at once, unconfirmed at the answer time,
    //    listed and noticed; nothing goes again by itself.
    rig.sim.exchange().faults().add(ProtocolFault::noAnswer(code, field));
    const int before = int(rig.sim.received().size());
    core.link().sendCommand(commands.at(0));
    QCOMPARE(textOf(cell()), CellMarks::batchSent());
    rig.settle();
    QCOMPARE(textOf(cell()), CellMarks::batchSent());
    QVERIFY(!shownUnconfirmed(cell()));
    QVERIFY(rig.notice().isEmpty());
    rig.pass(WriteLedger::DefaultAnswerSeconds * 1000);
    QVERIFY(shownUnconfirmed(cell()));
    QCOMPARE(rig.notice(), QStringLiteral("1 项设置未被交换机确认"));
    list.refresh();
    QCOMPARE(list.rowCount(), 1);
    QCOMPARE(list.index(0, LedgerListModel::StateColumn).data().toString(), QStringLiteral("交换机未应答"));
    rig.pass(60000);
    QCOMPARE(rig.received(before, QStringLiteral("CC") + QString::number(code, 16).toUpper()).size(), 1);

    // 2. The fault lifted, "重发" from the list: confirmed, the list empty.
    QVERIFY(rig.sim.exchange().faults().remove(ProtocolFault::noAnswer(code, field)));
    {
        LedgerListDialog dialog(ledger);
        QCOMPARE(dialog.model()->rowCount(), 1);
        dialog.table()->selectRow(0);
        QVERIFY(dialog.resendButton()->isEnabled());
        dialog.resendButton()->click();
    }
    QTRY_COMPARE(textOf(cell()), shown.at(0));
    QVERIFY(!shownUnconfirmed(cell()));
    QCOMPARE(ledger.attentionCount(), 0);
    QCOMPARE(rig.notice(), QString());
    QTRY_COMPARE(list.rowCount(), 0);

    // 3. The exchange refuses the next value: the operator is told, the grid shows what the
    //    exchange kept.
    rig.sim.exchange().faults().add(ProtocolFault::refuse(code, field));
    core.link().sendCommand(commands.at(1));
    QTRY_COMPARE(refusals(prompter).size(), 1);
    QCOMPARE(textOf(cell()), shown.at(0));
    QCOMPARE(ledger.attentionEntries().size(), 1);
    QCOMPARE(refusals(prompter).first(), ledger.refusalText(ledger.attentionEntries().first()));
    QCOMPARE(ledger.attentionEntries().first().state, WriteLedger::State::Refused);
    QVERIFY(ledger.dismiss(ledger.attentionEntries().first().id));

    // 4. Answered as usual: the value shows and nothing is ever listed.
    rig.sim.exchange().faults().clear();
    int most = 0;
    QObject::connect(&ledger, &WriteLedger::changed, &ledger, [&] { most = qMax(most, ledger.attentionCount()); });
    core.link().sendCommand(commands.at(2));
    QTRY_COMPARE(textOf(cell()), shown.at(1));
    rig.pass(60000);
    QCOMPARE(most, 0);
    QCOMPARE(ledger.openCount(), 0);
    QCOMPARE(refusals(prompter).size(), 1);
}

void TestE2eLedger::trunkTypeForABoardAndATurnedSwitch()
{
    Rig rig;
    QVERIFY(rig.start());
    ScriptedPrompter prompter;
    AppCore &core = *rig.core;
    const TrunkModel *trunks = core.trunks().model();

    // Trunks 0 and 1 get different types at once. The exchange sets the type for the six
    // trunks of their board, so the answer to trunk 0 shows trunk 1 the type of trunk 0
    // first: not a refusal; trunk 1's own answer confirms it.
    core.link().sendCommand(TrkCodec::writeCommand(2, 0, QStringLiteral("00")));
    core.link().sendCommand(TrkCodec::writeCommand(2, 1, QStringLiteral("01")));
    QCOMPARE(trunks->markOf(0, QStringLiteral("TrkType")), CellMarks::batchSent());
    QCOMPARE(trunks->markOf(1, QStringLiteral("TrkType")), CellMarks::batchSent());
    QTRY_COMPARE(core.ledger().openCount(), 0);
    rig.pass(60000);
    QCOMPARE(refusals(prompter), QStringList());
    QCOMPARE(core.ledger().attentionCount(), 0);
    for (int t = 0; t < 6; ++t) {
        QCOMPARE(trunks->record(t).trkType, 1);
        QCOMPARE(trunks->markOf(t, QStringLiteral("TrkType")), QString());
    }

    // A switch turned over with a double-click, confirmed: no refusal either.
    ExtensionModel *extensions = core.extensions().model();
    const QString was = extensions->record(7)[Ext::ShowCall];
    core.extensions().editCell(7, QStringLiteral("ShowCall"));
    QCOMPARE(extensions->mark(7, Ext::ShowCall), ExtensionModel::Mark::Sent);
    QTRY_COMPARE(extensions->mark(7, Ext::ShowCall), ExtensionModel::Mark::None);
    QVERIFY(extensions->record(7)[Ext::ShowCall] != was);
    rig.pass(60000);
    QCOMPARE(refusals(prompter), QStringList());
    QCOMPARE(core.ledger().attentionCount(), 0);
}

void TestE2eLedger::linkDropTurnsPendingWritesUnconfirmed()
{
    Rig rig;
    QVERIFY(rig.start());
    ScriptedPrompter prompter;
    AppCore &core = *rig.core;
    rig.sim.exchange().faults().add(ProtocolFault::noAnswer(0x22, -1));
    const QStringList writes{ExtCodec::byteCommand(3, 10, 2), ExtCodec::byteCommand(4, 11, 2),
                             ExtCodec::byteCommand(16, 12, 2)};
    for (const QString &command : writes)
        core.link().sendCommand(command);
    rig.settle();
    QCOMPARE(core.ledger().openCount(), 3);
    QCOMPARE(core.ledger().attentionCount(), 0);

    // The exchange goes away: all three are unconfirmed at once, before any answer time.
    QSignalSpy lost(&core.link(), &ExchangeLink::linkLost);
    rig.sim.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!lost.isEmpty(), 10000);
    QCOMPARE(core.ledger().attentionCount(), 3);
    QCOMPARE(rig.notice(), QStringLiteral("3 项设置未被交换机确认"));
    QVERIFY(core.extensions().model()->isUnconfirmed(10, Ext::GradeA));
    QVERIFY(core.extensions().model()->isUnconfirmed(12, Ext::PassGrade));

    // It comes back: nothing is sent again by itself; the list stays.
    rig.sim.exchange().faults().clear();
    const int back = int(rig.sim.received().size());
    QVERIFY(rig.sim.start());
    QVERIFY(rig.connected());
    QTest::qWait(1000);
    rig.pass(60000);
    QCOMPARE(rig.received(back, QStringLiteral("CC22")), QStringList());
    QCOMPARE(core.ledger().attentionCount(), 3);
}

void TestE2eLedger::batchSkipsAreListedFirst()
{
    Rig rig;
    QVERIFY(rig.start());
    ScriptedPrompter prompter;
    AppCore &core = *rig.core;
    core.batch().setInterval(5);
    ExtensionFamily &family = core.extensions();

    ExtBatch::Selection s;
    s.mode = ExtBatch::Mode::SetData;
    s.first = 0;
    s.last = 3;
    s.boxes[size_t(ExtBatch::WakeTimeBox)] = {true, 0, QStringLiteral("2530")};
    s.boxes[size_t(ExtBatch::WakeCountBox)] = {true, 0, QStringLiteral("1")};

    // Only the wake-up, which cannot be sent: said so, nothing sent, no run.
    int before = int(rig.sim.received().size());
    QVERIFY(family.runBatch(s).commands.isEmpty());
    QCOMPARE(prompter.lastText(), QStringLiteral("所选项目均无法发送，没有命令发出。\n叫醒时间 2530 无效"));
    QVERIFY(!core.batch().isRunning());
    rig.settle();
    QCOMPARE(rig.received(before, QStringLiteral("CC22")), QStringList());

    // With grade A beside it: the skip is listed with the question, then grade A goes.
    s.boxes[size_t(ExtBatch::boxOfCode(3))] = {true, 4, QString()};
    prompter.answer(true);
    before = int(rig.sim.received().size());
    QCOMPARE(family.runBatch(s).commands.size(), 4);
    QCOMPARE(prompter.lastText(), QStringLiteral("以下项目将被跳过：\n叫醒时间 2530 无效\n是否继续？"));
    QTRY_COMPARE(core.batch().runEnd(), BatchSession::RunEnd::Finished);
    QTRY_VERIFY(core.batch().counts().settled);
    QCOMPARE(rig.received(before, QStringLiteral("CC2203")).size(), 4);
    QCOMPARE(rig.received(before, QStringLiteral("CC2218")), QStringList());
    QCOMPARE(core.batch().summaryText(), QStringLiteral("发送 4 条，确认 4 条，未应答 0 条，跳过 1 项"));
    QTRY_COMPARE(logRows(QStringLiteral("分机参数批处理：发送 4 条，确认 4 条，未应答 0 条，跳过 1 项")), 1);
}

void TestE2eLedger::batchCutByTheLinkGoesOn()
{
    Rig rig;
    QVERIFY(rig.start());
    ScriptedPrompter prompter;
    AppCore &core = *rig.core;
    BatchSession &session = core.batch();
    session.setInterval(20);
    QSignalSpy dropped(&session, &BatchSession::linkDropped);

    ExtBatch::Selection s;
    s.mode = ExtBatch::Mode::SetData;
    s.first = 0;
    s.last = 119;
    s.boxes[size_t(ExtBatch::boxOfCode(3))] = {true, 2, QString()}; // 等级A 3
    const int start = int(rig.sim.received().size());
    QCOMPARE(core.extensions().runBatch(s).commands.size(), 120);
    QTRY_VERIFY_WITH_TIMEOUT(session.done() > 20, 10000);
    rig.sim.stop();
    QTRY_COMPARE_WITH_TIMEOUT(dropped.size(), 1, 10000);
    const QString progress = BatchSession::progressText(session.done(), session.total(), -1);
    QVERIFY(progress.startsWith(QStringLiteral("已完成 ")));
    QCOMPARE(session.total(), 120);
    QVERIFY(!session.canResume()); // not while the link is down

    // What the exchange answered before it went, and what is left.
    const QStringList open = session.unansweredCommands();
    QVERIFY(open.size() > 0 && open.size() < 120);
    const WriteLedger::RunCounts cut = session.counts();
    QCOMPARE(cut.sent, cut.confirmed + cut.unanswered + cut.refused);
    QCOMPARE(cut.confirmed + open.size(), 120);

    QVERIFY(rig.sim.start());
    QVERIFY(rig.connected());
    QTRY_VERIFY(session.canResume());
    const int back = int(rig.sim.received().size());
    QVERIFY(session.resume());
    QTRY_COMPARE_WITH_TIMEOUT(session.runEnd(), BatchSession::RunEnd::Finished, 20000);
    QTRY_VERIFY(session.counts().settled);

    // Exactly the commands not yet answered went, in order, each once.
    QCOMPARE(rig.received(back, QStringLiteral("CC2203")), TestLink::wire(open));
    const WriteLedger::RunCounts n = session.counts();
    QCOMPARE(n.sent, 120);
    QCOMPARE(n.confirmed, 120);
    QCOMPARE(n.unanswered, 0);
    QCOMPARE(n.sent, n.confirmed + n.unanswered + n.refused);
    QCOMPARE(session.summaryText(), QStringLiteral("发送 120 条，确认 120 条，未应答 0 条，跳过 0 项"));
    QVERIFY(rig.received(start, QStringLiteral("CC2203")).size() >= 120);
    for (int p = 0; p < 120; ++p)
        QCOMPARE(rig.sim.exchange().extensions().value(p, 3), QStringLiteral("03"));
    QCOMPARE(core.extensions().model()->markCount(ExtensionModel::Mark::Sent), 0);
}

QTEST_MAIN(TestE2eLedger)
#include "tst_e2e_ledger.moc"
