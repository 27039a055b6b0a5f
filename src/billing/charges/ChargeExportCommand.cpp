/*
 * Reads the command line of the export, checks it and runs the export on the program folder's
 * Bill.db with no window. parse starts from the defaults (today's opening filter, txt, unpaid
 * records) and applies the options in whatever order they come. It checks the combinations between
 * options only after every argument has been read. run then settles the output first, opens
 * Bill.db read-only, turns the filter into a ChargeCondition and adds the archives when they are
 * asked for. It then hands the job to the PDF report writer or to ChargeExport::write, and maps
 * each outcome onto an ExportExit status.
 */
#include "billing/charges/ChargeExportCommand.h"

#include "billing/BillArchives.h"
#include "billing/charges/BillReader.h"
#include "billing/charges/ChargeTexts.h"
#include "billing/charges/ChargeDisplay.h"
#include "billing/charges/ChargeExport.h"
#include "billing/charges/ReportPainter.h"

#include "core/OutputTarget.h"
#include "core/TextHelpers.h"

#include <QFileInfo>

#include <cmath>

namespace {

const QString DateFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// "0,3, 5": class codes 0-9, comma-separated. False for anything else, and for no class.
bool parseClasses(const QString &text, std::array<bool, ChargeClassCount> *classes)
{
    // The result is built locally and copied out only on success, so a bad list leaves the
    // caller's classes as they were.
    std::array<bool, ChargeClassCount> chosen{};
    bool any = false;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QString code = part.trimmed();
        bool ok = false;
        const int n = code.toInt(&ok);
        // The size check allows one character only, so "03", "+3" and "10" are refused even though
        // toInt accepts them. An empty part, as in "" or "1,,2", fails toInt.
        if (!ok || code.size() != 1 || n < 0 || n >= ChargeClassCount)
            return false;
        chosen[size_t(n)] = true;
        any = true;
    }
    if (!any)
        return false;
    *classes = chosen;
    return true;
}

} // namespace

bool ChargeExportCommand::requested(const QStringList &arguments)
{
    for (const QString &a : arguments) {
        // Both the separate form "--export records" and the inline form "--export=records" count,
        // wherever they stand among the arguments.
        if (a == QLatin1String("--export") || a.startsWith(QLatin1String("--export=")))
            return true;
    }
    return false;
}

QString ChargeExportCommand::usage()
{
    return QStringLiteral(
        "  --export records|callers|classes\n"
        "               write the call records, the sums per caller, or the sums per caller\n"
        "               and class of a query to a file and exit, beside a running program\n"
        "               (read-only; no windows, no link). Options:\n"
        "                 --from \"yyyy-MM-dd HH:mm\"  --to \"yyyy-MM-dd HH:mm\"  (default: today)\n"
        "                 --all-time     any time (不限时段); not with --from or --to\n"
        "                 --caller LIST  --called LIST  (as the window's lists: 8001, 8005-8010, 80*)\n"
        "                 --accounts     the caller list names accounts (Z12); account records only\n"
        "                 --classes LIST class codes 0-9, comma-separated (default: every class)\n"
        "                 --longer-than SECONDS  only calls longer than this (时长大于)\n"
        "                 --dearer-than AMOUNT   only calls dearer than this (话费高于)\n"
        "                 --paid | --unpaid | --all  (default: --unpaid)\n"
        "                 --with-archive the yearly archives of the period as well (Data/Archive)\n"
        "                 --department TEXT  the reports' \"部门:\" (pdf)\n"
        "                 --format txt|csv|pdf  (default: txt)\n"
        "                 --central      query the group's central store ([Central] of Kelvan.ini)\n"
        "                                over all sites, with a column for the site (txt, csv)\n"
        "                 --site NAME    with --central: only that site\n"
        "                 --out FILE     the file to write (required); - for standard output.\n"
        "                                A pipe or device is written in place; the program\n"
        "                                folder's own files are refused\n");
}

