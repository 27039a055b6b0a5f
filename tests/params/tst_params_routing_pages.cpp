// The routing pages: "局向字头", "智能路由" and "中继组参数" inside the trunk page, page 8
// "虚拟路由", their grids and buttons, and the trunk-group batch window on the batch session
// with viva-sim behind the link.

#include "BatchRig.h"
#include "operators/Operators.h"
#include "params/batch/BatchSession.h"
#include "params/routing/RoutingFamily.h"
#include "params/routing/RoutingPage.h"
#include "params/routing/TfrmUTrkGruParaEditSetBatch.h"
#include "params/trunks/TrunkFamily.h"
#include "params/trunks/TrunksPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

// Builds a run of n 'F' characters for padding expected commands; F(12) gives twelve F's, so the
// virtual-route command checked in gridsAndButtons is "CC550100008001" followed by "FFFFFFFFFFFF",
// 26 characters in all.
QString F(int n)
{
    return QString(n, QLatin1Char('F'));
}

// Walks the simulator's saved state down to families, then routing; a missing key at either level
// becomes an empty object through QJsonValue::toObject, so a caller reading "groups" gets an empty
// array rather than a failure.
QJsonObject simRouting(vivasim::SimExchange &sim)
{
    return sim.saveState().value(QStringLiteral("families")).toObject().value(QStringLiteral("routing")).toObject();
}

// The cell is made current first because the key press goes to the view's current index; Return on
// that cell starts the page's edit, which then takes the value the prompter was primed with.
void pressEnter(QTableView *grid, int row, int column)
{
    grid->setCurrentIndex(grid->model()->index(row, column));
    QTest::keyClick(grid, Qt::Key_Return);
}

void doubleClick(QTableView *grid, int row, int column)
{
    // A press first: the view acts on a double-click only where the button went down.
    const QModelIndex index = grid->model()->index(row, column);
    // Scrolling first keeps the click point inside the viewport for rows below the visible area,
    // where visualRect would lie outside it and the click would miss.
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    // Mouse events go to the viewport, not the view, because item views take their mouse input on
    // the viewport widget.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// The batch window is opened by a button and no handle comes back, so it is found by scanning
// every top-level widget with qobject_cast; the first match is returned, or nullptr when none
// exists, which the refusal tests use to prove that no window appeared.
TfrmUTrkGruParaEditSetBatch *findGroupBatchWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<TfrmUTrkGruParaEditSetBatch *>(w))
            return window;
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in declaration order, and groupBatchWindow once per row of
// groupBatchWindow_data; each slot builds its own rig and family, but OperatorSession is a
// singleton, so groupBatchButtonWhileDownOrRunning sets operator 0 back before going on.
class TestParamsRoutingPages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pagesInsideTheTrunkPage();
    void gridsAndButtons();
    void groupBatchWindow_data();
    void groupBatchWindow();
    void groupBatchRangeAndRefusals();
    void groupBatchButtonWhileDownOrRunning();
};

