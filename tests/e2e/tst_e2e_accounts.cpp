// Account parameters against viva-sim over loopback TCP: "参数提取" leaves AcCount equal to
// the exchange, an edit changes the copies only on the exchange's answer, a call record
// charged to an account moves its balance cell, and all of it again after the link drops.

#include "E2eRig.h"
#include "ScriptedPrompter.h"

#include "app/AppCore.h"
#include "core/Database.h"
#include "operators/Operators.h"
#include "params/CellMarks.h"
#include "params/accounts/AccountsPage.h"
#include "params/accounts/TfrmUAccParaEditSetBatch.h"

#include <QCheckBox>
#include <QLineEdit>

#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

namespace {

// The AcCount columns of the sub-codes the exchange holds, as the program stores them from
// the exchange's values.
struct Column
{
    int subCode;
    // The AcCount column the program stores that sub-code in.
    const char *name;
};
// Sub-codes 9 and 11 have no entry, so they are never compared.
const Column kColumns[] = {
    {1, "CsOnOff"}, {2, "CsLevelA"}, {3, "CsLevelB"}, {4, "CsRoam"}, {5, "CsKeep"}, {6, "CsPass"},
    {7, "CsForeMode"}, {8, "CsDept"}, {10, "CsFore"}, {12, "CsLoc"}, {13, "CsSpe"}, {14, "CsTRT"},
};

// The exchange's value as the program stores it.
QString asStored(int subCode, const QString &value)
{
    bool ok = false;
    switch (subCode) {
    // Only the second character matters: "1" there stores as 1, anything else as 0.
    case 1: return value.mid(1, 1) == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
    // Hex on the exchange, decimal in the table: "2D" stores as "45".
    case 2: case 3: case 8: case 14: return QString::number(value.toInt(&ok, 16));
    // A signed amount: "01" in front means negative, the next four hex digits are the whole part
    // and the last two the hundredths, which are dropped when zero. "00019005" gives 400 and 5, so
    // "400.05"; "01000A00" gives "-10".
    case 10: {
        const int whole = value.mid(2, 4).toInt(&ok, 16);
        const int cents = value.mid(6, 2).toInt(&ok, 16);
        return (value.startsWith(QLatin1String("01")) ? QStringLiteral("-") : QString()) + QString::number(whole)
               + (cents ? QStringLiteral(".%1").arg(cents, 2, 10, QLatin1Char('0')) : QString());
    }
    // Every other sub-code is stored as the exchange's text unchanged.
    default: return value;
    }
}

QString storedColumn(const char *column, int index)
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT %1 FROM AcCount WHERE CsIndex = ?").arg(QLatin1String(column)));
    q.addBindValue(index);
    return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

// Accounts and columns whose table copy differs from the exchange.
QStringList mismatches(vivasim::SimExchange &sim, int accounts)
{
    QStringList out;
    QSqlQuery q(Db::switchDb());
    QStringList names;
    for (const Column &c : kColumns)
        names << QLatin1String(c.name);
    // All compared columns come from one query in kColumns order, so the value of entry k is at
    // position k + 1, after CsIndex.
    if (!q.exec(QStringLiteral("SELECT CsIndex, %1 FROM AcCount ORDER BY CsIndex").arg(names.join(','))))
        return {QStringLiteral("<query failed>")};
    // Rows are sorted by index, so the loop stops at the first index at or beyond accounts and
    // ignores the rest.
    while (q.next() && q.value(0).toInt() < accounts) {
        const int i = q.value(0).toInt();
        for (int k = 0; k < int(std::size(kColumns)); ++k) {
            const QString expected = asStored(kColumns[k].subCode, sim.accounts().value(i, kColumns[k].subCode));
            if (q.value(k + 1).toString() != expected)
                out << QStringLiteral("%1 %2: %3 / %4").arg(i).arg(kColumns[k].name, q.value(k + 1).toString(), expected);
        }
    }
    return out;
}

// -1 when the count of Log rows cannot be read.
int logRows()
{
    QSqlQuery q(Db::switchDb());
    return q.exec(QStringLiteral("SELECT count(*) FROM Log")) && q.next() ? q.value(0).toInt() : -1;
}

// start() also makes operator 0 current and waits up to 5 s for the link, so every test begins on
// a live link and false means either step failed.
struct Rig
{
    SimInProcess sim;
    ProgramFolder folder;
    std::unique_ptr<AppCore> core;

    bool start(bool fast = false)
    {
        if (!sim.start())
            return false;
        folder.useTcp(sim.port());
        core = startProgram(folder, fast);
        if (!core)
            return false;
        OperatorSession::instance().setCurrent(0);
        return QTest::qWaitFor([this] { return core->link().isLinkUp(); }, 5000);
    }
    AccountFamily &accounts() { return core->accounts(); }
};

} // namespace

class TestE2eAccounts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readAllLeavesTheTableEqualToTheExchange();
    void editChangesCopiesOnlyOnTheAnswer();
    void depositsAndRecordsMoveTheBalance();
    void batchReadOfBalances();
    void afterTheLinkDrops();
};

