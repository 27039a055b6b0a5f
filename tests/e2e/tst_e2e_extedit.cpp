// Extension editing against viva-sim over loopback TCP, with the program's windows: the
// attribute dialog on the extension page, the quick wake-up setting of the main window's
// menu, and both again after the link has dropped and come back; the deposit mode and the
// balance through the shared deposit dialog.

#include "E2eRig.h"
#include "NavigationDriver.h"
#include "ScriptedPrompter.h"

#include "app/AppCore.h"
#include "core/GridView.h"
#include "operators/Operators.h"
#include "core/TextHelpers.h"
#include "params/TfrmUMirapara.h"
#include "params/TFormEditCre.h"
#include "params/extensions/ExtEditDialog.h"
#include "params/extensions/ExtensionsPage.h"
#include "params/extensions/TFormEditAttr.h"
#include "ui/TfrmUmain.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTimer>

namespace {

struct Rig
{
    SimInProcess sim;
    ProgramFolder folder;
    std::unique_ptr<AppCore> core;

    bool start()
    {
        if (!sim.start())
            return false;
        folder.useTcp(sim.port());
        core = startProgram(folder, true);
        return core != nullptr;
    }
};

// Presses "关闭" in the attribute dialog as soon as it shows.
void pressClosedWhenAsked()
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<TFormEditAttr *>(w); d && d->isVisible()) {
                timer->stop();
                timer->deleteLater();
                d->valueButton(4)->click();
                return;
            }
        }
    });
    timer->start();
}

// Types amount into the deposit dialog and presses "增加押金 &A" as soon as it shows; the text
// it opened with lands in opened.
void addDepositWhenAsked(const QString &amount, QString *opened)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, amount, opened] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<TFormEditCre *>(w); d && d->isVisible()) {
                timer->stop();
                timer->deleteLater();
                *opened = d->editCre()->text();
                d->editCre()->setText(amount);
                d->addButton()->click();
                return;
            }
        }
    });
    timer->start();
}

} // namespace

class TestE2eExtEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ExtEditDialog::install(); }
    void cleanupTestCase() { ExtDialogs::install(nullptr); }
    void attributeClosedOnThePage();
    void quickWakeUpFromTheMenu();
    void depositThroughTheDialog();
};

