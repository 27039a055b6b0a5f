#include "params/accounts/AccFields.h"

#include <QtGlobal>

namespace Acc {

QString columnName(Field field)
{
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

// The visible columns in their order, then the hidden ones.
const ColumnInfo kColumns[] = {
    {"Index", u"帐号", false, -1},
    {"OnOff", u"开\r关", false, OnOff},
    {"Info", u"用户信息", false, Info},
    {"LevelA", u"等\r级", false, LevelA},
    {"Roam", u"漫游范围", false, Roam},
    {"Keep", u"维持时间\r(秒)", false, Keep},
    {"Pass", u"密\r码", false, Pass},
    {"ForeMode", u"押金方式", false, ForeMode},
    {"IniFore", u"累计押金", false, IniFore},
    {"Fore", u"押金余额", false, Fore},
    {"Dept", u"所属组号", true, Dept},
    {"LevelB", u"等级B", true, LevelB},
    {"Loc", u"本地网", true, Loc},
    {"Spe", u"特服", true, Spe},
    {"TRT", u"指定中继组", true, TRT},
    {"Dur", u"通话限时", true, Dur},
    {"Rent", u"月租费", true, Rent},
    {"CustId", u"所属用户", true, CustId},
};

constexpr int kColumnCount = int(sizeof(kColumns) / sizeof(kColumns[0]));

} // namespace

int columnCount()
{
    return kColumnCount;
}

const ColumnInfo &column(int index)
{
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
