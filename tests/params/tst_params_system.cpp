// System parameters: where each parameter lives, how the exchange's fields are decoded,
// the three copies (table, array, grid) kept in step, the operator's edits and the
// clock and maintenance commands.

#include "TestLink.h"
#include "ScriptedPrompter.h"
#include "TestHome.h"
#include "core/Database.h"
#include "operators/Operators.h"
#include "params/system/SysParaCodec.h"
#include "params/system/SysParaLayout.h"
#include "params/system/SystemFamily.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include "params/batch/WriteLedger.h"

#include <memory>

namespace {

// Reads the table copy straight from SysPara by CsIndex, bypassing the model, so tests can compare
// it with the in-memory copy; a failed query or a missing row yields "<no row>", which matches
// none of the expected texts.
QString storedValue(int row)
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT CsValue FROM SysPara WHERE CsIndex = ?"));
    q.addBindValue(row);
    if (!q.exec() || !q.next())
        return QStringLiteral("<no row>");
    return q.value(0).toString();
}

// Values are bound positionally in list order; exec's result is returned so each caller wraps it
// in QVERIFY, and a failing statement, such as renaming a table that is gone, shows as false.
bool execSql(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(Db::switchDb());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

// The payload of a "16"/01 message: version, date, time, the three capacities, consoles,
// flexible length, reserved, operator digits.
QString block01(const QString &extensions, const QString &trunks = QStringLiteral("000C"))
{
    // Worked with the values checked in threeCopiesAgreeAfterAValueArrives: "011105" is shown as
    // V1.1105, "05122507" as 2005-12-25-07, extensions "0070" as 112, "0200" as 512 accounts, and
    // the last four fields give 1, 4, an empty text and 9.
    return QStringLiteral("011105") + QStringLiteral("05122507") + QStringLiteral("235958") + extensions
           + QStringLiteral("0200") + trunks + QStringLiteral("01") + QStringLiteral("04") + QStringLiteral("00")
           + QStringLiteral("9F");
}

} // namespace

// init gives each test its own TestHome with open stores and operator 0, and cleanup releases it,
// so table changes such as renames or updates do not carry over; the operator is reset because
// OperatorSession is a singleton that editIsRefusedByTheGate leaves at -1.
class TestParamsSystem : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void block04OfThirtyFourCharacters();
    void loadCorrections_data();
    void loadCorrections();
    void loadFillsArrayAndGrid();

    void threeCopiesAgreeAfterAValueArrives();
    void failedTableUpdateLeavesModelUnchanged();
    void ignoredMessagesChangeNothing_data();
    void ignoredMessagesChangeNothing();
    void parameters11And12AreNeverStored();
    void capacitiesForOtherFamilies();

    void editThroughFamily();
    void editIsRefusedByTheGate();

    void readAllMarksCells();
    void clockReadAndTicks();
    void clockCommands();
    void clockNeedsLinkAndAnswer();
    void maintenance_data();
    void maintenance();
    void maintenanceAnswers_data();
    void maintenanceAnswers();

private:
    std::unique_ptr<TestHome> m_home;
};

void TestParamsSystem::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->openStores());
    OperatorSession::instance().setCurrent(0);
}

void TestParamsSystem::cleanup()
{
    m_home.reset();
}

