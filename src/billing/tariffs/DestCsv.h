#pragma once

#include "billing/tariffs/DestRow.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Dest as a CSV file: UTF-8 with a byte-order mark, CRLF line ends, the header
// "字头,地名,类型", one row per line (csPre, csDest, csType), fields as Csv::field writes
// them (a prefix or name that a spreadsheet would run as a formula gets an apostrophe in
// front, which reading takes off again; the class stays a number).
namespace DestCsv {

QByteArray format(const QList<DestRow> &rows);

struct Line
{
    int lineNumber = 0; // where the row begins in the file, from 1
    DestRow row;
};

struct Parsed
{
    QList<Line> rows;
    QList<int> badLines; // lines that are no row: too few fields, no prefix, no class number
};

// Reads a file's bytes. UTF-8 (with or without its mark); a file that is not valid UTF-8
// is read as GB18030, as older programs wrote it. The header line is optional.
Parsed parse(const QByteArray &bytes);

// What an import would do to the table: a prefix already present (its first row, which
// the call-record intake uses) gets the file's name and class; any other is added. Rows
// whose class is not one of `types`, or whose prefix is no valid prefix, are bad. When a
// prefix appears twice in the file, its last line counts.
struct Plan
{
    QList<DestRow> inserts;
    QList<DestRow> updates; // csId set
    int unchanged = 0;
    QList<int> badLines;
};
Plan plan(const Parsed &parsed, const QList<DestRow> &existing, const QList<CallType> &types);

} // namespace DestCsv
