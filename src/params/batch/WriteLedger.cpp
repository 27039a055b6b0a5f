/*
 * Tracks one entry for each setting that a sent or queued command covers. Each entry moves through
 * Queued, Pending, Unconfirmed and Refused until an answer removes it, or the operator resends or
 * dismisses it. Commands come in through commandSent(), which attach() wires to the link, or
 * through queueRun(); values come back through answered(). tick() and linkLost() turn overdue or
 * stranded entries unconfirmed. Every state change goes through setState() or remove(), which keep
 * the per-row counters, the attention total and the run counters in step, and record which rows
 * and runs were touched. Each public entry point ends with flush(), which emits the gathered
 * signals once.
 */
#include "params/batch/WriteLedger.h"

#include "core/Dialogs.h"
#include "link/ExchangeLink.h"
#include "operators/OperationLog.h"
#include "operators/Operators.h"

#include <QDateTime>

#include <utility>

namespace {

// Writes settled within this time are kept for sentRecently().
constexpr qint64 RecentKeepMs = 60000;

} // namespace

WriteLedger::WriteLedger(QObject *parent)
    : QObject(parent), m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_timer.setObjectName(QStringLiteral("LedgerTimer"));
    m_timer.setInterval(TickMs);
    connect(&m_timer, &QTimer::timeout, this, &WriteLedger::tick);
    // The timer runs from construction, whether or not a link is attached.
    m_timer.start();
}

WriteLedger::~WriteLedger()
{
    // Drops the connections from the link before the ledger goes away.
    attach(nullptr);
}

void WriteLedger::attach(ExchangeLink *link)
{
    // disconnect(this) removes every connection from the old link to this ledger, so switching
    // links never feeds the ledger twice.
    if (m_link)
        m_link->disconnect(this);
    m_link = link;
    if (!link)
        return;
    connect(link, &ExchangeLink::commandSent, this,
            [this](const QString &command) { commandSent(command, m_link && m_link->isLinkUp()); });
    connect(link, &ExchangeLink::linkLost, this, &WriteLedger::linkLost);
    connect(link, &ExchangeLink::linkStateChanged, this, [this](LinkState state) {
        // A link that is not connected is treated the same as a lost one.
        if (state == LinkState::NotConnected || state == LinkState::Lost)
            linkLost();
    });
}

void WriteLedger::addSource(LedgerSource *source)
{
    // Null pointers and sources that are already registered are ignored.
    if (!source || m_sources.contains(source))
        return;
    m_sources.append(source);
    // A later source that claims an already mapped family replaces the earlier one for texts and
    // rights. itemsOf() still asks sources in registration order.
    for (int family : source->families())
        m_sourceOf.insert(family, source);
}

void WriteLedger::removeSource(LedgerSource *source)
{
    // Entries of the removed source's families remain; their texts then fall back to plain
    // numbers.
    m_sources.removeAll(source);
    for (auto it = m_sourceOf.begin(); it != m_sourceOf.end();) {
        if (it.value() == source)
            it = m_sourceOf.erase(it);
        else
            ++it;
    }
}

const LedgerSource *WriteLedger::sourceOf(int family) const
{
    return m_sourceOf.value(family, nullptr);
}

void WriteLedger::setAnswerSeconds(int seconds)
{
    // Values below 1 become 1 second: 0 gives 1000 ms, and 7 gives 7000 ms.
    m_answerMs = qMax(1, seconds) * 1000;
}

void WriteLedger::setClock(std::function<qint64()> now)
{
    // An empty function is ignored and the current clock stays.
    if (now)
        m_now = std::move(now);
}

// Stars are removed before trimming. For example, "CC22*03*0005*07 " becomes "CC2203000507", and
// then "2203000507".
QString WriteLedger::wireOf(const QString &command)
{
    QString wire = command;
    wire.remove(QLatin1Char('*'));
    wire = wire.trimmed();
    if (wire.startsWith(QLatin1String("CC")))
        wire.remove(0, 2);
    return wire;
}

