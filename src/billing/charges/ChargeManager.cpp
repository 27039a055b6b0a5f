/*
 * Runs the call-charge window: it turns a filter into a condition, reads records, sums, previews
 * and exports, and makes settlement, paid-mark, undo and reclass changes. Reads use three
 * BillReaders that are created on first use, one each for the records grid, the sums and exports;
 * writes go through the BillWriter via postWrite. A query sets four pending parts: the first page,
 * the per-caller sums, the per-class sums and the per-caller-class sums. When all four are done,
 * queryFinished is emitted. Each start or cancel bumps m_generation, so sums that arrive for an
 * older query are dropped. Write callbacks balance m_writing, log the change and refresh the
 * query.
 */
#include "billing/charges/ChargeManager.h"

#include "billing/BillArchives.h"
#include "billing/BillWriter.h"
#include "billing/TodayCounters.h"
#include "billing/charges/ChangeLog.h"
#include "billing/charges/ChargeDisplay.h"
#include "billing/charges/ChargeTexts.h"
#include "billing/charges/ReportPainter.h"
#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "operators/OperationLog.h"
#include "operators/Operators.h"

#include <QDate>
#include <QPointer>
#include <QSqlError>

namespace {

// Result of the read-only first phase of reclassify: the proposed class changes, or an error text
// that stops the write phase.
struct ClassScan
{
    QList<ChargeWrites::ClassChange> changes;
    QString error;
};

} // namespace

ChargeManager::ChargeManager(QObject *parent)
    : QObject(parent)
{
    // The order matters. Aggregates run only after the first page, because that page fixes the
    // snapshot (maxId) that the sums must cover. partDone then counts the page as the first of the
    // four pending parts.
    connect(&m_records, &ChargeRecordsModel::firstPageReady, this, [this] {
        // Sorting the grid again reads its first page again: the sums stay.
        if (!m_awaitingFirstPage)
            return;
        m_awaitingFirstPage = false;
        setStatus(periodText());
        runAggregates();
        partDone();
    });
    // Zeroing pending ends the busy state without emitting queryFinished, because that signal
    // comes only from partDone. The sums never started, because they wait for the first page.
    connect(&m_records, &ChargeRecordsModel::failed, this, [this](const QString &error) {
        qWarning("Call-charge query: %s", qPrintable(error));
        setPending(0);
        setStatus(periodText());
        ShowText(ChargeTexts::queryFailed());
    });
    // Header clicks on the per-caller grid re-sort those sums in the query rather than locally.
    connect(&m_perCaller, &ChargeStatsModel::sortRequested, this, &ChargeManager::sortCallers);
}

ChargeManager::~ChargeManager()
{
    // The readers' threads stop before the models they report to go away.
    m_records.setReader(nullptr);
    m_recordsReader.reset();
    m_statsReader.reset();
    m_exportReader.reset();
}

// The readers hold connections to the old bill database path. Dropping them makes the accessors
// below open new ones on the new path at their next use.
void ChargeManager::setPaths(const ProgramPaths &paths)
{
    m_paths = paths;
    m_recordsReader.reset();
    m_statsReader.reset();
    m_exportReader.reset();
}

// Created on first use with the current billDb path. Each of the three accessors has its own
// reader, so cancelQuery can cancel all stats work without touching a running export.
BillReader &ChargeManager::recordsReader()
{
    if (!m_recordsReader)
        m_recordsReader = std::make_unique<BillReader>(m_paths.billDb());
    return *m_recordsReader;
}

BillReader &ChargeManager::statsReader()
{
    if (!m_statsReader)
        m_statsReader = std::make_unique<BillReader>(m_paths.billDb());
    return *m_statsReader;
}

BillReader &ChargeManager::exportReader()
{
    if (!m_exportReader)
        m_exportReader = std::make_unique<BillReader>(m_paths.billDb());
    return *m_exportReader;
}

QString ChargeManager::periodText() const
{
    return chargePeriodText(lastCondition());
}

