// The extension editing through the family, on the family rig: the edit only sends, and
// InsideExt, the record and the grid cell keep their value until the exchange's answer;
// the user text and the corrected cumulative deposit change at once; the dialogs, the
// call-limit and group-call editors, the quick settings, and the gate in front of them.

#include "FamilyRig.h"
#include "ScriptedExtDialogs.h"
#include "core/Database.h"
#include "operators/Operators.h"
#include "params/extensions/CallLimitEditor.h"
#include "params/extensions/ExtensionFamily.h"
#include "params/extensions/GroupCallEditor.h"
#include "params/system/SystemFamily.h"
#include "params/trunks/TrunkFamily.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

// Reads one column of the InsideExt table for a physical extension through the rig, so each test
// can compare what reached the database with the model's record and grid text.
QString stored(const QString &column, int physical)
{
    return FamilyRig::stored(QStringLiteral("InsideExt"), column, physical);
}

// One row of the Log table as lastLog reads it; the -1 defaults show that no row was read.
struct LogRow
{
    // Read from column lb; a cumulative-deposit correction is expected to write 62 here.
    int kind = -1;
    // The physical extension, read from the quoted "index" column.
    int index = -1;
    QString description;
    // The extension number from aCode, for example 8004 for physical 3.
    QString code;
    double amount = 0;
};

// Takes the newest Log row by rowid descending; if the query fails or the table is empty the row
// keeps its defaults, so later comparisons fail instead of passing on an older row.
LogRow lastLog()
{
    QSqlQuery q(Db::switchDb());
    LogRow row;
    if (q.exec(QStringLiteral("SELECT lb, \"index\", bezh, aCode, aFore FROM Log ORDER BY rowid DESC LIMIT 1")) && q.next())
        row = {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toString(), q.value(4).toDouble()};
    return row;
}

// The family rig with the system parameters and the extensions of a new database (flexible
// numbers 8001-8120 of four digits), wired as the program wires them, and the scripted
// extension dialogs.
struct ExtEditRig : FamilyRig
{
    // The system page is loaded and linked both ways with the extension model before the family
    // loads; the command sink and handlers are attached afterwards, so commands and received
    // answers go through the rig's link.
    ExtEditRig()
    {
        system.load();
        family.setSystemParameters(system.model());
        system.setExtensionDirectory(family.model());
        // Kept so each test can check the load result alongside isReady.
        loaded = family.load();
        family.setCommandSink(&link);
        family.registerHandlers(link);
    }

    ExtensionModel *model() { return family.model(); }

    SystemFamily system;
    ExtensionFamily family;
    // Scripted answers for the family's dialogs; opened and the *Starts lists record which dialogs
    // opened and on which values.
    ScriptedExtDialogs dialogs;
    bool loaded = false;
};

} // namespace

// Each slot builds its own ExtEditRig and scripts the answers it needs before calling the family.
class TestParamsExtEditFamily : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void copiesWaitForTheAnswer_data();
    void copiesWaitForTheAnswer();
    void userTextChangesAtOnce();
    void cumulativeDepositChangesAtOnce();
    void cumulativeDepositNeverWithoutItsLogRow();
    void dialogsOpenOnTheStoredTarget();
    void cancelledDialogsSendNothing();
    void depositDialog();
    void callLimitDialog();
    void quickSettings_data();
    void quickSettings();
    void groupCallEditor();
    void trunkGroupCallDialog();
    void theGateComesFirst_data();
    void theGateComesFirst();
};

