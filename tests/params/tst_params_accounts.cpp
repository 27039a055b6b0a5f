// Account parameters against a real parameter database and the real link: the load rules,
// messages "31" and "32" as the code table cuts them, the deposits and their log rows, the
// edits of the grid, the balance from call records, and the three copies (table row,
// record, grid cell) kept in step; the page, its export and the two dialogs.

#include "FamilyRig.h"
#include "OutputCases.h"
#include "core/Database.h"
#include "core/GridSetup.h"
#include "operators/Operators.h"
#include "params/TFormEditCre.h"
#include "params/accounts/AccountFamily.h"
#include "params/accounts/AccountsPage.h"
#include "params/accounts/TFormRoam.h"
#include "params/extensions/ExtensionFamily.h"
#include "params/system/SystemFamily.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Written into SysPara row 4 by every AccountRig, so the model holds this many rows. The account
// at index InUse lies outside the model and setBalance refuses it.
constexpr int InUse = 32; // accounts in use in these tests

// Binds the values positionally in the order given. It returns false if either prepare or exec
// fails, so callers can wrap it in QVERIFY.
bool execSql(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(Db::switchDb());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

QString stored(const QString &column, int index)
{
    return FamilyRig::stored(QStringLiteral("AcCount"), column, index);
}

// The newest row of the operation log: "lb|zt|aCode|aFore|index|bezh".
QString lastLog()
{
    // "index" is quoted because it is an SQL keyword. The empty string returned when there is no
    // row can never match a test's expected log text.
    QSqlQuery q(Db::switchDb());
    if (!q.exec(QStringLiteral("SELECT lb, zt, aCode, aFore, \"index\", bezh FROM Log ORDER BY Id DESC LIMIT 1"))
        || !q.next())
        return QString();
    QStringList parts;
    for (int i = 0; i < 6; ++i)
        parts << q.value(i).toString();
    return parts.join(QLatin1Char('|'));
}

// Sets columns of an AcCount row directly ("CsFore=10;CsForeMode=00").
void setRow(int index, const QString &columns)
{
    // Splits on ';' and then on the first '='. section(…, 1) keeps everything after that, so
    // "CsInfo==cmd" sets CsInfo to "=cmd". The column name is pasted into the SQL while the value
    // is bound.
    for (const QString &pair : columns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString column = pair.section(QLatin1Char('='), 0, 0);
        QVERIFY2(execSql(QStringLiteral("UPDATE AcCount SET %1 = ? WHERE CsIndex = ?").arg(column),
                         {pair.section(QLatin1Char('='), 1), index}),
                 qPrintable(pair));
    }
}

// The family on the rig: extensions loaded from the fresh database (flexible numbers 8001
// upwards), accounts 0 .. InUse - 1 in use.
struct AccountRig : FamilyRig
{
    // row3 is written before anything loads, so the model reads it. The system parameters load
    // first, because the extensions and the family both take their model. The extensions load
    // before the family, so roaming numbers can be resolved on load.
    explicit AccountRig(const QString &row3 = QString())
    {
        if (!row3.isEmpty())
            setRow(3, row3);
        execSql(QStringLiteral("UPDATE SysPara SET CsValue = ? WHERE CsIndex = 4"), {QString::number(InUse)});
        system.load();
        extensions.setSystemParameters(system.model());
        extensions.load();
        family.setSystemParameters(system.model());
        family.setExtensions(extensions.model());
        loaded = family.load();
        family.setCommandSink(&link);
        family.registerHandlers(link);
        // The roaming asker records the current choice and the digit count it was given. It
        // returns roamAnswer, and an empty roamAnswer behaves like a cancelled dialog.
        family.setRoamAsker([this](const AccEdit::RoamChoice &current, int digits) {
            roamAsked = current;
            roamDigits = digits;
            return roamAnswer;
        });
        // The deposit asker records the amount text the dialog would open with. It returns
        // depositAnswer, which when empty cancels the edit.
        family.setDepositAsker([this](const QString &initial) {
            depositAsked = initial;
            return depositAnswer;
        });
    }

    AccountModel &model() { return *family.model(); }
    QString shown(int index, const QString &key) { return model().shownText(index, key); }

    SystemFamily system;
    ExtensionFamily extensions;
    AccountFamily family;
    bool loaded = false;
    std::optional<AccEdit::RoamChoice> roamAnswer;
    std::optional<DepositEntry> depositAnswer;
    AccEdit::RoamChoice roamAsked;
    int roamDigits = 0;
    QString depositAsked;
};

} // namespace

class TestParamsAccounts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadRules_data();
    void loadRules();
    void display();
    void decode_data();
    void decode();
    void readsSetBalancesOnly();
    void extensionBatchSparesTheCumulativeDeposit();
    void failingUpdateChangesNothing();
    void roamFollowsExtensionNumbers();
    void edits_data();
    void edits();
    void cumulativeCorrection();
    void cumulativeCorrectionNeverWithoutItsLogRow();
    void gateAndLink();
    void balanceFromRecordsAndInfo();
    void page();
    void exportTargets_data();
    void exportTargets();
    void exportGuardsFormulas();
    void roamDialog();
    void depositDialog();
};

// Each row writes one or more AcCount columns of account 3 and names the grid text expected after
// load. Unreadable or out-of-range stored values fall back to a default instead of failing the
// load.
void TestParamsAccounts::loadRules_data()
{
    QTest::addColumn<QString>("row");      // AcCount columns of account 3
    QTest::addColumn<QString>("key");      // the grid column looked at
    QTest::addColumn<QString>("expected"); // what it shows
    QTest::newRow("level 9 loads as 6") << "CsLevelA=9" << "LevelA" << "6";
    QTest::newRow("level 8 stays") << "CsLevelA=8" << "LevelA" << "8";
    QTest::newRow("level not a number") << "CsLevelA=x" << "LevelA" << "6";
    // The hex index 001F is 31, and 31 steps above 8001 gives 8032. CsRoam 0078 is 120, beyond the
    // extensions in use, so it falls back to roaming everywhere.
    QTest::newRow("roaming extension 001F read whole") << "CsRoam=001F" << "Roam" << "8032";
    QTest::newRow("roaming group 15") << "CsRoam=FF0F" << "Roam" << "组内漫游(15)";
    QTest::newRow("roaming FF10 is everywhere") << "CsRoam=FF10" << "Roam" << "全局漫游";
    QTest::newRow("roaming beyond the extensions") << "CsRoam=0078" << "Roam" << "全局漫游";
    QTest::newRow("roaming unreadable") << "CsRoam=ZZ" << "Roam" << "全局漫游";
    // CsKeep is hex seconds: 3C is 60. 100 is 256, which is shown as unlimited. 101 is beyond that
    // and falls back to 60.
    QTest::newRow("hold time 3C") << "CsKeep=3C" << "Keep" << "60";
    QTest::newRow("hold time 256 is unlimited") << "CsKeep=100" << "Keep" << "不限";
    QTest::newRow("hold time above 256") << "CsKeep=101" << "Keep" << "60";
    QTest::newRow("deposit mode 00") << "CsForeMode=00" << "ForeMode" << "押  金";
    QTest::newRow("deposit mode unreadable") << "CsForeMode=zz" << "ForeMode" << "非押金";
    // Deposit modes other than 00 are shown as "方式" plus the code plus one: 1F (31) shows 方式32 and
    // 28 (40) shows 方式41.
    QTest::newRow("deposit mode 31") << "CsForeMode=1F" << "ForeMode" << "方式32";
    QTest::newRow("deposit mode 40") << "CsForeMode=28" << "ForeMode" << "方式41";
    QTest::newRow("balance rounded to hundredths") << "CsFore=12.345" << "Fore" << "12.35";
    QTest::newRow("balance not a number") << "CsFore=abc" << "Fore" << "0.00";
    QTest::newRow("cumulative negative") << "CsIniFore=-5.5" << "IniFore" << "-5.50";
    // A trunk group of 12 loads as 0. The password column shows no text because it is a tick cell;
    // the cut to 1234 is checked on the record in loadRules.
    QTest::newRow("trunk group 12 loads as 0") << "CsTRT=12" << "TRT" << "0";
    QTest::newRow("password cut to 4") << "CsPass=123456" << "Pass" << "";
    QTest::newRow("information cut to 50")
        << QString("CsInfo=%1").arg(QString(60, u'房')) << "Info" << QString(50, u'房');
}

