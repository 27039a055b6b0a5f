// The rights tree, saving it, the default login and the administration of operators.

#include "OperatorsFixture.h"
#include "ScriptedPrompter.h"

#include "operators/AddedRights.h"
#include "operators/LoginFlow.h"
#include "operators/RightsEditor.h"
#include "operators/RightsTreeModel.h"

#include <QSignalSpy>
#include <QTest>

using Kind = RightsTreeModel::NodeKind;

namespace {

// The names of the children of a node, in order.
QStringList childNames(const RightsTreeModel &m, const QModelIndex &parent)
{
    // Reads column 0's display text of each row under parent; an invalid parent lists the
    // top-level rows.
    QStringList names;
    for (int r = 0; r < m.rowCount(parent); ++r)
        names.append(m.index(r, 0, parent).data().toString());
    return names;
}

// Heading 20 (参数设置) followed by its items 21 to 28, in the order saveAccessHeading compares them.
const QList<int> AccessGroup2{20, 21, 22, 23, 24, 25, 26, 27, 28};

} // namespace

class TestOperatorsRights : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(m_fixture.open());
        // Tests that need an operator without right 97 log in again as slot 2 or 3.
        LoginAs(1); // the administrator, who holds right 97
    }
    void cleanup() { m_fixture.close(); }

    void treeShape();
    void addedRightsAtStart();
    void tickPropagatesAndMarks();
    void readOnlyTreeRefusesTicks();
    void saveAccessHeading_data();
    void saveAccessHeading();
    void saveEditRights();
    void saveChecksSlot();
    void choosingAnotherOperatorOffersToSave_data();
    void choosingAnotherOperatorOffersToSave();
    void showPage();
    void defaultLogin_data();
    void defaultLogin();
    void defaultLoginNeedsRight();
    void addOperator();
    void addWhenFull();
    void operatorDialogRefusals_data();
    void operatorDialogRefusals();
    void editOperator();
    void editRefusals_data();
    void editRefusals();
    void deleteOperator();
    void deleteRefusals_data();
    void deleteRefusals();
    void leavingThePage();
    void operatorChangeRereadsTheTree_data();
    void operatorChangeRereadsTheTree();

private:
    OperatorsFixture m_fixture;
};

