// The printed reports: their pages as lines (rows, group and grand sums, page breaks) and
// a PDF drawn from them with that many pages.

#include "ChargeFixture.h"

#include "billing/charges/ChargeReports.h"
#include "billing/charges/ReportPainter.h"

#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTest>

namespace {

// Collects each page that buildReport hands to the callback, which returns true after every page.
// An error text from buildReport is only printed as a warning and the pages gathered so far are
// still returned, so a failed build shows up as a wrong page or line count in the caller's checks.
QList<ReportPage> allPages(ReportKind kind, int rowsPerPage, const ChargeCondition &c)
{
    ReportBuilder builder(kind, rowsPerPage);
    QList<ReportPage> pages;
    QSqlDatabase db = Db::billDb();
    const QString error = buildReport(db, builder, c, [&](const ReportPage &p) {
        pages.append(p);
        return true;
    });
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return pages;
}

// Joins the pages' lines into one list in page order and drops the page boundaries; callerSummary
// uses it where only the lines matter.
QList<ReportLine> linesOf(const QList<ReportPage> &pages)
{
    QList<ReportLine> lines;
    for (const ReportPage &p : pages)
        lines += p.lines;
    return lines;
}

// Counts page objects in the raw PDF bytes, read as Latin-1. It returns -1 when the file cannot be
// opened, and no expected page count matches that.
int pdfPages(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Page objects are "/Type /Page"; the page tree is "/Type /Pages".
    return int(QString::fromLatin1(f.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
}

} // namespace

class TestChargesReports : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void detailPages();
    void callerSummary();
    void callerClassGroups();
    void pdfHasThePages_data();
    void pdfHasThePages();

private:
    ChargeFixture m_fixture;
};

void TestChargesReports::init()
{
    QVERIFY(m_fixture.open());
}

void TestChargesReports::cleanup()
{
    m_fixture.close();
}

void TestChargesReports::detailPages()
{
    // Callers cycle 8001, 8002, 8003 by i % 3. Totals rise by 0.01 from 1.00 to 1.24, each row
    // lasts 60 s with a 0.10 fee, and only the first row, ID 1, is stored as paid.
    for (int i = 0; i < 25; ++i) {
        ChargeFixture::Row r;
        r.caller = QString::number(8001 + i % 3);
        r.total = 1.00 + i * 0.01;
        r.tag = 0.10;
        r.timeLen = 60;
        r.paid = i == 0 ? 1 : 0;
        ChargeFixture::insert(r);
    }
    ChargeFilter f = ChargeFilter::opening(QDate::currentDate());
    // Adding paid to the opening filter lets the paid first row into the report; its ID cell
    // appears below in the paid form ~00001.
    f.paid = true;
    const ChargeCondition c = buildChargeCondition(f);

    // 25 rows and the total line, 10 lines a page: 3 pages, numbered.
    const QList<ReportPage> pages = allPages(ReportKind::DetailSimple, 10, c);
    QCOMPARE(pages.size(), 3);
    QCOMPARE(pages[0].number, 1);
    QCOMPARE(pages[2].number, 3);
    // Pages hold 10, 10 and 6 lines: the last page has rows 21 to 25 plus the grand sum.
    QCOMPARE(pages[0].lines.size(), 10);
    QCOMPARE(pages[2].lines.size(), 6);
    const ReportLine first = pages[0].lines.first();
    QCOMPARE(first.cells, (QStringList{QStringLiteral("8001"), QStringLiteral("~00001"), QStringLiteral("12345678"),
                                       QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" 10:00:00"),
                                       QStringLiteral("00:01:00"), QStringLiteral("￥1.00"), QStringLiteral("市话")}));
    const ReportLine sum = pages[2].lines.last();
    QCOMPARE(sum.kind, ReportLine::GrandSum);
    // 25 * 1.00 + (0 + 1 + ... + 24) * 0.01 = 28.00
    QCOMPARE(sum.cells.value(5), QStringLiteral("￥28.00"));
    // 25 rows of 60 s each make 1500 s, shown as 00:25:00; the count cell shows the row count with
    // its unit.
    QCOMPARE(sum.cells.value(4), QStringLiteral("00:25:00"));
    QCOMPARE(sum.cells.value(1), QStringLiteral("25条"));

    // The full form adds the service fee and leaves out the grid lines.
    const QList<ReportPage> full = allPages(ReportKind::DetailFull, 10, c);
    QCOMPARE(full.first().lines.first().cells.value(6), QStringLiteral("￥0.10"));
    // In the full form column 6 holds the fee; its grand sum is 25 × 0.10 = 2.50.
    QCOMPARE(full.last().lines.last().cells.value(6), QStringLiteral("￥2.50"));
    // Only the report kind differs between these two headings, and it alone decides whether grid
    // lines are drawn.
    QVERIFY(reportHeading(ReportKind::DetailSimple, QString(), QString(), QDate::currentDate()).gridLines);
    QVERIFY(!reportHeading(ReportKind::DetailFull, QString(), QString(), QDate::currentDate()).gridLines);
}

