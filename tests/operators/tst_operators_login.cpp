// Passwords, the login dialog's logic, login and the password change.

#include "OperatorsFixture.h"
#include "ScriptedLoginAsker.h"
#include "ScriptedPrompter.h"

#include "operators/LoginFlow.h"
#include "operators/PasswordHash.h"
#include "operators/RightsEditor.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

class TestOperatorsLogin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QVERIFY aborts the current test when the fixture cannot be opened, so the test bodies can
    // count on the operator tables being present; Qt Test runs init and cleanup around every test
    // function and every data row.
    void init() { QVERIFY(m_fixture.open()); }
    void cleanup() { m_fixture.close(); }

    void hashForm();
    void hashRefusesMalformed_data();
    void hashRefusesMalformed();
    void checkPassword_data();
    void checkPassword();
    void setPasswordLimits_data();
    void setPasswordLimits();
    void loginChoices();
    void loginRetriesAfterWrongPassword();
    void loginCancelled();
    void loginWithoutPasswordSet();
    void firstLoginOfSuperUser_data();
    void firstLoginOfSuperUser();
    void changePassword_data();
    void changePassword();
    void changePasswordWithoutOldPassword();
    void loginSavesPendingRights_data();
    void loginSavesPendingRights();

private:
    // One fixture serves every slot; it is opened in init and closed in cleanup, so no ticks,
    // passwords or session changes carry over from one test to the next.
    OperatorsFixture m_fixture;
};

// The pattern takes four '$'-separated fields: scheme, an iteration count of 100000, 32 hex digits
// of salt (16 bytes) and 64 hex digits of key (32 bytes, one SHA-256 output); the anchors refuse
// any extra text around them.
void TestOperatorsLogin::hashForm()
{
    // The password mixes CJK characters with ASCII, so non-ASCII input goes through both make and
    // verify.
    const QString stored = PasswordHash::make(QStringLiteral("秘密pass1"));
    static const QRegularExpression form(QStringLiteral("^pbkdf2-sha256\\$100000\\$[0-9a-f]{32}\\$[0-9a-f]{64}$"));
    QVERIFY2(form.match(stored).hasMatch(), qPrintable(stored));
    QVERIFY(!stored.contains(QStringLiteral("pass1")));
    QVERIFY(PasswordHash::verify(QStringLiteral("秘密pass1"), stored));
    // A one-character change, a prefix of the password and the empty string must each fail, so a
    // match has to cover the whole password.
    QVERIFY(!PasswordHash::verify(QStringLiteral("秘密pass2"), stored));
    QVERIFY(!PasswordHash::verify(QStringLiteral("秘密pass"), stored));
    QVERIFY(!PasswordHash::verify(QString(), stored));
    // A fresh salt each time: the same password never gives the same text twice.
    const QString again = PasswordHash::make(QStringLiteral("秘密pass1"));
    QVERIFY(again != stored);
    // The second text has a different salt, yet it still verifies, because the salt is read back
    // from the stored text.
    QVERIFY(PasswordHash::verify(QStringLiteral("秘密pass1"), again));
    // The count is read from the stored text, so other counts keep working.
    QVERIFY(PasswordHash::verify(QStringLiteral("x"), PasswordHash::make(QStringLiteral("x"), 1000)));
}

// Each malformed row is built from one good hash and changes a single field, so every row tests
// one parser rule. The low count of 1000 keeps each make and verify quick.
void TestOperatorsLogin::hashRefusesMalformed_data()
{
    QTest::addColumn<QString>("stored");
    const QString good = PasswordHash::make(QStringLiteral("abc"), 1000);
    // The split gives four parts: [0] scheme, [1] iteration count, [2] salt, [3] key.
    const QStringList parts = good.split(QLatin1Char('$'));
    QTest::newRow("empty") << QString();
    QTest::newRow("the password in the clear") << QStringLiteral("abc");
    QTest::newRow("other scheme") << QStringList{QStringLiteral("pbkdf2-sha1"), parts[1], parts[2], parts[3]}.join('$');
    QTest::newRow("zero iterations") << QStringList{parts[0], QStringLiteral("0"), parts[2], parts[3]}.join('$');
    // 99999999999 is above the 32-bit int maximum of 2147483647, so the count has to be refused
    // rather than accepted or wrapped.
    QTest::newRow("huge iterations") << QStringList{parts[0], QStringLiteral("99999999999"), parts[2], parts[3]}.join('$');
    QTest::newRow("salt not hex") << QStringList{parts[0], parts[1], QStringLiteral("zz"), parts[3]}.join('$');
    // 62 of the 64 hex digits: a key of the wrong length must not verify.
    QTest::newRow("key cut short") << QStringList{parts[0], parts[1], parts[2], parts[3].left(62)}.join('$');
    // Three fields instead of four, with the key sitting where the salt belongs.
    QTest::newRow("missing part") << QStringList{parts[0], parts[1], parts[3]}.join('$');
    // Every field is well formed, but the key was derived from "abd" under another salt, so only
    // the key comparison can reject it.
    QTest::newRow("key of another password")
        << QStringList{parts[0], parts[1], parts[2], PasswordHash::make(QStringLiteral("abd"), 1000).split('$')[3]}.join('$');
}

