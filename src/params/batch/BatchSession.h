#pragma once

#include "link/LinkTypes.h"
#include "params/batch/BatchPlan.h"
#include "params/batch/WriteLedger.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class ExchangeLink;

// The four families that program the exchange in batches, and the session states of their
// runs. State 0 is no run; only one run exists at a time.
enum class BatchFamily { Extensions, Trunks, TrunkGroups, Accounts };

namespace BatchState {
inline constexpr int None = 0;
inline constexpr int ExtensionsReading = 3;
inline constexpr int ExtensionsWriting = 4;
inline constexpr int TrunksReading = 5;
inline constexpr int TrunksWriting = 6;
inline constexpr int TrunkGroupsReading = 7;
inline constexpr int TrunkGroupsWriting = 8;
inline constexpr int AccountsReading = 9;
inline constexpr int AccountsWriting = 10;

int reading(BatchFamily family);
int writing(BatchFamily family);
bool isReading(int state); // 3, 5, 7, 9
bool isWriting(int state); // 4, 6, 8, 10
// True when the state is one of the family's two.
bool belongsTo(int state, BatchFamily family);
} // namespace BatchState

// The batch session that the batch windows share: one state, one queue of commands, one
// pacing timer (RxTimerCheckPara, 300 ms, off while no run goes).
//
// A run. A window's confirmation hands its family's plan to runPlan(): the queue is emptied
// and filled with the plan's commands, then start() sets the family's reading or writing
// state, sends "06*00" (call records held) and "91*10*00" (the exchange's other live
// reports off), sends the first read of a reading run, and starts the timer.
//  - Reading: each read command (twelve characters without "*") stays at the head of the
//    queue until the exchange echoes it; the echo removes it and sends the next, or
//    "04*00" once the queue is empty. The link forwards every echo (batchEcho) and acts on
//    it whatever the state; an echo that does not match the head changes nothing. A
//    reading run starts only with a non-empty queue.
//  - Writing: every tick sends the next command, whether or not the exchange answered the
//    one before. A writing run always starts; with an empty queue its first tick ends it.
//  - Every tick of a run moves the activity bar (progress(), 0-1000, by 10, from 0 again
//    past 980: it shows activity, not a fraction). The tick that finds the queue empty ends
//    the run: timer off, bar 0, state 0, the live monitor cleared with the exchange's
//    reports back two seconds later (ExchangeLink::requestMonitorClear), finished().
//  - Stop (a window closed during a run; confirmStop() asks first): queue emptied, timer
//    off, "04*00", live monitor cleared, state 0, stopped().
//  - The link going down (linkLost, the link state leaving "connected" for any reason, the
//    program's shutdown included, or a tick that finds it not up) stops the timer and
//    returns to state 0 at once, sends nothing and emits linkDropped(); the queue stays
//    until the next confirmation (and the next handshake answer empties it).
//  - Nothing blocks: the queue moves only by ticks and echoes.
//
// Beside the bar the session keeps what a window shows as "已完成 n/m" with the time left
// (done(), total(), msLeft(), progressText()), and flags a reading run whose exchange has
// not echoed for noAnswerMs (30 s): noAnswer(); the run goes on.
//
// The ledger. With a write ledger set (setLedger), a run's commands are queued in it
// before they go, so their cells show "→" or "←" at once, and each answer clears its cell.
// What the run came to is the ledger's: counts() and summaryText() ("发送 n 条，确认 m 条，
// 未应答 k 条，跳过 s 项"), followed as the answers come (summaryChanged); once a finished or
// stopped run has nothing waiting any more, one row goes to the operation log.
//  - A run the link cut can go on when the link is back: resume() ("继续") sends the
//    commands of the run not yet answered, from the first, as the same run.
//  - After a run, resendUnanswered() ("重发未应答") sends again the commands whose cells
//    still hold their mark.
//
// How a family plugs in: its pure plan functions compose a BatchPlan (commands, the fields
// skipped, or a refusal); the family confirms the skips (confirmSkips) and calls
// runPlan(family, plan); its window derives from BatchWindow, which follows this session
// (collapse, summary, close, the stop question, the link-loss caption, "继续"). The states
// of the family come from BatchState.
class BatchSession : public QObject, public BatchEchoReceiver
{
    Q_OBJECT
public:
    static constexpr int DefaultIntervalMs = 300;
    static constexpr int DefaultNoAnswerMs = 30000;
    static constexpr int ProgressMaximum = 1000;

    explicit BatchSession(QObject *parent = nullptr);
    ~BatchSession() override;

    // Sends through the link, follows its state and its loss, and receives its batch
    // echoes. The link must outlive the session, or be detached with attach(nullptr).
    void attach(ExchangeLink *link);
    // The write ledger the runs are queued in (not owned; nullptr: none).
    void setLedger(WriteLedger *ledger);
    WriteLedger *ledger() const { return m_ledger; }

    int state() const { return m_state; }
    bool isRunning() const { return m_state != BatchState::None; }
    // The family of the running run; meaningful only while isRunning().
    bool runs(BatchFamily family) const { return BatchState::belongsTo(m_state, family); }

    // The queue: reading runs hold read commands without "*", writing runs ordinary ones.
    const QStringList &queue() const { return m_queue; }
    void clearQueue();
    void enqueue(const QStringList &commands);

