// The extension dialogs as windows, offscreen: their controls and what they return, the
// call-limit and group-call grids following the exchange's answers, the windowed
// ExtDialogs, and GridExt's set-up (fixed column, heights, hidden columns, the user text
// edited in place).

#include "FamilyRig.h"
#include "ScriptedExtDialogs.h"
#include "core/GridView.h"
#include "operators/Operators.h"
#include "params/TFormEditCre.h"
#include "params/extensions/CallLimitEditor.h"
#include "params/extensions/ExtEditDialog.h"
#include "params/extensions/ExtensionFamily.h"
#include "params/extensions/ExtensionsPage.h"
#include "params/extensions/GroupCallEditor.h"
#include "params/extensions/TFormEditAttr.h"
#include "params/extensions/TfrmUSelectACaller.h"
#include "params/extensions/TfrmUextCall.h"
#include "params/extensions/TfrmUgroupCaller.h"
#include "params/extensions/TfrmUlimitCall.h"
#include "params/system/SystemFamily.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using Choice = ExtEdit::HotLineChoice;
using Forward = ExtEdit::ForwardChoice;

// Builds a loaded extension family wired to the rig's link. The system parameters are loaded first
// and handed to the family before the family's own load. After that, commands the family sends
// land in link.commands, and strings given to link.receive reach the family's registered handlers.
// The tests that build it check isReady() and loaded before going on.
struct PageRig : FamilyRig
{
    PageRig()
    {
        // The system model must be loaded before it is passed to the family, because the family's
        // load below runs with these parameters already set.
        system.load();
        family.setSystemParameters(system.model());
        // Keeps load()'s result, so each test can refuse to run on a family that failed to load
        // instead of failing later on missing rows.
        loaded = family.load();
        // The sink is set and the handlers registered only after loading, so nothing sent or
        // answered during the load reaches the link. The tests still clear link.commands before
        // the step they check.
        family.setCommandSink(&link);
        family.registerHandlers(link);
    }
    SystemFamily system;
    ExtensionFamily family;
    bool loaded = false;
};

// Runs step on the modal dialog of that class as soon as it is shown.
template <typename Dialog>
void whenShown(const std::function<void(Dialog *)> &step)
{
    // The timer has no parent, so it outlives this call. It polls every 10 ms because the caller
    // opens the modal dialog only after this returns, and the step has to run inside that dialog's
    // own event loop.
    auto *timer = new QTimer;
    timer->setInterval(10);
    // Looks through every top-level widget on each tick until a visible dialog of the wanted class
    // turns up. The timer is stopped and scheduled for deletion before the step runs, so the step
    // runs once even if it spins an event loop itself.
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // The visibility check skips dialogs of the same class that exist but are not shown
            // yet, or are already hidden, such as one left over from an earlier step.
            if (auto *d = qobject_cast<Dialog *>(w); d && d->isVisible()) {
                timer->stop();
                timer->deleteLater();
                step(d);
                return;
            }
        }
    });
    timer->start();
}

// Always acts on row 0. The single click comes before the double-click so that the cell is current
// when the double-click arrives.
void doubleClickItem(QTableWidget *grid, int column)
{
    const QPoint centre = grid->visualRect(grid->model()->index(0, column)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

// A column with no item reads as an empty string, so the list always has one entry per column and
// can be compared position by position.
QStringList rowTexts(QTableWidget *grid)
{
    QStringList texts;
    for (int c = 0; c < grid->columnCount(); ++c)
        texts << (grid->item(0, c) ? grid->item(0, c)->text() : QString());
    return texts;
}

// Expects every column to have a header item; a column without one would be dereferenced as null.
QStringList headerTexts(QTableWidget *grid)
{
    QStringList texts;
    for (int c = 0; c < grid->columnCount(); ++c)
        texts << grid->horizontalHeaderItem(c)->text();
    return texts;
}

} // namespace

// QtTest runs these slots in the order they are declared, all in one process, so anything a slot
// installs globally is still in place for the slots after it.
class TestParamsExtDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void attributeDialog();
    void hotLineDialog();
    void forwardDialog();
    void callLimitDialog();
    void groupCallDialog();
    void windowedDialogsAnswerTheFamily();
    void extensionGridSetUp();
    void userTextInPlace();
    void fixedColumnStaysAndForwardsDoubleClicks();
};

