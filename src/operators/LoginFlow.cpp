/*
 * Runs operator login and password changes over the operator table and the session. LoginChoices
 * lists the fixed slots and the added slots in use. AskLogin shows them through the installed
 * LoginAsker and maps the chosen entry back to a slot. CheckPassword and HasPassword read the
 * stored hash, and LoginAs announces the switch and records it in the session. RunLogin repeats
 * the dialog until a login succeeds or it is cancelled, with a first-login path for the super user
 * in slot 0. ChangePassword checks the current operator's old password before a new one is stored.
 */
#include "operators/LoginFlow.h"

#include "core/Dialogs.h"
#include "operators/OperatorTable.h"
#include "operators/Operators.h"
#include "operators/PasswordHash.h"

namespace {

// Asks for a new password twice for the operator called name. Shows the refusal and
// returns false when the answers differ, are empty or too long, or a question was
// cancelled; otherwise plain gets the trimmed text.
bool askNewPassword(const QString &name, QString &plain)
{
    QString first;
    QString second;
    // Cancelling either question returns false without a message.
    if (!InputPassword(LoginTexts::changeCaption(), LoginTexts::askNew(name), QString(), first))
        return false;
    if (!InputPassword(LoginTexts::changeCaption(), LoginTexts::askAgain(), QString(), second))
        return false;
    // Compared before trimming, so "abc " and "abc" count as different.
    if (first != second) {
        ShowText(LoginTexts::passwordsDiffer());
        return false;
    }
    const QString trimmed = first.trimmed();
    // Length is checked after trimming and before emptiness; an answer of only spaces ends up as
    // empty.
    if (trimmed.size() > PasswordHash::MaxLength) {
        ShowText(LoginTexts::passwordTooLong());
        return false;
    }
    if (trimmed.isEmpty()) {
        ShowText(LoginTexts::passwordEmpty());
        return false;
    }
    plain = trimmed;
    return true;
}

} // namespace

QList<LoginChoice> LoginChoices()
{
    using namespace OperatorTable;
    QList<LoginChoice> choices;
    // The fixed slots are always listed, whatever the in-use row says.
    for (int slot = 0; slot < FirstAddedSlot; ++slot)
        choices.append({slot, fixedName(slot), workNumber(slot)});
    const QStringList names = rowValues(RowName);
    const QStringList numbers = rowValues(RowWorkNumber);
    const QStringList used = rowValues(RowInUse);
    // If any of the three rows has the wrong size, only the fixed slots are offered.
    if (names.size() != SlotCount || numbers.size() != SlotCount || used.size() != SlotCount)
        return choices;
    for (int slot = FirstAddedSlot; slot < SlotCount; ++slot) {
        // Only an exact "1" lists the slot.
        if (used.at(slot) == QLatin1String("1"))
            choices.append({slot, names.at(slot).trimmed(), numbers.at(slot).trimmed()});
    }
    return choices;
}

bool AskLogin(int &slot, QString &password)
{
    const QList<LoginChoice> choices = LoginChoices();
    int preselected = -1;
    // Preselects the entry for the given slot; a slot not among the choices leaves -1.
    for (int i = 0; i < choices.size(); ++i) {
        if (choices.at(i).slot == slot) {
            preselected = i;
            break;
        }
    }
    int chosen = -1;
    QString typed;
    // The password-change button is enabled only while someone is logged in.
    const bool someoneLoggedIn = OperatorSession::instance().current() >= 0;
    if (!LoginAsker::instance().ask(choices, preselected, someoneLoggedIn, chosen, typed))
        return false;
    // Run only on OK; an out-of-range choice turns slot into -1, which CheckPassword rejects.
    slot = (chosen >= 0 && chosen < choices.size()) ? choices.at(chosen).slot : -1;
    // Trimmed as SetPassword trims, so stored and typed passwords are compared in the same form.
    password = typed.trimmed();
    return true;
}

bool HasPassword(int slot)
{
    return PasswordHash::isSet(OperatorTable::value(OperatorTable::RowPassword, slot));
}

