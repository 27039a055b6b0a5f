// The pages "综合参数" and "分机参数" and the parameter window, offscreen: what the grids
// show, what a double-click or Enter sends, the clock panel, and the page control.

#include "TestLink.h"
#include "ScriptedPrompter.h"
#include "TestHome.h"
#include "operators/Operators.h"
#include "params/PlaceholderPage.h"
#include "params/TfrmUMirapara.h"
#include "params/extensions/ExtensionFamily.h"
#include "params/extensions/ExtensionsPage.h"
#include "params/system/SystemFamily.h"
#include "params/system/SystemParamsPage.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "params/batch/WriteLedger.h"
#include "params/system/SysParaLayout.h"
#include <QTimeEdit>

#include <memory>

namespace {

// Returns a cell's display text from the view's model, the text the grid shows.
QString shown(QTableView *view, int row, int column)
{
    return view->model()->data(view->model()->index(row, column)).toString();
}

// Scrolls first so the cell has a visible rect, clicks to make it current, then double-clicks its
// centre to start the edit.
void doubleClickCell(QTableView *view, int row, int column)
{
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    const QPoint centre = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

} // namespace

class TestParamsPages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void systemGridEditsByDoubleClickAndEnter();
    void systemGridShowsTheAnswer();
    void readAllMarksTheGrid();
    void clockPanel();
    void maintenanceButtons();
    void extensionGrid();
    void extensionGridEditsAndSearch();
    void parameterWindowPages();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<SystemFamily> m_system;
    std::unique_ptr<ExtensionFamily> m_extensions;
    std::unique_ptr<TestLink> m_link;
    std::unique_ptr<WriteLedger> m_ledger;
};

void TestParamsPages::init()
{
    m_home = std::make_unique<TestHome>();
    // The order matters: the system loads first, each family gets the other's model, then the
    // extensions load. Both send through m_link and handle its lines, and the ledger is attached
    // to the link and given to both families.
    QVERIFY(m_home->openStores());
    OperatorSession::instance().setCurrent(0);
    m_link = std::make_unique<TestLink>();
    m_system = std::make_unique<SystemFamily>();
    m_extensions = std::make_unique<ExtensionFamily>();
    QVERIFY(m_system->load());
    m_extensions->setSystemParameters(m_system->model());
    m_system->setExtensionDirectory(m_extensions->model());
    QVERIFY(m_extensions->load());
    m_system->setCommandSink(m_link.get());
    m_extensions->setCommandSink(m_link.get());
    m_system->registerHandlers(*m_link);
    m_extensions->registerHandlers(*m_link);
    m_ledger = std::make_unique<WriteLedger>();
    m_ledger->attach(m_link.get());
    m_system->setLedger(m_ledger.get());
    m_extensions->setLedger(m_ledger.get());
}

void TestParamsPages::cleanup()
{
    // Families go first, then the ledger, then the link, since each was handed raw pointers to the
    // ones reset after it.
    m_extensions.reset();
    m_system.reset();
    m_ledger.reset();
    m_link.reset();
    m_home.reset();
}