// Checks the six value labels and what the dialog answers. Clicking a value button both records
// that value and accepts the dialog, so there is no separate confirm step. Cancel answers no value
// at all.
void TestParamsExtDialogs::attributeDialog()
{
    TFormEditAttr dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("分机属性"));
    const QStringList names{"特权分机", "普通分机", "跨组禁止", "本组禁止", "关闭", "调度分机"};
    for (int v = 0; v < 6; ++v)
        QCOMPARE(dialog.valueButton(v)->text(), names.at(v));
    dialog.show();
    // Once shown, the fifth value is offered but the sixth is not, even though its button exists
    // and carries a label.
    QVERIFY(dialog.valueButton(4)->isVisible());
    QVERIFY(!dialog.valueButton(5)->isVisible());
    QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("取消操作"));
    dialog.valueButton(4)->click();
    QCOMPARE(dialog.value(), std::optional<int>(4));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    // A fresh dialog closed with cancel answers nullopt, not a default value such as 0.
    TFormEditAttr cancelled;
    cancelled.show();
    cancelled.cancelButton()->click();
    QCOMPARE(cancelled.value(), std::nullopt);
}

// The number edit follows the mode: it is enabled only for the extension mode. The answer pairs
// the checked mode with the edit's text, and an outside or virtual choice always carries an empty
// number.
void TestParamsExtDialogs::hotLineDialog()
{
    TfrmUextCall dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("请输入设置方式"));
    QCOMPARE(dialog.numberEdit()->maxLength(), 8);
    QCOMPARE(dialog.okButton()->text(), QStringLiteral("确认"));
    // setChoice is applied before show. The checked mode button and the number edit both follow
    // it.
    dialog.setChoice({Choice::Extension, "8010"});
    dialog.show();
    QVERIFY(dialog.modeButton(0)->isChecked());
    QCOMPARE(dialog.modeButton(0)->text(), QStringLiteral("内部分机"));
    QCOMPARE(dialog.modeButton(3)->text(), QStringLiteral("清除设置"));
    QVERIFY(dialog.numberEdit()->isEnabled());
    QCOMPARE(dialog.numberEdit()->text(), QStringLiteral("8010"));
    // Only the extension choice takes a number.
    dialog.modeButton(1)->click();
    QVERIFY(!dialog.numberEdit()->isEnabled());
    // The edit still holds 8010 here, but choice() reports an empty number because the mode takes
    // none.
    QCOMPARE(dialog.choice(), (Choice{Choice::AutoOutside, ""}));
    dialog.modeButton(0)->click();
    QVERIFY(dialog.numberEdit()->isEnabled());
    dialog.numberEdit()->setText(QStringLiteral("8011"));
    // Enter in the edit confirms.
    QTest::keyClick(dialog.numberEdit(), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(*dialog.answer(), (Choice{Choice::Extension, "8011"}));

    TfrmUextCall virtualNumber;
    // This dialog is never shown. OK still accepts, so the answer does not depend on the dialog
    // being visible.
    virtualNumber.setChoice({Choice::VirtualNumber, ""});
    QVERIFY(virtualNumber.modeButton(2)->isChecked());
    QVERIFY(!virtualNumber.numberEdit()->isEnabled());
    virtualNumber.okButton()->click();
    QCOMPARE(*virtualNumber.answer(), (Choice{Choice::VirtualNumber, ""}));

    TfrmUextCall closed;
    closed.show();
    // Rejecting, by any path, leaves answer() empty.
    closed.reject();
    QCOMPARE(closed.answer(), std::nullopt);
}

