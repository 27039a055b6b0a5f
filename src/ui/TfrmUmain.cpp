#include "ui/TfrmUmain.h"

#include "app/AppCore.h"
#include "billing/RawRecordPage.h"
#include "billing/charges/TfrmUMiraBillResult.h"
#include "billing/discounts/ChargeTablePage.h"
#include "billing/tariffs/DestinationPage.h"
#include "billing/tariffs/TariffPage.h"
#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "core/GridView.h"
#include "core/LoginFlow.h"
#include "core/Operators.h"
#include "core/TfrmUMiraRight.h"
#include "link/TfrmUcomConfig.h"
#include "monitor/TfrmUMiraMonPc.h"
#include "monitor/TfrmUWakeRecord.h"
#include "params/TfrmUMirapara.h"
#include "params/accounts/AccountsPage.h"
#include "params/trunks/TrunksPage.h"
#include "params/night/NightServicePage.h"
#include "params/prefixes/PrefixesPage.h"
#include "params/routing/RoutingPage.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
// Page numbers of the parameter window.
constexpr int ExtensionPage = 0;
constexpr int AccountPage = 1;
constexpr int TrunkPage = 2;
constexpr int SystemPage = 3;
constexpr int PrefixPage = 4;
constexpr int GradesPage = 5;
constexpr int NightPage = 6;
constexpr int PeriodsPage = 7;
constexpr int VirtualRoutesPage = 8;
constexpr int TariffsPage = 10;
constexpr int DestinationsPage = 11;
constexpr int RawRecordsPage = 12;
} // namespace

TfrmUmain::TfrmUmain(AppCore &core, QWidget *parent)
    : QMainWindow(parent), m_core(core)
{
    setObjectName(QStringLiteral("TfrmUmain"));
    setWindowTitle(AppInfo::title() + QStringLiteral(" — 程控交换机管理系统"));
    resize(1100, 720);

    m_displayArea = new QWidget(this);
    m_displayArea->setObjectName(QStringLiteral("DisplayFunc"));
    auto *layout = new QVBoxLayout(m_displayArea);
    layout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(m_displayArea);

    auto *welcome = new QLabel(QStringLiteral("Kelvan 程控交换机管理系统\n\n请从菜单选择功能"), m_displayArea);
    welcome->setAlignment(Qt::AlignCenter);
    m_welcome = welcome;
    layout->addWidget(m_welcome);

    m_parameters = new TfrmUMirapara(m_displayArea);
    m_parameters->addSystemAndExtensionPages(&m_core.system(), &m_core.extensions());
    m_parameters->setPage(AccountPage, new AccountsPage(&m_core.accounts()));
    auto *trunks = new TrunksPage(&m_core.trunks());
    addRoutingPages(trunks, &m_core.routing());
    m_parameters->setPage(TrunkPage, trunks);
    m_parameters->setPage(PrefixPage, new PrefixesPage(&m_core.prefixes()));
    m_parameters->setPage(NightPage, new NightServicePage(&m_core.night()));
    m_parameters->setPage(VirtualRoutesPage, new VirtualRoutePage(&m_core.routing()));
    auto *rawRecords = new RawRecordPage(m_parameters);
    m_parameters->setPage(RawRecordsPage, rawRecords, rawRecords->windowTitle());
    m_parameters->setPage(GradesPage, new ChargeTablePage(&m_core.grades(), ChargeTablePage::gradeNames()));
    m_parameters->setPage(PeriodsPage, new ChargeTablePage(&m_core.periods(), ChargeTablePage::periodNames()));
    m_parameters->setPage(TariffsPage, new TariffPage(&m_core.tariffs()));
    m_parameters->setPage(DestinationsPage, new DestinationPage(&m_core.destinations()));
    m_parameters->hide();
    layout->addWidget(m_parameters);

    m_operators = new TfrmUMiraRight(m_core.options().rightsEditable, m_displayArea);
    m_operators->hide();
    layout->addWidget(m_operators);

    // The live monitor's combined view is what the program shows at start.
    m_monitor = new TfrmUMiraMonPc(m_core.monitor(), m_displayArea);
    layout->addWidget(m_monitor);
    m_wakeRecord = new TfrmUWakeRecord(*m_core.monitor().wakeUps(), this);

    // Status bar: operator and link.
    m_panel1 = new QLabel(this);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setMinimumWidth(120);
    m_panel1->installEventFilter(this);
    m_panel4 = new QLabel(m_core.link().statusText(), this);
    m_panel4->setObjectName(QStringLiteral("Panel4"));
    m_panel4->setMinimumWidth(260);
    statusBar()->addWidget(m_panel1);
    statusBar()->addWidget(m_panel4, 1);
    connect(&m_core.link(), &ExchangeLink::statusTextChanged, m_panel4, &QLabel::setText);

    // The store's warning stays until a batch of call records is stored again.
    m_storePanel = new QLabel(this);
    m_storePanel->setObjectName(QStringLiteral("PanelStore"));
    m_storePanel->setStyleSheet(QStringLiteral("QLabel { color: white; background: #c00000; padding: 0 6px; }"));
    statusBar()->addPermanentWidget(m_storePanel);
    const auto showStore = [this](bool failing) {
        m_storePanel->setText(failing ? CallRecordIntake::storeFailureWarning() : QString());
        m_storePanel->setVisible(failing);
    };
    showStore(m_core.intake().storeFailing());
    connect(&m_core.intake(), &CallRecordIntake::storeFailureChanged, m_storePanel,
            [showStore](bool failing) { showStore(failing); });

    auto &session = OperatorSession::instance();
    m_panel1->setText(session.current() < 0 ? OperatorTexts::notLoggedIn() : session.currentName());
    m_operator = session.current();
    // The pages were opened with the rights of the operator who opened them: whoever takes
    // over (a login, or the double click back to the default operator) starts from the
    // overview and opens them again through the gate.
    connect(&session, &OperatorSession::currentChanged, this, [this](int slot, const QString &text) {
        m_panel1->setText(text);
        if (slot != m_operator)
            setDisplayWidget(m_welcome);
        m_operator = slot;
    });
    connect(&session, &OperatorSession::loggedIn, this, [this] { setDisplayWidget(m_welcome); });

    buildMenus();
    setDisplayWidget(m_monitor);
}

