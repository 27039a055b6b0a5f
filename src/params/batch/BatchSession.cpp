/*
 * Drives one batch run over the exchange link at a time: commands wait in m_queue and a timer tick
 * advances the run. A writing run sends one queued command per tick. A reading run sends its first
 * command at start and each next one only when batchEcho sees the echo of the queue's head. Either
 * run ends once the queue is empty. runPlan queues a family's plan and registers it with the
 * WriteLedger when one is set; the ledger's counts feed resume, resend and the single log entry
 * per finished or stopped run.
 */
#include "params/batch/BatchSession.h"

#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "link/ExchangeLink.h"
#include "operators/OperationLog.h"
#include "params/ParamRights.h"

namespace BatchState {

// A family's writing state is defined as its reading state plus one, and isWriting and belongsTo
// rely on that same pairing.
int reading(BatchFamily family)
{
    switch (family) {
    case BatchFamily::Extensions: return ExtensionsReading;
    case BatchFamily::Trunks: return TrunksReading;
    case BatchFamily::TrunkGroups: return TrunkGroupsReading;
    case BatchFamily::Accounts: return AccountsReading;
    }
    return None;
}

int writing(BatchFamily family)
{
    return reading(family) + 1;
}

bool isReading(int state)
{
    return state == ExtensionsReading || state == TrunksReading || state == TrunkGroupsReading
           || state == AccountsReading;
}

bool isWriting(int state)
{
    return isReading(state - 1);
}

bool belongsTo(int state, BatchFamily family)
{
    return state == reading(family) || state == writing(family);
}

} // namespace BatchState

BatchSession::BatchSession(QObject *parent)
    : QObject(parent)
{
    m_timer.setObjectName(QStringLiteral("RxTimerCheckPara"));
    m_timer.setInterval(DefaultIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &BatchSession::tick);
}

BatchSession::~BatchSession()
{
    // Detaching here clears the link's echo receiver, so the link keeps no pointer to a destroyed
    // session.
    attach(nullptr);
}

void BatchSession::attach(ExchangeLink *link)
{
    if (m_link) {
        // Every connection from the old link to this session, and its echo receiver, is dropped
        // before switching links.
        m_link->disconnect(this);
        m_link->setBatchEchoReceiver(nullptr);
    }
    m_link = link;
    if (!link)
        return;
    link->setBatchEchoReceiver(this);
    connect(link, &ExchangeLink::linkLost, this, &BatchSession::linkDown);
    // Any way the link stops being connected ends a run at once: a loss, a new transport,
    // a serial port opened again, the program's shutdown.
    connect(link, &ExchangeLink::linkStateChanged, this, [this](LinkState state) {
        // Any state but Connected ends the run; returning to Connected only refreshes the status,
        // so a window can offer to resume.
        if (state != LinkState::Connected)
            linkDown();
        else
            Q_EMIT statusChanged(); // a cut run may go on now
    });
}

void BatchSession::setLedger(WriteLedger *ledger)
{
    if (m_ledger)
        m_ledger->disconnect(this);
    m_ledger = ledger;
    if (!ledger)
        return;
    connect(ledger, &WriteLedger::runChanged, this, [this](int run) {
        // Changes to other runs are ignored, as are all changes while no ledger run is current.
        if (run != m_run || m_run == 0)
            return;
        // maybeLog writes nothing until the ledger reports the run settled, so this call may be
        // the one that finally logs it.
        maybeLog();
        Q_EMIT summaryChanged();
    });
}

