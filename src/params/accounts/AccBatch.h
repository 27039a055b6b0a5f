#pragma once

#include "params/accounts/AccRecord.h"
#include "params/batch/BatchPlan.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class ExtensionDirectory;

// The account batch as pure functions: the boxes of the window "帐号参数批处理" and what a
// confirmed selection comes to (the plan): the commands of a reading or writing run, the
// cells to mark, the cumulative deposits the PC sets by itself, or a refusal.
//
// The box at place k (1-12) carries sub-code k: 1 "帐号开关", 2 "等级", 4 "漫游范围",
// 5 "维持时间", 6 "帐号密码", 7 "押金方式", 9 "累计押金", 10 "押金余额"; 3, 8, 11 ("备用功能")
// and 12 are disabled spares.
//  - Read: one read "30" + sub-code ("%2.2d") + first + last ("%4.4X" each) per ticked box
//    (not 9), its column of the whole range marked "←".
//  - PC values and set values: box after box, each over the whole range,
//    "32*SS*IIII*value" per account, each account's cell marked "→". "累计押金" sends
//    nothing: in set-values mode the PC stores the amount (held within -1000 ... 1000) as
//    every account's cumulative deposit.
//  - Set values that cannot be right for any account queue nothing for their box and are
//    named in the plan's notes: a password of more than four characters or not digits, an
//    extension number that no extension has, a balance that is no number.
namespace AccBatch {

inline constexpr int BoxCount = 12; // places 1-12, index = place - 1

enum class Mode { Read = 0, PcData = 1, SetData = 2 };

// What the value box beside a check box offers.
enum class Selector {
    Switch,   // "关" / "开"
    Level,    // "1" ... "8"
    Roam,     // "全局漫游", "组内漫游", or an extension number typed in
    Seconds,  // typed in
    Password, // typed in
    Deposit,  // "非押金", "押  金"
    Amount,   // typed in, "0" offered
    Nothing,  // a spare
};

struct Box
{
    const char16_t *caption;
    int subCode;
    bool selectable; // spares are disabled in every mode
    Selector selector;
};

// The box at index 0-11 (place 1-12).
const Box &box(int index);
// The list of a selector ("关", "开" ...); empty for one typed in.
QStringList choices(Selector selector);
// Whether the box can be ticked in the mode: "累计押金" only with set values, spares never.
bool enabled(int index, Mode mode);

inline constexpr int CumulativeBox = 8; // place 9, "累计押金"

// One check box and its value box as the window has them.
struct Entry
{
    bool ticked = false;
    int choice = 0; // the item chosen in a list
    QString text;   // what was typed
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
    BatchPlan run;              // marks: row = account index, column = Acc::Field
    QStringList notes;          // set values that queued nothing, with the reason
    QList<int> cumulativeRows;  // "累计押金": the accounts whose CsIndex is set
    qint64 cumulativeCents = 0;
};

using RecordOf = std::function<const AccRecord &(int index)>;

// The confirmation of a selection over accounts 0 .. accountCount - 1. Refused with
// "物理地址超出范围！" (caption "No") for a number beyond the last account, with
// "起始和结束物理地址输入错误！" (caption "Kelvan", focus on the last number) for a first
// number after the last, and with "没有选择要操作的项目！" (caption "OK") when no box that
// the mode allows is ticked. record gives the stored values of PC-values mode; directory
// turns the extension number typed for the roaming range into its index.
Plan plan(const Selection &selection, int accountCount, const RecordOf &record, const ExtensionDirectory &directory);

// The value "32" carries for a balance in both writing modes: "00*" + whole + "*" +
// hundredths above 0, "01*" ... otherwise (a balance of 0 goes with "01").
QString balanceValue(qint64 cents);

// The log text of "累计押金".
QString cumulativeLogText(int first, int last, qint64 cents);

} // namespace AccBatch