void TestOperatorsLogin::hashRefusesMalformed()
{
    QFETCH(QString, stored);
    QVERIFY(!PasswordHash::verify(QStringLiteral("abc"), stored));
    // The malformed text is also tried as its own password; for the "the password in the clear"
    // row this means a cleartext column must never be accepted.
    QVERIFY(!PasswordHash::verify(stored, stored));
}

// The "slot" column is the operator's slot number, "typed" is the text entered, and "accepted" is
// the expected CheckPassword result.
void TestOperatorsLogin::checkPassword_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("right password") << 1 << "adm-pass" << true;
    // Only the case of the last letter differs, so the comparison is case sensitive.
    QTest::newRow("wrong password") << 1 << "adm-pasS" << false;
    QTest::newRow("another slot's password") << 2 << "adm-pass" << false;
    // Slot 2 has no stored password, and an empty answer still fails; a missing password matches
    // nothing.
    QTest::newRow("no password set, empty typed") << 2 << "" << false;
    QTest::newRow("added slot in use") << 3 << "z3" << true;
    // Slot 4's password is stored, but checkPassword clears its in-use flag, so the right password
    // is refused.
    QTest::newRow("added slot no longer in use") << 4 << "z4" << false;
    // The row names give the valid slots as 0 to 9; -1 and 10 fall outside that range.
    QTest::newRow("slot below 0") << -1 << "adm-pass" << false;
    QTest::newRow("slot above 9") << 10 << "adm-pass" << false;
}

void TestOperatorsLogin::checkPassword()
{
    QFETCH(int, slot);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);

    // Slot 1 goes through the public SetPassword, while slots 3 and 4 are written straight into
    // the table by the fixture, so both ways of storing are covered.
    QVERIFY(SetPassword(1, QStringLiteral("adm-pass")));
    OperatorsFixture::addOperator(3, QStringLiteral("张三"));
    OperatorsFixture::storePassword(3, QStringLiteral("z3"));
    OperatorsFixture::addOperator(4, QStringLiteral("李四"));
    OperatorsFixture::storePassword(4, QStringLiteral("z4"));
    OperatorsFixture::setCell(OperatorTable::RowInUse, 4, QStringLiteral("0"));
    // The stored cell carries the hash scheme prefix, so SetPassword writes a hash and not the
    // plain text.
    QVERIFY(OperatorsFixture::cell(OperatorTable::RowPassword, 1).startsWith(QStringLiteral("pbkdf2-sha256$")));

    QCOMPARE(CheckPassword(slot, typed), accepted);
}

void TestOperatorsLogin::setPasswordLimits_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<bool>("stored");
    QTest::newRow("ten characters") << "0123456789" << true;
    // Twelve characters before trimming and ten after, so the length limit is measured on the
    // trimmed text.
    QTest::newRow("ten after trimming") << " 0123456789 " << true;
    QTest::newRow("eleven characters") << "0123456789a" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks") << "   " << false;
}

void TestOperatorsLogin::setPasswordLimits()
{
    QFETCH(QString, plain);
    QFETCH(bool, stored);
    QCOMPARE(SetPassword(2, plain), stored);
    // Slot 2 starts without a password, so HasPassword is true only when this SetPassword stored
    // one.
    QCOMPARE(HasPassword(2), stored);
    // The check uses the trimmed text, because that is what was stored.
    if (stored)
        QVERIFY(CheckPassword(2, plain.trimmed()));
}

