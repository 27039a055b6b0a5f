// The charging pages offscreen: the tariff grid (captions, formats, colours, typing into
// cells, read-only without the right, the pop-up), the destination page (class filter,
// search, probe), the periods and grades grids, the shared title sorting, and how the
// outer window's menus open them.

#include "ChargingLink.h"
#include "NavigationDriver.h"
#include "OutputCases.h"
#include "ScriptedPrompter.h"
#include "TestHome.h"
#include "app/AppCore.h"
#include "billing/discounts/ChargeTableFamily.h"
#include "billing/discounts/ChargeTablePage.h"
#include "billing/tariffs/DestinationFamily.h"
#include "billing/tariffs/DestinationPage.h"
#include "billing/tariffs/TariffFamily.h"
#include "billing/tariffs/TariffPage.h"
#include "billing/tariffs/TitleSort.h"
#include "core/Database.h"
#include "operators/Operators.h"
#include "params/TfrmUMirapara.h"
#include "ui/TfrmUmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace TariffColumns;

namespace {

// Returns the model's display text, which is the formatted value (such as "0.20" or "0%"), not the
// stored one.
QString shown(QTableView *view, int row, int column)
{
    return view->model()->data(view->model()->index(row, column)).toString();
}

// The view scrolls first so that visualRect lies inside the viewport. The single click selects the
// cell before the double-click, the way a user would do it.
void doubleClickCell(QTableView *view, int row, int column)
{
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    const QPoint centre = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

// Returns the first row whose shown text matches, or -1 when no row does.
int rowOf(QTableView *view, int column, const QString &text)
{
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        if (shown(view, r, column) == text)
            return r;
    }
    return -1;
}

// Reads the database directly, not the grid. It gives -1 both when the prefix has no row and when
// the query fails, which is how the tests tell "not saved yet".
int stateOf(const QString &prefix)
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT State FROM PabxFee WHERE HeadStr = ?"));
    q.addBindValue(prefix);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class TestBillingChargingPages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void tariffGrid();
    void tariffTypingAndSaving();
    void tariffReadOnlyWithoutTheRight();
    void tariffPopupUndo();
    void titleSortingIsShared();
    void destinationPage();
    void destinationExportTargets_data();
    void destinationExportTargets();
    void periodsAndGradesGrids();
    void mainWindowNavigation();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ChargingLink> m_link;
    std::unique_ptr<TariffFamily> m_tariffs;
    std::unique_ptr<DestinationFamily> m_destinations;
};

// Order matters here: the stores open first, then operator 0 is made current and the shared
// title-sort toggle is reset, so each test starts ascending. The link exists before the tariff
// family is given it as command sink and handler registry.
void TestBillingChargingPages::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->openStores());
    OperatorSession::instance().setCurrent(0);
    TitleSort::reset();
    m_link = std::make_unique<ChargingLink>();
    m_tariffs = std::make_unique<TariffFamily>();
    m_tariffs->setCommandSink(m_link.get());
    m_tariffs->registerHandlers(*m_link);
    QVERIFY(m_tariffs->load());
    m_destinations = std::make_unique<DestinationFamily>();
    QVERIFY(m_destinations->load());
}

// The families were handed raw pointers to the link, so they are destroyed before it. The home and
// its stores go last.
void TestBillingChargingPages::cleanup()
{
    m_tariffs.reset();
    m_destinations.reset();
    m_link.reset();
    m_home.reset();
}