void TestParamsSystem::block04OfThirtyFourCharacters()
{
    // Fifteen fields for the parameters 33-47 and two more that the exchange does not
    // define: the two are ignored, the fifteen stored.
    const QString payload = QStringLiteral("000102030405060708FF" "0100" "09" "0C" "01" "0203");
    // As written, the payload is 20 + 4 + 2 + 2 + 2 + 4 characters.
    QCOMPARE(payload.size(), 34);
    // splitBlock pairs each parameter number with its text; block 4 numbers its pairs from 33, so
    // the fifteenth and last is 47, with "01".
    const auto split = SysParaCodec::splitBlock(4, payload);
    QCOMPARE(split.size(), 15);
    QCOMPARE(split.last(), qMakePair(47, QStringLiteral("01")));

    SystemFamily family;
    QVERIFY(family.load());
    TestLink link;
    family.registerHandlers(link);
    link.receive(QStringLiteral("CC1604") + payload);
    const SysParaModel *m = family.model();
    // For this block the model row is the parameter number plus 3, so parameter 33 sits in row 36
    // and 47 in row 51; extension n is shown as 8001 + n, so 0 gives 8001 and 9 gives 8010.
    QCOMPARE(m->value(36), QStringLiteral("8001")); // parameter 33: extension 0
    QCOMPARE(m->value(44), QStringLiteral("8009")); // parameter 41: extension 8
    QCOMPARE(m->value(45), QStringLiteral(" "));    // parameter 42: none
    QCOMPARE(m->value(47), QStringLiteral("开"));   // 43
    QCOMPARE(m->value(48), QStringLiteral("关"));   // 44
    QCOMPARE(m->value(49), QStringLiteral("8010")); // 45: extension 9
    QCOMPARE(m->value(50), QStringLiteral("12"));   // 46: trunk 12
    QCOMPARE(m->value(51), QStringLiteral("开"));   // 47
    // The same value is also in the table copy, not only in the model.
    QCOMPARE(storedValue(50), QStringLiteral("12"));
}

// Rules checked: row 5 keeps 4, 12 and 15 but turns 6, 10 and non-numeric text into 15; row 3
// keeps 112 and turns 0, 100 and 128 into 120; row 4 keeps 256 but turns 100 into 512; row 6 is
// left alone.
void TestParamsSystem::loadCorrections_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("trunks 6") << 5 << "6" << "15";
    QTest::newRow("trunks 10") << 5 << "10" << "15";
    QTest::newRow("trunks 12") << 5 << "12" << "12";
    QTest::newRow("trunks 4") << 5 << "4" << "4";
    QTest::newRow("trunks 15") << 5 << "15" << "15";
    QTest::newRow("trunks text") << 5 << "x" << "15";
    QTest::newRow("extensions 100") << 3 << "100" << "120";
    QTest::newRow("extensions 112") << 3 << "112" << "112";
    QTest::newRow("extensions 0") << 3 << "0" << "120";
    QTest::newRow("extensions 128") << 3 << "128" << "120";
    QTest::newRow("accounts 100") << 4 << "100" << "512";
    QTest::newRow("accounts 256") << 4 << "256" << "256";
    QTest::newRow("other rows keep their text") << 6 << "0" << "0";
}

void TestParamsSystem::loadCorrections()
{
    QFETCH(int, row);
    QFETCH(QString, stored);
    QFETCH(QString, loaded);
    // The codec rule and the loaded model must agree; the table is rewritten first so LoadSysPara
    // reads the raw text, and the last check proves the correction is never written back.
    QCOMPARE(SysParaCodec::correctedOnLoad(row, stored), loaded);

    // In memory only: the table keeps its text.
    QVERIFY(execSql(QStringLiteral("UPDATE SysPara SET CsValue = ? WHERE CsIndex = ?"), {stored, row}));
    SysParaModel model;
    QVERIFY(model.LoadSysPara());
    QCOMPARE(model.value(row), loaded);
    QCOMPARE(model.shownValue(SysParaLayout::gridRowOfTableRow(row)), loaded);
    QCOMPARE(storedValue(row), stored);
}

