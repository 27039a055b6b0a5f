// The outer window, the exit question, the single-instance guard and the input dialog.

#include "NavigationDriver.h"
#include "ScriptedPrompter.h"
#include "app/AppCore.h"
#include "app/SingleInstance.h"
#include "core/Database.h"
#include "operators/LoginFlow.h"
#include "operators/Operators.h"
#include "operators/TfrmUMiraRight.h"
#include "monitor/TfrmUMiraMonPc.h"
#include "params/TfrmUMirapara.h"
#include "ui/InputDialog.h"
#include "ui/TfrmUOroMain.h"
#include "ui/TfrmUmain.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// Each window test runs initMain on an AppCore with an empty temporary home, then opens a
// TfrmUmain over it, while a ScriptedPrompter records every question and message the window shows
// and gives its scripted answers. The tests cover the exit question, the notice panel that stays
// up until a record is stored again, the return to the monitor overview when the operator changes,
// and the rights check in front of the parameter pages. Without a window they cover the
// SingleInstance guard, which is keyed on the program folder even when that folder is reached
// through a link or does not exist yet, and the wrapping of InputDialog notes.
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
    void parameterNavigation_data();
    void parameterNavigation();
};

void TestShell::exitQuestion()
{
    QTemporaryDir dir;
    AppOptions options;
    options.home = dir.path();
    AppCore core(options);
    QCOMPARE(int(core.initMain()), int(StartupFailure::None));

    ScriptedPrompter prompter;
    TfrmUmain window(core);
    window.show();
    QVERIFY(window.findChild<QLabel *>(QStringLiteral("Panel4")));

    // A "no" answer makes close() return false and leaves the window shown and the switch database
    // open.
    prompter.answer(false);
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QCOMPARE(prompter.lastText(), QStringLiteral("确认要中止当前操作，退出系统？"));
    QCOMPARE(prompter.shown().last().caption, QStringLiteral("Kelvan"));
    QVERIFY(Db::switchDb().isOpen()); // nothing was shut down

    // A "yes" answer closes the window and shuts both the switch and the bill database.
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
    QLabel *panel = window.findChild<QLabel *>(QStringLiteral("PanelNotice"));
    QVERIFY(panel);
    QVERIFY(!panel->isVisible());

    // BadBill refuses rows: a record of the wrong length cannot be stored.
    QSqlQuery q(Db::billDb());
    // The trigger makes every insert into BadBill fail with ABORT, so the store fails in the bill
    // database itself.
    QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON BadBill BEGIN SELECT RAISE(ABORT, 'full'); END")));
    bool reported = false, committed = true;
    // storeRecord reports through its callback rather than by return value, so QTRY_VERIFY keeps
    // the event loop running until the report arrives.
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
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->text(), QStringLiteral("话单保存失败：话单库无法写入，话单暂不确认，由交换机重发"));

    // Once the trigger is dropped, a store commits and the panel hides again. The notice lasts
    // until a later store succeeds.
    QVERIFY(q.exec(QStringLiteral("DROP TRIGGER refuse")));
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
    QVERIFY(NavigationDriver::click(&window, QStringLiteral("Tlist_xtgl"), QStringLiteral("操作记录")));
    QVERIFY(window.operatorsWindow()->isVisible());

    // Both ways of changing the operator must close the operation log, show the monitor window and
    // set panel 1 to "操作员".
    if (doubleClick)
        QTest::mouseDClick(window.mainForm()->panel(1), Qt::LeftButton);
    else
        LoginAs(2);
    QCOMPARE(window.mainForm()->panel(1)->text(), QStringLiteral("操作员"));
    QVERIFY(!window.operatorsWindow()->isVisible());
    QVERIFY(window.monitorWindow()->isVisible());
    QCOMPARE(window.mainForm()->panel(3)->text(), QStringLiteral("综合监控"));

    // Opening it again goes through the gate.
    QVERIFY(NavigationDriver::click(&window, QStringLiteral("Tlist_xtgl"), QStringLiteral("操作记录")));
    QVERIFY(!window.operatorsWindow()->isVisible());
    // The refusal is the only text the prompter saw, so opening the log the first time asked
    // nothing.
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("没有本功能的操作权限")});
}

