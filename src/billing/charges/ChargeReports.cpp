/*
 * Turns charge records or aggregate rows into numbered pages of report lines. ReportBuilder keeps
 * one open page and moves it to a queue of ready pages once the next line would not fit; takePage
 * hands those pages out in order. buildReport runs the report's query and feeds the builder one
 * row at a time. After each row it passes every ready page to the sink, so only finished pages are
 * held. Rows must all be added before finish(), which appends the sums and releases the last page;
 * a final drain then delivers it.
 */
#include "billing/charges/ChargeReports.h"

#include "billing/charges/ChargeDisplay.h"
#include "billing/charges/ChargeQueries.h"

#include <QDate>

#include <cmath>

namespace {

// Rounds to the nearest cent rather than truncating. For example 0.29 * 100 is 28.999999999999996
// as a double and becomes 29; a null value gives 0.
qint64 cents(const QVariant &money)
{
    return qint64(std::llround(money.toDouble() * 100.0));
}

// The column lists must match the cell order built in addRecord, addStat and finish. The detail
// reports get 7 columns (DetailSimple) or 8 (DetailFull), CallerSummary gets 3 and CallerClass
// gets 4. Each weight is the column's share of the page width.
QList<ReportColumn> columnsOf(ReportKind kind)
{
    switch (kind) {
    case ReportKind::DetailSimple:
    case ReportKind::DetailFull: {
        QList<ReportColumn> c = {
            {QStringLiteral("主叫"), 2, false},     {QStringLiteral("流水号"), 2, false},
            {QStringLiteral("被叫"), 4, false},     {QStringLiteral("通话时间"), 5, false},
            {QStringLiteral("时长"), 2, true},      {QStringLiteral("话费"), 2, true},
        };
        // The fee column sits between the amount and the destination, the same place addRecord
        // puts the service cell.
        if (kind == ReportKind::DetailFull)
            c.append({QStringLiteral("服务费"), 2, true});
        c.append({QStringLiteral("被叫地"), 3, false});
        return c;
    }
    case ReportKind::CallerSummary:
        return {{QStringLiteral("主叫"), 3, false}, {QStringLiteral("话单条数"), 2, true},
                {QStringLiteral("合计金额"), 3, true}};
    case ReportKind::CallerClass:
        return {{QStringLiteral("话单类型"), 3, false}, {QStringLiteral("条数"), 2, true},
                {QStringLiteral("时长"), 3, true}, {QStringLiteral("合计话费"), 3, true}};
    }
    // Only reached for a value outside the enum; it yields no columns.
    return {};
}

} // namespace

// The cents go back to yuan for moneyText, for example 1250 becomes 12.5.
QString yuanText(qint64 amountCents)
{
    return QStringLiteral("￥") + ChargeDisplay::moneyText(double(amountCents) / 100.0);
}

ReportHeading reportHeading(ReportKind kind, const QString &period, const QString &department, const QDate &printed)
{
    ReportHeading h;
    switch (kind) {
    case ReportKind::DetailSimple:
    case ReportKind::DetailFull:
        h.title = QStringLiteral("话费明细表");
        break;
    case ReportKind::CallerSummary:
        h.title = QStringLiteral("分机与帐号话费汇总");
        break;
    case ReportKind::CallerClass:
        h.title = QStringLiteral("分机话费分类统计表");
        break;
    }
    h.printDate = QStringLiteral("打印日期:") + printed.toString(QStringLiteral("yyyy-MM-dd"));
    h.period = period;
    // Only the two summary kinds carry a department line; the detail headings leave it empty.
    if (kind == ReportKind::CallerSummary || kind == ReportKind::CallerClass)
        h.department = QStringLiteral("部门:") + department;
    // Grid lines are off only for DetailFull.
    h.gridLines = kind != ReportKind::DetailFull;
    return h;
}

// A rowsPerPage below 3 is raised to 3, so 1 becomes 3.
ReportBuilder::ReportBuilder(ReportKind kind, int rowsPerPage)
    : m_kind(kind), m_rowsPerPage(qMax(3, rowsPerPage)), m_columns(columnsOf(kind))
{
}

void ReportBuilder::append(const ReportLine &line)
{
    // The first page gets its number lazily, on its first line.
    if (m_current.number == 0)
        m_current.number = ++m_pages;
    // A caller's title never stands alone at the foot of a page.
    const int room = line.kind == ReportLine::GroupTitle ? 2 : 1;
    // A GroupTitle needs two free lines, so it moves with its first row to the next page. With 10
    // rows per page and 9 used, a title gives 9+2>10 and starts a new page, while a plain row
    // gives 9+1=10 and stays. An empty page always takes the line.
    if (m_current.lines.size() + room > m_rowsPerPage && !m_current.lines.isEmpty()) {
        m_ready.append(m_current);
        m_current = ReportPage{};
        m_current.number = ++m_pages;
    }
    m_current.lines.append(line);
}

void ReportBuilder::addRecord(const QVariantList &row)
{
    using namespace ChargeDisplay;
    // The Tag column holds the service fee. Both amounts are kept as whole cents, so the sums do
    // not drift.
    const qint64 total = cents(row.value(BillField::Total));
    const qint64 service = cents(row.value(BillField::Tag));
    ReportLine line;
    line.cells = {fieldText(row, BillField::Caller),   fieldText(row, BillField::ID),
                  fieldText(row, BillField::Recver),   fieldText(row, BillField::StartTime),
                  fieldText(row, BillField::TimeLen),  yuanText(total)};
    if (m_kind == ReportKind::DetailFull)
        line.cells.append(yuanText(service));
    line.cells.append(fieldText(row, BillField::Dest));
    append(line);
    ++m_count;
    // TimeLen is summed as raw seconds; durationText formats the total only in finish().
    m_seconds += row.value(BillField::TimeLen).toLongLong();
    m_cents += total;
    m_serviceCents += service;
}