void TestParamsSystem::loadFillsArrayAndGrid()
{
    QVERIFY(execSql(QStringLiteral("UPDATE SysPara SET CsValue = ? WHERE CsIndex = 1"), {QStringLiteral("2005-12-25-07")}));
    QVERIFY(execSql(QStringLiteral("UPDATE SysPara SET CsValue = ? WHERE CsIndex = 2"), {QStringLiteral("08:30:00")}));
    // A 60-character name on row 14 exercises the 50-character cut checked below.
    QVERIFY(execSql(QStringLiteral("UPDATE SysPara SET CsInfo = ? WHERE CsIndex = 14"), {QString(60, QLatin1Char('n'))}));
    SysParaModel model;
    QVERIFY(model.LoadSysPara());
    QCOMPARE(model.rowCount(), 50);
    QCOMPARE(model.columnCount(), 4);
    // Column 0 numbers the rows from 0; entry 0 is grid row 1, entry 3 grid row 2.
    QCOMPARE(model.data(model.indexOfGridRow(1, SysParaModel::NumberColumn)).toString(), QStringLiteral("0"));
    QCOMPARE(model.data(model.indexOfGridRow(1, SysParaModel::NameColumn)).toString(), QStringLiteral("系统版本"));
    QCOMPARE(model.data(model.indexOfGridRow(2, SysParaModel::NumberColumn)).toString(), QStringLiteral("1"));
    QCOMPARE(model.data(model.indexOfGridRow(2, SysParaModel::NameColumn)).toString(), QStringLiteral("分机数量"));
    QCOMPARE(model.data(model.indexOfGridRow(50, SysParaModel::NameColumn)).toString(), QStringLiteral("反极计费开关"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("设置"));
    // Names are cut to 50 characters, values to 10.
    QCOMPARE(model.name(14).size(), 50);
    // "2005-12-25-07" is 13 characters, so the 10-character cut keeps the date and drops the
    // trailing "-07".
    QCOMPARE(model.value(1), QStringLiteral("2005-12-25"));
    // The date and time rows go to the clock.
    QCOMPARE(model.clock()->text(), QStringLiteral("2005-12-25 08:30:00"));
    // The weekday follows from the date: 2005-12-25 is a Sunday.
    QCOMPARE(model.clock()->weekdayName(), QStringLiteral("星期日"));
}

void TestParamsSystem::threeCopiesAgreeAfterAValueArrives()
{
    SystemFamily family;
    QVERIFY(family.load());
    TestLink link;
    family.registerHandlers(link);
    // The spy is made before the message so it catches the signals the update emits.
    QSignalSpy changed(family.model(), &QAbstractItemModel::dataChanged);

    link.receive(QStringLiteral("CC1601") + block01(QStringLiteral("0070"), QStringLiteral("0010")));
    const SysParaModel *m = family.model();
    struct Expect { int row; QString text; };
    // Each entry is checked in all three copies: the table, the model's array and the grid row
    // found through gridRowOfTableRow; row 5 shows 15 for the "0010" sent.
    for (const Expect &e : {Expect{0, "V1.1105"}, Expect{3, "112"}, Expect{4, "512"}, Expect{5, "15"},
                            Expect{6, "1"}, Expect{7, "4"}, Expect{8, ""}, Expect{9, "9"}}) {
        const int gridRow = SysParaLayout::gridRowOfTableRow(e.row);
        QCOMPARE(storedValue(e.row), e.text);
        QCOMPARE(m->value(e.row), e.text);
        QCOMPARE(m->shownValue(gridRow), e.text);
    }
    // The date keeps the weekday characters in the table; the array keeps 10 characters.
    QCOMPARE(storedValue(1), QStringLiteral("2005-12-25-07"));
    QCOMPARE(m->value(1), QStringLiteral("2005-12-25"));
    QCOMPARE(m->clock()->text(), QStringLiteral("2005-12-25 23:59:58"));
    QVERIFY(!changed.isEmpty());
}

// readAllParameters makes the ledger mark the cells pending; grid row 19 here belongs to table row
// 20, whose value starts as "开".
void TestParamsSystem::failedTableUpdateLeavesModelUnchanged()
{
    SystemFamily family;
    QVERIFY(family.load());
    TestLink link;
    family.setCommandSink(&link);
    family.registerHandlers(link);
    WriteLedger ledger; // the "待收" marks are the write ledger's
    ledger.attach(&link);
    family.setLedger(&ledger);
    family.readAllParameters();
    QVERIFY(family.model()->isPending(19));
    const QString before = family.model()->value(20);
    QCOMPARE(before, QStringLiteral("开"));

    // Renaming the table makes the next update fail; the value, the pending mark and the absence
    // of dataChanged show the model changes only once the table write succeeds.
    QVERIFY(execSql(QStringLiteral("ALTER TABLE SysPara RENAME TO SysParaGone")));
    QSignalSpy changed(family.model(), &QAbstractItemModel::dataChanged);
    link.receive(QStringLiteral("CC121900"));
    QCOMPARE(family.model()->value(20), before);
    QVERIFY(family.model()->isPending(19));
    QCOMPARE(family.model()->shownValue(19), QStringLiteral("待收"));
    QVERIFY(changed.isEmpty());

    // Once the table is back the next value goes through.
    QVERIFY(execSql(QStringLiteral("ALTER TABLE SysParaGone RENAME TO SysPara")));
    // The same message after the rename back stores "关" in the table, the array and the grid
    // alike.
    link.receive(QStringLiteral("CC121900"));
    QCOMPARE(family.model()->value(20), QStringLiteral("关"));
    QCOMPARE(storedValue(20), QStringLiteral("关"));
    QCOMPARE(family.model()->shownValue(19), QStringLiteral("关"));
}

// The rows cover an unknown sub-code, a parameter past the defined range, an extension count of
// zero, an undefined block of "16" and a value that is not hex.
void TestParamsSystem::ignoredMessagesChangeNothing_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("12 with sub-code FF") << "CC12FF0078";
    QTest::newRow("12 with parameter 48") << "CC124801";
    QTest::newRow("extension count 0000") << "CC12030000";
    QTest::newRow("16 with sub-code 05") << "CC16050102030405";
    QTest::newRow("extension number not hex") << "CC1233GG";
}