// Slot 5 is added before slot 3 and carries a padded name. Slot 4 gets a name but no in-use mark.
// The expected lists show entries ordered by slot, names trimmed, and the unused slot 4 skipped.
void TestOperatorsLogin::loginChoices()
{
    OperatorsFixture::addOperator(5, QStringLiteral(" 王五 "));
    OperatorsFixture::addOperator(3, QStringLiteral("张三"));
    OperatorsFixture::setCell(OperatorTable::RowName, 4, QStringLiteral("不在用"));
    const QList<LoginChoice> choices = LoginChoices();
    QStringList names;
    QStringList numbers;
    QList<int> listed;
    for (const LoginChoice &c : choices) {
        names.append(c.name);
        numbers.append(c.workNumber);
        listed.append(c.slot);
    }
    QCOMPARE(names, (QStringList{QStringLiteral("超级用户"), QStringLiteral("管理员"), QStringLiteral("操作员"),
                                 QStringLiteral("张三"), QStringLiteral("王五")}));
    // Work numbers are the slot as two zero-padded digits.
    QCOMPARE(numbers, (QStringList{"00", "01", "02", "03", "05"}));
    QCOMPARE(listed, (QList<int>{0, 1, 2, 3, 5}));

    // The dialog opens on the given slot's entry; "密码修改" only while somebody is logged in.
    ScriptedLoginAsker asker;
    asker.choose(5, QStringLiteral("  typed "));
    int slot = 5;
    QString password;
    QVERIFY(AskLogin(slot, password));
    // preselected is a row of the choice list, not a slot: slot 5 is the fifth entry (0, 1, 2, 3,
    // 5), so it is row 4.
    QCOMPARE(asker.shown().first().preselected, 4);
    QCOMPARE(asker.shown().first().canChangePassword, false);
    QCOMPARE(slot, 5);
    // The typed answer comes back trimmed.
    QCOMPARE(password, QStringLiteral("typed"));

    // Making slot 1 current counts as somebody being logged in, which is what turns on
    // canChangePassword.
    OperatorSession::instance().setCurrent(1);
    slot = -1;
    // AskLogin returns false here and slot stays -1, so a failed dialog leaves the in/out slot
    // unchanged.
    QVERIFY(!AskLogin(slot, password));
    QCOMPARE(asker.shown().at(1).preselected, -1);
    QCOMPARE(asker.shown().at(1).canChangePassword, true);
    QCOMPARE(slot, -1);
}

// Two answers are scripted: a wrong password, then the right one padded with blanks. The test
// expects one "密码错误" message, a second dialog, and a login with the trimmed password.
void TestOperatorsLogin::loginRetriesAfterWrongPassword()
{
    OperatorsFixture::storePassword(1, QStringLiteral("adm-pass"));
    ScriptedPrompter prompter;
    ScriptedLoginAsker asker;
    asker.choose(1, QStringLiteral("wrong"));
    asker.choose(1, QStringLiteral(" adm-pass "));
    // The spies are attached before RunLogin so they record every emission made during the login.
    QSignalSpy loggedIn(&OperatorSession::instance(), &OperatorSession::loggedIn);
    QSignalSpy changed(&OperatorSession::instance(), &OperatorSession::currentChanged);

    // Nobody logged in: the default operator is found first, and the dialog opens on him.
    QVERIFY(RunLogin());
    QCOMPARE(asker.shown().size(), 2);
    // preselected 2 is row 2 of the choice list, the default operator's entry.
    QCOMPARE(asker.shown().first().preselected, 2);
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("密码错误")});
    QCOMPARE(OperatorSession::instance().current(), 1);
    QCOMPARE(loggedIn.count(), 1);
    QCOMPARE(loggedIn.first().first().toInt(), 1);
    // The second argument of currentChanged carries the new operator's display name.
    QCOMPARE(changed.last().at(1).toString(), QStringLiteral("管理员"));
}

void TestOperatorsLogin::loginCancelled()
{
    ScriptedPrompter prompter;
    ScriptedLoginAsker asker;
    asker.cancel();
    OperatorSession::instance().setCurrent(1);
    // After a cancel RunLogin returns false, the dialog is shown once, the logged-in operator 1
    // stays current, and no message is shown.
    QVERIFY(!RunLogin());
    QCOMPARE(asker.shown().size(), 1);
    QCOMPARE(asker.shown().first().preselected, 1);
    QCOMPARE(OperatorSession::instance().current(), 1);
    QVERIFY(prompter.shown().isEmpty());
}

void TestOperatorsLogin::loginWithoutPasswordSet()
{
    OperatorsFixture::storePassword(0, QStringLiteral("root"));
    ScriptedPrompter prompter;
    ScriptedLoginAsker asker;
    asker.choose(2, QString());
    asker.choose(2, QStringLiteral("anything"));
    // Both answers for slot 2 are refused with the noPasswordYet text, because slot 2 has no
    // password and neither an empty nor any other answer gets in. No password is stored as a side
    // effect.
    QVERIFY(!RunLogin());
    QCOMPARE(prompter.texts(), QStringList(2, LoginTexts::noPasswordYet()));
    QCOMPARE(OperatorSession::instance().current(), 2); // the default login, unchanged
    QVERIFY(!HasPassword(2));
}

