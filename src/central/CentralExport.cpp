/*
 * Runs the --central export. records and sums build parameterised SQL over the central bill table,
 * and write executes it and streams each row through the local export's cell formatters into an
 * OutputFile. run ties together the output target, the [Central] settings, the condition and the
 * connection. Every statement puts the site column first and leaves out deleted rows, optionally
 * for one site only. Lines buffers the encoded text and writes it in chunks, remembering any write
 * failure. The output is opened only once the query has succeeded.
 */
#include "central/CentralExport.h"

#include "billing/charges/ChargeDisplay.h"
#include "billing/charges/ChargeExport.h"
#include "central/CentralConnection.h"
#include "central/CentralSettings.h"
#include "core/CsvText.h"
#include "core/KelvanSettings.h"
#include "core/OutputTarget.h"
#include "core/ProgramPaths.h"

#include <QSqlQuery>
#include <QStringEncoder>

namespace CentralExport {

namespace {

// Applied to starttime and endtime, so the timestamps arrive as text in one fixed shape rather
// than as driver date values.
constexpr char TimeFormat[] = "'YYYY-MM-DD HH24:MI:SS'";

// The fields of the records query in BillField order, as the local export reads them.
QString recordFields()
{
    const QString t = QLatin1String(TimeFormat);
    // paid becomes 1 or 0 here, so the boolean column reaches the record formatter as a number.
    // The column order must follow BillField, because write reads value f + 1 for field f.
    return QStringLiteral("id, billid, csindex, caller, acc, recver, dest, inpass, to_char(starttime, %1), "
                          "to_char(endtime, %1), timelen, tshcls, totalfee, total, feeratio, balance, tag, "
                          "CASE WHEN paid THEN 1 ELSE 0 END, inf")
        .arg(t);
}

// "NOT deleted [and site = ?] and <condition>", with its values.
QString whereOf(const ChargeCondition &c, const QString &site, QVariantList *values)
{
    // Placeholder order matters: the site's ? comes before the condition's, and the values are
    // appended in the same order. With site "A" and condition "caller = ?" bound to "100", the
    // result is " WHERE NOT deleted AND site = ? AND caller = ?" with values ["A", "100"]. An
    // empty site drops that term and covers all sites.
    QString where = QStringLiteral(" WHERE NOT deleted");
    if (!site.isEmpty()) {
        where += QStringLiteral(" AND site = ?");
        values->append(site);
    }
    if (!c.where.isEmpty())
        where += QStringLiteral(" AND ") + c.where;
    values->append(c.values);
    return where;
}

QStringList statTitles(ChargeExportCommand::What what)
{
    // The title row for sums: site and caller, then either the per-class or the per-caller
    // columns, in the column order of the sums statement.
    QStringList t{QStringLiteral("站点"), QStringLiteral("主叫")};
    if (what == ChargeExportCommand::What::Classes)
        t << QStringLiteral("话单类型") << QStringLiteral("条数") << QStringLiteral("时长") << QStringLiteral("合计话费");
    else
        t << QStringLiteral("话单条数") << QStringLiteral("合计时长") << QStringLiteral("合计金额");
    return t;
}

// Lines in the local export's forms, written to the chosen output.
class Lines
{
public:
    Lines(OutputFile &file, bool csv) : m_file(file), m_csv(csv), m_gb("GB18030")
    {
        // CSV output starts with these three bytes once, ahead of the title row; the txt form has
        // none.
        if (m_csv)
            m_buffer = QByteArray("\xEF\xBB\xBF");
    }

    // kinds: the CSV columns' kinds (a title row is all text).
    void add(const QStringList &cells, const QList<Csv::Cell> &kinds = {})
    {
        if (m_csv) {
            m_buffer += Csv::line(cells, kinds).toUtf8();
        } else {
            // txt lines put a tab after every cell, the last one included, and end in CR LF. When
            // the GB18030 encoder is not valid, the line is written as UTF-8 instead.
            QString line;
            for (const QString &c : cells)
                line += c + QLatin1Char('\t');
            line += QStringLiteral("\r\n");
            m_buffer += m_gb.isValid() ? QByteArray(m_gb.encode(line)) : line.toUtf8();
        }
        // Output is written in pieces of at least 256 KiB, so a large export never holds every
        // line in memory.
        if (m_buffer.size() >= 256 * 1024)
            flush();
    }

