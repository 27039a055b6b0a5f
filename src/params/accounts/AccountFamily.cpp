/*
 * Connects the account model to the message router, the extensions, the command sink and the batch
 * session, and carries out the operator's actions on the account page. Messages 0x31 and 0x32 go
 * straight into the model's decode. Cell edits are passed to runEdit with outcomes built by
 * AccEdit. A batch is planned by AccBatch and handed to the session. The cumulative deposit, which
 * is never sent, is written to the model and the operation log in one database transaction. The
 * records are read again whenever a rollback could leave the model ahead of the table.
 */
#include "params/accounts/AccountFamily.h"

#include "core/AppInfo.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/OutputTarget.h"
#include "operators/OperationLog.h"
#include "operators/Operators.h"
#include "link/LinkTypes.h"
#include "params/ParamEdit.h"
#include "params/ParamRights.h"
#include "params/batch/BatchSession.h"
#include "params/accounts/AccExport.h"
#include "params/accounts/AccPresentation.h"
#include "params/extensions/ExtensionModel.h"
#include "params/system/SysParaModel.h"


AccountFamily::AccountFamily(QObject *parent)
    : QObject(parent)
{
}

void AccountFamily::registerHandlers(MessageRouter &router)
{
    // The two decoders differ only in the Source they pass, so AccCodec can tell a read's report
    // from a write's answer.
    router.setDecoder(0x31, [this](int subCode, const QString &item) {
        return m_model.decode(subCode, item, AccCodec::Source::Report);
    });
    router.setDecoder(0x32, [this](int subCode, const QString &payload) {
        return m_model.decode(subCode, payload, AccCodec::Source::Answer);
    });
}

void AccountFamily::setExtensions(ExtensionModel *extensions)
{
    // The previous extension model's signals are dropped so that its changes stop refreshing the
    // Roam column.
    if (m_extensions)
        disconnect(m_extensions, nullptr, this, nullptr);
    m_extensions = extensions;
    m_model.setExtensionDirectory(extensions);
    if (!extensions)
        return;
    // A fixed roaming range shows the extension's flexible number, which may change.
    connect(extensions, &QAbstractItemModel::dataChanged, this, [this] { m_model.refreshRoam(); });
    connect(extensions, &QAbstractItemModel::modelReset, this, [this] { m_model.refreshRoam(); });
}

const ExtensionDirectory &AccountFamily::directory() const
{
    // Without an extension model, names come from the table-backed directory.
    if (m_extensions)
        return *m_extensions;
    return m_tableDirectory;
}

bool AccountFamily::load()
{
    // Without system parameters, Acc::Records accounts and 120 extensions are assumed; the model
    // still clamps an out-of-range account count to Acc::Records.
    const int accounts = m_system ? m_system->accountCount() : Acc::Records;
    const int extensions = m_system ? m_system->extensionCount() : 120;
    return m_model.load(accounts, extensions);
}

bool AccountFamily::allowed() const
{
    // A refusal shows its message here, so callers only return.
    if (HasRight(ParamRights::Accounts))
        return true;
    ShowNoRight();
    return false;
}

bool AccountFamily::linkUp() const
{
    return m_sink && m_sink->isLinkUp();
}

void AccountFamily::send(const QString &command)
{
    if (m_sink)
        m_sink->sendCommand(command);
}

int AccountFamily::flexibleLength() const
{
    return m_system ? m_system->flexibleLength() : 7;
}

void AccountFamily::readAll()
{
    if (!allowed() || !linkUp())
        return;
    send(AccCodec::readAllCommand());
}

void AccountFamily::editCell(int index, const QString &key)
{
    // Indexes are checked against the accounts in use, not the whole array.
    if (index < 0 || index >= m_model.accounts())
        return;
    // The holder's text is edited in place, without the gate.
    if (key == QLatin1String("Info") || AccGrid::columnOfKey(key) < 0)
        return;
    // The gate is asked only after the key checks, so the Info column and unknown keys never show
    // a refusal.
    if (!allowed() || !linkUp())
        return;
    const AccRecord &record = m_model.record(index);
    // An Immediate request carries no prompt data; the Roam and Fore lambdas below ignore their
    // input.
    const EditRequest now{EditRequest::Kind::Immediate, {}, {}, {}, {}, {}};

    // The roaming range and the balance are asked for by their dialogs.
    if (key == QLatin1String("Roam")) {
        if (!m_askRoam)
            return;
        // The dialog starts from the current choice, and its digit limit is 7 when no system
        // parameters are set.
        const auto choice = m_askRoam(AccEdit::currentRoam(record, directory()), flexibleLength());
        // A cancelled dialog returns nullopt, and nothing is sent.
        if (choice)
            runEdit(now, [&](const QString &) { return AccEdit::roamOutcome(index, *choice, directory()); }, m_sink);
        return;
    }
    if (key == QLatin1String("Fore")) {
        // The balance can be edited only for a record with a deposit mode; the dialog starts from
        // its text, such as "12.05".
        if (!record.hasDeposit() || !m_askDeposit)
            return;
        const auto entry = m_askDeposit(AccPresentation::amountText(record.fore));
        if (entry)
            runEdit(now, [&](const QString &) { return AccEdit::depositOutcome(index, m_model.record(index), *entry); },
                    m_sink);
        return;
    }
    if (key == QLatin1String("IniFore")) {
        runEdit(AccEdit::requestFor(key, record), [&](const QString &input) { return correctCumulative(index, input); },
                m_sink);
        return;
    }
    // Other keys get both the prompt and the outcome from AccEdit; the outcome reads the record
    // again when runEdit calls it.
    runEdit(AccEdit::requestFor(key, record),
            [&](const QString &input) { return AccEdit::outcomeFor(key, index, m_model.record(index), input); }, m_sink);
}