// Checks the forwarding dialog: the spare mode is disabled, and the number edit keeps at most four
// digits. Typing 8a01-23 drops the a and the dash, keeps 8, 0, 1 and 2, then refuses the 3 as a
// fifth digit, which leaves 8012.
void TestParamsExtDialogs::forwardDialog()
{
    TfrmUSelectACaller dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("选择模式"));
    QCOMPARE(dialog.modeButton(Forward::Extension)->text(), QStringLiteral("内线分机"));
    QCOMPARE(dialog.modeButton(Forward::OutsideGroup)->text(), QStringLiteral("外线转移组（1~4）"));
    QCOMPARE(dialog.spareButton()->text(), QStringLiteral("其他备用"));
    QVERIFY(!dialog.spareButton()->isEnabled());
    QVERIFY(dialog.findChild<QLabel *>());
    QCOMPARE(dialog.findChild<QLabel *>()->text(), QStringLiteral("[&S]请输入线路号"));
    QCOMPARE(dialog.okButton()->text(), QStringLiteral("确定"));
    QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("取消"));
    dialog.setChoice({Forward::OutsideGroup, "2"});
    dialog.show();
    QVERIFY(dialog.modeButton(Forward::OutsideGroup)->isChecked());
    QCOMPARE(dialog.numberEdit()->text(), QStringLiteral("2"));
    // Digits only, at most four.
    dialog.numberEdit()->clear();
    QTest::keyClicks(dialog.numberEdit(), QStringLiteral("8a01-23"));
    QCOMPARE(dialog.numberEdit()->text(), QStringLiteral("8012"));
    // Switching the mode after typing keeps the number. The answer pairs whichever mode is checked
    // at OK with the edit's text.
    dialog.modeButton(Forward::Extension)->click();
    dialog.okButton()->click();
    QCOMPARE(*dialog.answer(), (Forward{Forward::Extension, "8012"}));

    TfrmUSelectACaller cancelled;
    cancelled.show();
    cancelled.cancelButton()->click();
    QCOMPARE(cancelled.answer(), std::nullopt);
}

void TestParamsExtDialogs::callLimitDialog()
{
    PageRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    // An answer that arrives before the editor exists already shows in the grid. It is why column
    // 1 reads 10, the decimal of the trailing 0A.
    rig.link.receive(QStringLiteral("CC2214010005") + QStringLiteral("0A"));
    // The editor works on physical number 5 of the family's model and sends its commands through
    // the rig's link.
    CallLimitEditor editor(*rig.family.model(), 5, &rig.link);
    TfrmUlimitCall dialog(editor);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("通话限时"));
    QCOMPARE(headerTexts(dialog.grid()), (QStringList{"内线", "国际", "国内", "郊县", "市话", "特服", "移动", "呼入"}));
    QCOMPARE(dialog.grid()->rowCount(), 1);
    QCOMPARE(rowTexts(dialog.grid()), (QStringList{"0", "10", "0", "0", "0", "0", "0", "0"}));

    // Clearing here means only the command caused by the double-click below is compared.
    rig.link.commands.clear();
    // The prompter is given 300 before the double-click opens the prompt. The prompt starts from
    // the cell's 0, and 300 goes out clamped to FF, which is 255.
    rig.prompter.type(QStringLiteral("300"));
    doubleClickItem(dialog.grid(), 4);
    QCOMPARE(rig.link.commands, QStringList{"22*14*040005*FF"});
    QCOMPARE(rig.prompter.shown().last().initial, QStringLiteral("0"));
    QCOMPARE(rowTexts(dialog.grid()).at(4), QStringLiteral("0")); // until the exchange answers
    // Only the exchange's answer for slot 4 carrying FF turns the cell into 255. Sending the
    // command alone does not change it.
    rig.link.receive(QStringLiteral("CC2214040005FF"));
    QCOMPARE(rowTexts(dialog.grid()).at(4), QStringLiteral("255"));

    const QList<QAction *> actions = dialog.popupMenu()->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("全设"));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("全清"));
    // The second action clears all eight slots at once, so the command carries sixteen zero
    // digits, two per slot.
    actions.at(1)->trigger();
    QCOMPARE(rig.link.lastCommand(), QStringLiteral("22*14*0005*0000000000000000"));
    QCOMPARE(dialog.closeButton()->text(), QStringLiteral("关闭"));
    // The close button only hides the dialog; it sends nothing.
    dialog.closeButton()->click();
    QVERIFY(!dialog.isVisible());
}