void TestOperatorsLogin::firstLoginOfSuperUser_data()
{
    // Slot 0 starts without a password, so choosing it asks for a new password and then for a
    // confirmation.
    QTest::addColumn<QStringList>("typed"); // the two answers; "<cancel>" cancels
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("loggedIn");

    QTest::newRow("twice the same") << QStringList{"root-1", "root-1"} << QStringList{} << true;
    QTest::newRow("answers differ") << QStringList{"root-1", "root-2"} << QStringList{"两次输入不同，请重新输入"} << false;
    // "root-123456" is eleven characters, one over the limit.
    QTest::newRow("eleven characters") << QStringList{"root-123456", "root-123456"} << QStringList{"密码过长"} << false;
    QTest::newRow("empty") << QStringList{"", ""} << QStringList{"密码不允许为空!"} << false;
    // Cancelling the first question means the confirmation is never asked.
    QTest::newRow("cancelled") << QStringList{"<cancel>"} << QStringList{} << false;
}

void TestOperatorsLogin::firstLoginOfSuperUser()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, messages);
    QFETCH(bool, loggedIn);

    ScriptedPrompter prompter;
    ScriptedLoginAsker asker;
    // The password given with the dialog answer is not checked, because slot 0 has none; the
    // prompter's answers set it instead.
    asker.choose(0, QStringLiteral("ignored"));
    for (const QString &t : typed) {
        if (t == QLatin1String("<cancel>"))
            prompter.cancelInput();
        else
            prompter.type(t);
    }
    // A failed attempt brings the dialog back; the script then cancels it.
    QCOMPARE(RunLogin(), loggedIn);
    // On failure the current operator stays slot 2, the default operator loaded before the dialog.
    QCOMPARE(OperatorSession::instance().current(), loggedIn ? 0 : 2);
    QCOMPARE(HasPassword(0), loggedIn);
    QCOMPARE(asker.shown().size(), loggedIn ? 1 : 2);

    // Expected prompt order: the new-password question, the confirmation only when a second answer
    // was scripted, then any refusal message.
    QStringList expected{QStringLiteral("请输入超级用户的新密码")};
    if (typed.size() > 1)
        expected << QStringLiteral("请再输入一次");
    expected << messages;
    QCOMPARE(prompter.texts(), expected);
    // The first question must be a password (masked) input.
    QVERIFY(prompter.shown().first().password);
    if (loggedIn) {
        QVERIFY(CheckPassword(0, typed.first()));
        // The table holds the hash, not the typed text.
        QVERIFY(!OperatorsFixture::cell(OperatorTable::RowPassword, 0).contains(typed.first()));
    }
}

void TestOperatorsLogin::changePassword_data()
{
    // The answers go in order to the old-password, new-password and confirmation questions.
    QTest::addColumn<QStringList>("typed"); // answers in order; "<cancel>" cancels that question
    QTest::addColumn<QString>("message");   // the refusal, empty when none
    QTest::addColumn<QString>("valid");     // the password valid afterwards

    QTest::newRow("changed") << QStringList{"old-pw", "new-pw", "new-pw"} << "" << "new-pw";
    // All three answers are trimmed: " old-pw " matches the stored "old-pw", and the new password
    // is stored without its blanks.
    QTest::newRow("changed, trimmed") << QStringList{" old-pw ", " new-pw ", " new-pw "} << "" << "new-pw";
    QTest::newRow("ten characters") << QStringList{"old-pw", "0123456789", "0123456789"} << "" << "0123456789";
    // A wrong old password stops the flow after the first question.
    QTest::newRow("wrong old password") << QStringList{"old-px"} << "密码错误" << "old-pw";
    QTest::newRow("answers differ") << QStringList{"old-pw", "new-pw", "new-px"} << "两次输入不同，请重新输入" << "old-pw";
    QTest::newRow("eleven characters") << QStringList{"old-pw", "0123456789a", "0123456789a"} << "密码过长" << "old-pw";
    QTest::newRow("empty new password") << QStringList{"old-pw", "", ""} << "密码不允许为空!" << "old-pw";
    // A cancel at any of the three questions ends the change with no message and keeps "old-pw".
    QTest::newRow("old cancelled") << QStringList{"<cancel>"} << "" << "old-pw";
    QTest::newRow("new cancelled") << QStringList{"old-pw", "<cancel>"} << "" << "old-pw";
    QTest::newRow("again cancelled") << QStringList{"old-pw", "new-pw", "<cancel>"} << "" << "old-pw";
}

