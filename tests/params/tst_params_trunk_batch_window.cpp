// The trunk batch window offscreen, opened by the trunk page's "批处理" against viva-sim in
// process: its controls by name, the range rules, the messages of "确认", a run through the
// window, the button and the stop question during a run, and the button without the link.

#include "BatchWindowControls.h"
#include "TrunkBatchRig.h"
#include "operators/Operators.h"
#include "params/CellMarks.h"
#include "params/trunks/TfrmUTrkParaEditSetBatch.h"
#include "params/trunks/TrunksPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

using namespace BatchWindowControls;

namespace {

// The rig with the trunk page.
struct WindowRig : TrunkBatchRig
{
    // The page is built on the rig's own family. The destructor releases it before the base rig
    // and its family go.
    WindowRig() { page = std::make_unique<TrunksPage>(&family); }
    ~WindowRig() override { page.reset(); }

    // "批处理" on the page; the window it opened, or nullptr.
    TfrmUTrkParaEditSetBatch *open()
    {
        // Presses the page's "Button2". batchWindow() returns nullptr when the page opened
        // nothing.
        page->findChild<QPushButton *>(QStringLiteral("Button2"))->click();
        return page->batchWindow();
    }

    std::unique_ptr<TrunksPage> page;
};


// Presses the window's "确认" button, named "BitBtn_ok".
void ok(QWidget *w)
{
    child<QPushButton>(w, QStringLiteral("BitBtn_ok"))->click();
}

} // namespace

class TestParamsTrunkBatchWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controlsByName();
    void rangeRules();
    void confirmationMessages();
    void runThroughTheWindow();
    void buttonAndStopDuringTheRun();
    void buttonNeedsTheLinkAndTheRight();
};

// Checks the window's names, title, geometry, flags and defaults: mode 0 and a range of 1 to 12.
// It then checks one box per TrkBatch field, with only the spare box disabled, and the selectors'
// initial contents.
void TestParamsTrunkBatchWindow::controlsByName()
{
    WindowRig rig;
    QVERIFY(rig.loaded);
    TfrmUTrkParaEditSetBatch *w = rig.open();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QVERIFY(!w->isModal());
    QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(w->objectName(), QStringLiteral("TfrmUTrkParaEditSetBatch"));
    QCOMPARE(w->windowTitle(), QStringLiteral("中继参数批处理"));
    QCOMPARE(w->height(), 339);
    QCOMPARE(w->pos(), QPoint(82, 66));
    QCOMPARE(w->mode(), 0);
    QCOMPARE(child<QGroupBox>(w, QStringLiteral("RadioGroup_Check"))->title(), QStringLiteral("批处理方式"));
    QCOMPARE(child<QGroupBox>(w, QStringLiteral("GroupBox_Range"))->title(), QStringLiteral("范围设置（中继物理地址1~12）"));
    QCOMPARE(w->beginEdit()->objectName(), QStringLiteral("Edit_Begin"));
    QCOMPARE(w->beginEdit()->text(), QStringLiteral("1"));
    QCOMPARE(w->lastEdit()->objectName(), QStringLiteral("Edit_LastID"));
    QCOMPARE(w->lastEdit()->text(), QStringLiteral("12"));
    QCOMPARE(child<QGroupBox>(w, QStringLiteral("GroupBox_Para"))->title(), QStringLiteral("参数选择"));
    QVERIFY(!child<QProgressBar>(w, QStringLiteral("ProgressBar1"))->isVisible());

    // Each box's text must equal the caption of the TrkBatch field at the same index, so the
    // window and the field table share one order.
    QCOMPARE(w->fieldCount(), 24);
    for (int k = 0; k < 24; ++k) {
        QCOMPARE(box(w, k)->text(), QString::fromUtf16(TrkBatch::field(k).caption));
        QCOMPARE(box(w, k)->isEnabled(), k != 23);
        QVERIFY(!box(w, k)->isChecked());
        QVERIFY(!selector(w, k)->isVisible());
    }
    QCOMPARE(box(w, 23)->text(), QStringLiteral("备用"));
    QCOMPARE(selector(w, 0)->count(), 12);
    QCOMPARE(selector(w, 11)->currentText(), QStringLiteral("9000"));
    QCOMPARE(selector(w, 3)->currentText(), QStringLiteral("直局"));
    QCOMPARE(selector(w, 22)->itemText(1), QStringLiteral("无线中继"));

    // Mode 2 shows the selectors, each enabled once its field is ticked.
    chooseMode(w, 2);
    QVERIFY(selector(w, 4)->isVisible());
    QVERIFY(!selector(w, 4)->isEnabled());
    box(w, 4)->setChecked(true);
    QVERIFY(selector(w, 4)->isEnabled());
    chooseMode(w, 1);
    QVERIFY(!box(w, 4)->isChecked());
    QVERIFY(!selector(w, 4)->isVisible());
}