void TestParamsSystem::ignoredMessagesChangeNothing()
{
    QFETCH(QString, line);
    SystemFamily family;
    QVERIFY(family.load());
    TestLink link;
    family.registerHandlers(link);
    // Each entry's array value and table value are joined with '|' into one string, before and
    // after the message; equal lists and no dataChanged prove the message touched neither copy.
    QStringList before;
    for (int row = 0; row < SysParaLayout::EntryCount; ++row)
        before << family.model()->value(row) + QLatin1Char('|') + storedValue(row);
    QSignalSpy changed(family.model(), &QAbstractItemModel::dataChanged);
    link.receive(line);
    QStringList after;
    for (int row = 0; row < SysParaLayout::EntryCount; ++row)
        after << family.model()->value(row) + QLatin1Char('|') + storedValue(row);
    QCOMPARE(after, before);
    QVERIFY(changed.isEmpty());
}

void TestParamsSystem::parameters11And12AreNeverStored()
{
    SystemFamily family;
    // Rows 12 and 13 are set to 'x' before load; after the messages for parameters 11 and 12 the
    // table still holds 'x' while grid rows 11 and 12 show the texts checked below.
    QVERIFY(execSql(QStringLiteral("UPDATE SysPara SET CsValue = 'x' WHERE CsIndex IN (12, 13)")));
    QVERIFY(family.load());
    TestLink link;
    family.registerHandlers(link);
    link.receive(QStringLiteral("CC12115F"));
    link.receive(QStringLiteral("CC121236"));
    QCOMPARE(storedValue(12), QStringLiteral("x"));
    QCOMPARE(storedValue(13), QStringLiteral("x"));
    QCOMPARE(family.model()->shownValue(11), QStringLiteral("00"));
    QCOMPARE(family.model()->shownValue(12), QStringLiteral("0"));
}