// An edit of extension 5 (8006) by its scripted answer: "input:<text>", "attribute:<n>",
// "hotline:<mode>:<number>", "forward:<mode>:<number>", or nothing for a switch.
void TestParamsExtEditFamily::copiesWaitForTheAnswer_data()
{
    // key names the grid cell, answer scripts the prompt or dialog, command is what the edit must
    // send, echo is the exchange's reply fed back, column is the InsideExt column and shownAfter
    // the grid text after the echo.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("echo");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("shownAfter");
    // An empty answer means a switch: the edit toggles it with no prompt, so caller display,
    // turned on by the test first, goes from 01 to 00.
    QTest::newRow("caller display off") << "ShowCall" << "" << "22*07*0005*00" << "CC2207000500" << "CsShowCall" << "";
    QTest::newRow("grade A") << "GradeA" << "input:3" << "22*03*0005*03" << "CC2203000503" << "CsGradeA" << "3";
    QTest::newRow("closed") << "Type" << "attribute:4" << "22*05*0005*04" << "CC2205000504" << "CsType" << "关闭";
    // Target 8010 is physical 9, which appears as 09 after the A in both command and echo.
    QTest::newRow("hot line to 8010") << "HotType" << "hotline:0:8010" << "22*22*0005*A009" << "CC22220005A009"
                                      << "CsHotType" << "8010";
    // Group 2 goes out as 01 after the B; dialogsOpenOnTheStoredTarget shows the same pattern,
    // B002 opening on group 3.
    QTest::newRow("busy to group 2") << "BusyCall" << "forward:1:2" << "22*23*0005*B001" << "CC22230005B001"
                                     << "CsBusyCall" << "外线组-2";
    // The typed 073003 carries hour 07, minute 30 and a last field 03; the minute goes out in hex
    // as 1E (30), and the grid shows only 07:30.
    QTest::newRow("wake-up 07:30") << "WakeTime" << "input:073003" << "22*18*0005*07*1E*03" << "CC22180005071E03"
                                   << "CsWakeTime" << "07:30";
    // A short flexible number is padded with F to the field width, 801 becoming 801FFFFF.
    QTest::newRow("flexible number 801") << "Code" << "input:801" << "22*00*0005*801FFFFF" << "CC22000005801FFFFF"
                                         << "CsCode" << "801";
}

void TestParamsExtEditFamily::copiesWaitForTheAnswer()
{
    QFETCH(QString, key);
    QFETCH(QString, answer);
    QFETCH(QString, command);
    QFETCH(QString, echo);
    QFETCH(QString, column);
    QFETCH(QString, shownAfter);
    ExtEditRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    // Turning the display on first gives the switch row something to turn off and makes the record
    // after the echo differ from the one before.
    rig.link.receive(QStringLiteral("CC2207000501")); // caller display on, to be turned off

    // The answer's first field picks the scripted source; an empty answer matches no branch and
    // scripts nothing.
    const QStringList parts = answer.split(u':');
    if (parts.at(0) == QLatin1String("input"))
        rig.prompter.type(parts.at(1));
    else if (parts.at(0) == QLatin1String("attribute"))
        rig.dialogs.chooseAttribute(parts.at(1).toInt());
    else if (parts.at(0) == QLatin1String("hotline"))
        rig.dialogs.chooseHotLine(ExtEdit::HotLineChoice{parts.at(1).toInt(), parts.at(2)});
    else if (parts.at(0) == QLatin1String("forward"))
        rig.dialogs.chooseForward(ExtEdit::ForwardChoice{parts.at(1).toInt(), parts.at(2)});

    // Maps the column name to its Ext::Column by scanning every column; a name that matches none
    // falls back to column 0.
    const Ext::Column field = Ext::Column([&] {
        for (int c = 0; c < Ext::ColumnCount; ++c) {
            if (Ext::columnName(Ext::Column(c)) == column)
                return c;
        }
        return 0;
    }());
    // Snapshot all four copies (table, record, grid text and tick) so the checks after the edit
    // show that sending changed none of them.
    const QString tableBefore = stored(column, 5);
    const QString recordBefore = rig.model()->record(5)[field];
    const QString shownBefore = rig.model()->shownText(5, key);
    const QVariant tickBefore = rig.model()->cell(5, key).data(ExtensionModel::TickRole);

    // Cleared so the comparison sees only the command of this edit.
    rig.link.commands.clear();
    rig.family.editCell(5, key);
    QCOMPARE(rig.link.commands, QStringList{command});
    // Zero unused answers on both sides shows the edit consumed exactly the scripted input or
    // dialog choice.
    QCOMPARE(rig.prompter.unusedAnswers(), 0);
    QCOMPARE(rig.dialogs.unused(), 0);
    // Sent, not stored: the three copies keep their value until the exchange answers.
    QCOMPARE(stored(column, 5), tableBefore);
    QCOMPARE(rig.model()->record(5)[field], recordBefore);
    QCOMPARE(rig.model()->shownText(5, key), shownBefore);
    QCOMPARE(rig.model()->cell(5, key).data(ExtensionModel::TickRole), tickBefore);

    // Only this echo from the exchange updates the record, the table and the grid.
    rig.link.receive(echo);
    QCOMPARE(rig.model()->shownText(5, key), shownAfter);
    QVERIFY(rig.model()->record(5)[field] != recordBefore);
    QCOMPARE(stored(column, 5), rig.model()->record(5)[field]);
    // Only the switch row has a tick to check; once turned off it reads false.
    if (key == QLatin1String("ShowCall"))
        QCOMPARE(rig.model()->cell(5, key).data(ExtensionModel::TickRole).toBool(), false);
}