// An empty edit silently falls back to its last value. An out-of-range value also falls back but
// prompts with caption "No". Four prompts follow from 0 and 13 in Begin and 13 and 0 in Last.
void TestParamsTrunkBatchWindow::rangeRules()
{
    WindowRig rig;
    TfrmUTrkParaEditSetBatch *w = rig.open();
    QLineEdit *begin = w->beginEdit();
    QLineEdit *last = w->lastEdit();

    begin->clear();
    QCOMPARE(begin->text(), QStringLiteral("1"));
    QCOMPARE(rig.prompter.shown().size(), 0);
    begin->setText(QStringLiteral("0"));
    QCOMPARE(begin->text(), QStringLiteral("1"));
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("物理地址超出范围！"));
    QCOMPARE(rig.prompter.shown().last().caption, QStringLiteral("No"));
    begin->setText(QStringLiteral("13"));
    QCOMPARE(begin->text(), QStringLiteral("1"));
    begin->setText(QStringLiteral("12"));
    QCOMPARE(begin->text(), QStringLiteral("12"));
    QCOMPARE(rig.prompter.shown().size(), 2);

    last->clear();
    QCOMPARE(last->text(), QStringLiteral("12"));
    last->setText(QStringLiteral("13"));
    QCOMPARE(last->text(), QStringLiteral("12"));
    last->setText(QStringLiteral("0"));
    QCOMPARE(last->text(), QStringLiteral("12"));
    QCOMPARE(rig.prompter.shown().size(), 4);
    last->setText(QStringLiteral("5"));
    QCOMPARE(last->text(), QStringLiteral("5"));

    // Digits only.
    last->selectAll();
    // Only digits are accepted, so typing "x-4" over the selection leaves "4".
    QTest::keyClicks(last, QStringLiteral("x-4"));
    QCOMPARE(last->text(), QStringLiteral("4"));
}

// Covers the three refusals in the order the window meets them. The range refusal moves focus to
// the Last edit. A refused mode 2 confirmation neither starts a run nor collapses the window.
void TestParamsTrunkBatchWindow::confirmationMessages()
{
    WindowRig rig;
    TfrmUTrkParaEditSetBatch *w = rig.open();
    ok(w);
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("没有选择要操作的项目！"));
    QCOMPARE(rig.prompter.shown().last().caption, QStringLiteral("OK"));

    box(w, 4)->setChecked(true);
    w->beginEdit()->setText(QStringLiteral("3"));
    w->lastEdit()->setText(QStringLiteral("2"));
    ok(w);
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("起始和结束物理地址输入错误！"));
    QCOMPARE(rig.prompter.shown().last().caption, QStringLiteral("Kelvan"));
    QCOMPARE(w->focusWidget(), w->lastEdit());

    // Mode 2 with a day operator that no extension has starts nothing.
    chooseMode(w, 2);
    w->beginEdit()->setText(QStringLiteral("1"));
    w->lastEdit()->setText(QStringLiteral("12"));
    box(w, 11)->setChecked(true);
    selector(w, 11)->setEditText(QStringLiteral("9000"));
    ok(w);
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("分机号码输入错误！"));
    QVERIFY(!rig.session.isRunning());
    QVERIFY(rig.link.sent().isEmpty());
    QVERIFY(!w->isCollapsed());
}