QStringList ChargeManager::recordTitles() const
{
    return ChargeDisplay::recordTitles(m_paths.dspFile());
}

QStringList ChargeManager::fieldTitles() const
{
    return ChargeDisplay::fieldTitles(m_paths.dspFile());
}

// Skips the signal when the text is unchanged.
void ChargeManager::setStatus(const QString &text)
{
    if (text == m_status)
        return;
    m_status = text;
    Q_EMIT statusChanged(text);
}

// busyChanged fires only when isBusy() flips, not on every count change.
void ChargeManager::setPending(int pending)
{
    const bool wasBusy = isBusy();
    m_pending = pending;
    if (wasBusy != isBusy())
        Q_EMIT busyChanged(isBusy());
}

// Clamps at zero, so an extra completion cannot make the count negative. queryFinished fires when
// the count reaches zero. For example, after start sets 4, the first page, per-class, per-caller
// and per-caller-class completions bring it to 0.
void ChargeManager::partDone()
{
    setPending(qMax(0, m_pending - 1));
    if (m_pending == 0)
        Q_EMIT queryFinished();
}

// Clears the archive list first, so a condition reused by refresh gets its files recomputed. It
// fails, with a message, when the period needs more archive files than BillArchives::MaxAttached.
// In that case the caller starts nothing.
bool ChargeManager::fillArchives(ChargeCondition &c)
{
    c.archives.clear();
    if (!c.withArchive)
        return true;
    const QStringList files = BillArchives::filesFor(m_paths.dataDir(), c.hasPeriod, c.start, c.end);
    if (files.size() > BillArchives::MaxAttached) {
        ShowText(ChargeTexts::tooManyArchives(int(files.size()), BillArchives::MaxAttached));
        return false;
    }
    c.archives = files;
    return true;
}

// Archives are filled only for a valid condition. A valid condition whose archive count is too
// high returns false and leaves the current query untouched.
bool ChargeManager::query(const ChargeFilter &filter)
{
    ChargeCondition c = buildChargeCondition(filter);
    if (c.valid && !fillArchives(c))
        return false;
    // An invalid condition cancels any running query and empties all three sum grids. m_shownCount
    // is set back to -1 and the status is blanked, so no totals from the previous query remain.
    // Then the condition's problem text is shown.
    if (!c.valid) {
        cancelQuery();
        m_records.start(c); // keeps the trimmed lines, shows nothing
        m_perCaller.clear();
        m_perClass.clear();
        m_perCallerClass.clear();
        m_shownCount = -1;
        setStatus(QString());
        ShowText(c.problem);
        return false;
    }
    start(c);
    return true;
}

// Reruns the last valid query. Resetting maxId to -1 lets firstPage take the current highest ID as
// the new snapshot, so records stored since the last query are included.
void ChargeManager::refresh()
{
    ChargeCondition c = lastCondition();
    if (!c.valid)
        return;
    c.maxId = -1;
    // Archive files made since the last query (an archive run) belong to it now.
    if (!fillArchives(c))
        return;
    start(c);
}

// cancelQuery drops the old query's work and bumps the generation. The extra bump here makes sure
// that results from runs queued before this start never match.
void ChargeManager::start(const ChargeCondition &c)
{
    cancelQuery();
    ++m_generation;
    m_shownCount = -1;
    m_records.setReader(&recordsReader());
    m_records.setTitles(recordTitles());
    // The first page, then the sums (they need its snapshot): per caller, per class, per
    // caller and class.
    setPending(4);
    setStatus(ChargeTexts::querying());
    // Set before m_records.start, so the firstPageReady handler knows this page belongs to a new
    // query and must run the sums.
    m_awaitingFirstPage = true;
    m_records.start(c);
}

// The status says "cancelled" only if something was running, so cancelling while idle leaves the
// totals text alone. Exports are left running; cancelExport handles them.
void ChargeManager::cancelQuery()
{
    const bool wasBusy = isBusy();
    m_records.cancel();
    if (m_statsReader)
        m_statsReader->cancelAll();
    ++m_generation;
    m_awaitingFirstPage = false;
    setPending(0);
    if (wasBusy)
        setStatus(ChargeTexts::queryCancelled());
}

