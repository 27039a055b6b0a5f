/*
 * Describes the two charging tables as constant data. Each accessor builds its Layout once as a
 * function-local static and returns a reference to it, which the model and the ledger keep for
 * their whole life. columnOfSubCode() maps a sub-code reported by the exchange back to its grid
 * column. caption() maps a grid column to its header in the grid set-up.
 */
#include "billing/discounts/ChargeLayout.h"

#include "core/GridSetup.h"
#include "params/ParamRights.h"

namespace ChargeLayout {

const Layout &periods()
{
    // The fields follow Layout's order: grid, table, rows from the grid set-up, the columns in
    // grid order, right, read command, write code, reporting messages, bulk gap in milliseconds,
    // and title. The write code "78" read as hexadecimal is 0x78, so message 0x77 only reports
    // values while 0x78 also answers writes.
    static const Layout layout{
        GridSetup::PabxTime,
        "PabxTimes",
        GridSetup::dataRows(GridSetup::PabxTime, 0),
        {
            {Kind::Index, nullptr, 0},
            {Kind::Label, nullptr, 0},
            {Kind::DayTime, "DayTime", 1},
            {Kind::Time, "TimeBegin", 2},
            {Kind::Time, "TimeEnd", 3, true},
            {Kind::Percent, "InnerPercent1", 4},
            {Kind::Percent, "NationPercent1", 5},
            {Kind::Percent, "LanPercent1", 6},
            {Kind::Percent, "CityPercent1", 7},
            {Kind::Percent, "MobilPercent1", 8},
            {Kind::Percent, "InnerPercent2", 9},
            {Kind::Percent, "NationPercent2", 10},
            {Kind::Percent, "LanPercent2", 11},
            {Kind::Percent, "CityPercent2", 12},
            {Kind::Percent, "MobilPercent2", 13},
            {Kind::Info, "CsInfo", 0},
        },
        ParamRights::DiscountPeriods,
        "76*FF",
        "78",
        {0x77, 0x78},
        100,
        u"折价时段",
    };
    return layout;
}

const Layout &grades()
{
    // Grades report only through 0x82, which is also their write code, so every grade value
    // reported is decoded as a possible answer to a write.
    static const Layout layout{
        GridSetup::Cre,
        "Cre",
        GridSetup::dataRows(GridSetup::Cre, 0),
        {
            {Kind::Index, nullptr, 0},
            {Kind::Deposit, "Deposit0", 1},
            {Kind::Cut, "InsideCut", 2},
            {Kind::Deposit, "Deposit1", 3},
            {Kind::Level, "UpRate1", 4},
            {Kind::Level, "DownRate1", 5},
            {Kind::Deposit, "Deposit2", 6},
            {Kind::Level, "UpRate2", 7},
            {Kind::Level, "DownRate2", 8},
            {Kind::Deposit, "Deposit3", 9},
            {Kind::Level, "UpRate3", 10},
            {Kind::Level, "DownRate3", 11},
            {Kind::Info, "CsInfo", 0},
        },
        ParamRights::DepositGrades,
        "80*FF",
        "82",
        {0x82},
        50,
        u"押金策略",
    };
    return layout;
}

// A sub-code of 0 or below maps to no column, because columns that are not on the link carry 0;
// among matching columns, the first one wins.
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
    // An out-of-range column gives an empty caption, and a grid id with no set-up gives a null
    // string.
    if (column < 0 || column >= int(layout.columns.size()))
        return {};
    const GridSetup::Layout *grid = GridSetup::layout(layout.grid);
    return grid ? grid->header(column) : QString();
}

} // namespace ChargeLayout