void TestParamsExtEditFamily::userTextChangesAtOnce()
{
    ExtEditRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    // No right is asked for: even nobody logged in keeps the desk's notes.
    OperatorSession::instance().setCurrent(-1);
    ExtensionModel *m = rig.model();
    const QModelIndex cell = m->cell(3, QStringLiteral("Info"));
    // Info is editable in place, Code is not; the number goes through editCell and the exchange
    // instead.
    QVERIFY(m->flags(cell) & Qt::ItemIsEditable);
    QVERIFY(!(m->flags(m->cell(3, QStringLiteral("Code"))) & Qt::ItemIsEditable));
    QSignalSpy changed(m, &ExtensionModel::recordChanged);
    // Sixty characters, ten more than the table keeps, as the truncation check below shows.
    const QString long60 = QString(60, QChar(u'房'));
    // Surrounding spaces are trimmed, and the table, record and grid hold the trimmed text at once
    // without any command.
    QVERIFY(m->setData(cell, QStringLiteral("  8楼前台  ")));
    QCOMPARE(stored(QStringLiteral("CsInfo"), 3), QStringLiteral("8楼前台"));
    QCOMPARE(m->record(3)[Ext::Info], QStringLiteral("8楼前台"));
    QCOMPARE(m->data(cell).toString(), QStringLiteral("8楼前台"));
    QCOMPARE(changed.count(), 1); // the live monitor's panel follows this signal
    // The signal's first argument is the physical index of the changed extension.
    QCOMPARE(changed.first().at(0).toInt(), 3);
    // Over-long text is accepted and cut to its first 50 characters, not refused.
    QVERIFY(m->setData(cell, long60));
    QCOMPARE(stored(QStringLiteral("CsInfo"), 3), long60.left(50));
    // setData refuses the Code cell and returns false, leaving no command and no prompt.
    QVERIFY(!m->setData(m->cell(3, QStringLiteral("Code")), QStringLiteral("9")));
    QVERIFY(rig.link.commands.isEmpty());
    QVERIFY(rig.prompter.shown().isEmpty());
}

void TestParamsExtEditFamily::cumulativeDepositChangesAtOnce()
{
    ExtEditRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    // Not in deposit mode: nothing to correct.
    rig.family.editCell(3, QStringLiteral("IniFore"));
    QVERIFY(rig.prompter.shown().isEmpty());

    rig.link.receive(QStringLiteral("CC2243000300")); // deposit mode 1
    rig.link.receive(QStringLiteral("CC2245000300006432")); // balance 100.50, cumulative 100.5
    // The record keeps the shortest form of the amount, 100.5 without the trailing zero.
    QCOMPARE(rig.model()->record(3)[Ext::IniFore], QStringLiteral("100.5"));
    const int logsBefore = FamilyRig::logRows();
    rig.link.commands.clear();

    // The typed 200.50 is stored as 200.5 in table and record, while the grid shows two decimals,
    // 200.50.
    rig.prompter.type(QStringLiteral("200.50"));
    rig.family.editCell(3, QStringLiteral("IniFore"));
    // The prompt starts from the record's current value and names the accepted range 0 to 9999.
    QCOMPARE(rig.prompter.shown().last().text, QStringLiteral("请输入修正的累计押金"));
    QCOMPARE(rig.prompter.shown().last().note, QStringLiteral("(0-9999)"));
    QCOMPARE(rig.prompter.shown().last().initial, QStringLiteral("100.5"));
    QCOMPARE(stored(QStringLiteral("CsIniFore"), 3), QStringLiteral("200.5"));
    QCOMPARE(rig.model()->record(3)[Ext::IniFore], QStringLiteral("200.5"));
    QCOMPARE(rig.model()->shownText(3, QStringLiteral("IniFore")), QStringLiteral("200.50"));
    // Exactly one Log row per accepted correction; its description names the extension, the old
    // amount and the new one.
    QCOMPARE(FamilyRig::logRows(), logsBefore + 1);
    const LogRow log = lastLog();
    QCOMPARE(log.kind, 62);
    QCOMPARE(log.index, 3);
    QCOMPARE(log.code, QStringLiteral("8004"));
    QCOMPARE(log.amount, 200.5);
    QCOMPARE(log.description, QStringLiteral("把分机8004的累计押金=>￥100.5设置为￥200.5"));
    // The correction stays local: nothing is sent to the exchange.
    QVERIFY(rig.link.commands.isEmpty());

    // Refused: nothing stored, nothing logged; empty is 0.
    rig.prompter.type(QStringLiteral("abc"));
    rig.family.editCell(3, QStringLiteral("IniFore"));
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("输入错误，请重新输入！"));
    // 10000 is one above the range 0-9999, so it is refused like the non-number before it.
    rig.prompter.type(QStringLiteral("10000"));
    rig.family.editCell(3, QStringLiteral("IniFore"));
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("输入错误，请重新输入！"));
    QCOMPARE(stored(QStringLiteral("CsIniFore"), 3), QStringLiteral("200.5"));
    QCOMPARE(FamilyRig::logRows(), logsBefore + 1);
    // An empty entry is accepted as 0, stored and logged as a second row.
    rig.prompter.type(QString());
    rig.family.editCell(3, QStringLiteral("IniFore"));
    QCOMPARE(stored(QStringLiteral("CsIniFore"), 3), QStringLiteral("0"));
    QCOMPARE(FamilyRig::logRows(), logsBefore + 2);

    // Money: right 62.
    OperatorSession::instance().setCurrent(-1);
    rig.prompter.type(QStringLiteral("5"));
    rig.family.editCell(3, QStringLiteral("IniFore"));
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("没有本功能的操作权限"));
    QCOMPARE(stored(QStringLiteral("CsIniFore"), 3), QStringLiteral("0"));
    // The rights check fails before any prompt, so the typed 5 is left as one unused answer and
    // the stored 0 stands.
    QCOMPARE(rig.prompter.unusedAnswers(), 1);
}