void TestOperatorsLogin::changePassword()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    QFETCH(QString, valid);

    OperatorsFixture::storePassword(1, QStringLiteral("old-pw"));
    LoginAs(1);
    ScriptedPrompter prompter;
    for (const QString &t : typed) {
        if (t == QLatin1String("<cancel>"))
            prompter.cancelInput();
        else
            prompter.type(t);
    }
    // ChangePassword must return true exactly when the password changed, which these rows express
    // as valid differing from "old-pw".
    QCOMPARE(ChangePassword(), valid != QLatin1String("old-pw"));
    QVERIFY(CheckPassword(1, valid));
    // Every scripted answer is used up, so the flow asks exactly as many questions as the row
    // scripts.
    QCOMPARE(prompter.unusedAnswers(), 0);

    // The questions name the logged-in operator, here slot 1, whose display name is 管理员.
    const QStringList prompts{QStringLiteral("请输入管理员的原密码"), QStringLiteral("请输入管理员的新密码"),
                              QStringLiteral("请再输入一次")};
    // One prompt is expected per scripted answer. For example, {"old-pw", "<cancel>"} expects the
    // first two questions and no message.
    QStringList expected = prompts.mid(0, typed.size());
    if (!message.isEmpty())
        expected << message;
    QCOMPARE(prompter.texts(), expected);
    for (const ScriptedPrompter::Shown &s : prompter.shown()) {
        // Every input question is masked as a password.
        if (s.isInput)
            QVERIFY(s.password);
    }
}

void TestOperatorsLogin::changePasswordWithoutOldPassword()
{
    // The default operator of a new database has no password: his old one is empty.
    LoadDefaultLogin();
    ScriptedPrompter prompter;
    // An empty answer to the old-password question is accepted, because the default operator has
    // no password to match.
    prompter.type(QString());
    prompter.type(QStringLiteral("desk"));
    prompter.type(QStringLiteral("desk"));
    QVERIFY(ChangePassword());
    QCOMPARE(prompter.texts().first(), QStringLiteral("请输入操作员的原密码"));
    QVERIFY(CheckPassword(2, QStringLiteral("desk")));

    // Nobody logged in: nothing to change, nothing asked.
    OperatorSession::instance().setCurrent(-1);
    prompter.clear();
    QVERIFY(!ChangePassword());
    // With nobody logged in, ChangePassword returns false before asking anything.
    QVERIFY(prompter.shown().isEmpty());
}

void TestOperatorsLogin::loginSavesPendingRights_data()
{
    // "previous" is the operator logged in while ticking; "rtSwitch" goes to the RightsEditor
    // constructor.
    QTest::addColumn<int>("previous");
    QTest::addColumn<bool>("rtSwitch");
    QTest::addColumn<bool>("saved");
    QTest::newRow("administrator: saved first") << 1 << false << true;
    // The switch lets the operator tick, but without right 97 his ticks are not saved.
    QTest::newRow("operator by the switch: dropped") << 2 << true << false;
}

void TestOperatorsLogin::loginSavesPendingRights()
{
    QFETCH(int, previous);
    QFETCH(bool, rtSwitch);
    QFETCH(bool, saved);

    OperatorsFixture::addOperator(3, QStringLiteral("张三"));
    // The tick on slot 3 stays pending while LoginAs(0) switches operator. The row's "saved" value
    // tells whether that switch writes the tick or drops it.
    LoginAs(previous);
    RightsEditor editor(rtSwitch);
    editor.show();
    editor.loadTree(3);
    // For slot 2 (no right 97) the tree is editable only because rtSwitch is true.
    QVERIFY(editor.tree()->isEditable());
    QVERIFY(editor.tree()->setChecked(editor.tree()->indexOfKey(62), true));
    QVERIFY(editor.changed());

    ScriptedPrompter prompter;
    LoginAs(0);
    // Key 62 of slot 3 reads "1" only when the pending tick was written.
    QCOMPARE(OperatorsFixture::cell(62, 3), saved ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(OperatorsFixture::logDescriptions().contains(QStringLiteral("修改操作者03用户权限")), saved);
    if (saved) // written under the operator who made the change
        QCOMPARE(OperatorsFixture::logRows().last().op, OperatorTable::fixedName(previous));
}

// The test needs no GUI application object. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestOperatorsLogin)
#include "tst_operators_login.moc"