void TestParamsAccounts::loadRules()
{
    QFETCH(QString, row);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    AccountRig rig(row);
    QVERIFY(rig.isReady() && rig.loaded);
    QCOMPARE(rig.shown(3, key), expected);
    // Only the password row checks the record as well, because its grid cell shows a tick rather
    // than the text.
    if (row.startsWith(QLatin1String("CsPass")))
        QCOMPARE(rig.model().record(3).pass, QStringLiteral("1234"));
}

// Account 3 is in deposit mode with balance 12.5 and a password, while account 2 keeps the fresh
// defaults. This lets each display rule be compared across the two rows.
void TestParamsAccounts::display()
{
    AccountRig rig(QStringLiteral("CsOnOff=1;CsPass=1234;CsForeMode=00;CsFore=12.5;CsIniFore=0;CsDur=2"));
    AccountModel &m = rig.model();
    QCOMPARE(m.rowCount(), InUse);
    // The index column is shown 1-based, so row 3 reads "4". The switch, password and Dur columns
    // report through TickRole, and the switch cell's text is empty.
    QCOMPARE(rig.shown(3, "Index"), QStringLiteral("4"));
    QVERIFY(m.data(m.cell(3, "OnOff"), AccountModel::TickRole).toBool());
    QVERIFY(m.data(m.cell(3, "Pass"), AccountModel::TickRole).toBool());
    QVERIFY(m.data(m.cell(3, "Dur"), AccountModel::TickRole).toBool());
    QVERIFY(!m.data(m.cell(2, "Pass"), AccountModel::TickRole).toBool());
    QCOMPARE(rig.shown(3, "OnOff"), QString());
    // In deposit mode the mode and the balance are drawn in #FF00FF, while the cumulative deposit
    // stays #000000 even at 0.
    QCOMPARE(m.data(m.cell(3, "ForeMode"), AccountModel::TextColorRole).toString(), QStringLiteral("#FF00FF"));
    QCOMPARE(m.data(m.cell(2, "ForeMode"), AccountModel::TextColorRole).toString(), QStringLiteral("#000000"));
    QCOMPARE(rig.shown(3, "Fore"), QStringLiteral("12.50"));
    QCOMPARE(m.data(m.cell(3, "Fore"), AccountModel::TextColorRole).toString(), QStringLiteral("#FF00FF"));
    QCOMPARE(rig.shown(3, "IniFore"), QStringLiteral("0.00"));
    QCOMPARE(m.data(m.cell(3, "IniFore"), AccountModel::TextColorRole).toString(), QStringLiteral("#000000"));
    // The headers contain line breaks. Account 2's fresh hold time is shown as unlimited.
    QCOMPARE(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("开\n关"));
    QCOMPARE(m.headerData(5, Qt::Horizontal).toString(), QStringLiteral("维持时间\n(秒)"));
    QCOMPARE(rig.shown(2, "Keep"), QStringLiteral("不限"));

    // Batch marks replace the cell until the field is answered.
    m.setMarks({{3, Acc::Fore}, {4, Acc::Fore}}, AccountModel::Mark::Read);
    QCOMPARE(rig.shown(3, "Fore"), QStringLiteral("←"));
    QVERIFY(!m.data(m.cell(3, "Fore"), AccountModel::TextColorRole).isValid());
    // The 31 answer for account 3 carries 5.00. It clears only account 3's mark, so account 4
    // still shows "←" and markCount drops from 2 to 1.
    rig.link.receive(QStringLiteral("CC3110000300000500"));
    QCOMPARE(rig.shown(3, "Fore"), QStringLiteral("5.00"));
    QCOMPARE(rig.shown(4, "Fore"), QStringLiteral("←"));
    QCOMPARE(m.markCount(AccountModel::Mark::Read), 1);
}

