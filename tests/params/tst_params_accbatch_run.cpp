// The account batch window offscreen, opened by the page's "批处理", running against
// viva-sim in process: the window's own rules, reads that set balances only, PC values and
// set values written and answered, the PC's cumulative deposit, and what the button does
// while a run goes.

#include "BatchRig.h"
#include "core/Database.h"
#include "operators/Operators.h"
#include "params/accounts/AccountFamily.h"
#include "params/accounts/AccountsPage.h"
#include "params/accounts/TfrmUAccParaEditSetBatch.h"
#include "params/extensions/ExtensionFamily.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

// Looks up the stored text of one AcCount column for one row through FamilyRig, so the checks read
// the table itself rather than the model's copy.
QString stored(const QString &column, int index)
{
    return FamilyRig::stored(QStringLiteral("AcCount"), column, index);
}

// Writes the same assignment list into every AcCount row from first to last, both included. The
// assignments are pasted into the statement as given, so they must already be valid SQL, for
// example "CsFore = '1'".
void setRows(int first, int last, const QString &assignments)
{
    QSqlQuery q(Db::switchDb());
    // QVERIFY in a void helper returns only from the helper, so a failed UPDATE is reported but
    // the calling constructor carries on.
    QVERIFY(q.exec(QStringLiteral("UPDATE AcCount SET %1 WHERE CsIndex BETWEEN %2 AND %3").arg(assignments).arg(first).arg(last)));
}

// The account family and its page on the batch rig, loaded after the rows were set.
struct AccountBatchRig : BatchRig
{
    // The rows are written before family.load(), so the model starts from them; an empty string
    // leaves the fresh table. Only accounts 0 to 15 are changed, which covers every range these
    // tests run over.
    explicit AccountBatchRig(const QString &rows = QString())
    {
        if (!rows.isEmpty())
            setRows(0, 15, rows);
        // The load result is kept rather than checked here; windowRules checks it together with
        // isReady().
        loaded = family.load();
        // The sink, the handlers and the batch session are all set before the page is built, so
        // answers arriving on the link reach the family and the page's button finds a session.
        family.setCommandSink(&link);
        family.registerHandlers(link);
        family.setBatchSession(&session);
        page = std::make_unique<AccountsPage>(&family);
    }
    // The page is destroyed in the body, before any member and before the BatchRig base, while the
    // family, the link and the session still exist.
    ~AccountBatchRig() override { page.reset(); }

    // "批处理" on the page; the window it opened, or nullptr.
    TfrmUAccParaEditSetBatch *open()
    {
        // The button is found by its object name, so the page has to keep the name
        // ButtonAccSetAll.
        page->findChild<QPushButton *>(QStringLiteral("ButtonAccSetAll"))->click();
        return page->batchWindow();
    }
    // Dereferences the family's model without a check, so it is only usable once the family holds
    // a model.
    AccountModel &model() { return *family.model(); }

    AccountFamily family;
    bool loaded = false;
    std::unique_ptr<AccountsPage> page;
};

// The check boxes are named CheckBox1 to CheckBox12. place is 1-based and lines up with the
// captions list in windowRules.
QCheckBox *box(QWidget *w, int place)
{
    return w->findChild<QCheckBox *>(QStringLiteral("CheckBox%1").arg(place));
}

// Each selector shares its place number with the check box it belongs to, so selector(w, 9) holds
// the value for box 9.
QComboBox *selector(QWidget *w, int place)
{
    return w->findChild<QComboBox *>(QStringLiteral("ComboBox%1").arg(place));
}

// The tests use mode 1 (PC values, which starts AccountsWriting) and mode 2 (values typed into the
// selectors). The window opens in read mode.
void chooseMode(QWidget *w, int mode)
{
    w->findChild<QRadioButton *>(QStringLiteral("RadioGroup_Check%1").arg(mode))->click();
}

void confirm(QWidget *w)
{
    w->findChild<QPushButton *>(QStringLiteral("BitBtn_ok"))->click();
}

// setText alone does not emit editingFinished, so the helper emits it for the last edit to make
// the window check the last number. The first edit is checked as soon as its text changes, as
// windowRules shows with 513.
void setRange(TfrmUAccParaEditSetBatch *w, int first, int last)
{
    w->beginEdit()->setText(QString::number(first));
    w->lastEdit()->setText(QString::number(last));
    Q_EMIT w->lastEdit()->editingFinished();
}

} // namespace