void TestParamsExtDialogs::groupCallDialog()
{
    PageRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    QString text = QStringLiteral("0005FFFFFFFFFFFF");
    // The lambda captures text by reference, so the editor reads the current string each time it
    // refreshes. The test can therefore stand in for the exchange's stored value by reassigning
    // text. In this data, 00 shows as 8001 and 05 as 8006, so the row starts as 8001, 8006 and six
    // empty slots.
    GroupCallEditor editor(1, [&] { return text; }, *rig.family.model(), &rig.link);
    TfrmUgroupCaller dialog(editor);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("群呼分机"));
    QCOMPARE(headerTexts(dialog.grid()).first(), QStringLiteral("群呼分机1"));
    QCOMPARE(headerTexts(dialog.grid()).size(), 8);
    QCOMPARE(rowTexts(dialog.grid()), (QStringList{"8001", "8006", "", "", "", "", "", ""}));

    rig.link.commands.clear();
    // The first edit puts 8010 into slot 2. The command rewrites the whole slot string for group
    // 1, with 09 placed in the third pair.
    rig.prompter.type(QStringLiteral("8010"));
    doubleClickItem(dialog.grid(), 2);
    // The second prompt answers empty text. Enter on the current cell opens the same prompt as a
    // double-click, starting from 8006.
    rig.prompter.type(QString());
    dialog.grid()->setCurrentCell(0, 1);
    QTest::keyClick(dialog.grid(), Qt::Key_Return);
    QCOMPARE(rig.prompter.shown().last().initial, QStringLiteral("8006"));
    // Both commands are built from the same unchanged text, because the grid has not refreshed
    // yet. That is why the second command, which empties slot 1, still shows slot 2 as FF.
    QCOMPARE(rig.link.commands, (QStringList{"42*13*0001*000509FFFFFFFFFF", "42*13*0001*00FFFFFFFFFFFFFF"}));
    text = QStringLiteral("00FF09FFFFFFFFFF");
    // The grid changes only on refresh, once the source text holds what the exchange stored.
    editor.refresh();
    QCOMPARE(rowTexts(dialog.grid()), (QStringList{"8001", "", "8010", "", "", "", "", ""}));
    QCOMPARE(dialog.closeButton()->text(), QStringLiteral("关闭"));
}

// Drives family.editCell through the real windowed dialogs. editCell blocks in the modal dialog,
// so each answer is scripted with whenShown beforehand. Each editCell returns only after its
// dialog has closed, so lastCommand can be checked right after it. Row 3 goes out as physical
// number 0003.
void TestParamsExtDialogs::windowedDialogsAnswerTheFamily()
{
    PageRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    // After install, editCell opens windows instead of asking the prompter. It stays installed
    // until it is reset at the end of this slot.
    ExtEditDialog::install();
    rig.link.commands.clear();

    whenShown<TFormEditAttr>([](TFormEditAttr *d) { d->valueButton(4)->click(); });
    rig.family.editCell(3, QStringLiteral("Type"));
    QCOMPARE(rig.link.lastCommand(), QStringLiteral("22*05*0003*04"));

    // Stands in for the exchange's answer for row 3's busy forwarding, stored as B001. The dialog
    // opens on outside group 2, and the answer 4 goes out as B003, one below the group shown.
    rig.link.receive(QStringLiteral("CC22230003B001"));
    whenShown<TfrmUSelectACaller>([](TfrmUSelectACaller *d) {
        QVERIFY(d->modeButton(ExtEdit::ForwardChoice::OutsideGroup)->isChecked());
        QCOMPARE(d->numberEdit()->text(), QStringLiteral("2"));
        d->numberEdit()->setText(QStringLiteral("4"));
        d->okButton()->click();
    });
    rig.family.editCell(3, QStringLiteral("BusyCall"));
    QCOMPARE(rig.link.lastCommand(), QStringLiteral("22*23*0003*B003"));

    // Mode button 2 is the virtual-number mode, which needs no number and goes out as C000.
    whenShown<TfrmUextCall>([](TfrmUextCall *d) {
        d->modeButton(2)->click();
        d->okButton()->click();
    });
    rig.family.editCell(3, QStringLiteral("HotType"));
    QCOMPARE(rig.link.lastCommand(), QStringLiteral("22*22*0003*C000"));

    // The first popup action sets all eight limits to FF. Closing sends nothing more, so the last
    // command is the set-all one.
    whenShown<TfrmUlimitCall>([](TfrmUlimitCall *d) {
        d->popupMenu()->actions().at(0)->trigger();
        d->closeButton()->click();
    });
    rig.family.editCell(3, QStringLiteral("CallLimit"));
    QCOMPARE(rig.link.lastCommand(), QStringLiteral("22*14*0003*FFFFFFFFFFFFFFFF"));

    // The balance in deposit mode: the shared deposit dialog, opened with the balance.
    rig.link.receive(QStringList{QStringLiteral("CC2243000300"), QStringLiteral("CC2245000300000C32")});
    // The stored balance 000C with 32 shows as 12.50: 0C is 12 and 32 is 50 hundredths. Adding
    // -12.5 goes out as sign 01, whole part 000C and hundredths 32.
    whenShown<TFormEditCre>([](TFormEditCre *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("押金设置"));
        QCOMPARE(d->editCre()->text(), QStringLiteral("12.50"));
        d->editCre()->setText(QStringLiteral("-12.5"));
        d->addButton()->click();
    });
    rig.family.editCell(3, QStringLiteral("Fore"));
    QCOMPARE(rig.link.lastCommand(), QStringLiteral("22*460003*01*000C*32"));
    // One command per editCell: attribute, busy forwarding, hot line, call limits and deposit. The
    // two answers received do not add to the list.
    QCOMPARE(rig.link.commands.size(), 5);
    // Removes the installed windowed dialogs, so the slots that run after this one do not open
    // windows.
    ExtDialogs::install(nullptr);
}

