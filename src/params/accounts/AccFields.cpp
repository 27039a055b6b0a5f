/*
 * Maps the account fields to their AcCount column names and to the sub-codes of the link, and
 * lists the grid's columns with the field each one shows. The grid lookups scan kColumns in order,
 * so the first match wins.
 */
#include "params/accounts/AccFields.h"

#include <QtGlobal>

namespace Acc {

QString columnName(Field field)
{
    // Indexed by Field, so each name must stay at its enum position; a new field needs its name
    // inserted at the same place.
    static const char *const names[FieldCount] = {
        "CsInfo", "CsOnOff", "CsDept", "CsLevelA", "CsLevelB", "CsRoam", "CsKeep", "CsLoc", "CsSpe",
        "CsTRT", "CsPass", "CsDur", "CsForeMode", "CsIniFore", "CsFore", "CsRent", "CsCustId",
    };
    if (field < 0 || field >= FieldCount)
        return QString();
    return QLatin1String(names[field]);
}

int fieldOfSubCode(int subCode)
{
    switch (subCode) {
    case Sub::OnOff: return OnOff;
    case Sub::LevelA: return LevelA;
    case Sub::LevelB: return LevelB;
    case Sub::Roam: return Roam;
    case Sub::Keep: return Keep;
    case Sub::Pass: return Pass;
    case Sub::ForeMode: return ForeMode;
    case Sub::Dept: return Dept;
    case Sub::IniFore: return IniFore;
    // Both deposit sub-codes give Fore, so the field alone cannot tell a set from an addition;
    // callers keep the sub-code for that.
    case Sub::SetDeposit:
    case Sub::AddDeposit: return Fore;
    case Sub::Loc: return Loc;
    case Sub::Spe: return Spe;
    case Sub::TRT: return TRT;
    default: return -1;
    }
}

} // namespace Acc

namespace AccGrid {

namespace {

using namespace Acc;

// The visible columns in their order, then the hidden ones (headers and hidden columns:
// GridSetup, grid 32).
const ColumnInfo kColumns[] = {
    {"Index", -1},
    {"OnOff", OnOff},
    {"Info", Info},
    {"LevelA", LevelA},
    {"Roam", Roam},
    {"Keep", Keep},
    {"Pass", Pass},
    {"ForeMode", ForeMode},
    {"IniFore", IniFore},
    {"Fore", Fore},
    {"Dept", Dept},
    {"LevelB", LevelB},
    {"Loc", Loc},
    {"Spe", Spe},
    {"TRT", TRT},
    {"Dur", Dur},
    {"Rent", Rent},
    {"CustId", CustId},
};

// Derived from the array, so adding a row to kColumns also changes columnCount().
constexpr int kColumnCount = int(sizeof(kColumns) / sizeof(kColumns[0]));

} // namespace

int columnCount()
{
    return kColumnCount;
}

const ColumnInfo &column(int index)
{
    // An out-of-range index is clamped rather than rejected: -1 gives the Index column, 99 gives
    // CustId.
    return kColumns[qBound(0, index, kColumnCount - 1)];
}

int columnOfKey(const QString &key)
{
    for (int i = 0; i < kColumnCount; ++i) {
        if (key == QLatin1String(kColumns[i].key))
            return i;
    }
    return -1;
}

int columnOfField(int field)
{
    for (int i = 0; i < kColumnCount; ++i) {
        // The field >= 0 test keeps columnOfField(-1) from returning the account-number column.
        if (kColumns[i].field >= 0 && kColumns[i].field == field)
            return i;
    }
    return -1;
}

QString keyOf(int column)
{
    if (column < 0 || column >= kColumnCount)
        return QString();
    return QLatin1String(kColumns[column].key);
}

} // namespace AccGrid
