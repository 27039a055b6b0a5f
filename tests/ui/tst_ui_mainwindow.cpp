// The main window offscreen: its named controls, every navigation entry against the
// table of rights, pages and status texts (refused without the right, opened with exactly
// that right), what opens without anybody logged in, the windows reached from it, the
// placeholders, the status bar and the link indicators.

#include "FakeTransport.h"
#include "NavigationDriver.h"
#include "ScriptedPrompter.h"
#include "app/AppCore.h"
#include "billing/tariffs/TariffPage.h"
#include "core/Database.h"
#include "operators/OperatorTable.h"
#include "operators/Operators.h"
#include "operators/TfrmUMiraRight.h"
#include "link/TfrmUcomConfig.h"
#include "link/TfrmUmsgShow.h"
#include "monitor/TfrmUMiraMonPc.h"
#include "monitor/TfrmUWakeRecord.h"
#include "params/PlaceholderPage.h"
#include "params/TfrmUMirapara.h"
#include "ui/Navigation.h"
#include "ui/TfrmUOroMain.h"
#include "ui/TfrmUabout.h"
#include "ui/TfrmUmain.h"

#include <QApplication>
#include <QFrame>
#include <QHostInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>

#include <memory>

namespace {

// The slot the helpers below rewrite; tests with slot 0, 1 or 2 use the home's own operators.
constexpr int TestSlot = 3;

// Makes slot 3 an operator in use that holds exactly the given right (none for 0) and
// logs him in.
void loginWithOnly(int right)
{
    // Clears every right row above RowDefaultLogin in slot 3's column, names the operator and
    // marks it in use, then sets the one right. Right numbers double as row numbers for setValue.
    // Must be called from a test function, since a failing QVERIFY only returns from this helper.
    QSqlQuery q(Db::switchDb());
    QVERIFY(q.exec(QStringLiteral("UPDATE UserRight SET %1 = '0' WHERE UserKey > %2")
                       .arg(OperatorTable::column(TestSlot))
                       .arg(OperatorTable::RowDefaultLogin)));
    QVERIFY(OperatorTable::setValue(OperatorTable::RowName, TestSlot, QStringLiteral("值班员")));
    QVERIFY(OperatorTable::setValue(OperatorTable::RowInUse, TestSlot, QStringLiteral("1")));
    if (right > 0)
        QVERIFY(OperatorTable::setValue(right, TestSlot, QStringLiteral("1")));
    OperatorSession::instance().setCurrent(TestSlot);
}

// Adds one more right on top of what loginWithOnly left, without clearing the others.
void grant(int right)
{
    QVERIFY(OperatorTable::setValue(right, TestSlot, QStringLiteral("1")));
}

// Closes the modal dialog (or pop-up menu) that the next step opens and records its class
// (the menu's object name): a timer looks for it until it shows.
void closeNext(QString *seen, bool popup = false)
{
    // Must be armed before the step that opens the dialog or menu, since exec() blocks that step.
    // The timer, parented to the application, keeps firing inside the modal's own event loop. It
    // polls every 5 ms and gives up after 400 tries, about two seconds, leaving *seen untouched.
    // tries is captured by value, so the mutable lambda keeps its own counter. Dialogs are
    // recorded by class name, menus by object name.
    auto *poll = new QTimer(qApp);
    poll->setInterval(5);
    int tries = 0;
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, seen, popup, tries]() mutable {
        QWidget *w = popup ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
        if (w) {
            *seen = popup ? w->objectName() : QString::fromLatin1(w->metaObject()->className());
            w->close();
        }
        if (w || ++tries > 400)
            poll->deleteLater();
    });
    poll->start();
}

} // namespace

// init and cleanup run around every test slot, so each test gets a fresh temporary home, core,
// prompter and main window.
class TestUiMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void namedControls();
    void navigationTable_data();
    void navigationTable();
    void nobodyLoggedIn();
    void talkMonitorTwoWays();
    void tariffPageReadOnlyWithout76();
    void extensionPageWithoutTabs();
    void placeholders();
    void quickSettings();
    void windowsReached_data();
    void windowsReached();
    void backToTheOverview();
    void statusBar();
    void indicatorsFollowTheLink();
    void signallingMonitorFromTheIndicator();
    void webViewRunsBesideTheWindows();
    void signallingMonitorClosesAtLogout();

private:
    // What the display area shows: "monitor:<page>", "page:<n>:<object name>",
    // "operators:<page object name>", or the shown widget's object name.
    QString shown() const;
    TfrmUOroMain *main() const { return m_window->mainForm(); }

    // cleanup releases these in an explicit order: window, prompter, core, then the directory. The
    // window goes while the core it was built on still exists, and the directory holding the
    // core's files goes last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppCore> m_core;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<TfrmUmain> m_window;
};

void TestUiMainWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    AppOptions options;
    options.home = m_dir->path();
    m_core = std::make_unique<AppCore>(options);
    // initMain must report StartupFailure::None, or the test stops before any window exists.
    QCOMPARE(int(m_core->initMain()), int(StartupFailure::None));
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_window = std::make_unique<TfrmUmain>(*m_core);
    m_window->show();
    // Tests read geometry such as toolbar x positions and panel widths, which are only meaningful
    // once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestUiMainWindow::cleanup()
{
    if (m_window) {
        // Closing asks the exit question (nobodyLoggedIn shows "No" keeps the window open).
        // Answering Yes in advance lets the close go through.
        m_prompter->answer(true);
        m_window->close();
    }
    m_window.reset();
    m_prompter.reset();
    m_core.reset();
    m_dir.reset();
    // Logs out the process-wide session so the next init starts with nobody logged in.
    OperatorSession::instance().setCurrent(-1);
}

// Example: the parameter window on page 3, whose widget is named TabSys, gives "page:3:TabSys". An
// empty display area gives "<nothing>".
QString TestUiMainWindow::shown() const
{
    QWidget *w = main()->displayWidget();
    if (!w)
        return QStringLiteral("<nothing>");
    if (w == m_window->monitorWindow())
        return QStringLiteral("monitor:%1").arg(m_window->monitorWindow()->pageMon()->currentIndex());
    if (w == m_window->parameterWindow()) {
        const int page = m_window->parameterWindow()->currentPage();
        return QStringLiteral("page:%1:%2").arg(page).arg(m_window->parameterWindow()->page(page)->objectName());
    }
    if (w == m_window->operatorsWindow()) {
        // The operators window is identified by the current tab of its PageRight tab widget.
        auto *pages = w->findChild<QTabWidget *>(QStringLiteral("PageRight"));
        return QStringLiteral("operators:") + pages->currentWidget()->objectName();
    }
    return w->objectName();
}

void TestUiMainWindow::namedControls()
{
    QWidget *w = m_window.get();
    // Each entry: object name, caption, tooltip. ToolButton2 has no tooltip.
    auto *bar = w->findChild<QToolBar *>(QStringLiteral("ToolBar1"));
    QVERIFY(bar);
    // The toolbar, left to right, with captions and hints.
    const QList<QStringList> buttons{
        {"ButtonKey", "系统登录", "操作登录"},   {"ButtonMon", "综合监控", "话务监控"},
        {"ButtonTalkMon", "通话监控", "通话监控"}, {"ButtonPara", "分机参数", "分机参数"},
        {"ButtonFee", "话费管理", "话费管理"},   {"ButtonRooms", "客房", "客房管理"},
        {"ButtonWake", "叫醒记录", "叫醒记录"},
        {"ButtonFlash", "快速设置", "快速设定"}, {"ToolButton2", "关于", ""},
        {"ButtonClose", "退出", "退出系统"},
    };
    // Starting at -1 lets a first button at x = 0 pass. Each later button must lie strictly to the
    // right of the one before.
    int lastX = -1;
    for (const QStringList &b : buttons) {
        auto *button = bar->findChild<QToolButton *>(b[0]);
        QVERIFY2(button, qPrintable(b[0]));
        QCOMPARE(button->text(), b[1]);
        QCOMPARE(button->toolTip(), b[2]);
        QVERIFY2(button->x() > lastX, qPrintable(b[0] + QStringLiteral(" out of order")));
        lastX = button->x();
    }
    auto *flash = bar->findChild<QToolButton *>(QStringLiteral("ButtonFlash"));
    QCOMPARE(flash->menu()->objectName(), QStringLiteral("pom_flash"));
    QCOMPARE(flash->menu()->findChild<QAction *>(QStringLiteral("N1231"))->text(), QStringLiteral("分机等级"));
    QCOMPARE(flash->menu()->findChild<QAction *>(QStringLiteral("N321311"))->text(), QStringLiteral("叫醒服务"));

    // The link indicators between the quick settings and the about box.
    const QList<QStringList> indicators{
        {"PanelComm0", "ImageLink", "联机"}, {"PanelComm2", "ImageSend", "发送"}, {"PanelComm1", "ImageRecv", "接收"}};
    for (const QStringList &i : indicators) {
        // The frames sit inside the toolbar but may be nested, so their x is mapped into toolbar
        // coordinates before comparing with the buttons' x.
        auto *frame = bar->findChild<QFrame *>(i[0]);
        QVERIFY2(frame, qPrintable(i[0]));
        QCOMPARE(frame->frameShadow(), QFrame::Sunken);
        QCOMPARE(frame->toolTip(), i[2]);
        auto *image = frame->findChild<QLabel *>(i[1]);
        QVERIFY2(image, qPrintable(i[1]));
        QVERIFY(!image->pixmap().isNull());
        const int x = frame->mapTo(bar, QPoint()).x();
        QVERIFY(x > flash->x() && x < bar->findChild<QToolButton *>(QStringLiteral("ToolButton2"))->x());
    }

    // The navigation bar: 75 pixels, or wider as its group titles need at the platform's
    // font (tst_ui_textfit measures them); six groups, "系统监控" open.
    auto *out = w->findChild<QToolBox *>(QStringLiteral("fcOutBar_main"));
    QVERIFY(out);
    // Only a lower bound, because the real width depends on the platform font.
    QVERIFY(out->width() >= 75);
    const QStringList groups{"系统监控", "主机参数", "费率参数", "话费管理", "通信设置", "系统管理"};
    const QStringList lists{"fclblist_Miramon", "fclblist_Mirapara", "fclblist_Feediscount",
                            "fclblist_resulcount", "fclblist_compara", "Tlist_xtgl"};
    // Each of the six groups must be a QListWidget with the fixed object name, in this order.
    QCOMPARE(out->count(), groups.size());
    for (int i = 0; i < groups.size(); ++i) {
        QCOMPARE(out->itemText(i), groups[i]);
        QCOMPARE(out->widget(i)->objectName(), lists[i]);
        QVERIFY(qobject_cast<QListWidget *>(out->widget(i)));
    }
    QCOMPARE(out->currentIndex(), 0);

    // The status bar with its six panels: each of its width, or of its text's where that
    // is wider (the clock with its seconds).
    auto *status = w->findChild<QStatusBar *>(QStringLiteral("fcStatusBar_main"));
    QVERIFY(status);
    // Panel n must be exactly max(widths[n], its size hint). For example, the clock in Panel2
    // keeps 116 unless "yyyy-MM-dd HH:mm:ss" text needs more.
    const int widths[] = {78, 82, 116, 120, 160, 50};
    for (int n = 0; n < 6; ++n) {
        auto *panel = status->findChild<QLabel *>(QStringLiteral("Panel%1").arg(n));
        QVERIFY(panel);
        QCOMPARE(panel->width(), qMax(widths[n], panel->sizeHint().width()));
    }
    QVERIFY(w->findChild<QWidget *>(QStringLiteral("DisplayFunc")));
    QVERIFY(w->findChild<TfrmUmsgShow *>(QStringLiteral("TfrmUmsgShow")));
    QVERIFY(w->findChild<TfrmUabout *>(QStringLiteral("TfrmUabout")));
    // At start: the combined monitor view, named in Panel3.
    QCOMPARE(shown(), QStringLiteral("monitor:0"));
    QCOMPARE(main()->panel(3)->text(), QStringLiteral("综合监控"));
}

