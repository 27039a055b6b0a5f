/*
 * Carries out the extension page's actions over ExtensionModel: decoding incoming messages,
 * loading records, and turning the operator's edits and batch runs into commands for the sink. The
 * operator's actions check the right first, then build a request or dialog choice with the ExtEdit
 * and ExtQuick rules and pass the outcome to runEdit or applyOutcome together with the sink.
 * Cumulative deposits are the PC's own figures: they are stored in the model and logged inside one
 * database transaction, and the model is reloaded when that transaction is rolled back. The system
 * parameters, when set, give the record count at load and the flexible-number length at each edit.
 */
#include "params/extensions/ExtensionFamily.h"

#include "core/AppInfo.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "operators/OperationLog.h"
#include "operators/Operators.h"
#include "link/LinkTypes.h"
#include "params/ParamEdit.h"
#include "params/ParamRights.h"
#include "params/batch/BatchSession.h"
#include "params/extensions/CallLimitEditor.h"
#include "params/extensions/ExtDialogs.h"
#include "params/extensions/ExtEdit.h"
#include "params/extensions/ExtQuickSettings.h"
#include "params/system/SysParaModel.h"

ExtensionFamily::ExtensionFamily(QObject *parent)
    : QObject(parent)
{
}

void ExtensionFamily::registerHandlers(MessageRouter &router)
{
    // Reports and write answers reach the same model decode, told apart only by the Source; the
    // lambdas capture this, so the family must outlive the router's use of them.
    router.setDecoder(0x21, [this](int field, const QString &item) {
        return m_model.decode(field, item, ExtensionModel::Source::Report);
    });
    router.setDecoder(0x22, [this](int field, const QString &item) {
        return m_model.decode(field, item, ExtensionModel::Source::Answer);
    });
}

void ExtensionFamily::setBatchSession(BatchSession *session)
{
    m_session = session;
    if (!session) {
        m_model.setBatchRunningCheck({});
        return;
    }
    // The check is asked at each use, so the session must outlive this setting.
    m_model.setBatchRunningCheck([session] { return session->runs(BatchFamily::Extensions); });
}

bool ExtensionFamily::load()
{
    // Without system parameters, Ext::Records records are loaded.
    return m_model.load(m_system ? m_system->extensionCount() : Ext::Records);
}

bool ExtensionFamily::allowed() const
{
    // A refusal is reported here, so callers only need to return.
    if (HasRight(ParamRights::Extensions))
        return true;
    ShowNoRight();
    return false;
}

void ExtensionFamily::send(const QString &command)
{
    if (m_sink)
        m_sink->sendCommand(command);
}

int ExtensionFamily::flexibleLength() const
{
    return m_system ? m_system->flexibleLength() : 7;
}

void ExtensionFamily::readAll()
{
    // Unlike edits, the read-all is dropped while the link is down.
    if (!allowed() || !m_sink || !m_sink->isLinkUp())
        return;
    send(ExtCodec::readAllCommand());
}

void ExtensionFamily::editCell(int physical, const QString &key)
{
    if (!allowed())
        return;
    if (physical < 0 || physical >= m_model.equipped())
        return;
    if (ExtEdit::dialogFor(key, m_model.record(physical)) != ExtEdit::Dialog::None) {
        editWithDialog(physical, key);
        return;
    }
    // The record is copied: the dialog runs an event loop in which an answer may arrive.
    const ExtRecord record = m_model.record(physical);
    const int length = flexibleLength();
    // The outcome lambda captures the copied record and the length by reference.
    runEdit(ExtEdit::requestFor(key, record, length),
            [&](const QString &input) { return ExtEdit::outcomeFor(key, physical, record, input, m_model, length); },
            m_sink);
}

void ExtensionFamily::editWithDialog(int physical, const QString &key)
{
    ExtDialogs &dialogs = ExtDialogs::instance();
    const ExtRecord record = m_model.record(physical);
    switch (ExtEdit::dialogFor(key, record)) {
    case ExtEdit::Dialog::None:
        return;
    case ExtEdit::Dialog::Attribute:
        applyOutcome(ExtEdit::attributeOutcome(physical, dialogs.askAttribute()), m_sink);
        return;
    case ExtEdit::Dialog::HotLine:
        // A dialog that returns no choice sends nothing.
        if (const auto choice = dialogs.askHotLine(ExtEdit::hotLineStart(record, m_model)))
            applyOutcome(ExtEdit::hotLineOutcome(physical, *choice, m_model), m_sink);
        return;
    case ExtEdit::Dialog::Forward: {
        const int field = ExtEdit::forwardField(key);
        // The key picks the forwarding field, and so the column whose stored target the dialog
        // opens on.
        const Ext::Column column = Ext::fieldInfo(field)->column;
        if (const auto choice = dialogs.askForward(ExtEdit::forwardStart(record[column], m_model)))
            applyOutcome(ExtEdit::forwardOutcome(field, physical, *choice, m_model), m_sink);
        return;
    }
    case ExtEdit::Dialog::CallLimit: {
        // The editor gets the model, the physical number and the sink, and lives only as long as
        // the dialog.
        CallLimitEditor editor(m_model, physical, m_sink);
        dialogs.editCallLimits(editor);
        return;
    }
    case ExtEdit::Dialog::Deposit:
        if (const auto entry = dialogs.askDeposit(ExtEdit::depositStart(record)))
            applyOutcome(ExtEdit::depositOutcome(physical, m_model.record(physical), *entry), m_sink);
        return;
    case ExtEdit::Dialog::CumulativeDeposit:
        editCumulativeDeposit(physical);
        return;
    }
}

