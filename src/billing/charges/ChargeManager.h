#pragma once

#include "billing/charges/BillReader.h"
#include "billing/charges/ChargeCondition.h"
#include "billing/charges/ChargeExport.h"
#include "billing/charges/ChargeModels.h"
#include "billing/charges/ChargePresets.h"
#include "billing/charges/ChargeReports.h"
#include "billing/charges/ChargeWrites.h"
#include "core/ProgramPaths.h"

#include <QObject>
#include <QString>

#include <memory>

class BillWriter;
class QPagedPaintDevice;
class TodayCounters;

// Everything of the call-charge window ("话费管理") that is not a widget: the condition of
// the last query and its snapshot, the four queries with their grids' models, settlement,
// the paid mark, re-classification, presets, reports and exports. The window is a view on
// it; questions and messages go through the Prompter.
//
// Reading runs on reader threads with read-only connections of their own (the window's
// thread never waits for the database; a newer query cancels an older one). Changes run
// as jobs of the Bill.db writer (BillWriter), between call-record batches, and report back on
// this thread; this thread never writes Bill.db itself.
//
// A query is a snapshot: its first page fixes the highest ID it covers, and every later
// page, sum, report, export and the settlement keep to it, so a record stored after the
// query is never settled unseen.
class ChargeManager : public QObject
{
    Q_OBJECT
public:
    explicit ChargeManager(QObject *parent = nullptr);
    ~ChargeManager() override;

    // The program folder (Bill.db, Switch.db, group/, DSP.txt). Readers start on first use.
    void setPaths(const ProgramPaths &paths);
    const ProgramPaths &paths() const { return m_paths; }
    // The program's Bill.db writer (not owned). Settlement, the paid mark and
    // re-classification are its jobs; without a running writer they fail (nothing changes).
    void setBillWriter(BillWriter *writer) { m_billWriter = writer; }
    // Recounted after every change of paid marks (not owned; may be null).
    void setTodayCounters(TodayCounters *counters) { m_counters = counters; }

    ChargeRecordsModel *records() { return &m_records; }
    ChargeStatsModel *perCaller() { return &m_perCaller; }
    ChargeStatsModel *perClass() { return &m_perClass; }
    ChargeStatsModel *perCallerClass() { return &m_perCallerClass; }

    // "查询刷新[F3]": the condition of the filter and the four queries. When nothing may be
    // queried, the condition's problem ("找不到符合条件的话单", or "号码输入错误" for a
    // list without a usable entry) is shown, the grids are emptied and false returned.
    // The condition (with the trimmed lines to write back) is lastCondition() at once.
    bool query(const ChargeFilter &filter);
    // The last query again, with a fresh snapshot.
    void refresh();
    void cancelQuery();
    bool isBusy() const { return m_pending > 0; }
    const ChargeCondition &lastCondition() const { return m_records.condition(); }
    bool hasQuery() const { return lastCondition().valid && lastCondition().maxId >= 0; }

    QString periodText() const;
    QString statusText() const { return m_status; }

    // "排序允许": off reads the records in ID order again.
    void setSortingAllowed(bool allowed);
    // The per-caller grid ordered by a column (or off: key order).
    void sortCallers(int column, bool descending);
    // The caller chosen in the per-caller grid: the per-caller-and-class grid shows it.
    void selectCaller(const QString &caller);
    QString selectedCaller() const { return m_selectedCaller; }

    // Double click on a record's ID: toggles its paid mark (right 86).
    void togglePaid(int row);
    // Settlement of the last query's records (right 86; deleting also 91).
    static bool maySettle();
    static bool mayDelete();
    void settle(ChargeWrites::SettleMode mode);
    // What settling the last query would change: the unpaid records (kept) and all records
    // (deleted), counts and charges, read within the query's snapshot on a reader thread;
    // done gets them on this thread (count -1 on a database error).
    struct SettlePreview
    {
        qint64 unpaidCount = -1;
        qint64 unpaidCents = 0;
        qint64 allCount = -1;
        qint64 allCents = 0;
    };
    void previewSettlement(std::function<void(const SettlePreview &)> done);
    // "撤销上次结算" (right 87): the records of this run's last kept settlement back to unpaid,
    // by the IDs recorded with it, while no newer settlement exists (refused with a message
    // otherwise); logged. Deleted records cannot come back: a settlement that deleted is
    // never undone.
    void undoLastSettlement();
    static bool mayUndo();
    // The last settlement made here in this run (its recorded change), -1 for none.
    qint64 lastSettlement() const { return m_lastSettlement; }
    // "重新分类" (right 77): the last query's records get the class the destination table
    // names now.
    void reclassify();
    bool isWriting() const { return m_writing > 0; }