void TestUiMainWindow::navigationTable_data()
{
    // Columns: list is the navigation list or toolbar button name; tag is the item's index in the
    // table (-1 marks a toolbar button); right is the right it asks; opens is the expected shown()
    // string or "modal:<class>"; status is the Panel3 text ("" means Panel3 keeps what it had).
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("right");
    QTest::addColumn<QString>("opens");
    QTest::addColumn<QString>("status");

    const auto row = [](const char *list, const char *text, int tag, int right, const char *opens,
                        const char *status) {
        // The row name joins list and text, e.g. "fclblist_Miramon 综合监控".
        QTest::addRow("%s %s", list, text) << QString::fromLatin1(list) << QString::fromUtf8(text) << tag << right
                                           << QString::fromUtf8(opens) << QString::fromUtf8(status);
    };
    row("fclblist_Miramon", "综合监控", 0, 9, "monitor:0", "综合监控");
    row("fclblist_Miramon", "动态监控", 1, 11, "monitor:3", "动态监控");
    row("fclblist_Miramon", "客房管理", 2, 12, "RoomsPage", "客房管理");
    row("fclblist_Mirapara", "综合参数", 3, 21, "page:3:TabSys", "综合参数");
    row("fclblist_Mirapara", "分机参数", 0, 22, "page:0:TabExt", "分机参数");
    row("fclblist_Mirapara", "帐号参数", 1, 23, "page:1:TabAcc", "帐号参数");
    row("fclblist_Mirapara", "中继参数", 2, 24, "page:2:TabTrk", "中继参数");
    row("fclblist_Mirapara", "字头参数", 4, 25, "page:4:TabNumber", "字头参数");
    row("fclblist_Mirapara", "夜服时段", 6, 27, "page:6:TabAutoTime", "夜服时段");
    row("fclblist_Mirapara", "折价时段", 7, 28, "page:7:TabSheet2", "折价时段");
    // Rights are not unique per entry: 押金策略 shares 28 with 折价时段, and 话单记录 shares 46 with 话费管理.
    row("fclblist_Mirapara", "押金策略", 5, 28, "page:5:TabCre", "押金策略");
    row("fclblist_Mirapara", "虚拟路由", 8, 26, "page:8:TabSheet3", "虚拟路由");
    row("fclblist_Feediscount", "主机费率", 0, 36, "page:10:TabSheet1", "主机费率");
    row("fclblist_Feediscount", "话单字头", 1, 37, "page:11:TabSheet5", "话单字头");
    row("fclblist_resulcount", "话费管理", 0, 46, "TfrmUMiraBillResult", "话费管理");
    row("fclblist_resulcount", "话单记录", 1, 46, "page:12:TabSheet7", "话单记录");
    row("fclblist_compara", "通信参数", 0, 51, "modal:TfrmUcomConfig", "");
    row("Tlist_xtgl", "权限设置", 0, 57, "operators:Tab_qxgl", "权限设置");
    row("Tlist_xtgl", "操作记录", 1, 58, "operators:Tab_czrz", "操作记录");
    row("Tlist_xtgl", "数据备份", 2, 92, "BackupPage", "数据备份");
    row("Tlist_xtgl", "网页访问", 4, 94, "WebAccessPage", "网页访问");
    row("Tlist_xtgl", "集中存储", 3, 93, "CentralPage", "集中存储");
    // Toolbar buttons that ask the gate.
    row("ButtonMon", "综合监控", -1, 9, "monitor:0", "综合监控");
    // The same monitor page as 动态监控, but the button names it 静态监控 in Panel3.
    row("ButtonTalkMon", "通话监控", -1, 11, "monitor:3", "静态监控");
    row("ButtonPara", "分机参数", -1, 22, "page:0:TabExt", "分机参数");
    row("ButtonFee", "话费管理", -1, 46, "TfrmUMiraBillResult", "话费管理");
    row("ButtonRooms", "客房", -1, 12, "RoomsPage", "客房管理");
}

