/*
 * Keeps the state of the rights page and applies the operator's actions to the UserRight table.
 * Each public action checks the current operator's admin right where needed, writes in one
 * transaction through inTransaction, logs under AdminRight, and then emits refreshed() so the page
 * reads the state back. The rights tree model loads and saves its own rows. This class decides
 * which slot the tree shows and whether it can be edited, based on the current operator, the admin
 * right and the rights switch. Session signals run leave() before a switch and a reload after it.
 */
#include "operators/RightsEditor.h"

#include "core/Database.h"
#include "core/Dialogs.h"
#include "operators/OperationLog.h"
#include "operators/OperatorTable.h"
#include "operators/Operators.h"
#include "operators/PasswordHash.h"
#include "core/TextHelpers.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

#include <functional>

namespace {

using namespace OperatorTable;

// Runs the writes as one transaction of the parameter database: all or nothing.
bool inTransaction(const std::function<bool()> &writes)
{
    // runStatement also opens its queries on Db::switchDb(). If the transaction cannot begin,
    // writes is never called and nothing is touched.
    QSqlDatabase db = Db::switchDb();
    if (!db.transaction()) {
        qWarning("UserRight: %s", qPrintable(db.lastError().text()));
        return false;
    }
    // commit() is only tried after writes returned true, so a failing write or a failing commit
    // both end in rollback() and false.
    if (writes() && db.commit())
        return true;
    db.rollback();
    return false;
}

// Runs one fixed SQL text with no bound values and logs the driver's error on failure.
bool runStatement(const QString &sql)
{
    QSqlQuery q(Db::switchDb());
    if (!q.exec(sql)) {
        qWarning("UserRight: %s", qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

bool holdsAdminRight()
{
    return HasRight(AdminRight);
}

// Only the state, text and index vary between callers. The other fields are always zero or empty.
void logAdmin(int state, const QString &description, int index)
{
    WriteLog(AdminRight, 0, state, 0.0, QString(), QString(), description, index);
}

} // namespace

RightsEditor::RightsEditor(bool rightsSwitch, QObject *parent)
    : QObject(parent), m_rightsSwitch(rightsSwitch)
{
    // Any tick in the tree marks the page as changed. chooseOperator and leave use that flag to
    // decide whether to save.
    connect(&m_tree, &RightsTreeModel::ticked, this, [this] { m_changed = true; });
    // leave() runs on aboutToSwitch and the reload runs on currentChanged. The reload clears
    // m_changed, so anything leave() did not store is lost.
    connect(&OperatorSession::instance(), &OperatorSession::aboutToSwitch, this, &RightsEditor::onAboutToSwitch);
    connect(&OperatorSession::instance(), &OperatorSession::currentChanged, this, &RightsEditor::onOperatorChanged);
}

RightsEditor::RightsEditor(QObject *parent) : RightsEditor(HasSwitch(QStringLiteral("rt")), parent)
{
}

// Example: with the switch, no admin right, current 1 and target 3, the result is true, while
// target 0 or target 1 gives false. Holding the admin right overrides the switch, so the result
// then depends only on isHigherOperator and the two closing cases.
bool RightsEditor::treeEditable(int current, int target, bool holdsAdminRight, bool rightsSwitch)
{
    bool editable = rightsSwitch || holdsAdminRight;
    if (holdsAdminRight)
        editable = !isHigherOperator(current, target);
    if (target == 0 || target == current)
        editable = false;
    return editable;
}

QString RightsEditor::chosenName() const
{
    return displayName(m_chosen);
}

QString RightsEditor::label() const
{
    return isSlot(m_chosen) ? workNumber(m_chosen) : QString();
}

void RightsEditor::fillLists()
{
    m_names = listedNames();
    // A default-login choice whose operator is gone falls back to what is stored.
    if (!m_defaultName.isEmpty() && !m_names.contains(m_defaultName))
        readDefaultLogin();
}

void RightsEditor::readDefaultLogin()
{
    // A negative stored slot means no default login. Otherwise the name shown is that slot's
    // display name.
    const int stored = defaultLoginSlot();
    m_noDefault = stored < 0;
    m_defaultName = stored < 0 ? QString() : displayName(stored);
}

void RightsEditor::show()
{
    // Resets to nothing chosen and clears m_changed, so ticks left unsaved on an earlier visit are
    // dropped.
    m_tree.clear();
    m_tree.setEditable(false);
    m_chosen = -1;
    m_changed = false;
    m_names = listedNames();
    readDefaultLogin();
    // The default-login controls are enabled only for an operator with the admin right, checked
    // here and after each operator change.
    m_defaultEnabled = holdsAdminRight();
    Q_EMIT refreshed();
}

void RightsEditor::chooseOperator(const QString &name)
{
    // Declining the question drops the changes, because loadTree clears m_changed and shows what
    // is stored.
    if (m_changed && AskOkCancel(RightsTexts::askSave()))
        saveRights();
    loadTree(slotByName(name));
}

void RightsEditor::loadTree(int slot)
{
    if (isSlot(slot) && m_tree.load(slot)) {
        // Editability is judged against the operator logged in now, so the same tree can be open
        // for one operator and closed for another.
        const int current = OperatorSession::instance().current();
        m_tree.setEditable(treeEditable(current, slot, holdsAdminRight(), m_rightsSwitch));
        m_chosen = slot;
    } else {
        m_tree.clear();
        m_tree.setEditable(false);
        m_chosen = -1;
    }
    m_changed = false;
    Q_EMIT refreshed();
}

// These clicks only change the pending choice. Nothing is stored until setDefLogin runs, from
// saveDefaultButton or leave.
void RightsEditor::clickNoDefault()
{
    if (!holdsAdminRight())
        return;
    m_noDefault = true;
    m_changed = true;
    Q_EMIT refreshed();
}

void RightsEditor::clickSetDefault()
{
    if (!holdsAdminRight())
        return;
    m_noDefault = false;
    m_changed = true;
    Q_EMIT refreshed();
}

void RightsEditor::chooseDefault(const QString &name)
{
    if (!holdsAdminRight())
        return;
    m_defaultName = name;
    m_noDefault = false;
    m_changed = true;
    Q_EMIT refreshed();
}

void RightsEditor::saveDefaultButton()
{
    if (!holdsAdminRight()) {
        ShowNoRight();
        return;
    }
    if (m_changed)
        setDefLogin();
}

bool RightsEditor::setDefLogin()
{
    if (!holdsAdminRight())
        return false;
    int slot = -1;
    // With no default chosen the slot stays -1 and only the clearing runs. A chosen name that no
    // longer resolves refuses the save before any write.
    if (!m_noDefault) {
        slot = m_defaultName.isEmpty() ? -1 : slotByName(m_defaultName);
        if (slot < 0) {
            ShowText(RightsTexts::chooseDefault());
            return false;
        }
    }
    // Example: a default name resolving to slot 7 clears U0 to U9 in the row with UserKey 5, then
    // writes "1" for slot 7. Both run in one transaction, so a failed second write also undoes the
    // clearing.
    const bool stored = inTransaction([slot] {
        // Only one slot may be the default login: clear them all, then set the chosen one.
        return runStatement(QStringLiteral("UPDATE UserRight SET U0 = '0', U1 = '0', U2 = '0', U3 = '0', U4 = '0', "
                                           "U5 = '0', U6 = '0', U7 = '0', U8 = '0', U9 = '0' WHERE UserKey = 5"))
            && (slot < 0 || setValue(RowDefaultLogin, slot, QStringLiteral("1")));
    });
    if (!stored) {
        ShowText(RightsTexts::saveFailed());
        return false;
    }
    // The log text puts "0" before the slot, so slot 7 is logged as 07.
    if (slot < 0) {
        m_defaultName.clear();
        logAdmin(2, QStringLiteral("取消缺省登陆员"), LogKinds::NoIndex);
    } else {
        logAdmin(2, QStringLiteral("设置缺省登陆员为： 0") + QString::number(slot), LogKinds::NoIndex);
    }
    Q_EMIT refreshed();
    return true;
}

bool RightsEditor::saveRights()
{
    // With nothing pending or no operator chosen, this returns false without showing a message.
    if (!m_changed || m_chosen < 0)
        return false;
    const int slot = m_chosen;
    if (!isSlot(slot)) {
        ShowText(RightsTexts::badSlot());
        return false;
    }
    bool ok = true;
    // ReadOnly counts as success and only a database error makes the result false. BadSlot returns
    // before m_changed is cleared.
    switch (m_tree.save()) {
    case RightsTreeModel::SaveResult::Saved:
    case RightsTreeModel::SaveResult::ReadOnly: // nothing could be ticked, nothing to store
        break;
    case RightsTreeModel::SaveResult::BadSlot:
        ShowText(RightsTexts::badSlot());
        return false;
    case RightsTreeModel::SaveResult::DatabaseError:
        ShowText(RightsTexts::saveFailed());
        ok = false;
        break;
    }
    // m_changed is cleared even after a database error, because the tree is then reloaded from
    // what is stored.
    m_changed = false;
    logAdmin(2, QStringLiteral("修改操作者") + workNumber(slot) + QStringLiteral("用户权限"), LogKinds::NoIndex);
    if (!ok)
        loadTree(slot); // show what is stored, not the ticks that were lost
    Q_EMIT refreshed();
    return ok;
}

void RightsEditor::leave()
{
    // Both saves run whatever the other returns, the default login first. setDefLogin may show a
    // message and refuse when no default name resolves.
    if (m_changed && holdsAdminRight()) {
        setDefLogin();
        saveRights();
    }
}

void RightsEditor::onAboutToSwitch(int, int)
{
    leave();
}

void RightsEditor::onOperatorChanged()
{
    if (m_names.isEmpty())
        return; // the page has not been shown yet
    readDefaultLogin();
    m_defaultEnabled = holdsAdminRight();
    loadTree(m_chosen); // editable or not by the new operator's rights; clears the changed flag
}

std::optional<RightsEditor::OperatorForm> RightsEditor::prepareAdd()
{
    if (!holdsAdminRight()) {
        ShowNoRight();
        return std::nullopt;
    }
    // A negative result from firstFreeSlot means every slot is taken.
    const int slot = firstFreeSlot();
    if (slot < 0) {
        ShowText(RightsTexts::slotsFull());
        return std::nullopt;
    }
    OperatorForm form;
    form.slot = slot;
    form.workNumber = workNumber(slot);
    form.nameEditable = true;
    form.addition = true;
    // A new operator starts without a password, so submitOperator requires one.
    form.hasPassword = false;
    return form;
}

std::optional<RightsEditor::OperatorForm> RightsEditor::prepareEdit()
{
    if (!holdsAdminRight()) {
        ShowNoRight();
        return std::nullopt;
    }
    if (!isSlot(m_chosen)) {
        ShowText(RightsTexts::chooseOperator());
        return std::nullopt;
    }
    if (isHigherOperator(OperatorSession::instance().current(), m_chosen)) {
        ShowText(RightsTexts::higherOperator());
        return std::nullopt;
    }
    OperatorForm form;
    form.slot = m_chosen;
    form.workNumber = workNumber(m_chosen);
    form.name = displayName(m_chosen);
    // Slots below FirstAddedSlot keep their fixed names, and submitOperator ignores the typed name
    // for them.
    form.nameEditable = m_chosen >= FirstAddedSlot;
    form.addition = false;
    form.hasPassword = PasswordHash::isSet(value(RowPassword, m_chosen));
    return form;
}

bool RightsEditor::submitOperator(const OperatorForm &form, const QString &name, const QString &password,
                                  const QString &confirmation)
{
    if (!holdsAdminRight()) {
        ShowNoRight();
        return false;
    }
    const int current = OperatorSession::instance().current();
    // A form for an addition must target an added slot. A bad form returns false without a
    // message.
    if (!isSlot(form.slot) || (form.addition && form.slot < FirstAddedSlot))
        return false;
    if (!form.addition && isHigherOperator(current, form.slot)) {
        ShowText(RightsTexts::higherOperator());
        return false;
    }

    // Both fields are trimmed before they are compared, so " abc" and "abc " match and abc is what
    // gets hashed.
    const QString pass = password.trimmed();
    if (pass != confirmation.trimmed()) {
        ShowText(RightsTexts::passwordsDiffer());
        return false;
    }
    // Fixed slots always get fixedName(slot), whatever was typed.
    const QString newName = form.slot < FirstAddedSlot ? fixedName(form.slot) : name.trimmed();
    if (newName.isEmpty()) {
        ShowText(RightsTexts::nameEmpty());
        return false;
    }
    // Passwords are stored as hashes, so an edit cannot show the present one: empty fields
    // keep it.
    const bool keepPassword = !form.addition && pass.isEmpty() && PasswordHash::isSet(value(RowPassword, form.slot));
    // Example: editing a slot that has a password, with both fields empty, keeps the password. The
    // same input is refused on an addition or on a slot without a password.
    if (pass.isEmpty() && !keepPassword) {
        ShowText(RightsTexts::passwordEmpty());
        return false;
    }
    // The limit applies to the trimmed text: ten characters pass, eleven are refused.
    if (pass.size() > PasswordHash::MaxLength) {
        ShowText(RightsTexts::passwordTooLong());
        return false;
    }
    // A name is taken when another slot stores it after trimming, or when it is the fixed name of
    // another fixed slot, whatever that slot stores. Missing list entries read as empty and never
    // match, because newName is not empty.
    const QStringList names = rowValues(RowName);
    for (int other = 0; other < SlotCount; ++other) {
        if (other == form.slot)
            continue;
        if (names.value(other).trimmed() == newName || (other < FirstAddedSlot && fixedName(other) == newName)) {
            ShowText(RightsTexts::nameTaken());
            return false;
        }
    }

    // The hash is made before the transaction. With keepPassword the password row is not written,
    // so the empty hash is never stored.
    const QString hash = keepPassword ? QString() : PasswordHash::make(pass);
    const int slot = form.slot;
    // The name, the password and the in-use flag are stored together or not at all.
    const bool stored = inTransaction([&] {
        return setValue(RowName, slot, newName) && (keepPassword || setValue(RowPassword, slot, hash))
            && setValue(RowInUse, slot, QStringLiteral("1"));
    });
    if (!stored) {
        ShowText(RightsTexts::saveFailed());
        return false;
    }

    // The lists are refilled first so that chooseOperator can find the new name and load its tree.
    fillLists();
    chooseOperator(newName);
    if (form.addition)
        logAdmin(1, QStringLiteral("增加操作者") + workNumber(slot) + QStringLiteral(",帐号:") + newName, slot);
    else
        logAdmin(LogKinds::NoIndex, QStringLiteral("修改操作者") + workNumber(slot) + QStringLiteral("的用户信息"), slot);
    if (slot == current)
        OperatorSession::instance().setCurrent(current); // the status bar shows the new name
    Q_EMIT refreshed();
    return true;
}

bool RightsEditor::deleteChosen()
{
    if (!holdsAdminRight()) {
        ShowNoRight();
        return false;
    }
    const int slot = m_chosen;
    if (!isSlot(slot)) {
        ShowText(RightsTexts::chooseToDelete());
        return false;
    }
    // The current operator and the fixed slots below FirstAddedSlot can never be deleted.
    if (slot == OperatorSession::instance().current() || slot < FirstAddedSlot) {
        ShowText(RightsTexts::cannotDelete());
        return false;
    }
    if (!AskOkCancel(RightsTexts::askDelete(slot)))
        return false;

    // Clears the slot's column in every row with UserKey above 4, then its name, password and
    // in-use flag. The row writes run even when the rights update failed, but that result still
    // makes the lambda false, so the whole transaction rolls back.
    const bool cleared = inTransaction([slot] {
        QSqlQuery q(Db::switchDb());
        q.prepare(QStringLiteral("UPDATE UserRight SET %1 = '0' WHERE UserKey > 4").arg(column(slot)));
        const bool rights = q.exec();
        if (!rights)
            qWarning("UserRight: %s", qPrintable(q.lastError().text()));
        return setValue(RowName, slot, QString()) && setValue(RowPassword, slot, QString())
            && setValue(RowInUse, slot, QStringLiteral("0")) && rights;
    });
    if (!cleared) {
        ShowText(RightsTexts::deleteFailed());
        return false;
    }

    // fillLists only rereads the default login when its name has vanished, so readDefaultLogin
    // runs afterwards in every case. The first remaining listed operator is then chosen, or none
    // when the list is empty.
    fillLists();
    readDefaultLogin();
    loadTree(m_names.isEmpty() ? -1 : slotByName(m_names.first()));
    logAdmin(3, QStringLiteral("删除操作者") + workNumber(slot), LogKinds::NoIndex);
    Q_EMIT refreshed();
    return true;
}
