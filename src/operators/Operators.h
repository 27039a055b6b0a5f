#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

// The logged-in operator and the permission gate.
//
// Operators occupy slots 0-9 of the table UserRight (stored sideways: one row per item,
// one column U0..U9 per slot; see OperatorTable.h). Slot 0 is the super user, 1 the
// administrator, 2 the operator; 3-9 are added by the administration page. -1 means
// nobody is logged in. Login, password checks and the password change are in LoginFlow.h.
class OperatorSession : public QObject
{
    Q_OBJECT
public:
    static OperatorSession &instance();

    int current() const { return m_current; }
    // The name shown for a slot: the fixed names of 0-2, the row 2 name of the others,
    // empty for -1 or a slot out of range.
    static QString nameOf(int slot);
    QString currentName() const { return nameOf(m_current); }
    // What the status bar shows: the current name, or "未登录" for nobody.
    QString statusText() const;

    // Makes the slot the current operator (no checks; login is the caller's business).
    void setCurrent(int slot);

    // Announces that `next` is about to become the current operator while `previous`
    // still is (LoginAs does this, so that pending rights edits can be saved under the
    // rights of the operator who made them).
    void announceSwitch(int previous, int next) { Q_EMIT aboutToSwitch(previous, next); }
    // Announces a completed login (the main window then returns to the live monitor).
    void announceLogin(int slot) { Q_EMIT loggedIn(slot); }

Q_SIGNALS:
    // The current operator changed; name is what the status bar shows ("未登录" for nobody).
    void currentChanged(int slot, const QString &statusText);
    // Emitted before a login replaces the current operator; receivers run synchronously.
    void aboutToSwitch(int previous, int next);
    // Emitted after a login made slot the current operator.
    void loggedIn(int slot);

private:
    OperatorSession() = default;
    int m_current = -1;
};

// Permission gate: super user always; nobody never; otherwise the slot must be in use
// (row 4 "1") and hold "1" in the row of the right. Rows 1-5 are attributes, not rights,
// and are never granted by the gate.
bool HasRight(int right);
// The same rule for a slot given, read on the connection given: for checks that must not
// touch the desk's current operator (the web view checks every request's operator on its
// own threads).
bool SlotHasRight(const QSqlDatabase &db, int slot, int right);
// Shows "没有本功能的操作权限". Callers that were refused call it and stop.
void ShowNoRight();
// Finds the first slot whose row 5 holds "1", makes it current (or -1 when none) and
// returns it. The status bar follows through OperatorSession::currentChanged.
int LoadDefaultLogin();

// Fixed texts.
namespace OperatorTexts {
inline QString noRight() { return QStringLiteral("没有本功能的操作权限"); }
inline QString notLoggedIn() { return QStringLiteral("未登录"); }
} // namespace OperatorTexts
