#pragma once

#include <QString>

// The account settings: the fields of one account (the columns of table AcCount), the
// sub-codes under which they travel in command "32" and messages "31" and "32", and the
// columns of the grid GridAcc.
namespace Acc {

inline constexpr int Records = 512; // account indexes 0-511
inline constexpr char Table[] = "AcCount";
inline constexpr char KeyColumn[] = "CsIndex";

// Roaming ranges: everywhere, within group 0-15 (FF00 + group), or a fixed extension index.
inline constexpr int RoamEverywhere = 0xFFFF;
inline constexpr int RoamGroupBase = 0xFF00;
inline constexpr int RoamGroupLast = 0xFF0F;
// ForeMode of an account without deposit.
inline constexpr int NoDeposit = 255;
// Keep from this number of seconds up is unlimited.
inline constexpr int KeepUnlimited = 255;
// What a loaded row keeps (anything else takes the field's default), and so what a value
// from the exchange must lie within to be stored: classes of service 0-8, designated trunk
// group 0-11, hold time 0-256 seconds.
inline constexpr int LevelMax = 8;
inline constexpr int TrtMax = 11;
inline constexpr int KeepMax = 256;

// Record fields, named after their AcCount column without "Cs".
enum Field : int {
    Info, OnOff, Dept, LevelA, LevelB, Roam, Keep, Loc, Spe, TRT, Pass, Dur, ForeMode, IniFore, Fore, Rent, CustId,
    FieldCount
};

// The AcCount column of a field ("CsInfo" ...).
QString columnName(Field field);

// Sub-codes of the account fields in commands and messages.
namespace Sub {
inline constexpr int OnOff = 1;
inline constexpr int LevelA = 2;
inline constexpr int LevelB = 3;
inline constexpr int Roam = 4;
inline constexpr int Keep = 5;
inline constexpr int Pass = 6;
inline constexpr int ForeMode = 7;
inline constexpr int Dept = 8;
inline constexpr int IniFore = 9; // the batch's "累计押金": kept on the PC only, never sent
inline constexpr int SetDeposit = 10;
inline constexpr int AddDeposit = 11;
inline constexpr int Loc = 12;
inline constexpr int Spe = 13;
inline constexpr int TRT = 14;
} // namespace Sub

// The field a sub-code carries (both deposits carry Fore); -1 for a sub-code that is none.
int fieldOfSubCode(int subCode);

} // namespace Acc

// The columns of GridAcc, addressed by key. Column 0 shows the account number (index + 1).
// Header texts and hidden columns come from the grid set-up (GridSetup, grid 32).
namespace AccGrid {

struct ColumnInfo
{
    const char *key;
    int field; // an Acc::Field; -1 for the account number
};

int columnCount();
const ColumnInfo &column(int index);
// -1 for an unknown key.
int columnOfKey(const QString &key);
// The column that shows a record field; -1 when none does.
int columnOfField(int field);
// The key of a column; empty outside the grid.
QString keyOf(int column);

} // namespace AccGrid