class TestParamsAccBatchRun : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void windowRules();
    void readOfBalancesSetsBalancesOnly();
    void pcValuesWrittenAndAnswered();
    void setValuesWithNotes();
    void cumulativeDepositSetAtOnce();
    void cumulativeDepositNeverWithoutItsLogRow();
    void buttonDuringRunsAndWithoutRightOrLink();
};

// Covers the window's fixed rules: the default range 0 to 511, the twelve captions, which boxes
// each mode enables, and the range checks. None of these steps may start a run or send a line.
void TestParamsAccBatchRun::windowRules()
{
    AccountBatchRig rig;
    // rig.loaded is false when family.load() failed. Without it every later lookup would be made
    // on an empty family.
    QVERIFY(rig.loaded && rig.isReady());
    TfrmUAccParaEditSetBatch *w = rig.open();
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->objectName(), QStringLiteral("TfrmUAccParaEditSetBatch"));
    QCOMPARE(w->windowTitle(), QStringLiteral("帐号参数批处理"));
    QCOMPARE(w->findChild<QGroupBox *>(QStringLiteral("GroupBox_Range"))->title(), QStringLiteral("范围设置（帐号物理地址0~511）"));
    QCOMPARE(w->beginEdit()->text(), QStringLiteral("0"));
    QCOMPARE(w->lastEdit()->text(), QStringLiteral("511"));
    const QStringList captions{"帐号开关", "等级", "备用", "漫游范围", "维持时间", "帐号密码",
                               "押金方式", "备用", "累计押金", "押金余额", "备用功能", "备用"};
    // Places 3, 8, 11 and 12 are the spares and are never selectable. In read mode place 9, the
    // cumulative deposit, is also off. In the loop, for example, place 9 expects false and place
    // 10 expects true.
    const QList<int> selectable = {1, 2, 4, 5, 6, 7, 9, 10};
    for (int place = 1; place <= 12; ++place) {
        QCOMPARE(box(w, place)->text(), captions.at(place - 1));
        // Read mode: "累计押金" and the spares disabled.
        QCOMPARE(box(w, place)->isEnabled(), selectable.contains(place) && place != 9);
    }
    // In mode 1 the values come from the PC, so the cumulative deposit stays off and the selectors
    // are hidden. Selector 5 stands for all of them here.
    chooseMode(w, 1);
    QVERIFY(!box(w, 9)->isEnabled());
    QVERIFY(!selector(w, 5)->isVisible());
    // Mode 2 enables the cumulative deposit but not the spare at place 11, and shows the selectors
    // with their item lists. The selector for place 10 starts at "0".
    chooseMode(w, 2);
    QVERIFY(box(w, 9)->isEnabled());
    QVERIFY(!box(w, 11)->isEnabled());
    QVERIFY(selector(w, 4)->isVisible());
    QCOMPARE(selector(w, 4)->itemText(1), QStringLiteral("组内漫游"));
    QCOMPARE(selector(w, 7)->itemText(1), QStringLiteral("押  金"));
    QCOMPARE(selector(w, 10)->currentText(), QStringLiteral("0"));

    // The range: the first number above N, the last above N - 1 are reset.
    w->beginEdit()->setText(QStringLiteral("513"));
    // The first edit resets to 0 at once, without editingFinished, and the prompter shows the
    // range message with the caption "No".
    QCOMPARE(w->beginEdit()->text(), QStringLiteral("0"));
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("物理地址超出范围！"));
    QCOMPARE(rig.prompter.shown().last().caption, QStringLiteral("No"));
    w->lastEdit()->setText(QStringLiteral("512"));
    Q_EMIT w->lastEdit()->editingFinished();
    // With 512 entries the last valid address is 511, so 512 in the last edit is put back to 511
    // only once editing finishes.
    QCOMPARE(w->lastEdit()->text(), QStringLiteral("511"));
    // "确认" checks again what the edits let through: a first number of 512.
    box(w, 1)->setChecked(true);
    // 512 in the first edit is not above 512, so the edit keeps it. Box 1 is ticked so that
    // confirm has work to do and reaches its own range check.
    w->beginEdit()->setText(QStringLiteral("512"));
    confirm(w);
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("物理地址超出范围！"));
    // A first address above the last one is refused on confirm, and focus moves to the last edit.
    // Neither refusal starts the session or sends a line.
    setRange(w, 10, 5);
    confirm(w);
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("起始和结束物理地址输入错误！"));
    QCOMPARE(w->focusWidget(), w->lastEdit());
    QVERIFY(!rig.session.isRunning());
    QVERIFY(rig.link.sent().isEmpty());
}