TfrmUmain::~TfrmUmain() = default;

void TfrmUmain::buildMenus()
{
    QMenu *system = menu(QStringLiteral("系统(&S)"));
    QAction *login = system->addAction(QStringLiteral("系统登录(&L)"));
    login->setObjectName(QStringLiteral("ButtonKey"));
    connect(login, &QAction::triggered, this, [] { RunLogin(); });
    QAction *link = system->addAction(QStringLiteral("通信参数(&C)"));
    link->setObjectName(QStringLiteral("actionLinkSettings"));
    connect(link, &QAction::triggered, this, &TfrmUmain::openLinkSettings);
    system->addSeparator();
    QAction *rights = system->addAction(QStringLiteral("权限设置(&R)"));
    rights->setObjectName(QStringLiteral("actionRights"));
    connect(rights, &QAction::triggered, this, [this] { openOperatorsPage(TfrmUMiraRight::RightsPage, 57); });
    QAction *log = system->addAction(QStringLiteral("操作记录(&O)"));
    log->setObjectName(QStringLiteral("actionLog"));
    connect(log, &QAction::triggered, this, [this] { openOperatorsPage(TfrmUMiraRight::LogPage, 58); });
    system->addSeparator();
    QAction *quit = system->addAction(QStringLiteral("退出(&X)"));
    quit->setObjectName(QStringLiteral("actionExit"));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu *monitor = menu(QStringLiteral("系统监控(&M)"));
    QAction *combined = monitor->addAction(QStringLiteral("综合监控"));
    combined->setObjectName(QStringLiteral("actionMonitor"));
    connect(combined, &QAction::triggered, this, [this] { openMonitor(0, 9, false); });
    QAction *talk = monitor->addAction(QStringLiteral("动态监控"));
    talk->setObjectName(QStringLiteral("actionTalkMonitor"));
    connect(talk, &QAction::triggered, this, [this] { openMonitor(2, 11, true); });
    QAction *wake = monitor->addAction(QStringLiteral("叫醒记录"));
    wake->setObjectName(QStringLiteral("actionWakeRecord"));
    connect(wake, &QAction::triggered, this, [this] { m_wakeRecord->showAtTopLeft(); });

    QMenu *params = menu(QStringLiteral("主机参数(&P)"));
    QAction *sys = params->addAction(QStringLiteral("综合参数"));
    sys->setObjectName(QStringLiteral("actionSystemParameters"));
    connect(sys, &QAction::triggered, this, [this] { openParameterPage(SystemPage, 21); });
    QAction *ext = params->addAction(QStringLiteral("分机参数"));
    ext->setObjectName(QStringLiteral("actionExtensions"));
    connect(ext, &QAction::triggered, this, [this] { openParameterPage(ExtensionPage, 22); });
    QAction *acc = params->addAction(QStringLiteral("帐号参数"));
    acc->setObjectName(QStringLiteral("actionAccounts"));
    connect(acc, &QAction::triggered, this, [this] { openParameterPage(AccountPage, 23); });
    QAction *trk = params->addAction(QStringLiteral("中继参数"));
    trk->setObjectName(QStringLiteral("actionTrunks"));
    connect(trk, &QAction::triggered, this, [this] { openParameterPage(TrunkPage, 24); });
    QAction *prefixes = params->addAction(QStringLiteral("字头参数"));
    prefixes->setObjectName(QStringLiteral("actionPrefixes"));
    connect(prefixes, &QAction::triggered, this, [this] { openParameterPage(PrefixPage, 25); });
    QAction *night = params->addAction(QStringLiteral("夜服时段"));
    night->setObjectName(QStringLiteral("actionNightService"));
    connect(night, &QAction::triggered, this, [this] { openParameterPage(NightPage, 27); });
    QAction *periods = params->addAction(QStringLiteral("折价时段"));
    periods->setObjectName(QStringLiteral("actionDiscountPeriods"));
    connect(periods, &QAction::triggered, this, [this] { openParameterPage(PeriodsPage, 28); });
    // The grades page has no entry of its own in the navigation; it goes with the
    // periods (changing a grade needs right 66).
    QAction *grades = params->addAction(QStringLiteral("押金策略"));
    grades->setObjectName(QStringLiteral("actionDepositGrades"));
    connect(grades, &QAction::triggered, this, [this] { openParameterPage(GradesPage, 28); });
    QAction *virtualRoutes = params->addAction(QStringLiteral("虚拟路由"));
    virtualRoutes->setObjectName(QStringLiteral("actionVirtualRoutes"));
    connect(virtualRoutes, &QAction::triggered, this, [this] { openParameterPage(VirtualRoutesPage, 26); });
    // The quick settings (the toolbar's "快速设置" will offer them too).
    params->addSeparator();
    QAction *quickGrade = params->addAction(QStringLiteral("分机等级"));
    quickGrade->setObjectName(QStringLiteral("N1231"));
    connect(quickGrade, &QAction::triggered, this, [this] { m_core.extensions().quickGrade(); });
    QAction *quickWake = params->addAction(QStringLiteral("叫醒服务"));
    quickWake->setObjectName(QStringLiteral("N321311"));
    connect(quickWake, &QAction::triggered, this, [this] { m_core.extensions().quickWakeUp(); });

    QMenu *fees = menu(QStringLiteral("费率参数"));
    QAction *tariffs = fees->addAction(QStringLiteral("主机费率"));
    tariffs->setObjectName(QStringLiteral("actionTariffs"));
    connect(tariffs, &QAction::triggered, this, [this] {
        if (gate(36))
            OpenFeePage(TariffsPage);
    });
    QAction *destinations = fees->addAction(QStringLiteral("话单字头"));
    destinations->setObjectName(QStringLiteral("actionDestinations"));
    connect(destinations, &QAction::triggered, this, [this] {
        if (gate(37))
            OpenDestPage(DestinationsPage);
    });

    QMenu *charges = menu(QStringLiteral("话费管理(&B)"));
    QAction *chargeWindow = charges->addAction(QStringLiteral("话费管理"));
    chargeWindow->setObjectName(QStringLiteral("actionCharges"));
    connect(chargeWindow, &QAction::triggered, this, &TfrmUmain::openCharges);
    QAction *raw = charges->addAction(QStringLiteral("话单记录"));
    raw->setObjectName(QStringLiteral("actionRawRecords"));
    connect(raw, &QAction::triggered, this, [this] { openParameterPage(RawRecordsPage, 46); });
}

