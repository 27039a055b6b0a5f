// The outer window, the exit question, the single-instance guard and the input dialog.

#include "ScriptedPrompter.h"
#include "app/AppCore.h"
#include "app/SingleInstance.h"
#include "core/Database.h"
#include "core/LoginFlow.h"
#include "core/Operators.h"
#include "core/TfrmUMiraRight.h"
#include "params/TfrmUMirapara.h"
#include "ui/InputDialog.h"
#include "ui/TfrmUmain.h"

#include <QDir>
#include <QFile>
#include <QAction>
#include <QMenu>
#include <QLabel>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// Tests drive a TfrmUmain window built on an AppCore started in a fresh temporary home, with a
// ScriptedPrompter answering the window's questions and recording their text and caption. Each
// window test repeats the same start: set options.home, require initMain to report
// StartupFailure::None, then build and show the window. Operator rights are changed through
// LoginAs, ReturnToDefaultLogin and OperatorSession before the gated pages are opened. The
// SingleInstance tests need no window and compare claims on folders, and the note-wrapping test
// calls InputDialog::wrapNote directly.
class TestShell : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void exitQuestion();
    void storeFailureShownUntilAStoreSucceeds();
    void operatorChangeReturnsToOverview_data();
    void operatorChangeReturnsToOverview();
    void secondCopyBringsTheFirstForward();
    void folderCreatedAfterTheGuard();
    void noteWrapping_data();
    void noteWrapping();
    void parameterMenus_data();
    void parameterMenus();
};

void TestShell::exitQuestion()
{
    QTemporaryDir dir;
    AppOptions options;
    options.home = dir.path();
    AppCore core(options);
    // The window is only built on a core whose start succeeded, so a failed start ends the test
    // here, before any close or database check.
    QCOMPARE(int(core.initMain()), int(StartupFailure::None));

    ScriptedPrompter prompter;
    TfrmUmain window(core);
    window.show();
    QVERIFY(window.findChild<QLabel *>(QStringLiteral("Panel4")));

    // The scripted answer is No, so close() must return false, the window stays shown and the
    // databases stay open.
    prompter.answer(false);
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QCOMPARE(prompter.lastText(), QStringLiteral("确认要中止当前操作，退出系统？"));
    QCOMPARE(prompter.shown().last().caption, QStringLiteral("Kelvan"));
    QVERIFY(Db::switchDb().isOpen()); // nothing was shut down

    // With Yes the same close() succeeds, and both the switch and bill databases are found closed
    // afterwards.
    prompter.answer(true);
    QVERIFY(window.close());
    QVERIFY(!Db::switchDb().isOpen());
    QVERIFY(!Db::billDb().isOpen());
}

void TestShell::storeFailureShownUntilAStoreSucceeds()
{
    QTemporaryDir dir;
    AppOptions options;
    options.home = dir.path();
    AppCore core(options);
    QCOMPARE(int(core.initMain()), int(StartupFailure::None));
    TfrmUmain window(core);
    window.show();
    QLabel *panel = window.findChild<QLabel *>(QStringLiteral("PanelStore"));
    QVERIFY(panel);
    QVERIFY(!panel->isVisible());

    // BadBill refuses rows: a record of the wrong length cannot be stored.
    QSqlQuery q(Db::billDb());
    // The trigger aborts every insert into BadBill, so the first storeRecord reports committed as
    // false and the failure panel appears.
    QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON BadBill BEGIN SELECT RAISE(ABORT, 'full'); END")));
    bool reported = false, committed = true;
    // The result arrives through the callback, so reported is cleared before each call and
    // QTRY_VERIFY polls until the callback has run.
    const auto store = [&] {
        reported = false;
        core.intake().storeRecord(QStringLiteral("01"), QStringLiteral("short"), [&](bool c) {
            reported = true;
            committed = c;
        });
        QTRY_VERIFY(reported);
    };
    store();
    QVERIFY(!committed);
    // The panel stays visible with this text until a later store commits.
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->text(), QStringLiteral("话单保存失败：话单库无法写入，话单暂不确认，由交换机重发"));

    QVERIFY(q.exec(QStringLiteral("DROP TRIGGER refuse")));
    // With the trigger dropped, the same record is stored, and this one success is enough to hide
    // the panel again.
    store();
    QVERIFY(committed);
    QVERIFY(!panel->isVisible());
}

void TestShell::operatorChangeReturnsToOverview_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("login as the operator") << false;
    QTest::newRow("double click back to the default operator") << true;
}

void TestShell::operatorChangeReturnsToOverview()
{
    QFETCH(bool, doubleClick);
    QTemporaryDir dir;
    AppOptions options;
    options.home = dir.path();
    AppCore core(options);
    QCOMPARE(int(core.initMain()), int(StartupFailure::None));
    ScriptedPrompter prompter;
    TfrmUmain window(core);
    window.show();

    // The administrator opens the operation log, which the default operator may not.
    LoginAs(1);
    // Operator 1 may open the log page, so the operators window is shown before the operator
    // changes.
    window.openOperatorsPage(TfrmUMiraRight::LogPage, 58);
    QVERIFY(window.operatorsWindow()->isVisible());

    if (doubleClick)
        ReturnToDefaultLogin();
    else
        LoginAs(2);
    // Both rows, a new login and the double click back, must leave the panel showing the default
    // operator and close the operators window.
    QCOMPARE(window.operatorPanel()->text(), QStringLiteral("操作员"));
    QVERIFY(!window.operatorsWindow()->isVisible());

    // Opening it again goes through the gate.
    window.openOperatorsPage(TfrmUMiraRight::LogPage, 58);
    // Only this second open is refused, so the prompter holds exactly one text: the first open
    // passed the gate without a prompt.
    QVERIFY(!window.operatorsWindow()->isVisible());
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("没有本功能的操作权限")});
}