void TestUiMainWindow::navigationTable()
{
    QFETCH(QString, list);
    QFETCH(QString, text);
    QFETCH(int, tag);
    QFETCH(int, right);
    QFETCH(QString, opens);
    QFETCH(QString, status);
    const bool isButton = tag < 0;

    // The table holds what the row says.
    const Navigation::Entry *entry = isButton ? Navigation::findButton(list) : Navigation::find(list, tag);
    // Checks the navigation table itself first, then the item in its list widget, so a table
    // mismatch is reported apart from a wrong behaviour.
    QVERIFY(entry);
    QCOMPARE(entry->text, text);
    QCOMPARE(entry->right, right);
    if (!isButton)
        QVERIFY(NavigationDriver::item(m_window.get(), list, text));
    const auto choose = [&] {
        return isButton ? NavigationDriver::clickButton(m_window.get(), list)
                        : NavigationDriver::click(m_window.get(), list, text);
    };

    // Every right but this one: refused, and nothing changes.
    loginWithOnly(0);
    QSqlQuery all(Db::switchDb());
    QVERIFY(all.exec(QStringLiteral("UPDATE UserRight SET %1 = '1' WHERE UserKey > %2 AND UserKey <> %3")
                         .arg(OperatorTable::column(TestSlot))
                         .arg(OperatorTable::RowDefaultLogin)
                         .arg(right)));
    QVERIFY(choose());
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("没有本功能的操作权限")});
    QCOMPARE(shown(), QStringLiteral("monitor:0"));
    QCOMPARE(main()->panel(3)->text(), QStringLiteral("综合监控"));

    // Exactly this right: it opens what the table names, and Panel3 names it.
    m_prompter->clear();
    OperatorSession::instance().setCurrent(-1);
    loginWithOnly(right);
    // A marker text lets the later check tell whether the entry rewrote Panel3. Modal entries,
    // whose status is "", must leave "before" in place.
    main()->panel(3)->setText(QStringLiteral("before"));
    QString modal;
    // Armed before choose(), because the dialog's exec() would otherwise block the test.
    if (opens.startsWith(QLatin1String("modal:")))
        closeNext(&modal);
    QVERIFY(choose());
    QCOMPARE(m_prompter->texts(), QStringList());
    // Also entered when a non-modal row unexpectedly opened a dialog; the comparison then fails
    // with the class it found. A modal entry must leave the overview shown behind it.
    if (!modal.isEmpty() || opens.startsWith(QLatin1String("modal:"))) {
        QCOMPARE(QStringLiteral("modal:") + modal, opens);
        QCOMPARE(shown(), QStringLiteral("monitor:0"));
    } else {
        QCOMPARE(shown(), opens);
    }
    QCOMPARE(main()->panel(3)->text(), status.isEmpty() ? QStringLiteral("before") : status);
    // Parameter pages and the operators window open with their tabs hidden: the operator
    // cannot switch to a page the gate did not let through.
    if (opens.startsWith(QLatin1String("page:")))
        QVERIFY(!m_window->parameterWindow()->tabsVisible());
    if (opens.startsWith(QLatin1String("operators:")))
        QVERIFY(m_window->operatorsWindow()->findChild<QTabWidget *>(QStringLiteral("PageRight"))->tabBar()->isHidden());
}