void TestOperatorsRights::treeShape()
{
    RightsTreeModel m;
    // load(2) reads slot 2's stored ticks and remembers the slot.
    QVERIFY(m.load(2));
    QCOMPARE(m.slot(), 2);
    QCOMPARE(childNames(m, QModelIndex()), (QStringList{"访问权限", "编辑权限"}));
    QCOMPARE(childNames(m, m.accessRoot()),
             (QStringList{"系统监控", "参数设置", "费率与字头", "话费管理", "通信设置", "系统管理"}));
    // Access items are not shown; edit items sit under the heading before them.
    QCOMPARE(m.rowCount(m.index(0, 0, m.accessRoot())), 0);
    QCOMPARE(childNames(m, m.editRoot()),
             (QStringList{"参数修改", "费率修改", "客房管理", "话费结算", "系统设置", "系统管理"}));
    // indexOfKey finds a node by its right key; edit headings list their items as children.
    QCOMPARE(childNames(m, m.indexOfKey(80)), QStringList{"入住/退房"});
    QCOMPARE(childNames(m, m.indexOfKey(85)), (QStringList{"话单结算", "撤销结算"}));
    QCOMPARE(childNames(m, m.indexOfKey(90)), (QStringList{"通信设置", "数据备份", "集中存储", "网页访问"}));
    // Heading 60 has nine items, keys 61 to 69, as tickPropagatesAndMarks also shows.
    QCOMPARE(childNames(m, m.indexOfKey(60)).size(), 9);
    QCOMPARE(childNames(m, m.indexOfKey(75)), (QStringList{"主机费率", "话单字头"}));
    QCOMPARE(childNames(m, m.indexOfKey(96)), QStringList{"操作员管理"});
    QVERIFY(!m.indexOfKey(98).isValid()); // a log kind only
    // Key 9 is an access item (group 8 to 11), and access items are not in the tree, so there is
    // no index for it.
    QVERIFY(!m.indexOfKey(9).isValid());
    QCOMPARE(m.kindOf(m.indexOfKey(20)), Kind::AccessHeading);
    QCOMPARE(m.kindOf(m.indexOfKey(60)), Kind::EditHeading);
    QCOMPARE(m.kindOf(m.indexOfKey(62)), Kind::EditItem);

    // Ticks as stored for the operator; the roots start unticked.
    QVERIFY(!m.isChecked(m.accessRoot()));
    QVERIFY(!m.isChecked(m.editRoot()));
    // The ticks follow slot 2's stored cells: 20 and 62 granted, 50 and 61 not.
    QVERIFY(m.isChecked(m.indexOfKey(20)));
    QVERIFY(!m.isChecked(m.indexOfKey(50)));
    QVERIFY(m.isChecked(m.indexOfKey(62)));
    QVERIFY(!m.isChecked(m.indexOfKey(61)));
    QCOMPARE(m.data(m.indexOfKey(62), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // A freshly loaded tree has no pending marks.
    QVERIFY(!m.hasMarks());

    // Slot 10 is out of range: load fails and leaves the model empty with slot -1.
    QVERIFY(!m.load(10));
    QCOMPARE(m.rowCount(), 0);
    QCOMPARE(m.slot(), -1);
}

void TestOperatorsRights::addedRightsAtStart()
{
    // A Switch.db made before these rights existed gets their rows, granted as in a new
    // program folder; a row already there keeps what the administrator chose.
    QSqlQuery q(Db::switchDb());
    QVERIFY(q.exec(QStringLiteral("DELETE FROM UserRight WHERE UserKey IN (12, 80, 81, 87, 92, 93, 94)")));
    // Key 97 of slot 2 is set here so the next lines can show that ensure leaves existing rows
    // alone.
    OperatorsFixture::setCell(97, 2, QStringLiteral("1"));
    QString error;
    QVERIFY2(AddedRights::ensure(Db::switchDb(), &error), qPrintable(error));
    // Each entry gives a key and the values expected for slots 0, 1 and 2; slot 3 is checked as
    // "0" for every key.
    struct Expect { int key; QString slot0, slot1, slot2; };
    const QList<Expect> expected{{12, "1", "1", "1"}, {80, "1", "1", "0"}, {81, "1", "1", "1"}, {87, "1", "1", "0"},
                                 {92, "1", "1", "0"}, {93, "1", "1", "0"}, {94, "1", "1", "0"}};
    for (const Expect &e : expected) {
        QCOMPARE(OperatorsFixture::cell(e.key, 0), e.slot0);
        QCOMPARE(OperatorsFixture::cell(e.key, 1), e.slot1);
        QCOMPARE(OperatorsFixture::cell(e.key, 2), e.slot2);
        QCOMPARE(OperatorsFixture::cell(e.key, 3), QStringLiteral("0"));
    }
    OperatorsFixture::setCell(81, 2, QStringLiteral("0"));
    // The second ensure finds key 81's row present and keeps the administrator's "0".
    QVERIFY(AddedRights::ensure(Db::switchDb()));
    QCOMPARE(OperatorsFixture::cell(81, 2), QStringLiteral("0"));
    QCOMPARE(OperatorsFixture::cell(97, 2), QStringLiteral("1")); // other rows untouched

    // The operator's rights as the gate sees them.
    LoginAs(2);
    // HasRight reads the current operator's column: 12 granted by default, 81 set to "0" above, 87
    // defaulting to "0".
    QVERIFY(HasRight(12));
    QVERIFY(!HasRight(81));
    QVERIFY(!HasRight(87));
}

void TestOperatorsRights::tickPropagatesAndMarks()
{
    RightsTreeModel m;
    QVERIFY(m.load(3));
    // A loaded model is read-only (see readOnlyTreeRefusesTicks), so ticking needs setEditable
    // first.
    m.setEditable(true);
    QSignalSpy ticked(&m, &RightsTreeModel::ticked);
    QVERIFY(m.flags(m.indexOfKey(60)).testFlag(Qt::ItemIsUserCheckable));

    // Through the view's path: setData with the check state.
    QVERIFY(m.setData(m.indexOfKey(60), Qt::Checked, Qt::CheckStateRole));
    // One ticked signal per setData, even though ten nodes changed.
    QCOMPARE(ticked.count(), 1);
    // Ticking heading 60 ticks all of its items. Item 76 sits under heading 75 and is untouched.
    for (int key : {60, 61, 65, 69})
        QVERIFY2(m.isChecked(m.indexOfKey(key)), qPrintable(QString::number(key)));
    QVERIFY(!m.isChecked(m.indexOfKey(76)));

    // Edit headings are not stored; their items are, in tree order.
    QList<int> keys;
    for (const RightsTreeModel::Update &u : m.pendingUpdates()) {
        keys.append(u.key);
        QVERIFY(u.granted);
        QVERIFY(!u.accessHeading);
    }
    // Heading 60 itself is not in the updates; only its items 61 to 69 are, in tree order.
    QCOMPARE(keys, (QList<int>{61, 62, 63, 64, 65, 66, 67, 68, 69}));

    // Unticking the root reaches every descendant; only nodes that changed are marked.
    QVERIFY(m.setChecked(m.accessRoot(), true));
    QVERIFY(m.setChecked(m.indexOfKey(35), false));
    const QList<RightsTreeModel::Update> updates = m.pendingUpdates();
    // The nine edit items from above plus the six access headings. Access updates come first and
    // carry their group as text, e.g. key 8 in group "1", key 35 in group "3". Heading 35 stays
    // listed, ungranted, even though it ends in its loaded state.
    QCOMPARE(updates.size(), 9 + 6);
    QCOMPARE(updates.first().key, 8);
    QCOMPARE(updates.first().group, QStringLiteral("1"));
    QCOMPARE(updates.at(2).key, 35);
    QCOMPARE(updates.at(2).group, QStringLiteral("3"));
    QVERIFY(!updates.at(2).granted);
}

void TestOperatorsRights::readOnlyTreeRefusesTicks()
{
    RightsTreeModel m;
    QVERIFY(m.load(2));
    QVERIFY(!m.isEditable());
    QSignalSpy ticked(&m, &RightsTreeModel::ticked);
    QVERIFY(!m.flags(m.indexOfKey(62)).testFlag(Qt::ItemIsUserCheckable));
    // setData on a read-only tree returns false, changes nothing and emits no ticked signal.
    QVERIFY(!m.setData(m.indexOfKey(62), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(m.isChecked(m.indexOfKey(62)));
    QCOMPARE(ticked.count(), 0);
    // save refuses a read-only tree, and the stored cell keeps "1".
    QCOMPARE(m.save(), RightsTreeModel::SaveResult::ReadOnly);
    QCOMPARE(OperatorsFixture::cell(62, 2), QStringLiteral("1"));
}

void TestOperatorsRights::saveAccessHeading_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("heading");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QList<int>>("group"); // the heading and its items

    // Each row names a slot, a heading key, the state to set, and the keys of the heading and its
    // items.
    QTest::newRow("untick 参数设置 of the operator") << 2 << 20 << false << AccessGroup2;
    QTest::newRow("untick 系统监控 of the operator") << 2 << 8 << false << QList<int>{8, 9, 10, 11};
    QTest::newRow("tick 通信设置 of the operator") << 2 << 50 << true << QList<int>{50, 51};
    QTest::newRow("tick 系统管理 of an added operator") << 3 << 56 << true << QList<int>{56, 57, 58};
}

void TestOperatorsRights::saveAccessHeading()
{
    QFETCH(int, slot);
    QFETCH(int, heading);
    QFETCH(bool, granted);
    QFETCH(QList<int>, group);

    OperatorsFixture::addOperator(3, QStringLiteral("张三"));
    // An item of the group that disagrees with its heading takes the heading's state.
    OperatorsFixture::setCell(group.last(), slot, granted ? QStringLiteral("0") : QStringLiteral("1"));
    // Sample keys outside the group; they are filtered by group membership (e.g. 21 drops out of
    // the first row) and must read the same after the save.
    const QList<int> others{9, 21, 36, 46, 51, 57, 61, 62, 76, 97};
    QStringList before;
    for (int key : others) {
        if (!group.contains(key))
            before.append(OperatorsFixture::cell(key, slot));
    }

    ScriptedPrompter prompter;
    RightsEditor editor(false);
    editor.show();
    editor.chooseOperator(OperatorTable::displayName(slot));
    // The label is the work number, e.g. "02" for slot 2.
    QCOMPARE(editor.label(), QStringLiteral("0") + QString::number(slot));
    QVERIFY(editor.tree()->isEditable());
    QVERIFY(editor.tree()->setChecked(editor.tree()->indexOfKey(heading), granted));
    QVERIFY(editor.changed());
    QVERIFY(editor.saveRights());
    // A successful save clears the changed state.
    QVERIFY(!editor.changed());

    const QString value = granted ? QStringLiteral("1") : QStringLiteral("0");
    // Every key of the group holds the new value, including the item that disagreed.
    QCOMPARE(OperatorsFixture::cells(group, slot), QStringList(group.size(), value));
    QStringList after;
    for (int key : others) {
        if (!group.contains(key))
            after.append(OperatorsFixture::cell(key, slot));
    }
    QCOMPARE(after, before);
    // Other operators' columns are untouched.
    QCOMPARE(OperatorsFixture::cell(heading, 1), QStringLiteral("1"));
    QVERIFY(prompter.shown().isEmpty());

    const OperatorsFixture::LogRow last = OperatorsFixture::logRows().last();
    // The log row holds the description with the work number, lb 97, zt 2, index 1000, and the
    // name of the logged-in administrator.
    QCOMPARE(last.bezh, QStringLiteral("修改操作者0") + QString::number(slot) + QStringLiteral("用户权限"));
    QCOMPARE(last.lb, 97);
    QCOMPARE(last.zt, 2);
    QCOMPARE(last.index, 1000);
    QCOMPARE(last.op, QStringLiteral("管理员"));
}

void TestOperatorsRights::saveEditRights()
{
    OperatorsFixture::addOperator(3, QStringLiteral("张三"));
    RightsEditor editor(false);
    editor.show();
    editor.chooseOperator(QStringLiteral("张三"));
    RightsTreeModel *tree = editor.tree();
    // Ticking heading 75 ticks its items 76 and 77; key 97 is ticked directly as the item under
    // heading 96.
    QVERIFY(tree->setChecked(tree->indexOfKey(75), true));
    QVERIFY(tree->setChecked(tree->indexOfKey(97), true));
    QVERIFY(editor.saveRights());
    // Only items are stored: 76, 77 and 97 become "1".
    QCOMPARE(OperatorsFixture::cells({76, 77, 97}, 3), (QStringList{"1", "1", "1"}));
    // Edit headings are not stored, and nothing else changed.
    QCOMPARE(OperatorsFixture::cells({75, 96, 61, 86, 98}, 3), (QStringList{"0", "0", "0", "0", "0"}));

    // Reloading shows what was stored.
    editor.loadTree(3);
    // The tree pointer taken before still serves after loadTree, so the editor reloads into the
    // same model.
    QVERIFY(tree->isChecked(tree->indexOfKey(76)));
    QVERIFY(tree->isChecked(tree->indexOfKey(97)));
    QVERIFY(!tree->hasMarks());
}

void TestOperatorsRights::saveChecksSlot()
{
    RightsTreeModel m;
    // An unloaded model has no slot, so save reports BadSlot.
    QCOMPARE(m.save(), RightsTreeModel::SaveResult::BadSlot); // nothing loaded
    // Slot 9, the highest valid one, loads and saves even though no operator was added there.
    QVERIFY(m.load(9));
    m.setEditable(true);
    QVERIFY(m.setChecked(m.indexOfKey(62), true));
    QCOMPARE(m.save(), RightsTreeModel::SaveResult::Saved);
    QCOMPARE(OperatorsFixture::cell(62, 9), QStringLiteral("1"));
    QVERIFY(!m.hasMarks());

    // Nothing chosen: "保存设置" does nothing.
    ScriptedPrompter prompter;
    RightsEditor editor(false);
    editor.show();
    QVERIFY(!editor.saveRights());
    QVERIFY(prompter.shown().isEmpty());
    // With no operator chosen, saveRights returns false, shows nothing and writes no log.
    QVERIFY(OperatorsFixture::logRows().isEmpty());
}

void TestOperatorsRights::choosingAnotherOperatorOffersToSave_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK saves") << true;
    QTest::newRow("Cancel drops") << false;
}

void TestOperatorsRights::choosingAnotherOperatorOffersToSave()
{
    QFETCH(bool, ok);
    ScriptedPrompter prompter;
    // The scripted answer to the OK/Cancel question: true means OK.
    prompter.answer(ok);
    RightsEditor editor(false);
    editor.show();
    editor.chooseOperator(QStringLiteral("操作员"));
    QVERIFY(editor.tree()->setChecked(editor.tree()->indexOfKey(61), true));
    // Choosing another operator with a tick pending asks once, with OK and Cancel. Either answer
    // goes on to the new choice, slot 0.
    editor.chooseOperator(QStringLiteral("超级用户"));
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("权限数据已经改变，是否保存？")});
    QCOMPARE(prompter.shown().first().buttons, Prompter::Buttons::OkCancel);
    // Key 61 of slot 2 holds "1" only when OK saved the pending tick.
    QCOMPARE(OperatorsFixture::cell(61, 2), ok ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(editor.chosenSlot(), 0);
    QVERIFY(!editor.changed());
    // The super user's tree is never editable.
    QVERIFY(!editor.tree()->isEditable());

    // Without a change, choosing asks nothing.
    prompter.clear();
    editor.chooseOperator(QStringLiteral("管理员"));
    // Without a pending change, choosing asks nothing.
    QVERIFY(prompter.shown().isEmpty());
    QVERIFY(!editor.tree()->isEditable()); // his own
}

void TestOperatorsRights::showPage()
{
    OperatorsFixture::addOperator(4, QStringLiteral("赵六"));
    RightsEditor editor(false);
    QSignalSpy refreshed(&editor, &RightsEditor::refreshed);
    editor.show();
    // show emits refreshed once, after the operator list is re-read.
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(editor.operatorNames(), (QStringList{"超级用户", "管理员", "操作员", "赵六"}));
    // Nothing is chosen after show: no label and an empty tree.
    QCOMPARE(editor.chosenSlot(), -1);
    QCOMPARE(editor.label(), QString());
    QCOMPARE(editor.tree()->rowCount(), 0);
    QVERIFY(!editor.noDefaultLogin());
    // The default login comes from slot 2's RowDefaultLogin cell, which the fixture marks.
    QCOMPARE(editor.defaultLoginName(), QStringLiteral("操作员"));
    QVERIFY(editor.defaultControlsEnabled());

    // Without a default login and without right 97.
    OperatorsFixture::setCell(OperatorTable::RowDefaultLogin, 2, QStringLiteral("0"));
    LoginAs(2);
    // show is called again so the page re-reads the cleared default and the logged-in slot 2,
    // which lacks right 97.
    editor.show();
    QVERIFY(editor.noDefaultLogin());
    QCOMPARE(editor.defaultLoginName(), QString());
    QVERIFY(!editor.defaultControlsEnabled());
    editor.chooseOperator(QStringLiteral("赵六"));
    // Without right 97 a chosen operator's tree stays read-only.
    QVERIFY(!editor.tree()->isEditable());
}

void TestOperatorsRights::defaultLogin_data()
{
    QTest::addColumn<QString>("action"); // "none", "set", "choose"
    QTest::addColumn<QString>("name");
    // row5 holds the expected RowDefaultLogin values of slots 0 to 9.
    QTest::addColumn<QStringList>("row5");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("log");

    // The fixture's starting values, with only slot 2 marked.
    const QStringList seeded{"0", "0", "1", "0", "0", "0", "0", "0", "0", "0"};
    QTest::newRow("choose the administrator") << "choose" << "管理员"
                                              << QStringList{"0", "1", "0", "0", "0", "0", "0", "0", "0", "0"} << ""
                                              << "设置缺省登陆员为： 01";
    QTest::newRow("choose an added operator") << "choose" << "孙七"
                                              << QStringList{"0", "0", "0", "0", "0", "0", "0", "1", "0", "0"} << ""
                                              << "设置缺省登陆员为： 07";
    // Clearing the default writes "0" into all ten slots.
    QTest::newRow("no default") << "none" << "" << QStringList(10, "0") << "" << "取消缺省登陆员";
    QTest::newRow("set without a name") << "set" << "" << seeded << "请先选择缺省登陆员！" << "";
}

void TestOperatorsRights::defaultLogin()
{
    QFETCH(QString, action);
    QFETCH(QString, name);
    QFETCH(QStringList, row5);
    QFETCH(QString, message);
    QFETCH(QString, log);

    OperatorsFixture::addOperator(7, QStringLiteral("孙七"));
    // With a second mark at slot 5, the rows expecting success show that saving clears every slot
    // except the chosen one.
    OperatorsFixture::setCell(OperatorTable::RowDefaultLogin, 5, QStringLiteral("1")); // a stray second mark
    ScriptedPrompter prompter;
    RightsEditor editor(false);
    editor.show();
    if (action == QLatin1String("set")) {
        editor.clickNoDefault();
        // Setting the default again shows 操作员 as the choice; choosing an empty name then leaves
        // nothing chosen.
        editor.clickSetDefault();
        QCOMPARE(editor.defaultLoginName(), QStringLiteral("操作员"));
        editor.chooseDefault(QString());
    } else if (action == QLatin1String("none")) {
        editor.clickNoDefault();
    } else {
        editor.chooseDefault(name);
        QVERIFY(!editor.noDefaultLogin());
    }
    // Each of the three actions marks the page changed before saving.
    QVERIFY(editor.changed());
    editor.saveDefaultButton();

    if (message.isEmpty()) {
        QCOMPARE(OperatorsFixture::rowValuesFor(OperatorTable::RowDefaultLogin), row5);
        QVERIFY(prompter.shown().isEmpty());
        QCOMPARE(OperatorsFixture::logDescriptions(), QStringList{log});
        QCOMPARE(OperatorsFixture::logRows().first().zt, 2);
        QCOMPARE(OperatorsFixture::logRows().first().index, 1000);
        // LoadDefaultLogin returns the marked slot, e.g. 1 for the administrator; with no mark,
        // indexOf gives -1.
        QCOMPARE(LoadDefaultLogin(), int(row5.indexOf(QStringLiteral("1"))));
    } else {
        // A refused save writes nothing, so the table stays as seeded, stray mark at slot 5
        // included.
        row5[5] = QStringLiteral("1");
        QCOMPARE(OperatorsFixture::rowValuesFor(OperatorTable::RowDefaultLogin), row5);
        QCOMPARE(prompter.texts(), QStringList{message});
        QVERIFY(OperatorsFixture::logRows().isEmpty());
    }
}

void TestOperatorsRights::defaultLoginNeedsRight()
{
    ScriptedPrompter prompter;
    LoginAs(2);
    RightsEditor editor(true);
    editor.show();
    // Without right 97, choosing a default does not mark the page changed.
    editor.chooseDefault(QStringLiteral("管理员"));
    QVERIFY(!editor.changed());
    editor.saveDefaultButton();
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("没有本功能的操作权限")});
    QVERIFY(!editor.setDefLogin());
    // Saving is refused with the no-right message, and slot 1's cell stays "0".
    QCOMPARE(OperatorsFixture::cell(OperatorTable::RowDefaultLogin, 1), QStringLiteral("0"));
}

