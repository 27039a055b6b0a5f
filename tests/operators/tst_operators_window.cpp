// The operators window, the operator dialog and the login dialog, offscreen.

#include "OperatorsFixture.h"
#include "ScriptedPrompter.h"

#include "operators/LoginFlow.h"
#include "operators/OperationLog.h"
#include "operators/RightsEditor.h"
#include "operators/TFormEditReg.h"
#include "operators/TFrmUEditRight.h"
#include "operators/TfrmUMiraRight.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>

namespace {

// Looks up a descendant widget by object name and type, searching the whole tree below w. On a
// miss it warns with the name and returns null. Callers can then test several pointers in one
// QVERIFY, and the warning still shows which control is absent.
template <typename T>
T *child(QWidget &w, const char *name)
{
    T *found = w.findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("control %s not found", name);
    return found;
}

// Chooses an entry of a list as the operator does.
void activate(QComboBox *box, const QString &text)
{
    // findText matches the shown text exactly. If the text is missing, QVERIFY2 records the
    // failure and returns from this helper only, so the calling test runs on with the box
    // unchanged.
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
    // setCurrentIndex alone does not emit activated, which Qt raises only for user choices.
    // Emitting it by hand reaches code that reacts to an operator's pick.
    Q_EMIT box->activated(i);
}

// Every node of the tree view's model below parent.
QModelIndexList allNodes(const QAbstractItemModel *m, const QModelIndex &parent = QModelIndex())
{
    // Walks depth-first in pre-order over column 0 only: each node is followed by all its
    // descendants before its next sibling. For a root row A with children A1 and A2, then a root
    // row B, the list is A, A1, A2, B.
    QModelIndexList list;
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        list.append(i);
        list.append(allNodes(m, i));
    }
    return list;
}

QModelIndex nodeNamed(const QAbstractItemModel *m, const QString &name)
{
    // Returns the first node in pre-order whose display text equals name. If none matches it
    // returns an invalid index, whose data is empty, so later comparisons fail instead of
    // crashing.
    for (const QModelIndex &i : allNodes(m)) {
        if (i.data().toString() == name)
            return i;
    }
    return QModelIndex();
}

} // namespace

class TestOperatorsWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test slot, so each test starts with a freshly opened fixture and operator
    // 1 logged in. cleanup closes the fixture after each slot, so no test sees another's changes.
    void init()
    {
        QVERIFY(m_fixture.open());
        LoginAs(1);
    }
    void cleanup() { m_fixture.close(); }

    void rightsPageForAdministrator();
    void defaultLoginControls();
    void logPage();
    void operatorDialog();
    void loginDialog();

private:
    OperatorsFixture m_fixture;
};

