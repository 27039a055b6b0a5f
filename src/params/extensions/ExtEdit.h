#pragma once

#include "params/DepositEntry.h"
#include "params/ParamEdit.h"
#include "params/extensions/ExtRecord.h"

#include <QString>
#include <QStringList>

#include <optional>

class ExtensionDirectory;

// The operator's edit of one extension setting, chosen by the grid column's key.
//
// An edit is pure steps, tested without windows. dialogFor() says whether the column needs
// one of the extension dialogs (attribute, hot line, forwarding, call limits, deposit) or
// the correction of the cumulative deposit; the other columns act at once (the switches),
// ask a question first, ask for a value (requestFor: prompt, hint and what the edit starts
// with) or do nothing. The *Outcome functions turn the answer into the "22" commands or
// into the message that refuses it. The record and the grid change only when the exchange
// answers; the user text and the cumulative deposit are the PC's own and are stored at once
// by the family.
namespace ExtEdit {

using Request = EditRequest;

enum class Dialog {
    None,              // requestFor() / outcomeFor()
    Attribute,         // TFormEditAttr
    HotLine,           // TfrmUextCall
    Forward,           // TfrmUSelectACaller
    CallLimit,         // TfrmUlimitCall
    Deposit,           // TFormEditCre, only in deposit mode
    CumulativeDeposit, // cumulativeRequest() / cumulativeValue(), only in deposit mode
};
Dialog dialogFor(const QString &key, const ExtRecord &record);

// The length of flexible numbers from the system parameter: 7 when it is not a number or
// lies outside 1-7.
int flexibleLength(const QString &systemValue);

// flexibleLength is the largest number of digits of a flexible number (the hint of Code).
Request requestFor(const QString &key, const ExtRecord &record, int flexibleLength);

// input is what the operator typed (Input columns only).
EditOutcome outcomeFor(const QString &key, int physical, const ExtRecord &record, const QString &input,
                       const ExtensionDirectory &directory, int flexibleLength);

// ---- the attribute dialog ----------------------------------------------------------------

// The value chosen, 0-5 ("特权分机" ... "调度分机"); nullopt (cancelled) sends nothing.
EditOutcome attributeOutcome(int physical, std::optional<int> value);

// ---- the hot-line dialog -------------------------------------------------------------------

struct HotLineChoice
{
    enum Mode { Extension = 0, AutoOutside = 1, VirtualNumber = 2, Clear = 3 };
    int mode = Extension;
    QString number; // Extension: the flexible number typed
    bool operator==(const HotLineChoice &) const = default;
};
// What the dialog opens on: the target's flexible number for "A…", "自动出局" for "B…",
// "虚拟号码" for "C…", otherwise "内部分机" with the cell's (empty) text.
HotLineChoice hotLineStart(const ExtRecord &record, const ExtensionDirectory &directory);
EditOutcome hotLineOutcome(int physical, const HotLineChoice &choice, const ExtensionDirectory &directory);

// ---- the forward dialog (busy, away, no answer) --------------------------------------------

struct ForwardChoice
{
    enum Mode { Extension = 0, OutsideGroup = 1 };
    int mode = Extension;
    QString number; // the flexible number, or the group 1-4
    bool operator==(const ForwardChoice &) const = default;
};
// The field of a forward column: 23 BusyCall, 24 LeaveCall, 25 LongCall; -1 for another key.
int forwardField(const QString &key);
ForwardChoice forwardStart(const QString &storedTarget, const ExtensionDirectory &directory);
EditOutcome forwardOutcome(int field, int physical, const ForwardChoice &choice,
                           const ExtensionDirectory &directory);

// ---- the deposit dialog --------------------------------------------------------------------

// The balance the deposit dialog opens with, as "0.00".
QString depositStart(const ExtRecord &record);
// The amount typed in the deposit dialog (rounded to hundredths) set as the balance or added
// to it; either way the balance must stay within -999 to 999.
EditOutcome depositOutcome(int physical, const ExtRecord &record, const DepositEntry &entry);

// ---- the corrected cumulative deposit (the PC's own figure, nothing is sent) ----------------

Request cumulativeRequest(const ExtRecord &record);
struct Cumulative
{
    std::optional<qint64> cents; // the value to store, in hundredths
    QString message;             // why it is refused
};
// Empty counts as 0; anything else that is not a number, or lies outside 0-9999, is refused.
Cumulative cumulativeValue(const QString &input);
// "把分机" + flexible + "的累计押金=>￥" + old + "设置为￥" + new.
QString cumulativeLogText(const QString &flexible, const QString &oldText, const QString &newText);

// ---- the call-limit dialog -----------------------------------------------------------------

inline constexpr int CallLimitSlots = 8;
// "内线", "国际", "国内", "郊县", "市话", "特服", "移动", "呼入".
QStringList callLimitHeaders();
// The eight slots of CsCallLimit in decimal; "0" for a slot that cannot be read.
QStringList callLimitCells(const QString &limits);
Request callLimitRequest(const QString &cell);
// The entry read as a whole number (not one: 0) and held within 0-255.
EditOutcome callLimitOutcome(int physical, int slot, const QString &input);
// "全设" (every slot "FF") and "全清" (every slot "00").
EditOutcome callLimitAllOutcome(int physical, bool set);

} // namespace ExtEdit