void TestParamsExtEditFamily::cumulativeDepositNeverWithoutItsLogRow()
{
    ExtEditRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    // Deposit mode must be on before the correction can be edited at all.
    rig.link.receive(QStringLiteral("CC2243000300")); // deposit mode 1
    rig.link.receive(QStringLiteral("CC2245000300006432"));
    QCOMPARE(stored(QStringLiteral("CsIniFore"), 3), QStringLiteral("100.5"));
    const int logsBefore = FamilyRig::logRows();

    // The log cannot take its row: the correction is not kept either, in the table or the grid.
    QSqlQuery q(Db::switchDb());
    // An SQLite BEFORE INSERT trigger with RAISE(ABORT) makes every insert into Log fail until it
    // is dropped.
    QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Log BEGIN SELECT RAISE(ABORT, 'log full'); END")));
    rig.prompter.type(QStringLiteral("200.50"));
    rig.family.editCell(3, QStringLiteral("IniFore"));
    // The failed log insert leaves both the table and the record at 100.5: the value and its log
    // row are written together or not at all.
    QCOMPARE(stored(QStringLiteral("CsIniFore"), 3), QStringLiteral("100.5"));
    QCOMPARE(rig.model()->record(3)[Ext::IniFore], QStringLiteral("100.5"));
    QCOMPARE(FamilyRig::logRows(), logsBefore);

    // The log takes rows again: both are written.
    QVERIFY(q.exec(QStringLiteral("DROP TRIGGER refuse")));
    // The same entry now succeeds, writing the value and one log row.
    rig.prompter.type(QStringLiteral("200.50"));
    rig.family.editCell(3, QStringLiteral("IniFore"));
    QCOMPARE(stored(QStringLiteral("CsIniFore"), 3), QStringLiteral("200.5"));
    QCOMPARE(rig.model()->record(3)[Ext::IniFore], QStringLiteral("200.5"));
    QCOMPARE(FamilyRig::logRows(), logsBefore + 1);
}