QList<LedgerItem> WriteLedger::itemsOf(const QString &wire) const
{
    // The first source that recognises the wire wins, so the order of addSource() decides when two
    // sources would both claim it.
    for (const LedgerSource *source : m_sources) {
        QList<LedgerItem> items = source->itemsOf(wire);
        if (!items.isEmpty())
            return items;
    }
    return {};
}

// ---- bookkeeping -----------------------------------------------------------------------

WriteLedger::Entry *WriteLedger::find(quint64 id)
{
    // The pointer stays valid until this entry is erased, because std::map nodes do not move.
    const auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : &it->second;
}

std::optional<WriteLedger::Entry> WriteLedger::entry(quint64 id) const
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return std::nullopt;
    return it->second;
}

std::optional<WriteLedger::Entry> WriteLedger::oldestOpen(const LedgerKey &key) const
{
    // m_byKey lists ids in the order they were added, so the first open one found is the oldest.
    for (quint64 id : m_byKey.value(key)) {
        const auto e = m_entries.find(id);
        if (e != m_entries.end() && isOpen(e->second.state))
            return e->second;
    }
    return std::nullopt;
}

quint64 WriteLedger::add(const LedgerItem &item, const QString &command, const QString &wire, State state, int run,
                         int runCommand)
{
    Entry e;
    // Ids start at 1 and are never reused.
    e.id = ++m_lastId;
    e.key = item.key;
    e.read = item.read;
    e.command = command;
    e.wire = wire;
    e.value = item.value;
    // Run entries take the run's origin. Other entries take the origin current at the call, for
    // example one set by LedgerOrigin around resend().
    e.origin = run > 0 ? m_runs.value(run).origin : m_origin;
    e.blockSize = item.blockSize;
    e.run = run;
    e.runCommand = runCommand;
    // The entry is stored as Queued and counted as open directly. setState() then applies the move
    // to the requested state, so the attention counters, the send time and the timing queue are
    // handled in one place.
    e.state = State::Queued;
    m_entries.emplace(e.id, e);
    m_byKey[e.key].append(e.id);
    // The reference into the map stays valid across the later counter updates.
    Entry &stored = m_entries.at(e.id);
    m_openByRow[rowKey(e.key.family, e.key.row)] += 1;
    if (run > 0 && runCommand >= 0 && runCommand < m_runs[run].commands.size())
        m_runs[run].commands[runCommand].open += 1;
    if (state != State::Queued)
        setState(stored, state);
    touch(e.key);
    if (run > 0)
        touchRun(run);
    return e.id;
}

void WriteLedger::setState(Entry &e, State state)
{
    if (e.state == state)
        return;
    const bool wasAttention = e.state == State::Unconfirmed || e.state == State::Refused;
    const bool isAttention = state == State::Unconfirmed || state == State::Refused;
    const bool wasOpen = isOpen(e.state);
    const bool nowOpen = isOpen(state);
    const qint64 row = rowKey(e.key.family, e.key.row);
    // Counters change only when the entry crosses the attention boundary. Unconfirmed is both open
    // and attention; Refused is attention only.
    if (wasAttention != isAttention) {
        m_attention += isAttention ? 1 : -1;
        m_attentionByRow[row] += isAttention ? 1 : -1;
        // Rows are dropped at zero, so contains() in entriesOf() means the row has something.
        if (m_attentionByRow.value(row) <= 0)
            m_attentionByRow.remove(row);
    }
    if (wasOpen != nowOpen) {
        m_openByRow[row] += nowOpen ? 1 : -1;
        if (m_openByRow.value(row) <= 0)
            m_openByRow.remove(row);
        if (e.run > 0 && m_runs.contains(e.run) && e.runCommand >= 0 && e.runCommand < m_runs[e.run].commands.size())
            m_runs[e.run].commands[e.runCommand].open += nowOpen ? 1 : -1;
    }
    e.state = state;
    // Each move to Pending stamps a new send time and queues a new timing pair. An older pair for
    // the same id stays in the deque, but tick() skips it because its sentMs no longer matches.
    if (state == State::Pending) {
        e.sentMs = m_now();
        e.seen.clear();
        m_timing.emplace_back(e.sentMs, e.id);
    }
    if (e.run > 0 && m_runs.contains(e.run)) {
        // The sent flag is never cleared, so a requeued command still counts as sent.
        if (state == State::Pending && e.runCommand >= 0 && e.runCommand < m_runs[e.run].commands.size())
            m_runs[e.run].commands[e.runCommand].sent = true;
        touchRun(e.run);
    }
    touch(e.key);
}