// A read of place 10 (押金余额, the balance) over accounts 0 to 3 changes only CsFore. The cumulative
// deposit and the log stay as they were.
void TestParamsAccBatchRun::readOfBalancesSetsBalancesOnly()
{
    // Every account from 0 to 15 starts in deposit mode with balance 1 and cumulative deposit 300.
    // This lets the test see the balance change while CsIniFore stays at 300.
    AccountBatchRig rig(QStringLiteral("CsForeMode = '00', CsFore = '1', CsIniFore = '300'"));
    const int logs = FamilyRig::logRows();
    TfrmUAccParaEditSetBatch *w = rig.open();
    box(w, 10)->setChecked(true);
    setRange(w, 0, 3);
    confirm(w);
    // The opening lines are compared as exact wire text. The read marks ("←") are set on all four
    // rows before any answer comes back.
    QCOMPARE(rig.session.state(), BatchState::AccountsReading);
    QCOMPARE(rig.link.sent().mid(0, 3), (QStringList{"CC0600", "CC911000", "CC301000000003"}));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(rig.model().shownText(i, QStringLiteral("Fore")), QStringLiteral("←"));
    // runToEnd drives the session until it stops and returns a count that is never negative. Once
    // it ends, the window hides itself.
    QVERIFY(rig.runToEnd() >= 0);
    QVERIFY(!rig.session.isRunning());
    QVERIFY(!w->isVisible());
    // The balances are the exchange's; the cumulative deposits and the log stay as they were.
    const QStringList expected{"100", "200", "300", "400"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(stored(QStringLiteral("CsFore"), i), expected.at(i));
        QCOMPARE(stored(QStringLiteral("CsIniFore"), i), QStringLiteral("300"));
    }
    // Account 3's answer of 400 is shown with two decimals, and no read mark is left on any row.
    QCOMPARE(rig.model().shownText(3, QStringLiteral("Fore")), QStringLiteral("400.00"));
    QCOMPARE(rig.model().markCount(AccountModel::Mark::Read), 0);
    QCOMPARE(FamilyRig::logRows(), logs);
}

// Mode 1 sends the PC's own values. With CsOnOff '0' and CsKeep '1E' on every row, boxes 1 and 5
// over accounts 2 to 4 queue "00" and "1E" for each account.
void TestParamsAccBatchRun::pcValuesWrittenAndAnswered()
{
    AccountBatchRig rig(QStringLiteral("CsKeep = '1E', CsOnOff = '0'"));
    TfrmUAccParaEditSetBatch *w = rig.open();
    chooseMode(w, 1);
    box(w, 1)->setChecked(true);
    box(w, 5)->setChecked(true);
    setRange(w, 2, 4);
    confirm(w);
    QCOMPARE(rig.session.state(), BatchState::AccountsWriting);
    // The queue is ordered by field first and account second: all three switch lines, then all
    // three hold-time lines.
    QCOMPARE(rig.session.queue(), (QStringList{"32*01*0002*00", "32*01*0003*00", "32*01*0004*00", "32*05*0002*1E",
                                              "32*05*0003*1E", "32*05*0004*1E"}));
    QCOMPARE(rig.model().shownText(3, QStringLiteral("Keep")), QStringLiteral("→"));
    // Six send marks: 3 accounts times 2 fields. Each mark shows "→" until the exchange answers
    // that field.
    QCOMPARE(rig.model().markCount(AccountModel::Mark::Sent), 6);
    // runToEnd must report at least one step for each of the six queued lines.
    QVERIFY(rig.runToEnd() >= 6);
    for (int i = 2; i <= 4; ++i) {
        QCOMPARE(rig.exchange().accounts().value(i, 1), QStringLiteral("00"));
        QCOMPARE(rig.exchange().accounts().value(i, 5), QStringLiteral("1E"));
    }
    QCOMPARE(rig.model().markCount(AccountModel::Mark::Sent), 0);
    // The answered hold time 1E (hex) is shown as 30 seconds, and every send mark is gone.
    QCOMPARE(rig.model().shownText(3, QStringLiteral("Keep")), QStringLiteral("30"));
}

