// The windows of the live monitor and the wake-up records, offscreen: the static view's
// panels, the pages and the rolling list, the filters and the scroll bar, the counters,
// the wake-up window, and the monitor in the program's main window.

#include "MonitorRig.h"
#include "NavigationDriver.h"

#include "ScriptedPrompter.h"
#include "app/AppCore.h"
#include "billing/TodayCounters.h"
#include "core/Database.h"
#include "monitor/MonitorLook.h"
#include "monitor/TfrmUMiraMonPc.h"
#include "monitor/TfrmUWakeRecord.h"
#include "ui/TfrmUmain.h"

#include <QAction>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStyle>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

namespace {

// Adds n identical bills from 8001 at the given start, each totalling 1.25; three of them make the
// 3.75 in countersShown. QVERIFY inside this void helper only leaves the helper on failure, and
// the calling test carries on.
void insertBills(int n, const QString &start = QStringLiteral("2024-05-06 10:00:00"))
{
    QSqlQuery q(Db::billDb());
    q.prepare(QStringLiteral("INSERT INTO Bill (Caller, Recver, StartTime, EndTime, Total) VALUES (?, ?, ?, ?, ?)"));
    for (int i = 0; i < n; ++i) {
        q.addBindValue(QStringLiteral("8001"));
        q.addBindValue(QStringLiteral("13900000"));
        q.addBindValue(start);
        q.addBindValue(start);
        q.addBindValue(1.25);
        QVERIFY(q.exec());
    }
}

// How many rows of the rolling list the grid shows whole.
int rowsShown(TfrmUMiraMonPc *window)
{
    // Gives -1 when the grid is missing, so no expected count can match.
    auto *grid = window->findChild<QTableView *>(QStringLiteral("GridBill"));
    if (!grid)
        return -1;
    int shown = 0;
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        // Only a row whose top and bottom both lie inside the viewport counts. A row cut off at
        // the bottom or scrolled above it does not.
        if (grid->rowViewportPosition(r) >= 0 && grid->rowViewportPosition(r) + grid->rowHeight(r) <= grid->viewport()->height())
            ++shown;
    }
    return shown;
}

// Gives "<missing>" for a null parent or an absent label, so a comparison fails with a readable
// value.
QString labelText(QWidget *parent, const QString &name)
{
    auto *label = parent ? parent->findChild<QLabel *>(name) : nullptr;
    return label ? label->text() : QStringLiteral("<missing>");
}

} // namespace

class TestMonitorWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void staticViewPanels();
    void pagesAndTheKeptHeight();
    void filtersAndScrollBar();
    void countersShown();
    void wakeUpWindow();
    void mainWindowStartsOnTheMonitor();
};

// With 12 extensions, panels exist for 0 to 11 only. Each panel is 136x88 inside a 138x90 cell, 3
// px in. Panel 4 at column 4 of row 0 and panel 6 at column 1 of row 1 mean five panels to a row
// (6 = 1*5 + 1).
void TestMonitorWindow::staticViewPanels()
{
    MonitorRig rig(12);
    rig.connectUp();
    // The grade report comes first so the panel shows its sign once the status arrives.
    rig.receive(QStringLiteral("CC2203000601")); // grade 1 for extension 6
    TfrmUMiraMonPc window(rig.monitor);
    QVERIFY(window.panel(11));
    QVERIFY(!window.panel(12));
    QCOMPARE(window.panel(6)->geometry(), QRect(1 * 138 + 3, 1 * 90 + 3, 136, 88));
    QCOMPARE(window.panel(4)->geometry(), QRect(4 * 138 + 3, 3, 136, 88));

    // After this status the panel shows the extension's code as its title, the state text, the
    // called number and the grade sign. The state label is sunken on teal; the called number is
    // bold in navy.
    rig.status(QStringLiteral("13"), 6, 0, QStringLiteral("07551234"));
    QFrame *panel = window.panel(6);
    QCOMPARE(labelText(panel, QStringLiteral("Title")), QStringLiteral("8007"));
    QCOMPARE(labelText(panel, QStringLiteral("State")), QStringLiteral("呼出通话"));
    QCOMPARE(labelText(panel, QStringLiteral("Called")), QStringLiteral("07551234"));
    QCOMPARE(labelText(panel, QStringLiteral("Grade")), QStringLiteral("①"));
    auto *state = panel->findChild<QLabel *>(QStringLiteral("State"));
    QCOMPARE(state->palette().color(QPalette::Window), QColor(QLatin1String(MonitorLook::Teal)));
    QCOMPARE(state->frameShadow(), QFrame::Sunken);
    auto *called = panel->findChild<QLabel *>(QStringLiteral("Called"));
    QVERIFY(called->font().bold());
    QCOMPARE(called->palette().color(QPalette::WindowText), QColor(QLatin1String(MonitorLook::Navy)));

    // The clock moves 5 seconds and the monitor ticks five times; the time label then reads
    // 00:00:04. The room counts cover all 12 extensions: one talking, 11 idle.
    rig.now = rig.now.addSecs(5);
    for (int k = 0; k < 5; ++k)
        rig.monitor.tick();
    QCOMPARE(labelText(panel, QStringLiteral("Time")), QStringLiteral("00:00:04"));
    QCOMPARE(labelText(&window, QStringLiteral("RoomCounts")), QStringLiteral("通话 1    振铃 0    摘机 0    空闲 11"));

    // User text is appended to the title after a space.
    rig.model()->setUserText(6, QStringLiteral("总统套房"));
    QCOMPARE(labelText(panel, QStringLiteral("Title")), QStringLiteral("8007 总统套房"));
}