void TestOperatorsRights::addOperator()
{
    OperatorsFixture::addOperator(3, QStringLiteral("张三"));
    ScriptedPrompter prompter;
    RightsEditor editor(false);
    editor.show();
    const std::optional<RightsEditor::OperatorForm> form = editor.prepareAdd();
    QVERIFY(form.has_value());
    // Slots 0 to 3 are taken, so the first free slot is 4, with work number "04".
    QCOMPARE(form->slot, 4);
    QCOMPARE(form->workNumber, QStringLiteral("04"));
    QVERIFY(form->addition);
    QVERIFY(form->nameEditable);
    QVERIFY(form->name.isEmpty());

    // The name and password are trimmed, so " pw4 " matches the confirmation "pw4".
    QVERIFY(editor.submitOperator(*form, QStringLiteral(" 李四 "), QStringLiteral(" pw4 "), QStringLiteral("pw4")));
    QVERIFY(prompter.shown().isEmpty());
    QCOMPARE(OperatorsFixture::cell(OperatorTable::RowName, 4), QStringLiteral("李四"));
    QCOMPARE(OperatorsFixture::cell(OperatorTable::RowInUse, 4), QStringLiteral("1"));
    QVERIFY(OperatorsFixture::cell(OperatorTable::RowPassword, 4).startsWith(QStringLiteral("pbkdf2-sha256$")));
    QVERIFY(CheckPassword(4, QStringLiteral("pw4")));
    // The new operator is added to the list, chosen, labelled and given an editable tree.
    QCOMPARE(editor.operatorNames().last(), QStringLiteral("李四"));
    QCOMPARE(editor.chosenSlot(), 4);
    QCOMPARE(editor.label(), QStringLiteral("04"));
    QVERIFY(editor.tree()->isEditable());

    const OperatorsFixture::LogRow last = OperatorsFixture::logRows().last();
    QCOMPARE(last.bezh, QStringLiteral("增加操作者04,帐号:李四"));
    QCOMPARE(last.lb, 97);
    // An addition logs zt 1 with the new slot as index.
    QCOMPARE(last.zt, 1);
    QCOMPARE(last.index, 4);
}