// Checks how the page sets up its grid: one fixed column, the header height, a row height, movable
// and interactive sections, and a set of hidden columns. The call-limit header is stacked one
// character per line to fit the tall header.
void TestParamsExtDialogs::extensionGridSetUp()
{
    PageRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    ExtensionsPage page(&rig.family);
    page.resize(900, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    GridView *grid = page.grid();
    QCOMPARE(grid->gridNumber(), 22);
    QCOMPARE(grid->horizontalHeader()->height(), 119);
    QCOMPARE(grid->rowHeight(7), 18);
    QCOMPARE(grid->fixedColumns(), 1);
    QVERIFY(grid->horizontalHeader()->sectionsMovable());
    QCOMPARE(grid->horizontalHeader()->sectionResizeMode(3), QHeaderView::Interactive);
    for (const char *key : {"Subst", "InsideSave", "InGrade", "UniGroup", "AgentGroup", "SayInfo", "CreGrade", "CustId"})
        QVERIFY2(grid->isColumnHidden(grid->columnOfKey(QLatin1String(key))), key);
    QVERIFY(!grid->isColumnHidden(grid->columnOfKey(QStringLiteral("CallLimit"))));
    QCOMPARE(grid->model()->headerData(grid->columnOfKey(QStringLiteral("CallLimit")), Qt::Horizontal).toString(),
             QStringLiteral("通\n话\n限\n时"));

    // A hidden column the operator showed is hidden again when the page is opened again.
    const int subst = grid->columnOfKey(QStringLiteral("Subst"));
    grid->setColumnHidden(subst, false);
    // setUpColumns hides the listed columns again even after the operator showed one, so opening
    // the page again always restores the hidden set.
    page.setUpColumns();
    QVERIFY(grid->isColumnHidden(subst));

    // Columns are found by key after the operator moved them; none moves into the fixed part.
    const int code = grid->columnOfKey(QStringLiteral("Code"));
    grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(code), 6);
    QCOMPARE(grid->columnOfKey(QStringLiteral("Code")), code);
    QCOMPARE(grid->horizontalHeader()->visualIndex(code), 6);
    // Moving the column to visual 0 is refused, and it stays at visual 6. Logical column 0 keeps
    // the fixed first place.
    grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(code), 0);
    QCOMPARE(grid->horizontalHeader()->visualIndex(code), 6);
    QCOMPARE(grid->horizontalHeader()->logicalIndex(0), 0);
}