// The upper pane of SplitterMon must equal upperHeight after the first show, after OpenMonitor(0),
// and again after coming back from the full view.
void TestMonitorWindow::pagesAndTheKeptHeight()
{
    MonitorRig rig;
    TfrmUMiraMonPc window(rig.monitor);
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window opens the combined view when it is made, before it has a size; the page
    // area still gets the kept height once it is shown.
    auto *split = window.findChild<QSplitter *>(QStringLiteral("SplitterMon"));
    QCOMPARE(split->sizes().value(0), window.upperHeight());
    QCOMPARE(window.pageMon()->count(), 4);
    QCOMPARE(window.pageMon()->tabText(0), QStringLiteral("综合监控"));
    QCOMPARE(window.pageMon()->tabText(3), QStringLiteral("静态监控"));
    QVERIFY(window.findChild<QTableView *>(QStringLiteral("GridFocus")));
    QVERIFY(window.findChild<QTableView *>(QStringLiteral("GridPrimTrk")));

    window.OpenMonitor(0);
    QCOMPARE(window.pageMon()->currentIndex(), 0);
    QVERIFY(window.pageResult()->isVisible());
    QCOMPARE(split->sizes().value(0), window.upperHeight());

    // OpenMonitorFull(2) selects page 3 and hides the result area, so the full-view argument is
    // not the page index.
    window.OpenMonitorFull(2);
    QCOMPARE(window.pageMon()->currentIndex(), 3);
    QVERIFY(!window.pageResult()->isVisible());

    window.OpenMonitor(0);
    QVERIFY(window.pageResult()->isVisible());
    QCOMPARE(split->sizes().value(0), window.upperHeight());
}

// 30 bills give a scroll maximum of 30 and a page step of 10. The bar and the model's position
// follow each other: a page step moves both to 10, and a single step back moves both to 9.
void TestMonitorWindow::filtersAndScrollBar()
{
    MonitorRig rig;
    insertBills(30);
    TfrmUMiraMonPc window(rig.monitor);
    BillRollModel *bills = rig.monitor.bills();
    auto *scroll = window.findChild<QScrollBar *>(QStringLiteral("ScrollBill"));
    QCOMPARE(scroll->maximum(), 30);
    QCOMPARE(scroll->pageStep(), 10);

    scroll->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(bills->position(), 10);
    scroll->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(bills->position(), 9);
    QCOMPARE(scroll->value(), 9);

    auto *called = window.findChild<QLineEdit *>(QStringLiteral("EditCalled"));
    // Non-digits are dropped while typing. A new filter resets the bar to 0, and a double-click
    // empties the box and the filter.
    QTest::keyClicks(called, QStringLiteral("13a9"));
    QCOMPARE(called->text(), QStringLiteral("139")); // digits only
    QCOMPARE(bills->calledFilter(), QStringLiteral("139"));
    QCOMPARE(scroll->value(), 0);
    QTest::mouseDClick(called, Qt::LeftButton);
    QCOMPARE(called->text(), QString());
    QCOMPARE(bills->calledFilter(), QString());

    auto *caller = window.findChild<QLineEdit *>(QStringLiteral("EditCaller"));
    // No bill's caller 8001 matches "9", so the count and the bar's maximum drop to 0. Clearing
    // restores all 30.
    QTest::keyClicks(caller, QStringLiteral("9"));
    QCOMPARE(bills->recordCount(), 0);
    QCOMPARE(scroll->maximum(), 0);
    QTest::mouseDClick(caller, Qt::LeftButton);
    QCOMPARE(bills->recordCount(), 30);
}

