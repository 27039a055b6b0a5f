/*
 * Converts between three numberings: the exchange's parameter numbers 0-47, the rows 0-51 of table
 * SysPara, and grid rows 1-50. Piecewise offsets step over the section rows 10, 22, 35 and 46.
 * Example: parameter 21 is table row 23 and grid row 22, and parameterOfTableRow(23) gives 21
 * back.
 */
#include "params/system/SysParaLayout.h"

namespace SysParaLayout {

int tableRowOfParameter(int parameter)
{
    if (parameter < 0)
        return -1;
    if (parameter <= 9)
        return parameter;
    if (parameter <= 20)
        return parameter + 1;
    if (parameter <= 32)
        return parameter + 2;
    if (parameter <= 42)
        return parameter + 3;
    if (parameter <= 47)
        return parameter + 4;
    return -1;
}

int parameterOfTableRow(int row)
{
    if (row < 0 || row >= EntryCount || row == 10 || row == 22 || row == 35 || row == 46)
        return -1;
    if (row <= 9)
        return row;
    if (row <= 21)
        return row - 1;
    if (row <= 34)
        return row - 2;
    if (row <= 45)
        return row - 3;
    return row - 4;
}

int gridRowOfTableRow(int row)
{
    if (row == 0)
        return 1;
    // Table rows 1 and 2, the date and the time, have no grid row, and neither has anything
    // outside 0-51.
    if (row >= 3 && row < EntryCount)
        return row - 1;
    return -1;
}

int tableRowOfGridRow(int gridRow)
{
    if (gridRow == 1)
        return 0;
    if (gridRow >= 2 && gridRow <= LastGridRow)
        return gridRow + 1;
    return -1;
}

int parameterOfGridRow(int gridRow)
{
    return parameterOfTableRow(tableRowOfGridRow(gridRow));
}

} // namespace SysParaLayout
