#pragma once

#include "link/LinkTypes.h"
#include "params/batch/BatchPlan.h"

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
// How a family plugs in: its pure plan functions compose a BatchPlan (commands, the cells
// to mark, or a refusal); the family marks its cells and calls runPlan(family, plan); its
// window derives from BatchWindow, which follows this session (collapse, close, the stop
// question, the link-loss caption). The states of the family come from BatchState.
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
    // done(), msLeft() or noAnswer() changed.
    void statusChanged();

private:
    void setState(int state);
    void send(const QString &command);
    bool linkUp() const;
    void end();

    QPointer<ExchangeLink> m_link;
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