// Only the 3 bills of the rig's day count, and 3 × 1.25 gives 3.75. Adding 125 to the counters
// raises them live to 4 and 5.00, so the added amount is in hundredths.
void TestMonitorWindow::countersShown()
{
    MonitorRig rig;
    TodayCounters counters;
    rig.monitor.setTodayCounters(&counters);
    insertBills(3);
    insertBills(2, QStringLiteral("2024-05-05 10:00:00"));
    TfrmUMiraMonPc window(rig.monitor); // opening the view counts
    QCOMPARE(labelText(&window, QStringLiteral("TextCount")), QStringLiteral("3"));
    QCOMPARE(labelText(&window, QStringLiteral("TextTotal")), QStringLiteral("3.75"));
    counters.add(QDateTime(QDate(2024, 5, 6), QTime(11, 0)), 125, QDate(2024, 5, 6));
    QCOMPARE(labelText(&window, QStringLiteral("TextCount")), QStringLiteral("4"));
    QCOMPARE(labelText(&window, QStringLiteral("TextTotal")), QStringLiteral("5.00"));
    auto *lock = window.findChild<QWidget *>(QStringLiteral("CheckBillLock"));
    QVERIFY(lock);
    QVERIFY(lock->isHidden());
}

// The wake-up window stays on top and stays hidden until the first record arrives. It then opens
// at the top-left of the primary screen's available area. The second report records a failure at
// 6:30 for another extension.
void TestMonitorWindow::wakeUpWindow()
{
    MonitorRig rig;
    rig.connectUp();
    TfrmUWakeRecord window(*rig.monitor.wakeUps());
    QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(window.windowTitle(), QStringLiteral("叫醒记录"));
    QVERIFY(!window.isVisible());

    rig.receive(QStringLiteral("CC2218000C071EFF"));
    rig.receive(QStringLiteral("CC8101000C071E"));
    QVERIFY(window.isVisible());
    QCOMPARE(window.pos(), QGuiApplication::primaryScreen()->availableGeometry().topLeft());
    rig.receive(QStringLiteral("CC22180003061EFF"));
    rig.receive(QStringLiteral("CC81020003061E"));

    QTableView *grid = window.grid();
    QVERIFY(grid->isColumnHidden(WakeRecordModel::CsId));
    QVERIFY(grid->isColumnHidden(WakeRecordModel::CsInfo));
    QVERIFY(!grid->isColumnHidden(WakeRecordModel::CsWakeTime));
    QCOMPARE(grid->model()->headerData(WakeRecordModel::CsWakeType, Qt::Horizontal).toString(), QStringLiteral("状态"));
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);

    // At its start width the window shows every column whole, and each value on one line
    // in its column (a last attempt in bold).
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QHeaderView *header = grid->horizontalHeader();
    QVERIFY2(header->length() <= header->viewport()->width(),
             qPrintable(QStringLiteral("columns %1 px in %2").arg(header->length()).arg(header->viewport()->width())));
    // The room each cell needs is the text width plus the focus frame's horizontal margin and one
    // pixel, on each side.
    const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    for (int c = 0; c < WakeRecordModel::ColumnCount; ++c) {
        if (grid->isColumnHidden(c))
            continue;
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            const QModelIndex index = grid->model()->index(r, c);
            QFont font = grid->font();
            // Rows of a last attempt are bold, and bold text is wider, so each width is measured
            // with the row's own weight.
            font.setBold(index.data(WakeRecordModel::BoldRole).toBool());
            const int needed = QFontMetrics(font).horizontalAdvance(index.data().toString()) + margins;
            QVERIFY2(grid->columnWidth(c) >= needed, qPrintable(QStringLiteral("\"%1\" needs %2 px, has %3")
                                                                   .arg(index.data().toString())
                                                                   .arg(needed)
                                                                   .arg(grid->columnWidth(c))));
        }
    }

    // A click on the title of "叫醒时间" sorts by the time of day: 6:30 before 7:30.
    const int x = grid->horizontalHeader()->sectionViewportPosition(WakeRecordModel::CsWakeTime) + 5;
    // The click lands 5 px inside the section's title, which sorts the list by that column.
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    QAbstractItemModel *shown = grid->model();
    QCOMPARE(shown->index(0, WakeRecordModel::CsWakeTime).data().toString(), QStringLiteral("6:30"));
    QCOMPARE(shown->index(0, WakeRecordModel::CsWakeType).data().toString(), QStringLiteral("叫醒失败"));
    // Colours move with their rows when sorted: the 6:30 failure keeps fuchsia and the 7:30
    // success keeps red.
    QCOMPARE(shown->index(0, WakeRecordModel::CsCode).data(WakeRecordModel::TextColorRole).toString(),
             QString(MonitorLook::Fuchsia));
    QCOMPARE(shown->index(1, WakeRecordModel::CsWakeTime).data().toString(), QStringLiteral("7:30"));
    QCOMPARE(shown->index(1, WakeRecordModel::CsCode).data(WakeRecordModel::TextColorRole).toString(),
             QString(MonitorLook::Red));
}