void TestParamsPages::systemGridEditsByDoubleClickAndEnter()
{
    ScriptedPrompter prompter;
    SystemParamsPage page(m_system.get());
    page.resize(900, 700);
    page.show();
    // Waiting for exposure gives the view real geometry, so visualRect and the mouse events land
    // on cells.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *grid = page.findChild<QTableView *>(QStringLiteral("GridSys"));
    QVERIFY(grid);
    // Model row r holds grid row r+1, as the comments below count.
    QCOMPARE(grid->model()->rowCount(), 50);
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("系统参数"));

    // Grid row 2 (model row 1), the number of extensions.
    prompter.type(QStringLiteral("96"));
    // The prompt names the allowed range, and 96 goes out as 0060, its value in hex.
    doubleClickCell(grid, 1, SysParaModel::ValueColumn);
    QCOMPARE(m_link->sent(), TestLink::wire(QStringList{QStringLiteral("12*03*0060")}));
    QCOMPARE(prompter.shown().first().text, QStringLiteral("请输入分机数量(为8的倍数8~120)"));
    // Until the answer the cell shows that a value went; the entry keeps its value.
    QCOMPARE(shown(grid, 1, SysParaModel::ValueColumn), QStringLiteral("→"));
    // The model keeps 120 until an answer arrives; only the shown text changes.
    QCOMPARE(m_system->model()->value(SysParaLayout::tableRowOfGridRow(2)), QStringLiteral("120"));

    // Enter on grid row 19 turns the switch over without asking.
    grid->setCurrentIndex(grid->model()->index(18, SysParaModel::ValueColumn));
    QTest::keyClick(grid, Qt::Key_Return);
    // The toggle sends 00 and the cell shows the arrow, while the stored value stays "开".
    QCOMPARE(m_link->lastSent(), TestLink::wire(QStringLiteral("12*19*00")));
    QCOMPARE(shown(grid, 18, SysParaModel::ValueColumn), QStringLiteral("→"));
    QCOMPARE(m_system->model()->value(SysParaLayout::tableRowOfGridRow(19)), QStringLiteral("开"));
    // No new prompt appeared, so the switch row did not ask.
    QCOMPARE(prompter.shown().size(), 1);

    // A refused value is explained and nothing is sent.
    prompter.type(QStringLiteral("5"));
    grid->setCurrentIndex(grid->model()->index(3, SysParaModel::ValueColumn));
    QTest::keyClick(grid, Qt::Key_Enter);
    // The count stays at 2, so the refused 5 sent nothing; Key_Enter edits just like Key_Return.
    QCOMPARE(m_link->sent().size(), 2);
    QCOMPARE(prompter.lastText(), QStringLiteral("输入的中继数量必须大于等于6！"));
    QCOMPARE(prompter.unusedAnswers(), 0);
}

void TestParamsPages::systemGridShowsTheAnswer()
{
    SystemParamsPage page(m_system.get());
    page.show();
    auto *grid = page.findChild<QTableView *>(QStringLiteral("GridSys"));
    // Answers for the number of extensions and for the switch: 0x60 shows as 96, and 00 shows as
    // "关".
    m_link->receive(QStringLiteral("CC12030060"));
    m_link->receive(QStringLiteral("CC121900"));
    QCOMPARE(shown(grid, 1, SysParaModel::ValueColumn), QStringLiteral("96"));
    QCOMPARE(shown(grid, 18, SysParaModel::ValueColumn), QStringLiteral("关"));
    // The extension-count answer is stored in the model under row 3.
    QCOMPARE(m_system->model()->value(3), QStringLiteral("96"));
}

void TestParamsPages::readAllMarksTheGrid()
{
    SystemParamsPage page(m_system.get());
    page.show();
    auto *grid = page.findChild<QTableView *>(QStringLiteral("GridSys"));
    auto *button = page.findChild<QPushButton *>(QStringLiteral("Button1"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("参数提取"));
    QTest::mouseClick(button, Qt::LeftButton);
    // One command reads all parameters.
    QCOMPARE(m_link->sent(), TestLink::wire(QStringList{QStringLiteral("16*FF*FF")}));
    int marked = 0;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        // After a read, the eight grid rows listed are not marked "待收"; every other row is, 50 − 8
        // = 42.
        const bool expected = !QList<int>{7, 9, 11, 12, 21, 32, 34, 45}.contains(row + 1);
        QCOMPARE(shown(grid, row, SysParaModel::ValueColumn) == QStringLiteral("待收"), expected);
        marked += expected;
    }
    QCOMPARE(marked, 42);
    // An answer replaces the mark: 0x70 shows as 112.
    m_link->receive(QStringLiteral("CC12030070"));
    QCOMPARE(shown(grid, 1, SysParaModel::ValueColumn), QStringLiteral("112"));
}