void TestOperatorsRights::addWhenFull()
{
    // Slots 3 to 9 are filled, which leaves no free slot.
    for (int slot = 3; slot <= 9; ++slot)
        OperatorsFixture::addOperator(slot, QStringLiteral("操作员%1").arg(slot));
    ScriptedPrompter prompter;
    RightsEditor editor(false);
    editor.show();
    QVERIFY(!editor.prepareAdd().has_value());
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("当前的操作员已满，不能进行增加！")});

    // Without right 97 the gate refuses first.
    LoginAs(2);
    prompter.clear();
    QVERIFY(!editor.prepareAdd().has_value());
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("没有本功能的操作权限")});
}

void TestOperatorsRights::operatorDialogRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");

    // Each row gives a name, password and confirmation, and the one refusal message expected.
    QTest::newRow("passwords differ") << "李四" << "pw4" << "pw5" << "密码和确认密码不一致,请重新输入!";
    QTest::newRow("empty name") << "  " << "pw4" << "pw4" << "帐号不允许为空!";
    // " " trims to empty and matches the empty confirmation, so the refusal is for emptiness, not
    // mismatch.
    QTest::newRow("empty password") << "李四" << " " << "" << "密码不允许为空!";
    QTest::newRow("eleven characters") << "李四" << "0123456789a" << "0123456789a" << "密码过长";
    QTest::newRow("name of a fixed operator") << "管理员" << "pw4" << "pw4" << "输入的帐号和已有帐号重复,请重新输入!";
    // The leading blank is trimmed before the duplicate check, so " 张三" clashes with slot 3.
    QTest::newRow("name of an added operator") << " 张三" << "pw4" << "pw4" << "输入的帐号和已有帐号重复,请重新输入!";
}

