// The extension batch window offscreen, opened by the page's "批处理" against viva-sim in
// process: its controls by name, the mode and range rules, the messages of "确认", the
// collapse during a run, the stop question, the link loss and the button during a run.

#include "BatchWindowControls.h"
#include "ExtensionBatchRig.h"
#include "operators/Operators.h"
#include "params/extensions/ExtBatch.h"
#include "params/extensions/ExtensionFamily.h"
#include "params/extensions/ExtensionsPage.h"
#include "params/extensions/TfrmUExtParaEditSetBatch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

using namespace BatchWindowControls;

namespace {

// The rig with the extension family and its page.
struct WindowRig : ExtensionBatchRig
{
    WindowRig() { page = std::make_unique<ExtensionsPage>(&family); }
    ~WindowRig() override { page.reset(); }

    // "批处理" on the page; the window it opened, or nullptr.
    TfrmUExtParaEditSetBatch *open()
    {
        page->findChild<QPushButton *>(QStringLiteral("ButtonExtSetAll"))->click();
        return page->batchWindow();
    }

    std::unique_ptr<ExtensionsPage> page;
};


} // namespace

class TestParamsExtBatchWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controlsByName();
    void modeRules();
    void rangeRules();
    void confirmationMessages();
    void collapsesDuringTheRun();
    void stopQuestionAndButtonDuringTheRun();
    void linkLossDuringTheRun();
    void continueAfterTheLinkIsBack();
    void skipsAndTheSummary();
    void buttonNeedsRightAndLink();
};

void TestParamsExtBatchWindow::controlsByName()
{
    WindowRig rig;
    TfrmUExtParaEditSetBatch *w = rig.open();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QVERIFY(!w->isModal());
    QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(w->windowTitle(), QStringLiteral("分机参数批处理"));
    QCOMPARE(w->height(), 472);
    QCOMPARE(w->pos(), QPoint(82, 66));

    auto *modes = child<QGroupBox>(w, QStringLiteral("RadioGroup_Check"));
    QVERIFY(modes);
    QCOMPARE(modes->title(), QStringLiteral("批处理方式"));
    const QStringList modeTexts{"读取交换机数据", "用电脑数据替换交换机参数", "用设置的数据替换交换机参数"};
    for (int i = 0; i < 3; ++i)
        QCOMPARE(child<QRadioButton>(w, QStringLiteral("RadioGroup_Check%1").arg(i))->text(), modeTexts.at(i));
    QVERIFY(child<QRadioButton>(w, QStringLiteral("RadioGroup_Check0"))->isChecked());
    QCOMPARE(w->mode(), 0);

    QCOMPARE(child<QGroupBox>(w, QStringLiteral("GroupBox_Range"))->title(), QStringLiteral("范围设置（分机物理地址0~119）"));
    QCOMPARE(child<QLineEdit>(w, QStringLiteral("Edit_Begin"))->text(), QStringLiteral("0"));
    QCOMPARE(child<QLineEdit>(w, QStringLiteral("Edit_LastID"))->text(), QStringLiteral("119"));
    QCOMPARE(child<QGroupBox>(w, QStringLiteral("GroupBox_Para"))->title(), QStringLiteral("参数选择"));
    QCOMPARE(child<QPushButton>(w, QStringLiteral("BitBtn_ok"))->text(), QStringLiteral("确认"));
    QCOMPARE(child<QPushButton>(w, QStringLiteral("BitBtn_exit"))->text(), QStringLiteral("退出"));
    auto *bar = child<QProgressBar>(w, QStringLiteral("ProgressBar1"));
    QVERIFY(bar && !bar->isVisible());
    QCOMPARE(bar->maximum(), 1000);

    for (int k = 0; k < ExtBatch::BoxCount; ++k) {
        QCheckBox *b = box(w, k);
        QVERIFY(b && selector(w, k));
        QCOMPARE(b->text(), QString::fromUtf16(ExtBatch::box(k).caption));
        QVERIFY(!b->isChecked());
        // Not selectable: 外线保留, 强插强拆等级, 连选组号, 留言标志, 押金等级; 累计押金 not in mode 0.
        const bool enabled = ExtBatch::box(k).selectable && k != ExtBatch::CumulativeBox;
        QVERIFY2(b->isEnabled() == enabled, qPrintable(b->text()));
        QVERIFY(!selector(w, k)->isVisible());
    }
    for (int n : {29, 32, 35, 40, 44})
        QVERIFY(!child<QCheckBox>(w, QStringLiteral("CheckBox%1").arg(n))->isEnabled());
    QCOMPARE(selector(w, 0)->currentText(), QStringLiteral("9000"));
    QCOMPARE(selector(w, ExtBatch::WakeTimeBox)->currentText(), QStringLiteral("2030"));
    QCOMPARE(selector(w, ExtBatch::WakeCountBox)->currentText(), QStringLiteral("1"));
    QCOMPARE(selector(w, 4)->itemText(4), QStringLiteral("分机关闭"));
}