void TestParamsExtEditFamily::dialogsOpenOnTheStoredTarget()
{
    ExtEditRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    // Hot line (22) to A009, leave forward (24) to B002, long forward (25) to A000; busy forward
    // (23) is never received.
    rig.link.receive(QStringList{QStringLiteral("CC22220005A009"), QStringLiteral("CC22240005B002"),
                                 QStringLiteral("CC22250005A000")});
    rig.family.editCell(5, QStringLiteral("HotType"));
    rig.family.editCell(5, QStringLiteral("LeaveCall"));
    rig.family.editCell(5, QStringLiteral("LongCall"));
    rig.family.editCell(5, QStringLiteral("BusyCall"));
    // The hot line has its own dialog; the three forwarding cells share the forward dialog.
    QCOMPARE(rig.dialogs.opened, (QStringList{"hotline", "forward", "forward", "forward"}));
    QCOMPARE(rig.dialogs.hotLineStarts.first(), (ExtEdit::HotLineChoice{ExtEdit::HotLineChoice::Extension, "8010"}));
    QCOMPARE(rig.dialogs.forwardStarts.at(0), (ExtEdit::ForwardChoice{ExtEdit::ForwardChoice::OutsideGroup, "3"}));
    // A000 opens on extension 8001, physical 0.
    QCOMPARE(rig.dialogs.forwardStarts.at(1), (ExtEdit::ForwardChoice{ExtEdit::ForwardChoice::Extension, "8001"}));
    // Busy forwarding was never received, so its dialog opens on an extension with an empty
    // number.
    QCOMPARE(rig.dialogs.forwardStarts.at(2), (ExtEdit::ForwardChoice{ExtEdit::ForwardChoice::Extension, ""}));
}

void TestParamsExtEditFamily::cancelledDialogsSendNothing()
{
    ExtEditRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    // nullopt scripts a cancelled dialog for the attribute, the first hot line and the first
    // forward.
    rig.dialogs.chooseAttribute(std::nullopt);
    rig.dialogs.chooseHotLine(std::nullopt);
    rig.dialogs.chooseForward(std::nullopt);
    // A hot line to itself, a forwarding to itself or to nobody: nothing, and no message.
    rig.dialogs.chooseHotLine(ExtEdit::HotLineChoice{ExtEdit::HotLineChoice::Extension, "8006"});
    // Forwards to the extension itself (8006 is physical 5) or to an unknown 9999 are dropped
    // without a message.
    rig.dialogs.chooseForward(ExtEdit::ForwardChoice{ExtEdit::ForwardChoice::Extension, "8006"});
    rig.dialogs.chooseForward(ExtEdit::ForwardChoice{ExtEdit::ForwardChoice::Extension, "9999"});
    rig.link.commands.clear();
    // The six edits take the scripted answers per dialog in order: attribute cancelled, hot line
    // cancelled, busy cancelled, hot line to itself, leave to itself, long to 9999.
    for (const char *key : {"Type", "HotType", "BusyCall", "HotType", "LeaveCall", "LongCall"})
        rig.family.editCell(5, QLatin1String(key));
    QVERIFY(rig.link.commands.isEmpty());
    QVERIFY(rig.prompter.shown().isEmpty());
    QCOMPARE(rig.dialogs.unused(), 0);

    // An unknown hot-line extension is named.
    rig.dialogs.chooseHotLine(ExtEdit::HotLineChoice{ExtEdit::HotLineChoice::Extension, "9999"});
    // Unlike a forward, a hot line to an unknown number shows an error under the hot-line caption,
    // and still sends nothing.
    rig.family.editCell(5, QStringLiteral("HotType"));
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("分机号码输入错误！"));
    QCOMPARE(rig.prompter.shown().last().caption, QStringLiteral("转移分机"));
    QVERIFY(rig.link.commands.isEmpty());
}

