#pragma once

#include "operators/LoginAsker.h"

#include <QList>
#include <QString>

// Logging in, checking and changing passwords.
//
// A slot whose row 3 is empty has no password and cannot log in by password; somebody
// holding right 97 gives it one in the operators window. The one exception is the super
// user on a new database: choosing him in the login dialog while he has no password asks
// for a new one twice, stores it and logs him in.

// The entries of the login dialog: 超级用户/00, 管理员/01, 操作员/02, then the slots 3-9
// in use with their trimmed row 2 name and row 1 work number.
QList<LoginChoice> LoginChoices();

// The login dialog for the slot given (its entry preselected). On OK, slot becomes the
// chosen slot (-1 when nothing was chosen) and password the typed text, trimmed.
bool AskLogin(int &slot, QString &password);

// True when the slot is 0-9, is in use (slots 3-9) and row 3 holds a hash of password.
bool CheckPassword(int slot, const QString &password);

// Makes the slot the current operator. Pending edits of the rights page are saved first
// under the previous operator (OperatorSession::aboutToSwitch); afterwards
// OperatorSession::loggedIn tells the windows to return to the live monitor.
void LoginAs(int slot);

// Stores a new password for the slot (its hash, see PasswordHash.h). The text is trimmed;
// an empty or over-long text is refused. False when refused or on a database error.
bool SetPassword(int slot, const QString &plain);

// True when row 3 of the slot holds a password.
bool HasPassword(int slot);

// The current operator changes his password: old one, new one twice. Every refusal
// shows its message; cancelling any question ends without effect. True when stored.
bool ChangePassword();

// The toolbar button "系统登录": makes the status bar current when nobody is logged in,
// then asks for operator and password until a login succeeds or the dialog is
// cancelled. True when somebody was logged in.
bool RunLogin();

// A double click on the operator panel: while somebody is logged in, returns to the
// default login operator (or to nobody when there is none). Pending edits of the rights
// page are saved first, as at a login (OperatorSession::aboutToSwitch).
void ReturnToDefaultLogin();

namespace LoginTexts {
inline QString wrongPassword() { return QStringLiteral("密码错误"); }
inline QString noPasswordYet()
{
    return QStringLiteral("该操作者尚未设置密码，请先由超级用户或有操作员管理权限的操作者设置密码！");
}
inline QString passwordsDiffer() { return QStringLiteral("两次输入不同，请重新输入"); }
inline QString passwordTooLong() { return QStringLiteral("密码过长"); }
inline QString passwordEmpty() { return QStringLiteral("密码不允许为空!"); }
inline QString saveFailed() { return QStringLiteral("保存失败!"); }
inline QString changeCaption() { return QStringLiteral("密码修改"); }
inline QString askOld(const QString &name) { return QStringLiteral("请输入") + name + QStringLiteral("的原密码"); }
inline QString askNew(const QString &name) { return QStringLiteral("请输入") + name + QStringLiteral("的新密码"); }
inline QString askAgain() { return QStringLiteral("请再输入一次"); }
} // namespace LoginTexts