void WriteLedger::remove(quint64 id, bool confirmed)
{
    Entry *e = find(id);
    if (!e)
        return;
    // Leaving through a state that counts nothing keeps the counters right.
    const State was = e->state;
    if (was == State::Unconfirmed || was == State::Refused) {
        m_attention -= 1;
        const qint64 row = rowKey(e->key.family, e->key.row);
        m_attentionByRow[row] -= 1;
        if (m_attentionByRow.value(row) <= 0)
            m_attentionByRow.remove(row);
    }
    if (isOpen(was)) {
        const qint64 row = rowKey(e->key.family, e->key.row);
        m_openByRow[row] -= 1;
        if (m_openByRow.value(row) <= 0)
            m_openByRow.remove(row);
    }
    // A run command gains a confirmation only when an answer removes the entry, not when it is
    // dismissed.
    if (e->run > 0 && m_runs.contains(e->run) && e->runCommand >= 0 && e->runCommand < m_runs[e->run].commands.size()) {
        RunCommand &c = m_runs[e->run].commands[e->runCommand];
        if (isOpen(was))
            c.open -= 1;
        if (confirmed)
            c.confirmed += 1;
        touchRun(e->run);
    }
    // Only writes that actually went out are remembered. Pruning pops from the front while the
    // front is older than RecentKeepMs.
    if (!e->read && e->sentMs > 0) {
        m_recent.push_back({e->key, e->value, e->sentMs});
        while (!m_recent.empty() && m_recent.front().sentMs < m_now() - RecentKeepMs)
            m_recent.pop_front();
    }
    QList<quint64> &ids = m_byKey[e->key];
    ids.removeOne(id);
    if (ids.isEmpty())
        m_byKey.remove(e->key);
    touch(e->key);
    // Erased last, because e points into the map.
    m_entries.erase(id);
}

void WriteLedger::refuse(Entry &e, const QString &kept)
{
    e.kept = kept;
    // A single refused setting marks its whole run command as refused.
    if (e.run > 0 && m_runs.contains(e.run) && e.runCommand >= 0 && e.runCommand < m_runs[e.run].commands.size())
        m_runs[e.run].commands[e.runCommand].refused = true;
    setState(e, State::Refused);
    // refused() is emitted at once, not deferred to flush().
    Q_EMIT refused(e.id, refusalText(e));
}

void WriteLedger::touch(const LedgerKey &key)
{
    // The family's dirty range widens to cover every touched row. For example, rows 5, 12 and then
    // 8 give the range (5, 12).
    auto it = m_dirtyRows.find(key.family);
    if (it == m_dirtyRows.end())
        m_dirtyRows.insert(key.family, {key.row, key.row});
    else
        *it = {qMin(it->first, key.row), qMax(it->second, key.row)};
    m_dirty = true;
}

void WriteLedger::touchRun(int run)
{
    // Each run is listed once however often it is touched.
    if (!m_dirtyRuns.contains(run))
        m_dirtyRuns.append(run);
    m_dirty = true;
}