// The balance goes through the shared deposit dialog: opened with the stored balance, the
// amount set or added by the family's rule, the balance changed by the exchange's answer.
void TestParamsExtEditFamily::depositDialog()
{
    ExtEditRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    // Not in deposit mode: no dialog.
    rig.family.editCell(5, QStringLiteral("Fore"));
    QVERIFY(rig.dialogs.opened.isEmpty());

    // Deposit mode on and a balance of 100.50 for extension 5, the same replies as the cumulative
    // tests use for extension 3.
    rig.link.receive(QStringList{QStringLiteral("CC2243000500"), QStringLiteral("CC2245000500006432")});
    QCOMPARE(rig.model()->record(5)[Ext::Fore], QStringLiteral("100.5"));
    // Four answers for four edits below: add 5, add 900, set -12.5, cancel.
    rig.dialogs.chooseDeposit(DepositEntry{DepositEntry::Action::Add, QStringLiteral("5")});
    rig.dialogs.chooseDeposit(DepositEntry{DepositEntry::Action::Add, QStringLiteral("900")});
    rig.dialogs.chooseDeposit(DepositEntry{DepositEntry::Action::Set, QStringLiteral("-12.5")});
    rig.dialogs.chooseDeposit(std::nullopt);
    rig.link.commands.clear();
    rig.family.editCell(5, QStringLiteral("Fore"));
    // Adding 5 sends a command; the record stays at 100.5 until the exchange answers.
    QCOMPARE(rig.link.commands, QStringList{QStringLiteral("22*460005*00*0005*00")});
    // The dialog opens on the stored balance shown with two decimals.
    QCOMPARE(rig.dialogs.depositStarts, QStringList{QStringLiteral("100.50")});
    QCOMPARE(rig.model()->record(5)[Ext::Fore], QStringLiteral("100.5"));
    // The exchange's reply to the add moves the balance to 105.5 in record and table.
    rig.link.receive(QStringLiteral("CC2246000500000500"));
    QCOMPARE(rig.model()->record(5)[Ext::Fore], QStringLiteral("105.5"));
    QCOMPARE(stored(QStringLiteral("CsFore"), 5), QStringLiteral("105.5"));

    // 105.50 + 900 leaves the range: refused, nothing sent.
    rig.link.commands.clear();
    // 105.50 plus 900 is 1005.50, above 999, so the add is refused with a message and nothing is
    // sent.
    rig.family.editCell(5, QStringLiteral("Fore"));
    QVERIFY(rig.link.commands.isEmpty());
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("押金金额不能低于或超过999，请重新输入！"));
    rig.family.editCell(5, QStringLiteral("Fore"));
    // A set of -12.5 passes the check and goes out under a different command from an add.
    QCOMPARE(rig.link.commands, QStringList{QStringLiteral("22*45*0005*01*000C*32")});
    rig.link.commands.clear();
    rig.family.editCell(5, QStringLiteral("Fore")); // cancelled
    QVERIFY(rig.link.commands.isEmpty());
    // All four edits opened the deposit dialog, the refused and the cancelled one included.
    QCOMPARE(rig.dialogs.opened, (QStringList{"deposit", "deposit", "deposit", "deposit"}));
    QCOMPARE(rig.dialogs.unused(), 0);
}

void TestParamsExtEditFamily::callLimitDialog()
{
    ExtEditRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    rig.link.commands.clear();
    QStringList before;
    QStringList afterAnswer;
    int refreshed = 0;
    // The handler runs while the call-limit dialog is open, inside editCell, so its results are
    // kept in locals and checked after editCell returns.
    rig.dialogs.onCallLimits([&](CallLimitEditor &editor) {
        QCOMPARE(editor.physical(), 5);
        QSignalSpy changed(&editor, &CallLimitEditor::changed);
        before = editor.cells();
        // The first edit of slot 3 is cancelled and sends nothing.
        rig.prompter.cancelInput();
        editor.editSlot(3); // cancelled: nothing
        rig.prompter.type(QStringLiteral("30"));
        editor.editSlot(3);
        // The prompt for slot 3 starts from the stored 0, since no answer has come yet.
        QCOMPARE(rig.prompter.shown().last().initial, QStringLiteral("0"));
        rig.prompter.type(QStringLiteral("300"));
        // 300 for slot 7 is sent as FF.
        editor.editSlot(7);
        // Sent only: the cell waits for the exchange.
        QCOMPARE(editor.cells(), before);
        // The reply for extension 0005 sets slot 3 to 1E (30); the next one is for 0006 and must
        // not refresh this editor, so changed counts one.
        rig.link.receive(QStringLiteral("CC22140300051E"));
        rig.link.receive(QStringLiteral("CC22140300061E")); // another extension
        refreshed = int(changed.count());
        afterAnswer = editor.cells();
        // Each sends one command covering all eight slots, all FF and all 00 respectively.
        editor.setAll();
        editor.clearAll();
    });
    rig.family.editCell(5, QStringLiteral("CallLimit"));
    QCOMPARE(rig.dialogs.opened, QStringList{"calllimits"});
    // A new database has all eight slots at 0.
    QCOMPARE(before, QStringList(8, "0"));
    QCOMPARE(refreshed, 1);
    QCOMPARE(afterAnswer, (QStringList{"0", "0", "0", "30", "0", "0", "0", "0"}));
    QCOMPARE(rig.link.commands, (QStringList{"22*14*030005*1E", "22*14*070005*FF", "22*14*0005*FFFFFFFFFFFFFFFF",
                                             "22*14*0005*0000000000000000"}));
    // Only the received reply reached the record: slot 3 holds 1E, while the unanswered slot 7 and
    // setAll/clearAll commands left it unchanged.
    QCOMPARE(rig.model()->record(5)[Ext::CallLimit], QStringLiteral("0000001E00000000"));
    QCOMPARE(rig.prompter.unusedAnswers(), 0);
}