void TestParamsSystem::capacitiesForOtherFamilies()
{
    SystemFamily family;
    QVERIFY(family.load());
    const SysParaModel *m = family.model();
    // These defaults come from the new database: 120 extensions, 512 accounts, 12 trunks and
    // flexible length 4.
    QCOMPARE(m->extensionCount(), 120);
    QCOMPARE(m->accountCount(), 512);
    QCOMPARE(m->trunkCount(), 12);
    QCOMPARE(m->flexibleLength(), 4);

    TestLink link;
    family.registerHandlers(link);
    // The four messages carry hex counts: 0040 gives 64, 0020 gives 32, 0008 gives 8 and 03 gives
    // 3.
    link.receive(QStringLiteral("CC12030040"));
    link.receive(QStringLiteral("CC12040020"));
    link.receive(QStringLiteral("CC12050008"));
    link.receive(QStringLiteral("CC120703"));
    QCOMPARE(m->extensionCount(), 64);
    QCOMPARE(m->accountCount(), 32);
    QCOMPARE(m->trunkCount(), 8);
    QCOMPARE(m->flexibleLength(), 3);

    // An unusable stored text gives the largest sizes.
    QVERIFY(execSql(QStringLiteral("UPDATE SysPara SET CsValue = 'x' WHERE CsIndex IN (3, 4, 5, 7)")));
    // load() runs again on the same family and the earlier pointer m reads the reloaded values;
    // 'x' gives the largest sizes, so trunks become 15 where the default was 12, and the length
    // becomes 7.
    QVERIFY(family.load());
    QCOMPARE(m->extensionCount(), 120);
    QCOMPARE(m->accountCount(), 512);
    QCOMPARE(m->trunkCount(), 15);
    QCOMPARE(m->flexibleLength(), 7);
}

void TestParamsSystem::editThroughFamily()
{
    ScriptedPrompter prompter;
    SystemFamily family;
    QVERIFY(family.load());
    TestLink link;
    link.loseLink(); // edits go to the link whatever its state
    family.setCommandSink(&link);
    family.registerHandlers(link);

    // "96" goes out in hex as "0060" under parameter 03; the one prompt carries the allowed range
    // and a note to restart or check after the change.
    prompter.type(QStringLiteral("96"));
    family.editGridRow(2);
    QCOMPARE(link.sent(), TestLink::wire(QStringList{QStringLiteral("12*03*0060")}));
    QCOMPARE(prompter.shown().size(), 1);
    QCOMPARE(prompter.shown().first().text, QStringLiteral("请输入分机数量(为8的倍数8~120)"));
    QCOMPARE(prompter.shown().first().note, QStringLiteral("修改后务必重启或校验！"));
    QCOMPARE(family.model()->value(3), QStringLiteral("120")); // unchanged until the answer
    link.connectUp(); // forgets what was sent
    link.receive(QStringLiteral("CC12030060"));
    QCOMPARE(family.model()->value(3), QStringLiteral("96"));

    // A refused value: the message in a warning box with the program's caption.
    prompter.clear();
    // 128 is over the 120 limit: nothing is sent and the refusal adds a second prompt after the
    // input question.
    prompter.type(QStringLiteral("128"));
    family.editGridRow(2);
    QCOMPARE(link.sent().size(), 0);
    QCOMPARE(prompter.shown().size(), 2);
    QCOMPARE(prompter.shown().last().text, QStringLiteral("输入的分机数量大于本系统最大120部的数量！"));
    QCOMPARE(prompter.shown().last().caption, QStringLiteral("Kelvan"));
    QCOMPARE(prompter.shown().last().icon, Prompter::Icon::Warning);

    // Cancel sends nothing; a toggle asks nothing.
    prompter.clear();
    // Cancelling the input sends nothing; grid row 19 is an on/off toggle that sends at once
    // without asking, so the only prompt left is the cancelled question.
    prompter.cancelInput();
    family.editGridRow(2);
    QCOMPARE(link.sent().size(), 0);
    family.editGridRow(19);
    QCOMPARE(link.lastSent(), TestLink::wire(QStringLiteral("12*19*00"))); // the new database has it on
    QCOMPARE(prompter.shown().size(), 1);
    QCOMPARE(prompter.unusedAnswers(), 0);
}