void TestParamsExtBatchWindow::modeRules()
{
    WindowRig rig;
    TfrmUExtParaEditSetBatch *w = rig.open();
    box(w, 2)->setChecked(true);

    // A mode change clears every tick; modes 0 and 1 hide the selectors.
    chooseMode(w, 1);
    QVERIFY(!box(w, 2)->isChecked());
    QVERIFY(!selector(w, 2)->isVisible());
    QVERIFY(box(w, ExtBatch::CumulativeBox)->isEnabled());

    // Mode 2 shows them, disabled until ticked.
    chooseMode(w, 2);
    QVERIFY(selector(w, 2)->isVisible());
    QVERIFY(!selector(w, 2)->isEnabled());
    box(w, 2)->setChecked(true);
    QVERIFY(selector(w, 2)->isEnabled());
    box(w, 2)->setChecked(false);
    QVERIFY(!selector(w, 2)->isEnabled());
    QVERIFY(box(w, ExtBatch::CumulativeBox)->isEnabled());

    // The wake-up time and count go together, either way.
    box(w, ExtBatch::WakeTimeBox)->setChecked(true);
    QVERIFY(box(w, ExtBatch::WakeCountBox)->isChecked());
    QVERIFY(selector(w, ExtBatch::WakeCountBox)->isEnabled());
    box(w, ExtBatch::WakeCountBox)->setChecked(false);
    QVERIFY(!box(w, ExtBatch::WakeTimeBox)->isChecked());

    // Selector entries take digits, "-" and "." only.
    box(w, 0)->setChecked(true);
    selector(w, 0)->lineEdit()->clear();
    QTest::keyClicks(selector(w, 0)->lineEdit(), QStringLiteral("8a0-1.x"));
    QCOMPARE(selector(w, 0)->currentText(), QStringLiteral("80-1."));

    chooseMode(w, 0);
    QVERIFY(!box(w, ExtBatch::CumulativeBox)->isEnabled());
    QVERIFY(!selector(w, 0)->isVisible());
}

void TestParamsExtBatchWindow::rangeRules()
{
    WindowRig rig;
    TfrmUExtParaEditSetBatch *w = rig.open();
    QLineEdit *begin = w->beginEdit();
    QLineEdit *last = w->lastEdit();

    begin->clear();
    QCOMPARE(begin->text(), QStringLiteral("0"));
    begin->setText(QStringLiteral("120")); // above N - 1, not above N: the confirmation checks
    QCOMPARE(begin->text(), QStringLiteral("120"));
    QCOMPARE(rig.prompter.shown().size(), 0);
    begin->setText(QStringLiteral("121"));
    QCOMPARE(begin->text(), QStringLiteral("0"));
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("物理地址超出范围！"));
    QCOMPARE(rig.prompter.shown().last().caption, QStringLiteral("No"));

    begin->clear();
    QTest::keyClicks(begin, QStringLiteral("x1b2"));
    QCOMPARE(begin->text(), QStringLiteral("012"));

    last->setText(QStringLiteral("150"));
    Q_EMIT last->editingFinished();
    QCOMPARE(last->text(), QStringLiteral("119"));
    QCOMPARE(rig.prompter.shown().size(), 2);
    last->clear();
    Q_EMIT last->editingFinished();
    QCOMPARE(last->text(), QStringLiteral("119"));
    last->setText(QStringLiteral("40"));
    Q_EMIT last->editingFinished();
    QCOMPARE(last->text(), QStringLiteral("40"));
    QCOMPARE(rig.prompter.shown().size(), 2);
}

