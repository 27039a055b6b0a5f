// Deposits and batch runs against viva-sim over loopback TCP: an account batch that writes
// balances leaves the cumulative deposits alone, a batch read of balances clears its marks
// on accounts without deposit mode, a deposit made at the desk for an extension in a call
// is taken (from the deposit dialog and from the extension batch) while one the exchange
// reports by itself during the call is not, and every batch button without a link says so.

#include "E2eRig.h"
#include "ScriptedExtDialogs.h"
#include "ScriptedPrompter.h"

#include "app/AppCore.h"
#include "core/Database.h"
#include "operators/Operators.h"
#include "params/accounts/AccBatch.h"
#include "params/accounts/AccountsPage.h"
#include "params/batch/BatchWindow.h"
#include "params/extensions/ExtBatch.h"
#include "params/extensions/ExtCodec.h"
#include "params/extensions/ExtensionsPage.h"
#include "params/routing/RoutingPage.h"
#include "params/trunks/TrunksPage.h"

#include <QApplication>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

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
        if (!core)
            return false;
        OperatorSession::instance().setCurrent(0);
        core->batch().setInterval(5);
        return QTest::qWaitFor([this] { return core->link().isLinkUp() && !sim.exchange().isHeld(); }, 15000);
    }
    // Runs a batch to its end and waits until every answer is in.
    bool finish()
    {
        return QTest::qWaitFor([this] { return !core->batch().isRunning() && core->batch().counts().settled; }, 20000);
    }
};

int accountBox(const QString &caption)
{
    for (int k = 0; k < AccBatch::BoxCount; ++k) {
        if (QString::fromUtf16(AccBatch::box(k).caption) == caption)
            return k;
    }
    return -1;
}

int depositLogs(const QString &like)
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT count(*) FROM Log WHERE bezh LIKE ?"));
    q.addBindValue(like);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class TestE2eDeposits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void accountBatchBalancesAreNoDeposits();
    void balanceReadClearsMarksWithoutDepositMode();
    void depositDuringACall();
    void batchButtonsWithoutALink();
};

void TestE2eDeposits::accountBatchBalancesAreNoDeposits()
{
    Rig rig;
    QVERIFY(rig.start());
    ScriptedPrompter prompter;
    AccountFamily &family = rig.core->accounts();
    AccountModel &model = *family.model();
    const qint64 balances[] = {50000, 10000, 20000};
    for (int i = 0; i < 3; ++i)
        rig.sim.exchange().generator().setAccountBalance(i, balances[i]);
    family.readAll();
    QTRY_VERIFY_WITH_TIMEOUT(model.record(0).fore == 50000 && model.record(2).fore == 20000, 10000);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(model.record(i).hasDeposit());
        QVERIFY(model.setCumulativeDeposit(i, 100000));
    }

    // Mode 2, "押金余额" = 50 over accounts 0-2.
    AccBatch::Selection s;
    s.mode = AccBatch::Mode::SetData;
    s.first = 0;
    s.last = 2;
    s.boxes[size_t(accountBox(QStringLiteral("押金余额")))] = {true, 0, QStringLiteral("50")};
    const int logs = depositLogs(QStringLiteral("%帐号押金%"));
    QCOMPARE(family.runBatch(s).run.commands.size(), 3);
    QVERIFY(rig.finish());
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rig.sim.exchange().generator().accountBalance(i), 5000);
        QCOMPARE(model.record(i).fore, 5000);
        QCOMPARE(model.record(i).iniFore, 100000); // the balances written are no deposits
    }
    QCOMPARE(depositLogs(QStringLiteral("%帐号押金%")), logs);
    QCOMPARE(rig.core->batch().summaryText(), QStringLiteral("发送 3 条，确认 3 条，未应答 0 条，跳过 0 项"));
}

void TestE2eDeposits::balanceReadClearsMarksWithoutDepositMode()
{
    Rig rig;
    QVERIFY(rig.start());
    ScriptedPrompter prompter;
    AccountFamily &family = rig.core->accounts();
    AccountModel &model = *family.model();
    // Four accounts: the first two in deposit mode, the last two without it, at the exchange
    // and on the PC.
    const int first = vivasim::RecordGenerator::AccountsWithDeposit - 2;
    family.readAll();
    QTRY_VERIFY_WITH_TIMEOUT(model.record(first).hasDeposit() && !model.record(first + 2).hasDeposit(), 10000);
    const qint64 kept = model.record(first + 2).fore;

    AccBatch::Selection s;
    s.mode = AccBatch::Mode::Read;
    s.first = first;
    s.last = first + 3;
    s.boxes[size_t(accountBox(QStringLiteral("押金余额")))].ticked = true;
    QCOMPARE(family.runBatch(s).run.commands.size(), 1);
    for (int i = first; i <= first + 3; ++i)
        QCOMPARE(model.shownText(i, QStringLiteral("Fore")), QStringLiteral("←"));
    QVERIFY(rig.finish());
    // Every account answered, so every mark goes; without deposit mode the value stays.
    for (int i = first; i <= first + 3; ++i)
        QCOMPARE(model.mark(i, Acc::Fore), AccountModel::Mark::None);
    QCOMPARE(model.markCount(AccountModel::Mark::Read), 0);
    QCOMPARE(model.record(first + 2).fore, kept);
    QCOMPARE(rig.core->batch().summaryText(), QStringLiteral("发送 1 条，确认 1 条，未应答 0 条，跳过 0 项"));
}