void TestUiMainWindow::nobodyLoggedIn()
{
    OperatorSession::instance().setCurrent(-1);
    // The entries that ask no right are exactly the five that work for nobody.
    QSet<QString> free;
    // Collects the toolbar entries that ask no right and demands that set be exactly these five
    // names. Every list item must ask a right.
    for (const Navigation::Entry &e : Navigation::toolbar()) {
        if (e.right == 0)
            free.insert(e.list);
    }
    QCOMPARE(free, (QSet<QString>{"ButtonKey", "ButtonWake", "ButtonFlash", "ToolButton2", "ButtonClose"}));
    for (const Navigation::Entry &e : Navigation::items())
        QVERIFY2(e.right > 0, qPrintable(e.text));

    // Every other entry refuses.
    int refusals = 0;
    // Each click counts one expected refusal, so the prompter must hold exactly one rights message
    // per entry and nothing else.
    for (const Navigation::Entry &e : Navigation::items()) {
        QVERIFY(NavigationDriver::click(m_window.get(), e.list, e.text));
        ++refusals;
    }
    for (const Navigation::Entry &e : Navigation::toolbar()) {
        if (e.right > 0) {
            QVERIFY(NavigationDriver::clickButton(m_window.get(), e.list));
            ++refusals;
        }
    }
    QCOMPARE(m_prompter->texts(), QStringList(refusals, QStringLiteral("没有本功能的操作权限")));
    QCOMPARE(shown(), QStringLiteral("monitor:0"));
    m_prompter->clear();

    // The five work: the login dialog (cancelled), the wake-up records, the quick-settings
    // menu, the about box, and the exit question (answered No).
    QVERIFY(NavigationDriver::clickButton(m_window.get(), QStringLiteral("ButtonKey")));
    QVERIFY(NavigationDriver::clickButton(m_window.get(), QStringLiteral("ButtonWake")));
    QVERIFY(m_window->wakeRecordWindow()->isVisible());
    // Hidden again so it does not stay open over the rest of the test.
    m_window->wakeRecordWindow()->hide();
    QString popup;
    // With popup set, the poll waits for the active popup and records the menu's object name.
    closeNext(&popup, true);
    QVERIFY(NavigationDriver::clickButton(m_window.get(), QStringLiteral("ButtonFlash")));
    QCOMPARE(popup, QStringLiteral("pom_flash"));
    QString modal;
    closeNext(&modal);
    QVERIFY(NavigationDriver::clickButton(m_window.get(), QStringLiteral("ToolButton2")));
    QCOMPARE(modal, QStringLiteral("TfrmUabout"));
    QCOMPARE(main()->aboutBox()->windowTitle(), QStringLiteral("关于系统..."));
    // "No" to the exit question must keep the main window open.
    m_prompter->answer(false);
    QVERIFY(NavigationDriver::clickButton(m_window.get(), QStringLiteral("ButtonClose")));
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("确认要中止当前操作，退出系统？")});
    QVERIFY(m_window->isVisible());
}

// The monitor's page 3 is reached both by the list item and by the toolbar button. pageResult
// shows only on the overview (page 0), and Panel3 names the two ways differently.
void TestUiMainWindow::talkMonitorTwoWays()
{
    OperatorSession::instance().setCurrent(0);
    QVERIFY(NavigationDriver::click(m_window.get(), QStringLiteral("fclblist_Miramon"), QStringLiteral("动态监控")));
    QCOMPARE(shown(), QStringLiteral("monitor:3"));
    QVERIFY(!m_window->monitorWindow()->pageResult()->isVisible());
    QCOMPARE(main()->panel(3)->text(), QStringLiteral("动态监控"));

    QVERIFY(NavigationDriver::clickButton(m_window.get(), QStringLiteral("ButtonMon")));
    QCOMPARE(shown(), QStringLiteral("monitor:0"));
    QVERIFY(m_window->monitorWindow()->pageResult()->isVisible());

    QVERIFY(NavigationDriver::clickButton(m_window.get(), QStringLiteral("ButtonTalkMon")));
    QCOMPARE(shown(), QStringLiteral("monitor:3"));
    QVERIFY(!m_window->monitorWindow()->pageResult()->isVisible());
    QCOMPARE(main()->panel(3)->text(), QStringLiteral("静态监控"));
}

void TestUiMainWindow::tariffPageReadOnlyWithout76()
{
    auto *tariffs = qobject_cast<TariffPage *>(m_window->parameterWindow()->page(10));
    QVERIFY(tariffs);
    // Right 36 opens the tariff page, and without 76 the page is read-only.
    loginWithOnly(36);
    QVERIFY(NavigationDriver::click(m_window.get(), QStringLiteral("fclblist_Feediscount"), QStringLiteral("主机费率")));
    QCOMPARE(shown(), QStringLiteral("page:10:TabSheet1"));
    QVERIFY(tariffs->isReadOnly());

    // The page decides at each opening.
    grant(76);
    QVERIFY(NavigationDriver::click(m_window.get(), QStringLiteral("fclblist_Feediscount"), QStringLiteral("主机费率")));
    QVERIFY(!tariffs->isReadOnly());
    QVERIFY(m_prompter->texts().isEmpty());
}

void TestUiMainWindow::extensionPageWithoutTabs()
{
    OperatorSession::instance().setCurrent(0);
    TfrmUMirapara *parameters = m_window->parameterWindow();
    for (const QString &how : {QStringLiteral("item"), QStringLiteral("button")}) {
        // Tabs are forced visible before each round, so hiding them must come from the opening
        // itself, by item and by button alike.
        parameters->setTabsVisible(true);
        QVERIFY(how == QLatin1String("item")
                    ? NavigationDriver::click(m_window.get(), QStringLiteral("fclblist_Mirapara"), QStringLiteral("分机参数"))
                    : NavigationDriver::clickButton(m_window.get(), QStringLiteral("ButtonPara")));
        QCOMPARE(shown(), QStringLiteral("page:0:TabExt"));
        QVERIFY2(!parameters->tabsVisible(), qPrintable(how));
        QVERIFY(parameters->pageOption()->tabBar()->isHidden());
    }
}

