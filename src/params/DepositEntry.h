#pragma once

#include <QString>

// What the deposit dialog (TFormEditCre "押金设置") returns: the amount as typed and whether
// it is to become the balance ("设置押金") or to be added to it ("增加押金"). Shared by the
// families that keep deposits (accounts, extensions).
struct DepositEntry
{
    enum class Action { Set, Add };
    Action action = Action::Set;
    QString text;
};
