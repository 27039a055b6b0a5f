/*
 * Lays report pages out on a paged paint device and drives a whole report through it.
 * ReportPainter opens its QPainter on the first drawPage, asks the device for a new page before
 * each later one, and closes the painter in end, which the destructor also calls. paintReport
 * sizes a ReportBuilder by rowsPerPage and draws each page as soon as buildReport hands it over.
 * writeReportPdf runs that on an A4 PDF writer over an OutputFile, and commits the file only when
 * drawing finished without error or cancellation.
 */
#include "billing/charges/ReportPainter.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

namespace {

constexpr int BodyPoints = 10;
constexpr int TitlePoints = 16;
// Heading: title (two lines), date and department, period, a gap; footer: page number.
constexpr int HeadingLines = 5;
constexpr int FooterLines = 2;

} // namespace

ReportPainter::ReportPainter(QPagedPaintDevice &device)
    : m_device(device)
{
    m_font.setPointSize(BodyPoints);
    m_titleFont.setPointSize(TitlePoints);
    m_titleFont.setBold(true);
    // One line is 1.5 times the body font's height, measured on the device so it is in device
    // pixels. It is at least 1, so rowsPerPage can divide by it.
    m_line = qMax(1, int(QFontMetrics(m_font, &m_device).height() * 1.5));
}

ReportPainter::~ReportPainter()
{
    end();
}

int ReportPainter::rowsPerPage() const
{
    // The column titles take one line of the table part.
    return qMax(3, m_device.height() / m_line - HeadingLines - FooterLines - 1);
}

void ReportPainter::drawPage(const ReportHeading &heading, const QList<ReportColumn> &columns, const ReportPage &page)
{
    // The first page is begun by opening the painter on the device; only later pages call newPage.
    if (!m_painter) {
        m_painter = new QPainter(&m_device);
    } else {
        m_device.newPage();
    }
    QPainter &p = *m_painter;
    const int width = m_device.width();
    const int line = m_line;
    const int pad = line / 5;

    p.setFont(m_titleFont);
    p.drawText(QRect(0, 0, width, 2 * line), Qt::AlignCenter, heading.title);
    p.setFont(m_font);
    int y = 2 * line;
    p.drawText(QRect(0, y, width, line), Qt::AlignLeft | Qt::AlignVCenter, heading.printDate);
    if (!heading.department.isEmpty())
        p.drawText(QRect(0, y, width, line), Qt::AlignRight | Qt::AlignVCenter, heading.department);
    y += line;
    p.drawText(QRect(0, y, width, line), Qt::AlignLeft | Qt::AlignVCenter, heading.period);
    // The table always starts below the five heading lines, however many of them the heading
    // filled.
    y = HeadingLines * line;

    int weights = 0;
    for (const ReportColumn &c : columns)
        weights += c.weight;
    QList<int> xs{0};
    // Each column gets width × weight / sum of weights, kept as running edges in xs; a weight sum
    // of zero counts as 1. For example, width 1000 with weights 1, 2, 2 gives edges 0, 200, 600,
    // 1000.
    for (const ReportColumn &c : columns)
        xs.append(xs.last() + width * c.weight / qMax(1, weights));
    // Integer division can leave the last edge short, so it is pinned to the full width and the
    // table always reaches the right border.
    xs.last() = width;

    const auto drawCells = [&](const QStringList &cells, int top, bool titles) {
        for (int i = 0; i < columns.size(); ++i) {
            const QRect r(xs[i] + pad, top, xs[i + 1] - xs[i] - 2 * pad, line);
            // Column titles are always left aligned; only data cells follow rightAligned.
            const Qt::Alignment align = (columns[i].rightAligned && !titles) ? Qt::AlignRight : Qt::AlignLeft;
            p.drawText(r, align | Qt::AlignVCenter, cells.value(i));
        }
    };

    const int tableTop = y;
    QFont bold = m_font;
    bold.setBold(true);
    p.setFont(bold);
    QStringList titles;
    for (const ReportColumn &c : columns)
        titles.append(c.title);
    drawCells(titles, y, true);
    y += line;
    // Without grid lines, one rule separates the titles from the body; with grid lines, the grid
    // drawn after the body supplies every rule.
    if (!heading.gridLines)
        p.drawLine(0, y, width, y);

    for (const ReportLine &l : page.lines) {
        p.setFont(l.kind == ReportLine::Row ? m_font : bold);
        if (l.kind == ReportLine::GroupTitle)
            p.drawText(QRect(pad, y, width - 2 * pad, line), Qt::AlignLeft | Qt::AlignVCenter, l.cells.value(0));
        else
            drawCells(l.cells, y, false);
        // Without a grid, the grand sum gets a rule along its top edge, since y has not yet
        // advanced past it.
        if (l.kind == ReportLine::GrandSum && !heading.gridLines)
            p.drawLine(0, y, width, y);
        y += line;
    }
    p.setFont(m_font);

    if (heading.gridLines) {
        // Horizontal rules run at every line from the table top down to the bottom of the last
        // line, and vertical ones at each column edge. The grid therefore frames exactly the lines
        // drawn.
        for (int ly = tableTop; ly <= y; ly += line)
            p.drawLine(0, ly, width, ly);
        for (int x : xs)
            p.drawLine(x, tableTop, x, y);
    }

    // The page number always sits on the device's last line.
    const int footer = m_device.height() - line;
    p.drawText(QRect(0, footer, width, line), Qt::AlignCenter, QStringLiteral("第 %1 页").arg(page.number));
    ++m_drawn;
}

bool ReportPainter::end()
{
    if (!m_painter)
        return true;
    // The painter is deleted whether or not ending succeeded, so a second end (from the
    // destructor) returns true.
    const bool ok = m_painter->end();
    delete m_painter;
    m_painter = nullptr;
    return ok;
}

QString paintReport(QPagedPaintDevice &device, QSqlDatabase &db, ReportKind kind, const ChargeCondition &c,
                    const ReportHeading &heading, int *pages, const ChargeJobs::Cancel *cancel)
{
    ReportPainter painter(device);
    ReportBuilder builder(kind, painter.rowsPerPage());
    // Each page is drawn as the builder yields it. The callback always returns true, so stopping
    // early rests on cancel.
    const QString error = buildReport(db, builder, c, [&](const ReportPage &page) {
        painter.drawPage(heading, builder.columns(), page);
        return true;
    }, cancel);
    // The painter is ended before the error is checked, so the device is finished even after a
    // failed build; pages reports what was drawn either way.
    const bool ended = painter.end();
    if (pages)
        *pages = painter.pagesDrawn();
    if (!error.isEmpty())
        return error;
    if (!ended)
        return QStringLiteral("cannot draw the report");
    return QString();
}

QString writeReportPdf(const OutputRequest &output, QSqlDatabase &db, ReportKind kind, const ChargeCondition &c,
                       const ReportHeading &heading, int *pages, const ChargeJobs::Cancel *cancel)
{
    OutputFile file(output);
    if (!file.open())
        return file.errorString();
    QString error;
    {
        QPdfWriter pdf(file.device());
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        pdf.setResolution(300);
        pdf.setTitle(heading.title);
        pdf.setCreator(QStringLiteral("Kelvan"));
        error = paintReport(pdf, db, kind, c, heading, pages, cancel);
    }
    // Cancellation is checked before the error text, so a cancelled run always reports "cancelled"
    // and discards the file.
    if (cancel && cancel->cancelled()) {
        file.cancel();
        return QStringLiteral("cancelled");
    }
    if (!error.isEmpty()) {
        file.cancel();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}
