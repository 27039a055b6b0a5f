// The permission gate, the default login and who may edit whose rights.

#include "OperatorsFixture.h"
#include "ScriptedPrompter.h"

#include "operators/LoginFlow.h"
#include "operators/RightsEditor.h"

#include <QSignalSpy>
#include <QTest>

class TestOperatorsGate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs init before every data row as well as every function, so each row starts from
    // freshly seeded stores with nobody logged in.
    void init() { QVERIFY(m_fixture.open()); }
    // The session is reset before the folder is dropped, so no slot from this test is still
    // current when the next one opens.
    void cleanup() { m_fixture.close(); }

    void hasRight_data();
    void hasRight();
    void refusalMessage();
    void defaultLogin_data();
    void defaultLogin();
    void doubleClickReturnsToDefault();
    void treeEditable_data();
    void treeEditable();
    void slotByName();

private:
    OperatorsFixture m_fixture;
};

void TestOperatorsGate::hasRight_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("right");
    QTest::addColumn<QString>("rightValue"); // written into the right's row first; empty: as seeded
    QTest::addColumn<QString>("inUse");      // row 4 of the slot; empty: as seeded
    QTest::addColumn<bool>("granted");

    // The super user (slot 0) is granted every right, even a right whose row holds 0, an unknown
    // key or his own row 4 at 0.
    QTest::newRow("super user, row holds 0") << 0 << 62 << "0" << "" << true;
    QTest::newRow("super user, unknown right") << 0 << 4711 << "" << "" << true;
    QTest::newRow("super user, row 4 holds 0") << 0 << 61 << "0" << "0" << true;
    // As seeded, slot 2 holds right 62 but not 61.
    QTest::newRow("operator, seeded right") << 2 << 62 << "" << "" << true;
    QTest::newRow("operator, right not seeded") << 2 << 61 << "" << "" << false;
    // A right cell set to "yes" refuses, so only certain texts grant and other non-empty text does
    // not.
    QTest::newRow("operator, right set to other text") << 2 << 62 << "yes" << "" << false;
    QTest::newRow("administrator, right 97") << 1 << 97 << "" << "" << true;
    // Row 4 at 0 outweighs a granted right: the same slot 4 with right 62 at "1" is refused here
    // but granted when row 4 is "1".
    QTest::newRow("slot not in use, right 1") << 4 << 62 << "1" << "0" << false;
    QTest::newRow("administrator not in use") << 1 << 97 << "" << "0" << false;
    QTest::newRow("added slot in use, right 1") << 4 << 62 << "1" << "1" << true;
    QTest::newRow("added slot in use, right 0") << 4 << 62 << "0" << "1" << false;
    // Key 4711 has no row: refused to the administrator, granted only to the super user.
    QTest::newRow("unknown right") << 1 << 4711 << "" << "" << false;
    // Key 4 is the in-use attribute row, so asking for it as a right is refused.
    QTest::newRow("attribute row is no right") << 2 << 4 << "" << "" << false;
    // Nobody (-1) is refused even though the cell written into slot 2's column grants right 62.
    QTest::newRow("nobody") << -1 << 62 << "1" << "" << false;
}

void TestOperatorsGate::hasRight()
{
    QFETCH(int, slot);
    QFETCH(int, right);
    QFETCH(QString, rightValue);
    QFETCH(QString, inUse);
    QFETCH(bool, granted);

    // Nobody has no column of its own, so the row's values go into slot 2's column instead.
    const int column = slot < 0 ? 2 : slot;
    // Only right rows get a value: keys up to 5 are attribute rows such as in-use (4) and default
    // login (5), and 4711 has no row, which would fail setCell's one-row check.
    if (!rightValue.isEmpty() && right > 5 && right != 4711)
        OperatorsFixture::setCell(right, column, rightValue);
    if (!inUse.isEmpty())
        OperatorsFixture::setCell(OperatorTable::RowInUse, column, inUse);
    // HasRight asks about the session's current slot, so it is set only after the cells are
    // written.
    OperatorSession::instance().setCurrent(slot);
    QCOMPARE(HasRight(right), granted);
}

void TestOperatorsGate::refusalMessage()
{
    ScriptedPrompter prompter;
    // ShowNoRight goes through the installed prompter, which records one Ok-only message with the
    // program caption.
    ShowNoRight();
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("没有本功能的操作权限")});
    QCOMPARE(prompter.shown().first().caption, QStringLiteral("Kelvan"));
    QCOMPARE(prompter.shown().first().buttons, Prompter::Buttons::Ok);
}

void TestOperatorsGate::defaultLogin_data()
{
    QTest::addColumn<QList<int>>("defaultSlots"); // slots whose row 5 holds "1"; empty: as seeded
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("status");

    // An empty list keeps the seeded defaults, where slot 2 is the default and its name is the
    // status text.
    QTest::newRow("seeded: the operator") << QList<int>{} << 2 << "操作员";
    // The list {-1} clears row 5 in every slot and sets none, so the load ends with nobody logged
    // in.
    QTest::newRow("none") << QList<int>{-1} << -1 << "未登录";
    QTest::newRow("added operator") << QList<int>{5} << 5 << "王小明";
    // With slots 1 and 5 both marked, the lower slot wins.
    QTest::newRow("first of two") << QList<int>{1, 5} << 1 << "管理员";
}