void TestOperatorsWindow::rightsPageForAdministrator()
{
    ScriptedPrompter prompter;
    TfrmUMiraRight window(false);
    window.showPage(TfrmUMiraRight::RightsPage);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *op = child<QComboBox>(window, "Comb_Op");
    auto *id = child<QLabel>(window, "Label_id");
    auto *tree = child<QTreeView>(window, "fcTV_Right");
    auto *post = child<QPushButton>(window, "Btn_post");
    QVERIFY(op && id && tree && post);
    QVERIFY(child<QWidget>(window, "Tab_qxgl"));
    // Three operators are listed, none is chosen yet, and the tree stays empty until a choice is
    // made.
    QCOMPARE(op->count(), 3);
    QCOMPARE(op->currentIndex(), -1);
    QCOMPARE(tree->model()->rowCount(), 0);

    // The super user's tree: shown, but no check box can change.
    activate(op, QStringLiteral("超级用户"));
    QCOMPARE(id->text(), QStringLiteral("00"));
    const QAbstractItemModel *m = tree->model();
    const QModelIndexList nodes = allNodes(m);
    // Only a lower bound is checked, so adding rights to the tree does not break the test.
    QVERIFY(nodes.size() > 20);
    for (const QModelIndex &i : nodes)
        QVERIFY2(!(m->flags(i) & Qt::ItemIsUserCheckable), qPrintable(i.data().toString()));
    QVERIFY(tree->isExpanded(m->index(1, 0)));
    const QModelIndex monitoring = nodeNamed(m, QStringLiteral("系统监控"));
    QCOMPARE(monitoring.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    tree->setFocus();
    tree->setCurrentIndex(monitoring);
    // Space on the current item toggles a checkable item. Here the check must survive because
    // super-user nodes carry no ItemIsUserCheckable flag.
    QTest::keyClick(tree, Qt::Key_Space);
    QCOMPARE(monitoring.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // The model itself must also refuse the change, not just the view.
    QVERIFY(!tree->model()->setData(monitoring, Qt::Unchecked, Qt::CheckStateRole));

    // The operator's tree can be edited: the same key unticks the heading, and saving
    // stores the heading with its items.
    activate(op, QStringLiteral("操作员"));
    // Choosing another operator reloads the tree. The id label follows, and nodes become checkable
    // for this operator.
    QCOMPARE(id->text(), QStringLiteral("02"));
    const QModelIndex setup = nodeNamed(tree->model(), QStringLiteral("参数设置"));
    QVERIFY(tree->model()->flags(setup) & Qt::ItemIsUserCheckable);
    tree->setCurrentIndex(setup);
    QTest::keyClick(tree, Qt::Key_Space);
    QCOMPARE(setup.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QTest::mouseClick(post, Qt::LeftButton);
    // The heading and its items are read back from storage after saving, and all three given cells
    // must hold "0". A prompt shown anywhere in the flow would fail the next check.
    QCOMPARE(OperatorsFixture::cells({20, 21, 28}, 2), (QStringList{"0", "0", "0"}));
    QVERIFY(prompter.shown().isEmpty());
}

void TestOperatorsWindow::defaultLoginControls()
{
    ScriptedPrompter prompter;
    TfrmUMiraRight window(false);
    window.showPage(TfrmUMiraRight::RightsPage);
    auto *noDef = child<QRadioButton>(window, "RadioBtn_Nodef");
    auto *setDef = child<QRadioButton>(window, "RadioBtn_setDef");
    auto *defOp = child<QComboBox>(window, "Comb_DefOp");
    auto *save = child<QPushButton>(window, "btn_def");
    QVERIFY(noDef && setDef && defOp && save);
    // The page starts with a default operator set to the one stored in the database, with the list
    // enabled.
    QVERIFY(setDef->isChecked());
    QCOMPARE(defOp->currentText(), QStringLiteral("操作员"));
    QVERIFY(defOp->isEnabled());

    activate(defOp, QStringLiteral("管理员"));
    QTest::mouseClick(save, Qt::LeftButton);
    // After choosing the administrator and saving, cell 5 reads "1" for the first argument 1 and
    // "0" for 2. This shows the default flag moved between operators.
    QCOMPARE(OperatorsFixture::cells({5}, 1), QStringList{"1"});
    QCOMPARE(OperatorsFixture::cells({5}, 2), QStringList{"0"});

    // Without right 97 the controls are disabled and "保存" is refused.
    LoginAs(2);
    // The page is shown again after the login change, so its controls reflect the rights of the
    // newly logged-in operator.
    window.showPage(TfrmUMiraRight::RightsPage);
    QVERIFY(!noDef->isEnabled());
    QVERIFY(!defOp->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    // Exactly one prompt is expected: the refusal. The save itself does nothing visible.
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("没有本功能的操作权限")});
}

void TestOperatorsWindow::logPage()
{
    // The record is written while operator 1 is current, so the later query for "管理员" finds it.
    OperatorSession::instance().setCurrent(1);
    QVERIFY(WriteLog(97, 0, 2, 0, QString(), QString(), QStringLiteral("今天的记录"), 1000));
    ScriptedPrompter prompter;
    TfrmUMiraRight window(false);
    window.showPage(TfrmUMiraRight::LogPage);
    auto *first = child<QDateEdit>(window, "dtst");
    auto *last = child<QDateEdit>(window, "dtet");
    auto *op = child<QComboBox>(window, "Combop");
    auto *kind = child<QComboBox>(window, "comblb");
    auto *find = child<QPushButton>(window, "btn_Find");
    auto *grid = child<QTableView>(window, "wwDBGrid1");
    QVERIFY(first && last && op && kind && find && grid && child<QLineEdit>(window, "edit_code"));
    QVERIFY(child<QPushButton>(window, "Btn_dellog") && child<QWidget>(window, "Tab_czrz"));
    // The default range runs from yesterday to today, so a record written moments ago falls inside
    // it.
    QCOMPARE(last->date(), QDate::currentDate());
    QCOMPARE(first->date(), QDate::currentDate().addDays(-1));
    QCOMPARE(kind->count(), 21); // "every kind" and the 20 kinds
    QCOMPARE(kind->itemText(20), QStringLiteral("日志删除"));

    // Without an operator chosen the query is not run.
    QTest::mouseClick(find, Qt::LeftButton);
    // The query stops at the prompt, and the grid keeps no rows.
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("请先选择操作员！")});
    QCOMPARE(grid->model()->rowCount(), 0);

    activate(op, QStringLiteral("管理员"));
    activate(kind, QStringLiteral("操作员管理"));
    QTest::mouseClick(find, Qt::LeftButton);
    QCOMPARE(grid->model()->rowCount(), 1);
    // The written text appears in column 6. The first header names the date-time column.
    QCOMPARE(grid->model()->index(0, 6).data().toString(), QStringLiteral("今天的记录"));
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("日期时间"));

    activate(kind, QStringLiteral("分机参数"));
    QTest::mouseClick(find, Qt::LeftButton);
    // The same operator with a different kind filters the record out.
    QCOMPARE(grid->model()->rowCount(), 0);
}