void TestMonitorWindow::mainWindowStartsOnTheMonitor()
{
    // A temporary home gives the program fresh data, and initMain must report no startup failure
    // before the window is built.
    QTemporaryDir dir;
    AppOptions options;
    options.home = dir.path();
    AppCore core(options);
    QCOMPARE(int(core.initMain()), int(StartupFailure::None));
    // The scripted prompter collects the texts of prompts and gives preset answers, so no dialog
    // waits for input.
    ScriptedPrompter prompter;
    TfrmUmain window(core);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.monitorWindow()->isVisible());
    QCOMPARE(window.monitorWindow()->pageMon()->currentIndex(), 0);
    // As the program starts, the combined view was opened before the window had a size:
    // the page area has its kept height all the same, and the rolling list below it shows
    // all its rows.
    auto *split = window.monitorWindow()->findChild<QSplitter *>(QStringLiteral("SplitterMon"));
    QCOMPARE(split->sizes().value(0), window.monitorWindow()->upperHeight());
    // All RecordRows rows of the rolling list fit whole, even though the view was opened before
    // the window had a size.
    QCOMPARE(rowsShown(window.monitorWindow()), BillRollModel::RecordRows);

    // The parameter window replaces the monitor; "通话监控" brings back its static page,
    // filling the display.
    QVERIFY(NavigationDriver::clickButton(&window, QStringLiteral("ButtonPara")));
    QVERIFY(!window.monitorWindow()->isVisible());
    QVERIFY(NavigationDriver::clickButton(&window, QStringLiteral("ButtonTalkMon")));
    QVERIFY(window.monitorWindow()->isVisible());
    QCOMPARE(window.monitorWindow()->pageMon()->currentIndex(), 3);
    QVERIFY(!window.monitorWindow()->pageResult()->isVisible());

    // Nobody logged in: the monitor pages refuse, the wake-up records open.
    OperatorSession::instance().setCurrent(-1);
    prompter.clear();
    QVERIFY(NavigationDriver::clickButton(&window, QStringLiteral("ButtonMon")));
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("没有本功能的操作权限")});
    QVERIFY(NavigationDriver::clickButton(&window, QStringLiteral("ButtonWake")));
    QVERIFY(window.wakeRecordWindow()->isVisible());
    window.wakeRecordWindow()->hide();

    // A yes answer is set first, so the close can go through if it asks.
    prompter.answer(true);
    QVERIFY(window.close());
}

QTEST_MAIN(TestMonitorWindow)
#include "tst_monitor_window.moc"