// Checks the ten visible columns in caption order and that CsIndex and State are hidden. The
// values in row "C" come from the test home's store.
void TestBillingChargingPages::tariffGrid()
{
    TariffPage page(m_tariffs.get());
    page.resize(1000, 500);
    page.show();
    QCOMPARE(page.objectName(), QStringLiteral("TabSheet1"));
    auto *grid = page.findChild<QTableView *>(QStringLiteral("GridFee"));
    QVERIFY(grid);
    const QStringList captions = {"费率字头", "字头名称", "字头类型", "首次时长(秒)", "首次费率",
                                  "计次时长(秒)", "计次费率", "手续费", "附加费", "附加百分比"};
    for (int c = 0; c < captions.size(); ++c) {
        QCOMPARE(grid->model()->headerData(c, Qt::Horizontal).toString(), captions.at(c));
        QVERIFY(!grid->isColumnHidden(c));
    }
    QVERIFY(grid->isColumnHidden(CsIndex));
    QVERIFY(grid->isColumnHidden(State));
    const int c = rowOf(grid, HeadStr, QStringLiteral("C"));
    QCOMPARE(shown(grid, c, HeadType), QStringLiteral("市话1"));
    QCOMPARE(shown(grid, c, FirstTimes), QStringLiteral("180"));
    QCOMPARE(shown(grid, c, FirstRation), QStringLiteral("0.20"));
    QCOMPARE(shown(grid, c, TimeRation), QStringLiteral("0.10"));
    QCOMPARE(shown(grid, c, AddPercent), QStringLiteral("0%"));
    for (const QString &text : {QStringLiteral("费率提取"), QStringLiteral("费率下传"), QStringLiteral("增加"),
                                QStringLiteral("编辑"), QStringLiteral("保存"), QStringLiteral("取消"), QStringLiteral("删除")}) {
        bool found = false;
        for (QPushButton *b : page.findChildren<QPushButton *>())
            found = found || b->text() == text;
        QVERIFY2(found, qPrintable(text));
    }
    // The colours of the states.
    QCOMPARE(TariffPage::textColorFor(0), QColor());
    // Each state has its own text colour: 0 keeps the default, 1 is magenta, 2 is red and 3 is
    // grey.
    QCOMPARE(TariffPage::textColorFor(1), QColor(Qt::magenta));
    QCOMPARE(TariffPage::textColorFor(2), QColor(Qt::red));
    QCOMPARE(TariffPage::textColorFor(3), QColor(0xD4, 0xD0, 0xC8));

    // "费率提取" greys every row and asks the exchange.
    page.findChild<QPushButton *>(QStringLiteral("BtnFeeRead"))->click();
    // Reading the tariffs sends one command, and the row is set to state 3 (grey) until the
    // exchange answers.
    QCOMPARE(m_link->sent, QStringList{QStringLiteral("70*00*FF")});
    QCOMPARE(grid->model()->data(grid->model()->index(c, 0), TariffModel::StateRole).toInt(), 3);
}

void TestBillingChargingPages::tariffTypingAndSaving()
{
    ScriptedPrompter prompter;
    TariffPage page(m_tariffs.get());
    page.resize(1000, 500);
    page.show();
    // Key events need a shown and exposed window, so the test waits for it before typing.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.reopen();
    auto *grid = page.findChild<QTableView *>(QStringLiteral("GridFee"));
    // Adding a row appends it at the end and puts the current cell on its prefix column.
    page.findChild<QPushButton *>(QStringLiteral("BtnFeeAdd"))->click();
    const int r = grid->model()->rowCount() - 1;
    QCOMPARE(grid->currentIndex(), grid->model()->index(r, HeadStr));

    // Letters never reach the prefix; Enter takes the digits and moves to the name.
    auto typeInto = [grid](const QString &text) {
        // The first key press starts the editor through the grid's edit trigger. The rest of the
        // text goes straight into the QLineEdit that the editor creates under the viewport.
        QTest::keyClick(grid, text.at(0).toLatin1()); // the first key opens the editor
        auto *editor = grid->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
    };
    // "07a55" is typed, the letter is refused, and the prefix becomes "0755". Return then moves on
    // to the name column.
    typeInto(QStringLiteral("07a55"));
    QTRY_COMPARE(grid->currentIndex().column(), int(HeadName));
    QCOMPARE(shown(grid, r, HeadStr), QStringLiteral("0755"));
    // A minus sign never reaches a number.
    grid->setCurrentIndex(grid->model()->index(r, TimeRation));
    // "0-.35" loses its minus sign and becomes 0.35. Return moves from TimeRation to the next
    // column, HandFee.
    typeInto(QStringLiteral("0-.35"));
    QTRY_COMPARE(grid->currentIndex().column(), int(HandFee));
    QCOMPARE(shown(grid, r, TimeRation), QStringLiteral("0.35"));
    QCOMPARE(stateOf(QStringLiteral("0755")), -1); // not saved yet

    page.findChild<QPushButton *>(QStringLiteral("BtnFeeSave"))->click();
    // Saving writes the new row with state 1 and shows no message.
    QCOMPARE(stateOf(QStringLiteral("0755")), 1);
    QVERIFY(prompter.texts().isEmpty());
    QCOMPARE(shown(grid, rowOf(grid, HeadStr, QStringLiteral("0755")), TimeRation), QStringLiteral("0.35"));

    // Enter on the last column goes to the first of the next row.
    grid->setCurrentIndex(grid->model()->index(0, AddPercent));
    // Return on the last column, AddPercent of row 0, moves to HeadStr of row 1.
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(grid->currentIndex(), grid->model()->index(1, HeadStr));
}

