#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Fields and lines of every CSV file the program writes, and the way back for the ones it
// reads.
//
// A spreadsheet runs a cell beginning with "=", "+", "-", "@", a tab or a carriage return as
// a formula, so a destination name or a user text could make it run something. A text cell
// beginning with one of them gets a leading apostrophe, which spreadsheets take as "this is
// text"; so does a text cell beginning with an apostrophe, so that reading it back
// (unguarded) always gives the text that was written. A number cell that is a plain decimal
// number ("-450.00", "12") is written as it is, so that it stays a number; anything else in
// a number column is guarded as text.
//
// A field is quoted, quotes doubled, when it holds a comma, a quote or a line end, or has
// blanks at either end.
namespace Csv {

enum class Cell { Text, Number };

QString field(const QString &text, Cell cell = Cell::Text);

// The fields joined by commas and ended by CR LF; kinds[i] for cells[i], Text beyond the
// end of kinds.
QString line(const QStringList &cells, const QList<Cell> &kinds = {});

// A field's text as read from a file (quotes already taken off): the apostrophe that field()
// put in front taken off again. A field that does not look guarded is returned unchanged.
QString unguarded(const QString &text);

// Whether text is a plain decimal number: an optional sign, digits, optionally a point and
// digits.
bool isPlainNumber(const QString &text);

} // namespace Csv