// addRoutingPages puts three pages after the trunk page's own first page, giving four tabs;
// titles, object names and visibility are checked by index, so the insertion order is part of what
// is tested.
void TestParamsRoutingPages::pagesInsideTheTrunkPage()
{
    FamilyRig rig;
    QVERIFY(rig.isReady());
    RoutingFamily family;
    QVERIFY(family.load());
    TrunkFamily trunks;
    TrunksPage page(&trunks);
    addRoutingPages(&page, &family);
    page.show();

    QTabWidget *pages = page.pageControl();
    QCOMPARE(pages->count(), 4);
    const QStringList titles{"一般中继参数", "局向字头", "智能路由", "中继组参数"};
    const QStringList names{"TabGenTrk", "TabSheet8", "TabSheet4", "TabTrkGroup"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(pages->tabText(i), titles.at(i));
        QCOMPARE(pages->widget(i)->objectName(), names.at(i));
        QVERIFY(pages->isTabVisible(i));
    }

    // The grids are found by object name anywhere below the trunk page, so renaming either one
    // fails the lookup before any count is compared.
    auto *autoWay = page.findChild<QTableView *>(QStringLiteral("GridAutoWay"));
    QVERIFY(autoWay);
    QCOMPARE(autoWay->model()->rowCount(), 32);
    QCOMPARE(autoWay->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("局向号码"));
    auto *route = page.findChild<QTableView *>(QStringLiteral("GridTrkRoute"));
    QVERIFY(route);
    QCOMPARE(route->model()->rowCount(), 32);
    QCOMPARE(route->model()->columnCount(), 5);
    QCOMPARE(route->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("指定中继组"));

    // The groups, read-only, beside the panel with the batch and the read.
    pages->setCurrentIndex(3);
    // Grid columns are the codec's field indexes shifted by one, because column 0 comes before the
    // first field: StartTimes is hidden at 1 + StartTimes while AddIP stays shown, and row 0's
    // OutType cell holds a text label rather than a code.
    auto *groups = page.findChild<QTableView *>(QStringLiteral("GridTrkGroup"));
    QVERIFY(groups);
    QCOMPARE(groups->model()->rowCount(), 12);
    QCOMPARE(groups->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(groups->isColumnHidden(1 + RoutingCodec::StartTimes));
    QVERIFY(!groups->isColumnHidden(1 + RoutingCodec::AddIP));
    QCOMPARE(groups->model()->data(groups->model()->index(0, 1 + RoutingCodec::OutType)).toString(), QStringLiteral("直局"));
    auto *panel = page.findChild<QWidget *>(QStringLiteral("Panel15"));
    QVERIFY(panel && panel->isVisible());
    for (const char *name : {"Button3", "ButtonDownGroupTrk"}) {
        auto *button = panel->findChild<QPushButton *>(QLatin1String(name));
        QVERIFY(button && button->isVisible());
    }
    QCOMPARE(panel->findChild<QPushButton *>(QStringLiteral("Button3"))->text(), QStringLiteral("批处理"));
}

void TestParamsRoutingPages::gridsAndButtons()
{
    // The family is wired to the rig in three ways: its commands go to the link, the link's
    // incoming messages reach its handlers, and the ledger tracks its writes; each later step
    // drains the link with takeSent so every comparison sees only the commands from its own
    // gesture.
    FamilyRig rig;
    QVERIFY(rig.isReady());
    RoutingFamily family;
    QVERIFY(family.load());
    family.setCommandSink(&rig.link);
    family.registerHandlers(rig.link);
    family.setLedger(&rig.ledger);

    VirtualRoutePage virtualPage(&family);
    QCOMPARE(virtualPage.objectName(), QStringLiteral("TabSheet3"));
    virtualPage.resize(600, 400);
    virtualPage.show();
    QVERIFY(QTest::qWaitForWindowExposed(&virtualPage));
    QTableView *grid = virtualPage.grid();
    QCOMPARE(grid->objectName(), QStringLiteral("GridRouter"));
    QCOMPARE(grid->model()->rowCount(), 256);
    // The prompter is primed before the gesture: the edit asks for a value, this scripted "8001"
    // answers it, and the text reappears in the single command sent.
    rig.prompter.type(QStringLiteral("8001"));
    pressEnter(grid, 0, 1);
    QCOMPARE(rig.link.takeSent(), QStringList{"CC550100008001" + F(12)});
    rig.prompter.type(QStringLiteral("12"));
    // "12" is refused by the page's own check: an error message is shown and takeSent returns an
    // empty list, so the check runs before anything reaches the link.
    doubleClick(grid, 1, 2);
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("中继号输入错误，请重新输入！"));
    QCOMPARE(rig.link.takeSent(), QStringList());
    virtualPage.findChild<QPushButton *>(QStringLiteral("BintRouter"))->click();
    QCOMPARE(rig.link.takeSent(), QStringList{"CC55FF"});

    SmartRoutePage smartPage(&family);
    smartPage.resize(600, 400);
    smartPage.show();
    QVERIFY(QTest::qWaitForWindowExposed(&smartPage));
    rig.prompter.type(QStringLiteral("0571"));
    pressEnter(smartPage.grid(), 5, 2);
    QCOMPARE(rig.link.takeSent(), QStringList{"CC480200050571FFFF"});
    smartPage.findChild<QPushButton *>(QStringLiteral("ButtonRoute"))->click();
    QCOMPARE(rig.link.takeSent(), QStringList{"CC4003FF"});

    DirectionPrefixPage directionPage(&family);
    directionPage.resize(600, 400);
    directionPage.show();
    QVERIFY(QTest::qWaitForWindowExposed(&directionPage));
    rig.prompter.type(QStringLiteral("10571"));
    doubleClick(directionPage.grid(), 2, 1);
    QCOMPARE(rig.link.takeSent(), QStringList{"CC5602010571FF"});
    directionPage.findChild<QPushButton *>(QStringLiteral("Button6"))->click();
    QCOMPARE(rig.link.takeSent(), QStringList{"CC57FF"});
    QCOMPARE(directionPage.grid()->model()->index(0, 1).data().toString(), QStringLiteral("待收"));
    // Button7 asks a yes/no question first; the Yes queued here is consumed by it, a command goes
    // out and row 0 then shows "→" in place of the pending mark Button6 left.
    rig.prompter.answer(true);
    directionPage.findChild<QPushButton *>(QStringLiteral("Button7"))->click();
    QCOMPARE(rig.link.takeSent(), QStringList{"CC56FFFF"});
    QCOMPARE(directionPage.grid()->model()->index(0, 1).data().toString(), QStringLiteral("→"));
    rig.prompter.answer(false);
    directionPage.findChild<QPushButton *>(QStringLiteral("Button8"))->click();
    QCOMPARE(rig.link.takeSent(), QStringList());

    TrunkGroupPage groupPage(&family);
    groupPage.findChild<QPushButton *>(QStringLiteral("ButtonDownGroupTrk"))->click();
    QCOMPARE(rig.link.takeSent(), QStringList{"CC4400FF"});
    // Zero unused answers proves every scripted answer was taken by a prompt, so no expected
    // question was skipped along the way.
    QCOMPARE(rig.prompter.unusedAnswers(), 0);
}

