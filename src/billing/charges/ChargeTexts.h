/*
 * Holds the fixed user-facing texts of the call-charge window as inline functions, each building a
 * fresh QString. Texts that report a count or amount fill their placeholders with QString::arg. A
 * placeholder is filled in order, so %1 gets the first argument and %2 the second. The amounts are
 * passed as already formatted text, and any currency sign comes from the string itself. A second
 * namespace gives the fixed right numbers that the window asks the gate for; the gate decides what
 * each number allows.
 */
#pragma once

#include <QString>

// The fixed texts of the call-charge window and its dialogs.
namespace ChargeTexts {
inline QString windowTitle() { return QStringLiteral("话费管理"); }
inline QString nothingToQuery() { return QStringLiteral("找不到符合条件的话单"); }
inline QString badNumber() { return QStringLiteral("号码输入错误"); }
inline QString querying() { return QStringLiteral("查询中..."); }
inline QString queryCancelled() { return QStringLiteral("(查询已取消)"); }
inline QString queryFailed() { return QStringLiteral("出现查询错误！"); }
inline QString settled() { return QStringLiteral("结算完毕"); }
inline QString settleFailed() { return QStringLiteral("结算失败"); }
inline QString keepLog() { return QStringLiteral("结算并保留"); }
inline QString deleteLog() { return QStringLiteral("结算并删除"); }
inline QString keepExplained() { return QStringLiteral("将查出的话单打上结算标记，但并不从话单库中删除"); }
inline QString deleteExplained() { return QStringLiteral("查出的话单将从话单库中永久性删除"); }
// The record count is formatted as a plain integer with no grouping separators.
inline QString stayLog(qint64 records) { return QStringLiteral("退房结账 %1 条话单").arg(records); }
inline QString undoLog(qint64 records) { return QStringLiteral("撤销上次结算 %1 条话单").arg(records); }
// The count fills %1 and the amount fills %2. The amount is inserted as given, with no rounding or
// money formatting here.
inline QString settleCount(qint64 count, const QString &amount)
{
    return QStringLiteral("共 %1 条话单，金额 ￥%2").arg(count).arg(amount);
}
inline QString undoAsk() { return QStringLiteral("撤销上次结算：将上次结算的话单恢复为未结算，是否继续？"); }
inline QString undoNothing() { return QStringLiteral("本次运行中没有可撤销的结算"); }
inline QString undoDeleted() { return QStringLiteral("上次结算已删除话单，无法撤销"); }
inline QString undoNewer() { return QStringLiteral("上次结算之后已有新的结算，无法撤销"); }
inline QString undoFailed() { return QStringLiteral("撤销结算失败"); }
inline QString undone(qint64 records) { return QStringLiteral("已撤销结算，%1 条话单恢复为未结算").arg(records); }
inline QString markedPaid(qint64 id) { return QStringLiteral("话单%1设为已结算").arg(id); }
inline QString markedUnpaid(qint64 id) { return QStringLiteral("话单%1设为未结算").arg(id); }
inline QString paidMarkFailed() { return QStringLiteral("结算标记保存失败"); }
inline QString noPrinter() { return QStringLiteral("没有安装打印机驱动程序"); }
inline QString exported(qint64 rows) { return QStringLiteral("导出完毕，共%1条").arg(rows); }
inline QString reclassifyNone() { return QStringLiteral("没有需要重新分类的话单"); }
inline QString reclassifyAsk(qint64 n) { return QStringLiteral("共有%1条话单的类型将改变，是否重新分类？").arg(n); }
inline QString reclassifyDone(qint64 n) { return QStringLiteral("重新分类完毕，共%1条话单").arg(n); }
inline QString reclassifyFailed() { return QStringLiteral("重新分类失败："); }
inline QString withArchive() { return QStringLiteral("含归档记录"); }
// years fills %1 and most fills %2; both are plain integers.
inline QString tooManyArchives(int years, int most)
{
    return QStringLiteral("查询时段涉及%1个年度的归档记录，最多可同时查询%2个年度，请缩小查询时段").arg(years).arg(most);
}
inline QString reclassifyLog(qint64 n) { return QStringLiteral("重新分类%1条话单").arg(n); }
// The leading spaces are part of the text, so it can be joined straight onto another status text.
inline QString totalsText(qint64 count, const QString &amount)
{
    return QStringLiteral("  共%1条  合计%2元").arg(count).arg(amount);
}
} // namespace ChargeTexts

// The rights the window asks the gate for.
namespace ChargeRights {
// These values are passed to the gate exactly as written; changing one changes which right is
// checked.
inline constexpr int Open = 46;       // the window
inline constexpr int Reclassify = 77; // the destination table and what follows from it
inline constexpr int Settle = 86;     // settlement and the paid mark
inline constexpr int Delete = 91;     // deleting settled records, with Settle
inline constexpr int Undo = 87;       // "撤销上次结算"
} // namespace ChargeRights
