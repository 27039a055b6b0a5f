/*
 * Builds each grid's set-up once, as a static list of Layout values, and answers lookups by grid
 * number. Fixed grids get a set row count and columns addressed by position. Keyed grids
 * (extensions, accounts, trunks) get columns found by key, one fixed column, and "Info" as the
 * editable key, which is what makes isKeyed() true for them. rowCount() and dataRows() turn a
 * family's count into row totals. stacked() breaks a header into one character a line for narrow
 * columns.
 */
#include "core/GridSetup.h"

#include "core/PeriodText.h"

namespace GridSetup {

namespace {

// True only for ASCII letters and digits. stacked() keeps runs of these on one line, while every
// other character gets a line of its own.
bool isLatin(QChar c)
{
    return c.unicode() < 0x80 && c.isLetterOrNumber();
}

// A column written as it stands (one line, or with its explicit line break).
Column plain(const char16_t *header, bool hidden = false)
{
    // Fixed-grid columns carry a null key, so columnOfKey() never finds them and isHidden() is
    // false for them.
    return {QString(), QString::fromUtf16(header), hidden};
}

// The header comes in already built by text() or st(), so the caller decides whether it is
// stacked.
Column keyed(const char *key, const QString &header, bool hidden = false)
{
    return {QLatin1String(key), header, hidden};
}

// Keeps the header as written, including any explicit '\n'.
QString text(const char16_t *t)
{
    return QString::fromUtf16(t);
}

// The same text passed through stacked(), one character a line.
QString st(const char16_t *t)
{
    return stacked(QString::fromUtf16(t));
}

// editableKey stays empty here, so isKeyed() is false and rowCount() returns rows whatever count
// it is given.
Layout fixedLayout(int number, const char *name, int rows, int fixed, QList<Column> columns)
{
    Layout l;
    l.number = number;
    l.name = QLatin1String(name);
    l.rows = rows;
    l.fixedColumns = fixed;
    l.columns = std::move(columns);
    return l;
}

// rows stays 0, because a keyed grid's size comes from rowCount() at run time; rowLabel() then
// applies no upper bound. Setting editableKey is what marks the layout as keyed.
Layout keyedLayout(int number, const char *name, QList<Column> columns)
{
    Layout l;
    l.number = number;
    l.name = QLatin1String(name);
    l.fixedColumns = 1;
    l.columns = std::move(columns);
    l.editableKey = QStringLiteral("Info");
    return l;
}

Layout extensions()
{
    // The listed order is the column order, and the first entry is the one fixed column. Entries
    // passed true start hidden in GridView::setUp().
    Layout l = keyedLayout(Ext, "GridExt", {
        keyed("Phy", st(u"物理号")),
        keyed("Code", text(u"弹性\n编码")),
        keyed("Subst", text(u"二级\n弹编"), true),
        keyed("Info", text(u"用户\n信息")),
        keyed("ABGradeIn", st(u"启用AB等级")),
        keyed("GradeA", st(u"等级A")),
        keyed("GradeB", st(u"等级B")),
        keyed("Type", text(u"分机属性")),
        keyed("Dept", st(u"组号")),
        keyed("ShowCall", st(u"来显开关")),
        keyed("GradeLand", st(u"本地网/郊县")),
        keyed("GradeCommOnly", st(u"一般特许权")),
        keyed("GradeDDD", st(u"长途特许权")),
        keyed("GradeSever", st(u"特服电话权")),
        keyed("CallInTrans", st(u"转接来话权")),
        keyed("CallOut", st(u"全局代挂权")),
        keyed("CallLimit", st(u"通话限时")),
        keyed("Calln", st(u"外线呼入")),
        keyed("TrkGroup", st(u"中继组")),
        keyed("Pass", st(u"密码")),
        keyed("PassGrade", st(u"密码等级")),
        keyed("WakeTime", text(u"叫醒时间")),
        keyed("WakeType", st(u"叫醒次数")),
        keyed("Line", st(u"排队功能权")),
        keyed("LineInfo", st(u"排队标志")),
        keyed("HotType", text(u"热线方式")),
        keyed("BusyCall", text(u"遇忙转移")),
        keyed("LeaveCall", text(u"离位转移")),
        keyed("LongCall", text(u"久叫不应\n转    移")),
        keyed("GetTrans", st(u"转接回收权")),
        keyed("TransBack", text(u"转接\n方式")),
        keyed("InCallHint", st(u"催挂提示")),
        keyed("InsideSave", st(u"外线保留权"), true),
        keyed("NoFaze", st(u"免打扰方式")),
        keyed("ZoomOut", st(u"广播权")),
        keyed("StrongInto", st(u"允许被广播开关")),
        keyed("InGrade", st(u"强插/强拆等级"), true),
        keyed("LookInCall", st(u"来话追查")),
        keyed("UniGroup", st(u"连选组号"), true),
        keyed("UniChief", st(u"连选总机")),
        keyed("BillReport", st(u"报话费开关")),
        keyed("AgentAll", st(u"全局代接权")),
        keyed("AgentGroup", st(u"组内代接权"), true),
        keyed("SayInfo", st(u"留言标志"), true),
        keyed("Rent", text(u"月租费")),
        keyed("ShowIdFee", text(u"来显费")),
        keyed("CreType", text(u"押金方式")),
        keyed("CreGrade", st(u"押金等级"), true),
        keyed("IniFore", text(u"累计押金")),
        keyed("Fore", text(u"押金余额")),
        keyed("CustId", text(u"所属用户"), true),
        keyed("Fee", st(u"是否计费")),
        keyed("Listen", st(u"监听权")),
        keyed("ListenIn", st(u"监听开关")),
        keyed("CallProtect", st(u"呼叫保护")),
        keyed("CallRob", st(u"呼叫抢答")),
        keyed("ExtPoleSwitch", st(u"反极用户")),
    });
    // Only this grid overrides the view's header and row heights. The other layouts keep 0, which
    // GridView::setUp() skips.
    l.headerHeight = 119;
    l.rowHeight = 18;
    return l;
}

Layout accounts()
{
    return keyedLayout(Acc, "GridAcc", {
        keyed("Index", text(u"帐号")),
        keyed("OnOff", st(u"开关")),
        keyed("Info", text(u"用户信息")),
        keyed("Dept", st(u"所属组号"), true),
        keyed("LevelA", st(u"等级")),
        keyed("LevelB", st(u"等级B"), true),
        keyed("Roam", text(u"漫游范围")),
        keyed("Keep", text(u"维持时间\n(秒)")),
        keyed("Loc", st(u"本地网"), true),
        keyed("Spe", st(u"特服"), true),
        keyed("TRT", st(u"指定中继组"), true),
        keyed("Pass", st(u"密码")),
        keyed("Dur", st(u"通话限时"), true),
        keyed("ForeMode", text(u"押金方式")),
        keyed("Rent", text(u"月租费"), true),
        keyed("IniFore", text(u"累计押金")),
        keyed("Fore", text(u"押金余额")),
        keyed("CustId", text(u"所属用户"), true),
    });
}

Layout trunks()
{
    return keyedLayout(TrkEx, "GridTrkEx", {
        keyed("Index", text(u"中继号")),
        keyed("Brd", st(u"板号"), true),
        keyed("Info", text(u"中继\n信息")),
        keyed("TrkType", text(u"类别")),
        keyed("OnOff", st(u"开关")),
        keyed("TrkFee", text(u"计费方式")),
        keyed("SendType", text(u"发码方式")),
        keyed("OutType", text(u"出局方式")),
        keyed("TrkWay", text(u"外线计费开关")),
        keyed("OutNumber", st(u"局号")),
        keyed("TrkGroup", st(u"组号")),
        keyed("TrkInside1", text(u"日服分机")),
        keyed("TrkInside2", text(u"夜服分机")),
        keyed("TrkGroupCall", text(u"群呼分机")),
        keyed("TrkBusyCall", text(u"直拨遇忙\n/误拨")),
        keyed("TrkConnectBusyCall", text(u"转接遇忙\n/误拨")),
        keyed("TrkConnect", text(u"通话保留")),
        keyed("TrkLinkType", text(u"连选方式")),
        keyed("TrkDayConnect", text(u"日服方式")),
        keyed("TrkNightConnect", text(u"夜服方式")),
        keyed("TrkShowCall", text(u"来电显示")),
        keyed("TrkInCall", text(u"外呼回应")),
        keyed("AddIp", text(u"(IP)加发号码")),
        keyed("AddType", text(u"加发\n方式")),
        keyed("EqptCall", text(u"是否\n等位拨号")),
    });
}

// Called once, from the function-local static in layout(), so the list lives until the program
// ends and pointers into it stay valid.
QList<Layout> buildAll()
{
    // The first blank header sits over the column that numbers the periods.
    const QList<Column> periodDiscounts = {
        plain(u""),          plain(u"折价时段"),  plain(u"时段类型"),  plain(u"开始时间"),
        plain(u"结束时间"),  plain(u"国际折价1"), plain(u"国内折价1"), plain(u"本地折价1"),
        plain(u"市话折价1"), plain(u"移动折价1"), plain(u"国际折价2"), plain(u"国内折价2"),
        plain(u"本地折价2"), plain(u"市话折价2"), plain(u"移动折价2"), plain(u"说明"),
    };
    // Each row count includes the header row, and the number after it is the fixed column count.
    // For example, Sys has 51 rows, of which 50 are data rows, and keeps its first two of four
    // columns in place.
    return {
        fixedLayout(Sys, "GridSys", 51, 2, {plain(u""), plain(u"系统参数"), plain(u"设置"), plain(u"参数说明")}),
        fixedLayout(AutoTime, "GridAutoTime", 13, 2,
                    {plain(u""), plain(u"夜服时段"), plain(u"进入夜服时间"), plain(u"退出夜服时间"), plain(u"说明")}),
        fixedLayout(PabxTime, "GridPabxTime", 13, 2, periodDiscounts),
        fixedLayout(Cre, "GridCre", 33, 1,
                    {plain(u"序号"), plain(u"最低押金"), plain(u"立即挂断"), plain(u"第1押金"), plain(u"升级"),
                     plain(u"降级"), plain(u"第2押金"), plain(u"升级"), plain(u"降级"), plain(u"第3押金"),
                     plain(u"升级"), plain(u"降级"), plain(u"说明")}),
        fixedLayout(Router, "GridRouter", 257, 1,
                    {plain(u"物理号"), plain(u"虚拟号码"), plain(u"中继"), plain(u"说明")}),
        fixedLayout(AutoWay, "GridAutoWay", 33, 1, {plain(u"序号"), plain(u"局向号码"), plain(u"局向字头")}),
        fixedLayout(TrkRoute, "GridTrkRoute", 33, 1,
                    {plain(u"物理号"), plain(u"智能路由字头"), plain(u"加发字头"), plain(u"指定中继组"),
                     plain(u"说明")}),
        extensions(),
        accounts(),
        trunks(),
    };
}

} // namespace

int Layout::columnOfKey(const QString &key) const
{
    // This guard matters because an empty key would otherwise compare equal to the null keys of
    // fixed-grid columns and match column 0.
    if (key.isEmpty())
        return -1;
    for (int c = 0; c < columnCount(); ++c) {
        // The comparison ignores case, so "info" finds the Info column.
        if (columns[c].key.compare(key, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

QString Layout::header(int column) const
{
    // Any index out of range, including the -1 that columnOfKey() gives for an unknown key, yields
    // a null string.
    if (column < 0 || column >= columnCount())
        return QString();
    return columns[column].header;
}

QString Layout::header(const QString &key) const
{
    return header(columnOfKey(key));
}

bool Layout::isHidden(const QString &key) const
{
    const int c = columnOfKey(key);
    // An unknown key (-1) counts as not hidden.
    return c >= 0 && columns[c].hidden;
}

QString Layout::rowLabel(int row, int column) const
{
    // Row 0 is the header row and never gets a label. For fixed grids, rows also bounds the top:
    // AutoTime, with 13 rows, labels rows 1 to 12.
    if (row < 1 || (rows > 0 && row >= rows))
        return QString();
    switch (number) {
    case AutoTime:
    case PabxTime:
        // Column 0 numbers the periods from 0; column 1 names them "1"-"6", "周六", "周日".
        if (column == 0)
            return QString::number(row - 1);
        if (column == 1)
            return PeriodText::label(row - 1);
        return QString();
    case AutoWay:
        // These rows count from 1, so row 1 shows "1".
        return column == 0 ? QString::number(row) : QString();
    case Cre:
    case Router:
    case TrkRoute:
    case Ext:
        // These rows count from 0. On Router, with 257 rows, row 1 shows "0" and the last row,
        // 256, shows "255".
        return column == 0 ? QString::number(row - 1) : QString();
    case Acc:
    case TrkEx:
        // Keyed account and trunk rows count from 1.
        return column == 0 ? QString::number(row) : QString();
    default:
        return QString();
    }
}

const Layout *layout(int number)
{
    // The list is built only on the first call, even when several callers arrive at once. Every
    // later call searches that same list.
    static const QList<Layout> all = buildAll();
    for (const Layout &l : all) {
        if (l.number == number)
            return &l;
    }
    return nullptr;
}

int rowCount(int number, int count)
{
    const Layout *l = layout(number);
    if (!l)
        return 0;
    // Fixed grids ignore count.
    if (!l->isKeyed())
        return l->rows;
    // One row is added for the header, so a count of 200 gives 201 rows.
    if (count > 0)
        return count + 1;
    // Only keyed grids reach this point, so the default case serves TrkEx. Ext gives 121 rows,
    // which is 120 data rows.
    switch (number) {
    case Ext: return 121;
    case Acc: return 513;
    default: return 16;
    }
}

int dataRows(int number, int count)
{
    // The result is clamped so that an unknown number, for which rowCount() is 0, gives 0 rather
    // than -1.
    return qMax(0, rowCount(number, count) - 1);
}

QString stacked(const QString &text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A newline goes before each character except the first, and except a Latin character that
        // follows another Latin one. For example, "中AB文" becomes "中\nAB\n文".
        if (!out.isEmpty() && !(isLatin(c) && i > 0 && isLatin(text.at(i - 1))))
            out += QLatin1Char('\n');
        out += c;
    }
    return out;
}

} // namespace GridSetup