void TestParamsPages::clockPanel()
{
    ScriptedPrompter prompter;
    SystemParamsPage page(m_system.get());
    page.show();
    auto *dateTime = page.findChild<QLineEdit *>(QStringLiteral("MacDateTime"));
    auto *weekday = page.findChild<QLabel *>(QStringLiteral("Pweek"));
    auto *date = page.findChild<QDateEdit *>(QStringLiteral("dtpDate"));
    auto *time = page.findChild<QTimeEdit *>(QStringLiteral("dtpTime"));
    QVERIFY(dateTime && weekday && date && time);
    QVERIFY(dateTime->isReadOnly());
    // Shown, the pickers hold the PC's date.
    QCOMPARE(date->date(), QDate::currentDate());

    // The date answer "05122507" and the time answer "235959" give 2005-12-25 23:59:59, shown as
    // Sunday.
    m_link->receive(QStringLiteral("CC120105122507"));
    m_link->receive(QStringLiteral("CC1202235959"));
    QCOMPARE(dateTime->text(), QStringLiteral("2005-12-25 23:59:59"));
    QCOMPARE(weekday->text(), QStringLiteral("星期日"));
    // One tick crosses midnight, rolling both the date and the weekday over to Monday 2005-12-26.
    m_system->clock()->tick(); // the link's clock tick
    QCOMPARE(dateTime->text(), QStringLiteral("2005-12-26 00:00:00"));
    QCOMPARE(weekday->text(), QStringLiteral("星期一"));

    date->setDate(QDate(2005, 12, 25));
    // Setting the date or time needs a confirmation. A yes sends the date in the same digit form
    // as the date answer above, and the time as hhmmss.
    prompter.answer(true);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("ButtonDate")), Qt::LeftButton);
    time->setTime(QTime(14, 5, 9));
    prompter.answer(true);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("ButtonTime")), Qt::LeftButton);
    // Reading the clock sends two requests, 11*01*01 and 11*02*02, with no confirmation, since
    // only two confirmation texts appear.
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("ButtonReadDT")), Qt::LeftButton);
    QCOMPARE(m_link->sent(), TestLink::wire((QStringList{QStringLiteral("12*01*05122507"), QStringLiteral("12*02*140509"),
                                       QStringLiteral("11*01*01"), QStringLiteral("11*02*02")})));
    QCOMPARE(prompter.texts(), (QStringList{QStringLiteral("是否确认更改交换机日期？"), QStringLiteral("是否确认更改交换机时间？")}));
}

void TestParamsPages::maintenanceButtons()
{
    ScriptedPrompter prompter;
    SystemParamsPage page(m_system.get());
    page.show();
    // Each maintenance button is paired with the command it sends once confirmed.
    const QList<QPair<QString, QString>> buttons{{"ButtonReset", "38*01"}, {"ButtonClearPBXBill", "38*02"},
                                                 {"ButtonFCInit", "38*03"}, {"Button5", "38*04"},
                                                 {"ButtonIni", "39*01"}};
    for (const auto &b : buttons) {
        auto *button = page.findChild<QPushButton *>(b.first);
        QVERIFY2(button, qPrintable(b.first));
        // One yes is queued per button, so every button must ask before sending.
        prompter.answer(true);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(m_link->lastSent(), TestLink::wire(b.second));
    }
    QCOMPARE(m_link->sent().size(), 5);
    // The last confirmation, for ButtonIni, carries the critical icon.
    QCOMPARE(prompter.shown().last().icon, Prompter::Icon::Critical);

    // The exchange's answer.
    prompter.clear();
    // The exchange's answer to 39*01 shows the success text.
    m_link->receive(QStringLiteral("CC3901"));
    QCOMPARE(prompter.lastText(), QStringLiteral("系统初始化成功，请重新启动本系统并全部校验所有参数？"));
}