void TestBillingChargingPages::tariffReadOnlyWithoutTheRight()
{
    TariffPage page(m_tariffs.get());
    page.show();
    auto *grid = page.findChild<QTableView *>(QStringLiteral("GridFee"));
    // The page was shown under operator 0 and only reopened under operator 2. This proves that
    // read-only is decided at reopen, and it shows in both the edit triggers and the model's
    // flags.
    OperatorSession::instance().setCurrent(2); // the front desk
    page.reopen();
    QVERIFY(page.isReadOnly());
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!(grid->model()->flags(grid->model()->index(0, FirstTimes)) & Qt::ItemIsEditable));
    // Decided at each opening.
    OperatorSession::instance().setCurrent(1);
    page.reopen();
    QVERIFY(!page.isReadOnly());
    QVERIFY(grid->model()->flags(grid->model()->index(0, FirstTimes)) & Qt::ItemIsEditable);
}

void TestBillingChargingPages::tariffPopupUndo()
{
    QSqlQuery q(Db::switchDb());
    // State 2 is written into the store before the page loads, so the grid starts with row B in
    // that state.
    QVERIFY(q.exec(QStringLiteral("UPDATE PabxFee SET State = 2 WHERE HeadStr = 'B'")));
    TariffPage page(m_tariffs.get());
    page.show();
    page.reopen();
    auto *grid = page.findChild<QTableView *>(QStringLiteral("GridFee"));
    auto *undo = page.findChild<QAction *>(QStringLiteral("ActionFeeUndo"));
    QVERIFY(undo);
    QCOMPARE(undo->text(), QStringLiteral("取消操作"));
    grid->setCurrentIndex(grid->model()->index(rowOf(grid, HeadStr, QStringLiteral("B")), FirstTimes));
    // Undo puts the row back to state 0 in the store. The grid is reloaded and lands on the same
    // prefix again.
    undo->trigger();
    QCOMPARE(stateOf(QStringLiteral("B")), 0);
    // And the grid is back on the same row.
    QCOMPARE(shown(grid, grid->currentIndex().row(), HeadStr), QStringLiteral("B"));
}

void TestBillingChargingPages::titleSortingIsShared()
{
    TariffPage fees(m_tariffs.get());
    DestinationPage dests(m_destinations.get());
    fees.resize(1000, 400);
    dests.resize(1000, 400);
    fees.show();
    dests.show();
    auto *feeGrid = fees.findChild<QTableView *>(QStringLiteral("GridFee"));
    auto *destGrid = dests.findChild<QTableView *>(QStringLiteral("GridDest"));
    // The click goes to the centre of the column's header section, so the header's own sort
    // handling runs.
    auto click = [](QTableView *grid, int column) {
        QHeaderView *h = grid->horizontalHeader();
        const int x = h->sectionViewportPosition(column) + h->sectionSize(column) / 2;
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, h->height() / 2));
    };
    click(feeGrid, HeadStr);
    // TitleSort was reset in init, so the first click sorts ascending.
    QCOMPARE(shown(feeGrid, 0, HeadStr), QStringLiteral("0")); // ascending
    click(destGrid, DestColumns::Pre);
    const QString last = shown(destGrid, 0, DestColumns::Pre);
    // The toggle is shared: the click on the destination grid flips it to descending, even though
    // that grid had never been sorted. The next click on the fee grid flips it back to ascending,
    // and the one after gives descending again.
    QCOMPARE(last, QStringLiteral("C4")); // the toggle turned: descending
    click(feeGrid, HeadStr);
    QCOMPARE(shown(feeGrid, 0, HeadStr), QStringLiteral("0"));
    click(feeGrid, HeadStr);
    QCOMPARE(shown(feeGrid, 0, HeadStr), QStringLiteral("D"));
}