void TestParamsSystem::editIsRefusedByTheGate()
{
    ScriptedPrompter prompter;
    SystemFamily family;
    QVERIFY(family.load());
    TestLink link;
    family.setCommandSink(&link);
    // Operator -1 passes no gate: each of the four actions is refused with the same message,
    // nothing is sent and no cell is marked pending.
    OperatorSession::instance().setCurrent(-1);
    family.editGridRow(19);
    family.readAllParameters();
    family.readExchangeClock();
    family.runMaintenance(SysParaCodec::Maintenance::Reset);
    QVERIFY(link.sent().isEmpty());
    QCOMPARE(prompter.texts(), QStringList(4, QStringLiteral("没有本功能的操作权限")));
    QVERIFY(!family.model()->isPending(2));
}

void TestParamsSystem::readAllMarksCells()
{
    SystemFamily family;
    QVERIFY(family.load());
    TestLink link;
    family.setCommandSink(&link);
    family.registerHandlers(link);
    WriteLedger ledger; // the "待收" marks are the write ledger's
    ledger.attach(&link);
    family.setLedger(&ledger);

    link.loseLink(); // silently nothing while the link is down
    family.readAllParameters();
    QVERIFY(link.sent().isEmpty());
    QVERIFY(!family.model()->isPending(2));

    link.connectUp();
    family.readAllParameters();
    // One request asks for all blocks; every grid row except the eight listed then shows the
    // pending mark.
    QCOMPARE(link.sent(), TestLink::wire(QStringList{QStringLiteral("16*FF*FF")}));
    const QSet<int> unmarked{7, 9, 11, 12, 21, 32, 34, 45};
    for (int gridRow = 1; gridRow <= 50; ++gridRow) {
        QCOMPARE(family.model()->isPending(gridRow), !unmarked.contains(gridRow));
        if (!unmarked.contains(gridRow))
            QCOMPARE(family.model()->shownValue(gridRow), QStringLiteral("待收"));
    }

    // Each value replaces its mark as the four answers arrive.
    link.receive(QStringLiteral("CC1601") + block01(QStringLiteral("0078")));
    // After block 01 row 2 shows 120, from hex 0078, while row 13 still waits for a later block;
    // once all four blocks arrive no row stays pending.
    QCOMPARE(family.model()->shownValue(2), QStringLiteral("120"));
    QCOMPARE(family.model()->shownValue(13), QStringLiteral("待收"));
    link.receive(QStringLiteral("CC16020100000A0A0A0A0A010001"));
    link.receive(QStringLiteral("CC1603050505050505000000000004"));
    link.receive(QStringLiteral("CC1604FFFFFFFFFFFFFFFFFFFF000000FF00"));
    for (int gridRow = 1; gridRow <= 50; ++gridRow)
        QVERIFY2(!family.model()->isPending(gridRow), qPrintable(QString::number(gridRow)));
    QCOMPARE(family.model()->shownValue(10), QStringLiteral("日服"));
    QCOMPARE(family.model()->shownValue(13), QStringLiteral("10"));
}