EditOutcome AccountFamily::correctCumulative(int index, const QString &input)
{
    // The exchange does not keep the cumulative deposit: the PC sets it at once.
    const auto cents = AccEdit::cumulativeCorrection(input);
    // Input that cumulativeCorrection does not accept gives a refusal carrying its message, and
    // nothing is stored.
    if (!cents)
        return EditOutcome::refuse(AccEdit::cumulativeRefusal());
    // The old figure goes into the log text and shows afterwards whether the model changed.
    const qint64 old = m_model.record(index).iniFore;
    // The figure and its log row are one transaction: neither stays without the other.
    const Db::TransactionResult result = Db::runInTransaction(Db::switchDb(), [&] {
        // A failed store short-circuits the log write, so the transaction returns false and rolls
        // back.
        return m_model.setCumulativeDeposit(index, *cents)
               && WriteLog(ParamRights::Accounts, 0, 1, double(*cents) / 100.0, AccCodec::accountCode(index),
                           QString(), AccCodec::cumulativeLogText(index, old, *cents), index);
    });
    // The model took a figure that the table gave back: read the table again.
    if (result == Db::TransactionResult::RolledBack && m_model.record(index).iniFore != old)
        load();
    // Nothing is sent in either case: the figure is the PC's alone.
    return EditOutcome::nothing();
}

void AccountFamily::setBatchSession(BatchSession *session)
{
    m_session = session;
    // The model calls this check when a set deposit is answered; with no session set, it counts as
    // no extension batch.
    m_model.setExtensionBatchCheck([this] { return m_session && m_session->runs(BatchFamily::Extensions); });
}

AccountFamily::BatchOpening AccountFamily::openBatch()
{
    // The gate comes first, so its refusal shows even while the link is down.
    if (!allowed())
        return BatchOpening::Nothing;
    if (!m_session || !linkUp())
        return BatchOpening::Nothing;
    // While a batch runs, only the account batch's own window is raised; any other family's batch
    // blocks the button.
    if (m_session->isRunning())
        return m_session->runs(BatchFamily::Accounts) ? BatchOpening::Raise : BatchOpening::Nothing;
    return BatchOpening::Open;
}

AccBatch::Plan AccountFamily::runBatch(const AccBatch::Selection &selection)
{
    // A missing or busy session returns before the gate, so no refusal message shows then.
    if (!m_session || m_session->isRunning() || !allowed() || !linkUp())
        return AccBatch::Plan();
    // The queue is emptied before planning, so a run holds only this plan's commands.
    m_session->clearQueue();
    const AccBatch::Plan plan = AccBatch::plan(selection, batchExtent(),
                                               [this](int i) -> const AccRecord & { return m_model.record(i); },
                                               directory());
    // A refused plan stores and sends nothing; it is returned so the window can move the focus.
    if (plan.run.refused()) {
        ShowMessage(plan.run.message, plan.run.caption, Prompter::Icon::Warning);
        return plan;
    }
    if (!plan.notes.isEmpty())
        ShowMessage(plan.notes.join(QLatin1Char('\n')), AppInfo::title(), Prompter::Icon::Warning);
    // "累计押金" is the PC's own figure: stored now, never sent.
    if (!plan.cumulativeRows.isEmpty()) {
        // The figures and their log row are one transaction.
        const Db::TransactionResult result = Db::runInTransaction(Db::switchDb(), [&] {
            for (int i : plan.cumulativeRows) {
                // A single failed store ends the loop and rolls the whole range back; the log gets
                // one row for the range, not one per account.
                if (!m_model.setCumulativeDeposit(i, plan.cumulativeCents))
                    return false;
            }
            return WriteLog(ParamRights::Accounts, 0, 1, double(plan.cumulativeCents) / 100.0, QString(), QString(),
                            AccBatch::cumulativeLogText(selection.first, selection.last, plan.cumulativeCents),
                            selection.first);
        });
        // Records set in the model before the failure no longer match the table, so all records
        // are read again.
        if (result == Db::TransactionResult::RolledBack)
            load();
    }
    // When every box only produced notes, no cells are marked and no run starts.
    if (plan.run.commands.isEmpty() && !plan.notes.isEmpty() && plan.cumulativeRows.isEmpty())
        return plan;
    // Each batch mark's column is taken as an account field number for the model's marks.
    QList<QPair<int, Acc::Field>> cells;
    cells.reserve(plan.run.marks.size());
    for (const BatchMark &m : plan.run.marks)
        cells.append({m.row, Acc::Field(m.column)});
    // A reading plan marks the cells "←" and a sending plan "→".
    m_model.setMarks(cells, plan.run.reads() ? AccountModel::Mark::Read : AccountModel::Mark::Sent);
    m_session->runPlan(BatchFamily::Accounts, plan.run);
    return plan;
}

bool AccountFamily::exportAllowed() const
{
    return allowed();
}

bool AccountFamily::exportGrid(const QString &path, QString *error) const
{
    OutputFile file(path);
    // Failure at open, write or commit stops there and reports the file's error text.
    if (!file.open() || !file.write(AccExport::csv(m_model)) || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
