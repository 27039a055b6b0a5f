#pragma once

#include "params/batch/BatchPlan.h"
#include "params/extensions/ExtBatch.h"
#include "params/extensions/ExtLedger.h"
#include "params/extensions/ExtensionModel.h"

#include <QObject>
#include <QString>

class BatchSession;
class CommandSink;
class MessageRouter;
class SysParaModel;
class WriteLedger;

// The extension family: the extension array and grid model, the message handlers and the
// operator's actions of the page "分机参数", without any window.
//
// Every action asks the permission gate for right 62 first; a refusal shows the gate's
// message and ends it. The read of all settings ends silently while the link is down;
// edits are handed to the link regardless (the link decides what happens to them).
class ExtensionFamily : public QObject
{
    Q_OBJECT
public:
    explicit ExtensionFamily(QObject *parent = nullptr);

    ExtensionModel *model() { return &m_model; }
    const ExtensionModel *model() const { return &m_model; }

    // Where commands go (not owned; nullptr sends nothing).
    void setCommandSink(CommandSink *sink) { m_sink = sink; }
    // Registers the handlers of messages 0x21 (one call per item, as the dispatcher cuts
    // them: the exchange's reports) and 0x22 (the answers to writes; the dispatcher cuts
    // field 51 into its block of eight).
    void registerHandlers(MessageRouter &router);
    // The batch session the extension batch runs in (not owned). While it runs an extension
    // batch (states 3 and 4) a set deposit leaves the cumulative deposit alone. The
    // session's write ledger becomes the family's (setLedger).
    void setBatchSession(BatchSession *session);
    // The write ledger (not owned): the family's commands are registered in it, the grid
    // takes its marks from it and every value decoded is reported to it.
    void setLedger(WriteLedger *ledger);
    const ExtLedger &ledgerSource() const { return m_ledgerSource; }
    BatchSession *batchSession() const { return m_session; }
    // The system parameters give the number of equipped extensions (read at load) and the
    // length of flexible numbers (read at each edit). Not owned.
    void setSystemParameters(const SysParaModel *system) { m_system = system; }

    // Loads the records at start-up, after the system parameters.
    bool load();

    // "20*FF*FFFF*FFFF": the exchange answers with every setting of every extension.
    void readAll();
    // Double-click or Enter on a cell: edits that setting of that extension, through the
    // input dialog or the extension dialogs (ExtDialogs). Right 62 first.
    void editCell(int physical, const QString &key);

    // The quick settings of the main window's menu: "分机等级" and "叫醒服务". Right 62 first.
    void quickGrade();
    void quickWakeUp();

    // "批处理" (ButtonExtSetAll): what the button does. Right 62 first (a refusal shows the
    // gate's message); nothing while the link is down or no session is set, or while
    // another family's batch runs; Raise while an extension batch runs (its window comes to
    // the front, untouched); otherwise Open (the window is prepared and shown).
    enum class BatchOpening { Nothing, Open, Raise };
    BatchOpening openBatch();
    // The extensions a batch may cover: physical numbers 0 .. batchExtent() - 1.
    int batchExtent() const { return m_model.equipped(); }
    // "确认" of the batch window: nothing while a batch runs, without the right or while the
    // link is down; the queue is emptied; a refused plan shows its message; fields the plan
    // skips are listed first with the question whether to go on (nothing left to send: the
    // operator is told so and nothing starts); otherwise the PC's cumulative deposits are
    // stored (one log row) and the run started (the ledger marks its cells). Returns the
    // plan (the window moves the focus for a refusal that asks for it).
    BatchPlan runBatch(const ExtBatch::Selection &selection);

private:
    bool allowed() const;
    void send(const QString &command);
    int flexibleLength() const;
    void editWithDialog(int physical, const QString &key);
    // "累计押金": the PC's own figure, stored at once and logged; nothing is sent.
    void editCumulativeDeposit(int physical);

    ExtensionModel m_model;
    ExtLedger m_ledgerSource{&m_model};
    WriteLedger *m_ledger = nullptr;
    CommandSink *m_sink = nullptr;
    BatchSession *m_session = nullptr;
    const SysParaModel *m_system = nullptr;
};