void TestBillingChargingPages::destinationPage()
{
    ScriptedPrompter prompter;
    DestinationPage page(m_destinations.get());
    page.resize(1000, 500);
    page.show();
    page.reopen();
    QCOMPARE(page.objectName(), QStringLiteral("TabSheet5"));
    auto *grid = page.findChild<QTableView *>(QStringLiteral("GridDest"));
    QVERIFY(grid->isColumnHidden(DestColumns::Type));
    QCOMPARE(grid->model()->headerData(DestColumns::TypeName, Qt::Horizontal).toString(), QStringLiteral("字头类型"));

    // The radio row: "全部" and the ten classes; "港澳台" is class 8.
    QList<QAbstractButton *> radios = page.classFilter()->buttons();
    // Eleven buttons: "全部" first, then the ten classes, each keyed by its class number. Filtering
    // on class 8 leaves the three class-8 rows of the test data.
    QCOMPARE(radios.size(), 11);
    QCOMPARE(radios.first()->text(), QStringLiteral("全部"));
    QAbstractButton *hkmo = page.classFilter()->button(8);
    QCOMPARE(hkmo->text(), QStringLiteral("港澳台"));
    hkmo->click();
    QCOMPARE(grid->model()->rowCount(), 3);
    for (int r = 0; r < 3; ++r)
        QCOMPARE(grid->model()->data(grid->model()->index(r, DestColumns::Type)).toInt(), 8);

    // A search goes back to every class; a miss says so and selects the text.
    auto *find = page.findChild<QLineEdit *>(QStringLiteral("EditFindDest"));
    QCOMPARE(find->placeholderText(), QStringLiteral("回车查找字头"));
    find->setText(QStringLiteral("广州"));
    // A search first switches the filter back to all classes and then selects the matching row;
    // "广州" finds prefix "020". A miss shows one message and leaves the typed text selected.
    QTest::keyClick(find, Qt::Key_Return);
    QVERIFY(page.classFilter()->button(DestinationPage::AllClasses)->isChecked());
    QCOMPARE(shown(grid, grid->currentIndex().row(), DestColumns::Pre), QStringLiteral("020"));
    find->setText(QStringLiteral("火星"));
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("没有找到火星字头/地名")});
    QCOMPARE(find->selectedText(), QStringLiteral("火星"));

    // The probe shows what a call record to that number gets.
    auto *probe = page.findChild<QLineEdit *>(QStringLiteral("EditProbeNumber"));
    // Setting the text alone, without Return, updates the probe's label with the prefix, place and
    // class found for that number.
    probe->setText(QStringLiteral("02188888888"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("LabelProbeResult"))->text(),
             QStringLiteral("字头 021：地名 上海，类型 1 国内长途"));
}

void TestBillingChargingPages::destinationExportTargets_data()
{
    // The rows (export targets) come from OutputCases, shared with other export tests.
    OutputCases::addRows();
}