void TestOperatorsRights::operatorDialogRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);

    OperatorsFixture::addOperator(3, QStringLiteral("张三"));
    ScriptedPrompter prompter;
    RightsEditor editor(false);
    editor.show();
    const auto form = editor.prepareAdd();
    QVERIFY(form.has_value());
    QVERIFY(!editor.submitOperator(*form, name, password, confirmation));
    QCOMPARE(prompter.texts(), QStringList{message});
    // Slot 4's keys 2, 3 and 4 keep their "", "", "0", so a refused form writes nothing.
    QCOMPARE(OperatorsFixture::cells({2, 3, 4}, 4), (QStringList{"", "", "0"}));
    QVERIFY(OperatorsFixture::logRows().isEmpty());
}

void TestOperatorsRights::editOperator()
{
    OperatorsFixture::addOperator(3, QStringLiteral("张三"));
    OperatorsFixture::storePassword(3, QStringLiteral("old3"));
    ScriptedPrompter prompter;
    RightsEditor editor(false);
    editor.show();
    editor.chooseOperator(QStringLiteral("张三"));
    auto form = editor.prepareEdit();
    QVERIFY(form.has_value());
    QVERIFY(!form->addition);
    // hasPassword reflects slot 3's stored password.
    QVERIFY(form->hasPassword);
    QCOMPARE(form->name, QStringLiteral("张三"));
    QCOMPARE(form->workNumber, QStringLiteral("03"));

    // Empty password fields keep the present password; the name may stay.
    QVERIFY(editor.submitOperator(*form, QStringLiteral("张三丰"), QString(), QString()));
    QCOMPARE(OperatorsFixture::cell(OperatorTable::RowName, 3), QStringLiteral("张三丰"));
    QVERIFY(CheckPassword(3, QStringLiteral("old3")));
    QCOMPARE(OperatorsFixture::logRows().last().bezh, QStringLiteral("修改操作者03的用户信息"));
    // An edit logs zt 1000 with the slot as index, unlike an addition (zt 1).
    QCOMPARE(OperatorsFixture::logRows().last().zt, 1000);
    QCOMPARE(OperatorsFixture::logRows().last().index, 3);

    // The operator of slot 2 has no password yet: an edit must give one. His name is fixed.
    editor.chooseOperator(QStringLiteral("操作员"));
    form = editor.prepareEdit();
    QVERIFY(form.has_value());
    QVERIFY(!form->nameEditable);
    // Slot 2 has no password, so empty fields are refused here, unlike for slot 3 above.
    QVERIFY(!editor.submitOperator(*form, QStringLiteral("前台"), QString(), QString()));
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("密码不允许为空!")});
    QVERIFY(editor.submitOperator(*form, QStringLiteral("前台"), QStringLiteral("desk"), QStringLiteral("desk")));
    // Slot 2's name is not editable, so "前台" is ignored and only the password is stored.
    QCOMPARE(OperatorsFixture::cell(OperatorTable::RowName, 2), QStringLiteral("操作员"));
    QVERIFY(CheckPassword(2, QStringLiteral("desk")));

    // Editing one's own entry shows the new name in the status bar.
    LoginAs(3);
    // Slot 3 gets right 97 so that, logged in, he may edit his own entry.
    OperatorsFixture::setCell(97, 3, QStringLiteral("1"));
    QSignalSpy status(&OperatorSession::instance(), &OperatorSession::currentChanged);
    editor.chooseOperator(QStringLiteral("张三丰"));
    form = editor.prepareEdit();
    QVERIFY(form.has_value());
    QVERIFY(editor.submitOperator(*form, QStringLiteral("张三"), QString(), QString()));
    // currentChanged carries the new name of the logged-in operator.
    QCOMPARE(status.last().at(1).toString(), QStringLiteral("张三"));
}