// The window's range 2-3 becomes trunk indices 1-2. The queue lists field 0's writes before field
// 11's, although box 11 was ticked first.
void TestParamsTrunkBatchWindow::runThroughTheWindow()
{
    WindowRig rig;
    TfrmUTrkParaEditSetBatch *w = rig.open();
    chooseMode(w, 2);
    w->beginEdit()->setText(QStringLiteral("2"));
    w->lastEdit()->setText(QStringLiteral("3"));
    box(w, 11)->setChecked(true); // 日服总机
    selector(w, 11)->setEditText(QStringLiteral("8006"));
    box(w, 0)->setChecked(true); // 中继组号
    selector(w, 0)->setEditText(QStringLiteral("11"));
    ok(w);
    QCOMPARE(rig.session.state(), BatchState::TrunksWriting);
    QCOMPARE(rig.session.queue(), (QStringList{"42*09*0001*0B", "42*09*0002*0B", "42*11*0001*0005", "42*11*0002*0005"}));
    QVERIFY(w->isCollapsed());
    QCOMPARE(w->windowTitle(), QStringLiteral("正在处理批参数，请稍侯..."));
    // During the run the window collapses to a strip with the waiting title.
    QCOMPARE(w->height(), 42);
    QCOMPARE(rig.model()->shownText(1, QStringLiteral("TrkInside1")), CellMarks::batchSent());

    QCOMPARE(rig.runToEnd(), 4);
    // The run is over: the window sums it up until it is closed.
    QVERIFY(w->isVisible() && w->showsSummary());
    // The summary stays visible after the run until the window is closed.
    QCOMPARE(w->progressLabel()->text(), QStringLiteral("发送 4 条，确认 4 条，未应答 0 条，跳过 0 项"));
    w->closeButton()->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(rig.model()->shownText(1, QStringLiteral("TrkInside1")), QStringLiteral("8006"));
    QCOMPARE(rig.model()->shownText(2, QStringLiteral("TrkGroup")), QStringLiteral("11"));
    QCOMPARE(rig.stored(QStringLiteral("CsTrkGroup"), 2), QStringLiteral("11"));

    // Opened again, it is the full window once more.
    QCOMPARE(rig.open(), w);
    QVERIFY(!w->isCollapsed());
    QCOMPARE(w->height(), 339);
    QCOMPARE(w->windowTitle(), QStringLiteral("中继参数批处理"));
}

// The default mode 0 over the range 1-12 queues one read per ticked field. With no echo from the
// exchange, both reads stay queued.
void TestParamsTrunkBatchWindow::buttonAndStopDuringTheRun()
{
    WindowRig rig;
    rig.exchange().faults().add(vivasim::ProtocolFault::noEcho(0x40));
    TfrmUTrkParaEditSetBatch *w = rig.open();
    box(w, 4)->setChecked(true);
    box(w, 22)->setChecked(true);
    ok(w);
    rig.settle();
    QCOMPARE(rig.session.state(), BatchState::TrunksReading);
    const QStringList queue = rig.session.queue();
    QCOMPARE(queue, (QStringList{"40040000000B", "40020000000B"}));

    // The button only raises the running window: nothing is reset.
    QCOMPARE(rig.open(), w);
    QVERIFY(w->isCollapsed());
    QCOMPARE(rig.session.queue(), queue);

    // Closing asks; No keeps window and run, Yes stops it and empties the queue.
    rig.prompter.answer(false);
    // Closing during a run asks first; with a no answer, the window and the run both stay.
    w->close();
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("正在进行参数校验，确认要停止吗？"));
    QCOMPARE(rig.prompter.shown().last().caption, QStringLiteral("Kelvan"));
    QVERIFY(w->isVisible());
    QVERIFY(rig.session.isRunning());
    rig.link.takeSent();
    rig.prompter.answer(true);
    w->close();
    QVERIFY(!w->isVisible());
    QVERIFY(!rig.session.isRunning());
    QVERIFY(rig.session.queue().isEmpty());
    QCOMPARE(rig.link.takeSent(), QStringList{QStringLiteral("CC0400")});
}

// Without the link the button opens nothing. With the link but no operator it also opens nothing,
// and the rights message is shown.
void TestParamsTrunkBatchWindow::buttonNeedsTheLinkAndTheRight()
{
    WindowRig rig;
    rig.link.loseLink();
    QCOMPARE(rig.open(), nullptr);
    rig.connectUp();
    OperatorSession::instance().setCurrent(-1);
    QCOMPARE(rig.open(), nullptr);
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("没有本功能的操作权限"));
}

// A full application object, since this file builds widgets.
QTEST_MAIN(TestParamsTrunkBatchWindow)
#include "tst_params_trunk_batch_window.moc"