void TestBillingChargingPages::destinationExportTargets()
{
    // "导出CSV" with the file name typed into the save dialog.
    QFETCH(QString, target);
    ScriptedPrompter prompter;
    DestinationPage page(m_destinations.get());
    page.reopen();
    OutputCases::Target t(target, m_home->paths());
    // A target that cannot be set up on this machine is skipped, not failed.
    if (!t.skipReason().isEmpty())
        QSKIP(qPrintable(t.skipReason()));
    // The path asker is replaced, so no save dialog opens and the target's path is used as the
    // typed file name.
    page.setExportPathAsker([&t] { return t.path(); });
    page.findChild<QPushButton *>(QStringLiteral("BtnDestExport"))->click();
    // The file must start with a UTF-8 byte order mark and the header line ending in CRLF. The
    // messages shown must match what the target expects, including a refusal where one is
    // expected.
    QVERIFY2(t.check(prompter.texts().join(QLatin1Char('\n')), "\xEF\xBB\xBF" "字头,地名,类型\r\n"),
             qPrintable(t.failure()));
    if (!t.refusedExpected())
        QVERIFY2(prompter.lastText().startsWith(QStringLiteral("已导出")), qPrintable(prompter.lastText()));
}

void TestBillingChargingPages::periodsAndGradesGrids()
{
    ScriptedPrompter prompter;
    // The periods and grades families are made here rather than in init. They register on the same
    // link, so their commands land in m_link->sent.
    ChargeTableFamily periods(ChargeLayout::periods());
    ChargeTableFamily grades(ChargeLayout::grades());
    for (ChargeTableFamily *f : {&periods, &grades}) {
        f->setCommandSink(m_link.get());
        f->registerHandlers(*m_link);
        QVERIFY(f->load());
    }
    ChargeTablePage periodPage(&periods, ChargeTablePage::periodNames());
    ChargeTablePage gradePage(&grades, ChargeTablePage::gradeNames());
    periodPage.resize(1200, 500);
    gradePage.resize(1000, 800);
    periodPage.show();
    gradePage.show();
    QVERIFY(QTest::qWaitForWindowExposed(&periodPage));
    QCOMPARE(periodPage.objectName(), QStringLiteral("TabSheet2"));
    QCOMPARE(gradePage.objectName(), QStringLiteral("TabCre"));
    auto *pgrid = periodPage.findChild<QTableView *>(QStringLiteral("GridPabxTime"));
    auto *ggrid = gradePage.findChild<QTableView *>(QStringLiteral("GridCre"));
    QVERIFY(pgrid && ggrid);
    QCOMPARE(pgrid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("时段类型"));
    QCOMPARE(shown(pgrid, 7, 1), QStringLiteral("周六"));
    QCOMPARE(shown(pgrid, 0, 5), QStringLiteral("100%"));
    QCOMPARE(shown(ggrid, 0, 1), QStringLiteral("0.00"));
    QCOMPARE(shown(ggrid, 0, 2), QStringLiteral("否"));
    QCOMPARE(periodPage.everyRow()->text(), QStringLiteral("批量设置"));
    QCOMPARE(gradePage.everyRow()->text(), QStringLiteral("全部设置"));

    // A double-click edits; the answer changes the cell.
    doubleClickCell(pgrid, 2, 2);
    QCOMPARE(m_link->sent, QStringList{QStringLiteral("78*01*0002*01")});
    QCOMPARE(shown(pgrid, 2, 2), QStringLiteral("关"));
    m_link->receive(QStringLiteral("CC7801000201"));
    QCOMPARE(shown(pgrid, 2, 2), QStringLiteral("时段1"));

    // Enter edits as a double-click does; with "全部设置" every grade gets the value.
    m_link->sent.clear();
    // With "全部设置" checked, one answer is sent for every grade row. The prompter supplies 300 to
    // the prompt that Enter opens.
    gradePage.everyRow()->setChecked(true);
    ggrid->setCurrentIndex(ggrid->model()->index(4, 6));
    prompter.type(QStringLiteral("300"));
    QTest::keyClick(ggrid, Qt::Key_Return);
    QCOMPARE(prompter.shown().last().text, QStringLiteral("请输入第2押金"));
    QCOMPARE(prompter.shown().last().note, QStringLiteral("(押金为0~9999)"));
    // The commands go out paced, so the test ticks the family until the pacer stops. It then
    // counts 32 commands; the last carries row 31 as 001F and the value 300 as 012C.
    while (grades.pacer()->isRunning())
        grades.tick();
    QCOMPARE(m_link->sent.size(), 32);
    QCOMPARE(m_link->sent.last(), QStringLiteral("82*06*001F*012C"));

    // "参数提取".
    m_link->sent.clear();
    // Each page's read button asks the exchange for its whole table with one command, in the order
    // clicked.
    periodPage.findChild<QPushButton *>(QStringLiteral("BtnPabxTimeRead"))->click();
    gradePage.findChild<QPushButton *>(QStringLiteral("BtnCreRead"))->click();
    QCOMPARE(m_link->sent, (QStringList{QStringLiteral("76*FF"), QStringLiteral("80*FF")}));
}

