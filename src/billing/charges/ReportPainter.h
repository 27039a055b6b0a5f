#pragma once

#include "billing/charges/ChargeReports.h"
#include "core/OutputTarget.h"

#include <QFont>
#include <QString>

class QPagedPaintDevice;
class QPainter;

// Draws report pages on a paged device: a printer (preview, paper) or a PDF writer. Every
// page repeats the heading, the column titles and its number. QtGui only, so the PDF is
// also written without windows (command-line export).
class ReportPainter
{
public:
    explicit ReportPainter(QPagedPaintDevice &device);
    ~ReportPainter();

    // Table lines that fit one page of the device.
    int rowsPerPage() const;

    // Draws the page; from the second page on the device gets a new page first.
    void drawPage(const ReportHeading &heading, const QList<ReportColumn> &columns, const ReportPage &page);
    int pagesDrawn() const { return m_drawn; }

    // Ends painting; false when the device failed (a PDF that could not be written).
    bool end();

private:
    QPagedPaintDevice &m_device;
    QPainter *m_painter = nullptr;
    QFont m_font;
    QFont m_titleFont;
    int m_line = 0;
    int m_drawn = 0;
};

// The whole report of kind over c, drawn page by page on device as its rows are read.
// pages receives the number of pages drawn. Returns an error text, empty on success.
QString paintReport(QPagedPaintDevice &device, QSqlDatabase &db, ReportKind kind, const ChargeCondition &c,
                    const ReportHeading &heading, int *pages = nullptr, const ChargeJobs::Cancel *cancel = nullptr);

// The same as an A4 PDF file at a path a person chose, by the rule of OutputTarget (an
// existing file is replaced only when the whole report was written; a pipe is written in
// place).
QString writeReportPdf(const OutputRequest &output, QSqlDatabase &db, ReportKind kind, const ChargeCondition &c,
                       const ReportHeading &heading, int *pages = nullptr, const ChargeJobs::Cancel *cancel = nullptr);
