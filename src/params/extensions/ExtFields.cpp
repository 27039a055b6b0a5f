#include "params/extensions/ExtFields.h"

namespace Ext {

const ColumnInfo &columnInfo(Column column)
{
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
    return columns[column];
}

const FieldInfo *fieldInfo(int number)
{
    using D = Decoding;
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
    if (number < 0 || number >= FieldNumbers)
        return nullptr;
    return &fields[number];
}

} // namespace Ext

namespace ExtGrid {

namespace {

using S = Show;
using namespace Ext;

const ColumnInfo kColumns[] = {
    {"Phy", u"物理号", false, S::Physical, Code},
    {"Code", u"弹性编码", false, S::Text, Code},
    {"Subst", u"二级弹编", true, S::Blank, Code},
    {"Info", u"用户信息", false, S::Text, Info},
    {"ABGradeIn", u"启用AB等级", false, S::Tick, ABGradeIn},
    {"GradeA", u"等级A", false, S::Text, GradeA},
    {"GradeB", u"等级B", false, S::Text, GradeB},
    {"Type", u"分机属性", false, S::Type, Type},
    {"Dept", u"组号", false, S::Text, Dept},
    {"ShowCall", u"来显开关", false, S::Tick, ShowCall},
    {"GradeLand", u"本地网/郊县", false, S::Tick, GradeLand},
    {"GradeCommOnly", u"一般特许权", false, S::Tick, GradeCommOnly},
    {"GradeDDD", u"长途特许权", false, S::Tick, GradeDDD},
    {"GradeSever", u"特服电话权", false, S::Tick, GradeSever},
    {"CallInTrans", u"转接来话权", false, S::Tick, CallInTrans},
    {"CallOut", u"全局代挂权", false, S::Tick, CallOut},
    {"CallLimit", u"通话限时", false, S::CallLimit, CallLimit},
    {"Calln", u"外线呼入", false, S::Tick, Calln},
    {"TrkGroup", u"中继组", false, S::Text, TrkGroup},
    {"Pass", u"密码", false, S::Password, Pass},
    {"PassGrade", u"密码等级", false, S::Text, PassGrade},
    {"WakeTime", u"叫醒时间", false, S::WakeTime, WakeTime},
    {"WakeType", u"叫醒次数", false, S::WakeCount, WakeType},
    {"Line", u"排队功能权", false, S::Tick, Line},
    {"LineInfo", u"排队标志", false, S::Tick, LineInfo},
    {"HotType", u"热线方式", false, S::HotLine, HotType},
    {"BusyCall", u"遇忙转移", false, S::Forward, BusyCall},
    {"LeaveCall", u"离位转移", false, S::Forward, LeaveCall},
    {"LongCall", u"久叫不应转    移", false, S::Forward, LongCall},
    {"GetTrans", u"转接回收权", false, S::Tick, GetTrans},
    {"TransBack", u"转接方式", false, S::TransBack, TransBack},
    {"InCallHint", u"催挂提示", false, S::Tick, InCallHint},
    {"InsideSave", u"外线保留权", true, S::Tick, InsideSave},
    {"NoFaze", u"免打扰方式", false, S::NoFaze, NoFaze},
    {"ZoomOut", u"广播权", false, S::Tick, ZoomOut},
    {"StrongInto", u"允许被广播开关", false, S::Tick, StrongInto},
    {"InGrade", u"强插/强拆等级", true, S::Text, InGrade},
    {"LookInCall", u"来话追查", false, S::Tick, LookInCall},
    {"UniGroup", u"连选组号", true, S::Text, UniGroup},
    {"UniChief", u"连选总机", false, S::Tick, UniChief},
    {"BillReport", u"报话费开关", false, S::Tick, BillReport},
    {"AgentAll", u"全局代接权", false, S::Tick, AgentAll},
    {"AgentGroup", u"组内代接权", true, S::Tick, AgentGroup},
    {"SayInfo", u"留言标志", true, S::Tick, SayInfo},
    {"Rent", u"月租费", false, S::Fee, Rent},
    {"ShowIdFee", u"来显费", false, S::Fee, ShowIdFee},
    {"CreType", u"押金方式", false, S::CreType, CreType},
    {"CreGrade", u"押金等级", true, S::Text, CreGrade},
    {"IniFore", u"累计押金", false, S::Amount, IniFore},
    {"Fore", u"押金余额", false, S::Amount, Fore},
    {"CustId", u"所属用户", true, S::Text, CustId},
    {"Fee", u"是否计费", false, S::Tick, Fee},
    {"Listen", u"监听权", false, S::Tick, Listen},
    {"ListenIn", u"监听开关", false, S::Tick, ListenIn},
    {"CallProtect", u"呼叫保护", false, S::Tick, CallProtect},
    {"CallRob", u"呼叫抢答", false, S::Tick, CallRob},
    {"ExtPoleSwitch", u"反极用户", false, S::Tick, ExtPoleSwitch},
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

int columnOfField(Ext::Column field)
{
    for (int i = 0; i < kColumnCount; ++i) {
        const Show show = kColumns[i].show;
        if (show != Show::Physical && show != Show::Blank && kColumns[i].field == field)
            return i;
    }
    return -1;
}

} // namespace ExtGrid