void WriteLedger::flush()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    // The sets are swapped out before emitting, so changes made by connected slots gather into
    // fresh sets.
    const QHash<int, QPair<int, int>> rows = std::exchange(m_dirtyRows, {});
    const QList<int> runs = std::exchange(m_dirtyRuns, {});
    for (auto it = rows.begin(); it != rows.end(); ++it)
        Q_EMIT cellsChanged(it.key(), it->first, it->second);
    for (int run : runs)
        Q_EMIT runChanged(run);
    // changed() follows the per-row and per-run signals, once per flush.
    Q_EMIT changed();
}

// ---- feeding ---------------------------------------------------------------------------

void WriteLedger::commandSent(const QString &command, bool linkUp)
{
    const QString wire = wireOf(command);
    const QList<LedgerItem> items = itemsOf(wire);
    bool runMatched = false;
    for (const LedgerItem &item : items) {
        Entry *queued = nullptr;
        // Only a Queued entry with the same wire matches, so a run's queued entry turns pending
        // when exactly its command goes out. Otherwise a new entry outside any run is added.
        for (quint64 id : m_byKey.value(item.key)) {
            Entry *e = find(id);
            if (e && e->state == State::Queued && e->wire == wire) {
                queued = e;
                break;
            }
        }
        if (queued) {
            runMatched = runMatched || queued->run > 0;
            // Takes the value the source decodes now from the wire actually sent.
            queued->value = item.value;
            setState(*queued, State::Pending);
            // Going through Pending stamps sentMs, so stateText() reports the entry as unanswered
            // rather than never sent.
            if (!linkUp)
                setState(*queued, State::Unconfirmed);
        } else {
            add(item, command, wire, linkUp ? State::Pending : State::Unconfirmed, 0, -1);
        }
    }
    // A command of the latest run that covers no setting only counts as sent.
    if (items.isEmpty() && m_lastRun > 0 && m_runs.contains(m_lastRun)) {
        for (RunCommand &c : m_runs[m_lastRun].commands) {
            if (!c.sent && c.wire == wire && c.items == 0) {
                c.sent = true;
                touchRun(m_lastRun);
                break;
            }
        }
    }
    Q_UNUSED(runMatched);
    flush();
}

int WriteLedger::queueRun(const QStringList &commands, const QString &origin)
{
    // Run numbers start at 1.
    const int run = ++m_lastRun;
    Run &r = m_runs[run];
    r.origin = origin;
    r.commands.reserve(commands.size());
    for (const QString &command : commands) {
        RunCommand c;
        c.command = command;
        c.wire = wireOf(command);
        r.commands.append(c);
    }
    for (int i = 0; i < commands.size(); ++i) {
        const QList<LedgerItem> items = itemsOf(m_runs[run].commands.at(i).wire);
        // With items 0 and no open entries, runCounts() counts the command as confirmed as soon as
        // it is sent.
        m_runs[run].commands[i].items = int(items.size());
        for (const LedgerItem &item : items)
            add(item, commands.at(i), m_runs[run].commands.at(i).wire, State::Queued, run, i);
    }
    // Only the latest runs are asked about; older ones are forgotten.
    for (auto it = m_runs.begin(); it != m_runs.end();) {
        // Keeps this run and the four before it. For example, run 10 keeps runs 6 to 10. Entries
        // of dropped runs keep their run number, which the contains() checks elsewhere tolerate.
        if (it.key() < run - 4)
            it = m_runs.erase(it);
        else
            ++it;
    }
    touchRun(run);
    flush();
    return run;
}

void WriteLedger::abandonQueued(int run)
{
    for (auto &[id, e] : m_entries) {
        Q_UNUSED(id);
        if (e.run == run && e.state == State::Queued)
            setState(e, State::Unconfirmed);
    }
    flush();
}