void TestBillingChargingPages::mainWindowNavigation()
{
    // The families and home from init are released, so the AppCore below works on its own store in
    // a temporary directory. The link stays until cleanup.
    m_tariffs.reset();
    m_destinations.reset();
    m_home.reset();
    QTemporaryDir dir;
    AppOptions options;
    options.home = dir.path();
    AppCore core(options);
    QCOMPARE(int(core.initMain()), int(StartupFailure::None));
    ScriptedPrompter prompter;
    TfrmUmain window(core);
    window.show();
    TfrmUMirapara *parameters = window.parameterWindow();
    // The parameter window holds the tariff page at index 10, the destination page at 11, the
    // periods at 7 and the grades at 5.
    QCOMPARE(parameters->pageTitle(10), QStringLiteral("本机费率"));
    QVERIFY(qobject_cast<TariffPage *>(parameters->page(10)));
    QVERIFY(qobject_cast<DestinationPage *>(parameters->page(11)));
    QCOMPARE(parameters->page(7)->objectName(), QStringLiteral("TabSheet2"));
    QCOMPARE(parameters->page(5)->objectName(), QStringLiteral("TabCre"));

    const auto choose = [&window](const char *list, const char16_t *text) {
        return NavigationDriver::click(&window, QLatin1String(list), QString::fromUtf16(text));
    };

    // The front desk may open the tariff page (36) but not change it (76).
    OperatorSession::instance().setCurrent(2);
    // Opening from the menu shows the parameter window on that page with its tabs hidden. Operator
    // 2 gets the tariff page read-only and the destination grid without editing.
    QVERIFY(choose("fclblist_Feediscount", u"主机费率"));
    QCOMPARE(parameters->currentPage(), 10);
    QVERIFY(!parameters->tabsVisible());
    QVERIFY(parameters->isVisible());
    QVERIFY(qobject_cast<TariffPage *>(parameters->page(10))->isReadOnly());
    QVERIFY(choose("fclblist_Feediscount", u"话单字头"));
    QCOMPARE(parameters->currentPage(), 11);
    QCOMPARE(qobject_cast<DestinationPage *>(parameters->page(11))->grid()->editTriggers(),
             QAbstractItemView::NoEditTriggers);
    QVERIFY(choose("fclblist_Mirapara", u"折价时段"));
    QCOMPARE(parameters->currentPage(), 7);
    QVERIFY(choose("fclblist_Mirapara", u"押金策略"));
    QCOMPARE(parameters->currentPage(), 5);
    QVERIFY(prompter.texts().isEmpty());

    // Operator 0 opens the same page editable, because read-only is decided again at each opening.
    OperatorSession::instance().setCurrent(0);
    QVERIFY(choose("fclblist_Feediscount", u"主机费率"));
    QVERIFY(!qobject_cast<TariffPage *>(parameters->page(10))->isReadOnly());

    // Without right 36 the page does not open.
    OperatorSession::instance().setCurrent(-1);
    // choose still returns true because the menu entry was clicked. Each refused opening shows the
    // no-right message once, so there are two messages.
    QVERIFY(choose("fclblist_Feediscount", u"话单字头"));
    QVERIFY(choose("fclblist_Feediscount", u"主机费率"));
    QCOMPARE(prompter.texts(), QStringList(2, QStringLiteral("没有本功能的操作权限")));
    // The core is shut down explicitly while the window is still alive. The window is destroyed
    // before the core, in reverse order of declaration.
    core.shutdown();
}

QTEST_MAIN(TestBillingChargingPages)
#include "tst_billing_charging_pages.moc"
