/*
 * Holds the static tables behind the trunk settings. The first lists the TrkPara column names,
 * indexed by Trk::Column. The second lists the sub-codes, each with the column it writes, its
 * decoding, its width and the grid key that shows it. The third lists the GridTrkEx columns with
 * their captions, visibility and display kind. Lookups are linear scans over these small arrays,
 * and the pointers and references they return point into the static tables.
 */
#include "params/trunks/TrkFields.h"

#include <array>

namespace Trk {

namespace {

// Holds one name for each Column, in the enum's order, so a column's value indexes it; the array
// is sized by ColumnCount.
constexpr std::array<const char *, ColumnCount> kColumnNames = {
    "CsTrkInfo",       "CsTrkType",       "CsOnOff",          "CsTrkFee",           "CsSendType",
    "CsTrkOutType",    "CsTrkWay",        "CsTrkGroup",       "CsTrkInside1",       "CsTrkInside2",
    "CsTrkGroupCall",  "CsTrkBusyCall",   "CsTrkConnectBusyCall", "CsTrkConnect",   "CsTrkLinkType",
    "CsTrkDayConnect", "CsTrkNightConnect", "CsTrkShowCall",  "CsTrkInCall",        "CsOutNumber",
    "CsAddIP",         "CsAddType",       "CsEqptCall",       "CsFeeSwitch",        "CsCallKeep",
    "CsTrkAutoWay",    "CsTrkOutLinkNumber",
};

// In ascending order of the sub-code.
constexpr SubCode kSubCodes[] = {
    {1, InCall, Decoding::Bit, 2, "TrkInCall"},
    {2, TrkType, Decoding::Hex, 2, "TrkType"},
    {3, OnOff, Decoding::Bit, 2, "OnOff"},
    {4, TrkFee, Decoding::Hex, 2, "TrkFee"},
    {5, SendType, Decoding::Hex, 2, "SendType"},
    {7, TrkWay, Decoding::Hex, 2, nullptr},
    {8, OutNumber, Decoding::CutAtF, 2, "OutNumber"},
    {9, TrkGroup, Decoding::Hex, 2, "TrkGroup"},
    {10, OutType, Decoding::CutAtFBlank, 2, "OutType"},
    {11, Inside1, Decoding::Hex, 4, "TrkInside1"},
    {12, Inside2, Decoding::Hex, 4, "TrkInside2"},
    {13, GroupCall, Decoding::GroupCall, 16, "TrkGroupCall"},
    {14, ConnectBusyCall, Decoding::Decimal, 2, "TrkConnectBusyCall"},
    {15, BusyCall, Decoding::Decimal, 2, "TrkBusyCall"},
    {18, DayConnect, Decoding::Decimal, 2, "TrkDayConnect"},
    {19, NightConnect, Decoding::Decimal, 2, "TrkNightConnect"},
    {20, ShowCall, Decoding::Bit, 2, "TrkShowCall"},
    {21, AddIP, Decoding::CutAtF, 8, "AddIP"},
    {22, AddType, Decoding::Hex, 2, "AddType"},
    {23, EqptCall, Decoding::Hex, 2, "EqptCall"},
    {24, FeeSwitch, Decoding::Bit, 2, "TrkWay"},
    {25, CallKeep, Decoding::Bit, 2, "TrkConnect"},
    {26, AutoWay, Decoding::SecondChar, 2, "TrkAutoWay"},
    {27, OutLinkNumber, Decoding::CutAtF, 16, "TrkOutLinkNumber"},
};

} // namespace

QString columnName(Column column)
{
    // A value outside the enum, such as ColumnCount itself, gives a null text instead of an index
    // past the array.
    if (column < 0 || column >= ColumnCount)
        return QString();
    return QLatin1String(kColumnNames[size_t(column)]);
}

const SubCode *subCode(int code)
{
    // Codes missing from the table, such as 6, 16 and 17, give nullptr, which callers treat as a
    // sub-code that carries no setting.
    for (const SubCode &s : kSubCodes) {
        if (s.code == code)
            return &s;
    }
    return nullptr;
}

QList<int> subCodes()
{
    QList<int> list;
    // Follows the table order, which ascends by code, so the list runs 1, 2, 3, 4, 5, 7 and on up
    // to 27.
    for (const SubCode &s : kSubCodes)
        list.append(s.code);
    return list;
}

} // namespace Trk

