/*
 * Builds the outer window: first the inner main window, then every working window, which are
 * handed over together in one WorkingWindows set. The order matters, because the display area
 * comes from the inner window and must exist before any window is parented to it. setWindows()
 * comes last, once every field is filled. Closing asks for confirmation once; after a yes the core
 * is shut down and later close events pass without a question.
 */
#include "ui/TfrmUmain.h"

#include "app/AppCore.h"
#include "billing/RawRecordPage.h"
#include "billing/charges/TfrmUMiraBillResult.h"
#include "billing/discounts/ChargeTablePage.h"
#include "billing/tariffs/DestinationPage.h"
#include "billing/tariffs/TariffPage.h"
#include "central/CentralPage.h"
#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "operators/TfrmUMiraRight.h"
#include "monitor/TfrmUMiraMonPc.h"
#include "monitor/TfrmUWakeRecord.h"
#include "rooms/RoomsPage.h"
#include "params/TfrmUMirapara.h"
#include "params/accounts/AccountsPage.h"
#include "params/trunks/TrunksPage.h"
#include "params/night/NightServicePage.h"
#include "params/prefixes/PrefixesPage.h"
#include "params/routing/RoutingPage.h"
#include "store/BackupPage.h"
#include "store/StoreService.h"
#include "ui/TfrmUOroMain.h"
#include "web/WebAccessPage.h"

#include <QCloseEvent>

namespace {
// Page numbers of the parameter window.
constexpr int AccountPage = 1;
// Numbers 3 and 9 have no constant, so those pages keep their placeholders.
constexpr int TrunkPage = 2;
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

    m_main = new TfrmUOroMain(m_core, this);
    setCentralWidget(m_main);
    QWidget *display = m_main->displayArea();

    // The parameter window: each family puts its page at its number; the numbers nobody
    // fills keep their placeholders.
    m_parameters = new TfrmUMirapara(display);
    // The system and extension pages come in through their own call rather than by page number.
    m_parameters->addSystemAndExtensionPages(&m_core.system(), &m_core.extensions());
    m_parameters->setPage(AccountPage, new AccountsPage(&m_core.accounts()));
    auto *trunks = new TrunksPage(&m_core.trunks());
    // The routing pages are attached to the trunk page before that page is placed at its number.
    addRoutingPages(trunks, &m_core.routing());
    m_parameters->setPage(TrunkPage, trunks);
    m_parameters->setPage(PrefixPage, new PrefixesPage(&m_core.prefixes()));
    m_parameters->setPage(NightPage, new NightServicePage(&m_core.night()));
    m_parameters->setPage(VirtualRoutesPage, new VirtualRoutePage(&m_core.routing()));
    auto *rawRecords = new RawRecordPage(m_parameters);
    // This page is parented to the parameter window and passes its own window title as the page
    // text; the other pages take no title here.
    m_parameters->setPage(RawRecordsPage, rawRecords, rawRecords->windowTitle());
    m_parameters->setPage(GradesPage, new ChargeTablePage(&m_core.grades(), ChargeTablePage::gradeNames()));
    m_parameters->setPage(PeriodsPage, new ChargeTablePage(&m_core.periods(), ChargeTablePage::periodNames()));
    m_parameters->setPage(TariffsPage, new TariffPage(&m_core.tariffs()));
    m_parameters->setPage(DestinationsPage, new DestinationPage(&m_core.destinations()));

    m_operators = new TfrmUMiraRight(m_core.options().rightsEditable, display);
    m_monitor = new TfrmUMiraMonPc(m_core.monitor(), display);
    // Unlike the other working windows, the wake-up record is parented to this outer window, not
    // the display area.
    m_wakeRecord = new TfrmUWakeRecord(*m_core.monitor().wakeUps(), this);
    m_charges = new TfrmUMiraBillResult(m_core.charges(), display);
    m_rooms = new RoomsPage(m_core.rooms(), display);

    WorkingWindows windows;
    windows.monitor = m_monitor;
    windows.parameters = m_parameters;
    windows.operators = m_operators;
    windows.wakeRecord = m_wakeRecord;
    windows.charges = m_charges;
    windows.rooms = m_rooms;
    windows.backup = new BackupPage(m_core.store(), display);
    // The lambda captures this, so the page's restart request reaches the core through this
    // window.
    windows.web = new WebAccessPage(m_core.settings(), m_core.web(), [this] { return m_core.restartWeb(); }, display);
    windows.central = new CentralPage(&m_core.central(), &m_core.settings(), display);
    // The live monitor's combined view is what the program shows at start.
    m_main->setWindows(windows);
}

TfrmUmain::~TfrmUmain() = default;

void TfrmUmain::bringToFront()
{
    // A minimized window is restored first, so it comes up at its normal size before it is raised
    // and activated.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TfrmUmain::closeEvent(QCloseEvent *event)
{
    // m_closing makes the question appear only once: any close event after a confirmed one is
    // accepted directly, without a second shutdown.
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