// Per-caller-class is not started here. It is chained from the per-caller result, because it needs
// the selected caller that result may change.
void ChargeManager::runAggregates()
{
    runPerCaller();
    runPerClass();
}

// The generation is captured when the job is posted. A result from an older query or a cancelled
// query is discarded before it reaches a grid or the pending count. An error is only logged: apply
// still runs with whatever rows came back.
void ChargeManager::runStats(ChargeSql::Aggregate kind, const ChargeCondition &c, const ChargeJobs::StatsOrder &order,
                             bool partOfQuery, std::function<void(const ChargeJobs::Stats &)> apply)
{
    const quint64 generation = m_generation;
    statsReader().run<ChargeJobs::Stats>(
        [kind, c, order](QSqlDatabase &db, const BillReader::Cancel &cancel) {
            // The condition and order are copied into the job because it runs on the reader's
            // thread after this call returns.
            return ChargeJobs::aggregate(db, kind, c, order, &cancel);
        },
        this, [this, generation, partOfQuery, apply = std::move(apply)](ChargeJobs::Stats stats) {
            if (generation != m_generation)
                return;
            if (!stats.error.isEmpty())
                qWarning("Call-charge sums: %s", qPrintable(stats.error));
            apply(stats);
            // Only runs that were counted in start's four parts decrement pending. A re-sort
            // outside a query leaves the count alone.
            if (partOfQuery && isBusy())
                partDone();
        });
}

void ChargeManager::runPerCaller()
{
    // Taken at call time. A sort or sorting change made while no query is pending is not counted
    // as one of the four parts.
    const bool partOfQuery = isBusy();
    runStats(ChargeSql::Aggregate::PerCaller, lastCondition(), m_callerOrder, partOfQuery,
             [this, partOfQuery](const ChargeJobs::Stats &stats) {
                 m_perCaller.setRows(stats.rows);
                 // m_shownCount, the record total across callers, is also the progress total for
                 // record exports. The amount is turned from hundredths into money: 12345 cents
                 // gives 123.45.
                 m_shownCount = m_perCaller.totalCount();
                 setStatus(periodText()
                           + ChargeTexts::totalsText(
                               m_shownCount, ChargeDisplay::moneyText(double(m_perCaller.totalCents()) / 100.0)));
                 // Keep the chosen caller when it is still there, else the first one.
                 bool found = false;
                 for (const ChargeJobs::StatRow &r : stats.rows)
                     found = found || r.caller == m_selectedCaller;
                 if (!found)
                     m_selectedCaller = stats.rows.isEmpty() ? QString() : stats.rows.first().caller;
                 // Chained here so the per-caller-class grid follows the caller just kept or
                 // chosen. When this run is part of a query, it completes the fourth pending part.
                 runPerCallerClass(partOfQuery);
             });
}

void ChargeManager::runPerClass()
{
    runStats(ChargeSql::Aggregate::PerClass, lastCondition(), {}, isBusy(),
             [this](const ChargeJobs::Stats &stats) { m_perClass.setRows(stats.rows); });
}

void ChargeManager::runPerCallerClass(bool partOfQuery)
{
    // With no caller to show, the grid is cleared. The part is counted done at once, so pending
    // can still reach zero.
    if (m_selectedCaller.isEmpty() || !hasQuery()) {
        m_perCallerClass.clear();
        if (partOfQuery && isBusy())
            partDone();
        return;
    }
    // Narrows the last condition to the selected caller, with the name passed as a bound value.
    runStats(ChargeSql::Aggregate::PerCallerClass,
             lastCondition().with(QStringLiteral("Caller = ?"), {m_selectedCaller}, true), {}, partOfQuery,
             [this](const ChargeJobs::Stats &stats) { m_perCallerClass.setRows(stats.rows); });
}

