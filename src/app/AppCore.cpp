#include "app/AppCore.h"

#include "app/DemoSimulator.h"
#include "app/RoomWebBoard.h"
#include "billing/charges/ChangeLog.h"
#include "core/Database.h"
#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "operators/AddedRights.h"
#include "operators/Operators.h"
#include "core/TextHelpers.h"
#include "link/TransportFactory.h"
#include "store/StoreService.h"
#include "web/WebAuth.h"

#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace {

void logLine(const QString &text)
{
    std::fprintf(stderr, "kelvan: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

} // namespace

AppCore::AppCore(const AppOptions &options, QObject *parent)
    : QObject(parent), m_options(options)
{
    QString home = options.home;
    if (options.demo && home.isEmpty() && qEnvironmentVariableIsEmpty("KELVAN_HOME")) {
        // The demo never touches a real installation: it runs in a folder of its own.
        m_demoHome = std::make_unique<QTemporaryDir>();
        home = m_demoHome->path();
    }
    m_paths = ProgramPaths::resolve(home);
    m_settings.setFilePath(m_paths.kelvanIni());
    m_charges.setPaths(m_paths);
    m_charges.setTodayCounters(&m_intake.todayCounters());
    m_charges.setBillWriter(&m_writer);
    m_store = std::make_unique<StoreService>(m_paths, &m_settings, &m_notices, &m_writer);
    m_central = std::make_unique<CentralService>(m_paths, &m_settings, &m_notices, &m_writer);
}

AppCore::~AppCore()
{
    shutdown();
}

void AppCore::FamilyDeposits::setExtensionBalance(int physical, const QString &text)
{
    // The model keeps the rows it shows; an extension beyond the equipped ones still has
    // its table row.
    if (!m_core.m_extensions.model()->setBalance(physical, text))
        m_table.setExtensionBalance(physical, text);
}

void AppCore::FamilyDeposits::setAccountBalance(int index, const QString &text)
{
    // As for extensions: an account beyond the ones in use still has its table row.
    if (!m_core.m_accounts.model()->setBalance(index, text))
        m_table.setAccountBalance(index, text);
}

std::vector<AppCore::LoadStep> AppCore::familySteps()
{
    // One step per parameter family, in the order the families depend on each other:
    // system parameters first (they size the others), then night service, discount
    // periods, deposit grades, routes, trunk groups, prefixes, extensions, trunks and
    // accounts. A family that is not built yet has no step.
    return {
        {QStringLiteral("正在读取综合参数…"), [this] { return m_system.load(); }},
        {QStringLiteral("正在读取夜服时段…"), [this] { return m_night.load(); }},
        {QStringLiteral("正在读取折价时段…"), [this] { return m_periods.load(); }},
        {QStringLiteral("正在读取押金策略…"), [this] { return m_grades.load(); }},
        {QStringLiteral("正在读取路由参数…"), [this] { return m_routing.load(); }},
        // A prefix table that cannot be read leaves its class empty; the others load.
        {QStringLiteral("正在读取字头参数…"), [this] { m_prefixes.load(); return true; }},
        {QStringLiteral("正在读取分机参数…"),
         [this] {
             m_extensions.setSystemParameters(m_system.model());
             m_system.setExtensionDirectory(m_extensions.model());
             return m_extensions.load();
         }},
        {QStringLiteral("正在读取中继参数…"),
         [this] {
             m_trunks.setSystemParameters(m_system.model());
             m_trunks.setExtensions(m_extensions.model());
             m_trunks.model()->setBoardSource([this](int group) { return m_routing.officeCode(group); });
             return m_trunks.load();
         }},
        {QStringLiteral("正在读取帐号参数…"),
         [this] {
             m_accounts.setSystemParameters(m_system.model());
             m_accounts.setExtensions(m_extensions.model());
             return m_accounts.load();
         }},
    };
}

StartupFailure AppCore::initMain()
{
    Q_EMIT loadingStep(QStringLiteral("正在打开数据库…"));
    const StartupFailure stores = openDataStores(m_paths, &m_failureDetail);
    if (stores != StartupFailure::None) {
        closeDataStores();
        return stores;
    }
    m_storesOpen = true;
    // Rights added by later versions; without their rows those features stay closed.
    QString rightsError;
    if (!AddedRights::ensure(Db::switchDb(), &rightsError))
        logLine(QStringLiteral("cannot add the newer rights to Switch.db: %1").arg(rightsError));
    // Bill.db is written on a thread of its own, with its own connections; opening it there
    // also brings an older Bill.db up to date (CalledRaw, the day summary).
    QString writerError;
    if (!m_writer.start(m_paths.billDb(), m_paths.switchDb(), m_writerThreading, &writerError)) {
        m_failureDetail = QStringLiteral("call-record writer: %1").arg(writerError);
        return StartupFailure::F5;
    }
    m_writerStarted = true;

    // Backups, the archive and the watches; first of all the writer finishes an archive
    // chunk that a crash cut between Bill.db and its archive.
    m_store->start();
    // Shipping to the central store: the change log is made (or dropped) by the writer
    // before the link can hand over the first record.
    m_central->start();

    LoadDefaultLogin();
    m_intake.todayCounters().recount();
    // A change to stored call records committed just before the program ended may lack its
    // operation-log row: it gets one now, from what Bill.db recorded.
    {
        QString why;
        const int recovered = ChangeLog::recoverMissing(Db::billDb(), &why);
        if (recovered < 0)
            logLine(QStringLiteral("operation log of call-record changes not completed: %1").arg(why));
        else if (recovered > 0)
            logLine(QStringLiteral("operation log: %1 row(s) of call-record changes written afterwards").arg(recovered));
    }

    for (const LoadStep &step : familySteps()) {
        Q_EMIT loadingStep(step.text);
        if (!step.run()) {
            m_failureDetail = QStringLiteral("loading failed: %1").arg(step.text);
            return StartupFailure::F6;
        }
    }

    // The link: every family registers its messages before the first byte arrives, and
    // its commands with the write ledger.
    connectLedger();
    m_system.setLedger(&m_ledger);
    m_extensions.setLedger(&m_ledger);
    m_trunks.setLedger(&m_ledger);
    m_accounts.setLedger(&m_ledger);
    m_periods.setLedger(&m_ledger);
    m_grades.setLedger(&m_ledger);
    m_tariffs.setLedger(&m_ledger);
    m_prefixes.setLedger(&m_ledger);
    m_night.setLedger(&m_ledger);
    m_routing.setLedger(&m_ledger);
    m_system.setCommandSink(&m_link);
    m_system.registerHandlers(m_link);
    m_extensions.setCommandSink(&m_link);
    m_extensions.registerHandlers(m_link);
    m_trunks.setCommandSink(&m_link);
    m_trunks.registerHandlers(m_link);
    m_accounts.setCommandSink(&m_link);
    m_accounts.registerHandlers(m_link);
    for (ChargeTableFamily *family : {&m_periods, &m_grades}) {
        family->setCommandSink(&m_link);
        family->registerHandlers(m_link);
    }
    // The tariff messages are taken whenever they arrive; the pages read their rows again
    // when they open.
    m_tariffs.setCommandSink(&m_link);
    m_tariffs.registerHandlers(m_link);
    m_tariffs.load();
    m_destinations.load();
    m_prefixes.setCommandSink(&m_link);
    m_prefixes.registerHandlers(m_link);
    m_night.setCommandSink(&m_link);
    m_night.registerHandlers(m_link);
    m_batch.attach(&m_link);
    m_extensions.setBatchSession(&m_batch);
    m_trunks.setBatchSession(&m_batch);
    m_routing.setCommandSink(&m_link);
    m_routing.registerHandlers(m_link);
    m_routing.setBatchSession(&m_batch);
    m_accounts.setBatchSession(&m_batch);
    m_link.setCallRecordStore(&m_intake);
    connectNotices();
    startMonitor();
    startRooms();
    connect(&m_link, &ExchangeLink::clockTick, m_system.clock(), &ExchangeClock::tick, Qt::UniqueConnection);
    connect(&m_link, &ExchangeLink::socketError, this, [](const QString &text) { ShowMessage(text, AppInfo::title()); });
    connect(&m_relay, &RelayOutput::socketError, this, [](const QString &text) { ShowMessage(text, AppInfo::title()); });
    m_intake.setRelayHook([this](const QString &text) {
        if (m_relay.mode() != 0)
            m_relay.RelayRecord(text);
    });
    if (m_options.headless)
        connectHeadlessLog();

    m_linkSettings.setFilePath(m_paths.comInit());
    m_linkSettings.read();
    if (m_options.demo && !startDemoExchange())
        return StartupFailure::F6;

    Q_EMIT loadingStep(QStringLiteral("正在连接交换机…"));
    reopenLink();
    reopenRelay();
    startWeb();
    return StartupFailure::None;
}

bool AppCore::startDemoExchange()
{
    m_demo = std::make_unique<DemoSimulator>();
    const QStringList extra = {QStringLiteral("--state"), m_paths.home() + QStringLiteral("/viva-sim.json")};
    if (!m_demo->start(extra)) {
        m_failureDetail = QStringLiteral("cannot start viva-sim: %1").arg(m_demo->errorText());
        return false;
    }
    // The demo exchange is reached over loopback TCP. Only the settings in memory change:
    // the program folder's ComInit.INI keeps what the operator saved.
    TComSockConfig &link = m_linkSettings.link();
    link.mode = 1;
    link.ipAddress = m_demo->host();
    link.port = QString::number(m_demo->port());
    logLine(QStringLiteral("demo exchange viva-sim on %1:%2, program folder %3")
                .arg(m_demo->host())
                .arg(m_demo->port())
                .arg(m_paths.home()));
    return true;
}

void AppCore::connectHeadlessLog()
{
    // The status text follows the state within the same event; log both once it has.
    connect(&m_link, &ExchangeLink::linkStateChanged, this, [this](LinkState state) {
        QTimer::singleShot(0, this, [this, state] {
            logLine(QStringLiteral("link state %1: %2").arg(int(state)).arg(m_link.statusText()));
        });
    });
    connect(&m_intake, &CallRecordIntake::recordRejected, this, [](const QString &reason, const QString &record) {
        // The record is shown as it came, but a terminal must not act on what it holds.
        logLine(QStringLiteral("call record rejected (%1): %2").arg(reason, EscapeControls(record)));
    });
    // The relay's device takes nothing: one line when records begin to be dropped.
    connect(&m_relay, &RelayOutput::recordsDropped, this, [told = false](qint64 total) mutable {
        if (!told)
            logLine(QStringLiteral("relay backlog full: the oldest call records are dropped (%1 so far)").arg(total));
        told = true;
    });
    // One line when storing begins to fail and one when it works again, not one per record.
    connect(&m_intake, &CallRecordIntake::storeFailureChanged, this,
            [](bool failing, const QString &warning, const QString &detail) {
                logLine(failing ? QStringLiteral("call records not stored: %1 (%2)").arg(warning, detail)
                                : QStringLiteral("call records are stored again"));
            });
}

void AppCore::connectNotices()
{
    // While call records cannot be stored, or Bill.db is damaged, the most urgent notice
    // there is, with the intake's warning (which names the damage).
    const auto showStore = [this](bool failing, const QString &warning, const QString &detail) {
        if (failing)
            m_notices.post(QStringLiteral("store"), NoticeBoard::StoreRank, NoticeBoard::Level::Critical, warning,
                           detail);
        else
            m_notices.withdraw(QStringLiteral("store"));
    };
    showStore(m_intake.storeFailing(), m_intake.storeWarning(), QString());
    connect(&m_intake, &CallRecordIntake::storeFailureChanged, this, showStore);
    // The relay's device takes nothing and records are being dropped: the relay's state,
    // with the count since the start.
    connect(&m_relay, &RelayOutput::recordsDropped, this, [this](qint64 total) {
        // Below the disk notices, above plain information.
        constexpr int relayRank = (NoticeBoard::DiskRank + NoticeBoard::InfoRank) / 2;
        m_notices.post(QStringLiteral("relay"), relayRank, NoticeBoard::Level::Warning,
                       relayDroppedNotice(total), QString());
    });
}

void AppCore::connectLedger()
{
    m_ledger.attach(&m_link);
    m_ledger.setAnswerSeconds(
        m_settings.integer(QStringLiteral("Exchange"), QStringLiteral("AnswerSeconds"), WriteLedger::DefaultAnswerSeconds, 1, 600));
    m_batch.setLedger(&m_ledger);
    // Writes the exchange did not confirm or refused: one notice, "n 项设置未被交换机确认".
    const auto showCount = [this] {
        const int n = m_ledger.attentionCount();
        if (n <= 0) {
            m_notices.withdraw(unconfirmedNoticeKey());
            return;
        }
        m_notices.post(unconfirmedNoticeKey(), NoticeBoard::UnconfirmedRank, NoticeBoard::Level::Warning,
                       WriteLedger::noticeText(n), QStringLiteral("点击查看未确认的设置，可重发或忽略"));
    };
    connect(&m_ledger, &WriteLedger::changed, this, showCount);
    // A refused single write is told at once (after the message that carried it has been
    // dealt with); a batch run's refusals go to its summary and the list.
    connect(&m_ledger, &WriteLedger::refused, this, [this](quint64 id, const QString &text) {
        const auto e = m_ledger.entry(id);
        if (e && e->run > 0)
            return;
        if (m_refusals.isEmpty())
            QTimer::singleShot(0, this, &AppCore::showRefusals);
        m_refusals.append(text);
    });
}

void AppCore::showRefusals()
{
    const QStringList texts = std::exchange(m_refusals, {});
    if (texts.isEmpty())
        return;
    if (m_options.headless) {
        for (const QString &text : texts)
            logLine(text);
        return;
    }
    ShowMessage(texts.join(QLatin1Char('\n')), AppInfo::title(), Prompter::Icon::Warning);
}

void AppCore::startWeb()
{
    QString error;
    if (!WebKeys::ensureTable(Db::switchDb(), &error))
        logLine(QStringLiteral("cannot add the table of API keys to Switch.db: %1").arg(error));
    m_web.status().setVersion(AppInfo::version(), QDateTime::currentDateTime());
    // The page "客房状态" shows the room board (its snapshot is safe to copy from the web
    // view's threads).
    m_web.setRoomBoard(std::make_shared<RoomWebBoard>(m_rooms.board()));
    feedWebStatus();
    if (!WebSettings::read(m_settings, m_options.webPort).enabled())
        return;
    restartWeb();
}

bool AppCore::restartWeb()
{
    const WebSettings settings = WebSettings::read(m_settings, m_options.webPort);
    if (!settings.enabled()) {
        m_web.stop();
        m_notices.withdraw(QStringLiteral("web"));
        return false;
    }
    WebServer::Config config;
    config.settings = settings;
    config.billPath = m_paths.billDb();
    config.switchPath = m_paths.switchDb();
    config.dspFile = m_paths.dspFile();
    const WebServer::StartResult result = m_web.start(config);
    if (result.ok) {
        logLine(QStringLiteral("web view on %1").arg(result.url));
        m_notices.withdraw(QStringLiteral("web"));
        return true;
    }
    logLine(result.error);
    m_notices.post(QStringLiteral("web"), NoticeBoard::WebRank, NoticeBoard::Level::Warning,
                   QStringLiteral("网页访问未启动"), result.error);
    return false;
}

void AppCore::feedWebStatus()
{
    // The web view's threads read a snapshot; it is brought up to date here, on this thread,
    // whenever what it shows changes.
    const auto update = [this] {
        WebStatus::Section link{QStringLiteral("link"), QStringLiteral("交换机连接"), {}};
        const LinkState state = m_link.state();
        link.lines.append({QStringLiteral("状态"), m_link.statusText(),
                           state == LinkState::Connected ? 0 : (state == LinkState::Lost ? 2 : 1)});
        m_web.status().setSection(link);

        WebStatus::Section store{QStringLiteral("store"), QStringLiteral("话单存储"), {}};
        store.lines.append({QStringLiteral("状态"),
                            m_intake.storeFailing() ? CallRecordIntake::storeFailureWarning() : QStringLiteral("正常"),
                            m_intake.storeFailing() ? 2 : 0});
        m_web.status().setSection(store);

        WebStatus::Section notices{QStringLiteral("notices"), QStringLiteral("提醒"), {}};
        for (const NoticeBoard::Notice &n : m_notices.notices()) {
            const int level = n.level == NoticeBoard::Level::Critical ? 2 : (n.level == NoticeBoard::Level::Warning ? 1 : 0);
            notices.lines.append({n.text, n.detail.isEmpty() ? n.since.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : n.detail,
                                  level});
        }
        if (notices.lines.isEmpty())
            notices.lines.append({QStringLiteral("无"), QStringLiteral("没有需要处理的提醒"), 0});
        m_web.status().setSection(notices);
    };
    update();
    connect(&m_link, &ExchangeLink::linkStateChanged, this, update);
    connect(&m_link, &ExchangeLink::statusTextChanged, this, update);
    connect(&m_intake, &CallRecordIntake::storeFailureChanged, this, update);
    connect(&m_notices, &NoticeBoard::changed, this, update);
}

void AppCore::startMonitor()
{
    m_monitor.setExtensions(m_extensions.model());
    m_monitor.setTodayCounters(&m_intake.todayCounters());
    m_monitor.setCommandSink(&m_link);
    m_monitor.connectLink(m_link);
    connect(&m_intake, &CallRecordIntake::recordsStored, &m_monitor, &LiveMonitor::recordsStoredSoon,
            Qt::UniqueConnection);
    // Records settled, marked or re-classified in the call-charge window: the rolling list
    // shows them as they are now.
    connect(&m_charges, &ChargeManager::recordsSettled, &m_monitor, &LiveMonitor::reloadBill, Qt::UniqueConnection);
    // Without its list the monitor still follows the exchange; the program goes on.
    QString why;
    if (!m_monitor.open(m_paths.billDb(), &why))
        logLine(QStringLiteral("rolling list of call records not available: %1").arg(why));
}

void AppCore::startRooms()
{
    m_rooms.setExtensions(m_extensions.model());
    m_rooms.setCommandSink(&m_link);
    m_rooms.setBillWriter(&m_writer);
    m_rooms.setSettings(&m_settings);
    // The tiles show what the exchange has not confirmed for each room's extension.
    m_rooms.setTracker(&m_roomTracker);
    connect(&m_ledger, &WriteLedger::changed, &m_rooms, &RoomDesk::trackerChanged, Qt::UniqueConnection);
    if (!m_rooms.load())
        logLine(QStringLiteral("rooms not available: their tables cannot be made in Switch.db"));
    connect(&m_intake, &CallRecordIntake::recordAccepted, &m_rooms, &RoomDesk::recordStored, Qt::UniqueConnection);
    connect(&m_charges, &ChargeManager::recordsSettled, &m_rooms, &RoomDesk::recountCharges, Qt::UniqueConnection);
    // A guest's records settled at check-out: today's counters and the rolling list.
    connect(&m_rooms, &RoomDesk::recordsSettled, this, [this] {
        m_intake.todayCounters().recount();
        m_monitor.reloadBill();
    });
}

void AppCore::reopenLink()
{
    TransportFactory::LinkConnection c = TransportFactory::makeLinkConnection(m_linkSettings, &m_linkSettings);
    m_link.setConnection(std::move(c.transport), c.comNumber, c.tcpAddress);
    m_link.openLink();
}

void AppCore::reopenRelay()
{
    m_relay.setBacklogLimit(relayBacklogLimit(m_settings));
    m_relay.open(m_linkSettings);
}

qint64 AppCore::relayBacklogLimit(const KelvanSettings &settings)
{
    // [Relay] BacklogKB: what a device that does not read may keep waiting, in KB.
    return qint64(settings.integer(QStringLiteral("Relay"), QStringLiteral("BacklogKB"),
                                   int(RelayOutput::DefaultBacklogLimit / 1024), 1, 1024 * 1024))
           * 1024;
}

void AppCore::shutdown()
{
    // The web view first: no request reads while the databases close.
    m_web.stop();
    // The link: nothing more is handed over or acknowledged. Then the writer finishes
    // what it holds; what it commits still gets its deposits and relay, but is acknowledged
    // only when the exchange sends it again (as a repeated record).
    m_link.shutdown();
    m_store->stop();
    m_central->stop();
    m_writer.stop();
    // The backup at exit holds everything the writer committed.
    if (m_storesOpen && m_writerStarted) {
        const BackupRun::Outcome backup = m_store->backupAtExit();
        if (!backup.ok)
            logLine(QStringLiteral("backup at exit failed: %1").arg(backup.error));
    }
    m_writerStarted = false;
    m_relay.close();
    m_monitor.close();
    if (m_storesOpen) {
        closeDataStores();
        m_storesOpen = false;
    }
    if (m_demo) {
        m_demo->stop();
        m_demo.reset();
    }
}