void TestOperatorsRights::editRefusals_data()
{
    QTest::addColumn<int>("current");
    // "current" is the slot logged in; "chosen" is the operator picked on the page.
    QTest::addColumn<QString>("chosen"); // empty: nobody chosen
    QTest::addColumn<QString>("message");

    QTest::newRow("nothing chosen") << 1 << "" << "请选择操作者！";
    // Both level rows pick an operator whose slot is lower than the logged-in one.
    QTest::newRow("administrator edits super user") << 1 << "超级用户" << "您无权修改高等级用户的权限!";
    QTest::newRow("added operator edits operator") << 3 << "操作员" << "您无权修改高等级用户的权限!";
    QTest::newRow("without right 97") << 2 << "张三" << "没有本功能的操作权限";
}

void TestOperatorsRights::editRefusals()
{
    QFETCH(int, current);
    QFETCH(QString, chosen);
    QFETCH(QString, message);

    OperatorsFixture::addOperator(3, QStringLiteral("张三"));
    // Slot 3 holds right 97, so the row for slot 3 is refused for the level and not for the right.
    OperatorsFixture::setCell(97, 3, QStringLiteral("1"));
    LoginAs(current);
    ScriptedPrompter prompter;
    RightsEditor editor(false);
    editor.show();
    if (!chosen.isEmpty())
        editor.chooseOperator(chosen);
    // prepareEdit gives no form and shows exactly one message.
    QVERIFY(!editor.prepareEdit().has_value());
    QCOMPARE(prompter.texts(), QStringList{message});
}