void TestUiMainWindow::placeholders()
{
    OperatorSession::instance().setCurrent(0);
    // A page nobody has built yet (page 9, which no item opens): its title and the notice.
    TfrmUMirapara *parameters = m_window->parameterWindow();
    // Page 9 holds a placeholder titled 等级定义, and no item in the parameter list leads to it.
    auto *grades = qobject_cast<PlaceholderPage *>(parameters->page(9));
    QVERIFY(grades);
    QCOMPARE(grades->title(), QStringLiteral("等级定义"));
    QVERIFY(NavigationDriver::item(m_window.get(), QStringLiteral("fclblist_Mirapara"), QStringLiteral("等级定义")) == nullptr);
    QVERIFY(grades->findChild<QLabel *>()->text().contains(QStringLiteral("本功能尚未提供")));

    // An item whose page is not built: the placeholder shows, the item passes the gate and
    // names itself in Panel3 as any other (the page of 字头参数 stands in for one here).
    parameters->setPage(4, new PlaceholderPage(QStringLiteral("字头参数")));
    main()->panel(3)->setText(QStringLiteral("before"));
    QVERIFY(NavigationDriver::click(m_window.get(), QStringLiteral("fclblist_Mirapara"), QStringLiteral("字头参数")));
    auto *unbuilt = qobject_cast<PlaceholderPage *>(parameters->page(4));
    QVERIFY(unbuilt);
    QVERIFY(unbuilt->isVisible());
    QCOMPARE(shown(), QStringLiteral("page:4:PlaceholderPage"));
    QVERIFY(unbuilt->findChild<QLabel *>()->text().contains(QStringLiteral("本功能尚未提供")));
    QCOMPARE(main()->panel(3)->text(), QStringLiteral("字头参数"));
    QVERIFY(m_prompter->texts().isEmpty());
}

void TestUiMainWindow::quickSettings()
{
    // The quick settings of pom_flash ask through the extension family, each with its own
    // input dialog (cancelled here).
    OperatorSession::instance().setCurrent(0);
    auto *flash = m_window->findChild<QToolButton *>(QStringLiteral("ButtonFlash"));
    // Each trigger is preceded by its own cancelInput, so each of the two input dialogs is
    // answered with cancel. The prompter must then hold two input records with their captions.
    m_prompter->cancelInput();
    flash->menu()->findChild<QAction *>(QStringLiteral("N1231"))->trigger();
    m_prompter->cancelInput();
    flash->menu()->findChild<QAction *>(QStringLiteral("N321311"))->trigger();
    QCOMPARE(m_prompter->shown().size(), 2);
    QVERIFY(m_prompter->shown().at(0).isInput && m_prompter->shown().at(1).isInput);
    QCOMPARE(m_prompter->shown().at(0).caption, QStringLiteral("分机等级快速设定"));
    QCOMPARE(m_prompter->shown().at(1).caption, QStringLiteral("分机叫醒快速设定"));
}

void TestUiMainWindow::windowsReached_data()
{
    // How the window is reached from the main window, and what shows.
    QTest::addColumn<QString>("path");
    // path is a space-separated list of steps. "list/item" clicks a navigation item, a PanelComm
    // name is double-clicked, a toolbar button name is clicked, and anything else is a push button
    // in the displayed widget, optionally "SubPage>Button". Example: "fclblist_Mirapara/中继参数
    // TabTrkGroup>Button3" opens 中继参数, then clicks Button3 inside TabTrkGroup.
    QTest::addColumn<QString>("window");
    QTest::newRow("extension batch") << "fclblist_Mirapara/分机参数 ButtonExtSetAll" << "TfrmUExtParaEditSetBatch";
    QTest::newRow("trunk batch") << "fclblist_Mirapara/中继参数 Button2" << "TfrmUTrkParaEditSetBatch";
    QTest::newRow("account batch") << "fclblist_Mirapara/帐号参数 ButtonAccSetAll" << "TfrmUAccParaEditSetBatch";
    QTest::newRow("trunk-group batch") << "fclblist_Mirapara/中继参数 TabTrkGroup>Button3" << "TfrmUTrkGruParaEditSetBatch";
    QTest::newRow("wake-up records") << "ButtonWake" << "TfrmUWakeRecord";
    QTest::newRow("signalling monitor") << "PanelComm0" << "TfrmUmsgShow";
}