void TestE2eExtEdit::attributeClosedOnThePage()
{
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    OperatorSession::instance().setCurrent(0);
    ExtensionsPage page(&rig.core->extensions());
    page.resize(900, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    GridView *grid = page.grid();
    const QModelIndex type = grid->model()->index(3, grid->columnOfKey(QStringLiteral("Type")));
    QCOMPARE(type.data().toString(), QStringLiteral("普通分机"));

    pressClosedWhenAsked();
    grid->setCurrentIndex(type);
    QTest::keyClick(grid, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.received().contains(QStringLiteral("CC2205000304")), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(type.data().toString(), QStringLiteral("关闭"), 5000);
    QCOMPARE(type.data(ExtensionModel::TextColorRole).toString(), QStringLiteral("#C0C0C0"));
    QCOMPARE(insideExt(3, QStringLiteral("CsType")), QStringLiteral("4"));
    QCOMPARE(rig.sim.exchange().extensions().value(3, 5), QStringLiteral("04"));

    // The link drops and comes back: the next edit goes through as before.
    rig.sim.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.core->link().isLinkUp(), 5000);
    QVERIFY(rig.sim.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 10000);
    ScriptedPrompter prompter;
    prompter.type(QStringLiteral("5"));
    rig.core->extensions().editCell(3, QStringLiteral("GradeA"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.core->extensions().model()->record(3)[Ext::GradeA], QStringLiteral("5"), 5000);
    QCOMPARE(rig.sim.exchange().extensions().value(3, 3), QStringLiteral("05"));
}

void TestE2eExtEdit::quickWakeUpFromTheMenu()
{
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    OperatorSession::instance().setCurrent(0);
    ScriptedPrompter prompter;
    TfrmUmain window(*rig.core);
    window.show();
    auto *wake = window.findChild<QAction *>(QStringLiteral("N321311"));
    auto *grade = window.findChild<QAction *>(QStringLiteral("N1231"));
    QVERIFY(wake && grade);
    QCOMPARE(wake->text(), QStringLiteral("叫醒服务"));
    QCOMPARE(grade->text(), QStringLiteral("分机等级"));
    auto *flash = window.findChild<QToolButton *>(QStringLiteral("ButtonFlash"));
    QVERIFY(flash && flash->menu()->actions().contains(wake) && flash->menu()->actions().contains(grade));

    prompter.type(QStringLiteral("8004-0630"));
    wake->trigger();
    QCOMPARE(prompter.shown().first().caption, QStringLiteral("分机叫醒快速设定"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.sim.exchange().extensions().value(3, 18), QStringLiteral("061E01"), 5000);
    ExtensionModel *model = rig.core->extensions().model();
    QTRY_COMPARE_WITH_TIMEOUT(model->shownText(3, QStringLiteral("WakeTime")), QStringLiteral("06:30"), 5000);
    QCOMPARE(model->shownText(3, QStringLiteral("WakeType")), QStringLiteral("1"));
    QCOMPARE(insideExt(3, QStringLiteral("CsWakeTime")), QStringLiteral("061E"));
    // The extension page opened by the main window shows it too, its grid set up again.
    auto *page = qobject_cast<ExtensionsPage *>(window.parameterWindow()->page(0));
    QVERIFY(page);
    QVERIFY(NavigationDriver::click(&window, QStringLiteral("fclblist_Mirapara"), QStringLiteral("分机参数")));
    QCOMPARE(page->grid()->horizontalHeader()->height(), 119);
    QCOMPARE(page->grid()->model()->data(page->grid()->model()->index(3, page->grid()->columnOfKey(QStringLiteral("WakeTime"))))
                 .toString(),
             QStringLiteral("06:30"));

    // A grade for an extension the exchange does not know.
    prompter.type(QStringLiteral("9999-3"));
    grade->trigger();
    QCOMPARE(prompter.lastText(), QStringLiteral("分机号码输入错误！"));

    // After the link came back, the quick grade reaches the exchange.
    rig.sim.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.core->link().isLinkUp(), 5000);
    QVERIFY(rig.sim.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 10000);
    prompter.type(QStringLiteral("8004-2"));
    grade->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(rig.sim.exchange().extensions().value(3, 3), QStringLiteral("02"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(model->record(3)[Ext::GradeA], QStringLiteral("2"), 5000);
}

void TestE2eExtEdit::depositThroughTheDialog()
{
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    OperatorSession::instance().setCurrent(0);
    auto &family = rig.core->extensions();
    ExtensionModel *model = family.model();
    ScriptedPrompter prompter;
    rig.sim.exchange().extensions().setBalance(3, 4000);
    QVERIFY(rig.sim.exchange().extensions().hasDeposit(3));
    // The PC reads the exchange's extensions to start from the same copy.
    family.readAll();
    QTRY_COMPARE_WITH_TIMEOUT(model->record(3)[Ext::Fore], QStringLiteral("40"), 5000);
    QCOMPARE(int(ExtEdit::dialogFor(QStringLiteral("Fore"), model->record(3))), int(ExtEdit::Dialog::Deposit));

    // Deposit mode off after the question: mode and balance cleared in the exchange.
    prompter.answer(true);
    const qsizetype before = rig.sim.received().size();
    family.editCell(3, QStringLiteral("CreType"));
    QCOMPARE(prompter.shown().size(), 1);
    QCOMPARE(prompter.shown().first().text, QStringLiteral("取消押金方式将清除押金余额和初始押金！确认？"));
    QTRY_COMPARE_WITH_TIMEOUT(int(ExtEdit::dialogFor(QStringLiteral("Fore"), model->record(3))),
                              int(ExtEdit::Dialog::None), 5000);
    QCOMPARE(rig.sim.exchange().extensions().balance(3), qint64(0));
    QTRY_COMPARE_WITH_TIMEOUT(rig.sim.received().mid(before).filter(QStringLiteral("CC224")),
                              (QStringList{QStringLiteral("CC22430003FF"), QStringLiteral("CC2245000300000000")}),
                              5000);

    // On again (no question while it is off), then 12.50 added in the dialog.
    family.editCell(3, QStringLiteral("CreType"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.exchange().extensions().hasDeposit(3), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(int(ExtEdit::dialogFor(QStringLiteral("Fore"), model->record(3))),
                              int(ExtEdit::Dialog::Deposit), 5000);
    QString opened;
    addDepositWhenAsked(QStringLiteral("12.5"), &opened);
    family.editCell(3, QStringLiteral("Fore"));
    QCOMPARE(opened, QStringLiteral("0.00"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.sim.exchange().extensions().balance(3), qint64(1250), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(model->record(3)[Ext::Fore], QStringLiteral("12.5"), 5000);
    QCOMPARE(insideExt(3, QStringLiteral("CsFore")), QStringLiteral("12.5"));

    // Adding 990 would leave 1002.50: refused on the PC, the exchange keeps 12.50.
    addDepositWhenAsked(QStringLiteral("990"), &opened);
    family.editCell(3, QStringLiteral("Fore"));
    QCOMPARE(opened, QStringLiteral("12.50"));
    QCOMPARE(prompter.lastText(), QStringLiteral("押金金额不能低于或超过999，请重新输入！"));
    QCOMPARE(rig.sim.exchange().extensions().balance(3), qint64(1250));
}

QTEST_MAIN(TestE2eExtEdit)
#include "tst_e2e_extedit.moc"