void TestOperatorsRights::deleteOperator()
{
    OperatorsFixture::addOperator(3, QStringLiteral("张三"));
    OperatorsFixture::addOperator(5, QStringLiteral("王五"));
    OperatorsFixture::storePassword(5, QStringLiteral("pw5"));
    for (int key : {8, 9, 62, 97})
        OperatorsFixture::setCell(key, 5, QStringLiteral("1"));
    OperatorsFixture::setCell(OperatorTable::RowDefaultLogin, 2, QStringLiteral("0"));
    // The default-login mark moves from slot 2 to slot 5, so deleting slot 5 also removes the
    // default.
    OperatorsFixture::setCell(OperatorTable::RowDefaultLogin, 5, QStringLiteral("1"));

    ScriptedPrompter prompter;
    prompter.answer(true);
    RightsEditor editor(false);
    editor.show();
    QCOMPARE(editor.defaultLoginName(), QStringLiteral("王五"));
    editor.chooseOperator(QStringLiteral("王五"));
    QVERIFY(editor.deleteChosen());
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("确实要删除工号为05的用户吗？")});
    QCOMPARE(prompter.shown().first().buttons, Prompter::Buttons::OkCancel);

    // The work number "05" stays; the name and password rows are emptied, the in-use flag and the
    // listed rights set to "0".
    QCOMPARE(OperatorsFixture::cells({1, 2, 3, 4, 5, 8, 9, 62, 97}, 5),
             (QStringList{"05", "", "", "0", "0", "0", "0", "0", "0"}));
    QVERIFY(!CheckPassword(5, QStringLiteral("pw5")));
    QCOMPARE(OperatorsFixture::cell(OperatorTable::RowName, 3), QStringLiteral("张三"));
    QCOMPARE(editor.operatorNames(), (QStringList{"超级用户", "管理员", "操作员", "张三"}));
    QCOMPARE(editor.chosenSlot(), 0); // the first operator is chosen and shown
    QCOMPARE(editor.tree()->slot(), 0);
    // The deleted operator held the default login, so afterwards there is none.
    QVERIFY(editor.noDefaultLogin());
    QCOMPARE(OperatorsFixture::logRows().last().bezh, QStringLiteral("删除操作者05"));
    QCOMPARE(OperatorsFixture::logRows().last().zt, 3);
    QCOMPARE(OperatorsFixture::logRows().last().index, 1000);
    // Slot 5 is free again, but firstFreeSlot returns the lowest free slot, 4.
    QCOMPARE(OperatorTable::firstFreeSlot(), 4);
}