void BatchSession::setState(int state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void BatchSession::send(const QString &command)
{
    // Without a link the command is dropped without notice.
    if (m_link)
        m_link->sendCommand(command);
}

bool BatchSession::linkUp() const
{
    return m_link && m_link->isLinkUp();
}

void BatchSession::clearQueue()
{
    if (m_queue.isEmpty())
        return;
    m_queue.clear();
    Q_EMIT statusChanged();
}

void BatchSession::enqueue(const QStringList &commands)
{
    m_queue.append(commands);
    Q_EMIT statusChanged();
}

bool BatchSession::start(int state)
{
    // A run started by hand is not one of the ledger's.
    if (isRunning())
        return false;
    // A hand-started run has no ledger run, so counts, logging, resume and resend all have nothing
    // to work from.
    m_run = 0;
    m_skipped = 0;
    return startRun(state, int(m_queue.size()));
}

bool BatchSession::startRun(int state, int total)
{
    const bool reading = BatchState::isReading(state);
    // Refused while a run goes, for a state that is neither reading nor writing, and for a read
    // with an empty queue; a write may start empty and then ends on its first tick.
    if (isRunning() || (!reading && !BatchState::isWriting(state)) || (reading && m_queue.isEmpty()))
        return false;
    // The total never falls below the queue, so a resumed run keeps its first total: 40 planned
    // and 12 requeued still gives 40.
    m_total = qMax(total, int(m_queue.size()));
    m_runState = state;
    m_runEnd = RunEnd::Going;
    m_logged = false;
    m_ticks = 0;
    m_silentMs = 0;
    m_noAnswer = false;
    setState(state);
    // These two fixed commands go out at the start of every run, before any queued command.
    send(QStringLiteral("06*00"));
    send(QStringLiteral("91*10*00"));
    // A read sends its first command now and later ones from batchEcho; a write waits for the
    // ticks.
    if (reading)
        send(m_queue.first());
    m_timer.start();
    Q_EMIT started(state);
    Q_EMIT statusChanged();
    return true;
}

bool BatchSession::runPlan(BatchFamily family, const BatchPlan &plan)
{
    if (isRunning())
        return false;
    clearQueue();
    if (plan.refused())
        return false;
    enqueue(plan.commands);
    const int state = plan.reads() ? BatchState::reading(family) : BatchState::writing(family);
    // An empty read is refused after enqueue, which added nothing, so the queue stays empty.
    if (plan.reads() && plan.commands.isEmpty())
        return false;
    m_runFamily = family;
    m_skipped = int(plan.skipped.size());
    // Without a ledger m_run stays 0, which turns off counts, logging, resume and resend for this
    // run.
    m_run = m_ledger ? m_ledger->queueRun(plan.commands, QStringLiteral("批处理")) : 0;
    return startRun(state, int(m_queue.size()));
}

void BatchSession::tick()
{
    if (!isRunning())
        return;
    // A tick that finds the link down ends the run as LinkDropped instead of sending.
    if (!linkUp()) {
        linkDown();
        return;
    }
    ++m_ticks;
    if (BatchState::isWriting(m_state) && !m_queue.isEmpty())
        send(m_queue.takeFirst());
    // Progress goes 10, 20 … 990 and then wraps: 990 is above 980, so it resets to 0 and becomes
    // 10.
    if (m_progress > 980)
        m_progress = 0;
    m_progress += 10;
    Q_EMIT progressChanged(m_progress);
    if (BatchState::isReading(m_state) && !m_queue.isEmpty()) {
        // Silence is counted only while a read waits for an echo; after m_noAnswerMs without one
        // the flag is set, and batchEcho clears both.
        m_silentMs += m_timer.interval();
        if (m_silentMs >= m_noAnswerMs)
            m_noAnswer = true;
    }
    Q_EMIT statusChanged();
    // For a read this ends the run on the tick after the last echo.
    if (m_queue.isEmpty())
        end();
}

void BatchSession::end()
{
    m_timer.stop();
    m_progress = 0;
    Q_EMIT progressChanged(0);
    const int state = m_state;
    setState(BatchState::None);
    m_runEnd = RunEnd::Finished;
    // The exchange's reports come back: the live monitor clears and RxTimerEvent91 is armed.
    if (m_link)
        m_link->requestMonitorClear();
    Q_EMIT finished(state);
    maybeLog();
    Q_EMIT summaryChanged();
}

void BatchSession::batchEcho(const QString &echo)
{
    // Only an echo equal to the queue's head counts, so other or repeated echoes are ignored.
    // After the last echo the command also sent on stop goes out instead of a next one.
    if (m_queue.isEmpty() || m_queue.first() != echo)
        return;
    m_queue.removeFirst();
    m_silentMs = 0;
    m_noAnswer = false;
    send(m_queue.isEmpty() ? QStringLiteral("04*00") : m_queue.first());
    Q_EMIT statusChanged();
}

void BatchSession::handshakeAnswered()
{
    // Emptying the queue makes a running run end on its next tick.
    clearQueue();
}

bool BatchSession::confirmStop()
{
    if (!isRunning())
        return true;
    // Declining leaves the run going and returns false.
    if (!AskYesNo(stopQuestion(), AppInfo::title()))
        return false;
    stop();
    return true;
}

void BatchSession::stop()
{
    if (!isRunning())
        return;
    m_timer.stop();
    m_queue.clear();
    m_runEnd = RunEnd::Stopped;
    // Commands the ledger still holds queued for this run are abandoned, for ledger runs only.
    if (m_ledger && m_run > 0)
        m_ledger->abandonQueued(m_run);
    send(QStringLiteral("04*00"));
    if (m_link)
        m_link->requestMonitorClear();
    m_progress = 0;
    Q_EMIT progressChanged(0);
    const int state = m_state;
    setState(BatchState::None);
    Q_EMIT statusChanged();
    Q_EMIT stopped(state);
    // Until the ledger settles, maybeLog writes nothing here; the ledger's runChanged calls it
    // again later.
    maybeLog();
}

void BatchSession::linkDown()
{
    if (!isRunning())
        return;
    m_timer.stop();
    const int state = m_state;
    setState(BatchState::None);
    // The queue, m_run and m_runState are kept and nothing is logged; resume rebuilds the queue
    // from the ledger.
    m_runEnd = RunEnd::LinkDropped;
    Q_EMIT statusChanged();
    Q_EMIT linkDropped(state);
}

WriteLedger::RunCounts BatchSession::counts() const
{
    if (!m_ledger || m_run == 0)
        return {};
    return m_ledger->runCounts(m_run);
}

QString BatchSession::summaryText(const WriteLedger::RunCounts &counts, int skipped)
{
    QString text = QStringLiteral("发送 %1 条，确认 %2 条，").arg(counts.sent).arg(counts.confirmed);
    // Refused commands appear only when there are some. Sent 10, confirmed 8, unanswered 2 and
    // skipped 1 give 发送 10 条，确认 8 条，未应答 2 条，跳过 1 项.
    if (counts.refused > 0)
        text += QStringLiteral("未接受 %1 条，").arg(counts.refused);
    text += QStringLiteral("未应答 %1 条，跳过 %2 项").arg(counts.unanswered).arg(skipped);
    return text;
}

QString BatchSession::familyCaption(BatchFamily family)
{
    switch (family) {
    case BatchFamily::Extensions: return QStringLiteral("分机参数批处理");
    case BatchFamily::Trunks: return QStringLiteral("中继参数批处理");
    case BatchFamily::TrunkGroups: return QStringLiteral("中继组/全局参数批处理");
    case BatchFamily::Accounts: return QStringLiteral("帐号参数批处理");
    }
    return QString();
}

QStringList BatchSession::unansweredCommands() const
{
    if (!m_ledger || m_run == 0)
        return {};
    return m_ledger->openCommands(m_run);
}

bool BatchSession::canResume() const
{
    // Resume needs a dropped run, a link that is up and open commands in the ledger, so a run
    // without a ledger run never resumes.
    return m_runEnd == RunEnd::LinkDropped && !isRunning() && linkUp() && !unansweredCommands().isEmpty();
}

bool BatchSession::resume()
{
    if (!canResume())
        return false;
    m_queue = m_ledger->requeueOpen(m_run);
    Q_EMIT statusChanged();
    // The first total is passed on, so the progress keeps counting over the whole run.
    if (startRun(m_runState, m_total))
        return true;
    // If the start fails, the run stays marked as dropped, so resume can be tried again.
    m_runEnd = RunEnd::LinkDropped;
    return false;
}

bool BatchSession::canResendUnanswered() const
{
    return (m_runEnd == RunEnd::Finished || m_runEnd == RunEnd::Stopped) && !isRunning() && linkUp()
           && !unansweredCommands().isEmpty();
}

bool BatchSession::resendUnanswered()
{
    if (!canResendUnanswered())
        return false;
    m_queue = m_ledger->requeueOpen(m_run);
    Q_EMIT statusChanged();
    // A resend counts only the requeued commands as its total.
    return startRun(m_runState, int(m_queue.size()));
}

void BatchSession::maybeLog()
{
    // Logs once per run, only for ledger runs that finished or were stopped, and only after the
    // ledger marks their counts settled.
    if (m_logged || m_run == 0 || (m_runEnd != RunEnd::Finished && m_runEnd != RunEnd::Stopped))
        return;
    const WriteLedger::RunCounts n = counts();
    if (!n.settled)
        return;
    m_logged = true;
    // The right follows the family: accounts for accounts, trunks for both trunk families,
    // extensions otherwise.
    int right = ParamRights::Extensions;
    if (m_runFamily == BatchFamily::Accounts)
        right = ParamRights::Accounts;
    else if (m_runFamily == BatchFamily::Trunks || m_runFamily == BatchFamily::TrunkGroups)
        right = ParamRights::Trunks;
    WriteLog(right, 0, 1, 0, QString(), QString(),
             familyCaption(m_runFamily) + QStringLiteral("：") + summaryText(n, m_skipped), LogKinds::NoIndex);
}

bool BatchSession::confirmSkips(const QStringList &skipped, bool somethingToDo)
{
    if (skipped.isEmpty())
        return true;
    const QString list = skipped.join(QLatin1Char('\n'));
    // When nothing can be sent, the skips are only shown and the answer is false; otherwise the
    // user decides whether to go on.
    if (!somethingToDo) {
        ShowMessage(nothingToSendText() + QLatin1Char('\n') + list, AppInfo::title(), Prompter::Icon::Warning);
        return false;
    }
    return AskYesNo(QStringLiteral("以下项目将被跳过：\n") + list + QStringLiteral("\n是否继续？"), AppInfo::title(),
                    Prompter::Icon::Question);
}

void BatchSession::refuseWithoutLink()
{
    ShowMessage(noLinkText(), AppInfo::title(), Prompter::Icon::Warning);
}

QString BatchSession::noLinkText()
{
    return QStringLiteral("与交换机的连接已断开，不能进行批处理");
}

QString BatchSession::nothingToSendText()
{
    return QStringLiteral("所选项目均无法发送，没有命令发出。");
}

void BatchSession::setInterval(int ms)
{
    // The interval is held at 1 ms or more.
    m_timer.setInterval(qMax(1, ms));
}

qint64 BatchSession::msLeft() const
{
    const qint64 remaining = m_queue.size();
    if (remaining == 0)
        return 0;
    // A write sends one command per tick, so 5 commands left at 200 ms give 1000 ms.
    if (BatchState::isWriting(m_state))
        return remaining * m_timer.interval();
    const int finished = done();
    // A read estimates from the pace so far: 10 ticks of 100 ms for 4 done and 6 left give 1500
    // ms. Before anything is done it returns -1, meaning unknown.
    if (finished <= 0 || m_ticks <= 0)
        return -1;
    return qint64(m_ticks) * m_timer.interval() * remaining / finished;
}

QString BatchSession::progressText(int done, int total, qint64 msLeft)
{
    QString text = QStringLiteral("已完成 %1/%2").arg(done).arg(total);
    if (msLeft > 0) {
        // Seconds round up: 1001 ms shows as 2 秒, 61000 ms as 1 分 1 秒, and zero or less shows no
        // estimate.
        const qint64 seconds = (msLeft + 999) / 1000;
        text += QStringLiteral("，约剩 ");
        if (seconds >= 60)
            text += QStringLiteral("%1 分 %2 秒").arg(seconds / 60).arg(seconds % 60);
        else
            text += QStringLiteral("%1 秒").arg(seconds);
    }
    return text;
}

QString BatchSession::workingCaption()
{
    return QStringLiteral("正在处理批参数，请稍侯...");
}

QString BatchSession::linkDroppedCaption()
{
    return QStringLiteral("与交换机的连接已断开，批处理已停止");
}

QString BatchSession::stopQuestion()
{
    return QStringLiteral("正在进行参数校验，确认要停止吗？");
}

QString BatchSession::noAnswerText()
{
    return QStringLiteral("交换机无应答，可关闭窗口停止");
}