// Each row gives the mode, the field box to tick, a selector index or -1 with typed text, the
// range start (empty keeps the whole range) and the text expected per group. Worked: the second
// row ticks box 7, types "5" and limits the run to groups 3 to 4, expecting "5F" in both.
void TestParamsRoutingPages::groupBatchWindow_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("field");  // the box ticked
    QTest::addColumn<int>("choice"); // -1: the text is typed
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("held"); // what the exchange then holds for every group of the range

    QTest::newRow("IP 17951 to every group") << 2 << 4 << -1 << "17951" << "" << "17951FFF";
    QTest::newRow("indirect office 5 for 3-4") << 2 << 7 << -1 << "5" << "3" << "5F";
    QTest::newRow("PC office codes") << 1 << 1 << 0 << "" << "0" << "";
}

void TestParamsRoutingPages::groupBatchWindow()
{
    QFETCH(int, mode);
    QFETCH(int, field);
    QFETCH(int, choice);
    QFETCH(QString, text);
    QFETCH(QString, first);
    QFETCH(QString, held);

    BatchRig rig;
    rig.connectUp();
    QVERIFY(rig.isReady());
    RoutingFamily family;
    QVERIFY(family.load());
    family.setCommandSink(&rig.link);
    family.registerHandlers(rig.link);
    family.setBatchSession(&rig.session);
    // Group 0 dials out with office code 9 on the PC.
    rig.link.receive(QStringLiteral("CC450100009F"));

    TrunkGroupPage page(&family);
    page.findChild<QPushButton *>(QStringLiteral("Button3"))->click();
    TfrmUTrkGruParaEditSetBatch *window = findGroupBatchWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("中继组/全局参数批处理"));
    QCOMPARE(window->height(), TfrmUTrkGruParaEditSetBatch::Height);
    // The range edits start at 0 and 11, covering the twelve groups of the page's grid.
    QCOMPARE(window->findChild<QGroupBox *>(QStringLiteral("GroupBox_Range"))->title(), QStringLiteral("范围设置（中继组号1~11）"));
    QCOMPARE(window->beginEdit()->text(), QStringLiteral("0"));
    QCOMPARE(window->lastEdit()->text(), QStringLiteral("11"));
    QStringList shown;
    // isVisibleTo(window) is used so the check depends only on which boxes the window itself
    // shows, five here and in this order, not on the window being on screen.
    for (int f = 0; f < window->fieldCount(); ++f) {
        if (window->fieldBox(f)->isVisibleTo(window))
            shown.append(window->fieldBox(f)->text());
    }
    QCOMPARE(shown, (QStringList{"出局局号", "IP加发", "加发方式", "出局方式", "是否等位"}));

    window->setMode(mode);
    if (!first.isEmpty()) {
        window->beginEdit()->setText(first);
        // A start of "3" ends at 4 and any other start ends at 1; with the third row's "0" the run
        // covers groups 0 and 1.
        window->lastEdit()->setText(first == QLatin1String("3") ? QStringLiteral("4") : QStringLiteral("1"));
    }
    window->fieldBox(field)->setChecked(true);
    if (choice >= 0)
        window->selector(field)->setCurrentIndex(choice);
    else
        window->selector(field)->setEditText(text);
    // OK starts the run at once: the session is in its writing state and the window collapsed
    // before runToEnd drives the simulator through the queue, and runToEnd must report some work
    // done.
    window->findChild<QPushButton *>(QStringLiteral("BitBtn_ok"))->click();
    QCOMPARE(rig.session.state(), BatchState::TrunkGroupsWriting);
    QVERIFY(window->isCollapsed());
    QVERIFY(rig.runToEnd() > 0);
    // The window sums the run up: every command sent was answered.
    QVERIFY(window->isVisible() && window->showsSummary());
    const WriteLedger::RunCounts counts = rig.session.counts();
    QVERIFY(counts.sent > 0);
    QCOMPARE(counts.confirmed, counts.sent);
    // The label is compared with BatchSession::summaryText for the same counts, so the wording is
    // fixed by that function and not by this test.
    QCOMPARE(window->progressLabel()->text(), BatchSession::summaryText(counts, 0));
    window->closeButton()->click();
    QVERIFY(!window->isVisible());

    // The simulator's own state is read back, independent of the family's array; each group is an
    // array of field texts where box f sits at index f - 1.
    const QJsonArray groups = simRouting(rig.exchange()).value(QStringLiteral("groups")).toArray();
    const int from = window->beginEdit()->text().toInt();
    const int to = window->lastEdit()->text().toInt();
    for (int g = from; g <= to; ++g) {
        // With held empty the expected texts are group 0's "9F", from the message received before
        // the page opened, and "0F" for every other group.
        const QString expected = !held.isEmpty() ? held : (g == 0 ? QStringLiteral("9F") : QStringLiteral("0F"));
        QCOMPARE(groups.at(g).toArray().at(field - 1).toString(), expected);
    }
    // The exchange's answers went into the array.
    if (field == 4)
        QCOMPARE(family.groups()->value(11, RoutingCodec::AddIP), QStringLiteral("17951"));
    QCOMPARE(rig.prompter.shown().size(), 0);
}