// Turning sorting off returns the per-caller grid to key order. The grid is re-read only if it was
// sorted some other way and a query exists.
void ChargeManager::setSortingAllowed(bool allowed)
{
    m_records.setSortingAllowed(allowed);
    if (!allowed && (m_callerOrder.column >= 0 || m_callerOrder.descending)) {
        m_callerOrder = {};
        if (hasQuery())
            runPerCaller();
    }
}

// column follows StatsOrder: -1 is key order, 0 key, 1 count, 2 time, 3 amount. A request equal to
// the current order reads nothing.
void ChargeManager::sortCallers(int column, bool descending)
{
    if (!m_records.sortingAllowed())
        return;
    const ChargeJobs::StatsOrder next{column, descending};
    if (next.column == m_callerOrder.column && next.descending == m_callerOrder.descending)
        return;
    m_callerOrder = next;
    if (hasQuery())
        runPerCaller();
}

// Only the per-caller-class grid is re-read. It is passed as outside the query, so it never
// touches the pending count.
void ChargeManager::selectCaller(const QString &caller)
{
    if (caller == m_selectedCaller)
        return;
    m_selectedCaller = caller;
    runPerCallerClass(false);
}

// ---- changes ---------------------------------------------------------------------------

bool ChargeManager::maySettle()
{
    return HasRight(ChargeRights::Settle);
}

// Deleting settles too, so it needs both rights.
bool ChargeManager::mayDelete()
{
    return HasRight(ChargeRights::Settle) && HasRight(ChargeRights::Delete);
}

// A counter rather than a flag, because several writes may be in flight. For example, two toggles
// give 2, and writingChanged fires only on the moves 0→1 and 1→0.
void ChargeManager::setWriting(int delta)
{
    const bool was = isWriting();
    m_writing = qMax(0, m_writing + delta);
    if (was != isWriting())
        Q_EMIT writingChanged(isWriting());
}

// Today's counters are recounted before listeners hear that the marks changed.
void ChargeManager::changedPaidMarks()
{
    if (m_counters)
        m_counters->recount();
    Q_EMIT recordsSettled();
}

// Wraps a write in a writer job and turns its BillJobResult back into an Outcome. Only a
// successful result carries the Outcome value. ok, cancelled and error are always copied from the
// job result, so a failed job reports its error with zero rows.
void ChargeManager::postWrite(WriteWork work, std::function<void(const ChargeWrites::Outcome &)> done,
                              ChargeWrites::Progress progress)
{
    const auto finished = [done = std::move(done)](const BillJobResult &r) {
        ChargeWrites::Outcome o;
        if (r.ok)
            o = r.value.value<ChargeWrites::Outcome>();
        o.ok = r.ok;
        o.cancelled = r.cancelled;
        o.error = r.error;
        done(o);
    };
    // Without a writer, the failure is still delivered through the event loop. done therefore
    // always runs later, and the caller's setWriting(-1) still balances its +1.
    if (!m_billWriter) {
        // Reported later, as the writer would: callers expect their answer from the event loop.
        QMetaObject::invokeMethod(this, [finished] {
            finished(BillJobResult::failure(QStringLiteral("no call-record writer")));
        }, Qt::QueuedConnection);
        return;
    }
    m_billWriter->postJob(
        [work = std::move(work)](BillJobContext &ctx) {
            // The writer's context gives the work its database, plus progress and cancellation, so
            // long writes can report and stop.
            const ChargeWrites::Outcome o = work(
                ctx.database(), [&ctx](qint64 doneCount, qint64 total) { ctx.progress(doneCount, total); },
                [&ctx] { return ctx.isCancelled(); });
            // A failed outcome keeps only its error text; its rows and change record are lost.
            return o.ok ? BillJobResult::success(QVariant::fromValue(o)) : BillJobResult::failure(o.error);
        },
        this, finished, std::move(progress));
}