void TestParamsPages::extensionGrid()
{
    ExtensionsPage page(m_extensions.get());
    page.resize(1000, 600);
    page.show();
    auto *grid = page.findChild<QTableView *>(QStringLiteral("GridExt"));
    QVERIFY(grid);
    // One row for each of the 120 extensions.
    QCOMPARE(grid->model()->rowCount(), 120);
    // Columns are looked up by key, so the test does not depend on their order.
    const int code = ExtGrid::columnOfKey(QStringLiteral("Code"));
    const int subst = ExtGrid::columnOfKey(QStringLiteral("Subst"));
    const int fee = ExtGrid::columnOfKey(QStringLiteral("Fee"));
    const int type = ExtGrid::columnOfKey(QStringLiteral("Type"));
    QCOMPARE(grid->model()->headerData(code, Qt::Horizontal).toString(), QStringLiteral("弹性\n编码"));
    QVERIFY(grid->isColumnHidden(subst));
    QVERIFY(grid->isColumnHidden(ExtGrid::columnOfKey(QStringLiteral("CustId"))));
    QVERIFY(!grid->isColumnHidden(code));
    // Row 5 has the code 8006, and column 0 shows the row number.
    QCOMPARE(shown(grid, 5, code), QStringLiteral("8006"));
    QCOMPARE(shown(grid, 5, 0), QStringLiteral("5"));
    // A switch shows the tick picture and no text.
    QVERIFY(grid->model()->index(5, fee).data(ExtensionModel::TickRole).toBool());
    QCOMPARE(shown(grid, 5, fee), QString());

    // One 22 answer for extension 0005 sets the type text and its colour; another, CC2247000500,
    // turns the fee tick off.
    m_link->receive(QStringLiteral("CC2205000500"));
    QCOMPARE(shown(grid, 5, type), QStringLiteral("特权分机"));
    QCOMPARE(grid->model()->index(5, type).data(ExtensionModel::TextColorRole).toString(), QStringLiteral("#FF00FF"));
    m_link->receive(QStringLiteral("CC2247000500"));
    QVERIFY(!grid->model()->index(5, fee).data(ExtensionModel::TickRole).toBool());
    // The grid paints without trouble with ticks and colours in view.
    grid->scrollTo(grid->model()->index(5, fee));
    // grab() paints the whole grid, including the tick and colour roles now in view.
    QVERIFY(!grid->grab().isNull());
}