void TestOperatorsRights::deleteRefusals_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("chosen");
    // The scripted answer to the delete question, used only if that question is asked.
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("nothing chosen") << 1 << "" << false << QStringList{"请选择要删除的用户!"};
    QTest::newRow("the operator") << 1 << "操作员" << false
                                  << QStringList{"当前用户以及超级用户、管理员、操作员帐号不能删除！"};
    // Slot 3, logged in with right 97, may not delete himself.
    QTest::newRow("oneself") << 3 << "张三" << false << QStringList{"当前用户以及超级用户、管理员、操作员帐号不能删除！"};
    QTest::newRow("cancelled") << 1 << "张三" << false << QStringList{"确实要删除工号为03的用户吗？"};
    // confirm is true, yet only the no-right message appears: the right check comes before the
    // question.
    QTest::newRow("without right 97") << 2 << "张三" << true << QStringList{"没有本功能的操作权限"};
}

void TestOperatorsRights::deleteRefusals()
{
    QFETCH(int, current);
    QFETCH(QString, chosen);
    QFETCH(bool, confirm);
    QFETCH(QStringList, messages);

    OperatorsFixture::addOperator(3, QStringLiteral("张三"));
    OperatorsFixture::setCell(97, 3, QStringLiteral("1"));
    LoginAs(current);
    ScriptedPrompter prompter;
    prompter.answer(confirm);
    RightsEditor editor(false);
    editor.show();
    if (!chosen.isEmpty())
        editor.chooseOperator(chosen);
    QVERIFY(!editor.deleteChosen());
    QCOMPARE(prompter.texts(), messages);
    // Slot 3's name, in-use flag and right 97 stay as they were.
    QCOMPARE(OperatorsFixture::cells({2, 4, 97}, 3), (QStringList{"张三", "1", "1"}));
    QVERIFY(OperatorsFixture::logRows().isEmpty());
}

void TestOperatorsRights::leavingThePage()
{
    ScriptedPrompter prompter;
    RightsEditor editor(false);
    editor.show();
    editor.chooseOperator(QStringLiteral("操作员"));
    QVERIFY(editor.tree()->setChecked(editor.tree()->indexOfKey(50), true));
    // Leaving saves the pending tick without asking. The log order shows the default login stored
    // before the rights.
    editor.leave();
    QCOMPARE(OperatorsFixture::cells({50, 51}, 2), (QStringList{"1", "1"}));
    // The default-login choice is stored again as shown, then the rights.
    QCOMPARE(OperatorsFixture::logDescriptions(),
             (QStringList{"设置缺省登陆员为： 02", "修改操作者02用户权限"}));
    QVERIFY(!editor.changed());

    // Nothing pending: leaving writes nothing.
    editor.leave();
    // The second leave adds no log rows, which keeps the count at two.
    QCOMPARE(OperatorsFixture::logRows().size(), 2);
    QVERIFY(prompter.shown().isEmpty());
}

void TestOperatorsRights::operatorChangeRereadsTheTree_data()
{
    // The two ways of switching to slot 2: a login or a return to the default operator.
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("login as the operator") << false;
    QTest::newRow("double click back to the default operator") << true;
}

void TestOperatorsRights::operatorChangeRereadsTheTree()
{
    QFETCH(bool, doubleClick);
    ScriptedPrompter prompter;
    RightsEditor editor(false);
    editor.show();
    editor.chooseOperator(QStringLiteral("操作员"));
    QVERIFY(editor.tree()->isEditable());
    QVERIFY(editor.defaultControlsEnabled());
    // The administrator ticks a right of the operator and does not save it himself.
    QVERIFY(editor.tree()->setChecked(editor.tree()->indexOfKey(50), true));

    if (doubleClick)
        ReturnToDefaultLogin();
    else
        LoginAs(2);
    // Both paths end with slot 2 as the current operator.
    QCOMPARE(OperatorSession::instance().current(), 2);

    // The tick was saved under the administrator before the change ...
    QCOMPARE(OperatorsFixture::cells({50, 51}, 2), (QStringList{"1", "1"}));
    QCOMPARE(OperatorsFixture::logRows().last().bezh, QStringLiteral("修改操作者02用户权限"));
    QCOMPARE(OperatorsFixture::logRows().last().op, QStringLiteral("管理员"));

    // ... and the operator, now logged in, cannot give himself a right on the page left open.
    QCOMPARE(editor.chosenSlot(), 2);
    QVERIFY(!editor.changed());
    // The page stays on slot 2, now the operator's own entry and without right 97: the tree and
    // the default controls are read-only.
    QVERIFY(!editor.tree()->isEditable());
    QVERIFY(!editor.defaultControlsEnabled());
    QVERIFY(!editor.tree()->setChecked(editor.tree()->indexOfKey(96), true));
    editor.saveRights();
    // setChecked was refused and saveRights wrote nothing, so keys 96 and 97 of slot 2 stay "0".
    QCOMPARE(OperatorsFixture::cells({96, 97}, 2), (QStringList{"0", "0"}));
    QVERIFY(prompter.shown().isEmpty());
}

// Same runner as the login tests; the moc include serves the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestOperatorsRights)
#include "tst_operators_rights.moc"