// Each row sets account 3, feeds raw lines to the link, and then checks the stored texts, the grid
// texts and the newest log row, split on ';'.
void TestParamsAccounts::decode_data()
{
    QTest::addColumn<QString>("row");     // account 3 before
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("columns"); // AcCount columns looked at, "CsFore;CsIniFore"
    QTest::addColumn<QString>("values");  // their stored texts
    QTest::addColumn<QString>("keys");    // grid columns looked at
    QTest::addColumn<QString>("shown");   // what they show
    QTest::addColumn<QString>("log");     // the newest log row after, empty: none written

    const QString deposit = QStringLiteral("CsForeMode=00;CsFore=10;CsIniFore=100");
    // In sub-code 10, account 0003, sign 00, 000C and 05 make 12.05. The cumulative deposit moves
    // by the change in balance: 100 + (12.05 - 10) = 102.05.
    QTest::newRow("set 12.05 on account 3")
        << deposit << QStringList{"CC3210000300000C05"} << "CsFore;CsIniFore" << "12.05;102.05" << "Fore;IniFore"
        << "12.05;102.05" << "63|1|Z003|12.05|3|设置帐号押金=>Z003为￥12.05";
    QTest::newRow("add 5.00 on 10.00")
        << deposit << QStringList{"CC3211000300000500"} << "CsFore;CsIniFore" << "15;105" << "Fore;IniFore"
        << "15.00;105.00" << "63|1|Z003|5|3|增加帐号押金=>Z003为￥5";
    // Sign 01 with 0002 and 32 (50 hundredths) is -2.50, so the cumulative deposit becomes 100 +
    // (-2.5 - 10) = 87.5.
    QTest::newRow("set a negative balance")
        << deposit << QStringList{"CC3210000301000232"} << "CsFore;CsIniFore" << "-2.50;87.5" << "Fore;IniFore"
        << "-2.50;87.50" << "63|1|Z003|-2.5|3|设置帐号押金=>Z003为￥-2.50";
    // Mode FF leaves deposit mode, clears both amounts and writes no log row.
    QTest::newRow("FF clears balance and cumulative deposit")
        << deposit << QStringList{"CC32070003FF"} << "CsForeMode;CsFore;CsIniFore" << "FF;0;0"
        << "ForeMode;Fore;IniFore" << "非押金;0.00;0.00" << "";
    QTest::newRow("deposit mode on") << "" << QStringList{"CC3207000300"} << "CsForeMode" << "00" << "ForeMode"
                                     << "押  金" << "";
    // Only signs 00 and 01 are accepted, and a hundredths byte of 64 (100) is out of range. Either
    // line leaves balance 10 and cumulative deposit 100.
    QTest::newRow("sign 02 is ignored")
        << deposit << QStringList{"CC3210000302000C05"} << "CsFore;CsIniFore" << "10;100" << "Fore" << "10.00" << "";
    QTest::newRow("100 hundredths are ignored")
        << deposit << QStringList{"CC3210000300000C64"} << "CsFore" << "10" << "Fore" << "10.00" << "";
    QTest::newRow("no deposit mode: deposits change nothing")
        << "CsFore=10" << QStringList{"CC3210000300000C05", "CC3211000300000500"} << "CsFore;CsIniFore" << "10;0"
        << "Fore" << "10.00" << "";
    // Index 0020 (32) equals InUse and is dropped. The next line, for account 3, stores 3C, shown
    // as 60.
    QTest::newRow("index N is dropped")
        << "" << QStringList{"CC32050020" "3C", "CC32050003" "3C"} << "CsKeep" << "3C" << "Keep" << "60" << "";
    QTest::newRow("roaming FF10 becomes everywhere")
        << "CsRoam=0002" << QStringList{"CC32040003FF10"} << "CsRoam" << "FFFF" << "Roam" << "全局漫游" << "";
    QTest::newRow("roaming FF0F is group 15")
        << "" << QStringList{"CC32040003FF0F"} << "CsRoam" << "FF0F" << "Roam" << "组内漫游(15)" << "";
    QTest::newRow("roaming extension 001F")
        << "" << QStringList{"CC32040003001F"} << "CsRoam" << "001F" << "Roam" << "8032" << "";
    QTest::newRow("on, off, anything else is off")
        << "" << QStringList{"CC3201000301", "CC3201000402", "CC3201000501"} << "CsOnOff" << "1" << "OnOff" << "" << "";
    QTest::newRow("level and group stored in decimal")
        << "" << QStringList{"CC3202000305", "CC320800030C"} << "CsLevelA;CsDept" << "5;12" << "LevelA;Dept" << "5;12"
        << "";
    QTest::newRow("hold time unlimited")
        << "CsKeep=3C" << QStringList{"CC32050003FF"} << "CsKeep" << "FF" << "Keep" << "不限" << "";
    QTest::newRow("password set") << "" << QStringList{"CC320600031234"} << "CsPass" << "1234" << "Pass" << "" << "";
    // The local-network byte accepts only 00 and 01: CsLoc takes 01, while 02 leaves CsSpe at 00.
    QTest::newRow("local network: only 00 and 01")
        << "" << QStringList{"CC3212000301", "CC3213000302"} << "CsLoc;CsSpe" << "01;00" << "Spe" << "" << "";
    QTest::newRow("unknown sub-code 09 and 0A") << "" << QStringList{"CC3209000300000C05", "CC320A000301"}
                                                << "CsOnOff;CsIniFore" << "0;0" << "OnOff" << "" << "";
    // A 31 answer starts at account 0002 and gives one byte per account for sub-code 05. The
    // second byte, 1E, therefore belongs to account 3 and shows as 30.
    QTest::newRow("31 items cut by the code table")
        << "" << QStringList{"CC310500023C1E"} << "CsKeep" << "1E" << "Keep" << "30" << "";
    // Balances in a 31 answer take 8 hex digits per account: 00 001400 is 20.00 for account 3. The
    // cumulative deposit stays at 100.
    QTest::newRow("31 balances set the balance only")
        << deposit << QStringList{"CC311000030000140000000500"} << "CsFore;CsIniFore" << "20;100" << "Fore;IniFore"
        << "20.00;100.00" << "";
}

void TestParamsAccounts::decode()
{
    QFETCH(QString, row);
    QFETCH(QStringList, lines);
    QFETCH(QString, columns);
    QFETCH(QString, values);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QString, log);

    AccountRig rig(row);
    QVERIFY(rig.isReady());
    const int logsBefore = FamilyRig::logRows();
    // All the lines of a row go in through one receive call, in order.
    rig.link.receive(lines);

    const QStringList c = columns.split(QLatin1Char(';'));
    const QStringList v = values.split(QLatin1Char(';'));
    for (int i = 0; i < c.size(); ++i)
        QCOMPARE(stored(c.at(i), 3), v.at(i));
    const QStringList k = keys.split(QLatin1Char(';'));
    const QStringList s = shown.split(QLatin1Char(';'));
    for (int i = 0; i < k.size(); ++i)
        QCOMPARE(rig.shown(3, k.at(i)), s.at(i));
    // Exactly one log row is expected when the row names one, and none otherwise.
    QCOMPARE(FamilyRig::logRows(), logsBefore + (log.isEmpty() ? 0 : 1));
    if (!log.isEmpty())
        QCOMPARE(lastLog(), log);

    // What the table holds is what the next start loads.
    AccountModel reloaded;
    // A separate model loaded from the same table must show the same texts and hold the same
    // record fields. This proves the live copy and the stored row agree.
    QVERIFY(reloaded.load(InUse, 120));
    reloaded.setExtensionDirectory(rig.extensions.model());
    for (int i = 0; i < k.size(); ++i)
        QCOMPARE(reloaded.shownText(3, k.at(i)), s.at(i));
    const AccRecord &a = reloaded.record(3);
    const AccRecord &b = rig.model().record(3);
    QCOMPARE(a.fore, b.fore);
    QCOMPARE(a.iniFore, b.iniFore);
    QCOMPARE(a.roam, b.roam);
    QCOMPARE(a.keep, b.keep);
    QCOMPARE(a.onOff, b.onOff);
    QCOMPARE(a.foreMode, b.foreMode);
    QCOMPARE(a.pass, b.pass);
}

