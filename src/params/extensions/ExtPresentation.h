#pragma once

#include "params/extensions/ExtFields.h"
#include "params/extensions/ExtRecord.h"

#include <QString>

class ExtensionDirectory;

// What a cell of GridExt shows for a record: its text, whether the tick picture is drawn
// (centred, in an otherwise empty cell), and the font colour where the column has one
// ("#RRGGBB"; empty for the grid's normal colour).
namespace ExtPresentation {

inline constexpr char Fuchsia[] = "#FF00FF";
inline constexpr char Silver[] = "#C0C0C0";
inline constexpr char Black[] = "#000000";

struct Cell
{
    QString text;
    bool tick = false;
    QString color;
};

// directory names the extensions that forwarding and hot-line targets point to.
Cell cell(const ExtGrid::ColumnInfo &column, const ExtRecord &record, int physical,
          const ExtensionDirectory &directory);

// The attribute's name: "特权分机" ... "关闭" for 0-4, "调度分机" for 5; a text that is not
// a number counts as 1; other numbers are shown as they are.
QString typeText(const QString &type);
// The deposit mode: "非押金" for 0 or a text that is not a number, "押  金" for 1,
// "方式n" above.
QString depositModeText(const QString &mode);

} // namespace ExtPresentation
