#pragma once

#include "billing/charges/ChargeJobs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The printed reports of the call-charge window as pages of text lines, built row by row
// from a forward-only query so that a report of any length needs the memory of one page.
// ReportPainter draws the pages; tests read them here.
//
//   DetailSimple  "话费明细表" with grid lines: Caller, ID, Recver, StartTime, TimeLen,
//                 "￥" Total, Dest; a total line at the end
//   DetailFull    the same without grid lines, with the service fee "￥" Tag
//   CallerSummary "分机与帐号话费汇总": Caller, count, "￥" Total; sums of count and amount
//   CallerClass   "分机话费分类统计表": per caller its classes with count, time, amount, a
//                 sum per caller and the grand sum
enum class ReportKind { DetailSimple, DetailFull, CallerSummary, CallerClass };

struct ReportColumn
{
    QString title;
    int weight = 1;        // share of the page width
    bool rightAligned = false;
};

struct ReportLine
{
    enum Kind { Row, GroupTitle, GroupSum, GrandSum };
    Kind kind = Row;
    QStringList cells;     // one per column (GroupTitle: one text)
};

struct ReportPage
{
    int number = 0;        // from 1
    QList<ReportLine> lines;
};

// The heading texts of every page.
struct ReportHeading
{
    QString title;
    QString printDate;     // "打印日期:" + date
    QString period;        // the status field's period text
    QString department;    // "部门:" + name; empty for the detail reports
    bool gridLines = false;
};

class ReportBuilder
{
public:
    // rowsPerPage: lines of the table part of a page (at least 3).
    ReportBuilder(ReportKind kind, int rowsPerPage);

    ReportKind kind() const { return m_kind; }
    const QList<ReportColumn> &columns() const { return m_columns; }
    int rowsPerPage() const { return m_rowsPerPage; }

    // Detail reports: one records row (BillField order).
    void addRecord(const QVariantList &row);
    // Summary reports: one aggregate row (CallerSummary per caller; CallerClass per caller
    // and class, in order of caller).
    void addStat(const ChargeJobs::StatRow &row);
    // Ends the report: the last group's sum and the grand sum.
    void finish();

    // The next full page, or after finish() the last ones; false when none is ready.
    bool takePage(ReportPage &page);
    // Pages handed out so far.
    int pagesTaken() const { return m_taken; }

private:
    void append(const ReportLine &line);
    void closeGroup();

    ReportKind m_kind;
    int m_rowsPerPage;
    QList<ReportColumn> m_columns;
    QList<ReportPage> m_ready;
    ReportPage m_current;
    int m_taken = 0;
    int m_pages = 0;
    bool m_finished = false;

    qint64 m_count = 0;
    qint64 m_seconds = 0;
    qint64 m_cents = 0;
    qint64 m_serviceCents = 0;
    QString m_group;
    bool m_inGroup = false;
    qint64 m_groupCount = 0;
    qint64 m_groupSeconds = 0;
    qint64 m_groupCents = 0;
};

// The heading of a report of this kind.
ReportHeading reportHeading(ReportKind kind, const QString &period, const QString &department,
                            const QDate &printed);

// "￥12.50".
QString yuanText(qint64 cents);

// Feeds the builder from the report's query over c on db, handing every page to sink as
// soon as it is full (sink returns false to stop). Returns an error text, empty on success.
QString buildReport(QSqlDatabase &db, ReportBuilder &builder, const ChargeCondition &c,
                    const std::function<bool(const ReportPage &)> &sink, const ChargeJobs::Cancel *cancel = nullptr);
