/*
 * Three fixed tables are kept here. The first holds the InsideExt columns with their maximum
 * length and boolean flag, indexed by Ext::Column. The second holds the field numbers of command
 * 22, each with its decoding and message-21 width, indexed by number. The third holds the GridExt
 * columns, each tying a key and a way of showing to a record field. The first two are read by
 * direct index, and the grid table is searched linearly by key or by field.
 */
#include "params/extensions/ExtFields.h"

namespace Ext {

const ColumnInfo &columnInfo(Column column)
{
    // Entries must stay in Ext::Column order because the enum is the index. For example,
    // columns[CallLimit] is position 14, CsCallLimit, 16 characters long. Info and CustId sit
    // last, as in the enum.
    static const ColumnInfo columns[ColumnCount] = {
        {"CsCode", 10, false},         {"CsCallRob", 1, true},       {"CsABGradeIn", 2, false},
        {"CsGradeA", 2, false},        {"CsGradeB", 2, false},       {"CsType", 2, false},
        {"CsDept", 2, false},          {"CsShowCall", 2, false},     {"CsGradeLand", 2, false},
        {"CsGradeCommOnly", 2, false}, {"CsGradeDDD", 2, false},     {"CsGradeSever", 2, false},
        {"CsCallInTrans", 2, false},   {"CsCallOut", 2, false},      {"CsCallLimit", 16, false},
        {"CsCalln", 2, false},         {"CsPassGrade", 2, false},    {"CsPass", 4, false},
        {"CsWakeTime", 8, false},      {"CsWakeType", 2, false},     {"CsTransBack", 2, false},
        {"CsLine", 2, false},          {"CsLineInfo", 2, false},     {"CsHotType", 4, false},
        {"CsBusyCall", 4, false},      {"CsLeaveCall", 4, false},    {"CsLongCall", 4, false},
        {"CsGetTrans", 2, false},      {"CsInCallHint", 2, false},   {"CsNoFaze", 2, false},
        {"CsInsideSave", 2, false},    {"CsZoomOut", 2, false},      {"CsStrongInto", 2, false},
        {"CsInGrade", 2, false},       {"CsLookInCall", 2, false},   {"CsTrkGroup", 2, false},
        {"CsUniGroup", 2, false},      {"CsUniChief", 2, false},     {"CsBillReport", 2, false},
        {"CsAgentAll", 2, false},      {"CsAgentGroup", 2, false},   {"CsSayInfo", 2, false},
        {"CsRent", 20, false},         {"CsShowIdFee", 20, false},   {"CsCreType", 4, false},
        {"CsCreGrade", 2, false},      {"CsFore", 20, false},        {"CsIniFore", 20, false},
        {"CsFee", 1, true},            {"CsListen", 1, true},        {"CsListenIn", 1, true},
        {"CsCallProtect", 1, true},    {"CsExtPoleSwitch", 3, false}, {"CsInfo", 50, false},
        {"CsCustId", 4, false},
    };
    // There is no range check here, so column must lie below ColumnCount.
    return columns[column];
}

const FieldInfo *fieldInfo(int number)
{
    using D = Decoding;
    // The position of each entry must equal its number. Numbers do not follow column order: 18 is
    // WakeTime with width 6, and no number carries WakeType. Numbers 45 and 46 both land in Fore,
    // one setting the balance and one adding to it. IniFore, Info and CustId have no number.
    static const FieldInfo fields[FieldNumbers] = {
        {0, Code, D::Flexible, 8},          {1, CallRob, D::Boolean, 2},
        {2, ABGradeIn, D::Decimal, 2},      {3, GradeA, D::Decimal, 2},
        {4, GradeB, D::Decimal, 2},         {5, Type, D::Decimal, 2},
        {6, Dept, D::Group16, 2},           {7, ShowCall, D::Decimal, 2},
        {8, GradeLand, D::Decimal, 2},      {9, GradeCommOnly, D::Decimal, 2},
        {10, GradeDDD, D::Decimal, 2},      {11, GradeSever, D::Decimal, 2},
        {12, CallInTrans, D::Decimal, 2},   {13, CallOut, D::Decimal, 2},
        {14, CallLimit, D::CallLimit, 2},   {15, Calln, D::Switch, 2},
        {16, PassGrade, D::Decimal, 2},     {17, Pass, D::Password, 4},
        {18, WakeTime, D::WakeUp, 6},       {19, TransBack, D::Switch, 2},
        {20, Line, D::Switch, 2},           {21, LineInfo, D::Switch, 2},
        {22, HotType, D::Target, 4},        {23, BusyCall, D::Target, 4},
        {24, LeaveCall, D::Target, 4},      {25, LongCall, D::Target, 4},
        {26, GetTrans, D::Switch, 2},       {27, InCallHint, D::Switch, 2},
        {28, NoFaze, D::NoFaze, 2},         {29, InsideSave, D::Switch, 2},
        {30, ZoomOut, D::Switch, 2},        {31, StrongInto, D::Switch, 2},
        {32, InGrade, D::Decimal, 2},       {33, LookInCall, D::Switch, 2},
        {34, TrkGroup, D::Hex, 2},          {35, UniGroup, D::Hex, 2},
        {36, UniChief, D::Switch, 2},       {37, BillReport, D::Switch, 2},
        {38, AgentAll, D::Switch, 2},       {39, AgentGroup, D::Switch, 2},
        {40, SayInfo, D::Switch, 2},        {41, Rent, D::Hex, 2},
        {42, ShowIdFee, D::Hex, 2},         {43, CreType, D::DepositMode, 2},
        {44, CreGrade, D::Hex, 2},          {45, Fore, D::SetDeposit, 8},
        {46, Fore, D::AddDeposit, 8},       {47, Fee, D::Boolean, 2},
        {48, Listen, D::Boolean, 2},        {49, ListenIn, D::Boolean, 2},
        {50, CallProtect, D::Boolean, 2},   {51, ExtPoleSwitch, D::PoleSwitch, 2},
    };
    // Both ends are checked, so a number read from a message that is no field, such as -1 or 52,
    // yields nullptr instead of reading outside the table.
    if (number < 0 || number >= FieldNumbers)
        return nullptr;
    return &fields[number];
}

} // namespace Ext