    // Starts a run in the state given (a reading or writing state). False, with nothing
    // changed, while a run goes, for a state that is neither, and for a reading run with an
    // empty queue.
    bool start(int state);
    // The confirmation of a family's window: nothing while a run goes; otherwise the queue
    // is emptied, and for a plan that is not refused it is filled with the plan's commands
    // and the run of the family's reading or writing state starts. True when it started.
    bool runPlan(BatchFamily family, const BatchPlan &plan);

    // RxTimerCheckPara's step; nothing while no run goes.
    void tick();
    // The read echo (also from the link's dispatcher): the head of the queue is removed when
    // it equals the echo, then the next is sent, or "04*00" when none is left.
    void batchEcho(const QString &echo) override;
    // The handshake answer of a link that was not connected: the queue is emptied.
    void handshakeAnswered() override;

    // The stop question "正在进行参数校验，确认要停止吗？" (caption "Kelvan", Yes/No) while a
    // run goes: No returns false and the run goes on; Yes stops it and returns true. True
    // at once when no run goes.
    bool confirmStop();
    // Stop without a question.
    void stop();
    // The link is gone: timer off, state 0, nothing sent, linkDropped().
    void linkDown();

    // The pacing timer.
    const QTimer &timer() const { return m_timer; }
    void setInterval(int ms);
    int interval() const { return m_timer.interval(); }
    void setNoAnswerMs(int ms) { m_noAnswerMs = ms; }

    // ---- the last run and what it came to ------------------------------------------------

    enum class RunEnd { None, Going, Finished, Stopped, LinkDropped };
    RunEnd runEnd() const { return m_runEnd; }
    // The family and state of the last run started.
    BatchFamily runFamily() const { return m_runFamily; }
    int runState() const { return m_runState; }
    // Its number in the ledger (0: none).
    int ledgerRun() const { return m_run; }
    // Fields its plan skipped.
    int skipped() const { return m_skipped; }
    WriteLedger::RunCounts counts() const;
    // "发送 n 条，确认 m 条，未应答 k 条，跳过 s 项" (with "，未接受 r 条" after the confirmed
    // ones when the exchange refused some).
    static QString summaryText(const WriteLedger::RunCounts &counts, int skipped);
    QString summaryText() const { return summaryText(counts(), m_skipped); }
    // The caption of a family's batch window, for the log ("分机参数批处理").
    static QString familyCaption(BatchFamily family);
    // The commands of the last run not yet answered.
    QStringList unansweredCommands() const;

    // "继续": the last run was cut by the link, the link is up again and some of its
    // commands are not answered. resume() sends those, from the first, in the run's state.
    bool canResume() const;
    bool resume();
    // "重发未应答": the last run finished or was stopped and some of its cells still hold
    // their mark; the commands of those cells go again as a run of the same state.
    bool canResendUnanswered() const;
    bool resendUnanswered();

    // Before a run: the fields the plan skips are listed with the question whether to go
    // on (Yes/No); when nothing is left to do, the operator is told so instead. True when
    // the run may start.
    static bool confirmSkips(const QStringList &skipped, bool somethingToDo);
    static QString nothingToSendText(); // "所选项目均无法发送，没有命令发出。"
    // A batch button without a link: "与交换机的连接已断开，不能进行批处理" and nothing else.
    static void refuseWithoutLink();
    static QString noLinkText();

    // The activity bar, 0-1000.
    int progress() const { return m_progress; }
    // Commands of this run and how many of them are done (sent, or for reads echoed).
    int total() const { return m_total; }
    int done() const { return m_total - int(m_queue.size()); }
    // The time the rest of the run will take, estimated from the ticks so far; -1 while
    // there is nothing to go by (a reading run before its first echo).
    qint64 msLeft() const;
    // A reading run has waited noAnswerMs for an echo.
    bool noAnswer() const { return m_noAnswer; }

    // "已完成 n/m", with "，约剩 …" when the time left is known.
    static QString progressText(int done, int total, qint64 msLeft);
    QString progressText() const { return progressText(done(), total(), msLeft()); }

    static QString workingCaption();     // "正在处理批参数，请稍侯..."
    static QString linkDroppedCaption(); // "与交换机的连接已断开，批处理已停止"
    static QString stopQuestion();       // "正在进行参数校验，确认要停止吗？"
    static QString noAnswerText();       // "交换机无应答，可关闭窗口停止"

Q_SIGNALS:
    void stateChanged(int state);
    // A run began in this state (the window of its family collapses).
    void started(int state);
    // The run of this state ended: its queue ran empty, it was stopped, the link went.
    void finished(int state);
    void stopped(int state);
    void linkDropped(int state);
    void progressChanged(int value);
    // done(), msLeft() or noAnswer() changed, or the link came back (canResume()).
    void statusChanged();
    // The counts of the last run changed.
    void summaryChanged();

private:
    void setState(int state);
    void send(const QString &command);
    bool linkUp() const;
    void end();
    bool startRun(int state, int total);
    void maybeLog();

    QPointer<ExchangeLink> m_link;
    QPointer<WriteLedger> m_ledger;
    int m_run = 0;
    BatchFamily m_runFamily = BatchFamily::Extensions;
    int m_runState = BatchState::None;
    RunEnd m_runEnd = RunEnd::None;
    int m_skipped = 0;
    bool m_logged = true;
    QTimer m_timer;
    QStringList m_queue;
    int m_state = BatchState::None;
    int m_progress = 0;
    int m_total = 0;
    int m_ticks = 0;        // ticks of this run
    int m_silentMs = 0;     // reading: time since the last echo
    int m_noAnswerMs = DefaultNoAnswerMs;
    bool m_noAnswer = false;
};