void ReportBuilder::closeGroup()
{
    // Calling this without an open group adds nothing, so finish() can call it unconditionally.
    if (!m_inGroup)
        return;
    append({ReportLine::GroupSum,
            {QStringLiteral("小计"), QString::number(m_groupCount), ChargeDisplay::durationText(m_groupSeconds),
             yuanText(m_groupCents)}});
    m_inGroup = false;
}

void ReportBuilder::addStat(const ChargeJobs::StatRow &row)
{
    if (m_kind == ReportKind::CallerSummary) {
        append({ReportLine::Row, {row.caller, QString::number(row.count), yuanText(row.cents)}});
    } else {
        // A new group starts whenever the caller changes. Rows must therefore come sorted by
        // caller, or the same caller would get several groups with separate subtotals.
        if (!m_inGroup || row.caller != m_group) {
            closeGroup();
            append({ReportLine::GroupTitle, {QStringLiteral("主叫: ") + row.caller}});
            m_group = row.caller;
            m_inGroup = true;
            m_groupCount = m_groupSeconds = m_groupCents = 0;
        }
        append({ReportLine::Row,
                {ChargeDisplay::className(row.cls), QString::number(row.count),
                 ChargeDisplay::durationText(row.seconds), yuanText(row.cents)}});
        m_groupCount += row.count;
        m_groupSeconds += row.seconds;
        m_groupCents += row.cents;
    }
    // Both summary kinds add into the grand totals that finish() prints.
    m_count += row.count;
    m_seconds += row.seconds;
    m_cents += row.cents;
}

void ReportBuilder::finish()
{
    // A second call does nothing, so the sum is never added twice.
    if (m_finished)
        return;
    m_finished = true;
    ReportLine sum;
    sum.kind = ReportLine::GrandSum;
    switch (m_kind) {
    case ReportKind::DetailSimple:
    case ReportKind::DetailFull:
        // The label goes under Caller and the count under ID. The Recver and StartTime cells stay
        // blank so that the time and amount line up with their columns.
        sum.cells = {QStringLiteral("合计"), QString::number(m_count) + QStringLiteral("条"), QString(), QString(),
                     ChargeDisplay::durationText(m_seconds), yuanText(m_cents)};
        if (m_kind == ReportKind::DetailFull)
            sum.cells.append(yuanText(m_serviceCents));
        sum.cells.append(QString());
        break;
    case ReportKind::CallerSummary:
        sum.cells = {QStringLiteral("合计"), QString::number(m_count), yuanText(m_cents)};
        break;
    case ReportKind::CallerClass:
        closeGroup();
        sum.cells = {QStringLiteral("总计"), QString::number(m_count), ChargeDisplay::durationText(m_seconds),
                     yuanText(m_cents)};
        break;
    }
    append(sum);
    // The last page always holds at least the sum line, so it is queued even when short.
    m_ready.append(m_current);
    m_current = ReportPage{};
}

bool ReportBuilder::takePage(ReportPage &page)
{
    if (m_ready.isEmpty())
        return false;
    page = m_ready.takeFirst();
    ++m_taken;
    return true;
}

QString buildReport(QSqlDatabase &db, ReportBuilder &builder, const ChargeCondition &c,
                    const std::function<bool(const ReportPage &)> &sink, const ChargeJobs::Cancel *cancel)
{
    bool stopped = false;
    const auto drain = [&]() {
        ReportPage page;
        // Once the sink has refused a page, no further page is handed to it.
        while (!stopped && builder.takePage(page)) {
            if (!sink(page))
                stopped = true;
        }
        // The lambda returns false to stop feeding rows, either after a refusal or when a cancel
        // was requested.
        return !stopped && !(cancel && cancel->cancelled());
    };

    QString error;
    switch (builder.kind()) {
    case ReportKind::DetailSimple:
    case ReportKind::DetailFull:
        // Detail reports read the full records statement row by row; the callback's result is
        // drain's.
        error = ChargeJobs::forEachRow(db, ChargeSql::records(c), [&](const QVariantList &row) {
            builder.addRecord(row);
            return drain();
        }, cancel);
        break;
    case ReportKind::CallerSummary:
    case ReportKind::CallerClass: {
        const auto kind = builder.kind() == ReportKind::CallerSummary ? ChargeSql::Aggregate::PerCaller
                                                                      : ChargeSql::Aggregate::PerCallerClass;
        // Summary rows arrive as one list. If the aggregate fails, the error is kept and the loop
        // below gets whatever rows came back.
        const ChargeJobs::Stats stats = ChargeJobs::aggregate(db, kind, c, {}, cancel);
        error = stats.error;
        for (const ChargeJobs::StatRow &r : stats.rows) {
            builder.addStat(r);
            if (!drain())
                break;
        }
        break;
    }
    }
    // An error, a refused page or a cancel skips finish(), so no sum line is delivered. The text
    // returned is the error, which is empty when stopped or cancelled.
    if (!error.isEmpty() || stopped || (cancel && cancel->cancelled()))
        return error;
    builder.finish();
    drain();
    return QString();
}
