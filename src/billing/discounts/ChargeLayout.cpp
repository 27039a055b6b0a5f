#include "billing/discounts/ChargeLayout.h"

#include "params/ParamRights.h"

namespace ChargeLayout {

const Layout &periods()
{
    static const Layout layout{
        "PabxTimes",
        12,
        {
            {Kind::Index, nullptr, u"", 0},
            {Kind::Label, nullptr, u"折价时段", 0},
            {Kind::DayTime, "DayTime", u"时段类型", 1},
            {Kind::Time, "TimeBegin", u"开始时间", 2},
            {Kind::Time, "TimeEnd", u"结束时间", 3, true},
            {Kind::Percent, "InnerPercent1", u"国际折价1", 4},
            {Kind::Percent, "NationPercent1", u"国内折价1", 5},
            {Kind::Percent, "LanPercent1", u"本地折价1", 6},
            {Kind::Percent, "CityPercent1", u"市话折价1", 7},
            {Kind::Percent, "MobilPercent1", u"移动折价1", 8},
            {Kind::Percent, "InnerPercent2", u"国际折价2", 9},
            {Kind::Percent, "NationPercent2", u"国内折价2", 10},
            {Kind::Percent, "LanPercent2", u"本地折价2", 11},
            {Kind::Percent, "CityPercent2", u"市话折价2", 12},
            {Kind::Percent, "MobilPercent2", u"移动折价2", 13},
            {Kind::Info, "CsInfo", u"说明", 0},
        },
        2,
        ParamRights::DiscountPeriods,
        "76*FF",
        "78",
        {0x77, 0x78},
        100,
    };
    return layout;
}

const Layout &grades()
{
    static const Layout layout{
        "Cre",
        32,
        {
            {Kind::Index, nullptr, u"序号", 0},
            {Kind::Deposit, "Deposit0", u"最低押金", 1},
            {Kind::Cut, "InsideCut", u"立即挂断", 2},
            {Kind::Deposit, "Deposit1", u"第1押金", 3},
            {Kind::Level, "UpRate1", u"升级", 4},
            {Kind::Level, "DownRate1", u"降级", 5},
            {Kind::Deposit, "Deposit2", u"第2押金", 6},
            {Kind::Level, "UpRate2", u"升级", 7},
            {Kind::Level, "DownRate2", u"降级", 8},
            {Kind::Deposit, "Deposit3", u"第3押金", 9},
            {Kind::Level, "UpRate3", u"升级", 10},
            {Kind::Level, "DownRate3", u"降级", 11},
            {Kind::Info, "CsInfo", u"说明", 0},
        },
        1,
        ParamRights::DepositGrades,
        "80*FF",
        "82",
        {0x82},
        50,
    };
    return layout;
}

int columnOfSubCode(const Layout &layout, int subCode)
{
    if (subCode <= 0)
        return -1;
    for (int c = 0; c < int(layout.columns.size()); ++c) {
        if (layout.columns[size_t(c)].subCode == subCode)
            return c;
    }
    return -1;
}

QString caption(const Layout &layout, int column)
{
    if (column < 0 || column >= int(layout.columns.size()))
        return {};
    return QString::fromUtf16(layout.columns[size_t(column)].caption);
}

} // namespace ChargeLayout