void TestParamsPages::extensionGridEditsAndSearch()
{
    ScriptedPrompter prompter;
    ExtensionsPage page(m_extensions.get());
    page.resize(1000, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *grid = page.findChild<QTableView *>(QStringLiteral("GridExt"));
    const int gradeA = ExtGrid::columnOfKey(QStringLiteral("GradeA"));
    const int showCall = ExtGrid::columnOfKey(QStringLiteral("ShowCall"));

    prompter.type(QStringLiteral("3"));
    doubleClickCell(grid, 5, gradeA);
    // The GradeA edit sends 22*03 with extension 0005 and the typed 3.
    QCOMPARE(m_link->sent(), TestLink::wire(QStringList{QStringLiteral("22*03*0005*03")}));
    QCOMPARE(shown(grid, 5, gradeA), QStringLiteral("→"));
    // The record keeps 7 until the exchange answers.
    QCOMPARE(m_extensions->model()->record(5)[Ext::GradeA], QStringLiteral("7"));
    m_link->receive(QStringLiteral("CC2203000503"));
    QCOMPARE(shown(grid, 5, gradeA), QStringLiteral("3"));

    grid->setCurrentIndex(grid->model()->index(9, showCall));
    // ShowCall is a switch: Enter sends the toggle without a prompt.
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(m_link->lastSent(), TestLink::wire(QStringLiteral("22*07*0009*01")));

    auto *find = page.findChild<QLineEdit *>(QStringLiteral("EditFindFlex"));
    QVERIFY(find);
    // A known code moves the current row to its extension (8040 at row 39) and empties the field.
    // An unknown code leaves both the row and the text.
    QTest::keyClicks(find, QStringLiteral("8040"));
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(grid->currentIndex().row(), 39);
    QVERIFY(find->text().isEmpty());
    QTest::keyClicks(find, QStringLiteral("9999"));
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(grid->currentIndex().row(), 39);
    QCOMPARE(find->text(), QStringLiteral("9999"));
    QVERIFY(page.findChild<QPushButton *>(QStringLiteral("ButtonExtSetAll")));

    // "参数提取" reads every extension.
    auto *read = page.findChild<QPushButton *>(QStringLiteral("ButtonExtRead"));
    QVERIFY(read);
    QCOMPARE(read->text(), QStringLiteral("参数提取"));
    read->click();
    // Reads every extension, with FF and FFFF in place of a field and a number.
    QCOMPARE(m_link->lastSent(), TestLink::wire(QStringLiteral("20*FF*FFFF*FFFF")));
}

void TestParamsPages::parameterWindowPages()
{
    TfrmUMirapara window;
    window.addSystemAndExtensionPages(m_system.get(), m_extensions.get());
    auto *pages = window.findChild<QTabWidget *>(QStringLiteral("PageOption"));
    QVERIFY(pages);
    // Every number has a page from the start: a placeholder until its family puts its own.
    QCOMPARE(pages->count(), TfrmUMirapara::PageCount);
    QCOMPARE(pages->tabText(0), QStringLiteral("分机参数"));
    QCOMPARE(pages->tabText(3), QStringLiteral("综合参数"));
    QVERIFY(window.findChild<QWidget *>(QStringLiteral("TabExt")));
    QVERIFY(window.findChild<QWidget *>(QStringLiteral("TabSys")));
    // Page 9 has no family here, so it holds a placeholder showing its title and a notice.
    auto *placeholder = qobject_cast<PlaceholderPage *>(window.page(9));
    QVERIFY(placeholder);
    QCOMPARE(placeholder->title(), QStringLiteral("等级定义"));
    QVERIFY(placeholder->findChild<QLabel *>()->text().contains(QStringLiteral("本功能尚未提供")));

    // Pages replace their placeholders at their numbers, whatever the order of adding.
    auto *trunks = new QWidget;
    auto *night = new QWidget;
    // Added in reverse order, each page lands at its own index and the count does not grow.
    window.setPage(6, night);
    window.setPage(2, trunks);
    QCOMPARE(pages->count(), TfrmUMirapara::PageCount);
    // Given no title, tab 2 keeps the default title for its number.
    QCOMPARE(pages->tabText(2), QStringLiteral("中继参数"));
    QCOMPARE(pages->indexOf(trunks), 2);
    QCOMPARE(pages->indexOf(night), 6);
    QCOMPARE(window.page(2), trunks);

    // The navigation shows one page with the tabs hidden.
    window.show();
    // showOnlyPage hides the tab bar; a number out of range returns false and keeps the current
    // page.
    QVERIFY(window.showOnlyPage(3));
    QCOMPARE(window.currentPage(), 3);
    QVERIFY(!window.tabsVisible());
    QVERIFY(pages->tabBar()->isHidden());
    QVERIFY(!window.showOnlyPage(13));
    QCOMPARE(window.currentPage(), 3);
    window.setTabsVisible(true);
    QVERIFY(window.tabsVisible());

    // A page given again replaces the old one, and stays shown when the old one was.
    auto *other = new QWidget;
    QVERIFY(window.showPage(6));
    window.setPage(6, other, QStringLiteral("夜服"));
    QCOMPARE(pages->count(), TfrmUMirapara::PageCount);
    QCOMPARE(pages->tabText(6), QStringLiteral("夜服"));
    QCOMPARE(window.page(6), other);
    QCOMPARE(window.currentPage(), 6);
    // pageTitle gives a title for 12 and an empty string for 13.
    QCOMPARE(TfrmUMirapara::pageTitle(12), QStringLiteral("原始话单无效话单"));
    QCOMPARE(TfrmUMirapara::pageTitle(13), QString());
}

QTEST_MAIN(TestParamsPages)
#include "tst_params_pages.moc"
