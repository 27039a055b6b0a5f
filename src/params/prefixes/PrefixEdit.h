#pragma once

#include "params/EditOutcome.h"

#include <QString>

class PrefixLists;

// The operator's edits of the prefix lists, as pure functions: what Enter in the edit
// box and a double-click on a list line come to. Nothing changes locally; the lists
// follow the exchange's answer.
namespace PrefixEdit {

// Enter in EditAddHead with class `cls` shown and list line `selectedLine` selected (-1:
// none). The trimmed text must be 1-16 digits, except for class 6 where it may also be
// empty (the position is emptied); otherwise nothing happens. A number held anywhere in
// a list class gives "字头已存在", a full list "字头已满"; classes 6 and 7 need a
// position line ("请选择一个缩位字头的物理位置！") and refuse a number that another
// position holds ("字头已存在"). Else the "52" command.
EditOutcome addOutcome(int cls, const QString &typed, int selectedLine, const PrefixLists &lists);

// A double-click on list line `line`: the "54" command for that number (classes 0-5) or
// position (6, 7); nothing for a header line or an empty position.
EditOutcome deleteOutcome(int cls, int line, const PrefixLists &lists);

} // namespace PrefixEdit
