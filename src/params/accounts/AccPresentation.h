#pragma once

#include "params/accounts/AccFields.h"
#include "params/accounts/AccRecord.h"

#include <QString>

class ExtensionDirectory;

// What a cell of GridAcc shows for an account: its text, whether the tick picture is drawn
// (centred, in an otherwise empty cell), and the font colour where the column has one
// ("#RRGGBB"; empty for the grid's normal colour).
namespace AccPresentation {

inline constexpr char Fuchsia[] = "#FF00FF";
inline constexpr char Black[] = "#000000";

struct Cell
{
    QString text;
    bool tick = false;
    QString color;
};

// directory names the extension of a fixed roaming range by its flexible number.
Cell cell(const AccGrid::ColumnInfo &column, const AccRecord &record, int index, const ExtensionDirectory &directory);

// "全局漫游", "组内漫游(g)", or the flexible number of the extension.
QString roamText(int roam, const ExtensionDirectory &directory);
// "非押金" for 255, "押  金" for 0, "方式" + (k + 1) for any other mode k.
QString depositModeText(int mode);
// Seconds, or "不限" from 255 up.
QString keepText(int keep);
// An amount with two decimals ("12.05", "-5.50", "0.00").
QString amountText(qint64 cents);

} // namespace AccPresentation