QStringList WriteLedger::requeueOpen(int run)
{
    // Queued, Pending and Unconfirmed are all open, so requeueing leaves the open counters, and
    // thus this list, unchanged.
    const QStringList commands = openCommands(run);
    for (auto &[id, e] : m_entries) {
        Q_UNUSED(id);
        if (e.run == run && (e.state == State::Pending || e.state == State::Unconfirmed))
            setState(e, State::Queued);
    }
    flush();
    return commands;
}

// ---- answers ---------------------------------------------------------------------------

void WriteLedger::answered(const LedgerKey &key, const QString &value, Ledger::Source source)
{
    const auto it = m_byKey.constFind(key);
    // Values for settings with no entries are ignored.
    if (it == m_byKey.constEnd())
        return;
    // Any value the exchange reports answers every read of the setting; an answer also
    // settles the oldest write, by comparing the value it holds with the value sent.
    const QList<quint64> ids = *it;
    // A report starts as if the write were already answered, so only reads are settled.
    bool writeAnswered = source == Ledger::Source::Report;
    for (quint64 id : ids) {
        Entry *e = find(id);
        // Entries never sent, and entries already refused, take no part.
        if (!e || e->state == State::Queued || e->state == State::Refused)
            continue;
        if (e->read) {
            remove(id, true);
            continue;
        }
        if (writeAnswered)
            continue;
        // Only the oldest sent write meets this answer. For example, if "07" and then "09" are
        // pending and the answer is "07", the first write is removed and the second waits for
        // another answer.
        writeAnswered = true;
        if (e->value == value)
            remove(id, true);
        else if (e->blockSize > 0)
            e->seen = value; // perhaps another row's write; decided at the answer time
        else
            refuse(*e, value);
    }
    flush();
}

void WriteLedger::linkLost()
{
    for (auto &[id, e] : m_entries) {
        Q_UNUSED(id);
        if (e.state == State::Pending || e.state == State::Queued)
            setState(e, State::Unconfirmed);
    }
    // Nothing is pending after the loop, so every timing pair is stale.
    m_timing.clear();
    flush();
}

void WriteLedger::tick()
{
    // With m_answerMs 5000 and a current time of 100000, due is 95000, and an entry sent at 95000
    // is overdue.
    const qint64 due = m_now() - m_answerMs;
    // Pairs are pushed in time order, so the loop stops at the first pair that is not yet due.
    while (!m_timing.empty() && m_timing.front().first <= due) {
        const auto [sentMs, id] = m_timing.front();
        m_timing.pop_front();
        Entry *e = find(id);
        // Skips pairs of removed or requeued entries, and pairs made stale by a later send.
        if (!e || e->state != State::Pending || e->sentMs != sentMs)
            continue;
        // A block field that saw only a differing value becomes a refusal, with that value as the
        // one kept.
        if (!e->seen.isEmpty())
            refuse(*e, e->seen);
        else
            setState(*e, State::Unconfirmed);
    }
    flush();
}

// ---- queries ---------------------------------------------------------------------------

WriteLedger::Cell WriteLedger::cell(const LedgerKey &key) const
{
    Cell c;
    const auto it = m_byKey.constFind(key);
    if (it == m_byKey.constEnd())
        return c;
    // A value sent shows before a read asked for.
    for (quint64 id : *it) {
        const auto e = m_entries.find(id);
        if (e == m_entries.end() || !isOpen(e->second.state))
            continue;
        // Once a write marks the cell as Sent, reads no longer change the mark.
        if (c.mark != Mark::Sent)
            c.mark = e->second.read ? Mark::Read : Mark::Sent;
        c.unconfirmed = c.unconfirmed || e->second.state == State::Unconfirmed;
    }
    return c;
}

int WriteLedger::markCount(int family, Mark mark) const
{
    int n = 0;
    // Counts settings, not entries, calling cell() once for each key.
    for (auto it = m_byKey.constBegin(); it != m_byKey.constEnd(); ++it) {
        if (it.key().family == family && cell(it.key()).mark == mark)
            ++n;
    }
    return n;
}