    // Presets of the number lists; "预存当前" asks for a name and saves lines.
    ChargePresets presets() const { return ChargePresets(m_paths.groupDir()); }
    bool saveAsPreset(const QStringList &lines);
    // The department name of the reports ("部门名"; a loaded preset's name).
    QString department() const { return m_department; }
    void setDepartment(const QString &name) { m_department = name; }

    // The records grid's titles (DSP.txt read again) and the fields' titles.
    QStringList recordTitles() const;
    QStringList fieldTitles() const;

    // Exports of the last query on a reader thread (progress, cancel) to a path the operator
    // chose, by the rule of OutputTarget (never over this program folder's own files); a
    // failure or refusal shows "导出失败："+reason. Records follow the grid's order.
    void exportFile(const QString &path, ChargeExport::Content content, ChargeExport::Format format);
    void writePdf(const QString &path, ReportKind kind);
    void cancelExport();
    bool isExporting() const { return m_exportTicket != 0; }
    // Draws the report on a printer (print preview) on this thread; returns an error text.
    QString paint(QPagedPaintDevice &device, ReportKind kind, int *pages = nullptr);
    // Rows of the last query as the per-caller sums counted them (-1 before they arrive).
    qint64 shownCount() const { return m_shownCount; }

Q_SIGNALS:
    void statusChanged(const QString &text);
    void busyChanged(bool busy);
    // Every query of the last F3 (or refresh) has delivered.
    void queryFinished();
    // Paid marks, classes or records of Bill were changed here: the live monitor's rolling
    // list reloads.
    void recordsSettled();
    void settleFinished(bool ok);
    void undoFinished(bool ok);
    void writingChanged(bool writing);
    void exportProgress(qint64 rows, qint64 total);
    void exportFinished(bool ok, const QString &message);
    void reclassifyProgress(qint64 done, qint64 total);
    void reclassifyFinished(bool ok, qint64 rows);

private:
    // Fills the archive files of a condition that asks for them ("含归档记录"); false, after
    // telling the operator, when the period touches more years than can be read together.
    bool fillArchives(ChargeCondition &c);
    void start(const ChargeCondition &c);
    void runAggregates();
    void runPerCaller();
    void runPerClass();
    // partOfQuery: the answer counts towards the query's end (queryFinished).
    void runPerCallerClass(bool partOfQuery);
    void runStats(ChargeSql::Aggregate kind, const ChargeCondition &c, const ChargeJobs::StatsOrder &order,
                  bool partOfQuery, std::function<void(const ChargeJobs::Stats &)> apply);
    void partDone();
    void setStatus(const QString &text);
    void setPending(int pending);
    void setWriting(int delta);
    void changedPaidMarks();
    // Runs work as a job of the Bill.db writer, in the job's transaction (committed when the
    // outcome is ok); done (and progress) come back on this thread unless this is gone.
    using WriteWork = std::function<ChargeWrites::Outcome(QSqlDatabase db, const ChargeWrites::Progress &progress,
                                                          const std::function<bool()> &cancelled)>;
    void postWrite(WriteWork work, std::function<void(const ChargeWrites::Outcome &)> done,
                   ChargeWrites::Progress progress = {});
    BillReader &statsReader();
    BillReader &exportReader();
    BillReader &recordsReader();

    ProgramPaths m_paths;
    BillWriter *m_billWriter = nullptr;
    TodayCounters *m_counters = nullptr;

    std::unique_ptr<BillReader> m_recordsReader;
    std::unique_ptr<BillReader> m_statsReader;
    std::unique_ptr<BillReader> m_exportReader;

    ChargeRecordsModel m_records;
    ChargeStatsModel m_perCaller{ChargeSql::Aggregate::PerCaller};
    ChargeStatsModel m_perClass{ChargeSql::Aggregate::PerClass};
    ChargeStatsModel m_perCallerClass{ChargeSql::Aggregate::PerCallerClass};
    ChargeJobs::StatsOrder m_callerOrder;
    QString m_selectedCaller;

    quint64 m_generation = 0;
    bool m_awaitingFirstPage = false;
    int m_pending = 0;
    int m_writing = 0;
    QString m_status;
    qint64 m_shownCount = -1;
    QString m_department;
    quint64 m_exportTicket = 0;
    qint64 m_lastSettlement = -1;
    bool m_lastSettlementDeleted = false;
};
