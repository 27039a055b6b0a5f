#pragma once

#include "params/DepositEntry.h"
#include "params/accounts/AccBatch.h"
#include "params/accounts/AccEdit.h"
#include "params/accounts/AccountModel.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class BatchSession;
class CommandSink;
class ExtensionModel;
class MessageRouter;
class SysParaModel;

// The account family: the account array and grid model, the message handlers and the
// operator's actions of the page "帐号参数", without any window.
//
// Every action asks the permission gate for right 63 first; a refusal shows the gate's
// message and ends it. Actions that talk to the exchange end silently while the link is
// down; so does every cell edit. An edit only sends commands (the correction of the
// cumulative deposit, which the exchange does not keep, is stored at once); the copies
// change when the exchange answers with "32".
class AccountFamily : public QObject
{
    Q_OBJECT
public:
    explicit AccountFamily(QObject *parent = nullptr);

    AccountModel *model() { return &m_model; }
    const AccountModel *model() const { return &m_model; }

    // Where commands go (not owned; nullptr sends nothing).
    void setCommandSink(CommandSink *sink) { m_sink = sink; }
    // Registers the handlers of messages 0x31 (one call per item, as the dispatcher cuts
    // them: answers to reads) and 0x32 (answers to writes).
    void registerHandlers(MessageRouter &router);
    // The system parameters give the number of accounts and of extensions (read at load)
    // and the length of flexible numbers. Not owned.
    void setSystemParameters(const SysParaModel *system) { m_system = system; }
    // The extensions name the fixed roaming ranges; their grid is shown again when their
    // numbers change. Not owned.
    void setExtensions(ExtensionModel *extensions);

    // The batch session the account batch runs in (not owned). While it runs an extension
    // batch a set deposit answered by "32" leaves the cumulative deposit alone.
    void setBatchSession(BatchSession *session);
    BatchSession *batchSession() const { return m_session; }

    // Loads the records at start-up, after the system parameters and the extensions.
    bool load();

    // "参数提取": "CC30*FF*FF"; the exchange answers with every field of every account.
    void readAll();
    // Double-click or Enter on a cell: edits that setting of that account.
    void editCell(int index, const QString &key);

    // The two dialogs of the cell edits, given by the page (without them Roam and Fore do
    // nothing). The roaming dialog gets the current choice and the most digits a flexible
    // number has; the deposit dialog the balance as "0.00". nullopt: cancelled.
    using RoamAsker = std::function<std::optional<AccEdit::RoamChoice>(const AccEdit::RoamChoice &current, int digits)>;
    using DepositAsker = std::function<std::optional<DepositEntry>(const QString &initial)>;
    void setRoamAsker(RoamAsker asker) { m_askRoam = std::move(asker); }
    void setDepositAsker(DepositAsker asker) { m_askDeposit = std::move(asker); }

    // "数据导出": the gate (a refusal shows its message); true when the export may go on.
    bool exportAllowed() const;
    // Writes the grid as it is shown (visible columns, the accounts in use) to a CSV file,
    // UTF-8 with a byte-order mark, at a path the operator chose, by the rule of
    // OutputTarget (never over the program's own files). False with the reason in error
    // when it is refused or cannot be written.
    bool exportGrid(const QString &path, QString *error = nullptr) const;

    // "批处理" (ButtonAccSetAll): what the button does. Right 63 first (a refusal shows the
    // gate's message); nothing while the link is down or no session is set, or while
    // another family's batch runs; Raise while the account batch runs (its window comes to
    // the front, untouched); otherwise Open (the window is prepared and shown).
    enum class BatchOpening { Nothing, Open, Raise };
    BatchOpening openBatch();
    // The accounts a batch may cover: 0 .. batchExtent() - 1.
    int batchExtent() const { return m_model.accounts(); }
    // "确认" of the batch window: nothing while a batch runs, without the right or while the
    // link is down; the queue is emptied; a refused plan shows its message; the notes of
    // set values that queued nothing are shown; the PC's cumulative deposits are stored
    // (one log row); the cells are marked and the run started. A plan whose boxes all
    // queued nothing starts no run. Returns the plan (the window moves the focus for a
    // refusal that asks for it).
    AccBatch::Plan runBatch(const AccBatch::Selection &selection);

private:
    bool allowed() const;
    bool linkUp() const;
    void send(const QString &command);
    EditOutcome correctCumulative(int index, const QString &input);
    int flexibleLength() const;
    const ExtensionDirectory &directory() const;

    AccountModel m_model;
    CommandSink *m_sink = nullptr;
    const SysParaModel *m_system = nullptr;
    ExtensionModel *m_extensions = nullptr;
    BatchSession *m_session = nullptr;
    TableExtensionDirectory m_tableDirectory;
    RoamAsker m_askRoam;
    DepositAsker m_askDeposit;
};
