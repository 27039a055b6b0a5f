#pragma once

#include "app/AppOptions.h"
#include "billing/BillWriter.h"
#include "billing/CallRecordIntake.h"
#include "billing/DepositSink.h"
#include "billing/charges/ChargeManager.h"
#include "billing/discounts/ChargeTableFamily.h"
#include "billing/tariffs/DestinationFamily.h"
#include "billing/tariffs/TariffFamily.h"
#include "central/CentralService.h"
#include "core/DataStores.h"
#include "core/KelvanSettings.h"
#include "core/NoticeBoard.h"
#include "core/ProgramPaths.h"
#include "link/ExchangeLink.h"
#include "link/LinkSettings.h"
#include "link/RelayOutput.h"
#include "params/accounts/AccountFamily.h"
#include "params/batch/BatchSession.h"
#include "app/LedgerRoomTracker.h"
#include "params/batch/WriteLedger.h"
#include "monitor/LiveMonitor.h"
#include "params/extensions/ExtensionFamily.h"
#include "params/night/NightFamily.h"
#include "params/routing/RoutingFamily.h"
#include "params/prefixes/PrefixFamily.h"
#include "params/system/SystemFamily.h"
#include "params/trunks/TrunkFamily.h"
#include "rooms/RoomDesk.h"
#include "web/WebService.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class DemoSimulator;
class StoreService;
class QTemporaryDir;

// Everything of the program that is not a window: the program folder, the two databases,
// the operators, the parameter families, the link and the call-record intake. The windows
// and --headless both run on one AppCore.
class AppCore : public QObject
{
    Q_OBJECT
public:
    explicit AppCore(const AppOptions &options, QObject *parent = nullptr);
    ~AppCore() override;

    // The loading sequence: restore missing files from the templates, open both databases,
    // log in the default operator, load every parameter family from its table, then read
    // the link settings and open the link and the relay. Returns the failure that ends the
    // program; failureDetail() explains it for the log.
    StartupFailure initMain();
    QString failureDetail() const { return m_failureDetail; }

    // The exit sequence after the operator confirmed it: the link goes to "not connected",
    // timers stop, the ports close, the databases close. Safe to call twice.
    void shutdown();

    // Builds a new transport from the link settings and opens the link again (start-up and
    // "保存时同时重新联机").
    void reopenLink();
    // Opens the relay output again by the relay settings, with the bound of its backlog
    // from Kelvan.ini.
    void reopenRelay();
    // [Relay] BacklogKB of Kelvan.ini in bytes: the relay's queue and its transport's
    // unsent bytes together (default 4 MB, 1 KB to 1 GB).
    static qint64 relayBacklogLimit(const KelvanSettings &settings);
    // The notice while the relay drops records, total being the count since the start.
    static QString relayDroppedNotice(qint64 total)
    {
        return QStringLiteral("转发设备未接收话单，已丢弃%1条转发话单").arg(total);
    }