namespace TrkGrid {

namespace {

using Trk::Column;

// The grid's columns in display order; the index here is the grid column, not a Trk::Column value.
// Brd and TrkLinkType are hidden. The TrkWay key shows the FeeSwitch field, and the TrkWay field's
// own sub-code 7 has no grid key.
const ColumnInfo kColumns[] = {
    {"Index", u"中继号", false, Show::Index, Column::Info},
    {"Brd", u"板\r号", true, Show::Board, Column::TrkGroup},
    {"TrkGroup", u"组\r号", false, Show::Number, Column::TrkGroup},
    {"OnOff", u"开\r关", false, Show::Tick, Column::OnOff},
    {"Info", u"中继\r信息", false, Show::Text, Column::Info},
    {"OutNumber", u"局\r号", false, Show::Text, Column::OutNumber},
    {"OutType", u"出局方式", false, Show::OutType, Column::OutType},
    {"TrkType", u"类别", false, Show::Names, Column::TrkType},
    {"TrkFee", u"计费方式", false, Show::Names, Column::TrkFee},
    {"SendType", u"发码方式", false, Show::Names, Column::SendType},
    {"TrkWay", u"外线计费开关", false, Show::Tick, Column::FeeSwitch},
    {"TrkGroupCall", u"群呼分机", false, Show::GroupCall, Column::GroupCall},
    {"TrkBusyCall", u"直拨遇忙\r/误拨", false, Show::Names, Column::BusyCall},
    {"TrkConnectBusyCall", u"转接遇忙\r/误拨", false, Show::Names, Column::ConnectBusyCall},
    {"TrkDayConnect", u"日服方式", false, Show::Names, Column::DayConnect},
    {"TrkNightConnect", u"夜服方式", false, Show::Names, Column::NightConnect},
    {"TrkInside1", u"日服分机", false, Show::Extension, Column::Inside1},
    {"TrkInside2", u"夜服分机", false, Show::Extension, Column::Inside2},
    {"TrkShowCall", u"来电显示", false, Show::ShowCall, Column::ShowCall},
    {"TrkConnect", u"通话保留", false, Show::Tick, Column::CallKeep},
    {"TrkLinkType", u"连选方式", true, Show::Blank, Column::LinkType},
    {"TrkInCall", u"外呼回应", false, Show::InCall, Column::InCall},
    {"AddIP", u"(IP)加发号码", false, Show::Text, Column::AddIP},
    {"AddType", u"加发\r方式", false, Show::AddType, Column::AddType},
    {"EqptCall", u"是否\r等位拨号", false, Show::EqptCall, Column::EqptCall},
    {"TrkAutoWay", u"局向路由", false, Show::AutoWay, Column::AutoWay},
    {"TrkOutLinkNumber", u"外线连选号码", false, Show::Text, Column::OutLinkNumber},
};

constexpr int kColumnCount = int(sizeof(kColumns) / sizeof(kColumns[0]));

} // namespace

int columnCount()
{
    return kColumnCount;
}

const ColumnInfo &column(int index)
{
    // An index out of range is clamped to the nearest end: -1 gives the Index column and 99 gives
    // the last column.
    return kColumns[qBound(0, index, kColumnCount - 1)];
}

int columnOfKey(const QString &key)
{
    for (int i = 0; i < kColumnCount; ++i) {
        // Matching ignores case, so "trkgroup" finds column 2.
        if (key.compare(QLatin1String(kColumns[i].key), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString plainCaption(int index)
{
    QString caption = QString::fromUtf16(column(index).caption);
    // For example, "组\r号" becomes "组号".
    caption.remove(QLatin1Char('\r'));
    return caption;
}

} // namespace TrkGrid
