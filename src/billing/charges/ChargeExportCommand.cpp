#include "billing/charges/ChargeExportCommand.h"

#include "billing/charges/BillReader.h"
#include "billing/charges/ChargeDisplay.h"
#include "billing/charges/ChargeExport.h"
#include "billing/charges/ReportPainter.h"

#include <QFileInfo>

namespace {

const QString DateFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// An existing file of the program's data folder that holds one of its databases (or their
// journals): an export written there would replace them.
bool isProgramDatabase(const QString &out, const QString &billPath)
{
    const QFileInfo target(QFileInfo(out).canonicalFilePath());
    if (!target.exists() || target.canonicalPath() != QFileInfo(billPath).canonicalPath())
        return false;
    for (const QString &db : {QStringLiteral("Bill.db"), QStringLiteral("Switch.db")}) {
        if (target.fileName().startsWith(db, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

bool ChargeExportCommand::overwritesDatabase(const QString &out, const QString &billPath)
{
    return isProgramDatabase(out, billPath);
}

bool ChargeExportCommand::requested(const QStringList &arguments)
{
    for (const QString &a : arguments) {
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
        "                 --caller LIST  --called LIST  (as the window's lists: 8001, 8005-8010, 80*)\n"
        "                 --accounts     the caller list names accounts (Z12); account records only\n"
        "                 --paid | --unpaid | --all  (default: --unpaid)\n"
        "                 --format txt|csv|pdf  (default: txt)\n"
        "                 --central      query the group's central store ([Central] of Kelvan.ini)\n"
        "                                over all sites, with a column for the site (txt, csv)\n"
        "                 --site NAME    with --central: only that site\n"
        "                 --out FILE     the file to write (required)\n");
}

QString ChargeExportCommand::parse(const QStringList &arguments, ChargeExportCommand *command)
{
    ChargeExportCommand c;
    c.filter = ChargeFilter::opening(QDate::currentDate());
    bool haveWhat = false;

    for (int i = 0; i < arguments.size(); ++i) {
        QString arg = arguments.at(i);
        QString value;
        bool inlineValue = false;
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (arg.startsWith(QLatin1String("--")) && eq > 2) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            inlineValue = true;
        }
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
        } else if (arg == QLatin1String("--caller") || arg == QLatin1String("--called")) {
            QString list;
            if (!next(&list))
                return needs(arg);
            (arg == QLatin1String("--caller") ? c.filter.callerLines : c.filter.calledLines) = QStringList{list};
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

int ChargeExportCommand::run(const QString &billPath, const QString &dspFile, QString *message) const
{
    if (!QFileInfo(billPath).isFile()) {
        *message = QStringLiteral("找不到话单数据库：%1").arg(billPath);
        return ExportExit::NoDatabase;
    }
    ReadOnlyConnection bill(billPath);
    if (!bill.isOpen()) {
        *message = QStringLiteral("话单数据库无法打开：%1").arg(bill.error());
        return ExportExit::NoDatabase;
    }
    if (isProgramDatabase(out, billPath)) {
        *message = ChargeExport::failedText(QStringLiteral("不能写入程序的数据库：%1").arg(out));
        return ExportExit::BadArguments;
    }
    const ChargeCondition c = buildChargeCondition(filter);
    if (!c.valid) {
        *message = QStringLiteral("找不到符合条件的话单");
        return ExportExit::BadArguments;
    }

    QString error;
    if (format == Format::Pdf) {
        const ReportKind kind = what == What::Records   ? ReportKind::DetailSimple
                                : what == What::Callers ? ReportKind::CallerSummary
                                                        : ReportKind::CallerClass;
        error = writeReportPdf(out, bill.db(), kind, c,
                               reportHeading(kind, chargePeriodText(c), QString(), QDate::currentDate()));
    } else {
        const ChargeExport::Content content = what == What::Records   ? ChargeExport::Content::Records
                                              : what == What::Callers ? ChargeExport::Content::PerCaller
                                                                      : ChargeExport::Content::PerCallerClass;
        error = ChargeExport::write(bill.db(), c, content,
                                    format == Format::Csv ? ChargeExport::Format::Csv : ChargeExport::Format::Text, out,
                                    ChargeDisplay::fieldTitles(dspFile))
                    .error;
    }
    if (!error.isEmpty()) {
        *message = ChargeExport::failedText(error);
        return ExportExit::Failed;
    }
    return ExportExit::Ok;
}