// Mode 2 with two boxes. The password 12345 has five digits, so it queues nothing and a message
// says so, while the roaming range still goes out.
void TestParamsAccBatchRun::setValuesWithNotes()
{
    AccountBatchRig rig;
    TfrmUAccParaEditSetBatch *w = rig.open();
    chooseMode(w, 2);
    box(w, 6)->setChecked(true);
    selector(w, 6)->setEditText(QStringLiteral("12345"));
    box(w, 4)->setChecked(true);
    selector(w, 4)->setEditText(QStringLiteral("8003"));
    setRange(w, 40, 41);
    confirm(w);
    // The password queues nothing and says so; the roaming range goes.
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("帐号密码只能是不超过4位的数字，未设置！"));
    // Extension 8003 sits at index 2 of the directory (8001 upward), so it goes out as 0002.
    // Accounts 40 and 41 are written as the hex indexes 0028 and 0029.
    QCOMPARE(rig.session.queue(), (QStringList{"32*04*0028*0002", "32*04*0029*0002"}));
    QVERIFY(rig.runToEnd() >= 0);
    // The exchange and the table both hold the new range, while the password the exchange holds
    // stays FFFF.
    QCOMPARE(rig.exchange().accounts().value(40, 4), QStringLiteral("0002"));
    QCOMPARE(stored(QStringLiteral("CsRoam"), 41), QStringLiteral("0002"));
    QCOMPARE(rig.exchange().accounts().value(40, 6), QStringLiteral("FFFF"));

    // Only a box that queues nothing: no run at all.
    w = rig.open();
    chooseMode(w, 2);
    box(w, 6)->setChecked(true);
    selector(w, 6)->setEditText(QStringLiteral("1a"));
    // The earlier run's lines are cleared here, so the empty sent() below shows that this confirm
    // sent nothing at all.
    rig.link.takeSent();
    confirm(w);
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("帐号密码只能是不超过4位的数字，未设置！"));
    QVERIFY(!rig.session.isRunning());
    QVERIFY(rig.link.sent().isEmpty());
}

// A typed 1500 is stored as 1000 on accounts 2 and 3 straight away, without a line to the
// exchange. Account 4, outside the range, keeps 0, and one log row with lb 63 records the range
// and the figure.
void TestParamsAccBatchRun::cumulativeDepositSetAtOnce()
{
    AccountBatchRig rig;
    const int logs = FamilyRig::logRows();
    TfrmUAccParaEditSetBatch *w = rig.open();
    chooseMode(w, 2);
    box(w, 9)->setChecked(true);
    selector(w, 9)->setEditText(QStringLiteral("1500"));
    setRange(w, 2, 3);
    confirm(w);
    QCOMPARE(stored(QStringLiteral("CsIniFore"), 2), QStringLiteral("1000"));
    QCOMPARE(stored(QStringLiteral("CsIniFore"), 3), QStringLiteral("1000"));
    QCOMPARE(stored(QStringLiteral("CsIniFore"), 4), QStringLiteral("0"));
    QCOMPARE(rig.model().shownText(2, QStringLiteral("IniFore")), QStringLiteral("1000.00"));
    QCOMPARE(FamilyRig::logRows(), logs + 1);
    QSqlQuery q(Db::switchDb());
    QVERIFY(q.exec(QStringLiteral("SELECT lb, bezh FROM Log ORDER BY Id DESC LIMIT 1")) && q.next());
    QCOMPARE(q.value(0).toInt(), 63);
    QCOMPARE(q.value(1).toString(), QStringLiteral("批量设置帐号累计押金=>物理地址2~3为￥1000"));
    // Nothing for the exchange: the run ends on its first tick.
    QVERIFY(rig.session.queue().isEmpty());
    // The queue is empty, so the session stops on its first tick and runToEnd returns 1. No line
    // starting with CC32 was sent.
    QCOMPARE(rig.runToEnd(), 1);
    QVERIFY(rig.link.sent().filter(QStringLiteral("CC32")).isEmpty());
}