QString ChargeExportCommand::parse(const QStringList &arguments, ChargeExportCommand *command)
{
    // The limits of the window's boxes "时长大于" and "话费高于".
    constexpr int MaxSeconds = 999999;
    constexpr double MaxAmount = 999999.99;
    ChargeExportCommand c;
    // Defaults first. Each option found later overwrites its part, so a repeated option keeps its
    // last value.
    c.filter = ChargeFilter::opening(QDate::currentDate());
    bool haveWhat = false;
    bool period = false;
    bool allTime = false;

    for (int i = 0; i < arguments.size(); ++i) {
        QString arg = arguments.at(i);
        QString value;
        bool inlineValue = false;
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        // "--name=value" is split at the first '='. Requiring eq > 2 leaves at least one character
        // of name after "--", so "--=x" stays whole and ends as an unknown argument.
        if (arg.startsWith(QLatin1String("--")) && eq > 2) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            inlineValue = true;
        }
        // Takes the value from the inline part, or else from the next argument, which it consumes
        // by advancing i. It fails only when a separate value is missing at the end.
        const auto next = [&](QString *out) {
            if (inlineValue) {
                *out = value;
                return true;
            }
            if (i + 1 >= arguments.size())
                return false;
            *out = arguments.at(++i);
            return true;
        };
        const auto needs = [&](const QString &name) { return QStringLiteral("参数 %1 缺少取值").arg(name); };

        if (arg == QLatin1String("--home")) {
            if (!next(&c.home) || c.home.isEmpty())
                return needs(arg);
        } else if (arg == QLatin1String("--export")) {
            QString what;
            if (!next(&what))
                return needs(arg);
            if (what == QLatin1String("records"))
                c.what = What::Records;
            else if (what == QLatin1String("callers"))
                c.what = What::Callers;
            else if (what == QLatin1String("classes"))
                c.what = What::Classes;
            else
                return QStringLiteral("未知的导出内容：%1（应为 records、callers 或 classes）").arg(what);
            haveWhat = true;
        } else if (arg == QLatin1String("--from") || arg == QLatin1String("--to")) {
            QString text;
            if (!next(&text))
                return needs(arg);
            const QDateTime t = QDateTime::fromString(text.trimmed(), DateFormat);
            if (!t.isValid())
                return QStringLiteral("日期格式错误：%1（应为 yyyy-MM-dd HH:mm）").arg(text);
            (arg == QLatin1String("--from") ? c.filter.start : c.filter.end) = t;
            period = true;
        } else if (arg == QLatin1String("--all-time") && !inlineValue) {
            allTime = true;
        } else if (arg == QLatin1String("--classes")) {
            QString list;
            if (!next(&list))
                return needs(arg);
            if (!parseClasses(list, &c.filter.classes))
                return QStringLiteral("类型列表错误：%1（应为 0-9 的类型代码，以逗号分隔）").arg(list);
        } else if (arg == QLatin1String("--longer-than")) {
            QString text;
            if (!next(&text))
                return needs(arg);
            bool ok = false;
            const int seconds = text.trimmed().toInt(&ok);
            if (!ok || seconds < 0 || seconds > MaxSeconds)
                return QStringLiteral("时长错误：%1（应为 0-%2 的秒数）").arg(text).arg(MaxSeconds);
            c.filter.longerThan = true;
            c.filter.seconds = seconds;
        } else if (arg == QLatin1String("--dearer-than")) {
            QString text;
            if (!next(&text))
                return needs(arg);
            double amount = 0;
            if (!IsFloatText(text, &amount) || amount < 0 || amount > MaxAmount)
                return QStringLiteral("金额错误：%1（应为 0-%2 的金额）").arg(text).arg(MaxAmount, 0, 'f', 2);
            c.filter.dearerThan = true;
            // The amount is rounded to whole cents, as the window's box holds it. For example,
            // 3.14159 becomes 314.159, which rounds to 314 and gives 3.14.
            c.filter.amount = std::round(amount * 100.0) / 100.0;
        } else if (arg == QLatin1String("--department")) {
            if (!next(&c.department))
                return needs(arg);
        } else if (arg == QLatin1String("--caller") || arg == QLatin1String("--called")) {
            QString list;
            if (!next(&list))
                return needs(arg);
            (arg == QLatin1String("--caller") ? c.filter.callerLines : c.filter.calledLines) = QStringList{list};
        } else if (arg == QLatin1String("--with-archive") && !inlineValue) {
            c.filter.withArchive = true;
        } else if (arg == QLatin1String("--accounts") && !inlineValue) {
            c.filter.accountsOnly = true;
        } else if (arg == QLatin1String("--paid") && !inlineValue) {
            c.filter.paid = true;
            c.filter.unpaid = false;
        } else if (arg == QLatin1String("--unpaid") && !inlineValue) {
            c.filter.paid = false;
            c.filter.unpaid = true;
        } else if (arg == QLatin1String("--all") && !inlineValue) {
            c.filter.paid = true;
            c.filter.unpaid = true;
        } else if (arg == QLatin1String("--format")) {
            QString format;
            if (!next(&format))
                return needs(arg);
            format = format.toLower();
            if (format == QLatin1String("txt"))
                c.format = Format::Text;
            else if (format == QLatin1String("csv"))
                c.format = Format::Csv;
            else if (format == QLatin1String("pdf"))
                c.format = Format::Pdf;
            else
                return QStringLiteral("未知的导出格式：%1（应为 txt、csv 或 pdf）").arg(format);
        } else if (arg == QLatin1String("--central") && !inlineValue) {
            c.central = true;
        } else if (arg == QLatin1String("--site")) {
            // A blank or all-space site name is refused, and the name kept is the trimmed one.
            if (!next(&c.site) || c.site.trimmed().isEmpty())
                return needs(arg);
            c.site = c.site.trimmed();
        } else if (arg == QLatin1String("--out")) {
            if (!next(&c.out) || c.out.isEmpty())
                return needs(arg);
        } else {
            return QStringLiteral("未知的参数：%1").arg(arguments.at(i));
        }
    }
    // These checks run after the loop, so they hold whatever the order of the arguments. For
    // example, "--to ... --all-time" is refused just as "--all-time --to ..." is.
    if (allTime && period)
        return QStringLiteral("--all-time 不能与 --from、--to 同时使用");
    if (allTime)
        c.filter.limitPeriod = false;
    if (!haveWhat)
        return QStringLiteral("缺少 --export records|callers|classes");
    if (c.out.isEmpty())
        return QStringLiteral("缺少输出文件：--out FILE");
    if (!c.site.isEmpty() && !c.central)
        return QStringLiteral("--site 只能与 --central 一起使用");
    if (c.central && c.format == Format::Pdf)
        return QStringLiteral("--central 只能导出 txt 或 csv");
    *command = c;
    return QString();
}