void TestOperatorsGate::defaultLogin()
{
    QFETCH(QList<int>, defaultSlots);
    QFETCH(int, expected);
    QFETCH(QString, status);

    // The name has surrounding spaces; the expected status "王小明" shows it is trimmed before being
    // emitted.
    OperatorsFixture::addOperator(5, QStringLiteral("  王小明 "));
    if (!defaultSlots.isEmpty()) {
        // All ten slots are cleared first, so only the listed slots are defaults.
        for (int slot = 0; slot < 10; ++slot)
            OperatorsFixture::setCell(OperatorTable::RowDefaultLogin, slot, QStringLiteral("0"));
        for (int slot : defaultSlots) {
            if (slot >= 0)
                OperatorsFixture::setCell(OperatorTable::RowDefaultLogin, slot, QStringLiteral("1"));
        }
    }
    OperatorSession::instance().setCurrent(0);
    // The spy starts after setCurrent(0), so it counts only the signal from LoadDefaultLogin, with
    // the new slot and its status text.
    QSignalSpy spy(&OperatorSession::instance(), &OperatorSession::currentChanged);
    QCOMPARE(LoadDefaultLogin(), expected);
    QCOMPARE(OperatorSession::instance().current(), expected);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toInt(), expected);
    QCOMPARE(spy.first().at(1).toString(), status);
    if (expected < 0) {
        // Nobody logged in: every page is refused.
        for (int right : {9, 22, 46, 57, 58, 62, 97})
            QVERIFY2(!HasRight(right), qPrintable(QString::number(right)));
    }
}

void TestOperatorsGate::doubleClickReturnsToDefault()
{
    // Logging in as the administrator and then returning lands on slot 2, the seeded default.
    LoginAs(1);
    QCOMPARE(OperatorSession::instance().current(), 1);
    ReturnToDefaultLogin();
    QCOMPARE(OperatorSession::instance().current(), 2);

    // Nobody logged in: the double click does nothing.
    OperatorSession::instance().setCurrent(-1);
    ReturnToDefaultLogin();
    QCOMPARE(OperatorSession::instance().current(), -1);
}

void TestOperatorsGate::treeEditable_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("adminRight");
    QTest::addColumn<bool>("rtSwitch");
    QTest::addColumn<bool>("editable");

    // Nobody may edit the super user's tree or his own; the administrator may edit every other
    // slot.
    QTest::newRow("administrator: super user") << 1 << 0 << true << false << false;
    QTest::newRow("administrator: himself") << 1 << 1 << true << false << false;
    QTest::newRow("administrator: operator") << 1 << 2 << true << false << true;
    QTest::newRow("administrator: added slot") << 1 << 7 << true << false << true;
    QTest::newRow("super user: super user") << 0 << 0 << true << false << false;
    QTest::newRow("super user: administrator") << 0 << 1 << true << false << true;
    // With right 97 the fixed operator edits only added slots 3-9, and an added slot edits other
    // added slots but not fixed ones.
    QTest::newRow("operator with 97: administrator") << 2 << 1 << true << false << false;
    QTest::newRow("operator with 97: added slot") << 2 << 3 << true << false << true;
    QTest::newRow("added with 97: fixed operator") << 3 << 2 << true << false << false;
    QTest::newRow("added with 97: other added") << 3 << 4 << true << false << true;
    QTest::newRow("added with 97: himself") << 3 << 3 << true << false << false;
    // Without 97 and without the switch, nothing is editable.
    QTest::newRow("without 97: added slot") << 2 << 3 << false << false << false;
    // The switch lets an operator lacking 97 edit the administrator, but still not the super user
    // or himself, and it gives an added slot no fixed slot.
    QTest::newRow("switch, without 97: administrator") << 2 << 1 << false << true << true;
    QTest::newRow("switch, without 97: super user") << 2 << 0 << false << true << false;
    QTest::newRow("switch, without 97: himself") << 2 << 2 << false << true << false;
    QTest::newRow("switch, added with 97: fixed operator") << 3 << 1 << true << true << false;
}

void TestOperatorsGate::treeEditable()
{
    QFETCH(int, current);
    QFETCH(int, target);
    QFETCH(bool, adminRight);
    QFETCH(bool, rtSwitch);
    QFETCH(bool, editable);
    // Every input is passed directly; these rows write no cells and set no session.
    QCOMPARE(RightsEditor::treeEditable(current, target, adminRight, rtSwitch), editable);
}

void TestOperatorsGate::slotByName()
{
    // Slot 3's padded name still matches "张三", slot 4 is named but not in use and is not found,
    // and slot 6 repeats the name but the lower slot is returned.
    OperatorsFixture::addOperator(3, QStringLiteral(" 张三 "));
    OperatorsFixture::setCell(OperatorTable::RowName, 4, QStringLiteral("李四")); // not in use
    OperatorsFixture::addOperator(6, QStringLiteral("张三"));                      // same name later
    QCOMPARE(OperatorTable::slotByName(QStringLiteral("超级用户")), 0);
    QCOMPARE(OperatorTable::slotByName(QStringLiteral("管理员")), 1);
    QCOMPARE(OperatorTable::slotByName(QStringLiteral("操作员")), 2);
    QCOMPARE(OperatorTable::slotByName(QStringLiteral("张三")), 3);
    QCOMPARE(OperatorTable::slotByName(QStringLiteral("李四")), -1);
    // An empty name matches no slot.
    QCOMPARE(OperatorTable::slotByName(QString()), -1);
    // Listed names come back trimmed and in slot order, duplicates kept and slots not in use left
    // out; listedSlots gives the matching slot numbers.
    QCOMPARE(OperatorTable::listedNames(),
             (QStringList{QStringLiteral("超级用户"), QStringLiteral("管理员"), QStringLiteral("操作员"),
                          QStringLiteral("张三"), QStringLiteral("张三")}));
    QCOMPARE(OperatorTable::listedSlots(), (QList<int>{0, 1, 2, 3, 6}));
}

QTEST_GUILESS_MAIN(TestOperatorsGate)
#include "tst_operators_gate.moc"
