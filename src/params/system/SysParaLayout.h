#pragma once

// Where each system parameter lives.
//
// The exchange numbers its settings 0-47 (two decimal digits in commands). The table
// SysPara keeps them in rows 0-51: rows 10, 22, 35 and 46 head the sections of the grid and
// carry no parameter, so the row is the parameter number plus 0-4. The grid GridSys shows
// table row 0 in grid row 1 and table rows 3-51 in grid rows 2-50 (grid row 0 is the title
// row); table rows 1 and 2, the exchange's date and time, are shown on the clock panel.
namespace SysParaLayout {

inline constexpr int EntryCount = 52;     // table rows and in-memory entries
inline constexpr int ParameterCount = 48; // parameter numbers 0-47
inline constexpr int LastGridRow = 50;    // grid rows 1-50 below the title row

// Table rows with a meaning of their own.
inline constexpr int DateRow = 1;
inline constexpr int TimeRow = 2;
inline constexpr int ExtensionsRow = 3;
inline constexpr int AccountsRow = 4;
inline constexpr int TrunksRow = 5;
inline constexpr int FlexibleLengthRow = 7;

// -1 when the argument has no counterpart.
int tableRowOfParameter(int parameter);
int parameterOfTableRow(int row);
int gridRowOfTableRow(int row);
int tableRowOfGridRow(int gridRow);
int parameterOfGridRow(int gridRow);

} // namespace SysParaLayout
