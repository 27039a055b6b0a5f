// The trunk page "中继参数" offscreen: its controls, what a double-click or Enter sends, the
// description edited in place, and the menu entry of the outer window.

#include "FamilyRig.h"
#include "NavigationDriver.h"
#include "ScriptedPrompter.h"
#include "TestHome.h"
#include "TestLink.h"
#include "app/AppCore.h"
#include "core/Database.h"
#include "operators/LoginFlow.h"
#include "operators/Operators.h"
#include "params/TfrmUMirapara.h"
#include "params/trunks/TrunkFamily.h"
#include "params/trunks/TrunksPage.h"
#include "ui/TfrmUOroMain.h"
#include "ui/TfrmUmain.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Reads the value the TrkPara table holds for one trunk, so checks go against the table and not
// against the model's copy.
QString stored(const QString &column, int trunk)
{
    return FamilyRig::stored(QStringLiteral("TrkPara"), column, trunk);
}

// Clicks once and then double-clicks the centre of a cell, as a user would, so the double-click
// lands on a cell the view has just made current.
void doubleClickCell(QTableView *view, int row, int column)
{
    const QModelIndex index = view->model()->index(row, column);
    // The grid has more columns than fit the page width, so a cell such as the fee column may lie
    // outside the viewport; without scrolling, visualRect would give a point the viewport never
    // receives.
    view->scrollTo(index);
    const QPoint centre = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

} // namespace

// Drives a TrunksPage widget over a trunk family whose outgoing lines are collected by a TestLink,
// checking the layout, what each edit gesture sends and how the outer window opens the page.
class TestParamsTrunkPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void controls();
    void editsByDoubleClickAndEnter();
    void descriptionEditedInPlace();
    void navigationOpensThePage();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<TrunkFamily> m_trunks;
    std::unique_ptr<TestLink> m_link;
};

// Each test gets fresh stores and a loaded trunk family; operator 0 is made current so gated
// actions pass, and the family's commands go to m_link, whose handlers also feed received lines
// back into the family.
void TestParamsTrunkPage::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->openStores());
    OperatorSession::instance().setCurrent(0);
    m_link = std::make_unique<TestLink>();
    m_trunks = std::make_unique<TrunkFamily>();
    QVERIFY(m_trunks->load());
    m_trunks->setCommandSink(m_link.get());
    m_trunks->registerHandlers(*m_link);
}

void TestParamsTrunkPage::cleanup()
{
    // The family holds m_link only as a raw pointer, so it is destroyed before the link, and both
    // before the stores they read.
    m_trunks.reset();
    m_link.reset();
    m_home.reset();
}

void TestParamsTrunkPage::controls()
{
    TrunksPage page(m_trunks.get());
    page.resize(1200, 500);
    page.show();
    QCOMPARE(page.objectName(), QStringLiteral("TabTrk"));
    auto *pages = page.findChild<QTabWidget *>(QStringLiteral("PageTrk"));
    QVERIFY(pages);
    QCOMPARE(pages->count(), 1);
    QCOMPARE(pages->tabText(0), QStringLiteral("一般中继参数"));
    QCOMPARE(pages->widget(0)->objectName(), QStringLiteral("TabGenTrk"));
    auto *grid = page.findChild<QTableView *>(QStringLiteral("GridTrkEx"));
    QVERIFY(grid);
    // One row per trunk the loaded family holds.
    QCOMPARE(grid->model()->rowCount(), 15);
    QVERIFY(grid->isColumnHidden(TrkGrid::columnOfKey(QStringLiteral("Brd"))));
    QVERIFY(grid->isColumnHidden(TrkGrid::columnOfKey(QStringLiteral("TrkLinkType"))));
    QVERIFY(!grid->isColumnHidden(TrkGrid::columnOfKey(QStringLiteral("TrkOutLinkNumber"))));
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("中继号"));
    auto *batch = page.findChild<QPushButton *>(QStringLiteral("Button2"));
    QVERIFY(batch);
    QCOMPARE(batch->text(), QStringLiteral("批处理"));
    QVERIFY(batch->isVisible());
    auto *read = page.findChild<QPushButton *>(QStringLiteral("ButtonDownTrkEx"));
    QVERIFY(read);
    QCOMPARE(read->text(), QStringLiteral("参数提取"));
    QVERIFY(!read->isVisible());
    read->click();
    QCOMPARE(m_link->commands, QStringList{QStringLiteral("40*01*FF")});

    // Later trunk pages go after the general one.
    page.addSubPage(new QWidget, QStringLiteral("中继组参数"));
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->tabText(1), QStringLiteral("中继组参数"));
    // The grid paints its ticks and colours.
    QVERIFY(!grid->grab().isNull());
}