void ExtensionFamily::editCumulativeDeposit(int physical)
{
    const EditRequest request = ExtEdit::cumulativeRequest(m_model.record(physical));
    QString input = request.initial;
    if (!InputText(QString(), request.prompt, request.note, input))
        return;
    const ExtEdit::Cumulative value = ExtEdit::cumulativeValue(input);
    // No cents means the entry was refused; its message is shown as a warning.
    if (!value.cents) {
        ShowMessage(value.message, AppInfo::title(), Prompter::Icon::Warning);
        return;
    }
    // The old figure and the flexible number are taken before the change, for the log text.
    const QString oldText = m_model.record(physical)[Ext::IniFore];
    const QString flexible = m_model.record(physical)[Ext::Code];
    const QString newText = ExtCodec::moneyText(*value.cents);
    // The figure and its log row are one transaction: neither stays without the other.
    bool stored = false;
    const Db::TransactionResult result = Db::runInTransaction(Db::switchDb(), [&] {
        // The log row is written first; && skips the model update when logging fails, and the
        // lambda's result decides commit or rollback.
        stored = WriteLog(ParamRights::Extensions, 0, 1, double(*value.cents) / 100.0, flexible, QString(),
                          ExtEdit::cumulativeLogText(flexible, oldText, newText), physical)
                 && m_model.setCumulativeDeposit(physical, *value.cents);
        return stored;
    });
    // The model took a figure that the table gave back: read the table again.
    if (result == Db::TransactionResult::RolledBack && stored)
        load();
}

void ExtensionFamily::quickGrade()
{
    if (!allowed())
        return;
    runEdit(ExtQuick::gradeRequest(), [this](const QString &input) { return ExtQuick::gradeOutcome(input, m_model); },
            m_sink);
}

void ExtensionFamily::quickWakeUp()
{
    if (!allowed())
        return;
    runEdit(ExtQuick::wakeUpRequest(), [this](const QString &input) { return ExtQuick::wakeUpOutcome(input, m_model); },
            m_sink);
}

ExtensionFamily::BatchOpening ExtensionFamily::openBatch()
{
    if (!allowed())
        return BatchOpening::Nothing;
    // Checked after the right, so a refusal shows its message even while offline.
    if (!m_session || !m_sink || !m_sink->isLinkUp())
        return BatchOpening::Nothing;
    if (m_session->isRunning())
        return m_session->runs(BatchFamily::Extensions) ? BatchOpening::Raise : BatchOpening::Nothing;
    return BatchOpening::Open;
}

BatchPlan ExtensionFamily::runBatch(const ExtBatch::Selection &selection)
{
    // A missing right shows its message only when a session exists and is idle; every other
    // failure returns an empty plan silently.
    if (!m_session || m_session->isRunning() || !allowed() || !m_sink || !m_sink->isLinkUp())
        return BatchPlan();
    // The queue is emptied before planning, so even a refused plan leaves it empty.
    m_session->clearQueue();
    const ExtBatch::Plan plan = ExtBatch::plan(selection, batchExtent(),
                                               [this](int p) -> const ExtRecord & { return m_model.record(p); }, m_model);
    if (plan.run.refused()) {
        ShowMessage(plan.run.message, plan.run.caption, Prompter::Icon::Warning);
        // A refused plan is returned before anything is stored or marked.
        return plan.run;
    }
    // "累计押金" is the PC's own figure: stored now, never sent.
    if (!plan.cumulativeRows.isEmpty()) {
        // The figures and their log row are one transaction: neither stays without the other.
        const Db::TransactionResult result = Db::runInTransaction(Db::switchDb(), [&] {
            for (int p : plan.cumulativeRows) {
                // One failing row returns false, which rolls back the rows stored so far; the log
                // row is then never written.
                if (!m_model.setCumulativeDeposit(p, plan.cumulativeCents))
                    return false;
            }
            // One log row covers the whole range, filed under the selection's first physical
            // number.
            return WriteLog(ParamRights::Extensions, 0, 1, double(plan.cumulativeCents) / 100.0, QString(), QString(),
                            ExtBatch::cumulativeLogText(selection.first, selection.last, plan.cumulativeCents),
                            selection.first);
        });
        // The model took figures that the table gave back: read the table again.
        if (result == Db::TransactionResult::RolledBack)
            load();
    }
    QList<QPair<int, Ext::Column>> cells;
    cells.reserve(plan.run.marks.size());
    for (const BatchMark &m : plan.run.marks)
        cells.append({m.row, Ext::Column(m.column)});
    // A reading plan marks its cells Read and a writing plan marks them Sent, before the run
    // starts.
    m_model.setMarks(cells, plan.run.reads() ? ExtensionModel::Mark::Read : ExtensionModel::Mark::Sent);
    m_session->runPlan(BatchFamily::Extensions, plan.run);
    return plan.run;
}
