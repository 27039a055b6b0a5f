#pragma once

#include "params/batch/BatchPlan.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

// The trunk-group batch as pure functions: the ten fields of the window
// "中继组/全局参数批处理" and what a confirmed selection over groups 0-11 comes to.
//
//  - Mode 0 (read): one read "46" + field ("%2.2d") + first + last ("%4.4x" each) per ticked
//    field 1-7 or 9.
//  - Mode 1 (the array's values) and mode 2 (the values chosen in the window): field after
//    field, each over the whole range, "45*" + field + "*" + group ("%4.4x") + "*" + value.
//    Fields 0 and 8 queue nothing.
// Trunk groups have no grid of their own in the batch's sense: no cell is marked.
//
// Entries typed in mode 2 are checked as ASCII digits and by their length: "出局局号" one
// digit (empty: "0F"), "IP加发" up to eight digits, "出局方式" "直局", empty or one digit.
// Anything else refuses the whole batch with the field's caption + "输入错误，请重新输入！".
namespace TrkGroupBatch {

inline constexpr int FieldCount = 10;
inline constexpr int GroupCount = 12;

// Fields by check-box index (= the field number of "45" and "46").
enum Field {
    Spare = 0,      // "备用参数": disabled
    OfficeCode = 1, // "出局局号": an entry of one digit
    NumberLength,   // "号长"
    Grade,          // "等级": "1" … "8"
    AddIP,          // "IP加发": an entry of up to eight digits
    AddType,        // "加发方式": "不加发", "全加发"
    AddTimes,       // "加发间隔": an entry
    OutType,        // "出局方式": "直局", "间接局", or a typed digit
    CutNumber,      // "扣发号码": nothing to send
    EqptCall,       // "是否等位": "不等位", "等位"
};

struct FieldInfo
{
    QString caption;
    bool shown = false;    // only 1, 4, 5, 7 and 9 are shown
    bool selectable = true;
    QStringList choices;   // the selector's list (offered entries for an editable one)
    bool editable = false; // the selector takes typed text
    int maxLength = 0;
};
FieldInfo fieldInfo(int field);

enum class Mode { Read = 0, PcData = 1, SetData = 2 };

// One check box and its selector as the window has them.
struct Entry
{
    bool ticked = false;
    int choice = 0; // the index of the chosen item (-1: typed text)
    QString text;   // the selector's text
};

struct Selection
{
    Mode mode = Mode::Read;
    int first = 0;
    int last = GroupCount - 1;
    std::array<Entry, FieldCount> fields{};
};

// A field of a group as the trunk-group array holds it (RoutingCodec::GroupField).
using ValueOf = std::function<QString(int group, int groupField)>;

// The confirmation. Refused with "起始和结束物理地址输入错误！" (caption "Kelvan", focus on the
// last number) unless 0 <= first <= last <= 11, with "没有选择要操作的项目！" (caption "OK")
// when no field is ticked, and for an entry as above.
BatchPlan plan(const Selection &selection, const ValueOf &valueOf);

// The value mode 1 sends for a field from the array; empty for fields 0 and 8.
QString pcValue(int field, int group, const ValueOf &valueOf);
// The value mode 2 sends for a field from its selector; empty, with *bad set, when the
// entry is refused; empty for fields 0 and 8.
QString setValue(int field, const Entry &entry, bool *bad);

} // namespace TrkGroupBatch