// Flips one record's paid mark after checking the right. A row index out of range yields empty
// values and nothing happens.
void ChargeManager::togglePaid(int row)
{
    if (!HasRight(ChargeRights::Settle)) {
        ShowNoRight();
        return;
    }
    const QVariantList values = m_records.rowValues(row);
    if (values.isEmpty())
        return;
    const qint64 id = values.value(BillField::ID).toLongLong();
    // This is the new mark: Paid 0 gives true (set paid). Any other value gives false, so a record
    // with Paid 1 becomes unpaid.
    const bool paid = values.value(BillField::Paid).toInt() == 0;
    // Single-record changes carry the operator's name and an empty condition text.
    const BillChanges::Stamp stamp{OperatorSession::instance().currentName(), QString()};
    setWriting(+1);
    postWrite(
        [id, paid, stamp](QSqlDatabase db, const ChargeWrites::Progress &, const std::function<bool()> &) {
            return ChargeWrites::setPaid(db, id, paid, stamp);
        },
        [this, id, paid](const ChargeWrites::Outcome &o) {
            setWriting(-1);
            if (!o.ok) {
                qWarning("Paid mark of record %lld: %s", id, qPrintable(o.error));
                ShowText(ChargeTexts::paidMarkFailed());
                return;
            }
            // The table first, then the grid's copy; a record that is gone or had the mark
            // already changes neither.
            if (o.rows == 0)
                return;
            // Updates the grid's own copy instead of re-reading the page, then logs the change and
            // re-reads the sums of the current query.
            m_records.setPaid(id, paid);
            ChangeLog::write(o.change);
            changedPaidMarks();
            if (hasQuery())
                runAggregates();
        });
}

// Settles, in the given mode, every record the last query covers. Delete mode needs the delete
// right as well.
void ChargeManager::settle(ChargeWrites::SettleMode mode)
{
    if (!maySettle() || (mode == ChargeWrites::SettleMode::Delete && !mayDelete())) {
        ShowNoRight();
        return;
    }
    if (!hasQuery()) {
        ShowText(ChargeTexts::nothingToQuery());
        return;
    }
    // The condition, including its snapshot and archives, is copied now. Later queries cannot
    // widen what this write touches.
    const ChargeCondition c = lastCondition();
    const BillChanges::Stamp stamp{OperatorSession::instance().currentName(), QString()};
    setWriting(+1);
    postWrite(
        [c, mode, stamp](QSqlDatabase db, const ChargeWrites::Progress &, const std::function<bool()> &) {
            return ChargeWrites::settle(db, c, mode, stamp);
        },
        [this, mode](const ChargeWrites::Outcome &o) {
            setWriting(-1);
            if (!o.ok) {
                qWarning("Settlement: %s", qPrintable(o.error));
                ShowText(ChargeTexts::settleFailed());
                Q_EMIT settleFinished(false);
                return;
            }
            // Remembered for undoLastSettlement. A deleting settlement is marked so undo refuses
            // it rather than trying to restore records.
            m_lastSettlement = o.change.id;
            m_lastSettlementDeleted = mode == ChargeWrites::SettleMode::Delete;
            ChangeLog::write(o.change);
            changedPaidMarks();
            // Re-reads with a new snapshot, so the grid and sums show the new marks.
            refresh();
            ShowText(ChargeTexts::settled());
            Q_EMIT settleFinished(true);
        });
}

