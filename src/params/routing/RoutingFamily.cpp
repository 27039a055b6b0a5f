#include "params/routing/RoutingFamily.h"

#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "operators/Operators.h"
#include "link/LinkTypes.h"
#include "params/CellMarks.h"
#include "params/ParamEdit.h"
#include "params/ParamRights.h"
#include "params/batch/BatchSession.h"
#include "params/routing/RoutingEdit.h"

using namespace RoutingCodec;

namespace {

EditRequest inputRequest(const RoutingEdit::Prompt &prompt)
{
    EditRequest r;
    r.kind = EditRequest::Kind::Input;
    r.prompt = prompt.prompt;
    r.note = prompt.note;
    r.initial = prompt.initial;
    return r;
}

} // namespace

RoutingFamily::RoutingFamily(QObject *parent)
    : QObject(parent),
      m_groups(RouteTableLayout::trkGroup()),
      m_smartRoutes(RouteTableLayout::trkRouter()),
      m_virtualRoutes(RouteTableLayout::router())
{
}

void RoutingFamily::registerHandlers(MessageRouter &router)
{
    // An item of "44" or "47" is decoded as the single message is; a field cut short,
    // as the last items of a broken line are, is dropped by the decoder.
    router.setDecoder(0x44, [this](int subCode, const QString &text) { return DecodeTrkGroupField(subCode, text, true); });
    router.setDecoder(0x45, [this](int subCode, const QString &text) { return DecodeTrkGroupField(subCode, text); });
    router.setDecoder(0x47, [this](int subCode, const QString &text) { return DecodeTrkRouterField(subCode, text, true); });
    router.setDecoder(0x48, [this](int subCode, const QString &text) { return DecodeTrkRouterField(subCode, text); });
    router.setDecoder(0x55, [this](int subCode, const QString &text) { return DecodeRouterField(subCode, text); });
    router.setDecoder(0x56, [this](int, const QString &d) { return DecodeTrkAutoWay(d); });
}

bool RoutingFamily::load()
{
    const bool groups = LoadTrkGroup();
    const bool smart = LoadTrkRouter();
    const bool virt = LoadRouter();
    const bool directions = LoadTrkAutoWay();
    return groups && smart && virt && directions;
}

namespace {

// A value the codec refused is Rejected, and is no answer for the ledger; one the table
// could not take leaves everything as it was (Ignored). A value stored is told to the
// ledger.
Decode stored(WriteLedger *ledger, int family, const std::optional<Value> &value, RouteTableModel &table, bool report)
{
    if (!value)
        return Decode::Rejected;
    if (!table.store(*value))
        return Decode::Ignored;
    if (ledger)
        ledger->answered({family, value->record, value->field, QString()}, value->text,
                         report ? Ledger::Source::Report : Ledger::Source::Answer);
    return Decode::Stored;
}

} // namespace

Decode RoutingFamily::DecodeTrkGroupField(int subCode, const QString &text, bool report)
{
    return stored(m_ledger, Ledger::TrunkGroups, decodeGroupField(subCode, text), m_groups, report);
}

Decode RoutingFamily::DecodeTrkRouterField(int subCode, const QString &text, bool report)
{
    return stored(m_ledger, Ledger::SmartRoutes, decodeSmartRouteField(subCode, text), m_smartRoutes, report);
}

Decode RoutingFamily::DecodeRouterField(int subCode, const QString &text)
{
    return stored(m_ledger, Ledger::VirtualRoutes, decodeVirtualRouteField(subCode, text), m_virtualRoutes, false);
}

void RoutingFamily::setBatchSession(BatchSession *session)
{
    m_session = session;
    if (session && session->ledger())
        setLedger(session->ledger());
}

void RoutingFamily::setLedger(WriteLedger *ledger)
{
    if (m_ledger == ledger)
        return;
    if (m_ledger)
        m_ledger->removeSource(&m_ledgerSource);
    m_ledger = ledger;
    if (ledger)
        ledger->addSource(&m_ledgerSource);
    m_groups.setLedger(ledger, Ledger::TrunkGroups);
    m_smartRoutes.setLedger(ledger, Ledger::SmartRoutes);
    m_virtualRoutes.setLedger(ledger, Ledger::VirtualRoutes);
    m_directions.setLedger(ledger);
}

Decode RoutingFamily::DecodeTrkAutoWay(const QString &d)
{
    // The directions' model tells the ledger what it took.
    const auto change = decodeDirection(d);
    if (!change)
        return Decode::Rejected;
    return m_directions.apply(*change) ? Decode::Stored : Decode::Ignored;
}