void TestParamsSystem::clockReadAndTicks()
{
    SystemFamily family;
    QVERIFY(family.load());
    TestLink link;
    family.setCommandSink(&link);
    family.registerHandlers(link);
    family.readExchangeClock();
    // Reading the clock sends two requests, one for the date and one for the time.
    QCOMPARE(link.sent(), TestLink::wire((QStringList{QStringLiteral("11*01*01"), QStringLiteral("11*02*02")})));

    QSignalSpy changed(family.clock(), &ExchangeClock::changed);
    link.receive(QStringLiteral("CC120105122507"));
    link.receive(QStringLiteral("CC1202235959"));
    QCOMPARE(family.clock()->text(), QStringLiteral("2005-12-25 23:59:59"));
    QCOMPARE(family.clock()->weekdayName(), QStringLiteral("星期日"));
    // One tick adds a second and crosses midnight into Monday the 26th; changed fires for the
    // date, the time and the tick, three in all, while the table keeps the received date and time.
    family.clock()->tick();
    QCOMPARE(family.clock()->text(), QStringLiteral("2005-12-26 00:00:00"));
    QCOMPARE(family.clock()->weekdayName(), QStringLiteral("星期一"));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(storedValue(1), QStringLiteral("2005-12-25-07"));
    QCOMPARE(storedValue(2), QStringLiteral("23:59:59"));
}

void TestParamsSystem::clockCommands()
{
    // The last two digits give the weekday, 01 for Monday to 07 for Sunday: 2005-12-25 is a
    // Sunday, 2010-11-15 a Monday and 2011-01-01 a Saturday, hence 07, 01 and 06.
    QCOMPARE(SysParaCodec::dateCommand(QDate(2005, 12, 25)), QStringLiteral("12*01*05122507"));
    QCOMPARE(SysParaCodec::dateCommand(QDate(2010, 11, 15)), QStringLiteral("12*01*10111501"));
    QCOMPARE(SysParaCodec::timeCommand(QTime(7, 5, 9)), QStringLiteral("12*02*070509"));

    ScriptedPrompter prompter;
    SystemFamily family;
    TestLink link;
    family.setCommandSink(&link);
    // Each setter asks a yes/no question and takes one queued answer in turn;
    // setExchangeClockFromPc asks once and sends the date command before the time command.
    prompter.answer(true);
    family.setExchangeDate(QDate(2005, 12, 25));
    prompter.answer(true);
    family.setExchangeTime(QTime(14, 5, 9));
    prompter.answer(true);
    family.setExchangeClockFromPc(QDateTime(QDate(2011, 1, 1), QTime(8, 0, 0)));
    QCOMPARE(link.sent(), TestLink::wire((QStringList{QStringLiteral("12*01*05122507"), QStringLiteral("12*02*140509"),
                                     QStringLiteral("12*01*11010106"), QStringLiteral("12*02*080000")})));
    QCOMPARE(prompter.texts(), (QStringList{QStringLiteral("是否确认更改交换机日期？"), QStringLiteral("是否确认更改交换机时间？"),
                                            QStringLiteral("确认用计算机的日期时间校准交换机吗？")}));
    for (const auto &shown : prompter.shown()) {
        QCOMPARE(shown.buttons, Prompter::Buttons::YesNo);
        QCOMPARE(shown.caption, QStringLiteral("Kelvan"));
    }
}

void TestParamsSystem::clockNeedsLinkAndAnswer()
{
    ScriptedPrompter prompter;
    SystemFamily family;
    TestLink link;
    family.setCommandSink(&link);
    // The No stops the date; once the link is lost the other three calls send nothing and ask
    // nothing, so only one prompt is shown.
    prompter.answer(false);
    family.setExchangeDate(QDate(2005, 12, 25)); // No
    link.loseLink();
    family.setExchangeTime(QTime(1, 2, 3)); // link down: not even asked
    family.readExchangeClock();
    family.setExchangeClockFromPc(QDateTime::currentDateTime());
    QVERIFY(link.sent().isEmpty());
    QCOMPARE(prompter.shown().size(), 1);
}

