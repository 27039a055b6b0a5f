#pragma once

#include "params/batch/BatchPlan.h"
#include "params/trunks/TrkEdit.h"
#include "params/trunks/TrkRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The trunk batch as pure functions: the 24 fields of the window "中继参数批处理" with their
// selectors, and what a confirmed selection comes to (the plan of the batch session).
//
// Mode 0 reads each ticked field over the range with one twelve-character command
// ("40" + sub-code + first + last) and marks its column "←" for the range; modes 1 and 2
// send each ticked field to each trunk of the range ("42*ss*tttt*value", the value from the
// trunk array or from the selector) and mark that cell "→". Fields are taken one after the
// other, each over the whole range. A value that cannot be composed for a trunk (a type
// never reported) queues nothing for it and leaves no mark. Marks name the trunk (row) and
// the GridTrkEx column (its index in TrkGrid).
namespace TrkBatch {

inline constexpr int FieldCount = 24;

enum Mode { Read = 0, PcData = 1, SetData = 2 };

struct Field
{
    const char16_t *caption; // the check box
    int subCode;             // -1 for the spare field
    const char *key;         // the GridTrkEx column marked; nullptr for the spare field
    bool editable;           // the selector takes typed text
};
const Field &field(int index);
// The selector's choices, the first one selected when the window is shown.
QStringList choices(int index);

// One ticked field with its selector: the index of the chosen item (-1 when the text was
// typed) and the selector's text.
struct Tick
{
    int field = 0;
    int choice = 0;
    QString text;
};

struct Selection
{
    int mode = Read;
    int first = 0; // trunk numbers 0-14
    int last = 0;
    QList<Tick> ticks;
};

using RecordOf = std::function<const TrkRecord &(int trunk)>;

// The confirmation of a selection over trunks 0 .. trunkCount - 1. Refused with
// "起始和结束物理地址输入错误！" (caption "Kelvan", focus on the last number) unless
// 0 <= first <= last <= trunkCount - 1, with "没有选择要操作的项目！" (caption "OK") when no
// field is ticked, and in mode 2 with the message of a selector whose text names nothing
// ("中继组输入错误！", "出局号码输入错误，请重新输入！", "分机号码输入错误！"). records gives
// the trunk array (mode 1); extensions turns the flexible numbers of the day and night
// operators into physical numbers (mode 2).
BatchPlan plan(const Selection &selection, int trunkCount, const RecordOf &records,
               const TrkEdit::Extensions &extensions);

// The value mode 1 sends for a field from a trunk's record; empty when none can be
// composed (a type that was never reported).
QString pcValue(int field, const TrkRecord &record);

} // namespace TrkBatch