void TestE2eAccounts::readAllLeavesTheTableEqualToTheExchange()
{
    Rig rig;
    QVERIFY(rig.start());
    const int n = rig.accounts().model()->accounts();
    QCOMPARE(n, 512);
    QVERIFY(!mismatches(rig.sim.exchange(), n).isEmpty()); // a new folder knows nothing yet

    AccountsPage page(&rig.accounts());
    page.findChild<QPushButton *>(QStringLiteral("ButtonAccRead"))->click();
    // The read goes out as CC30FFFF; then up to 15 s are allowed for all 512 accounts to match.
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.received().contains(QStringLiteral("CC30FFFF")), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(mismatches(rig.sim.exchange(), n), QStringList(), 15000);
    // The grid shows what the table holds.
    const AccountModel &m = *rig.accounts().model();
    QCOMPARE(m.shownText(0, QStringLiteral("Fore")), QStringLiteral("100.00"));
    QCOMPARE(m.shownText(5, QStringLiteral("Roam")), QStringLiteral("组内漫游(3)"));
    QCOMPARE(m.shownText(6, QStringLiteral("Roam")), QStringLiteral("8003"));
    QCOMPARE(m.shownText(20, QStringLiteral("ForeMode")), QStringLiteral("非押金"));
    // A read is not a payment: the cumulative deposits stay, nothing is logged for them.
    QCOMPARE(storedColumn("CsIniFore", 0), QStringLiteral("0"));
}

void TestE2eAccounts::editChangesCopiesOnlyOnTheAnswer()
{
    Rig rig;
    QVERIFY(rig.start());
    ScriptedPrompter prompter;
    AccountModel &m = *rig.accounts().model();
    QSignalSpy changed(&m, &AccountModel::recordChanged);

    prompter.type(QStringLiteral("45"));
    rig.accounts().editCell(3, QStringLiteral("Keep"));
    // Sent, but nothing changes before the exchange answers: the cell shows the value went.
    QCOMPARE(storedColumn("CsKeep", 3), QStringLiteral("FF"));
    QCOMPARE(m.shownText(3, QStringLiteral("Keep")), CellMarks::batchSent());
    QCOMPARE(m.record(3).keep, 255);
    QCOMPARE(changed.count(), 0);
    // 45 goes out as hex 2D; the table keeps the exchange's hex text for Keep, while the grid
    // shows 45.
    QTRY_COMPARE_WITH_TIMEOUT(storedColumn("CsKeep", 3), QStringLiteral("2D"), 5000);
    // CC32, then 05, the Keep sub-code, then account 0003, then the value 2D.
    QVERIFY(rig.sim.received().contains(QStringLiteral("CC320500032D")));
    QCOMPARE(m.shownText(3, QStringLiteral("Keep")), QStringLiteral("45"));
    QCOMPARE(rig.sim.exchange().accounts().value(3, 5), QStringLiteral("2D"));
    QCOMPARE(prompter.unusedAnswers(), 0);
}