void TestE2eDeposits::depositDuringACall()
{
    Rig rig;
    QVERIFY(rig.start());
    ScriptedPrompter prompter;
    ScriptedExtDialogs dialogs;
    AppCore &core = *rig.core;
    ExtensionModel &model = *core.extensions().model();
    const int p = 6;
    // Deposit mode on, at the exchange and on the PC.
    core.link().sendCommand(ExtCodec::depositModeCommand(p, true));
    QTRY_VERIFY(model.record(p)[Ext::CreType] != QLatin1String("FF"));
    core.link().sendCommand(ExtCodec::setDepositCommand(p, 10000));
    QTRY_COMPARE(model.record(p)[Ext::Fore], QStringLiteral("100"));
    const QString cumulative = model.record(p)[Ext::IniFore];
    const qint64 c = ExtCodec::centsOf(cumulative).value_or(0);

    // The guest is on the phone.
    model.setBusy(p, true);
    const int logs = depositLogs(QStringLiteral("增加分机押金=>%"));
    const int allLogs = depositLogs(QStringLiteral("%分机押金=>%"));

    // Money taken at the desk during the call: stored, counted and logged.
    dialogs.chooseDeposit(DepositEntry{DepositEntry::Action::Add, QStringLiteral("20")});
    core.extensions().editCell(p, QStringLiteral("Fore"));
    QTRY_COMPARE(model.record(p)[Ext::Fore], QStringLiteral("120"));
    QCOMPARE(rig.sim.exchange().extensions().balance(p), 12000);
    QCOMPARE(model.record(p)[Ext::IniFore], ExtCodec::moneyText(c + 2000));
    QCOMPARE(depositLogs(QStringLiteral("增加分机押金=>%")), logs + 1);

    // A deposit the exchange reports by itself during the call matches nothing sent: dropped.
    const QString index = QStringLiteral("%1").arg(p, 4, 16, QLatin1Char('0')).toUpper();
    rig.sim.exchange().output()->sendLine(QStringLiteral("CC2246") + index + QStringLiteral("00000500")); // add 5.00
    rig.sim.exchange().output()->sendLine(QStringLiteral("CC2245") + index + QStringLiteral("00000200")); // set 2.00
    QTest::qWait(500);
    QCOMPARE(model.record(p)[Ext::Fore], QStringLiteral("120"));
    QCOMPARE(depositLogs(QStringLiteral("%分机押金=>%")), allLogs + 1);

    // The extension batch's "押金余额" during the call is taken too (a balance, no deposit).
    ExtBatch::Selection s;
    s.mode = ExtBatch::Mode::SetData;
    s.first = p;
    s.last = p;
    s.boxes[size_t(ExtBatch::boxOfCode(46))] = {true, 0, QStringLiteral("30")};
    QCOMPARE(core.extensions().runBatch(s).commands.size(), 1);
    QVERIFY(rig.finish());
    QCOMPARE(rig.sim.exchange().extensions().balance(p), 3000);
    QCOMPARE(model.record(p)[Ext::Fore], QStringLiteral("30"));
    QCOMPARE(model.record(p)[Ext::IniFore], ExtCodec::moneyText(c + 2000));
    QCOMPARE(core.batch().summaryText(), QStringLiteral("发送 1 条，确认 1 条，未应答 0 条，跳过 0 项"));
}

void TestE2eDeposits::batchButtonsWithoutALink()
{
    Rig rig;
    QVERIFY(rig.start());
    ScriptedPrompter prompter;
    AppCore &core = *rig.core;
    ExtensionsPage extensions(&core.extensions());
    AccountsPage accounts(&core.accounts());
    TrunksPage trunks(&core.trunks());
    TrunkGroupPage groups(&core.routing());
    const QList<QPushButton *> buttons{extensions.findChild<QPushButton *>(QStringLiteral("ButtonExtSetAll")),
                                       accounts.findChild<QPushButton *>(QStringLiteral("ButtonAccSetAll")),
                                       trunks.findChild<QPushButton *>(QStringLiteral("Button2")),
                                       groups.findChild<QPushButton *>(QStringLiteral("Button3"))};
    for (QPushButton *button : buttons)
        QVERIFY(button);

    rig.sim.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!core.link().isLinkUp(), 10000);
    prompter.clear();
    for (QPushButton *button : buttons)
        button->click();
    QCOMPARE(prompter.texts(), QStringList(4, QStringLiteral("与交换机的连接已断开，不能进行批处理")));
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<BatchWindow *>(w) || !w->isVisible(), qPrintable(w->objectName()));
    QVERIFY(!core.batch().isRunning());
}

QTEST_MAIN(TestE2eDeposits)
#include "tst_e2e_deposits.moc"