// Accounts 0 to 3 are given deposit mode, balance 100 and cumulative deposit 300, and the model is
// reloaded so it picks them up.
void TestParamsAccounts::readsSetBalancesOnly()
{
    AccountRig rig;
    for (int i = 0; i < 4; ++i)
        setRow(i, QStringLiteral("CsForeMode=00;CsFore=100;CsIniFore=300"));
    rig.model().load(InUse, 120);
    const int logs = FamilyRig::logRows();
    // The answer to "30*FF*FF": whatever the exchange holds becomes the balance; the
    // cumulative deposits stay and nothing is logged.
    rig.link.receive(QStringLiteral("CC31100000" "00006400" "0000C800" "00000000" "01000101"));
    // After start 0000, each 8-digit group is sign, four hex digits of whole units, then
    // hundredths. 00 00C8 00 is 200 for account 1, and 01 0001 01 is -1.01 for account 3.
    QCOMPARE(stored("CsFore", 1), QStringLiteral("200"));
    QCOMPARE(stored("CsFore", 3), QStringLiteral("-1.01"));
    QCOMPARE(stored("CsIniFore", 1), QStringLiteral("300"));
    // Records keep amounts in hundredths, so 300 is 30000.
    QCOMPARE(rig.model().record(2).iniFore, 30000);
    QCOMPARE(FamilyRig::logRows(), logs);
    // Additions are never read.
    rig.link.receive(QStringLiteral("CC3111000000000500"));
    // A 31 line with sub-code 11, an addition, is ignored, so account 0 keeps 100.
    QCOMPARE(stored("CsFore", 0), QStringLiteral("100"));
}

// While the extension-batch check returns true, a set changes only the balance and logs nothing.
// An addition still raises the cumulative deposit and is logged.
void TestParamsAccounts::extensionBatchSparesTheCumulativeDeposit()
{
    AccountRig rig(QStringLiteral("CsForeMode=00;CsFore=10;CsIniFore=100"));
    bool extensionBatch = true;
    rig.model().setExtensionBatchCheck([&extensionBatch] { return extensionBatch; });
    const int logs = FamilyRig::logRows();
    // The balance goes from 10 to 12.05, but the cumulative deposit stays 100.
    rig.link.receive(QStringLiteral("CC3210000300000C05"));
    QCOMPARE(stored("CsFore", 3), QStringLiteral("12.05"));
    QCOMPARE(stored("CsIniFore", 3), QStringLiteral("100"));
    QCOMPARE(FamilyRig::logRows(), logs);
    // An addition is a payment whatever runs.
    rig.link.receive(QStringLiteral("CC3211000300000100"));
    // Adding 1.00 raises both amounts: the balance to 13.05 and the cumulative deposit to 101.
    QCOMPARE(stored("CsIniFore", 3), QStringLiteral("101"));
    extensionBatch = false;
    rig.link.receive(QStringLiteral("CC3210000300001400"));
    QCOMPARE(stored("CsIniFore", 3), QStringLiteral("107.95")); // 101 + 20 - 13.05
    // Only the addition and the last set were logged, so there are two new rows.
    QCOMPARE(FamilyRig::logRows(), logs + 2);
}