void TestShell::secondCopyBringsTheFirstForward()
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QCOMPARE(first.claim(), SingleInstance::Claim::Running);
    QSignalSpy raised(&first, &SingleInstance::activationRequested);

    SingleInstance second(dir.path());
    QCOMPARE(second.claim(), SingleInstance::Claim::OtherCopy);
    // The second claim signals the first copy through activationRequested within 2 seconds.
    QVERIFY(raised.wait(2000));

    QTemporaryDir other;
    SingleInstance elsewhere(other.path());
    QVERIFY2(elsewhere.claim() == SingleInstance::Claim::Running, "another program folder runs its own copy");
}

void TestShell::folderCreatedAfterTheGuard()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/real")));
    QVERIFY(QFile::link(dir.path() + QStringLiteral("/real"), dir.path() + QStringLiteral("/link")));

    // The first copy is started for a folder that does not exist yet; the program creates it.
    SingleInstance first(dir.path() + QStringLiteral("/link/home"));
    QCOMPARE(first.claim(), SingleInstance::Claim::Running);
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/real/home")));

    // A second copy for the same folder, now existing and named without the link.
    SingleInstance second(dir.path() + QStringLiteral("/real/home"));
    // The first copy named the folder through the link before the folder existed. Even so, the
    // guard must match this path, which names it through the real directory.
    QVERIFY2(second.claim() == SingleInstance::Claim::OtherCopy, "the same program folder");

    // Another folder that does not exist yet is another program folder.
    SingleInstance other(dir.path() + QStringLiteral("/elsewhere"));
    QVERIFY2(other.claim() == SingleInstance::Claim::Running, "another program folder runs its own copy");
}

void TestShell::noteWrapping_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QStringList>("lines");
    // 42 characters fit on one note line: 42 stay on one line, and 43 split into 42 plus 1.
    const QString fortyTwo(42, QLatin1Char('x'));
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("short") << QStringLiteral("修改后务必重启或校验！") << QStringList{"修改后务必重启或校验！"};
    QTest::newRow("exactly 42") << fortyTwo << QStringList{fortyTwo};
    QTest::newRow("43 wraps") << fortyTwo + QLatin1Char('y') << QStringList{fortyTwo, "y"};
    // Both \n and \r\n end a line.
    QTest::newRow("line breaks end lines") << QStringLiteral("a\nb\r\nc") << QStringList{"a", "b", "c"};
}

void TestShell::noteWrapping()
{
    QFETCH(QString, note);
    QFETCH(QStringList, lines);
    QCOMPARE(InputDialog::wrapNote(note), lines);
    // 30 × 42 = 1260 characters would fill 30 full lines, yet the result stops at 20.
    QCOMPARE(InputDialog::wrapNote(QString(30 * 42, QLatin1Char('z'))).size(), 20);
}

void TestShell::parameterNavigation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("pageName");
    // Each row gives the list text, the index the parameter window must switch to, and that page's
    // object name.
    QTest::newRow("accounts") << "帐号参数" << 1 << "TabAcc";
    QTest::newRow("prefixes") << "字头参数" << 4 << "TabNumber";
    QTest::newRow("night service") << "夜服时段" << 6 << "TabAutoTime";
    QTest::newRow("virtual routes") << "虚拟路由" << 8 << "TabSheet3";
}

void TestShell::parameterNavigation()
{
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
    const QString list = QStringLiteral("fclblist_Mirapara");
    QVERIFY(NavigationDriver::item(&window, list, text));

    // Without the page's right the gate refuses and nothing opens.
    OperatorSession::instance().setCurrent(-1);
    QVERIFY(NavigationDriver::click(&window, list, text));
    QVERIFY(!window.parameterWindow()->isVisible());
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("没有本功能的操作权限")});

    // With current set to 0 the window opens on the row's page, and status panel 3 shows the list
    // text.
    OperatorSession::instance().setCurrent(0);
    QVERIFY(NavigationDriver::click(&window, list, text));
    QVERIFY(window.parameterWindow()->isVisible());
    QCOMPARE(window.parameterWindow()->currentPage(), page);
    QCOMPARE(window.parameterWindow()->page(page)->objectName(), pageName);
    QCOMPARE(window.mainForm()->panel(3)->text(), text);
}

QTEST_MAIN(TestShell)
#include "tst_core_shell.moc"
