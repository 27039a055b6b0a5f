#pragma once

#include "params/batch/BatchPlan.h"
#include "params/extensions/ExtRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class ExtensionDirectory;

// The extension batch as pure functions: the 52 fields of the window "分机参数批处理" and
// what a confirmed selection comes to (the plan): the commands of a reading or writing run,
// the cells to mark, the cumulative deposits the PC sets by itself, or a refusal.
//
//  - Mode 0 (read): one read "20" + field ("%2.2d") + first + last ("%4.4x" each) per
//    ticked field, where the field is the batch code except that 46 reads 45 and 39 reads
//    19, and 45 reads nothing; the field's column of the whole range is marked "←".
//  - Mode 1 (the PC's values) and mode 2 (the values chosen in the window): field after
//    field, each over the whole range, "22*NN*IIII*value" per extension (eight for the call
//    limits), each extension's cell marked "→". A value that cannot be composed for an
//    extension queues nothing for it and leaves no mark. "累计押金" sends nothing: in mode 2
//    the PC stores the amount as every extension's cumulative deposit.
//  - "叫醒时间" and "叫醒次数" go together: either ticked ticks both.
//  - Mode 2: a field whose value cannot be sent to any extension of the range is skipped
//    and listed with the reason (BatchPlan::skipped): "叫醒时间 2530 无效", "弹性编码超过7位",
//    "转移目标未知（遇忙转移 8999）", a flexible number or a balance that is not a number.
namespace ExtBatch {

inline constexpr int BoxCount = 52;

// What the selector beside a field offers.
enum class Selector {
    Switch,        // "关" / "开"
    Grade,         // "1" ... "8"
    Attribute,     // "特权分机", "普通分机", "跨组禁止", "本组禁止", "分机关闭"
    Group16,       // "0" ... "15"
    Group12,       // "0" ... "11"
    NoLimit,       // "全部不限"
    ClearPassword, // "清除密码"
    NoFaze,        // "全免", "内线", "外线", "取消"
    Transfer,      // "二方通话", "三方通话"
    Flexible,      // an entry of at most 7 characters, "9000" offered
    WakeTime,      // an entry of 4 characters, "2030" offered
    WakeCount,     // an entry of 3 characters, "1" offered
    Target,        // an empty entry
    Fee,           // an entry of 2 characters, "0" offered
    Amount,        // an entry, "0" offered
    Nothing,       // nothing to choose
};

struct SelectorInfo
{
    QStringList choices; // the list (empty for an entry)
    bool editable = false;
    QString offered;     // an entry's text when the window opens
    int maxLength = 0;   // an entry's length; 0: no limit
};
SelectorInfo selectorInfo(Selector selector);

struct Box
{
    const char16_t *caption;
    int code;            // the batch code
    Ext::Column column;  // the field whose cells the run marks
    bool selectable;     // boxes that are not are disabled in the window
    Selector selector;
};

// The box of index 0-51, in the order of the window's check boxes.
const Box &box(int index);
// The batch code of box k: k + 1, except box 0 (code 0), box 50 (code 1) and box 51 (51).
int batchCode(int index);
// The box of a batch code, -1 for none.
int boxOfCode(int code);
// The field a read of the code asks for (46 reads 45, 39 reads 19); -1 for 45.
int readField(int code);
// The field a write of the code carries (46 writes 45, 39 writes 19); -1 for 19 and 45.
int writeField(int code);

inline constexpr int WakeTimeBox = 17;  // "叫醒时间", code 18
inline constexpr int WakeCountBox = 18; // "叫醒次数", code 19
inline constexpr int CumulativeBox = 44; // "累计押金", code 45

enum class Mode { Read = 0, PcData = 1, SetData = 2 };

// One check box and its selector as the window has them.
struct Entry
{
    bool ticked = false;
    int choice = 0; // the item chosen in a list
    QString text;   // an entry's text
};

struct Selection
{
    Mode mode = Mode::Read;
    int first = 0;
    int last = 0;
    std::array<Entry, BoxCount> boxes{};
};

struct Plan
{
    BatchPlan run;              // marks: row = physical number, column = Ext::Column
    QList<int> cumulativeRows;  // mode 2 "累计押金": the extensions whose CsIniFore is set
    qint64 cumulativeCents = 0;
};

using RecordOf = std::function<const ExtRecord &(int physical)>;

// The confirmation of a selection over extensions 0 .. extensionCount - 1. Refused with
// "起始和结束物理地址输入错误！" (caption "Kelvan", focus on the last number) unless
// 0 <= first <= last <= extensionCount - 1, and with "没有选择要操作的项目！" (caption "OK")
// when no selectable field is ticked ("累计押金" does not count in mode 0). record gives
// the stored values of mode 1; directory turns the flexible numbers typed for the targets
// into physical numbers.
Plan plan(const Selection &selection, int extensionCount, const RecordOf &record,
          const ExtensionDirectory &directory);

// The log text of mode 2's cumulative deposit.
QString cumulativeLogText(int first, int last, qint64 cents);

} // namespace ExtBatch