void TestParamsRoutingPages::groupBatchRangeAndRefusals()
{
    BatchRig rig;
    rig.connectUp();
    RoutingFamily family;
    QVERIFY(family.load());
    family.setCommandSink(&rig.link);
    family.registerHandlers(rig.link);
    family.setBatchSession(&rig.session);
    // The window is built directly on the family, without the page and its gate, and showForStart
    // opens it ready for a new run.
    TfrmUTrkGruParaEditSetBatch window(&family);
    window.showForStart();

    // The begin edit checks on every change: 13 is refused with a message and the text falls back
    // to 0.
    window.beginEdit()->setText(QStringLiteral("13"));
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("物理地址超出范围！"));
    QCOMPARE(rig.prompter.shown().last().caption, QStringLiteral("No"));
    QCOMPARE(window.beginEdit()->text(), QStringLiteral("0"));
    // The last edit is checked only when Edit_LastIDExit runs, which clamps 12 down to 11; the
    // test calls it directly instead of moving focus away.
    window.lastEdit()->setText(QStringLiteral("12"));
    window.Edit_LastIDExit();
    QCOMPARE(window.lastEdit()->text(), QStringLiteral("11"));
    rig.prompter.clear();

    // "间接局" names no office code: refused, nothing starts.
    window.setMode(2);
    window.fieldBox(7)->setChecked(true);
    window.selector(7)->setCurrentIndex(1);
    window.findChild<QPushButton *>(QStringLiteral("BitBtn_ok"))->click();
    // The refusal is the only prompt, the session stays in None with an empty queue and the window
    // stays open, so the check runs before anything is queued.
    QCOMPARE(rig.prompter.texts(), QStringList{"出局方式输入错误，请重新输入！"});
    QCOMPARE(rig.session.state(), BatchState::None);
    QVERIFY(rig.session.queue().isEmpty());
    QVERIFY(!window.isCollapsed());

    // A reversed range.
    rig.prompter.clear();
    window.beginEdit()->setText(QStringLiteral("5"));
    window.lastEdit()->setText(QStringLiteral("4"));
    window.findChild<QPushButton *>(QStringLiteral("BitBtn_ok"))->click();
    QCOMPARE(rig.prompter.texts(), QStringList{"起始和结束物理地址输入错误！"});
    QCOMPARE(rig.session.state(), BatchState::None);

    // A read of the five fields; closing during it asks, No goes on, Yes stops with "04*00".
    window.setMode(0);
    window.beginEdit()->setText(QStringLiteral("0"));
    window.lastEdit()->setText(QStringLiteral("11"));
    for (int f : {1, 4, 5, 7, 9})
        window.fieldBox(f)->setChecked(true);
    rig.prompter.clear();
    rig.link.takeSent();
    window.findChild<QPushButton *>(QStringLiteral("BitBtn_ok"))->click();
    QCOMPARE(rig.session.state(), BatchState::TrunkGroupsReading);
    QCOMPARE(rig.link.sent().mid(0, 3), (QStringList{"CC0600", "CC911000", "CC46010000000B"}));
    // Pressing exit during the read asks first; this No leaves the window open and the session
    // still reading.
    rig.prompter.answer(false);
    window.findChild<QPushButton *>(QStringLiteral("BitBtn_exit"))->click();
    QVERIFY(window.isVisible());
    QCOMPARE(rig.session.state(), BatchState::TrunkGroupsReading);
    rig.prompter.answer(true);
    // The link is drained here so the contains check below sees only what the stop sent.
    rig.link.takeSent();
    window.findChild<QPushButton *>(QStringLiteral("BitBtn_exit"))->click();
    QVERIFY(!window.isVisible());
    QCOMPARE(rig.session.state(), BatchState::None);
    QVERIFY(rig.link.sent().contains(QStringLiteral("CC0400")));
}