void TestChargesReports::callerSummary()
{
    // Four records, two of them for 8001. The summary lists callers in ascending order whatever
    // the insert order, one line each, and each record inserted this way counts 1.20, so 8001
    // shows 2 and 2.40.
    for (const char *caller : {"8002", "8001", "8001", "8003"})
        ChargeFixture::insertCaller(QLatin1String(caller));
    const ChargeCondition c = buildChargeCondition(ChargeFilter::opening(QDate::currentDate()));
    const QList<ReportLine> lines = linesOf(allPages(ReportKind::CallerSummary, 20, c));
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0].cells, (QStringList{QStringLiteral("8001"), QStringLiteral("2"), QStringLiteral("￥2.40")}));
    QCOMPARE(lines[2].cells, (QStringList{QStringLiteral("8003"), QStringLiteral("1"), QStringLiteral("￥1.20")}));
    QCOMPARE(lines[3].kind, ReportLine::GrandSum);
    // The grand sum adds all callers: 4 records, 4 × 1.20 = 4.80.
    QCOMPARE(lines[3].cells, (QStringList{QStringLiteral("合计"), QStringLiteral("4"), QStringLiteral("￥4.80")}));

    // The heading puts its labels before the department and the print date, and passes the period
    // text through unchanged.
    const ReportHeading h = reportHeading(ReportKind::CallerSummary, QStringLiteral("(不限时段)"), QStringLiteral("客房部"),
                                          QDate(2024, 3, 5));
    QCOMPARE(h.title, QStringLiteral("分机与帐号话费汇总"));
    QCOMPARE(h.department, QStringLiteral("部门:客房部"));
    QCOMPARE(h.printDate, QStringLiteral("打印日期:2024-03-05"));
    QCOMPARE(h.period, QStringLiteral("(不限时段)"));
}

void TestChargesReports::callerClassGroups()
{
    // Rows of classes 1, 5 and 9 appear under the class names in the expected strings; 8001's two
    // class-5 rows merge into one line with count 2.
    const QList<std::pair<const char *, int>> rows = {{"8002", 1}, {"8001", 5}, {"8001", 1}, {"8001", 5}, {"8003", 9}};
    for (const auto &[caller, cls] : rows) {
        ChargeFixture::Row r;
        r.caller = QLatin1String(caller);
        r.cls = cls;
        ChargeFixture::insert(r);
    }
    const ChargeCondition c = buildChargeCondition(ChargeFilter::opening(QDate::currentDate()));
    // Five lines a page: a caller's title never stands alone at the foot of a page.
    const QList<ReportPage> pages = allPages(ReportKind::CallerClass, 5, c);
    QStringList shown;
    for (const ReportPage &p : pages) {
        QStringList page;
        for (const ReportLine &l : p.lines)
            page.append(l.cells.join(QLatin1Char('/')));
        shown.append(page.join(QStringLiteral(" | ")));
    }
    QCOMPARE(shown, (QStringList{
        QStringLiteral("主叫: 8001 | 国内长途/1/00:01:00/￥1.20 | 市话/2/00:02:00/￥2.40 | 小计/3/00:03:00/￥3.60"),
        QStringLiteral("主叫: 8002 | 国内长途/1/00:01:00/￥1.20 | 小计/1/00:01:00/￥1.20 | 主叫: 8003 | 内线/1/00:01:00/￥1.20"),
        QStringLiteral("小计/1/00:01:00/￥1.20 | 总计/5/00:05:00/￥6.00"),
    }));
    QCOMPARE(pages.last().lines.last().kind, ReportLine::GrandSum);
}

void TestChargesReports::pdfHasThePages_data()
{
    QTest::addColumn<int>("records");
    QTest::newRow("one page") << 3;
    QTest::newRow("several pages") << 150;
}

void TestChargesReports::pdfHasThePages()
{
    // Callers cycle over the seven numbers 8000 to 8006; the one transaction commits all inserted
    // rows together.
    QFETCH(int, records);
    Db::billDb().transaction();
    for (int i = 0; i < records; ++i)
        ChargeFixture::insertCaller(QString::number(8000 + i % 7));
    Db::billDb().commit();
    const ChargeCondition c = buildChargeCondition(ChargeFilter::opening(QDate::currentDate()));
    const ReportHeading heading = reportHeading(ReportKind::DetailSimple, chargePeriodText(c), QString(),
                                                QDate::currentDate());
    const QString path = m_fixture.paths().home() + QStringLiteral("/report.pdf");
    QSqlDatabase db = Db::billDb();
    int pages = 0;
    // writeReportPdf returns an error text, empty on success, and reports the number of pages it
    // wrote through its last argument.
    const QString error = writeReportPdf(path, db, ReportKind::DetailSimple, c, heading, &pages);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // As many pages as the page model makes with the rows that fit an A4 page.
    QPdfWriter probe(m_fixture.paths().home() + QStringLiteral("/probe.pdf"));
    probe.setPageSize(QPageSize(QPageSize::A4));
    probe.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    probe.setResolution(300);
    // A painter on a probe writer set to A4, 15 mm margins and 300 dpi gives the number of rows
    // that fit a page. Checking that this is above 20 ensures the three-record case fits on one
    // page.
    const int rowsPerPage = ReportPainter(probe).rowsPerPage();
    QVERIFY(rowsPerPage > 20);
    QCOMPARE(pages, int(allPages(ReportKind::DetailSimple, rowsPerPage, c).size()));
    // The page objects counted in the file must match the count writeReportPdf reported, and so
    // the page model's count as well.
    QCOMPARE(pdfPages(path), pages);
    // Three records give one page; 150 records give more than one only when they exceed the rows
    // that fit a page.
    QCOMPARE(pages > 1, records > rowsPerPage);
}

int main(int argc, char **argv)
{
    // Fonts for the PDF; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable is set before this constructor, because the constructor is where the
    // platform is chosen.
    QGuiApplication app(argc, argv);
    TestChargesReports t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_charges_reports.moc"