bool CheckPassword(int slot, const QString &password)
{
    if (!OperatorTable::isSlot(slot))
        return false;
    // Fixed slots need no in-use flag; added slots must be marked in use.
    if (slot >= OperatorTable::FirstAddedSlot && !OperatorTable::inUse(slot))
        return false;
    return PasswordHash::verify(password, OperatorTable::value(OperatorTable::RowPassword, slot));
}

void LoginAs(int slot)
{
    OperatorSession &session = OperatorSession::instance();
    // The switch is announced with the old slot before setCurrent, so the announcement still sees
    // who is leaving.
    session.announceSwitch(session.current(), slot);
    session.setCurrent(slot);
    session.announceLogin(session.current());
}

bool SetPassword(int slot, const QString &plain)
{
    const QString trimmed = plain.trimmed();
    // Uses the same rules as askNewPassword: trimmed, non-empty, at most MaxLength.
    if (!OperatorTable::isSlot(slot) || trimmed.isEmpty() || trimmed.size() > PasswordHash::MaxLength)
        return false;
    // Only the hash from PasswordHash::make is stored.
    return OperatorTable::setValue(OperatorTable::RowPassword, slot, PasswordHash::make(trimmed));
}

bool ChangePassword()
{
    const OperatorSession &session = OperatorSession::instance();
    const int slot = session.current();
    // With nobody logged in the slot is -1, and nothing is asked.
    if (!OperatorTable::isSlot(slot))
        return false;
    const QString name = session.statusText();

    QString old;
    if (!InputPassword(LoginTexts::changeCaption(), LoginTexts::askOld(name), QString(), old))
        return false;
    bool read = false;
    const QString stored = OperatorTable::value(OperatorTable::RowPassword, slot, &read);
    // An operator without a password (the default login of a new database) gives an
    // empty answer as his old one.
    const bool matches = read
        && (PasswordHash::isSet(stored) ? PasswordHash::verify(old.trimmed(), stored) : old.trimmed().isEmpty());
    // A stored value that could not be read counts as a wrong password.
    if (!matches) {
        ShowText(LoginTexts::wrongPassword());
        return false;
    }

    QString plain;
    // The new password is asked for only after the old one has matched.
    if (!askNewPassword(name, plain))
        return false;
    if (!SetPassword(slot, plain)) {
        ShowText(LoginTexts::saveFailed());
        return false;
    }
    return true;
}

bool RunLogin()
{
    OperatorSession &session = OperatorSession::instance();
    // Loading the default login first lets the dialog preselect its slot.
    if (session.current() < 0)
        LoadDefaultLogin();
    for (;;) {
        int slot = session.current();
        QString password;
        if (!AskLogin(slot, password))
            return false;

        // A new database: the super user sets his password on his first login.
        if (slot == 0 && !HasPassword(0)) {
            // A cancelled, mismatched or unsaved new password goes back to the login dialog, and
            // the typed password is not checked.
            QString plain;
            if (askNewPassword(OperatorTable::fixedName(0), plain)) {
                if (SetPassword(0, plain)) {
                    LoginAs(0);
                    return true;
                }
                ShowText(LoginTexts::saveFailed());
            }
            continue;
        }

        if (CheckPassword(slot, password)) {
            LoginAs(slot);
            return true;
        }
        // A valid slot without a password gets its own message; slot -1 gets the wrong-password
        // message.
        const bool noPassword = OperatorTable::isSlot(slot) && !HasPassword(slot);
        ShowText(noPassword ? LoginTexts::noPasswordYet() : LoginTexts::wrongPassword());
    }
}

void ReturnToDefaultLogin()
{
    OperatorSession &session = OperatorSession::instance();
    // With nobody logged in there is nothing to announce or replace.
    if (session.current() < 0)
        return;
    // As at a login, pending rights edits are saved under the operator who made them.
    session.announceSwitch(session.current(), OperatorTable::defaultLoginSlot());
    // Loaded after the announcement, so the switch is announced while the leaving operator is
    // still current.
    LoadDefaultLogin();
}