// Editing the user text happens in place in the grid rather than through a prompt. The
// 50-character editor trims the blanks around the text, and the result is stored locally for row
// 4's CsInfo. Nothing is sent to the exchange and no prompt appears.
void TestParamsExtDialogs::userTextInPlace()
{
    PageRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    OperatorSession::instance().setCurrent(-1); // no right is needed
    ExtensionsPage page(&rig.family);
    page.resize(900, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    GridView *grid = page.grid();
    const QModelIndex info = grid->model()->index(4, grid->columnOfKey(QStringLiteral("Info")));
    grid->setCurrentIndex(info);
    QTest::keyClick(grid, Qt::Key_Return); // Enter opens the editor of the user text
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    QCOMPARE(editor->maxLength(), 50);
    editor->setText(QStringLiteral("  总统套房 "));
    QTest::keyClick(editor, Qt::Key_Return);
    // QTRY_COMPARE retries until the stored value appears, because it may be written only after
    // the editor's commit has gone through the event loop.
    QTRY_COMPARE(FamilyRig::stored(QStringLiteral("InsideExt"), QStringLiteral("CsInfo"), 4), QStringLiteral("总统套房"));
    QCOMPARE(grid->model()->data(info).toString(), QStringLiteral("总统套房"));
    QVERIFY(rig.link.commands.isEmpty());
    QVERIFY(rig.prompter.shown().isEmpty());
}

// Checks the fixed view laid over the grid's first column. It keeps its place when the grid
// scrolls sideways, follows vertical scrolling, and hands clicks and double-clicks to the grid.
void TestParamsExtDialogs::fixedColumnStaysAndForwardsDoubleClicks()
{
    PageRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    // The scripted dialogs answer editCell without opening windows and record which dialogs were
    // asked for in opened.
    ScriptedExtDialogs dialogs;
    ExtensionsPage page(&rig.family);
    page.resize(600, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    GridView *grid = page.grid();
    QTableView *fixed = grid->fixedView();
    QVERIFY(fixed->isVisible());
    QCOMPARE(fixed->width(), grid->columnWidth(0));
    QVERIFY(!fixed->isColumnHidden(0));
    // The fixed view carries the whole model but shows only column 0, and its width matches that
    // column's width in the grid.
    QVERIFY(fixed->isColumnHidden(1));
    QCOMPARE(fixed->horizontalHeader()->height(), 119);

    // Scrolled sideways, the physical numbers stay where they were.
    const QPoint fixedAt = fixed->mapTo(&page, QPoint(0, 0));
    // Scrolling to a far column moves the grid's column 0 off to the left, so its visual rect
    // starts at a negative x. The fixed view stays at the same point of the page.
    grid->scrollTo(grid->model()->index(0, grid->columnOfKey(QStringLiteral("ExtPoleSwitch"))));
    QVERIFY(grid->horizontalScrollBar()->value() > 0);
    QVERIFY(grid->visualRect(grid->model()->index(0, 0)).left() < 0);
    QCOMPARE(fixed->mapTo(&page, QPoint(0, 0)), fixedAt);
    // ... and follow the rows up and down.
    grid->scrollTo(grid->model()->index(100, 5));
    QCOMPARE(fixed->verticalScrollBar()->value(), grid->verticalScrollBar()->value());

    // The cells under the fixed view are the grid's: a click makes them current, a
    // double-click is the grid's double-click.
    QSignalSpy doubleClicks(grid, &QAbstractItemView::doubleClicked);
    // Row 100's physical-number cell sits under the fixed view, so clicks on the fixed view have
    // to reach the grid.
    const QModelIndex phy = grid->model()->index(100, 0);
    const QPoint centre = fixed->visualRect(phy).center();
    QTest::mouseClick(fixed->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(grid->currentIndex(), phy);
    QTest::mouseDClick(fixed->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(doubleClicks.count(), 1);
    QCOMPARE(doubleClicks.first().at(0).toModelIndex(), phy);
    // The double-click reaches the grid's handler, but the physical-number column has no edit, so
    // no prompt appears.
    QVERIFY(rig.prompter.shown().isEmpty()); // the physical number has no edit
    dialogs.chooseAttribute(1);
    // Enter on a Type cell asks for the attribute. The scripted answer 1 goes out as 01 for row
    // 100, whose physical number is 0064 in hex.
    grid->setCurrentIndex(grid->model()->index(100, grid->columnOfKey(QStringLiteral("Type"))));
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(dialogs.opened, QStringList{"attribute"});
    QCOMPARE(rig.link.lastCommand(), QStringLiteral("22*05*0064*01"));
}

QTEST_MAIN(TestParamsExtDialogs)
#include "tst_params_extdialogs.moc"
