#pragma once

#include "billing/charges/ChargeJobs.h"
#include "core/CsvText.h"
#include "core/OutputTarget.h"

#include <QString>
#include <QStringList>

#include <functional>

// Exports of the call-charge queries to a path a person chose, by the rule of OutputTarget:
// the program's own files are refused, a pipe or device is written in place, an existing
// file is replaced only by a complete export.
//
// Text ("Text files (*.TXT)"): GB18030, CRLF, one line per row of the whole query, every
// field's shown text followed by a tab, no title line.
//   Records         every field of the records query in Bill's column order
//   PerCaller       Caller, count, time, amount
//   PerCallerClass  Caller, class, count, time, amount
// CSV: UTF-8 with a byte-order mark, a title row, fields as Csv::field writes them (text
// that a spreadsheet would run as a formula guarded; the money, count and number fields
// stay numbers).
namespace ChargeExport {

enum class Content { Records, PerCaller, PerCallerClass };
enum class Format { Text, Csv };

struct Result
{
    QString error;      // empty on success
    qint64 rows = 0;
    bool cancelled = false;
};

// Called every ProgressStep rows with the rows written so far.
inline constexpr qint64 ProgressStep = 1000;
using Progress = std::function<void(qint64 rows)>;

// titles: the records' field titles for the CSV title row (fieldTitles(DSP.txt)).
Result write(QSqlDatabase &db, const ChargeCondition &c, Content content, Format format, const OutputRequest &output,
             const QStringList &recordTitles = {}, const Progress &progress = {},
             const ChargeJobs::Cancel *cancel = nullptr);

// The shown texts of one exported row (what a text line holds, tabs aside).
QStringList recordCells(const QVariantList &row);
QStringList statCells(Content content, const ChargeJobs::StatRow &row);
// The CSV columns' kinds of those rows: the number fields stay numbers, the rest is text.
QList<Csv::Cell> recordKinds();
QList<Csv::Cell> statKinds(Content content);

// "导出失败：" + reason.
inline QString failedText(const QString &reason) { return QStringLiteral("导出失败：") + reason; }

} // namespace ChargeExport