QMenu *TfrmUmain::menu(const QString &title)
{
    for (QAction *a : menuBar()->actions()) {
        if (a->menu() && a->text() == title)
            return a->menu();
    }
    return menuBar()->addMenu(title);
}

void TfrmUmain::setDisplayWidget(QWidget *widget)
{
    auto *layout = m_displayArea->layout();
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget *w = layout->itemAt(i)->widget(); w && w != widget)
            w->hide();
    }
    if (layout->indexOf(widget) < 0)
        layout->addWidget(widget);
    widget->show();
}

void TfrmUmain::openParameterPage(int page, int right)
{
    if (!HasRight(right)) {
        ShowNoRight();
        return;
    }
    // The extension, account and trunk grids are set up again each time their page opens.
    if (page == ExtensionPage || page == AccountPage || page == TrunkPage) {
        if (QWidget *p = m_parameters->page(page)) {
            for (GridView *grid : p->findChildren<GridView *>())
                grid->setUpAgain();
        }
    }
    // Only the opened page shows; the operator reaches the others through the menu, which
    // asks the gate for each of them.
    m_parameters->showOnlyPage(page);
    setDisplayWidget(m_parameters);
}

bool TfrmUmain::gate(int right)
{
    if (HasRight(right))
        return true;
    ShowNoRight();
    return false;
}