namespace ExtGrid {

namespace {

using S = Show;
using namespace Ext;

// Grid order is independent of Ext::Column. Phy, Code and Subst all name Code, but only the Code
// text column counts as showing it. WakeTime and WakeType, and IniFore and Fore, each get their
// own column.
const ColumnInfo kColumns[] = {
    {"Phy", S::Physical, Code},
    {"Code", S::Text, Code},
    {"Subst", S::Blank, Code},
    {"Info", S::Text, Info},
    {"ABGradeIn", S::Tick, ABGradeIn},
    {"GradeA", S::Text, GradeA},
    {"GradeB", S::Text, GradeB},
    {"Type", S::Type, Type},
    {"Dept", S::Text, Dept},
    {"ShowCall", S::Tick, ShowCall},
    {"GradeLand", S::Tick, GradeLand},
    {"GradeCommOnly", S::Tick, GradeCommOnly},
    {"GradeDDD", S::Tick, GradeDDD},
    {"GradeSever", S::Tick, GradeSever},
    {"CallInTrans", S::Tick, CallInTrans},
    {"CallOut", S::Tick, CallOut},
    {"CallLimit", S::CallLimit, CallLimit},
    {"Calln", S::Tick, Calln},
    {"TrkGroup", S::Text, TrkGroup},
    {"Pass", S::Password, Pass},
    {"PassGrade", S::Text, PassGrade},
    {"WakeTime", S::WakeTime, WakeTime},
    {"WakeType", S::WakeCount, WakeType},
    {"Line", S::Tick, Line},
    {"LineInfo", S::Tick, LineInfo},
    {"HotType", S::HotLine, HotType},
    {"BusyCall", S::Forward, BusyCall},
    {"LeaveCall", S::Forward, LeaveCall},
    {"LongCall", S::Forward, LongCall},
    {"GetTrans", S::Tick, GetTrans},
    {"TransBack", S::TransBack, TransBack},
    {"InCallHint", S::Tick, InCallHint},
    {"InsideSave", S::Tick, InsideSave},
    {"NoFaze", S::NoFaze, NoFaze},
    {"ZoomOut", S::Tick, ZoomOut},
    {"StrongInto", S::Tick, StrongInto},
    {"InGrade", S::Text, InGrade},
    {"LookInCall", S::Tick, LookInCall},
    {"UniGroup", S::Text, UniGroup},
    {"UniChief", S::Tick, UniChief},
    {"BillReport", S::Tick, BillReport},
    {"AgentAll", S::Tick, AgentAll},
    {"AgentGroup", S::Tick, AgentGroup},
    {"SayInfo", S::Tick, SayInfo},
    {"Rent", S::Fee, Rent},
    {"ShowIdFee", S::Fee, ShowIdFee},
    {"CreType", S::CreType, CreType},
    {"CreGrade", S::Text, CreGrade},
    {"IniFore", S::Amount, IniFore},
    {"Fore", S::Amount, Fore},
    {"CustId", S::Text, CustId},
    {"Fee", S::Tick, Fee},
    {"Listen", S::Tick, Listen},
    {"ListenIn", S::Tick, ListenIn},
    {"CallProtect", S::Tick, CallProtect},
    {"CallRob", S::Tick, CallRob},
    {"ExtPoleSwitch", S::Tick, ExtPoleSwitch},
};

// The count is derived from the array, so adding or removing a row needs no other change.
constexpr int kColumnCount = int(sizeof(kColumns) / sizeof(kColumns[0]));

} // namespace

int columnCount()
{
    return kColumnCount;
}

const ColumnInfo &column(int index)
{
    // An out-of-range index is clamped, not refused. For example, -1 gives column 0, the physical
    // number, and any index past the end gives the last column, ExtPoleSwitch.
    return kColumns[qBound(0, index, kColumnCount - 1)];
}

int columnOfKey(const QString &key)
{
    // The match is an exact, case-sensitive comparison against each key in turn, and the first hit
    // is returned.
    for (int i = 0; i < kColumnCount; ++i) {
        if (key == QLatin1String(kColumns[i].key))
            return i;
    }
    return -1;
}

int columnOfField(Ext::Column field)
{
    for (int i = 0; i < kColumnCount; ++i) {
        const Show show = kColumns[i].show;
        // Physical and Blank rows carry Code only as filler, so they are skipped. Because of this,
        // columnOfField(Code) returns 1, the Code text column, not 0.
        if (show != Show::Physical && show != Show::Blank && kColumns[i].field == field)
            return i;
    }
    return -1;
}

} // namespace ExtGrid