void TestParamsExtBatchWindow::confirmationMessages()
{
    WindowRig rig;
    TfrmUExtParaEditSetBatch *w = rig.open();
    auto *ok = child<QPushButton>(w, QStringLiteral("BitBtn_ok"));

    ok->click();
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("没有选择要操作的项目！"));
    QCOMPARE(rig.prompter.shown().last().caption, QStringLiteral("OK"));

    box(w, 2)->setChecked(true);
    w->beginEdit()->setText(QStringLiteral("10"));
    w->lastEdit()->setText(QStringLiteral("5"));
    ok->click();
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("起始和结束物理地址输入错误！"));
    QCOMPARE(rig.prompter.shown().last().caption, QStringLiteral("Kelvan"));
    QCOMPARE(w->focusWidget(), w->lastEdit());

    // First = N passes the edit's own rule but not the confirmation.
    w->beginEdit()->setText(QStringLiteral("120"));
    w->lastEdit()->setText(QStringLiteral("119"));
    ok->click();
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("起始和结束物理地址输入错误！"));
    QVERIFY(!rig.session.isRunning());
    QCOMPARE(rig.link.sent(), QStringList{});
    QVERIFY(!w->isCollapsed());
}

void TestParamsExtBatchWindow::collapsesDuringTheRun()
{
    WindowRig rig;
    TfrmUExtParaEditSetBatch *w = rig.open();
    box(w, 2)->setChecked(true); // 等级A
    w->lastEdit()->setText(QStringLiteral("7"));
    child<QPushButton>(w, QStringLiteral("BitBtn_ok"))->click();

    QCOMPARE(rig.session.state(), BatchState::ExtensionsReading);
    QVERIFY(w->isCollapsed());
    QCOMPARE(w->windowTitle(), QStringLiteral("正在处理批参数，请稍侯..."));
    QCOMPARE(w->height(), 42);
    QCOMPARE(w->y(), 66);
    for (const char *name : {"RadioGroup_Check", "GroupBox_Range", "GroupBox_Para"})
        QVERIFY2(!child<QGroupBox>(w, QString::fromLatin1(name))->isVisible(), name);
    QVERIFY(!child<QPushButton>(w, QStringLiteral("BitBtn_ok"))->isVisible());
    QVERIFY(!child<QPushButton>(w, QStringLiteral("BitBtn_exit"))->isVisible());
    auto *bar = child<QProgressBar>(w, QStringLiteral("ProgressBar1"));
    auto *label = child<QLabel>(w, QStringLiteral("LabelProgress"));
    QVERIFY(bar->isVisible());
    QCOMPARE(label->text(), QStringLiteral("已完成 0/1"));
    QCOMPARE(rig.family.model()->shownText(3, QStringLiteral("GradeA")), QStringLiteral("←"));

    // The exchange answers the read; its echo sends "04*00", the next tick closes the window.
    rig.settle();
    QCOMPARE(rig.link.lastSent(), QStringLiteral("CC0400"));
    QCOMPARE(label->text(), QStringLiteral("已完成 1/1"));
    QCOMPARE(rig.family.model()->shownText(3, QStringLiteral("GradeA")),
             QString::number(rig.exchange().extensions().value(3, 3).toInt(nullptr, 16)));
    QVERIFY(w->isVisible());
    rig.step();
    QCOMPARE(rig.session.state(), BatchState::None);
    // The run is over: the window sums it up until it is closed.
    QVERIFY(w->isVisible());
    QVERIFY(w->showsSummary());
    QCOMPARE(w->windowTitle(), QStringLiteral("分机参数批处理"));
    QCOMPARE(label->text(), QStringLiteral("发送 1 条，确认 1 条，未应答 0 条，跳过 0 项"));
    QVERIFY(!bar->isVisible());
    QVERIFY(w->closeButton()->isVisible());
    QVERIFY(!w->resendButton()->isEnabled()); // nothing is left unanswered
    w->closeButton()->click();
    QVERIFY(!w->isVisible());

    // Opened again, it is the full window once more.
    QCOMPARE(rig.open(), w);
    QVERIFY(!w->isCollapsed());
    QCOMPARE(w->height(), 472);
    QCOMPARE(w->windowTitle(), QStringLiteral("分机参数批处理"));
    QVERIFY(!bar->isVisible());
    QVERIFY(child<QGroupBox>(w, QStringLiteral("GroupBox_Para"))->isVisible());
}