int ChargeExportCommand::run(const ProgramPaths &paths, QString *message) const
{
    // Where the export may go is decided first: a refused --out reads nothing.
    OutputRequest output(out);
    // These settings let "-" mean standard output, and make a FIFO wait until something reads from
    // it.
    output.standardOutput = true;
    output.waitForReader = true;
    output.folder = paths;
    const OutputTarget target = OutputTarget::resolve(output);
    if (target.refused()) {
        *message = ChargeExport::failedText(target.refusal());
        return ExportExit::BadArguments;
    }

    const QString billPath = paths.billDb();
    // isFile is false for a missing path and for a directory, so both are reported as a missing
    // database before any open is tried.
    if (!QFileInfo(billPath).isFile()) {
        *message = QStringLiteral("找不到话单数据库：%1").arg(billPath);
        return ExportExit::NoDatabase;
    }
    ReadOnlyConnection bill(billPath);
    if (!bill.isOpen()) {
        *message = QStringLiteral("话单数据库无法打开：%1").arg(bill.error());
        return ExportExit::NoDatabase;
    }
    // Relative parts such as the default day are worked out by buildChargeCondition. An invalid
    // condition carries its own message in problem.
    ChargeCondition c = buildChargeCondition(filter);
    if (!c.valid) {
        *message = c.problem;
        return ExportExit::BadArguments;
    }
    if (c.withArchive) {
        // The archives are looked up beside Bill.db for the condition's period. Too many to attach
        // is refused before anything is queried.
        c.archives = BillArchives::filesFor(QFileInfo(billPath).absolutePath(), c.hasPeriod, c.start, c.end);
        if (c.archives.size() > BillArchives::MaxAttached) {
            *message = ChargeTexts::tooManyArchives(int(c.archives.size()), BillArchives::MaxAttached);
            return ExportExit::BadArguments;
        }
    }

    QString error;
    if (format == Format::Pdf) {
        // The three contents map onto the PDF reports: records onto the simple detail report,
        // callers onto the caller summary, and classes onto the caller-and-class report.
        const ReportKind kind = what == What::Records   ? ReportKind::DetailSimple
                                : what == What::Callers ? ReportKind::CallerSummary
                                                        : ReportKind::CallerClass;
        error = writeReportPdf(output, bill.db(), kind, c,
                               reportHeading(kind, chargePeriodText(c), department, QDate::currentDate()));
    } else {
        const ChargeExport::Content content = what == What::Records   ? ChargeExport::Content::Records
                                              : what == What::Callers ? ChargeExport::Content::PerCaller
                                                                      : ChargeExport::Content::PerCallerClass;
        // The titles from DSP.txt are always passed, but write uses them only for the title row of
        // CSV records. No cancel is given, so only the error of the result matters here.
        error = ChargeExport::write(bill.db(), c, content,
                                    format == Format::Csv ? ChargeExport::Format::Csv : ChargeExport::Format::Text,
                                    output, ChargeDisplay::fieldTitles(paths.dspFile()))
                    .error;
    }
    if (!error.isEmpty()) {
        *message = ChargeExport::failedText(error);
        return ExportExit::Failed;
    }
    return ExportExit::Ok;
}