void TestParamsSystem::maintenance_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("icon");
    using M = SysParaCodec::Maintenance;
    // The icon is carried as an int and compared through int casts; every action asks with the
    // question icon except factory init, which uses the critical icon and sends under "39" instead
    // of "38".
    const int question = int(Prompter::Icon::Question);
    QTest::newRow("ButtonReset") << int(M::Reset) << "该操作将中断当前所有通话，将主机状态复位，确认还要继续吗？" << "38*01" << question;
    QTest::newRow("ButtonClearPBXBill") << int(M::ClearStoredRecords)
                                        << "该操作将清空交换机存储的话单并不可恢复，确认还要继续吗？" << "38*02" << question;
    QTest::newRow("ButtonFCInit") << int(M::FlexibleInit) << "该操作将把交换机弹编初始化成出厂状态，确认还要继续吗？"
                                  << "38*03" << question;
    QTest::newRow("Button5") << int(M::GeneralInit) << "该操作将对主机进行一般初始化操作，确认还要继续吗？" << "38*04" << question;
    QTest::newRow("ButtonIni") << int(M::FactoryInit) << "警告：该操作将把交换机恢复成出厂状态，确认还要继续吗？" << "39*01"
                               << int(Prompter::Icon::Critical);
}

void TestParamsSystem::maintenance()
{
    QFETCH(int, kind);
    QFETCH(QString, question);
    QFETCH(QString, command);
    QFETCH(int, icon);
    ScriptedPrompter prompter;
    SystemFamily family;
    TestLink link;
    family.setCommandSink(&link);

    // A No first proves the question gates the command; the Yes then sends exactly one command,
    // two prompts in all.
    prompter.answer(false);
    family.runMaintenance(SysParaCodec::Maintenance(kind));
    QVERIFY(link.sent().isEmpty());
    prompter.answer(true);
    family.runMaintenance(SysParaCodec::Maintenance(kind));
    QCOMPARE(link.sent(), TestLink::wire(QStringList{command}));
    QCOMPARE(prompter.shown().size(), 2);
    QCOMPARE(prompter.lastText(), question);
    QCOMPARE(prompter.shown().last().caption, QStringLiteral("Kelvan"));
    QCOMPARE(int(prompter.shown().last().icon), icon);
    QCOMPARE(prompter.shown().last().buttons, Prompter::Buttons::YesNo);
}

void TestParamsSystem::maintenanceAnswers_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("text");
    // Answers to 38 with 00 or 04, and to 39 with 01, give the initialised text; 38 with 01 to 03
    // gives the reset text; 38/05 and 39/02 show nothing.
    const QString initialised = QStringLiteral("系统初始化成功，请重新启动本系统并全部校验所有参数？");
    const QString reset = QStringLiteral("系统复位成功，请重新启动本系统并全部校验所有参数？");
    QTest::newRow("38/00") << "CC3800" << initialised;
    QTest::newRow("38/04") << "CC3804" << initialised;
    QTest::newRow("38/01") << "CC3801" << reset;
    QTest::newRow("38/02") << "CC3802" << reset;
    QTest::newRow("38/03") << "CC3803" << reset;
    QTest::newRow("38/05") << "CC3805" << "";
    QTest::newRow("39/01") << "CC3901" << initialised;
    QTest::newRow("39/02") << "CC3902" << "";
}

void TestParamsSystem::maintenanceAnswers()
{
    QFETCH(QString, line);
    QFETCH(QString, text);
    ScriptedPrompter prompter;
    SystemFamily family;
    TestLink link;
    family.registerHandlers(link);
    link.receive(line);
    // An empty expected text means no prompt at all, so the test returns before reading the prompt
    // list.
    if (text.isEmpty()) {
        QVERIFY(prompter.shown().isEmpty());
        return;
    }
    QCOMPARE(prompter.shown().size(), 1);
    QCOMPARE(prompter.lastText(), text);
    QCOMPARE(prompter.shown().first().caption, QStringLiteral("Kelvan"));
    QCOMPARE(prompter.shown().first().icon, Prompter::Icon::Information);
    QCOMPARE(prompter.shown().first().buttons, Prompter::Buttons::Ok);
}

QTEST_GUILESS_MAIN(TestParamsSystem)
#include "tst_params_system.moc"