void TestParamsExtBatchWindow::stopQuestionAndButtonDuringTheRun()
{
    WindowRig rig;
    rig.exchange().faults().add(vivasim::ProtocolFault::noEcho(0x20));
    TfrmUExtParaEditSetBatch *w = rig.open();
    box(w, 2)->setChecked(true);
    child<QPushButton>(w, QStringLiteral("BitBtn_ok"))->click();
    rig.settle();
    QVERIFY(rig.session.isRunning());
    for (int i = 0; i < 100; ++i)
        rig.step();
    auto *label = child<QLabel>(w, QStringLiteral("LabelProgress"));
    QCOMPARE(label->text(), QStringLiteral("交换机无应答，可关闭窗口停止"));
    QVERIFY(child<QProgressBar>(w, QStringLiteral("ProgressBar1"))->value() > 0);

    // The button during the run only raises the window: nothing is reset.
    const QStringList queue = rig.session.queue();
    QCOMPARE(rig.open(), w);
    QVERIFY(w->isCollapsed());
    QCOMPARE(rig.session.queue(), queue);
    QVERIFY(rig.session.isRunning());

    // Closing asks; No keeps window and run.
    rig.prompter.answer(false);
    w->close();
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("正在进行参数校验，确认要停止吗？"));
    QVERIFY(w->isVisible());
    QVERIFY(rig.session.isRunning());
    // Yes stops the run and closes the window.
    rig.link.takeSent();
    rig.prompter.answer(true);
    w->close();
    QVERIFY(!w->isVisible());
    QVERIFY(!rig.session.isRunning());
    QCOMPARE(rig.link.takeSent(), QStringList{"CC0400"});
    QCOMPARE(rig.prompter.unusedAnswers(), 0);
}

void TestParamsExtBatchWindow::linkLossDuringTheRun()
{
    WindowRig rig;
    TfrmUExtParaEditSetBatch *w = rig.open();
    chooseMode(w, 1);
    box(w, 2)->setChecked(true);
    child<QPushButton>(w, QStringLiteral("BitBtn_ok"))->click();
    rig.step();
    QVERIFY(rig.session.isRunning());

    rig.link.loseLink();
    QVERIFY(!rig.session.isRunning());
    QVERIFY(w->isVisible());
    QVERIFY(w->isCollapsed());
    QCOMPARE(w->windowTitle(), QStringLiteral("与交换机的连接已断开，批处理已停止"));
    // The label keeps how far the run came, and the bar its place; "继续" waits for the link.
    QVERIFY(child<QLabel>(w, QStringLiteral("LabelProgress"))->text().startsWith(QStringLiteral("已完成 1/120")));
    QVERIFY(child<QProgressBar>(w, QStringLiteral("ProgressBar1"))->isVisible());
    QVERIFY(w->continueButton()->isVisible());
    QVERIFY(!w->continueButton()->isEnabled());
    // It closes without a question.
    w->close();
    QVERIFY(!w->isVisible());
    QCOMPARE(rig.prompter.shown().size(), 0);
}

void TestParamsExtBatchWindow::continueAfterTheLinkIsBack()
{
    // Grade A of 0-7 in mode 2; the link drops after three commands went, the first two
    // answered.
    WindowRig rig;
    TfrmUExtParaEditSetBatch *w = rig.open();
    chooseMode(w, 2);
    w->lastEdit()->setText(QStringLiteral("7"));
    box(w, 2)->setChecked(true);
    selector(w, 2)->setCurrentIndex(3); // grade 4
    child<QPushButton>(w, QStringLiteral("BitBtn_ok"))->click();
    rig.step();
    rig.step();
    rig.session.tick(); // the third goes; its answer never comes
    rig.link.loseLink();
    QVERIFY(!w->continueButton()->isEnabled());
    auto *label = child<QLabel>(w, QStringLiteral("LabelProgress"));
    QVERIFY(label->text().startsWith(QStringLiteral("已完成 3/8")));

    // The link is back: "继续" asks, and No leaves everything as it is. Left are the five
    // never sent and the third, unless its answer made it after all.
    rig.connectUp();
    QVERIFY(w->continueButton()->isEnabled());
    const QStringList open = rig.session.unansweredCommands();
    QVERIFY(open.size() == 5 || open.size() == 6);
    QCOMPARE(open.mid(open.size() - 5), (QStringList{"22*03*0003*04", "22*03*0004*04", "22*03*0005*04",
                                                     "22*03*0006*04", "22*03*0007*04"}));
    rig.prompter.answer(false);
    w->continueButton()->click();
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("继续发送尚未应答的 %1 条命令吗？").arg(open.size()));
    QCOMPARE(rig.prompter.shown().last().buttons, Prompter::Buttons::YesNo);
    QVERIFY(!rig.session.isRunning());
    QVERIFY(label->text().startsWith(QStringLiteral("已完成 3/8")));

    // Yes: the run goes on from the first command not answered, as the same run.
    rig.link.takeSent();
    rig.prompter.answer(true);
    w->continueButton()->click();
    QVERIFY(rig.session.isRunning());
    QVERIFY(w->isCollapsed());
    QVERIFY(label->text().startsWith(QStringLiteral("已完成 %1/8").arg(8 - open.size())));
    QVERIFY(rig.runToEnd() > 0);
    QStringList writes;
    for (const QString &line : rig.link.sent()) {
        if (line.startsWith(QLatin1String("CC2203")))
            writes.append(line);
    }
    QCOMPARE(writes, TestLink::wire(open));
    QVERIFY(w->showsSummary());
    QCOMPARE(label->text(), QStringLiteral("发送 8 条，确认 8 条，未应答 0 条，跳过 0 项"));
    for (int p = 0; p <= 7; ++p)
        QCOMPARE(rig.family.model()->shownText(p, QStringLiteral("GradeA")), QStringLiteral("4"));
}