// A double-click on a stepping column sends the next value at once (the fee of trunk 4 goes from 0
// to 01), while Enter on the group column opens an input dialog whose answer 11 goes out as the
// two hex digits 0B.
void TestParamsTrunkPage::editsByDoubleClickAndEnter()
{
    ScriptedPrompter prompter;
    TrunksPage page(m_trunks.get());
    page.resize(1400, 500);
    page.show();
    // Mouse positions come from visualRect, which needs the viewport laid out and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *grid = page.findChild<QTableView *>(QStringLiteral("GridTrkEx"));
    const int fee = TrkGrid::columnOfKey(QStringLiteral("TrkFee"));
    doubleClickCell(grid, 4, fee);
    QCOMPARE(m_link->commands, QStringList{QStringLiteral("42*04*0004*01")});

    prompter.type(QStringLiteral("11"));
    grid->setCurrentIndex(grid->model()->index(2, TrkGrid::columnOfKey(QStringLiteral("TrkGroup"))));
    // Enter acts on the current cell as a double-click would; the scripted 11 is taken by the
    // group prompt here.
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(m_link->lastCommand(), QStringLiteral("42*09*0002*0B"));
    QCOMPARE(prompter.shown().last().text, QStringLiteral("请输入中继组"));

    // The number column does nothing.
    doubleClickCell(grid, 2, 0);
    // Still only the two lines sent above.
    QCOMPARE(m_link->commands.size(), 2);
    QCOMPARE(prompter.unusedAnswers(), 0);
}

// The description column uses an item editor instead of a command: the typed text is trimmed and
// written to CsTrkInfo for trunk 1 and into the model, and nothing goes to the link.
void TestParamsTrunkPage::descriptionEditedInPlace()
{
    TrunksPage page(m_trunks.get());
    page.resize(1200, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *grid = page.findChild<QTableView *>(QStringLiteral("GridTrkEx"));
    const QModelIndex info = grid->model()->index(1, TrkGrid::columnOfKey(QStringLiteral("Info")));
    grid->setCurrentIndex(info);
    grid->edit(info);
    // The open editor is the grid's only QLineEdit child.
    auto *editor = grid->findChild<QLineEdit *>();
    QVERIFY(editor);
    // Surrounding blanks are typed so the comparisons below prove they are trimmed.
    editor->setText(QStringLiteral(" 前台专线 "));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits the editor after the key, from the event loop.
    QTRY_COMPARE(stored(QStringLiteral("CsTrkInfo"), 1), QStringLiteral("前台专线"));
    QCOMPARE(info.data().toString(), QStringLiteral("前台专线"));
    QVERIFY(m_link->commands.isEmpty());
}

// Builds the whole application in a temporary home and opens the page from the navigation list,
// once with the default operator and once with no operator.
void TestParamsTrunkPage::navigationOpensThePage()
{
    // The per-test fixtures are dropped; the application core opens its own stores under the
    // temporary directory.
    m_trunks.reset();
    m_link.reset();
    m_home.reset();
    QTemporaryDir dir;
    AppOptions options;
    options.home = dir.path();
    AppCore core(options);
    QCOMPARE(int(core.initMain()), int(StartupFailure::None));
    ScriptedPrompter prompter;
    TfrmUmain window(core);
    window.show();
    const QString list = QStringLiteral("fclblist_Mirapara");
    const QString text = QStringLiteral("中继参数");
    QVERIFY(NavigationDriver::item(&window, list, text));
    // The default operator holds right 24.
    QVERIFY(NavigationDriver::click(&window, list, text));
    QVERIFY(window.parameterWindow()->isVisible());
    // The trunk page is page 2 of the parameter window.
    QCOMPARE(window.parameterWindow()->currentPage(), 2);
    QVERIFY(window.parameterWindow()->page(2)->findChild<QTableView *>(QStringLiteral("GridTrkEx")));
    QCOMPARE(window.parameterWindow()->page(2)->objectName(), QStringLiteral("TabTrk"));
    // Without it, the gate refuses.
    OperatorSession::instance().setCurrent(-1);
    window.mainForm()->setDisplayWidget(new QWidget);
    QVERIFY(NavigationDriver::click(&window, list, text));
    QVERIFY(!window.parameterWindow()->isVisible());
    // The refusal is the only text shown.
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("没有本功能的操作权限")});
    // A yes is queued for any question the window asks on close.
    prompter.answer(true);
    window.close();
}

QTEST_MAIN(TestParamsTrunkPage)
#include "tst_params_trunk_page.moc"