void TestParamsRoutingPages::groupBatchButtonWhileDownOrRunning()
{
    BatchRig rig;
    rig.connectUp();
    RoutingFamily family;
    QVERIFY(family.load());
    family.setCommandSink(&rig.link);
    family.registerHandlers(rig.link);
    family.setBatchSession(&rig.session);
    TrunkGroupPage page(&family);
    auto *button = page.findChild<QPushButton *>(QStringLiteral("Button3"));

    // Without right 64: the gate's message, no window.
    OperatorSession::instance().setCurrent(2);
    button->click();
    QCOMPARE(rig.prompter.texts(), QStringList{"没有本功能的操作权限"});
    QVERIFY(!findGroupBatchWindow());
    OperatorSession::instance().setCurrent(0);

    // While the link is down: nothing.
    rig.link.loseLink();
    button->click();
    QVERIFY(!findGroupBatchWindow());
    rig.connectUp();

    // During a run: the running window comes to the front, untouched.
    button->click();
    TfrmUTrkGruParaEditSetBatch *window = findGroupBatchWindow();
    QVERIFY(window);
    window->setMode(0);
    window->fieldBox(4)->setChecked(true);
    window->findChild<QPushButton *>(QStringLiteral("BitBtn_ok"))->click();
    QVERIFY(window->isCollapsed());
    // The queue is copied before the second click so the comparison can prove that click left the
    // running batch untouched.
    const QStringList queue = rig.session.queue();
    button->click();
    QVERIFY(window->isCollapsed());
    QCOMPARE(rig.session.queue(), queue);
    QCOMPARE(rig.session.state(), BatchState::TrunkGroupsReading);
    // settle and one step finish the read; the session returns to None and the value read for
    // group 1 lands in the family's array.
    rig.settle();
    rig.step();
    QCOMPARE(rig.session.state(), BatchState::None);
    QCOMPARE(family.groups()->value(1, RoutingCodec::AddIP), QStringLiteral("17951"));
}

QTEST_MAIN(TestParamsRoutingPages)
#include "tst_params_routing_pages.moc"