bool WriteLedger::hasOpen(int family, int row) const
{
    return m_openByRow.value(rowKey(family, row)) > 0;
}

bool WriteLedger::hasUnconfirmed(int family, int row) const
{
    return m_attentionByRow.value(rowKey(family, row)) > 0;
}

QList<WriteLedger::Entry> WriteLedger::entriesOf(int family, int row) const
{
    QList<Entry> out;
    // Uses the counters as an early exit. Refused entries are counted through the attention map.
    if (!m_openByRow.contains(rowKey(family, row)) && !m_attentionByRow.contains(rowKey(family, row)))
        return out;
    for (const auto &[id, e] : m_entries) {
        Q_UNUSED(id);
        if (e.key.family == family && e.key.row == row)
            out.append(e);
    }
    return out;
}

bool WriteLedger::sentRecently(const LedgerKey &key, const QString &value, qint64 withinMs) const
{
    const qint64 since = m_now() - withinMs;
    // Checks live entries first, then the writes that were settled recently.
    for (quint64 id : m_byKey.value(key)) {
        const auto e = m_entries.find(id);
        if (e != m_entries.end() && !e->second.read && e->second.sentMs > 0 && e->second.sentMs >= since
            && e->second.value == value)
            return true;
    }
    for (const Recent &r : m_recent) {
        if (r.sentMs >= since && r.key == key && r.value == value)
            return true;
    }
    return false;
}

QList<WriteLedger::Entry> WriteLedger::entries() const
{
    QList<Entry> out;
    out.reserve(qsizetype(m_entries.size()));
    // std::map iterates by id, which is the order of creation.
    for (const auto &[id, e] : m_entries) {
        Q_UNUSED(id);
        out.append(e);
    }
    return out;
}

QList<WriteLedger::Entry> WriteLedger::attentionEntries() const
{
    QList<Entry> out;
    for (const auto &[id, e] : m_entries) {
        Q_UNUSED(id);
        if (e.state == State::Unconfirmed || e.state == State::Refused)
            out.append(e);
    }
    return out;
}

int WriteLedger::openCount() const
{
    int n = 0;
    for (auto it = m_openByRow.constBegin(); it != m_openByRow.constEnd(); ++it)
        n += it.value();
    return n;
}

QString WriteLedger::pageText(const Entry &e) const
{
    const LedgerSource *s = sourceOf(e.key.family);
    return s ? s->pageText(e.key) : QString();
}

QString WriteLedger::rowText(const Entry &e) const
{
    const LedgerSource *s = sourceOf(e.key.family);
    // Without a source, the row and field fall back to their numbers.
    return s ? s->rowText(e.key) : QString::number(e.key.row);
}

QString WriteLedger::fieldText(const Entry &e) const
{
    const LedgerSource *s = sourceOf(e.key.family);
    return s ? s->fieldText(e.key) : QString::number(e.key.field);
}

QString WriteLedger::valueText(const Entry &e) const
{
    // Reads show a fixed label instead of a value.
    if (e.read)
        return QStringLiteral("（读取）");
    const LedgerSource *s = sourceOf(e.key.family);
    return s ? s->valueText(e.key, e.value) : e.value;
}

QString WriteLedger::keptText(const Entry &e) const
{
    const LedgerSource *s = sourceOf(e.key.family);
    return s ? s->valueText(e.key, e.kept) : e.kept;
}

QString WriteLedger::stateText(const Entry &e)
{
    switch (e.state) {
    case State::Queued: return QStringLiteral("待发送");
    case State::Pending: return QStringLiteral("等待应答");
    // An entry that is unconfirmed but was never sent, whether abandoned or queued at a link loss,
    // reads as not sent.
    case State::Unconfirmed: return e.sentMs > 0 ? unansweredTip() : QStringLiteral("未发送");
    case State::Refused: return QStringLiteral("未接受");
    }
    return QString();
}