void TestUiMainWindow::windowsReached()
{
    QFETCH(QString, path);
    QFETCH(QString, window);
    OperatorSession::instance().setCurrent(0);
    // Batch windows open only while the link stands.
    m_core->link().setState(LinkState::Connected);
    const QStringList steps = path.split(QLatin1Char(' '));
    for (const QString &step : steps) {
        if (step.contains(QLatin1Char('/'))) {
            const QStringList parts = step.split(QLatin1Char('/'));
            QVERIFY(NavigationDriver::click(m_window.get(), parts[0], parts[1]));
        } else if (step.startsWith(QLatin1String("PanelComm"))) {
            QTest::mouseDClick(m_window->findChild<QFrame *>(step), Qt::LeftButton);
        } else if (auto *button = m_window->findChild<QToolButton *>(step)) {
            button->click();
        } else {
            // "Page>Button": the button on that sub-page of the window shown.
            QWidget *within = main()->displayWidget();
            QString name = step;
            // Only a '>' after the first character splits the step; otherwise the whole step is
            // the button name.
            if (const qsizetype at = step.indexOf(QLatin1Char('>')); at > 0) {
                within = within->findChild<QWidget *>(step.left(at));
                QVERIFY2(within, qPrintable(step));
                name = step.mid(at + 1);
            }
            auto *push = within->findChild<QPushButton *>(name);
            QVERIFY2(push, qPrintable(step));
            push->click();
        }
    }
    QVERIFY(m_prompter->texts().isEmpty());
    QWidget *opened = nullptr;
    // Any visible top-level widget with the expected object name counts; if several match, the
    // last one found is closed.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == window && top->isVisible())
            opened = top;
    }
    QVERIFY2(opened, qPrintable(window));
    opened->close();
    // Restores the link state set at the start, so no later step in this test sees a connected
    // link.
    m_core->link().setState(LinkState::NotConnected);
}

void TestUiMainWindow::backToTheOverview()
{
    // A login, even of the same operator, returns to the combined view with the parameter
    // window hidden.
    OperatorSession::instance().setCurrent(0);
    QVERIFY(NavigationDriver::click(m_window.get(), QStringLiteral("fclblist_Mirapara"), QStringLiteral("分机参数")));
    QCOMPARE(shown(), QStringLiteral("page:0:TabExt"));
    // announceLogin for the operator already current still resets the display.
    OperatorSession::instance().announceLogin(0);
    QCOMPARE(shown(), QStringLiteral("monitor:0"));
    QVERIFY(m_window->parameterWindow()->isHidden());
    QCOMPARE(main()->panel(3)->text(), QStringLiteral("综合监控"));

    // So does the return to the default operator (a double click on Panel1).
    QVERIFY(NavigationDriver::click(m_window.get(), QStringLiteral("Tlist_xtgl"), QStringLiteral("权限设置")));
    QVERIFY(NavigationDriver::click(m_window.get(), QStringLiteral("fclblist_Mirapara"), QStringLiteral("综合参数")));
    QCOMPARE(shown(), QStringLiteral("page:3:TabSys"));
    // A double click on Panel1 changes the current operator away from slot 0. Both the parameter
    // and the operators windows must then be hidden.
    QTest::mouseDClick(main()->panel(1), Qt::LeftButton);
    QVERIFY(OperatorSession::instance().current() != 0);
    QCOMPARE(shown(), QStringLiteral("monitor:0"));
    QVERIFY(m_window->parameterWindow()->isHidden());
    QVERIFY(m_window->operatorsWindow()->isHidden());
    QCOMPARE(main()->panel(3)->text(), QStringLiteral("综合监控"));
}

void TestUiMainWindow::statusBar()
{
    // Panel0 holds the host name cut to its first 50 characters.
    QCOMPARE(main()->panel(0)->text(), QHostInfo::localHostName().left(50));
    QVERIFY(main()->panel(0)->text().size() <= 50);
    QCOMPARE(main()->panel(1)->text(), OperatorSession::instance().statusText());
    OperatorSession::instance().setCurrent(-1);
    QCOMPARE(main()->panel(1)->text(), QStringLiteral("未登录"));
    OperatorSession::instance().setCurrent(1);
    QCOMPARE(main()->panel(1)->text(), QStringLiteral("管理员"));
    // clockTick is called directly, so Panel2 holds a time without waiting for the timer. The text
    // must parse in exactly the given format.
    main()->clockTick();
    QVERIFY(QDateTime::fromString(main()->panel(2)->text(), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
    QCOMPARE(main()->panel(4)->text(), m_core->link().statusText());
    QCOMPARE(main()->panel(5)->text(), TfrmUabout::version());

    // Panel4 stands out while the link is lost, and only then.
    QVERIFY(!main()->panel(4)->property("lost").toBool());
    m_core->link().setState(LinkState::Lost);
    QVERIFY(main()->panel(4)->property("lost").toBool());
    QVERIFY(main()->panel(4)->styleSheet().contains(QStringLiteral("background")));
    m_core->link().setState(LinkState::Connected);
    QVERIFY(!main()->panel(4)->property("lost").toBool());
    QVERIFY(main()->panel(4)->styleSheet().isEmpty());
}

void TestUiMainWindow::indicatorsFollowTheLink()
{
    auto fake = std::make_unique<FakeTransport>(Transport::Kind::Serial);
    FakeTransport *transport = fake.get();
    // The fake transport stays owned by the link; the raw pointer is kept only to feed it input.
    m_core->link().setConnection(std::move(fake), 1, QString());
    m_core->link().openLink();
    // Picture 2 is shown after opening and before the handshake, the same picture as after a loss.
    QCOMPARE(main()->linkPicture(), 2);

    // The handshake answer brings the link up; the clock then blinks the indicator.
    transport->receiveText(QStringLiteral("CC0901\r"));
    QCOMPARE(m_core->link().state(), LinkState::Connected);
    // Receiving sets the receive lamp busy, and the next indicatorTick clears it.
    QVERIFY(main()->receiveBusy());
    main()->indicatorTick();
    QVERIFY(!main()->receiveBusy());
    QList<int> pictures;
    for (int i = 0; i < 4; ++i) {
        m_core->link().clockTimerTick();
        pictures << main()->linkPicture();
    }
    // Four clock ticks must produce both pictures 0 and 1. Set equality accepts them in any order,
    // and the label's "picture" property must match the last one.
    QCOMPARE(QSet<int>(pictures.begin(), pictures.end()), (QSet<int>{0, 1}));
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("ImageLink"))->property("picture").toInt(), pictures.last());

    // Sending lights the send lamp until the hold runs out.
    m_core->link().sendCommand(QStringLiteral("09*01"));
    // Drives the send timer by hand until it stops, so the command goes out without real waiting.
    while (m_core->link().sender().sendTimer().isActive())
        m_core->link().sendTimerTick();
    QVERIFY(main()->sendBusy());
    main()->indicatorTick();
    QVERIFY(!main()->sendBusy());

    // A lost link: off.
    m_core->link().watchdogExpired();
    QCOMPARE(main()->linkPicture(), 2);
}