    bool flush()
    {
        // A failed write clears m_ok for good, so later flushes keep reporting failure and write's
        // loop stops adding lines. The buffer is dropped either way.
        if (!m_buffer.isEmpty() && !m_file.write(m_buffer))
            m_ok = false;
        m_buffer.clear();
        return m_ok;
    }
    bool ok() const { return m_ok; }

private:
    OutputFile &m_file;
    bool m_csv;
    QStringEncoder m_gb;
    QByteArray m_buffer;
    bool m_ok = true;
};

// The chosen --out as the local export takes it: "-" is standard output, a FIFO waits for
// its reader, the program folder's own files are refused.
OutputRequest outputOf(const ChargeExportCommand &command, const ProgramPaths &paths)
{
    OutputRequest output(command.out);
    // Lets "-" mean standard output, makes a FIFO wait for its reader, and passes the program
    // folder so its own files can be refused.
    output.standardOutput = true;
    output.waitForReader = true;
    output.folder = paths;
    return output;
}

} // namespace

Statement records(const ChargeCondition &c, const QString &site)
{
    Statement s;
    // Ordering by site under the C collation sorts names by their bytes, whatever the server's
    // locale. Rows are then ordered by id within each site.
    s.sql = QStringLiteral("SELECT site, ") + recordFields() + QStringLiteral(" FROM bill")
            + whereOf(c, site, &s.values) + QStringLiteral(" ORDER BY site COLLATE \"C\", id");
    return s;
}

Statement sums(ChargeExportCommand::What what, const ChargeCondition &c, const QString &site)
{
    const bool classes = what == ChargeExportCommand::What::Classes;
    const QString keys = classes ? QStringLiteral("site, caller, tshcls") : QStringLiteral("site, caller");
    Statement s;
    // Amounts are summed in hundredths: each total is multiplied by 100 and rounded before
    // summing, so 1.25 and 0.10 give 125 + 10 = 135. coalesce turns a sum with no values into 0,
    // and the bigint cast keeps the value whole for toLongLong.
    s.sql = QStringLiteral("SELECT %1, count(caller), coalesce(sum(timelen), 0), "
                           "coalesce(sum(round(total * 100)), 0)::bigint FROM bill")
                .arg(keys)
            + whereOf(c, site, &s.values) + QStringLiteral(" GROUP BY ") + keys
            + QStringLiteral(" ORDER BY site COLLATE \"C\", caller COLLATE \"C\"")
            + (classes ? QStringLiteral(", tshcls") : QString());
    return s;
}

QString write(QSqlDatabase pg, const ChargeExportCommand &command, const OutputRequest &output, qint64 *rows)
{
    // The condition is checked here again, because write can be called on its own without run's
    // check.
    const ChargeCondition c = buildChargeCondition(command.filter, ChargeDialect::Postgres);
    if (!c.valid)
        return c.problem;
    const bool csv = command.format == ChargeExportCommand::Format::Csv;
    const bool records = command.what == ChargeExportCommand::What::Records;
    // The statement and the formatter's content kind both come from command.what, so the columns
    // read below match the SELECT.
    const Statement s = records ? CentralExport::records(c, command.site) : sums(command.what, c, command.site);
    const ChargeExport::Content content = records ? ChargeExport::Content::Records
                                          : command.what == ChargeExportCommand::What::Classes
                                              ? ChargeExport::Content::PerCallerClass
                                              : ChargeExport::Content::PerCaller;
    // The site's column is text, then the local export's columns.
    const QList<Csv::Cell> kinds = QList<Csv::Cell>{Csv::Cell::Text}
                                   + (records ? ChargeExport::recordKinds() : ChargeExport::statKinds(content));

    // The query runs before the file is opened: a refused condition or a lost connection
    // leaves no file, and a pipe's reader gets nothing.
    QSqlQuery q(pg);
    // Forward-only lets the driver avoid keeping rows already read, since each row is read once in
    // order.
    q.setForwardOnly(true);
    if (!q.prepare(s.sql))
        return centralErrorText(q.lastError());
    for (const QVariant &v : s.values)
        q.addBindValue(v);
    if (!q.exec())
        return centralErrorText(q.lastError());

    OutputFile file(output);
    if (!file.open())
        return file.errorString();
    Lines out(file, csv);
    if (csv) {
        if (records) {
            QStringList titles{QStringLiteral("站点")};
            for (int f = 0; f < BillField::Count; ++f)
                titles.append(BillField::title(f));
            out.add(titles);
        } else {
            out.add(statTitles(command.what));
        }
    }
    qint64 n = 0;
    // The loop also stops once a write has failed, leaving the rest of the result unread.
    while (q.next() && out.ok()) {
        QStringList cells{q.value(0).toString()};
        if (records) {
            QVariantList row;
            row.reserve(BillField::Count);
            for (int f = 0; f < BillField::Count; ++f)
                row.append(q.value(f + 1));
            cells.append(ChargeExport::recordCells(row));
        } else {
            ChargeJobs::StatRow r;
            // i walks the columns after site. The class column exists only for Classes, so with it
            // the indexes of count, seconds and cents shift by one.
            int i = 1;
            r.caller = q.value(i++).toString();
            if (command.what == ChargeExportCommand::What::Classes)
                r.cls = q.value(i++).toInt();
            r.count = q.value(i++).toLongLong();
            r.seconds = q.value(i++).toLongLong();
            r.cents = q.value(i++).toLongLong();
            cells.append(ChargeExport::statCells(content, r));
        }
        out.add(cells, kinds);
        ++n;
    }
    // An error while fetching rows cancels the output instead of committing a partial file.
    if (q.lastError().isValid()) {
        file.cancel();
        return centralErrorText(q.lastError());
    }
    // The last partial buffer is written before commit. rows is set only when everything has
    // succeeded.
    if (!out.flush() || !file.commit())
        return file.errorString();
    if (rows)
        *rows = n;
    return QString();
}

int run(const ChargeExportCommand &command, const ProgramPaths &paths, QString *message)
{
    // Where the export may go is decided first: a refused --out connects to nothing.
    const OutputRequest output = outputOf(command, paths);
    const OutputTarget target = OutputTarget::resolve(output);
    if (target.refused()) {
        *message = ChargeExport::failedText(target.refusal());
        return ExportExit::BadArguments;
    }
    const CentralSettings settings = CentralSettings::read(KelvanSettings(paths.kelvanIni()));
    if (!settings.configured) {
        *message = QStringLiteral("%1 没有 [Central] 设置").arg(paths.kelvanIni());
        return ExportExit::NoDatabase;
    }
    const ChargeCondition condition = buildChargeCondition(command.filter, ChargeDialect::Postgres);
    if (!condition.valid) {
        *message = condition.problem;
        return ExportExit::BadArguments;
    }
    // The export needs no site of its own: a PC of the group's office may run it.
    CentralConnection pg;
    QString error;
    // openAs skips the full validate() that open applies and checks only validateServer().
    // Settings that open would refuse can therefore still connect here, with the same role and
    // password file.
    if (!pg.openAs(settings, settings.user, settings.passwordFile, &error)) {
        *message = QStringLiteral("无法连接集中数据库：%1").arg(error);
        return ExportExit::NoDatabase;
    }
    // The exit codes follow the stage that failed: BadArguments for a refused output or condition,
    // NoDatabase for missing settings or connection, and Failed for anything from write.
    error = write(pg.db(), command, output);
    if (!error.isEmpty()) {
        *message = ChargeExport::failedText(error);
        return ExportExit::Failed;
    }
    return ExportExit::Ok;
}

} // namespace CentralExport