void TestE2eAccounts::depositsAndRecordsMoveTheBalance()
{
    Rig rig;
    QVERIFY(rig.start());
    ScriptedPrompter prompter;
    AccountFamily &family = rig.accounts();
    // A full read first makes every account agree, so later changes come only from the deposit and
    // the record.
    family.readAll();
    QTRY_COMPARE_WITH_TIMEOUT(mismatches(rig.sim.exchange(), 512), QStringList(), 15000);
    QCOMPARE(storedColumn("CsFore", 3), QStringLiteral("400"));

    // A deposit set through the dialog: the exchange's answer is a payment.
    family.setDepositAsker([](const QString &) { return DepositEntry{DepositEntry::Action::Set, QStringLiteral("412.05")}; });
    const int logs = logRows();
    family.editCell(3, QStringLiteral("Fore"));
    QVERIFY(prompter.shown().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(storedColumn("CsFore", 3), QStringLiteral("412.05"), 5000);
    QCOMPARE(storedColumn("CsIniFore", 3), QStringLiteral("12.05"));
    QCOMPARE(logRows(), logs + 1);
    QCOMPARE(rig.sim.exchange().generator().accountBalance(3), 41205);

    // A call charged to account 3: the record's balance moves its Fore cell.
    QString record = rig.sim.distinctRecords(1).first();
    record.replace(26, 2, QStringLiteral("01"));
    record.replace(28, 4, QStringLiteral("0003"));
    // The balance uses the same layout as sub-code 10: 00 positive, 0199 gives 409 and 2D gives
    // 45, so 409.45.
    record.replace(74, 8, QStringLiteral("0001992D")); // 409.45
    const AccountModel &m = *family.model();
    const int fore = AccGrid::columnOfKey(QStringLiteral("Fore"));
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    rig.sim.exchange().addRecords({record});
    QTRY_COMPARE_WITH_TIMEOUT(m.shownText(3, QStringLiteral("Fore")), QStringLiteral("409.45"), 5000);
    QCOMPARE(storedColumn("CsFore", 3), QStringLiteral("409.45"));
    // A call moves the balance only; the cumulative deposit stays 12.05.
    QCOMPARE(storedColumn("CsIniFore", 3), QStringLiteral("12.05"));
    bool sawCell = false;
    // Any dataChanged range covering row 3 and the Fore column counts, since a signal may cover
    // more than that one cell.
    for (const QList<QVariant> &args : changed) {
        const QModelIndex a = args.at(0).toModelIndex(), b = args.at(1).toModelIndex();
        sawCell = sawCell || (a.row() <= 3 && b.row() >= 3 && a.column() <= fore && b.column() >= fore);
    }
    QVERIFY(sawCell);
}

void TestE2eAccounts::batchReadOfBalances()
{
    Rig rig;
    QVERIFY(rig.start());
    ScriptedPrompter prompter;
    AccountFamily &family = rig.accounts();
    family.readAll();
    QTRY_COMPARE_WITH_TIMEOUT(mismatches(rig.sim.exchange(), 512), QStringList(), 15000);
    // Calls have moved the exchange's balances since.
    for (int i = 0; i < 4; ++i)
        rig.sim.exchange().generator().setAccountBalance(i, 5000 + i);
    const int logs = logRows();

    AccountsPage page(&family);
    page.findChild<QPushButton *>(QStringLiteral("ButtonAccSetAll"))->click();
    TfrmUAccParaEditSetBatch *w = page.batchWindow();
    QVERIFY(w && w->isVisible());
    w->findChild<QCheckBox *>(QStringLiteral("CheckBox10"))->setChecked(true); // 押金余额
    w->beginEdit()->setText(QStringLiteral("0"));
    w->lastEdit()->setText(QStringLiteral("3"));
    w->findChild<QPushButton *>(QStringLiteral("BitBtn_ok"))->click();
    // Checked right after the click, before any events run, so the run must already be reading
    // when click() returns.
    QCOMPARE(rig.core->batch().state(), BatchState::AccountsReading);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.core->batch().isRunning(), 10000);
    // One line reads sub-code 10 for accounts 0000 to 0003.
    QVERIFY(rig.sim.received().contains(QStringLiteral("CC301000000003")));
    QVERIFY(rig.sim.received().contains(QStringLiteral("CC0400")));
    // The window sums the run up until it is closed.
    QVERIFY(w->isVisible() && w->showsSummary());
    w->closeButton()->click();
    QVERIFY(!w->isVisible());

    // The balances are the exchange's; the cumulative deposits are untouched, and the log
    // holds the run's summary and no deposit.
    for (int i = 0; i < 4; ++i) {
        // 5000 hundredths is stored as "50", not "50.00"; 5001 to 5003 stay "50.01" to "50.03".
        QCOMPARE(storedColumn("CsFore", i), QStringLiteral("50.0%1").arg(i).replace(QStringLiteral("50.00"), QStringLiteral("50")));
        QCOMPARE(storedColumn("CsIniFore", i), QStringLiteral("0"));
    }
    QCOMPARE(family.model()->shownText(3, QStringLiteral("Fore")), QStringLiteral("50.03"));
    QCOMPARE(logRows(), logs + 1);
    QSqlQuery last(Db::switchDb());
    QVERIFY(last.exec(QStringLiteral("SELECT bezh FROM Log ORDER BY rowid DESC LIMIT 1")) && last.next());
    QCOMPARE(last.value(0).toString(), QStringLiteral("帐号参数批处理：发送 1 条，确认 1 条，未应答 0 条，跳过 0 项"));
    QVERIFY(prompter.shown().isEmpty());
}

void TestE2eAccounts::afterTheLinkDrops()
{
    Rig rig;
    QVERIFY(rig.start(true));
    ScriptedPrompter prompter;
    AccountFamily &family = rig.accounts();

    // Stopping drops the client; with the short intervals the program must see the link down
    // within 5 s.
    rig.sim.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.core->link().isLinkUp(), 5000);
    const int received = int(rig.sim.received().size());
    prompter.type(QStringLiteral("45"));
    family.editCell(3, QStringLiteral("Keep"));
    family.readAll();
    // The answer left over shows the edit asked nothing while the link was down.
    QCOMPARE(prompter.unusedAnswers(), 1); // nothing was asked
    prompter.clear();

    // Back again: the edit goes and its answer is stored.
    QVERIFY(rig.sim.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 15000);
    // Nothing attempted during the outage is sent once the link is back: no CC32 line appears
    // after the count taken at the stop.
    QCOMPARE(rig.sim.received().mid(received).filter(QStringLiteral("CC32")), QStringList());
    family.editCell(3, QStringLiteral("Keep"));
    QTRY_COMPARE_WITH_TIMEOUT(storedColumn("CsKeep", 3), QStringLiteral("2D"), 5000);
    QCOMPARE(rig.accounts().model()->shownText(3, QStringLiteral("Keep")), QStringLiteral("45"));
}

QTEST_MAIN(TestE2eAccounts)
#include "tst_e2e_accounts.moc"
