/*
 * Connects the trunk model to the exchange link and to the operator's actions on the trunk page.
 * Messages 0x41 and 0x42 go through one decoder into TrunkModel::DecodeTrkField, and load fills
 * the model sized by the system parameters. readAll, editCell, sendGroupCall and both batch steps
 * ask allowed() before anything else, and commands leave only through the command sink. The batch
 * is two calls: openBatch decides what the button does, then runBatch plans the run, marks the
 * grid and hands the plan to the session.
 */
#include "params/trunks/TrunkFamily.h"

#include "core/Dialogs.h"
#include "operators/Operators.h"
#include "link/LinkTypes.h"
#include "params/CellMarks.h"
#include "params/ParamEdit.h"
#include "params/batch/BatchSession.h"
#include "params/ParamRights.h"
#include "params/extensions/ExtDialogs.h"
#include "params/extensions/ExtensionModel.h"
#include "params/extensions/GroupCallEditor.h"
#include "params/system/SysParaModel.h"
#include "params/trunks/TrkEdit.h"

TrunkFamily::TrunkFamily(QObject *parent)
    : QObject(parent)
{
}

void TrunkFamily::registerHandlers(MessageRouter &router)
{
    // Both message codes share this decoder, so a "41" item and a "42" payload take the same path
    // into the model.
    const MessageDecoder decode = [this](int subCode, const QString &item) {
        return m_model.DecodeTrkField(subCode, item);
    };
    router.setDecoder(0x41, decode);
    router.setDecoder(0x42, decode);
}

void TrunkFamily::setExtensions(ExtensionModel *extensions)
{
    // The directory is set even when it is null, and setExtensionDirectory refreshes the extension
    // columns of every trunk.
    m_model.setExtensionDirectory(extensions);
    if (!extensions)
        return;
    // UniqueConnection keeps a repeated call from connecting recordChanged twice.
    connect(extensions, &ExtensionModel::recordChanged, &m_model, &TrunkModel::extensionChanged, Qt::UniqueConnection);
    // A reset of the extension model refreshes the extension columns of every trunk, because -1
    // names no single extension.
    connect(extensions, &QAbstractItemModel::modelReset, &m_model, [this] { m_model.extensionChanged(-1); });
}

bool TrunkFamily::load()
{
    // Without system parameters all Trk::Records trunks and 120 extensions are used; LoadTrkPara
    // clamps out-of-range counts itself.
    if (!m_system)
        return m_model.LoadTrkPara(Trk::Records, 120);
    return m_model.LoadTrkPara(m_system->trunkCount(), m_system->extensionCount());
}

bool TrunkFamily::allowed()
{
    if (HasRight(ParamRights::Trunks))
        return true;
    ShowNoRight();
    return false;
}

void TrunkFamily::send(const QString &command)
{
    // With no sink the command is dropped without a message.
    if (m_sink)
        m_sink->sendCommand(command);
}

void TrunkFamily::readAll()
{
    // The right is checked first, so its refusal message appears even while the link is down; a
    // missing sink or down link then ends the read silently.
    if (!allowed() || !m_sink || !m_sink->isLinkUp())
        return;
    send(TrkCodec::readAllCommand());
}

void TrunkFamily::sendGroupCall(int trunk, const std::array<int, TrkRecord::Slots> &groupSlots)
{
    // The trunk is checked against Trk::Records, not against the rows the grid shows.
    if (!allowed() || trunk < 0 || trunk >= Trk::Records)
        return;
    send(TrkCodec::writeCommand(13, trunk, TrkCodec::groupCallValue(groupSlots)));
}

void TrunkFamily::editCell(int trunk, const QString &key)
{
    if (!allowed())
        return;
    // Only trunks shown in the grid can be edited.
    if (trunk < 0 || trunk >= m_model.trunkCount())
        return;
    if (key.compare(QLatin1String("TrkGroupCall"), Qt::CaseInsensitive) == 0) {
        if (m_groupCallEditor)
            m_groupCallEditor(trunk);
        else
            editGroupCall(trunk);
        return;
    }
    // TrkEdit builds the prompt from the record and the extension bounds; the lambda turns the
    // operator's input into the outcome runEdit sends through the sink.
    const TrkRecord &record = m_model.record(trunk);
    const TrkEdit::Extensions extensions{m_model.extensionDirectory(), m_model.extensionCount()};
    runEdit(TrkEdit::requestFor(key, record, extensions),
            [&](const QString &input) { return TrkEdit::outcomeFor(key, trunk, record, input, extensions); }, m_sink);
}

namespace {

// Without the extensions no slot has a flexible number, and none can be entered.
class NoExtensions : public ExtensionDirectory
{
public:
    // An empty flexible number and -1 from the lookup mean every slot shows nothing and no entered
    // number is found.
    QString flexibleNumber(int) const override { return QString(); }
    int findByFlexible(const QString &) const override { return -1; }
};

} // namespace

void TrunkFamily::editGroupCall(int trunk)
{
    // The static instance stands in when the model has no directory and outlives every editor that
    // refers to it.
    static const NoExtensions none;
    const ExtensionDirectory *directory = m_model.extensionDirectory();
    // The record is read through the lambda each time, so a refresh shows the group call the model
    // holds at that moment.
    GroupCallEditor editor(
        trunk, [this, trunk] { return m_model.record(trunk).groupCall; }, directory ? *directory : none, m_sink);
    // The dialog shows the group call the exchange reports while it is open.
    connect(&m_model, &TrunkModel::groupCallChanged, &editor, [&editor, trunk](int changed) {
        // Only a change for this dialog's trunk refreshes it; the editor is the connection's
        // context object, so the connection ends when the editor is destroyed on return.
        if (changed == trunk)
            editor.refresh();
    });
    ExtDialogs::instance().editGroupCalls(editor);
}

TrunkFamily::BatchOpening TrunkFamily::openBatch()
{
    if (!allowed())
        return BatchOpening::Nothing;
    if (!m_session || !m_sink || !m_sink->isLinkUp())
        return BatchOpening::Nothing;
    // A running trunk batch only has its window raised, so its running queue is never emptied by a
    // reopen.
    if (m_session->isRunning())
        return m_session->runs(BatchFamily::Trunks) ? BatchOpening::Raise : BatchOpening::Nothing;
    return BatchOpening::Open;
}

BatchPlan TrunkFamily::runBatch(const TrkBatch::Selection &selection)
{
    // The guards are checked again because the link or the session may have changed while the
    // batch window was open.
    if (!m_session || m_session->isRunning() || !allowed() || !m_sink || !m_sink->isLinkUp())
        return BatchPlan();
    // The queue is emptied before planning, so it is empty also when the plan is refused.
    m_session->clearQueue();
    const TrkEdit::Extensions extensions{m_model.extensionDirectory(), m_model.extensionCount()};
    const BatchPlan plan = TrkBatch::plan(
        selection, batchExtent(), [this](int trunk) -> const TrkRecord & { return m_model.record(trunk); },
        extensions);
    if (plan.refused()) {
        ShowMessage(plan.message, plan.caption, Prompter::Icon::Warning);
        return plan;
    }
    // The marks depend on the plan's direction: read marks for a reading plan, sent marks for a
    // writing one.
    m_model.setMarks(plan.marks, plan.reads() ? CellMarks::batchRead() : CellMarks::batchSent());
    m_session->runPlan(BatchFamily::Trunks, plan);
    return plan;
}
