#pragma once

#include "operators/RightsTreeModel.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// What the page "权限管理" does, without its widgets: the operator lists, the rights tree
// of the chosen operator and who may edit it, the default-login choice, saving, and
// adding, editing and deleting operators. Every change of the state it shows is followed
// by refreshed(); the page then reads the state back.
//
// What may be edited depends on who is logged in, so a change of the current operator
// reads the chosen tree and the default login again: changes the previous operator left
// unsaved are dropped (a login saves them first, see LoginAs), and the new operator gets
// exactly the editing his own rights allow.
class RightsEditor : public QObject
{
    Q_OBJECT
public:
    // rightsSwitch: the program was started with "-rt" or "/rt" (see HasSwitch).
    explicit RightsEditor(bool rightsSwitch, QObject *parent = nullptr);
    // Reads the switch from the program's command line.
    explicit RightsEditor(QObject *parent = nullptr);

    // Who may edit the rights tree of slot `target` while `current` is logged in:
    // the switch or right 97 open it; with right 97 the trees of higher operators stay
    // closed; the super user's tree and one's own are always closed.
    static bool treeEditable(int current, int target, bool holdsAdminRight, bool rightsSwitch);

    RightsTreeModel *tree() { return &m_tree; }

    // State shown by the page.
    const QStringList &operatorNames() const { return m_names; }
    int chosenSlot() const { return m_chosen; }
    QString chosenName() const;
    // "0" followed by the chosen slot, empty when none is chosen.
    QString label() const;
    bool changed() const { return m_changed; }
    bool noDefaultLogin() const { return m_noDefault; }
    // The name chosen in the default-login list; empty when none.
    QString defaultLoginName() const { return m_defaultName; }
    bool defaultControlsEnabled() const { return m_defaultEnabled; }

    // Showing the page: empty tree, no operator chosen, lists and default login as stored.
    void show();
    // Choosing an operator by name: offers to save pending changes first, then loads the
    // tree of the operator's slot.
    void chooseOperator(const QString &name);
    // Loads the tree of the slot and decides whether it can be edited.
    void loadTree(int slot);

    // The default-login controls.
    void clickNoDefault();
    void clickSetDefault();
    void chooseDefault(const QString &name);
    // "保存" of the default-login group.
    void saveDefaultButton();
    // Stores the default-login choice. False when refused or on a database error.
    bool setDefLogin();

    // "保存设置": stores the marked nodes of the tree for the chosen operator.
    bool saveRights();
    // Leaving the page, or another operator logging in: saves pending changes while the
    // operator who made them holds right 97.
    void leave();

    // The operator dialog's content for an addition or an edit.
    struct OperatorForm
    {
        int slot = -1;
        QString workNumber;
        QString name;
        bool nameEditable = true;
        bool addition = true;
        // An edit of a slot that has a password: empty password fields keep it.
        bool hasPassword = false;
    };
    // "增加操作员": checks right 97 and finds a free slot; nullopt (message shown) if none.
    std::optional<OperatorForm> prepareAdd();
    // "修改操作者信息": checks right 97, the choice and the operator's level.
    std::optional<OperatorForm> prepareEdit();
    // The dialog's OK: checks the input and stores it. False, with the message shown,
    // when the dialog has to stay open.
    bool submitOperator(const OperatorForm &form, const QString &name, const QString &password,
                        const QString &confirmation);
    // "删除操作员" for the chosen operator, after the confirmation.
    bool deleteChosen();

Q_SIGNALS:
    void refreshed();

private:
    void fillLists();
    void readDefaultLogin();
    void onAboutToSwitch(int previous, int next);
    void onOperatorChanged();

    RightsTreeModel m_tree;
    bool m_rightsSwitch = false;
    QStringList m_names;
    int m_chosen = -1;
    bool m_changed = false;
    bool m_noDefault = true;
    QString m_defaultName;
    bool m_defaultEnabled = false;
};

namespace RightsTexts {
inline QString askSave() { return QStringLiteral("权限数据已经改变，是否保存？"); }
inline QString badSlot() { return QStringLiteral("要修改的用户工号不正确,请检查!"); }
inline QString saveFailed() { return QStringLiteral("保存失败!"); }
inline QString chooseDefault() { return QStringLiteral("请先选择缺省登陆员！"); }
inline QString slotsFull() { return QStringLiteral("当前的操作员已满，不能进行增加！"); }
inline QString chooseOperator() { return QStringLiteral("请选择操作者！"); }
inline QString higherOperator() { return QStringLiteral("您无权修改高等级用户的权限!"); }
inline QString chooseToDelete() { return QStringLiteral("请选择要删除的用户!"); }
inline QString cannotDelete() { return QStringLiteral("当前用户以及超级用户、管理员、操作员帐号不能删除！"); }
inline QString askDelete(int slot) { return QStringLiteral("确实要删除工号为0") + QString::number(slot) + QStringLiteral("的用户吗？"); }
inline QString deleteFailed() { return QStringLiteral("清除操作员权限失败!"); }
inline QString passwordsDiffer() { return QStringLiteral("密码和确认密码不一致,请重新输入!"); }
inline QString nameEmpty() { return QStringLiteral("帐号不允许为空!"); }
inline QString passwordEmpty() { return QStringLiteral("密码不允许为空!"); }
inline QString passwordTooLong() { return QStringLiteral("密码过长"); }
inline QString nameTaken() { return QStringLiteral("输入的帐号和已有帐号重复,请重新输入!"); }
} // namespace RightsTexts