bool RoutingFamily::allowed(int right) const
{
    if (HasRight(right))
        return true;
    ShowNoRight();
    return false;
}

bool RoutingFamily::linkUp() const
{
    return m_sink && m_sink->isLinkUp();
}

void RoutingFamily::send(const QString &command)
{
    if (m_sink)
        m_sink->sendCommand(command);
}

void RoutingFamily::GridTrkRouteDblClick(int gridRow, int column)
{
    if (!allowed(ParamRights::Trunks))
        return;
    if (!RoutingEdit::smartRouteEditable(gridRow, column) || !linkUp())
        return;
    const QString current = m_smartRoutes.value(m_smartRoutes.recordOfGridRow(gridRow), column - 1);
    runEdit(inputRequest(RoutingEdit::smartRoutePrompt(column, current)),
            [&](const QString &input) { return RoutingEdit::smartRouteOutcome(gridRow, column, input); }, m_sink);
}

void RoutingFamily::ButtonRouteClick()
{
    if (allowed(ParamRights::Trunks))
        send(readSmartRoutesCommand());
}

void RoutingFamily::GridRouterDblClick(int gridRow, int column)
{
    if (!allowed(ParamRights::VirtualRoutes))
        return;
    if (!RoutingEdit::virtualRouteEditable(gridRow, column) || !linkUp())
        return;
    const QString current = m_virtualRoutes.value(m_virtualRoutes.recordOfGridRow(gridRow), column - 1);
    runEdit(inputRequest(RoutingEdit::virtualRoutePrompt(column, current)),
            [&](const QString &input) { return RoutingEdit::virtualRouteOutcome(gridRow, column, input); }, m_sink);
}

void RoutingFamily::BintRouterClick()
{
    if (allowed(ParamRights::VirtualRoutes) && linkUp())
        send(readVirtualRoutesCommand());
}

void RoutingFamily::GridAutoWayDblClick(int gridRow, int column)
{
    if (!allowed(ParamRights::VirtualRoutes))
        return;
    if (!RoutingEdit::directionEditable(gridRow, column) || !linkUp())
        return;
    runEdit(inputRequest(RoutingEdit::directionPrompt(gridRow, m_directions)),
            [&](const QString &input) { return RoutingEdit::directionOutcome(gridRow, input); }, m_sink);
}

void RoutingFamily::Button6Click()
{
    // The ledger marks every entry "待收" until its "56" comes.
    send(readDirectionsCommand());
}

void RoutingFamily::Button7Click()
{
    if (!allowed(ParamRights::System) || !linkUp())
        return;
    if (!AskYesNo(QStringLiteral("确认要全部局向路由字头吗？"), AppInfo::title()))
        return;
    send(clearDirectionsCommand());
}

void RoutingFamily::Button8Click()
{
    if (!allowed(ParamRights::System) || !linkUp())
        return;
    if (!AskYesNo(QStringLiteral("确认要用电脑数据替换交换机数据吗？"), AppInfo::title()))
        return;
    // Composed before any mark goes on, from the texts memory holds.
    const QStringList commands = RoutingEdit::replaceAllCommands(m_directions);
    for (const QString &command : commands)
        send(command);
}

void RoutingFamily::ButtonDownGroupTrkClick()
{
    if (allowed(ParamRights::Trunks))
        send(readGroupsCommand());
}

RoutingFamily::BatchOpening RoutingFamily::openGroupBatch()
{
    if (!allowed(ParamRights::Trunks))
        return BatchOpening::Nothing;
    if (!linkUp()) {
        BatchSession::refuseWithoutLink();
        return BatchOpening::Nothing;
    }
    if (!m_session)
        return BatchOpening::Nothing;
    if (m_session->isRunning())
        return BatchOpening::Raise;
    return BatchOpening::Open;
}

BatchPlan RoutingFamily::runGroupBatch(const TrkGroupBatch::Selection &selection)
{
    if (!m_session || m_session->isRunning() || !allowed(ParamRights::Trunks) || !linkUp())
        return BatchPlan();
    m_session->clearQueue();
    const BatchPlan plan = TrkGroupBatch::plan(selection, [this](int group, int field) { return m_groups.value(group, field); });
    if (plan.refused()) {
        ShowMessage(plan.message, plan.caption, Prompter::Icon::Warning);
        return plan;
    }
    if (!BatchSession::confirmSkips(plan.skipped, !plan.commands.isEmpty()))
        return BatchPlan();
    m_session->runPlan(BatchFamily::TrunkGroups, plan);
    return plan;
}
