#pragma once

#include "params/DepositEntry.h"
#include "params/EditOutcome.h"
#include "params/ParamEdit.h"
#include "params/accounts/AccRecord.h"

#include <QString>

#include <optional>

class ExtensionDirectory;

// The operator's edit of one account setting, chosen by the grid column's key.
//
// As for the other families an edit is pure steps that the shared edit step (runEdit) plays:
// requestFor() says whether the column acts at once, asks a Yes/No question first, asks for
// a value (prompt, note, default) or does nothing; outcomeFor() turns the answer into the
// "32" commands or into the message that refuses it. Roam and Fore take their answer from their own dialogs (roaming range,
// deposit) and have their own rules; the correction of the cumulative deposit sends
// nothing. The record and the grid change only when the exchange answers.
namespace AccEdit {

// OnOff, LevelA, Keep, Pass, ForeMode and IniFore; None for the others (Roam and Fore
// open their dialogs, Info is edited in place).
EditRequest requestFor(const QString &key, const AccRecord &record);

// The answer of requestFor() (input: what was typed, for Input columns) as commands.
EditOutcome outcomeFor(const QString &key, int index, const AccRecord &record, const QString &input);

// The roaming dialog's choice: everywhere, within a group (number 0-15 as typed) or at a
// fixed extension (its flexible number as typed).
struct RoamChoice
{
    enum class Kind { Everywhere, Group, Fixed };
    Kind kind = Kind::Everywhere;
    QString number;
};
// What the dialog opens on: the account's range, with the group number or the
// extension's flexible number filled in.
RoamChoice currentRoam(const AccRecord &record, const ExtensionDirectory &directory);
// "32*04*IIII*FFFF", "...*FF" + group ("%2.2X") or "...*" + extension index ("%4.4X"). An
// empty number means everywhere; a group outside 0-15 is refused with
// "组号只能是0到15的数字！"; a number that no extension has sends nothing.
EditOutcome roamOutcome(int index, const RoamChoice &choice, const ExtensionDirectory &directory);

// The deposit dialog's entry (deposit mode only). The amount is made whole hundredths
// first (1.999 is 2.00). Set: within -999 to 999; add: the balance after adding within
// -999 to 999; else "押金金额不能低于或超过999，请重新输入！". Text that is no number:
// "输入错误，请重新输入！".
EditOutcome depositOutcome(int index, const AccRecord &record, const DepositEntry &entry);

// The correction of the cumulative deposit (deposit mode only): the new amount in
// hundredths, 0 for text that is no number; nullopt (refused with
// cumulativeRefusal()) below 0 or above 9999.
std::optional<qint64> cumulativeCorrection(const QString &input);
QString cumulativeRefusal(); // "输入错误，请重新输入！"

} // namespace AccEdit