// Counts and totals, in hundredths, for all records under the query's condition and for those
// whose Paid is not 1. Amounts are rounded per record: Total 12.345 gives round(1234.5) = 1235
// cents. Without a query, done runs at once with an empty preview. A prepare or exec failure also
// yields the default preview, with no error text.
void ChargeManager::previewSettlement(std::function<void(const SettlePreview &)> done)
{
    if (!hasQuery()) {
        done(SettlePreview());
        return;
    }
    const ChargeCondition c = lastCondition();
    statsReader().run<SettlePreview>(
        [c](QSqlDatabase &db, const BillReader::Cancel &) {
            SettlePreview p;
            QSqlQuery q(db);
            const QString where = c.billWhere();
            // sum(Paid <> 1) counts rows because each comparison is 1 or 0. The CASE has no ELSE,
            // so paid rows add NULL and are skipped. coalesce turns the NULL sums of an empty
            // match into 0.
            if (!q.prepare(QStringLiteral("SELECT count(*), coalesce(sum(CAST(round(Total * 100) AS INTEGER)), 0), "
                                          "coalesce(sum(Paid <> 1), 0), "
                                          "coalesce(sum(CASE WHEN Paid <> 1 THEN CAST(round(Total * 100) AS INTEGER) END), 0) "
                                          "FROM Bill")
                           + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)))
                return p;
            for (const QVariant &v : c.billValues())
                q.addBindValue(v);
            if (!q.exec() || !q.next())
                return p;
            p.allCount = q.value(0).toLongLong();
            p.allCents = q.value(1).toLongLong();
            p.unpaidCount = q.value(2).toLongLong();
            p.unpaidCents = q.value(3).toLongLong();
            return p;
        },
        this, [done](SettlePreview p) { done(p); });
}

bool ChargeManager::mayUndo()
{
    return HasRight(ChargeRights::Undo);
}

// Checks in order: the right, a remembered settlement, that it was not a deleting one, and the
// operator's confirmation. The first failing check shows its own text.
void ChargeManager::undoLastSettlement()
{
    if (!mayUndo()) {
        ShowNoRight();
        return;
    }
    if (m_lastSettlement < 0) {
        ShowText(ChargeTexts::undoNothing());
        return;
    }
    if (m_lastSettlementDeleted) {
        ShowText(ChargeTexts::undoDeleted());
        return;
    }
    if (!AskOkCancel(ChargeTexts::undoAsk()))
        return;
    const qint64 change = m_lastSettlement;
    const BillChanges::Stamp stamp{OperatorSession::instance().currentName(), QString()};
    // Shared because the job sets it on the writer's thread and the completion callback reads it.
    // The Outcome has no field for the refusal reason.
    auto refusal = std::make_shared<ChargeWrites::UndoRefusal>(ChargeWrites::UndoRefusal::None);
    setWriting(+1);
    postWrite(
        [change, stamp, refusal](QSqlDatabase db, const ChargeWrites::Progress &, const std::function<bool()> &) {
            const ChargeWrites::UndoOutcome u = ChargeWrites::undoSettlement(db, change, stamp);
            *refusal = u.refusal;
            return u.outcome;
        },
        [this, refusal](const ChargeWrites::Outcome &o) {
            setWriting(-1);
            if (!o.ok) {
                // A refusal because newer changes exist gets its own text instead of the generic
                // failure.
                if (*refusal == ChargeWrites::UndoRefusal::Newer) {
                    ShowText(ChargeTexts::undoNewer());
                } else {
                    qWarning("Undo of settlement: %s", qPrintable(o.error));
                    ShowText(ChargeTexts::undoFailed());
                }
                Q_EMIT undoFinished(false);
                return;
            }
            // Done once: the records are unpaid again; a second undo has nothing to undo.
            m_lastSettlement = -1;
            ChangeLog::write(o.change);
            changedPaidMarks();
            if (hasQuery())
                refresh();
            ShowText(ChargeTexts::undone(o.rows));
            Q_EMIT undoFinished(true);
        });
}

