/*
 * Holds the trunk-group, smart-route and virtual-route tables and the direction model, stores
 * incoming routing messages into them, and turns grid clicks and buttons into commands. Incoming
 * text is decoded by RoutingCodec and kept through the tables' store or the directions' apply.
 * Outgoing edits are checked by RoutingEdit and sent through m_sink, which may be null. Most
 * operator actions first check a right, and the editing ones also check that the link is up,
 * before anything is sent.
 */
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

// Each table model gets its layout here; m_directions is default-constructed.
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
    const MessageDecoder groups = [this](int subCode, const QString &text) { return DecodeTrkGroupField(subCode, text); };
    const MessageDecoder routes = [this](int subCode, const QString &text) { return DecodeTrkRouterField(subCode, text); };
    // The decoders capture this, so the router must not call them after this object is destroyed.
    router.setDecoder(0x44, groups);
    router.setDecoder(0x45, groups);
    router.setDecoder(0x47, routes);
    router.setDecoder(0x48, routes);
    router.setDecoder(0x55, [this](int subCode, const QString &text) { return DecodeRouterField(subCode, text); });
    router.setDecoder(0x56, [this](int, const QString &d) { return DecodeTrkAutoWay(d); });
}

bool RoutingFamily::load()
{
    // All four loads run even when an earlier one fails, because each result is taken before they
    // are combined.
    const bool groups = LoadTrkGroup();
    const bool smart = LoadTrkRouter();
    const bool virt = LoadRouter();
    const bool directions = LoadTrkAutoWay();
    return groups && smart && virt && directions;
}

namespace {

// A value the codec refused is Rejected; one the table could not take leaves everything as
// it was.
Decode outcome(bool decoded, bool stored)
{
    if (!decoded)
        return Decode::Rejected;
    return stored ? Decode::Stored : Decode::Ignored;
}

} // namespace

Decode RoutingFamily::DecodeTrkGroupField(int subCode, const QString &text)
{
    const auto value = decodeGroupField(subCode, text);
    // store is called only when decoding succeeded, because && stops at an empty optional.
    return outcome(bool(value), value && m_groups.store(*value));
}

Decode RoutingFamily::DecodeTrkRouterField(int subCode, const QString &text)
{
    const auto value = decodeSmartRouteField(subCode, text);
    return outcome(bool(value), value && m_smartRoutes.store(*value));
}

Decode RoutingFamily::DecodeRouterField(int subCode, const QString &text)
{
    const auto value = decodeVirtualRouteField(subCode, text);
    return outcome(bool(value), value && m_virtualRoutes.store(*value));
}

Decode RoutingFamily::DecodeTrkAutoWay(const QString &d)
{
    const auto change = decodeDirection(d);
    return outcome(bool(change), change && m_directions.apply(*change));
}

bool RoutingFamily::allowed(int right) const
{
    // A missing right shows the no-right notice as a side effect, so callers only need to return.
    if (HasRight(right))
        return true;
    ShowNoRight();
    return false;
}

bool RoutingFamily::linkUp() const
{
    // With no sink the link counts as down, and send does nothing.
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
    // The right is checked before the cell, so double-clicking a read-only cell without the right
    // still shows the notice.
    if (!RoutingEdit::smartRouteEditable(gridRow, column) || !linkUp())
        return;
    // Grid column c holds field c - 1, and the current text seeds the dialog.
    const QString current = m_smartRoutes.value(m_smartRoutes.recordOfGridRow(gridRow), column - 1);
    // The outcome lambda captures gridRow and column by reference, so it must not outlive this
    // call.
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
    // Unlike ButtonRouteClick, this read also requires the link to be up.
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
    // Every direction cell is marked pending until the answers arrive.
    send(readDirectionsCommand());
    m_directions.setMarkAll(CellMarks::pending());
}

void RoutingFamily::Button7Click()
{
    if (!allowed(ParamRights::System) || !linkUp())
        return;
    if (!AskYesNo(QStringLiteral("确认要全部局向路由字头吗？"), AppInfo::title()))
        return;
    // The clear is sent once, and every entry is then marked as batch-sent.
    send(clearDirectionsCommand());
    m_directions.setMarkAll(CellMarks::batchSent());
}

void RoutingFamily::Button8Click()
{
    if (!allowed(ParamRights::System) || !linkUp())
        return;
    if (!AskYesNo(QStringLiteral("确认要用电脑数据替换交换机数据吗？"), AppInfo::title()))
        return;
    // Composed before any mark goes on, from the texts memory holds.
    const QStringList commands = RoutingEdit::replaceAllCommands(m_directions);
    // Entry e gets its mark right after its own command is sent.
    for (int e = 0; e < commands.size(); ++e) {
        send(commands.at(e));
        m_directions.setMark(e, CellMarks::batchSent());
    }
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
    // Nothing opens without a batch session or with the link down, and a running session is raised
    // instead of opened again.
    if (!m_session || !linkUp())
        return BatchOpening::Nothing;
    if (m_session->isRunning())
        return BatchOpening::Raise;
    return BatchOpening::Open;
}

BatchPlan RoutingFamily::runGroupBatch(const TrkGroupBatch::Selection &selection)
{
    if (!m_session || m_session->isRunning() || !allowed(ParamRights::Trunks) || !linkUp())
        return BatchPlan();
    // The queue is emptied before planning, so a refused plan still leaves it empty.
    m_session->clearQueue();
    // The planner reads current group fields through m_groups.value, which gives an empty text
    // outside the array.
    const BatchPlan plan = TrkGroupBatch::plan(selection, [this](int group, int field) { return m_groups.value(group, field); });
    if (plan.refused()) {
        ShowMessage(plan.message, plan.caption, Prompter::Icon::Warning);
        return plan;
    }
    // Only an accepted plan is run, and the caller gets the plan either way.
    m_session->runPlan(BatchFamily::TrunkGroups, plan);
    return plan;
}
