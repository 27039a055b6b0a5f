/*
 * Writes one call-charge query to an OutputFile, either as tab-separated GB18030 text or as UTF-8
 * CSV. write opens the target, adds a title row for CSV, then streams either the records (row by
 * row through ChargeJobs::forEachRow) or the aggregated rows into a LineWriter. LineWriter buffers
 * the encoded lines and flushes them in blocks. Only a run with no error and no cancellation is
 * flushed and committed. Otherwise the output is cancelled, which leaves an existing file
 * untouched.
 */
#include "billing/charges/ChargeExport.h"

#include "billing/charges/ChargeDisplay.h"
#include "billing/charges/ChargeQueries.h"

#include "core/CsvText.h"
#include "core/OutputTarget.h"

#include <QIODevice>
#include <QStringEncoder>

namespace ChargeExport {

namespace {

// The CSV title rows of the two statistics contents. They match the cells that statCells produces,
// one title per cell.
QStringList statTitles(Content content)
{
    if (content == Content::PerCallerClass)
        return {QStringLiteral("主叫"), QStringLiteral("话单类型"), QStringLiteral("条数"), QStringLiteral("时长"),
                QStringLiteral("合计话费")};
    return {QStringLiteral("主叫"), QStringLiteral("话单条数"), QStringLiteral("合计时长"), QStringLiteral("合计金额")};
}

// Collects lines and writes them in blocks, in the format's encoding.
class LineWriter
{
public:
    LineWriter(OutputFile &file, Format format)
        : m_file(file), m_format(format), m_gb("GB18030")
    {
        if (m_format == Format::Csv)
            m_buffer = QByteArray("\xEF\xBB\xBF");
    }

    // kinds: the CSV columns' kinds (a title row is all text).
    void add(const QStringList &cells, const QList<Csv::Cell> &kinds = {})
    {
        QString line;
        if (m_format == Format::Text) {
            for (const QString &c : cells)
                line += c + QLatin1Char('\t');
            line += QStringLiteral("\r\n");
            // Text lines fall back to UTF-8 when this Qt build cannot encode GB18030.
            m_buffer += m_gb.isValid() ? QByteArray(m_gb.encode(line)) : line.toUtf8();
        } else {
            m_buffer += Csv::line(cells, kinds).toUtf8();
        }
        // Flushing at 256 KiB keeps memory bounded on large record exports.
        if (m_buffer.size() >= 256 * 1024)
            flush();
    }

    bool flush()
    {
        if (m_buffer.isEmpty())
            return m_ok;
        // Once a write fails, m_ok stays false for good. The buffer is still cleared, so later
        // lines are dropped instead of piling up.
        if (!m_file.write(m_buffer))
            m_ok = false;
        m_buffer.clear();
        return m_ok;
    }

    bool ok() const { return m_ok; }

private:
    OutputFile &m_file;
    Format m_format;
    QStringEncoder m_gb;
    QByteArray m_buffer;
    bool m_ok = true;
};

} // namespace

QList<Csv::Cell> recordKinds()
{
    // ID stays text: its shown form is zero-padded and may start with "~".
    QList<Csv::Cell> kinds(BillField::Count, Csv::Cell::Text);
    for (int f : {BillField::BillID, BillField::CsIndex, BillField::TotalFee, BillField::Total, BillField::Feeratio,
                  BillField::Balance, BillField::Tag})
        kinds[f] = Csv::Cell::Number;
    return kinds;
}

QList<Csv::Cell> statKinds(Content content)
{
    // The columns follow statCells: the caller, the class name (per caller and class only), the
    // count, the duration text, then the amount.
    QList<Csv::Cell> kinds{Csv::Cell::Text};
    if (content == Content::PerCallerClass)
        kinds.append(Csv::Cell::Text);
    kinds << Csv::Cell::Number << Csv::Cell::Text << Csv::Cell::Number;
    return kinds;
}

QStringList recordCells(const QVariantList &row)
{
    QStringList cells;
    cells.reserve(BillField::Count);
    for (int f = 0; f < BillField::Count; ++f)
        cells.append(ChargeDisplay::fieldText(row, f));
    return cells;
}

QStringList statCells(Content content, const ChargeJobs::StatRow &row)
{
    QStringList cells{row.caller};
    if (content == Content::PerCallerClass)
        cells.append(ChargeDisplay::className(row.cls));
    cells << QString::number(row.count) << ChargeDisplay::durationText(row.seconds)
          << ChargeDisplay::moneyText(double(row.cents) / 100.0);
    return cells;
}

Result write(QSqlDatabase &db, const ChargeCondition &c, Content content, Format format, const OutputRequest &output,
             const QStringList &recordTitles, const Progress &progress, const ChargeJobs::Cancel *cancel)
{
    Result result;
    OutputFile file(output);
    if (!file.open()) {
        result.error = file.errorString();
        return result;
    }
    LineWriter out(file, format);

    if (content == Content::Records) {
        if (format == Format::Csv) {
            // Too few titles are padded with the defaults, and extra ones are cut by mid. This way
            // the title row always has exactly Count cells, one per record cell.
            QStringList titles = recordTitles;
            for (int f = int(titles.size()); f < BillField::Count; ++f)
                titles.append(BillField::title(f));
            out.add(titles.mid(0, BillField::Count));
        }
        const QList<Csv::Cell> kinds = recordKinds();
        result.error = ChargeJobs::forEachRow(db, ChargeSql::records(c), [&](const QVariantList &row) {
            out.add(recordCells(row), kinds);
            ++result.rows;
            if (progress && result.rows % ProgressStep == 0)
                progress(result.rows);
            // Returning false after a failed write stops the query, so the export does not keep
            // reading rows it can no longer store.
            return out.ok();
        }, cancel);
    } else {
        if (format == Format::Csv)
            out.add(statTitles(content));
        const auto kind = content == Content::PerCaller ? ChargeSql::Aggregate::PerCaller
                                                        : ChargeSql::Aggregate::PerCallerClass;
        // An empty StatsOrder gives the key order, by caller and then class.
        const ChargeJobs::Stats stats = ChargeJobs::aggregate(db, kind, c, {}, cancel);
        result.error = stats.error;
        const QList<Csv::Cell> kinds = statKinds(content);
        // Rows read before an aggregate error are still added. The error check below then cancels
        // the whole output.
        for (const ChargeJobs::StatRow &r : stats.rows) {
            out.add(statCells(content, r), kinds);
            ++result.rows;
        }
    }

    result.cancelled = cancel && cancel->cancelled();
    if (result.cancelled || !result.error.isEmpty()) {
        file.cancel();
        return result;
    }
    // The final flush writes the rest of the buffer. Committing only after it succeeds means a
    // partly written export never replaces an existing file.
    if (!out.flush() || !file.commit()) {
        result.error = file.errorString();
        return result;
    }
    // Reports the final total as well, since the counts in the loop come only at multiples of
    // ProgressStep and the statistics path reports none before this.
    if (progress)
        progress(result.rows);
    return result;
}

} // namespace ChargeExport