// Works in two phases. First a read-only scan on the export reader finds the records whose class
// would change. After the operator confirms the count, the writer applies those changes. m_writing
// is raised once for both phases, and every exit path below lowers it exactly once.
void ChargeManager::reclassify()
{
    if (!HasRight(ChargeRights::Reclassify)) {
        ShowNoRight();
        return;
    }
    if (!hasQuery()) {
        ShowText(ChargeTexts::nothingToQuery());
        return;
    }
    const ChargeCondition c = lastCondition();
    const QString switchPath = m_paths.switchDb();
    // Progress from the scan thread is posted back through this guard. Emits after the manager is
    // gone are skipped.
    QPointer<ChargeManager> self(this);
    setWriting(+1);
    exportReader().run<ClassScan>(
        [c, switchPath, self](QSqlDatabase &db, const BillReader::Cancel &cancel) {
            ClassScan scan;
            // The intake's lookup, on a read connection of Switch.db of this thread.
            ReadOnlyConnection parameters(switchPath);
            if (!parameters.isOpen()) {
                scan.error = parameters.error();
                return scan;
            }
            DestinationFinder destinations(parameters.db());
            // A lookup that fails answers "市话": it must stop the scan, not re-class records.
            bool lookupFailed = false;
            scan.changes = ChargeWrites::classChanges(
                db, c,
                [&](const QString &n) {
                    bool ok = true;
                    const Destination d = destinations.find(n, &ok);
                    lookupFailed = lookupFailed || !ok;
                    return d;
                },
                [&cancel, &lookupFailed] { return lookupFailed || cancel.cancelled(); }, &scan.error,
                [self](qint64 done, qint64) {
                    // Total -1 during the scan: only the count scanned so far is known.
                    QMetaObject::invokeMethod(self.data(), [self, done] {
                        if (self)
                            Q_EMIT self->reclassifyProgress(done, -1);
                    }, Qt::QueuedConnection);
                });
            destinations.finish();
            // A failed lookup with no other error still gets an error text, so the completion
            // treats the partial scan as failed and writes nothing.
            if (lookupFailed && scan.error.isEmpty())
                scan.error = QStringLiteral("话单字头表无法读取");
            return scan;
        },
        this, [this, c](ClassScan scan) {
            if (!scan.error.isEmpty()) {
                setWriting(-1);
                ShowText(ChargeTexts::reclassifyFailed() + scan.error);
                Q_EMIT reclassifyFinished(false, 0);
                return;
            }
            if (scan.changes.isEmpty()) {
                setWriting(-1);
                ShowText(ChargeTexts::reclassifyNone());
                Q_EMIT reclassifyFinished(true, 0);
                return;
            }
            if (!AskOkCancel(ChargeTexts::reclassifyAsk(scan.changes.size()))) {
                setWriting(-1);
                Q_EMIT reclassifyFinished(false, 0);
                return;
            }
            const QList<ChargeWrites::ClassChange> changes = scan.changes;
            // Unlike single-record changes, the stamp records the condition the scan used, as text
            // built from its WHERE and bound values.
            const BillChanges::Stamp stamp{OperatorSession::instance().currentName(),
                                           BillChanges::conditionText(c.billWhere(), c.billValues())};
            postWrite(
                [changes, stamp](QSqlDatabase db, const ChargeWrites::Progress &progress,
                                 const std::function<bool()> &cancelled) {
                    return ChargeWrites::applyClassChanges(db, changes, progress, cancelled, stamp);
                },
                [this](const ChargeWrites::Outcome &o) {
                    setWriting(-1);
                    if (!o.ok) {
                        ShowText(ChargeTexts::reclassifyFailed() + o.error);
                        Q_EMIT reclassifyFinished(false, 0);
                        return;
                    }
                    ChangeLog::write(o.change);
                    Q_EMIT recordsSettled();
                    refresh();
                    ShowText(ChargeTexts::reclassifyDone(o.rows));
                    Q_EMIT reclassifyFinished(true, o.rows);
                },
                [this](qint64 done, qint64 total) { Q_EMIT reclassifyProgress(done, total); });
        });
}

// ---- presets ---------------------------------------------------------------------------

bool ChargeManager::saveAsPreset(const QStringList &lines)
{
    QString name;
    if (!InputText(AppInfo::title(), PresetTexts::askName(), PresetTexts::nameNote(), name))
        return false;
    name = name.trimmed();
    if (name.isEmpty())
        return false;
    if (!ChargePresets::isValidName(name)) {
        ShowText(PresetTexts::badName());
        return false;
    }
    const ChargePresets store = presets();
    if (store.exists(name) && !AskOkCancel(PresetTexts::overwrite()))
        return false;
    QString error;
    if (!store.save(name, lines, &error)) {
        ShowText(PresetTexts::saveFailed() + error);
        return false;
    }
    return true;
}