void TestShell::secondCopyBringsTheFirstForward()
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QVERIFY(first.claim());
    QSignalSpy raised(&first, &SingleInstance::activationRequested);

    SingleInstance second(dir.path());
    QVERIFY(!second.claim());
    // The second claim fails and the first copy receives activationRequested within 2000 ms.
    QVERIFY(raised.wait(2000));

    QTemporaryDir other;
    SingleInstance elsewhere(other.path());
    // Claims are per folder, so a separate temporary folder can be claimed while the first claim
    // is still held.
    QVERIFY2(elsewhere.claim(), "another program folder runs its own copy");
}

void TestShell::folderCreatedAfterTheGuard()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/real")));
    // The link points at real, so /link/home and /real/home name one folder by two paths.
    QVERIFY(QFile::link(dir.path() + QStringLiteral("/real"), dir.path() + QStringLiteral("/link")));

    // The first copy is started for a folder that does not exist yet; the program creates it.
    SingleInstance first(dir.path() + QStringLiteral("/link/home"));
    QVERIFY(first.claim());
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/real/home")));

    // A second copy for the same folder, now existing and named without the link.
    SingleInstance second(dir.path() + QStringLiteral("/real/home"));
    // A claim made through the link, before the folder existed, still blocks the same folder
    // reached by its real path.
    QVERIFY2(!second.claim(), "the same program folder");

    // Another folder that does not exist yet is another program folder.
    SingleInstance other(dir.path() + QStringLiteral("/elsewhere"));
    QVERIFY2(other.claim(), "another program folder runs its own copy");
}

void TestShell::noteWrapping_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QStringList>("lines");
    // 42 characters is the width checked: 42 stay on one line, and a 43rd goes to a new line.
    const QString fortyTwo(42, QLatin1Char('x'));
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("short") << QStringLiteral("修改后务必重启或校验！") << QStringList{"修改后务必重启或校验！"};
    QTest::newRow("exactly 42") << fortyTwo << QStringList{fortyTwo};
    QTest::newRow("43 wraps") << fortyTwo + QLatin1Char('y') << QStringList{fortyTwo, "y"};
    // Both \n and \r\n end a line, and the \r leaves no empty entry behind.
    QTest::newRow("line breaks end lines") << QStringLiteral("a\nb\r\nc") << QStringList{"a", "b", "c"};
}

void TestShell::noteWrapping()
{
    QFETCH(QString, note);
    QFETCH(QStringList, lines);
    QCOMPARE(InputDialog::wrapNote(note), lines);
    // 30 × 42 = 1260 characters would fill 30 full lines, yet the result has 20 entries, so long
    // notes are limited to 20 lines.
    QCOMPARE(InputDialog::wrapNote(QString(30 * 42, QLatin1Char('z'))).size(), 20);
}

void TestShell::parameterMenus_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("pageName");
    // Each row pairs the action's object name, its menu text, the page index it opens and that
    // page's object name.
    QTest::newRow("accounts") << "actionAccounts" << "帐号参数" << 1 << "TabAcc";
    QTest::newRow("prefixes") << "actionPrefixes" << "字头参数" << 4 << "TabNumber";
    QTest::newRow("night service") << "actionNightService" << "夜服时段" << 6 << "TabAutoTime";
    QTest::newRow("virtual routes") << "actionVirtualRoutes" << "虚拟路由" << 8 << "TabSheet3";
}

void TestShell::parameterMenus()
{
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(int, page);
    QFETCH(QString, pageName);
    QTemporaryDir dir;
    AppOptions options;
    options.home = dir.path();
    AppCore core(options);
    QCOMPARE(int(core.initMain()), int(StartupFailure::None));
    ScriptedPrompter prompter;
    TfrmUmain window(core);
    window.show();
    auto *item = window.findChild<QAction *>(action);
    QVERIFY(item);
    QCOMPARE(item->text(), text);
    // The action must be listed in the 主机参数(&P) menu, not just exist as a child of the window.
    QVERIFY(window.menu(QStringLiteral("主机参数(&P)"))->actions().contains(item));

    // Without the page's right the gate refuses and nothing opens.
    OperatorSession::instance().setCurrent(-1);
    item->trigger();
    QVERIFY(!window.parameterWindow()->isVisible());
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("没有本功能的操作权限")});

    // Operator 0 passes the gate, so the same action opens the parameter window on the row's page.
    OperatorSession::instance().setCurrent(0);
    item->trigger();
    QVERIFY(window.parameterWindow()->isVisible());
    QCOMPARE(window.parameterWindow()->currentPage(), page);
    QCOMPARE(window.parameterWindow()->page(page)->objectName(), pageName);
}

// QTEST_MAIN creates the application object that the windows in these tests need.
QTEST_MAIN(TestShell)
#include "test_shell.moc"