    const AppOptions &options() const { return m_options; }
    const ProgramPaths &paths() const { return m_paths; }
    // The program's own settings, Kelvan.ini in the program folder.
    KelvanSettings &settings() { return m_settings; }
    // The notices the status bar's notice area shows.
    NoticeBoard &notices() { return m_notices; }
    LinkSettings &linkSettings() { return m_linkSettings; }
    ExchangeLink &link() { return m_link; }
    RelayOutput &relay() { return m_relay; }
    CallRecordIntake &intake() { return m_intake; }
    // The one writer of Bill.db (call records, and jobs such as settlement).
    BillWriter &billWriter() { return m_writer; }
    // For measurements only: where the writer runs (before initMain()).
    void setBillWriterThreading(BillWriter::Threading threading) { m_writerThreading = threading; }
    SystemFamily &system() { return m_system; }
    ExtensionFamily &extensions() { return m_extensions; }
    ChargeManager &charges() { return m_charges; }
    AccountFamily &accounts() { return m_accounts; }
    TrunkFamily &trunks() { return m_trunks; }
    TariffFamily &tariffs() { return m_tariffs; }
    DestinationFamily &destinations() { return m_destinations; }
    ChargeTableFamily &periods() { return m_periods; }
    ChargeTableFamily &grades() { return m_grades; }
    LiveMonitor &monitor() { return m_monitor; }
    PrefixFamily &prefixes() { return m_prefixes; }
    NightFamily &night() { return m_night; }
    RoutingFamily &routing() { return m_routing; }
    BatchSession &batch() { return m_batch; }
    // What was sent to the exchange and not yet answered.
    WriteLedger &ledger() { return m_ledger; }
    // The notice key of unconfirmed and refused writes.
    static QString unconfirmedNoticeKey() { return QStringLiteral("unconfirmed"); }
    // The front desk's rooms (check-in, check-out, the room board).
    RoomDesk &rooms() { return m_rooms; }
    // Backups, the archive, the watch on disk space and on Bill.db's log.
    StoreService &store() { return *m_store; }
    // The web view ([Web] of Kelvan.ini, --web-port).
    WebService &web() { return m_web; }
    // Starts the web view again by the settings (the settings page after a save); false,
    // with the reason in web().lastError(), when it is off or refused.
    bool restartWeb();
    // Shipping Bill.db's changes to the group's central store ([Central] of Kelvan.ini).
    CentralService &central() { return *m_central; }

Q_SIGNALS:
    // A step of the loading sequence begins (for the splash).
    void loadingStep(const QString &text);

private:
    struct LoadStep
    {
        QString text;
        std::function<bool()> run; // false: the program cannot go on (F6)
    };
    std::vector<LoadStep> familySteps();
    bool startDemoExchange();
    void connectHeadlessLog();
    void startMonitor();
    void startRooms();
    void connectNotices();
    void connectLedger();
    void showRefusals();
    void startWeb();
    void feedWebStatus();

    // The deposits that call records report go to the family that owns the row, so that
    // table, model and grid stay in step.
    class FamilyDeposits : public DepositSink
    {
    public:
        explicit FamilyDeposits(AppCore &core) : m_core(core) {}
        void setExtensionBalance(int physical, const QString &text) override;
        void setAccountBalance(int index, const QString &text) override;
        int extensionCapacity() const override { return TableDepositSink::ExtensionRows; }
        int accountCapacity() const override { return TableDepositSink::AccountRows; }

    private:
        AppCore &m_core;
        TableDepositSink m_table;
    };

    AppOptions m_options;
    std::unique_ptr<QTemporaryDir> m_demoHome;
    ProgramPaths m_paths;
    KelvanSettings m_settings;
    NoticeBoard m_notices;
    QString m_failureDetail;
    bool m_storesOpen = false;
    bool m_writerStarted = false;

    LinkSettings m_linkSettings;
    ExchangeLink m_link;
    WriteLedger m_ledger;
    BatchSession m_batch;
    QStringList m_refusals; // refusals of single writes not shown yet
    RelayOutput m_relay;
    SystemFamily m_system;
    ExtensionFamily m_extensions;
    AccountFamily m_accounts;
    TrunkFamily m_trunks;
    TariffFamily m_tariffs;
    DestinationFamily m_destinations;
    ChargeTableFamily m_periods{ChargeLayout::periods()};
    ChargeTableFamily m_grades{ChargeLayout::grades()};
    PrefixFamily m_prefixes;
    NightFamily m_night;
    RoutingFamily m_routing;
    FamilyDeposits m_deposits{*this};
    BillWriter m_writer;
    BillWriter::Threading m_writerThreading = BillWriter::Threading::OwnThread;
    CallRecordIntake m_intake{&m_writer, &m_deposits};
    ChargeManager m_charges;
    LiveMonitor m_monitor;
    LedgerRoomTracker m_roomTracker{m_ledger}; // before the desk that uses it
    RoomDesk m_rooms;
    std::unique_ptr<StoreService> m_store;
    WebService m_web;
    std::unique_ptr<CentralService> m_central;
    std::unique_ptr<DemoSimulator> m_demo;
};