// Every account starts with a cumulative deposit of 100. When the log refuses the batch's row,
// none of accounts 2 to 4 is changed, in the table or in the grid.
void TestParamsAccBatchRun::cumulativeDepositNeverWithoutItsLogRow()
{
    AccountBatchRig rig(QStringLiteral("CsIniFore=100"));
    const int logs = FamilyRig::logRows();
    // The log cannot take the batch's row: no figure of the range is kept, in the table or
    // the grid.
    QSqlQuery q(Db::switchDb());
    // The SQLite trigger aborts every insert into Log, so the only write that can fail is the
    // batch's log row.
    QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Log BEGIN SELECT RAISE(ABORT, 'log full'); END")));
    TfrmUAccParaEditSetBatch *w = rig.open();
    chooseMode(w, 2);
    box(w, 9)->setChecked(true);
    selector(w, 9)->setEditText(QStringLiteral("1500"));
    setRange(w, 2, 4);
    confirm(w);
    for (int i = 2; i <= 4; ++i) {
        QCOMPARE(stored(QStringLiteral("CsIniFore"), i), QStringLiteral("100"));
        QCOMPARE(rig.model().shownText(i, QStringLiteral("IniFore")), QStringLiteral("100.00"));
    }
    QCOMPARE(FamilyRig::logRows(), logs);
    // The trigger is dropped before the rig is torn down. The run itself had nothing queued and
    // still ends on its first tick.
    QVERIFY(q.exec(QStringLiteral("DROP TRIGGER refuse")));
    QCOMPARE(rig.runToEnd(), 1);
}

// The batch button refuses to open while another family's run holds the shared session. While the
// account family's own run goes, pressing it again only raises the same window. It also does
// nothing without the operator's right or without the link.
void TestParamsAccBatchRun::buttonDuringRunsAndWithoutRightOrLink()
{
    AccountBatchRig rig;
    // Another family's run: the button does nothing.
    ExtensionFamily extensions;
    extensions.load();
    // The extension family shares the rig's link and session. This is what makes its run block the
    // accounts' button.
    extensions.setCommandSink(&rig.link);
    extensions.registerHandlers(rig.link);
    extensions.setBatchSession(&rig.session);
    ExtBatch::Selection s;
    s.first = 0;
    s.last = 3;
    s.boxes[2].ticked = true;
    extensions.runBatch(s);
    // While the extension read runs, open() returns nullptr and openBatch reports Nothing.
    // runToEnd then finishes that run before the accounts' own run is started.
    QCOMPARE(rig.session.state(), BatchState::ExtensionsReading);
    QVERIFY(!rig.open());
    QCOMPARE(rig.family.openBatch(), AccountFamily::BatchOpening::Nothing);
    QVERIFY(rig.runToEnd() >= 0);

    // Its own run: only raised, its queue untouched.
    rig.exchange().faults().add(vivasim::ProtocolFault::noEcho(0x30));
    TfrmUAccParaEditSetBatch *w = rig.open();
    box(w, 5)->setChecked(true);
    confirm(w);
    rig.settle();
    QVERIFY(rig.session.runs(BatchFamily::Accounts));
    const QStringList queue = rig.session.queue();
    // A second press returns the same window, collapsed, and leaves the queue exactly as it was.
    // stop() ends the run so the gate checks below start from an idle session.
    QCOMPARE(rig.open(), w);
    QVERIFY(w->isCollapsed());
    QCOMPARE(rig.session.queue(), queue);
    rig.session.stop();

    // Without the right: the gate's message; without the link: nothing.
    OperatorSession::instance().setCurrent(-1);
    rig.prompter.clear();
    QCOMPARE(rig.family.openBatch(), AccountFamily::BatchOpening::Nothing);
    QCOMPARE(rig.prompter.texts(), QStringList{"没有本功能的操作权限"});
    OperatorSession::instance().setCurrent(0);
    // Without the link openBatch also returns Nothing, but shows no prompt. Once connectUp
    // restores the link, with operator 0 current, the window opens.
    rig.link.loseLink();
    rig.prompter.clear();
    QCOMPARE(rig.family.openBatch(), AccountFamily::BatchOpening::Nothing);
    QVERIFY(rig.prompter.shown().isEmpty());
    rig.connectUp();
    QCOMPARE(rig.family.openBatch(), AccountFamily::BatchOpening::Open);
}

QTEST_MAIN(TestParamsAccBatchRun)
#include "tst_params_accbatch_run.moc"