void TfrmUmain::OpenFeePage(int page)
{
    if (auto *tariffs = qobject_cast<TariffPage *>(m_parameters->page(page)))
        tariffs->reopen();
    m_parameters->showOnlyPage(page);
    setDisplayWidget(m_parameters);
}

void TfrmUmain::OpenDestPage(int page)
{
    if (auto *destinations = qobject_cast<DestinationPage *>(m_parameters->page(page)))
        destinations->reopen();
    m_parameters->showOnlyPage(page);
    setDisplayWidget(m_parameters);
}

void TfrmUmain::openOperatorsPage(int page, int right)
{
    if (!HasRight(right)) {
        ShowNoRight();
        return;
    }
    m_operators->setTabsVisible(false);
    m_operators->showPage(page);
    setDisplayWidget(m_operators);
}

void TfrmUmain::openCharges()
{
    if (!HasRight(46)) {
        ShowNoRight();
        return;
    }
    if (!m_charges)
        m_charges = new TfrmUMiraBillResult(m_core.charges(), m_displayArea);
    setDisplayWidget(m_charges);
    m_charges->openWindow();
}

void TfrmUmain::openMonitor(int page, int right, bool full)
{
    if (!HasRight(right)) {
        ShowNoRight();
        return;
    }
    if (full)
        m_monitor->OpenMonitorFull(page);
    else
        m_monitor->OpenMonitor(page);
    setDisplayWidget(m_monitor);
}

void TfrmUmain::openLinkSettings()
{
    if (!HasRight(51)) {
        ShowNoRight();
        return;
    }
    TfrmUcomConfig dialog(m_core.linkSettings(), this);
    connect(&dialog, &TfrmUcomConfig::reconnectRequested, &m_core, &AppCore::reopenLink);
    connect(&dialog, &TfrmUcomConfig::relayReopenRequested, &m_core, &AppCore::reopenRelay);
    dialog.exec();
}

void TfrmUmain::bringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

bool TfrmUmain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel1 && event->type() == QEvent::MouseButtonDblClick) {
        ReturnToDefaultLogin();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmUmain::closeEvent(QCloseEvent *event)
{
    if (!m_closing) {
        if (!AskYesNo(QStringLiteral("确认要中止当前操作，退出系统？"), AppInfo::title(),
                      Prompter::Icon::Information)) {
            event->ignore();
            return;
        }
        m_closing = true;
        m_core.shutdown();
    }
    event->accept();
}