QString WriteLedger::refusalText(const Entry &e) const
{
    return QStringLiteral("交换机未接受：") + rowText(e) + QLatin1Char(' ') + fieldText(e) + QLatin1Char(' ')
           + valueText(e) + QStringLiteral(" → ") + keptText(e);
}

QString WriteLedger::noticeText(int count)
{
    return QStringLiteral("%1 项设置未被交换机确认").arg(count);
}

bool WriteLedger::resend(quint64 id)
{
    Entry *e = find(id);
    if (!e)
        return false;
    const LedgerSource *s = sourceOf(e->key.family);
    // The right is checked before the link. Without a source, no right is asked. Only a missing
    // right shows a message; a down link just returns false.
    if (s && !HasRight(s->right(e->key))) {
        ShowNoRight();
        return false;
    }
    if (!m_link || !m_link->isLinkUp())
        return false;
    // The entry waits for exactly this command again; so do the others it covers.
    const QString wire = e->wire;
    const QString command = e->command;
    const QString origin = e->origin;
    // Every non-pending entry with the same wire, refused ones included, returns to Queued, so
    // commandSent() matches them instead of adding new entries.
    for (auto &[other, x] : m_entries) {
        Q_UNUSED(other);
        if (x.wire == wire && x.state != State::Pending)
            setState(x, State::Queued);
    }
    flush();
    // The entry's origin is in force during the send, so entries that commandSent() adds while it
    // lasts carry that origin.
    LedgerOrigin scope(this, origin);
    m_link->sendCommand(command);
    return true;
}

bool WriteLedger::dismiss(quint64 id)
{
    Entry *e = find(id);
    if (!e)
        return false;
    const LedgerSource *s = sourceOf(e->key.family);
    const QString text = QStringLiteral("忽略未确认的设置=>") + pageText(*e) + QLatin1Char(' ') + rowText(*e)
                         + QLatin1Char(' ') + fieldText(*e) + QLatin1Char(' ') + valueText(*e) + QLatin1Char('(')
                         + stateText(*e) + QLatin1Char(')');
    // Writes one operation-log row, using the setting's right when a source exists and 0
    // otherwise.
    WriteLog(s ? s->right(e->key) : 0, 0, 1, 0, rowText(*e), e->command, text, e->key.row);
    // Passing false keeps a dismissed entry from counting as confirmed in its run.
    remove(id, false);
    flush();
    return true;
}

// ---- batch runs ------------------------------------------------------------------------

WriteLedger::RunCounts WriteLedger::runCounts(int run) const
{
    RunCounts n;
    const auto it = m_runs.constFind(run);
    if (it == m_runs.constEnd())
        return n;
    n.commands = int(it->commands.size());
    // Example: a command covers 2 settings, one is confirmed and one is still unconfirmed. Then
    // confirmed is 1, which is less than 2, so the command counts as unanswered.
    for (const RunCommand &c : it->commands) {
        n.open += c.open;
        if (!c.sent)
            continue;
        ++n.sent;
        if (c.refused)
            ++n.refused;
        else if (c.confirmed >= c.items && c.open == 0)
            ++n.confirmed;
        else
            ++n.unanswered;
    }
    for (const auto &[id, e] : m_entries) {
        Q_UNUSED(id);
        // The run is unsettled while any of its entries is still queued or pending.
        if (e.run == run && (e.state == State::Queued || e.state == State::Pending)) {
            n.settled = false;
            break;
        }
    }
    return n;
}

QStringList WriteLedger::openCommands(int run) const
{
    QStringList out;
    const auto it = m_runs.constFind(run);
    if (it == m_runs.constEnd())
        return out;
    for (const RunCommand &c : it->commands) {
        // Refused entries are not open, so a command whose only remaining entries are refused is
        // not listed.
        if (!c.sent || c.open > 0)
            out.append(c.command);
    }
    return out;
}
