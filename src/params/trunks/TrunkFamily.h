#pragma once

#include "params/batch/BatchPlan.h"
#include "params/trunks/TrkBatch.h"
#include "params/trunks/TrkLedger.h"
#include "params/trunks/TrunkModel.h"

#include <QObject>
#include <QString>

#include <functional>

class BatchSession;
class CommandSink;
class ExtensionModel;
class MessageRouter;
class SysParaModel;
class WriteLedger;

// The trunk family: the trunk array and grid model, the handlers of messages "41" and
// "42", and the operator's actions on the page "中继参数", without any window.
//
// Every action that writes asks the permission gate for right 64 first; a refusal shows
// the gate's message and ends it. The read of the trunk table ends silently while the link
// is down; edits go to the link without a link test (the link decides what happens to
// them). Nothing changes here until the exchange answers with "42".
class TrunkFamily : public QObject
{
    Q_OBJECT
public:
    explicit TrunkFamily(QObject *parent = nullptr);

    TrunkModel *model() { return &m_model; }
    const TrunkModel *model() const { return &m_model; }

    // Where commands go (not owned; nullptr sends nothing).
    void setCommandSink(CommandSink *sink) { m_sink = sink; }
    CommandSink *commandSink() const { return m_sink; }
    // Registers the handlers of "41" (one call per item, as the dispatcher cuts them) and
    // "42" (the whole payload; with sub-code "02" one call per trunk of the board).
    void registerHandlers(MessageRouter &router);
    // The number of trunks and of extensions (read at load). Not owned.
    void setSystemParameters(const SysParaModel *system) { m_system = system; }
    // The batch session the trunk batch runs in (not owned); its write ledger becomes the
    // family's (setLedger).
    void setBatchSession(BatchSession *session);
    // The write ledger (not owned): the family's commands are registered in it, the grid
    // takes its marks from it and every value decoded is reported to it.
    void setLedger(WriteLedger *ledger);
    BatchSession *batchSession() const { return m_session; }
    // The extensions that the trunks name by physical number; their grid columns follow
    // a changed flexible number. Not owned.
    void setExtensions(ExtensionModel *extensions);

    // LoadTrkPara at start-up, after the system parameters.
    bool load();

    // "参数提取" (ButtonDownTrkEx): "40*01*FF", the exchange reports every trunk setting.
    void readAll();
    // Double-click or Enter on a cell (GridTrkExDblClick): edits that setting of that trunk.
    void editCell(int trunk, const QString &key);
    // The in-place edit of the description (GridTrkExUserChanged): no right, no command.
    bool setInfo(int trunk, const QString &text) { return m_model.setInfo(trunk, text); }

    // "群呼分机" (TrkGroupCall) opens the group-call dialog TfrmUgroupCaller through
    // ExtDialogs: it shows the trunk's group call as the record holds it (again whenever
    // TrunkModel::groupCallChanged reports a new one) and sends each changed slot itself.
    // An editor set here opens instead of it.
    void setGroupCallEditor(std::function<void(int trunk)> editor) { m_groupCallEditor = std::move(editor); }
    // "42*13*" + trunk + the eight slots (two hex digits each, "FF" for an empty one).
    // Right 64 first; nothing for a trunk outside 0-14.
    void sendGroupCall(int trunk, const std::array<int, TrkRecord::Slots> &groupSlots);

    // "批处理" (Button2): what the button does. Right 64 first (a refusal shows the gate's
    // message); while the link is down the message "与交换机的连接已断开，不能进行批处理" and
    // nothing else; nothing when no session is set, or while another family's batch runs; Raise while a trunk batch runs (its window comes to the front,
    // untouched, so no running queue is emptied); otherwise Open.
    enum class BatchOpening { Nothing, Open, Raise };
    BatchOpening openBatch();
    // The trunks a batch may cover: 0 .. batchExtent() - 1 (the grid's rows).
    int batchExtent() const { return m_model.trunkCount(); }
    // "确认" of the batch window: nothing while a batch runs, without the right or while the
    // link is down; otherwise the queue is emptied; a refused plan shows its message; else
    // the run starts in state 5 or 6 (the ledger marks its cells "←" reading, "→" writing).
    // Returns the plan (the window moves the focus for a refusal that asks for it).
    BatchPlan runBatch(const TrkBatch::Selection &selection);

    // The right that guards the trunk actions.
    static bool allowed();

private:
    void send(const QString &command);
    void editGroupCall(int trunk);

    TrunkModel m_model;
    TrkLedger m_ledgerSource;
    WriteLedger *m_ledger = nullptr;
    CommandSink *m_sink = nullptr;
    BatchSession *m_session = nullptr;
    const SysParaModel *m_system = nullptr;
    std::function<void(int)> m_groupCallEditor;
};