void TestUiMainWindow::signallingMonitorFromTheIndicator()
{
    auto *frame = m_window->findChild<QFrame *>(QStringLiteral("PanelComm0"));
    TfrmUmsgShow *monitor = main()->signallingMonitor();
    OperatorSession::instance().setCurrent(-1);
    // With nobody logged in, the double click neither shows the monitor nor attaches it. Under
    // slot 2 it does both, and closing detaches it.
    QTest::mouseDClick(frame, Qt::LeftButton);
    QVERIFY(!monitor->isVisible());
    QVERIFY(!monitor->monitor().isAttached());

    OperatorSession::instance().setCurrent(2);
    QTest::mouseDClick(frame, Qt::LeftButton);
    QVERIFY(monitor->isVisible());
    QVERIFY(monitor->monitor().isAttached());
    QCOMPARE(monitor->windowTitle(), QStringLiteral("信令监控"));
    QVERIFY(monitor->windowFlags() & Qt::WindowStaysOnTopHint);
    monitor->close();
    QVERIFY(!monitor->monitor().isAttached());
}

void TestUiMainWindow::webViewRunsBesideTheWindows()
{
    // Off until [Web] names a port; the 网页访问 page's save starts it with the windows open.
    QVERIFY(!m_core->web().running());
    quint16 port = 0;
    {
        // Listening on port 0 gets a free port from the system. The probe closes at the end of
        // this block, leaving the port for the web server.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    // Saving a port under [Web] and restarting starts the server. Saving a null port later makes
    // restartWeb return false and stops it.
    QVERIFY(m_core->settings().save(QStringLiteral("Web"), {{QStringLiteral("Port"), port}}));
    QVERIFY2(m_core->restartWeb(), qPrintable(m_core->web().lastError()));
    QCOMPARE(m_core->web().port(), port);
    // Answered while this (the window's) thread blocks: the server has a thread of its own.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(socket.waitForConnected(10000));
    socket.write("GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    // Reads until the server closes the connection ("Connection: close") or 10 s pass without
    // data, then takes whatever is left.
    while (socket.waitForReadyRead(10000))
        answer += socket.readAll();
    answer += socket.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.left(200).constData());
    QVERIFY(answer.contains("name=\"password\""));
    // Turned off again.
    QVERIFY(m_core->settings().save(QStringLiteral("Web"), {{QStringLiteral("Port"), QVariant()}}));
    QVERIFY(!m_core->restartWeb());
    QVERIFY(!m_core->web().running());
}

void TestUiMainWindow::signallingMonitorClosesAtLogout()
{
    TfrmUmsgShow *monitor = main()->signallingMonitor();
    OperatorSession::instance().setCurrent(2);
    main()->openSignallingMonitor();
    QVERIFY(monitor->isVisible());
    monitor->monitor().monitorLine(QStringLiteral("CC 09 01"));
    const QStringList logged = monitor->monitor().lines();
    // monitorLine stores the line plus a separator, so one call gives two lines.
    QCOMPARE(logged.size(), 2); // the line and its separator

    // Nobody logged in any more: the monitor closes and stops listening.
    OperatorSession::instance().setCurrent(-1);
    QVERIFY(!monitor->isVisible());
    QVERIFY(!monitor->monitor().isAttached());
    QCOMPARE(monitor->monitor().lines(), logged);

    // The next operator opens it again with its log as it was.
    OperatorSession::instance().setCurrent(1);
    main()->openSignallingMonitor();
    QVERIFY(monitor->isVisible());
    QCOMPARE(monitor->monitor().lines(), logged);
    // Another operator taking over does not close it.
    OperatorSession::instance().setCurrent(2);
    QVERIFY(monitor->isVisible());
    monitor->close();
}

QTEST_MAIN(TestUiMainWindow)
#include "tst_ui_mainwindow.moc"