void TestParamsExtEditFamily::quickSettings_data()
{
    QTest::addColumn<QString>("item"); // "grade" or "wake"
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("message");
    // 8025 is physical 24, sent as 0018.
    QTest::newRow("grade 8025-3") << "grade" << "8025-3" << QStringList{"22*03*0018*03"} << "";
    QTest::newRow("grade of an unknown extension") << "grade" << "9999-3" << QStringList{} << "分机号码输入错误！";
    QTest::newRow("grade 9") << "grade" << "8025-9" << QStringList{} << "等级输入错误，请重新输入！";
    // 8004 is physical 3, sent as 0003; the minute 30 goes out as 1E.
    QTest::newRow("wake-up 8004-0630") << "wake" << "8004-0630" << QStringList{"22*18*0003*06*1E*01"} << "";
    // An hour of 24 is refused with a message and nothing is sent.
    QTest::newRow("wake-up 8004-2400") << "wake" << "8004-2400" << QStringList{} << "叫醒时间输入错误，请重新输入！";
}

void TestParamsExtEditFamily::quickSettings()
{
    QFETCH(QString, item);
    QFETCH(QString, entry);
    QFETCH(QStringList, commands);
    QFETCH(QString, message);
    ExtEditRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    rig.link.commands.clear();
    rig.prompter.type(entry);
    if (item == QLatin1String("grade"))
        rig.family.quickGrade();
    else
        rig.family.quickWakeUp();
    // The first shown item is the input prompt under the quick-setting caption.
    const ScriptedPrompter::Shown asked = rig.prompter.shown().first();
    QVERIFY(asked.isInput);
    QCOMPARE(asked.caption, item == QLatin1String("grade") ? QStringLiteral("分机等级快速设定") : QStringLiteral("分机叫醒快速设定"));
    QCOMPARE(rig.link.commands, commands);
    // A valid entry shows only the prompt; a refused one adds a message under the program's
    // caption.
    QCOMPARE(rig.prompter.shown().size(), message.isEmpty() ? 1 : 2);
    if (!message.isEmpty()) {
        QCOMPARE(rig.prompter.lastText(), message);
        QCOMPARE(rig.prompter.shown().last().caption, QStringLiteral("Kelvan"));
    }

    // Right 62 first: without it nothing is asked.
    OperatorSession::instance().setCurrent(-1);
    // Cleared so the check below sees only what this second attempt shows.
    rig.prompter.clear();
    rig.prompter.type(entry);
    if (item == QLatin1String("grade"))
        rig.family.quickGrade();
    else
        rig.family.quickWakeUp();
    QCOMPARE(rig.prompter.texts(), QStringList{"没有本功能的操作权限"});
    // The typed entry stays unused, so no prompt was asked.
    QCOMPARE(rig.prompter.unusedAnswers(), 1);
}

void TestParamsExtEditFamily::groupCallEditor()
{
    ExtEditRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    QString text = QStringLiteral("0005FFFFFFFFFFFF");
    // Editor for trunk 2 reading its text through the lambda on each refresh, so changing text and
    // calling refresh plays the exchange's reply.
    GroupCallEditor editor(2, [&] { return text; }, *rig.model(), &rig.link);
    QSignalSpy changed(&editor, &GroupCallEditor::changed);
    // One byte per slot: 00 is physical 0 (8001), 05 is physical 5 (8006), FF is an empty slot.
    QCOMPARE(editor.cells(), (QStringList{"8001", "8006", "", "", "", "", "", ""}));
    rig.link.commands.clear();

    // One accepted edit and three that are not: 8010 into empty slot 2, 8006 already in slot 1,
    // 9999 unknown, then a cancel of slot 0.
    rig.prompter.type(QStringLiteral("8010"));
    editor.editSlot(2);
    // An empty slot opens with an empty initial value.
    QCOMPARE(rig.prompter.shown().last().initial, QString());
    rig.prompter.type(QStringLiteral("8006"));
    editor.editSlot(3);
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("分机号码输入重复！"));
    rig.prompter.type(QStringLiteral("9999"));
    editor.editSlot(3);
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("分机号码输入错误！"));
    rig.prompter.cancelInput();
    editor.editSlot(0);
    // Only the accepted edit is sent: slot 2 gets 09, physical 9 for 8010, in trunk 2's command.
    QCOMPARE(rig.link.commands, QStringList{"42*13*0002*000509FFFFFFFFFF"});

    // The trunk reports its new group call: the dialog shows it.
    text = QStringLiteral("000509FFFFFFFFFF");
    // refresh re-reads the text, emits changed once, and slot 2 now shows 8010.
    editor.refresh();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(editor.cells().at(2), QStringLiteral("8010"));

    OperatorSession::instance().setCurrent(-1);
    rig.prompter.type(QStringLiteral("8011"));
    editor.editSlot(3);
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("没有本功能的操作权限"));
    // The rights check refuses before sending, so the command count stays at one.
    QCOMPARE(rig.link.commands.size(), 1);
}