void TestParamsExtBatchWindow::skipsAndTheSummary()
{
    WindowRig rig;
    rig.exchange().faults().add(vivasim::ProtocolFault::noAnswer(0x22, 3));
    TfrmUExtParaEditSetBatch *w = rig.open();
    chooseMode(w, 2);
    w->lastEdit()->setText(QStringLiteral("3"));
    box(w, ExtBatch::WakeTimeBox)->setChecked(true);
    selector(w, ExtBatch::WakeTimeBox)->setEditText(QStringLiteral("2530"));

    // The only field cannot be sent: said so, and the window stays as it was.
    child<QPushButton>(w, QStringLiteral("BitBtn_ok"))->click();
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("所选项目均无法发送，没有命令发出。\n叫醒时间 2530 无效"));
    QVERIFY(!rig.session.isRunning());
    QVERIFY(w->isVisible() && !w->isCollapsed());
    QCOMPARE(w->windowTitle(), QStringLiteral("分机参数批处理"));

    // With grade A beside it, the skip is listed first; the exchange leaves grade A
    // unanswered.
    box(w, 2)->setChecked(true);
    rig.prompter.answer(true);
    child<QPushButton>(w, QStringLiteral("BitBtn_ok"))->click();
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("以下项目将被跳过：\n叫醒时间 2530 无效\n是否继续？"));
    QVERIFY(rig.runToEnd() > 0);
    rig.advance(5000);
    auto *label = child<QLabel>(w, QStringLiteral("LabelProgress"));
    QVERIFY(w->showsSummary());
    QCOMPARE(label->text(), QStringLiteral("发送 4 条，确认 0 条，未应答 4 条，跳过 1 项"));
    QVERIFY(rig.family.model()->isUnconfirmed(0, Ext::GradeA));

    // "重发未应答" sends only the cells still marked; with the fault lifted they are
    // confirmed. Extension 2's entry was dismissed from the list meanwhile.
    rig.exchange().faults().clear();
    for (const WriteLedger::Entry &e : rig.ledger.attentionEntries()) {
        if (e.key.row == 2)
            QVERIFY(rig.ledger.dismiss(e.id));
    }
    QCOMPARE(rig.family.model()->mark(2, Ext::GradeA), ExtensionModel::Mark::None);
    QVERIFY(w->resendButton()->isVisible() && w->resendButton()->isEnabled());
    rig.link.takeSent();
    w->resendButton()->click();
    QVERIFY(rig.runToEnd() > 0);
    QStringList writes;
    for (const QString &line : rig.link.sent()) {
        if (line.startsWith(QLatin1String("CC2203")))
            writes.append(line);
    }
    QCOMPARE(writes, (QStringList{"CC2203000001", "CC2203000101", "CC2203000301"}));
    QCOMPARE(label->text(), QStringLiteral("发送 4 条，确认 3 条，未应答 1 条，跳过 1 项"));
    QVERIFY(!w->resendButton()->isEnabled());
}

void TestParamsExtBatchWindow::buttonNeedsRightAndLink()
{
    WindowRig rig;
    rig.link.loseLink();
    QCOMPARE(rig.open(), nullptr);
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("与交换机的连接已断开，不能进行批处理"));
    rig.connectUp();
    OperatorSession::instance().setCurrent(-1);
    QCOMPARE(rig.open(), nullptr);
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("没有本功能的操作权限"));
    OperatorSession::instance().setCurrent(0);
    QVERIFY(rig.open());
}

QTEST_MAIN(TestParamsExtBatchWindow)
#include "tst_params_extbatch_window.moc"