// ---- reports and exports ---------------------------------------------------------------

void ChargeManager::exportFile(const QString &path, ChargeExport::Content content, ChargeExport::Format format)
{
    if (!hasQuery()) {
        ShowText(ChargeTexts::nothingToQuery());
        return;
    }
    cancelExport();
    const ChargeCondition c = lastCondition();
    const QStringList titles = fieldTitles();
    // For records, the total is the per-caller record count. It stays -1 until the per-caller sums
    // have arrived. For sums, the total is the number of caller rows.
    const qint64 total = content == ChargeExport::Content::Records ? m_shownCount : qint64(m_perCaller.rowCount());
    OutputRequest output(path);
    output.folder = m_paths;
    QPointer<ChargeManager> self(this);
    // The ticket lets cancelExport target this job. Progress posted from the export thread is
    // shown only while a ticket is set, so progress that arrives after cancel or completion is
    // dropped.
    m_exportTicket = exportReader().run<ChargeExport::Result>(
        [c, titles, content, format, output, self, total](QSqlDatabase &db, const BillReader::Cancel &cancel) {
            return ChargeExport::write(db, c, content, format, output, titles, [self, total](qint64 rows) {
                QMetaObject::invokeMethod(self.data(), [self, rows, total] {
                    if (self && self->m_exportTicket)
                        Q_EMIT self->exportProgress(rows, total);
                }, Qt::QueuedConnection);
            }, &cancel);
        },
        this, [this](ChargeExport::Result r) {
            m_exportTicket = 0;
            if (!r.error.isEmpty()) {
                ShowText(ChargeExport::failedText(r.error));
                Q_EMIT exportFinished(false, r.error);
                return;
            }
            Q_EMIT exportFinished(true, ChargeTexts::exported(r.rows));
        });
}

void ChargeManager::writePdf(const QString &path, ReportKind kind)
{
    if (!hasQuery()) {
        ShowText(ChargeTexts::nothingToQuery());
        return;
    }
    cancelExport();
    const ChargeCondition c = lastCondition();
    const ReportHeading heading = reportHeading(kind, periodText(), m_department, QDate::currentDate());
    // Carries the error text and page count from the export thread back to the completion.
    struct PdfResult
    {
        QString error;
        int pages = 0;
    };
    OutputRequest output(path);
    output.folder = m_paths;
    m_exportTicket = exportReader().run<PdfResult>(
        [c, heading, kind, output](QSqlDatabase &db, const BillReader::Cancel &cancel) {
            PdfResult r;
            r.error = writeReportPdf(output, db, kind, c, heading, &r.pages, &cancel);
            return r;
        },
        this, [this](PdfResult r) {
            m_exportTicket = 0;
            if (!r.error.isEmpty()) {
                ShowText(ChargeExport::failedText(r.error));
                Q_EMIT exportFinished(false, r.error);
                return;
            }
            // On success the message reports the page count.
            Q_EMIT exportFinished(true, QStringLiteral("%1页").arg(r.pages));
        });
}

// Emits a failure with an empty text, so listeners can close their progress while telling a cancel
// apart from a real error, which always has a text.
void ChargeManager::cancelExport()
{
    if (!m_exportTicket)
        return;
    if (m_exportReader)
        m_exportReader->cancel(m_exportTicket);
    m_exportTicket = 0;
    Q_EMIT exportFinished(false, QString());
}

// Runs on the calling thread with its own short-lived read-only connection, not through the
// readers. It blocks until the report is painted and returns an error text.
QString ChargeManager::paint(QPagedPaintDevice &device, ReportKind kind, int *pages)
{
    if (!hasQuery())
        return ChargeTexts::nothingToQuery();
    ReadOnlyConnection connection(m_paths.billDb());
    if (!connection.isOpen())
        return connection.error();
    const ReportHeading heading = reportHeading(kind, periodText(), m_department, QDate::currentDate());
    return paintReport(device, connection.db(), kind, lastCondition(), heading, pages);
}