void TestOperatorsWindow::operatorDialog()
{
    ScriptedPrompter prompter;
    RightsEditor editor(false);
    editor.show();
    // prepareAdd yields an empty optional when no form can be prepared. The dialog then edits that
    // form through the editor.
    const auto form = editor.prepareAdd();
    QVERIFY(form.has_value());
    TFrmUEditRight dialog(editor, *form);
    dialog.show();
    auto *id = child<QLabel>(dialog, "Panel_ID");
    auto *name = child<QLineEdit>(dialog, "Edit_Name");
    auto *pass1 = child<QLineEdit>(dialog, "Edit_pass1");
    auto *pass2 = child<QLineEdit>(dialog, "Edit_pass2");
    auto *ok = child<QPushButton>(dialog, "Btn_Ok");
    QVERIFY(id && name && pass1 && pass2 && ok && child<QPushButton>(dialog, "Btn_Cancel"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("操作者信息"));
    // The new operator gets the next id after 00, 01 and 02.
    QCOMPARE(id->text(), QStringLiteral("03"));
    QCOMPARE(pass1->echoMode(), QLineEdit::Password);
    QCOMPARE(pass2->maxLength(), 10);

    name->setText(QStringLiteral("张三"));
    pass1->setText(QStringLiteral("abc"));
    pass2->setText(QStringLiteral("abd"));
    QTest::mouseClick(ok, Qt::LeftButton);
    // Mismatched passwords produce one prompt. The dialog stays open and its result is still the
    // QDialog default, Rejected.
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("密码和确认密码不一致,请重新输入!")});
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    pass2->setText(QStringLiteral("abc"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    // Matching passwords accept and close the dialog. The name is stored in row 3, and the
    // password checks against operator 3.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(OperatorsFixture::cell(OperatorTable::RowName, 3), QStringLiteral("张三"));
    QVERIFY(CheckPassword(3, QStringLiteral("abc")));
}

void TestOperatorsWindow::loginDialog()
{
    const QList<LoginChoice> choices = LoginChoices();
    // The index 2 preselects the third entry, "操作员" with id "02". The false flag leaves the
    // change-password button disabled.
    TFormEditReg dialog(choices, 2, false);
    dialog.show();
    auto *name = child<QComboBox>(dialog, "ComboName");
    auto *id = child<QComboBox>(dialog, "ComboID");
    auto *pass = child<QLineEdit>(dialog, "EditPass");
    auto *change = child<QPushButton>(dialog, "ButtonPass");
    QVERIFY(name && id && pass && change && child<QPushButton>(dialog, "ButtonOK")
            && child<QPushButton>(dialog, "ButtonCancel"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("密码验证"));
    QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(name->currentText(), QStringLiteral("操作员"));
    QCOMPARE(id->currentText(), QStringLiteral("02"));
    QVERIFY(!change->isEnabled());

    // Choosing in either list moves the other to the same entry.
    activate(id, QStringLiteral("01"));
    QCOMPARE(name->currentText(), QStringLiteral("管理员"));
    activate(name, QStringLiteral("超级用户"));
    QCOMPARE(id->currentText(), QStringLiteral("00"));

    // The field takes at most ten characters, shown as "*".
    QCOMPARE(pass->echoMode(), QLineEdit::Password);
    pass->setFocus();
    QTest::keyClicks(pass, QStringLiteral("0123456789abc"));
    // Thirteen keys are typed, but the field keeps only the first ten characters.
    QCOMPARE(pass->text(), QStringLiteral("0123456789"));
    QCOMPARE(dialog.password(), QStringLiteral("0123456789"));
    // "超级用户" is the first entry, so the chosen index is 0.
    QCOMPARE(dialog.chosenIndex(), 0);

    // Index -1 leaves both lists without a choice. The true flag enables the change-password
    // button.
    TFormEditReg loggedIn(choices, -1, true);
    QCOMPARE(loggedIn.findChild<QComboBox *>(QStringLiteral("ComboName"))->currentIndex(), -1);
    QVERIFY(loggedIn.findChild<QPushButton *>(QStringLiteral("ButtonPass"))->isEnabled());
}

// QTEST_MAIN builds a QApplication, which the widgets need. It then runs every private slot with
// init and cleanup around each.
QTEST_MAIN(TestOperatorsWindow)
#include "tst_operators_window.moc"