// "群呼分机" on the trunk page opens the group-call dialog on the trunk's group call; an
// answer of the exchange while it is open shows the new one.
void TestParamsExtEditFamily::trunkGroupCallDialog()
{
    ExtEditRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    // Wired to the same system model, extension model and link as the extension family, so
    // extension numbers resolve and commands land in rig.link.
    TrunkFamily trunks;
    trunks.setSystemParameters(rig.system.model());
    trunks.setExtensions(rig.model());
    QVERIFY(trunks.load());
    trunks.setCommandSink(&rig.link);
    trunks.registerHandlers(rig.link);
    // The exchange's group call for trunk 3 (0003), received before the dialog opens.
    rig.link.receive(QStringLiteral("CC42130003" "0005FFFFFFFFFFFF"));
    rig.link.commands.clear();

    QStringList opened;
    QStringList afterAnswer;
    int trunk = -1;
    rig.dialogs.onGroupCalls([&](GroupCallEditor &editor) {
        trunk = editor.trunk();
        opened = editor.cells();
        rig.prompter.type(QStringLiteral("8010"));
        editor.editSlot(2);
        // A reply received while the dialog is open reaches the editor, so afterAnswer shows 8010
        // in slot 2.
        rig.link.receive(QStringLiteral("CC42130003" "000509FFFFFFFFFF"));
        afterAnswer = editor.cells();
    });
    trunks.editCell(3, QStringLiteral("TrkGroupCall"));
    QCOMPARE(rig.dialogs.opened, QStringList{"groupcalls"});
    QCOMPARE(trunk, 3);
    QCOMPARE(opened, (QStringList{"8001", "8006", "", "", "", "", "", ""}));
    QCOMPARE(rig.link.commands, QStringList{"42*13*0003*000509FFFFFFFFFF"});
    QCOMPARE(afterAnswer, (QStringList{"8001", "8006", "8010", "", "", "", "", ""}));
    // The trunk grid joins the non-empty numbers with commas.
    QCOMPARE(trunks.model()->shownText(3, QStringLiteral("TrkGroupCall")), QStringLiteral("8001,8006,8010"));
}

void TestParamsExtEditFamily::theGateComesFirst_data()
{
    QTest::addColumn<QString>("key");
    // Each row names a cell whose edit needs the operator's right.
    for (const char *key : {"Type", "HotType", "BusyCall", "CallLimit", "GradeA", "ShowCall", "WakeTime"})
        QTest::newRow(key) << key;
}

void TestParamsExtEditFamily::theGateComesFirst()
{
    QFETCH(QString, key);
    ExtEditRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    rig.link.commands.clear();
    OperatorSession::instance().setCurrent(-1);
    // Both a dialog choice and a typed answer are scripted, so whichever the cell would use is
    // available; the rights check must refuse before either is taken.
    rig.dialogs.chooseAttribute(1);
    rig.prompter.type(QStringLiteral("3"));
    rig.family.editCell(5, key);
    QVERIFY(rig.dialogs.opened.isEmpty());
    // The rights message is the only text shown.
    QCOMPARE(rig.prompter.texts(), QStringList{"没有本功能的操作权限"});
    QVERIFY(rig.link.commands.isEmpty());
}

// Runs without a GUI application; dialogs and prompts come from the scripted rig.
QTEST_GUILESS_MAIN(TestParamsExtEditFamily)
#include "tst_params_extedit_family.moc"