// The balance and the cumulative deposit are written together. When the table refuses the
// cumulative deposit, the balance and the mode are not kept either.
void TestParamsAccounts::failingUpdateChangesNothing()
{
    AccountRig rig(QStringLiteral("CsForeMode=00;CsFore=10;CsIniFore=100"));
    // The table refuses every change of the cumulative deposit of account 3.
    QVERIFY(execSql(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF CsIniFore ON AcCount "
                                   "WHEN NEW.CsIndex = 3 BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // The trigger fires only on updates of CsIniFore for row 3. The set and the FF line both touch
    // that column and are refused; the hold-time line does not.
    const int logs = FamilyRig::logRows();
    QSignalSpy changed(rig.family.model(), &QAbstractItemModel::dataChanged);
    rig.link.receive(QStringLiteral("CC3210000300000C05"));
    rig.link.receive(QStringLiteral("CC32070003FF"));
    // Balance and cumulative deposit go together: neither is stored, the record and the
    // grid stay as they were, nothing is logged.
    QCOMPARE(stored("CsFore", 3), QStringLiteral("10"));
    QCOMPARE(stored("CsForeMode", 3), QStringLiteral("00"));
    // The record still holds 1000 hundredths and mode 0, and the model emitted no dataChanged for
    // either refused line.
    QCOMPARE(rig.model().record(3).fore, 1000);
    QCOMPARE(rig.model().record(3).foreMode, 0);
    QCOMPARE(rig.shown(3, "Fore"), QStringLiteral("10.00"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(FamilyRig::logRows(), logs);
    // Other fields of the row are stored as usual.
    rig.link.receive(QStringLiteral("CC320500033C"));
    QCOMPARE(stored("CsKeep", 3), QStringLiteral("3C"));
    // The hold-time update succeeds and emits exactly one dataChanged.
    QCOMPARE(changed.count(), 1);
}

// The roaming cell shows an extension's number, so when that extension's number changes the cell
// has to follow and be repainted.
void TestParamsAccounts::roamFollowsExtensionNumbers()
{
    AccountRig rig(QStringLiteral("CsRoam=0002"));
    rig.extensions.setCommandSink(&rig.link);
    rig.extensions.registerHandlers(rig.link);
    QCOMPARE(rig.shown(3, "Roam"), QStringLiteral("8003"));
    QSignalSpy changed(rig.family.model(), &QAbstractItemModel::dataChanged);
    rig.link.receive(QStringLiteral("CC2200000268FFFFFF")); // extension 2 gets 68
    QCOMPARE(rig.shown(3, "Roam"), QStringLiteral("68"));
    QVERIFY(!changed.isEmpty());
    // The last dataChanged must span the Roam column and reach at least row 3, so a view repaints
    // that cell.
    const int roam = AccGrid::columnOfKey(QStringLiteral("Roam"));
    const auto range = changed.last();
    QVERIFY(range.at(0).toModelIndex().column() <= roam && range.at(1).toModelIndex().column() >= roam);
    QVERIFY(range.at(1).toModelIndex().row() >= 3);
}

// answer scripts the dialogs. A typed text, "yes" or "no" answers the prompter; "roam:K:n" gives a
// roaming kind and number; "set:x" or "add:x" gives a deposit entry. asked holds what was shown
// first.
void TestParamsAccounts::edits_data()
{
    QTest::addColumn<QString>("row");       // account 3 before
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("answer");    // typed text, "yes"/"no", "roam:K:n", "set:x"/"add:x"
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("message");   // shown, empty: nothing
    QTest::addColumn<QString>("asked");     // the prompt|note|initial, question or dialog start

    QTest::newRow("switch on") << "CsOnOff=0" << "OnOff" << "" << QStringList{"32*01*0003*01"} << "" << "";
    QTest::newRow("switch off") << "CsOnOff=1" << "OnOff" << "" << QStringList{"32*01*0003*00"} << "" << "";
    QTest::newRow("level 5") << "CsLevelA=3" << "LevelA" << "5" << QStringList{"32*02*0003*05"} << ""
                             << "请输入帐号等级A|（输入帐号等级A并回车）|3";
    QTest::newRow("level 8 refused") << "" << "LevelA" << "8" << QStringList{} << "帐号等级A输入错误！" << "";
    QTest::newRow("level not a number") << "" << "LevelA" << "x" << QStringList{} << "帐号等级A输入错误！" << "";
    // The hold time must be 5 to 240 seconds, and 60 goes out as 3C. An empty entry means
    // unlimited and goes out as FF.
    QTest::newRow("hold time 60") << "CsKeep=1E" << "Keep" << "60" << QStringList{"32*05*0003*3C"} << ""
                                  << "请输入维持时间|（输入维持时间(5-240秒)并回车！）|30";
    QTest::newRow("empty hold time is unlimited")
        << "CsKeep=FF" << "Keep" << "" << QStringList{"32*05*0003*FF"} << "" << "请输入维持时间|（输入维持时间(5-240秒)并回车！）|";
    QTest::newRow("hold time 4 refused") << "" << "Keep" << "4" << QStringList{} << "维持时间(5-240秒)输入错误！" << "";
    QTest::newRow("hold time 241 refused") << "" << "Keep" << "241" << QStringList{} << "维持时间(5-240秒)输入错误！" << "";
    QTest::newRow("password cleared") << "CsPass=1234" << "Pass" << "" << QStringList{"32*06*0003*FFFF"} << "" << "";
    QTest::newRow("no password: nothing") << "CsPass=FFFF" << "Pass" << "" << QStringList{} << "" << "";
    QTest::newRow("deposit mode on") << "CsForeMode=FF" << "ForeMode" << "" << QStringList{"32*07*0003*00"} << "" << "";
    // Leaving deposit mode sends FF for the mode and then a balance of zero, but only after the
    // question is answered yes.
    QTest::newRow("deposit mode off, confirmed")
        << "CsForeMode=00" << "ForeMode" << "yes" << QStringList{"32*07*0003*FF", "32*10*0003*00*0000*00"} << ""
        << "取消押金方式将清除押金余额和初始押金！确认？";
    QTest::newRow("deposit mode off, not confirmed")
        << "CsForeMode=00" << "ForeMode" << "no" << QStringList{} << "" << "取消押金方式将清除押金余额和初始押金！确认？";
    // The roaming asker gets the current kind and number as "kind:number". FF03 opens as group 3,
    // and 001F opens as extension 8032.
    QTest::newRow("roaming everywhere") << "CsRoam=FF03" << "Roam" << "roam:0:" << QStringList{"32*04*0003*FFFF"} << ""
                                        << "1:3";
    QTest::newRow("roaming group 3") << "" << "Roam" << "roam:1:3" << QStringList{"32*04*0003*FF03"} << "" << "0:";
    QTest::newRow("roaming group 16 refused") << "" << "Roam" << "roam:1:16" << QStringList{} << "组号只能是0到15的数字！" << "0:";
    QTest::newRow("roaming empty group is everywhere") << "" << "Roam" << "roam:1:" << QStringList{"32*04*0003*FFFF"} << "" << "0:";
    QTest::newRow("roaming to extension 8003")
        << "CsRoam=001F" << "Roam" << "roam:2:8003" << QStringList{"32*04*0003*0002"} << "" << "2:8032";
    // A number no extension has sends nothing and shows no message.
    QTest::newRow("roaming to a number no extension has") << "" << "Roam" << "roam:2:9999" << QStringList{} << "" << "0:";
    QTest::newRow("roaming cancelled") << "" << "Roam" << "" << QStringList{} << "" << "0:";
    QTest::newRow("set 12.05") << "CsForeMode=00;CsFore=3" << "Fore" << "set:12.05"
                               << QStringList{"32*10*0003*00*000C*05"} << "" << "3.00";
    // 1.999 is rounded to 2.00 and goes out as 0002 00. -2.5 goes out with sign 01, 0002 and 32
    // (50 hundredths).
    QTest::newRow("set 1.999 is 2.00") << "CsForeMode=00" << "Fore" << "set:1.999"
                                       << QStringList{"32*10*0003*00*0002*00"} << "" << "0.00";
    QTest::newRow("set -2.5") << "CsForeMode=00" << "Fore" << "set:-2.5" << QStringList{"32*10*0003*01*0002*32"} << "" << "0.00";
    QTest::newRow("set 999") << "CsForeMode=00" << "Fore" << "set:999" << QStringList{"32*10*0003*00*03E7*00"} << "" << "0.00";
    QTest::newRow("set 1000 refused") << "CsForeMode=00" << "Fore" << "set:1000" << QStringList{}
                                      << "押金金额不能低于或超过999，请重新输入！" << "0.00";
    // The resulting balance must stay within 999: 995 + 10 = 1005 is refused, while 995 + 4 = 999
    // goes out. Adding 1200 on -500 gives 700 and sends 04B0, the amount added.
    QTest::newRow("add 10 on 995 refused") << "CsForeMode=00;CsFore=995" << "Fore" << "add:10" << QStringList{}
                                           << "押金金额不能低于或超过999，请重新输入！" << "995.00";
    QTest::newRow("add 4 on 995") << "CsForeMode=00;CsFore=995" << "Fore" << "add:4"
                                  << QStringList{"32*11*0003*00*0004*00"} << "" << "995.00";
    QTest::newRow("add 1200 on -500") << "CsForeMode=00;CsFore=-500" << "Fore" << "add:1200"
                                      << QStringList{"32*11*0003*00*04B0*00"} << "" << "-500.00";
    QTest::newRow("deposit not a number") << "CsForeMode=00" << "Fore" << "set:-" << QStringList{}
                                          << "输入错误，请重新输入！" << "0.00";
    // Without deposit mode the balance and cumulative-deposit cells do nothing. The index column
    // and the holder's text send nothing either.
    QTest::newRow("balance without deposit mode: nothing") << "CsForeMode=FF" << "Fore" << "set:5" << QStringList{} << "" << "";
    QTest::newRow("cumulative without deposit mode: nothing") << "CsForeMode=FF" << "IniFore" << "" << QStringList{} << "" << "";
    QTest::newRow("index column: nothing") << "" << "Index" << "" << QStringList{} << "" << "";
    QTest::newRow("holder's text: edited in place") << "" << "Info" << "" << QStringList{} << "" << "";
}

void TestParamsAccounts::edits()
{
    QFETCH(QString, row);
    QFETCH(QString, key);
    QFETCH(QString, answer);
    QFETCH(QStringList, commands);
    QFETCH(QString, message);
    QFETCH(QString, asked);

    AccountRig rig(row);
    // Hold time is scripted even when empty, so an empty entry can be tested as unlimited. Any
    // other empty answer scripts nothing, and a dialog that appeared would fail the unusedAnswers
    // and shown checks.
    if (answer == QLatin1String("yes") || answer == QLatin1String("no"))
        rig.prompter.answer(answer == QLatin1String("yes"));
    else if (answer.startsWith(QLatin1String("roam:")))
        rig.roamAnswer = AccEdit::RoamChoice{AccEdit::RoamChoice::Kind(answer.section(':', 1, 1).toInt()), answer.section(':', 2)};
    else if (answer.startsWith(QLatin1String("set:")) || answer.startsWith(QLatin1String("add:")))
        rig.depositAnswer = DepositEntry{answer.startsWith(QLatin1String("add")) ? DepositEntry::Action::Add : DepositEntry::Action::Set,
                                         answer.section(':', 1)};
    else if (!answer.isEmpty() || key == QLatin1String("Keep"))
        rig.prompter.type(answer);
    // The record is copied before the edit so the test can show afterwards that the edit changed
    // none of its fields.
    const AccRecord before = rig.model().record(3);

    rig.family.editCell(3, key);

    QCOMPARE(rig.link.commands, commands);
    // Both the command list and its wire form are checked. The command "32*10*0003*00*0002*00"
    // travels as one string without the stars.
    QCOMPARE(rig.link.sent(), TestLink::wire(commands)); // 1.999 travels as "CC32100003" + "00000200"
    // Only plain Ok messages count as messages here; questions and input prompts are checked
    // through asked.
    QStringList messages;
    for (const ScriptedPrompter::Shown &s : rig.prompter.shown()) {
        if (!s.isInput && s.buttons == Prompter::Buttons::Ok)
            messages << s.text;
    }
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(rig.prompter.shown().last().caption, QStringLiteral("Kelvan"));
    // Roaming and deposit edits go through their askers rather than the prompter, so their asked
    // values are checked on the rig's fields.
    if (key == QLatin1String("Roam") && !asked.isEmpty()) {
        QCOMPARE(QString::number(int(rig.roamAsked.kind)) + ':' + rig.roamAsked.number, asked);
        QCOMPARE(rig.roamDigits, 4); // the flexible length of a fresh database
    } else if (key == QLatin1String("Fore")) {
        QCOMPARE(rig.depositAsked, asked);
    } else if (!asked.isEmpty()) {
        const ScriptedPrompter::Shown &s = rig.prompter.shown().first();
        QCOMPARE(s.isInput ? s.text + '|' + s.note + '|' + s.initial : s.text, asked);
        QVERIFY(s.caption.isEmpty() || !s.isInput);
    }
    // Edits that expect neither a question nor a message, and use neither asker, must not show
    // anything at all.
    if (asked.isEmpty() && message.isEmpty() && key != QLatin1String("Roam") && key != QLatin1String("Fore"))
        QVERIFY(rig.prompter.shown().isEmpty());
    // An edit only sends: the copies change when the exchange answers.
    QCOMPARE(rig.model().record(3).fore, before.fore);
    QCOMPARE(rig.model().record(3).roam, before.roam);
    QCOMPARE(rig.model().record(3).keep, before.keep);
    QCOMPARE(rig.model().record(3).foreMode, before.foreMode);
    // Every scripted answer must have been used, which proves that the expected dialog really
    // appeared.
    QCOMPARE(rig.prompter.unusedAnswers(), 0);
}

// When the log refuses its row, a correction of the cumulative deposit is not kept anywhere.
void TestParamsAccounts::cumulativeCorrectionNeverWithoutItsLogRow()
{
    AccountRig rig(QStringLiteral("CsForeMode=00;CsIniFore=100"));
    const int logs = FamilyRig::logRows();
    QSqlQuery q(Db::switchDb());
    // The trigger aborts every insert into Log. It is dropped at the end so later steps in the
    // same database can write to the log again.
    QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Log BEGIN SELECT RAISE(ABORT, 'log full'); END")));
    rig.prompter.type(QStringLiteral("150.5"));
    rig.family.editCell(3, QStringLiteral("IniFore"));
    // Neither the figure nor its row: the table, the grid and the log as they were.
    QCOMPARE(stored("CsIniFore", 3), QStringLiteral("100"));
    QCOMPARE(rig.shown(3, "IniFore"), QStringLiteral("100.00"));
    QCOMPARE(FamilyRig::logRows(), logs);
    QVERIFY(q.exec(QStringLiteral("DROP TRIGGER refuse")));
}

// The cumulative deposit is corrected in place, with no command to the exchange. Each accepted
// correction writes one log row with the old and the new figure.
void TestParamsAccounts::cumulativeCorrection()
{
    AccountRig rig(QStringLiteral("CsForeMode=00;CsIniFore=100"));
    rig.prompter.type(QStringLiteral("150.5"));
    rig.family.editCell(3, QStringLiteral("IniFore"));
    // The prompt opens with the current figure formatted to two decimals, and the note gives the
    // accepted range 0 to 9999.
    QCOMPARE(rig.prompter.shown().first().text, QStringLiteral("请输入修正的累计押金"));
    QCOMPARE(rig.prompter.shown().first().note, QStringLiteral("(0-9999)"));
    QCOMPARE(rig.prompter.shown().first().initial, QStringLiteral("100.00"));
    // Set at once, without a command; logged under the accounts' right.
    QVERIFY(rig.link.commands.isEmpty());
    QCOMPARE(stored("CsIniFore", 3), QStringLiteral("150.5"));
    QCOMPARE(rig.shown(3, "IniFore"), QStringLiteral("150.50"));
    // The log row has lb 63, account Z003, the new amount, index 3, and a note going from ¥100 to
    // ¥150.5.
    QCOMPARE(lastLog(), QStringLiteral("63|1|Z003|150.5|3|把帐号Z003的累计押金=>￥100设置为￥150.5"));

    // The count is taken after the first correction, so only the later accepted one is counted
    // below.
    const int logs = FamilyRig::logRows();
    rig.prompter.clear();
    // 10000 and -1 both lie outside 0 to 9999 and are refused with the same message, leaving 150.5
    // stored.
    rig.prompter.type(QStringLiteral("10000"));
    rig.family.editCell(3, QStringLiteral("IniFore"));
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("输入错误，请重新输入！"));
    rig.prompter.type(QStringLiteral("-1"));
    rig.family.editCell(3, QStringLiteral("IniFore"));
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("输入错误，请重新输入！"));
    QCOMPARE(stored("CsIniFore", 3), QStringLiteral("150.5"));
    // Text that is no number counts as 0.
    rig.prompter.type(QStringLiteral("abc"));
    rig.family.editCell(3, QStringLiteral("IniFore"));
    // "abc" counts as 0, is stored, and is logged: one row more than after 150.5.
    QCOMPARE(stored("CsIniFore", 3), QStringLiteral("0"));
    QCOMPARE(FamilyRig::logRows(), logs + 1);
}

// Operator -1 lacks the right. readAll, the password edit, the correction and exportAllowed each
// show the permission message once, which makes four, and no command goes out.
void TestParamsAccounts::gateAndLink()
{
    AccountRig rig(QStringLiteral("CsForeMode=00;CsPass=1234"));
    OperatorSession::instance().setCurrent(-1);
    rig.family.readAll();
    rig.family.editCell(3, QStringLiteral("Pass"));
    rig.family.editCell(3, QStringLiteral("IniFore"));
    QVERIFY(!rig.family.exportAllowed());
    QVERIFY(rig.link.commands.isEmpty());
    QCOMPARE(rig.prompter.texts(), QStringList(4, QStringLiteral("没有本功能的操作权限")));
    // The holder's text needs no right and no link.
    rig.prompter.clear();
    rig.family.editCell(3, QStringLiteral("Info"));
    // The holder's text needs neither a right nor the link. setData trims the surrounding spaces
    // before storing.
    QVERIFY(rig.model().setData(rig.model().cell(3, "Info"), QStringLiteral("  王先生 ")));
    QCOMPARE(stored("CsInfo", 3), QStringLiteral("王先生"));
    QVERIFY(rig.prompter.shown().isEmpty());

    // With the right but without the link: nothing, silently.
    OperatorSession::instance().setCurrent(0);
    rig.link.loseLink();
    rig.link.commands.clear();
    rig.family.readAll();
    rig.family.editCell(3, QStringLiteral("Pass"));
    rig.prompter.type(QStringLiteral("5"));
    rig.family.editCell(3, QStringLiteral("IniFore"));
    QVERIFY(rig.link.commands.isEmpty());
    QVERIFY(rig.prompter.shown().isEmpty());
    QCOMPARE(rig.prompter.unusedAnswers(), 1);

    rig.link.connectUp();
    rig.family.readAll();
    // Once connected, readAll sends a single read of everything, and its wire form drops the
    // stars.
    QCOMPARE(rig.link.commands, QStringList{"CC30*FF*FF"});
    QCOMPARE(rig.link.lastSent(), QStringLiteral("CC30FFFF"));
}

// setBalance replaces the stored balance with the text given, leaves the cumulative deposit alone,
// and emits recordChanged once.
void TestParamsAccounts::balanceFromRecordsAndInfo()
{
    AccountRig rig(QStringLiteral("CsForeMode=00;CsFore=10;CsIniFore=100"));
    QSignalSpy changed(rig.family.model(), &AccountModel::recordChanged);
    // The intake's balance replaces the stored one, whatever it was; nothing else changes.
    QVERIFY(rig.model().setBalance(3, QStringLiteral("7.5")));
    QCOMPARE(stored("CsFore", 3), QStringLiteral("7.5"));
    QCOMPARE(rig.shown(3, "Fore"), QStringLiteral("7.50"));
    QCOMPARE(stored("CsIniFore", 3), QStringLiteral("100"));
    QCOMPARE(changed.count(), 1);
    // An account beyond those in use is not the model's; a text that is no number is refused.
    QVERIFY(!rig.model().setBalance(InUse, QStringLiteral("1")));
    // A text that is not a number, or an account at InUse or beyond, is refused. Neither CsFore is
    // changed.
    QVERIFY(!rig.model().setBalance(3, QStringLiteral("abc")));
    QCOMPARE(stored("CsFore", InUse), QStringLiteral("0"));
    QCOMPARE(stored("CsFore", 3), QStringLiteral("7.5"));

    // Only the holder's text is editable in place. setData on the balance is refused, and 80
    // characters of holder's text are cut to 50.
    QVERIFY(rig.model().flags(rig.model().cell(3, "Info")) & Qt::ItemIsEditable);
    QVERIFY(!(rig.model().flags(rig.model().cell(3, "Fore")) & Qt::ItemIsEditable));
    QVERIFY(!rig.model().setData(rig.model().cell(3, "Fore"), QStringLiteral("5")));
    QVERIFY(rig.model().setData(rig.model().cell(3, "Info"), QString(80, u'x')));
    QCOMPARE(stored("CsInfo", 3).size(), 50);
}

// Account 3 has a balance of 12.5, a password, and holder's text that contains a comma and quotes,
// which gives the export's quoting something to check.
void TestParamsAccounts::page()
{
    AccountRig rig(QStringLiteral("CsForeMode=00;CsFore=12.5;CsInfo=a,\"b\";CsPass=1234"));
    AccountsPage page(&rig.family);
    page.resize(900, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *grid = page.findChild<QTableView *>(QStringLiteral("GridAcc"));
    QVERIFY(grid);
    QCOMPARE(page.objectName(), QStringLiteral("TabAcc"));
    QCOMPARE(grid->model()->rowCount(), InUse);
    // The grid set-up (grid 32) titles and hides the columns, by key.
    const GridSetup::Layout *setup = GridSetup::layout(GridSetup::Acc);
    for (int c = 0; c < AccGrid::columnCount(); ++c) {
        const QString key = AccGrid::keyOf(c);
        QCOMPARE(grid->isColumnHidden(c), setup->isHidden(key));
        QCOMPARE(grid->model()->headerData(c, Qt::Horizontal).toString(), setup->header(key));
    }
    QCOMPARE(grid->model()->headerData(AccGrid::columnOfKey("Keep"), Qt::Horizontal).toString(),
             QStringLiteral("维持时间\n(秒)"));
    QVERIFY(grid->isColumnHidden(AccGrid::columnOfKey("Dept")));
    QVERIFY(!grid->isColumnHidden(AccGrid::columnOfKey("Fore")));
    QCOMPARE(page.grid()->fixedColumns(), setup->fixedColumns);
    QVERIFY(page.findChild<QPushButton *>(QStringLiteral("ButtonAccSetAll")));

    // Enter on a cell edits it as a double-click does.
    grid->setFocus();
    // Enter on the password cell of account 3 clears the password and sends FFFF, just as a
    // double-click would.
    grid->setCurrentIndex(rig.model().cell(3, "Pass"));
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(rig.link.commands, QStringList{"32*06*0003*FFFF"});
    // "参数提取" reads every account.
    rig.link.commands.clear();
    page.findChild<QPushButton *>(QStringLiteral("ButtonAccRead"))->click();
    // "参数提取" sends the read-all command.
    QCOMPARE(rig.link.commands, QStringList{"CC30*FF*FF"});

    // "数据导出": the grid as CSV, UTF-8 with a byte-order mark.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("acc.csv"));
    // The path asker is replaced so the export writes into a temporary directory without a file
    // dialog.
    page.setExportPathAsker([&path] { return path; });
    page.findChild<QPushButton *>(QStringLiteral("ButtonAccExport"))->click();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // After the 3-byte BOM the file holds a header and one line per account, separated by CRLF,
    // for InUse + 1 lines.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), InUse + 1);
    QCOMPARE(lines.first(), QStringLiteral("帐号,开关,用户信息,等级,漫游范围,维持时间(秒),密码,押金方式,累计押金,押金余额"));
    QCOMPARE(lines.at(4), QStringLiteral("4,,\"a,\"\"b\"\"\",1,全局漫游,不限,√,押  金,0.00,12.50"));
    QVERIFY(rig.prompter.shown().isEmpty());

    // Without the right nothing is asked for and nothing written.
    OperatorSession::instance().setCurrent(-1);
    // Without the right, the export stops before asking for a path and shows only the permission
    // message.
    bool asked = false;
    page.setExportPathAsker([&asked] { asked = true; return QString(); });
    page.findChild<QPushButton *>(QStringLiteral("ButtonAccExport"))->click();
    QVERIFY(!asked);
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("没有本功能的操作权限"));
    OperatorSession::instance().setCurrent(0);
}

void TestParamsAccounts::exportTargets_data()
{
    OutputCases::addRows();
}

void TestParamsAccounts::exportTargets()
{
    // "数据导出" with the file name typed into the save dialog.
    QFETCH(QString, target);
    AccountRig rig;
    AccountsPage page(&rig.family);
    // Each OutputCases row names one kind of target. A row whose target cannot be set up on this
    // machine is skipped.
    OutputCases::Target t(target, rig.home.paths());
    if (!t.skipReason().isEmpty())
        QSKIP(qPrintable(t.skipReason()));
    page.setExportPathAsker([&t] { return t.path(); });
    page.findChild<QPushButton *>(QStringLiteral("ButtonAccExport"))->click();
    // t.check compares the file with the prompter's messages and expects the UTF-8 BOM. A target
    // that must be refused has to show the "不能写入" message.
    QVERIFY2(t.check(rig.prompter.texts().join(QLatin1Char('\n')), "\xEF\xBB\xBF"), qPrintable(t.failure()));
    if (t.refusedExpected())
        QVERIFY(rig.prompter.lastText().startsWith(QStringLiteral("数据导出失败：不能写入")));
}

void TestParamsAccounts::exportGuardsFormulas()
{
    // A user text that a spreadsheet would run gets an apostrophe; the deposits stay numbers,
    // a negative cumulative deposit too.
    AccountRig rig(QStringLiteral("CsForeMode=00;CsFore=12.5;CsIniFore=-450;CsInfo==cmd|' /C calc'!A0"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("acc.csv"));
    // exportGrid writes straight to a path, without the page or a dialog.
    QVERIFY(rig.family.exportGrid(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The "=" text starts with an apostrophe. The cumulative deposit of -450.00 and the balance of
    // 12.50 are written as plain numbers.
    QCOMPARE(lines.at(4), QStringLiteral("4,,'=cmd|' /C calc'!A0,1,全局漫游,不限,,押  金,-450.00,12.50"));
}

void TestParamsAccounts::roamDialog()
{
    // The FamilyRig supplies the prompter that the dialog's messages go to.
    FamilyRig rig;
    TFormRoam dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("漫游范围"));
    // Opens on the current range with its number.
    dialog.setChoice({AccEdit::RoamChoice::Kind::Fixed, QStringLiteral("8003")}, 4);
    // setChoice selects the kind, fills in the number, and limits the edit to the digit count
    // given (4 here).
    QVERIFY(dialog.fixedButton()->isChecked());
    QCOMPARE(dialog.editFix()->text(), QStringLiteral("8003"));
    QCOMPARE(dialog.editFix()->maxLength(), 4);
    QCOMPARE(dialog.fixLabel()->text(), QStringLiteral("[&S]请输入分机弹编"));
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("EditFix")), dialog.editFix());

    // Switching to group changes the label and clears the edit, so an extension number is never
    // read as a group.
    dialog.groupButton()->click();
    QCOMPARE(dialog.fixLabel()->text(), QStringLiteral("[&S]请输入中继组"));
    QVERIFY(dialog.editFix()->text().isEmpty());
    dialog.editFix()->setText(QStringLiteral("16"));
    dialog.okButton()->click();
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("组号只能是0到15的数字！"));
    // Group 16 is refused: the message appears and choice() stays empty. Group 15 is accepted.
    QVERIFY(!dialog.choice());
    dialog.editFix()->setText(QStringLiteral("15"));
    dialog.okButton()->click();
    QVERIFY(dialog.choice());
    QCOMPARE(int(dialog.choice()->kind), int(AccEdit::RoamChoice::Kind::Group));
    QCOMPARE(dialog.choice()->number, QStringLiteral("15"));

    // Everywhere needs no number; a flexible length of 7 lets seven digits in.
    dialog.setChoice({AccEdit::RoamChoice::Kind::Everywhere, QString()}, 7);
    // Roaming everywhere disables the number edit. The length limit still follows the 7 digits
    // given.
    QVERIFY(!dialog.editFix()->isEnabled());
    QCOMPARE(dialog.editFix()->maxLength(), 7);
    dialog.okButton()->click();
    QCOMPARE(int(dialog.choice()->kind), int(AccEdit::RoamChoice::Kind::Everywhere));
}

void TestParamsAccounts::depositDialog()
{
    TFormEditCre dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("押金设置"));
    QCOMPARE(dialog.setButton()->text(), QStringLiteral("设置押金 &S"));
    QCOMPARE(dialog.addButton()->text(), QStringLiteral("增加押金 &A"));
    QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("取消 ESC"));
    // setAmount fills the edit, whose length limit is 12.
    dialog.setAmount(QStringLiteral("12.50"));
    QCOMPARE(dialog.editCre()->text(), QStringLiteral("12.50"));
    QCOMPARE(dialog.editCre()->maxLength(), 12);
    dialog.editCre()->clear();
    // Typed letters are dropped and the sign, digits and point are kept, so "-1a2.5x" becomes
    // "-12.5".
    QTest::keyClicks(dialog.editCre(), QStringLiteral("-1a2.5x"));
    QCOMPARE(dialog.editCre()->text(), QStringLiteral("-12.5"));
    dialog.addButton()->click();
    QVERIFY(dialog.entry());
    QCOMPARE(int(dialog.entry()->action), int(DepositEntry::Action::Add));
    QCOMPARE(dialog.entry()->text, QStringLiteral("-12.5"));
    // Each button overwrites the entry with its own action. Cancel leaves no entry, even after an
    // amount was set.
    dialog.setAmount(QStringLiteral("3"));
    dialog.setButton()->click();
    QCOMPARE(int(dialog.entry()->action), int(DepositEntry::Action::Set));
    dialog.setAmount(QStringLiteral("3"));
    dialog.cancelButton()->click();
    QVERIFY(!dialog.entry());
}

QTEST_MAIN(TestParamsAccounts)
#include "tst_params_accounts.moc"
