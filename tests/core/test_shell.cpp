// The outer window, the exit question, the single-instance guard and the input dialog.

#include "ScriptedPrompter.h"
#include "app/AppCore.h"
#include "app/SingleInstance.h"
#include "core/Database.h"
#include "ui/InputDialog.h"
#include "ui/TfrmUmain.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestShell : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void exitQuestion();
    void secondCopyBringsTheFirstForward();
    void noteWrapping_data();
    void noteWrapping();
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

    prompter.answer(false);
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QCOMPARE(prompter.lastText(), QStringLiteral("确认要中止当前操作，退出系统？"));
    QCOMPARE(prompter.shown().last().caption, QStringLiteral("Kelvan"));
    QVERIFY(Db::switchDb().isOpen()); // nothing was shut down

    prompter.answer(true);
    QVERIFY(window.close());
    QVERIFY(!Db::switchDb().isOpen());
    QVERIFY(!Db::billDb().isOpen());
}

void TestShell::secondCopyBringsTheFirstForward()
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QVERIFY(first.claim());
    QSignalSpy raised(&first, &SingleInstance::activationRequested);

    SingleInstance second(dir.path());
    QVERIFY(!second.claim());
    QVERIFY(raised.wait(2000));

    QTemporaryDir other;
    SingleInstance elsewhere(other.path());
    QVERIFY2(elsewhere.claim(), "another program folder runs its own copy");
}

void TestShell::noteWrapping_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QStringList>("lines");
    const QString fortyTwo(42, QLatin1Char('x'));
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("short") << QStringLiteral("修改后务必重启或校验！") << QStringList{"修改后务必重启或校验！"};
    QTest::newRow("exactly 42") << fortyTwo << QStringList{fortyTwo};
    QTest::newRow("43 wraps") << fortyTwo + QLatin1Char('y') << QStringList{fortyTwo, "y"};
    QTest::newRow("line breaks end lines") << QStringLiteral("a\nb\r\nc") << QStringList{"a", "b", "c"};
}

void TestShell::noteWrapping()
{
    QFETCH(QString, note);
    QFETCH(QStringList, lines);
    QCOMPARE(InputDialog::wrapNote(note), lines);
    QCOMPARE(InputDialog::wrapNote(QString(30 * 42, QLatin1Char('z'))).size(), 20);
}

QTEST_MAIN(TestShell)
#include "test_shell.moc"
