// Trunk parameters against a real parameter database: the load rules, messages "41" and
// "42" cut by the real code table, the three copies (table row, record, grid cell) kept in
// step, the edit table, the gate and the in-place description.

#include "FamilyRig.h"
#include "ScriptedPrompter.h"
#include "TestHome.h"
#include "TestLink.h"
#include "core/Database.h"
#include "operators/Operators.h"
#include "params/extensions/ExtensionFamily.h"
#include "params/system/SystemFamily.h"
#include "params/trunks/TrunkFamily.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

// Value the TrkPara table holds for one trunk and column, read back through FamilyRig.
QString stored(const QString &column, int trunk)
{
    return FamilyRig::stored(QStringLiteral("TrkPara"), column, trunk);
}

// Runs one statement on the switch database with positional bind values; exec's result is
// returned, so a failed prepare or a statement that raises comes back as false.
bool execSql(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(Db::switchDb());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

} // namespace

// Checks the trunk family against a real parameter database: decoding of received lines, what is
// kept in table, record and grid, the edit rules and the operator gate.
class TestParamsTrunks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void decodeExamples_data();
    void decodeExamples();
    void droppedMessages_data();
    void droppedMessages();
    void fieldWithoutColumn();
    void failedTableUpdateLeavesModel();
    void groupCallSlotsAndSignal();
    void loadRules();
    void rowsLoadByTrunkNumber();
    void typeSurvivesRestartAndStartsUnknown();
    void gridShowsTheEquippedTrunks();
    void displayRules();
    void extensionNumberChangeRefreshes();
    void editTable_data();
    void editTable();
    void editChangesNothingUntilTheAnswer();
    void gateRefusesEveryWrite();
    void descriptionInPlace();

private:
    // Defaults match the template: 15 trunks and 120 extensions.
    void start(int trunks = 15, int extensions = 120);
    TrunkModel *model() { return m_trunks->model(); }

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<SystemFamily> m_system;
    std::unique_ptr<ExtensionFamily> m_extensions;
    std::unique_ptr<TrunkFamily> m_trunks;
    std::unique_ptr<TestLink> m_link;
};

// Families are not built here: each test calls start, so a test can change the tables before
// anything is loaded.
void TestParamsTrunks::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->openStores());
    OperatorSession::instance().setCurrent(0);
    m_link = std::make_unique<TestLink>();
}

// Reverse order of start: the trunk family holds the extension model, the system model and the
// link by pointer, so it goes first.
void TestParamsTrunks::cleanup()
{
    m_trunks.reset();
    m_extensions.reset();
    m_system.reset();
    m_link.reset();
    m_home.reset();
}

// Loads the system parameters (with the given numbers of trunks and extensions), the
// extensions and the trunks as the start-up does, and registers the handlers.
void TestParamsTrunks::start(int trunks, int extensions)
{
    // SysPara rows 5 and 3 carry the trunk and extension counts the families read on load; the
    // values are stored as text.
    QVERIFY(execSql(QStringLiteral("UPDATE SysPara SET CsValue = ? WHERE CsIndex = 5"), {QString::number(trunks)}));
    QVERIFY(execSql(QStringLiteral("UPDATE SysPara SET CsValue = ? WHERE CsIndex = 3"), {QString::number(extensions)}));
    m_system = std::make_unique<SystemFamily>();
    m_extensions = std::make_unique<ExtensionFamily>();
    m_trunks = std::make_unique<TrunkFamily>();
    // System parameters load first since both other families are given their model; extensions
    // load before trunks so trunk cells can show extension numbers, e.g. slot 5 as 8006.
    QVERIFY(m_system->load());
    m_extensions->setSystemParameters(m_system->model());
    QVERIFY(m_extensions->load());
    m_trunks->setSystemParameters(m_system->model());
    m_trunks->setExtensions(m_extensions->model());
    QVERIFY(m_trunks->load());
    // The extension handlers are registered as well, so an extension-number line reaches the trunk
    // grid through the extension model.
    m_extensions->setCommandSink(m_link.get());
    m_extensions->registerHandlers(*m_link);
    m_trunks->setCommandSink(m_link.get());
    m_trunks->registerHandlers(*m_link);
}

// Each row gives a received line, the TrkPara column and grid key it touches, the trunks it sets
// and what table and grid hold for each of them afterwards.
void TestParamsTrunks::decodeExamples_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("column");   // TrkPara column
    QTest::addColumn<QString>("key");      // GridTrkEx column
    QTest::addColumn<QList<int>>("trunks");
    QTest::addColumn<QStringList>("table"); // what the rows hold afterwards
    QTest::addColumn<QStringList>("shown"); // what the grid shows afterwards

    const QStringList wireless(6, QStringLiteral("无线中继"));
    // 42 lines address one trunk, but sub-code 02 sets the whole board of six: trunk 0007 lies in
    // the board 6 to 11, so all six become 1.
    QTest::newRow("42/02 sets the board's six") << "CC4202000701" << "CsTrkType" << "TrkType"
                                                << QList<int>{6, 7, 8, 9, 10, 11} << QStringList(6, "1") << wireless;
    // 000D is trunk 13, whose board would run from 12 to 17; with 15 trunks only 12, 13 and 14
    // exist, so the rest are skipped.
    QTest::newRow("42/02 skips trunks above 14") << "CC4202000D01" << "CsTrkType" << "TrkType"
                                                 << QList<int>{12, 13, 14} << QStringList(3, "1") << wireless.mid(0, 3);
    // 41 lines carry a start trunk and then one item per trunk: from trunk 0000 the items 01, 02,
    // 03, 00 set trunks 0 to 3.
    QTest::newRow("41/04 four trunks") << "CC4104000001020300" << "CsTrkFee" << "TrkFee" << QList<int>{0, 1, 2, 3}
                                       << QStringList{"1", "2", "3", "0"}
                                       << QStringList{"反极", "智能", "混合", "延时"};
    QTest::newRow("41/04 ends with the fields") << "CC410400000102" << "CsTrkFee" << "TrkFee" << QList<int>{0, 1}
                                                << QStringList{"1", "2"} << QStringList{"反极", "智能"};
    // The trailing single digit cannot form an item, so only trunk 0 is set.
    QTest::newRow("41/04 cut item dropped") << "CC41040000010" << "CsTrkFee" << "TrkFee" << QList<int>{0}
                                            << QStringList{"1"} << QStringList{"反极"};
    // Group-call items are 16 hex digits, two per slot; slots 04 and 03 show as 8005,8004 and
    // F-padded slots are empty.
    QTest::newRow("41/13 one trunk") << "CC41130002" "0403FFFFFFFFFFFF" << "CsTrkGroupCall" << "TrkGroupCall"
                                     << QList<int>{2} << QStringList{"0403FFFFFFFFFFFF"} << QStringList{"8005,8004"};
    QTest::newRow("42/26 direction route") << "CC4226000102" << "CsTrkAutoWay" << "TrkAutoWay" << QList<int>{1}
                                           << QStringList{"2"} << QStringList{"2"};
    // The office code is one digit padded with F: 9F stores 9, FF stores an empty text.
    QTest::newRow("42/08 office code") << "CC420800009F" << "CsOutNumber" << "OutNumber" << QList<int>{0}
                                       << QStringList{"9"} << QStringList{"9"};
    QTest::newRow("42/08 FF is empty") << "CC42080000FF" << "CsOutNumber" << "OutNumber" << QList<int>{0}
                                       << QStringList{""} << QStringList{""};
    // Indirect office 5F stores 5 and shows as 间局-5; FF stores one blank, shown as 直局.
    QTest::newRow("42/10 indirect office") << "CC421000035F" << "CsTrkOutType" << "OutType" << QList<int>{3}
                                           << QStringList{"5"} << QStringList{"间局-5"};
    QTest::newRow("42/10 empty is one blank") << "CC42100003FF" << "CsTrkOutType" << "OutType" << QList<int>{3}
                                              << QStringList{" "} << QStringList{"直局"};
    // Slot 0x78 is 120, not below the 120 extensions, so only slot 05 shows.
    QTest::newRow("42/13 slot 78 is no extension") << "CC42130004" "05FF78FFFFFFFFFF" << "CsTrkGroupCall"
                                                   << "TrkGroupCall" << QList<int>{4}
                                                   << QStringList{"05FF78FFFFFFFFFF"} << QStringList{"8006"};
    // Operator items are four hex digits: 0003 shows extension 8004, while FFFF is stored as 65535
    // and shows nothing.
    QTest::newRow("42/11 day operator") << "CC421100050003" << "CsTrkInside1" << "TrkInside1" << QList<int>{5}
                                        << QStringList{"3"} << QStringList{"8004"};
    QTest::newRow("42/12 night operator not equipped") << "CC42120005FFFF" << "CsTrkInside2" << "TrkInside2"
                                                       << QList<int>{5} << QStringList{"65535"} << QStringList{""};
    // Sub-code 15 is read as decimal, not hex.
    QTest::newRow("42/15 decimal") << "CC4215000202" << "CsTrkBusyCall" << "TrkBusyCall" << QList<int>{2}
                                   << QStringList{"2"} << QStringList{"允许重拨"};
    QTest::newRow("41/18 day service") << "CC4118000001020304" << "CsTrkDayConnect" << "TrkDayConnect"
                                       << QList<int>{0, 1, 2, 3} << QStringList{"1", "2", "3", "4"}
                                       << QStringList{"转接", "群呼", "排队", "抢答"};
    QTest::newRow("42/20 caller display off") << "CC422000010" "0" << "CsTrkShowCall" << "TrkShowCall"
                                              << QList<int>{1} << QStringList{"0"} << QStringList{"关"};
    // Prefix items are 8 digits padded with F: 17951FFF stores 17951, all F stores an empty text.
    QTest::newRow("41/21 prefix digits") << "CC4121000617951FFFFFFFFFFF" << "CsAddIP" << "AddIP"
                                         << QList<int>{6, 7} << QStringList{"17951", ""} << QStringList{"17951", ""};
    QTest::newRow("42/22 prefix mode") << "CC4222000701" << "CsAddType" << "AddType" << QList<int>{7}
                                       << QStringList{"1"} << QStringList{"长途加发"};
    QTest::newRow("42/23 equal-position dialling") << "CC4223000701" << "CsEqptCall" << "EqptCall" << QList<int>{7}
                                                   << QStringList{"1"} << QStringList{"等位"};
    // The hunting number takes 16 digits; the final F pads the 15 digits that are kept.
    QTest::newRow("42/27 hunting number") << "CC42270008" "123456789012345F" << "CsTrkOutLinkNumber"
                                          << "TrkOutLinkNumber" << QList<int>{8} << QStringList{"123456789012345"}
                                          << QStringList{"123456789012345"};
    // Starting at 000C, the two items set trunks 12 and 13.
    QTest::newRow("41/01 outgoing answer") << "CC4101000C0100" << "CsTrkInCall" << "TrkInCall" << QList<int>{12, 13}
                                           << QStringList{"1", "0"} << QStringList{"回铃音", "听音乐"};
}

// Decodes one line on a fresh 15-trunk start, then checks the named trunks, that every other
// trunk's stored value is unchanged, and that a fresh load of the table shows the same text as the
// live record.
void TestParamsTrunks::decodeExamples()
{
    QFETCH(QString, line);
    QFETCH(QString, column);
    QFETCH(QString, key);
    QFETCH(QList<int>, trunks);
    QFETCH(QStringList, table);
    QFETCH(QStringList, shown);
    start(15);
    // Every other trunk keeps what it had.
    QStringList before;
    for (int t = 0; t < 15; ++t)
        before << stored(column, t);

    // The line goes through the handlers start registered, as if it came in over the link.
    m_link->receive(line);
    for (int i = 0; i < trunks.size(); ++i) {
        const int t = trunks.at(i);
        QCOMPARE(stored(column, t), table.at(i));
        QCOMPARE(model()->shownText(t, key), shown.at(i));
        // The snapshot takes the new value, so the loop below compares only untouched trunks with
        // their old values.
        before[t] = table.at(i);
    }
    for (int t = 0; t < 15; ++t)
        QCOMPARE(stored(column, t), before.at(t));
    // The record holds what a fresh load of the table gives.
    TrunkModel reloaded;
    // A second model loaded from the same table with the same counts; equal texts mean record and
    // table agree.
    reloaded.setExtensionDirectory(m_extensions->model());
    QVERIFY(reloaded.LoadTrkPara(15, 120));
    for (int t = 0; t < 15; ++t)
        QCOMPARE(model()->shownText(t, key), reloaded.shownText(t, key));
}

// Lines the decoder must ignore: trunk 000F is 15, one past the last of 15 trunks; sub-codes 00,
// 06, 16, 17 and 28 are not in the code table; some digits do not parse in the field's base; some
// fields are shorter than their width, such as a two-digit operator where four are needed.
void TestParamsTrunks::droppedMessages_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("trunk 000F") << "CC4204000F01";
    QTest::newRow("trunk not hex") << "CC420400G101";
    QTest::newRow("sub-code 06") << "CC4206000101";
    QTest::newRow("sub-code 16") << "CC4216000101";
    QTest::newRow("sub-code 17") << "CC4117000001010101";
    QTest::newRow("sub-code 00") << "CC4200000101";
    QTest::newRow("sub-code 28") << "CC4228000101";
    QTest::newRow("hex that is no hex") << "CC42040001G1";
    QTest::newRow("decimal that is no decimal") << "CC42150001-1";
    QTest::newRow("short field") << "CC4211000105";
    QTest::newRow("short group call") << "CC4213000105FF";
    QTest::newRow("41 cut in the first item") << "CC411100000";
}

// For each dropped line, every column of every trunk is compared before and after, and neither
// dataChanged nor recordChanged may fire.
void TestParamsTrunks::droppedMessages()
{
    QFETCH(QString, line);
    start(15);
    QSignalSpy changed(model(), &QAbstractItemModel::dataChanged);
    QSignalSpy records(model(), &TrunkModel::recordChanged);
    QStringList before;
    for (int t = 0; t < 15; ++t)
        for (int c = 0; c < Trk::ColumnCount; ++c)
            before << stored(Trk::columnName(Trk::Column(c)), t);
    m_link->receive(line);
    QVERIFY(changed.isEmpty());
    QVERIFY(records.isEmpty());
    QStringList after;
    for (int t = 0; t < 15; ++t)
        for (int c = 0; c < Trk::ColumnCount; ++c)
            after << stored(Trk::columnName(Trk::Column(c)), t);
    QCOMPARE(after, before);
}

// Sub-code 07 reaches table and record but has no grid column, so no dataChanged; the grid key
// TrkWay shows CsFeeSwitch from sub-code 24, and TrkConnect shows CsCallKeep from sub-code 25.
void TestParamsTrunks::fieldWithoutColumn()
{
    start();
    QSignalSpy changed(model(), &QAbstractItemModel::dataChanged);
    m_link->receive(QStringLiteral("CC4207000305"));
    QCOMPARE(stored(QStringLiteral("CsTrkWay"), 3), QStringLiteral("5"));
    QCOMPARE(model()->record(3).trkWay, 5);
    QVERIFY(changed.isEmpty()); // no grid column shows it
    // The column keyed TrkWay shows the charging switch, not the direction.
    m_link->receive(QStringLiteral("CC4224000300"));
    QCOMPARE(stored(QStringLiteral("CsFeeSwitch"), 3), QStringLiteral("0"));
    QVERIFY(!model()->showsTick(3, QStringLiteral("TrkWay")));
    m_link->receive(QStringLiteral("CC4224000301"));
    QVERIFY(model()->showsTick(3, QStringLiteral("TrkWay")));
    m_link->receive(QStringLiteral("CC4225000301"));
    QCOMPARE(stored(QStringLiteral("CsCallKeep"), 3), QStringLiteral("1"));
    QVERIFY(model()->showsTick(3, QStringLiteral("TrkConnect")));
}

// A trigger makes every update of CsTrkFee fail; the decoded fee then reaches neither record nor
// grid and no signal fires, so the record changes only together with the table.
void TestParamsTrunks::failedTableUpdateLeavesModel()
{
    start();
    QVERIFY(execSql(QStringLiteral("CREATE TRIGGER refuse_fee BEFORE UPDATE OF CsTrkFee ON TrkPara "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    QSignalSpy changed(model(), &QAbstractItemModel::dataChanged);
    const QString before = model()->shownText(2, QStringLiteral("TrkFee"));
    m_link->receive(QStringLiteral("CC4204000203"));
    QCOMPARE(model()->record(2).trkFee, 0);
    QCOMPARE(model()->shownText(2, QStringLiteral("TrkFee")), before);
    QCOMPARE(stored(QStringLiteral("CsTrkFee"), 2), QStringLiteral("0"));
    QVERIFY(changed.isEmpty());
    // A batch mark stays as well, since the value did not arrive.
    model()->setMarks({{2, TrkGrid::columnOfKey(QStringLiteral("TrkFee"))}}, QStringLiteral("←"));
    m_link->receive(QStringLiteral("CC4204000203"));
    QCOMPARE(model()->shownText(2, QStringLiteral("TrkFee")), QStringLiteral("←"));
    QVERIFY(execSql(QStringLiteral("DROP TRIGGER refuse_fee")));
    m_link->receive(QStringLiteral("CC4204000203"));
    QCOMPARE(model()->shownText(2, QStringLiteral("TrkFee")), QStringLiteral("混合"));
    QCOMPARE(stored(QStringLiteral("CsTrkFee"), 2), QStringLiteral("3"));

    // A trunk without a table row cannot be stored: nothing changes.
    QVERIFY(execSql(QStringLiteral("DELETE FROM TrkPara WHERE CsIndex = 4")));
    QCOMPARE(model()->DecodeTrkField(4, QStringLiteral("000403")), Decode::Ignored);
    QCOMPARE(model()->record(4).trkFee, 0);
}

// With 64 extensions, slot items at 0x40 (64) or above and items starting with F are empty:
// 05FF3F409AF0FFFF gives 5, -1, 63 and then only -1. The line starts at trunk 1 and carries two
// items, so groupCallChanged fires once per trunk, with the trunk as its first argument.
void TestParamsTrunks::groupCallSlotsAndSignal()
{
    start(15, 64);
    QSignalSpy groupCall(model(), &TrunkModel::groupCallChanged);
    // Slots at or beyond the number of extensions (64 here) or "F…" are empty.
    m_link->receive(QStringLiteral("CC41130001" "05FF3F409AF0FFFF" "0102FFFFFFFFFFFF"));
    const TrkRecord &r = model()->record(1);
    // The raw item text is kept as received, while groupSlots holds the decoded slots.
    QCOMPARE(r.groupCall, QStringLiteral("05FF3F409AF0FFFF"));
    const std::array<int, 8> expected{5, -1, 63, -1, -1, -1, -1, -1};
    QCOMPARE(r.groupSlots, expected);
    QCOMPARE(model()->shownText(1, QStringLiteral("TrkGroupCall")), QStringLiteral("8006,8064"));
    QCOMPARE(model()->shownText(2, QStringLiteral("TrkGroupCall")), QStringLiteral("8002,8003"));
    QCOMPARE(groupCall.size(), 2);
    QCOMPARE(groupCall.at(0).at(0).toInt(), 1);
    QCOMPARE(groupCall.at(1).at(0).toInt(), 2);
}

// Bad values in the table are read by fixed rules while the table keeps its text: a non-number fee
// loads as 1, an empty send type as 1, an unreadable operator as -1, on/off 2 as off, in-call 5 as
// 1, equal-position x as 0; texts are cut (out type to 4, prefix to 8, office code and prefix mode
// to 2, description to 50).
void TestParamsTrunks::loadRules()
{
    QVERIFY(execSql(QStringLiteral(
                        "UPDATE TrkPara SET CsTrkFee = 'abc', CsSendType = '', CsTrkInside1 = 'x', CsTrkInside2 = '7', "
                        "CsOnOff = '2', CsTrkShowCall = '1', CsTrkInCall = '5', CsEqptCall = 'x', CsTrkOutType = '12345', "
                        "CsAddIP = '1234567890', CsOutNumber = '123', CsAddType = '123', "
                        "CsTrkGroupCall = '05FF78zz01', CsTrkBusyCall = '99999999999', CsTrkInfo = ? WHERE CsIndex = 2"),
                    {QString(60, QLatin1Char('x'))}));
    start();
    const TrkRecord &r = model()->record(2);
    QCOMPARE(r.trkFee, 1);
    QCOMPARE(r.sendType, 1);
    QCOMPARE(r.inside1, -1);
    QCOMPARE(r.inside2, 7);
    QVERIFY(!r.onOff);
    QVERIFY(r.showCall);
    QCOMPARE(r.inCall, 1);
    QCOMPARE(r.eqptCall, QStringLiteral("0"));
    QCOMPARE(r.outType, QStringLiteral("1234"));
    QCOMPARE(r.addIP, QStringLiteral("12345678"));
    QCOMPARE(r.outNumber, QStringLiteral("12"));
    QCOMPARE(r.addType, QStringLiteral("12"));
    QCOMPARE(r.busyCall, 0); // too large for a number
    QCOMPARE(r.info.size(), 50);
    // 05FF78zz01 gives 5, then FF empty, 78 (120) not below 120 extensions, zz not hex, then 01.
    const std::array<int, 8> expected{5, -1, -1, -1, 1, -1, -1, -1};
    QCOMPARE(r.groupSlots, expected);
    QCOMPARE(model()->shownText(2, QStringLiteral("TrkInside2")), QStringLiteral("8008"));
    QCOMPARE(model()->shownText(2, QStringLiteral("TrkInside1")), QString());
    // The table keeps what it holds.
    QCOMPARE(stored(QStringLiteral("CsTrkFee"), 2), QStringLiteral("abc"));

    // The template's defaults.
    const TrkRecord &d = model()->record(0);
    QVERIFY(d.onOff);
    QCOMPARE(d.trkFee, 0);
    QCOMPARE(d.sendType, 1);
    QCOMPARE(d.inside1, -1);
    QCOMPARE(d.info, QStringLiteral("外线1"));
    QCOMPARE(d.outType, QStringLiteral(" "));
    QCOMPARE(model()->shownText(0, QStringLiteral("OutType")), QStringLiteral("直局"));
}

void TestParamsTrunks::rowsLoadByTrunkNumber()
{
    // Without trunk 3's row, the next row is still trunk 4, and trunk 3 stays empty.
    QVERIFY(execSql(QStringLiteral("UPDATE TrkPara SET CsTrkFee = '2', CsTrkType = '1' WHERE CsIndex = 4")));
    QVERIFY(execSql(QStringLiteral("DELETE FROM TrkPara WHERE CsIndex = 3")));
    // CsIndex 20 lies beyond the 15 trunks; the load must still succeed with it present.
    QVERIFY(execSql(QStringLiteral("INSERT INTO TrkPara (CsIndex, CsTrkInfo) VALUES (20, '多余')")));
    start();
    const TrkRecord &three = model()->record(3);
    QCOMPARE(three.info, QString());
    QCOMPARE(three.trkFee, 0);
    QCOMPARE(three.trkGroup, 0);
    QVERIFY(!three.onOff);
    QVERIFY(!three.typeKnown());
    QCOMPARE(model()->shownText(3, QStringLiteral("Info")), QString());
    QCOMPARE(model()->record(4).info, QStringLiteral("外线5"));
    QCOMPARE(model()->record(4).trkFee, 2);
    QCOMPARE(model()->shownText(4, QStringLiteral("TrkType")), QStringLiteral("无线中继"));
    QCOMPARE(model()->record(5).info, QStringLiteral("外线6"));
}

// Sub-code 02 for trunk 0 sets the board 0 to 5 to type 5, shown as E-M中继; a second start reloads
// from the table, so the type survives for those six, while trunk 6 stays unknown.
void TestParamsTrunks::typeSurvivesRestartAndStartsUnknown()
{
    start();
    // A fresh template: every type is unknown and shows nothing.
    for (int t = 0; t < 15; ++t) {
        QVERIFY(!model()->record(t).typeKnown());
        QCOMPARE(model()->shownText(t, QStringLiteral("TrkType")), QString());
    }
    m_link->receive(QStringLiteral("CC4202000005"));
    QCOMPARE(model()->shownText(3, QStringLiteral("TrkType")), QStringLiteral("E-M中继"));
    start();
    for (int t = 0; t < 6; ++t)
        QCOMPARE(model()->record(t).trkType, 5);
    QVERIFY(!model()->record(6).typeKnown());
}

// With 12 trunks in SysPara the grid has 12 rows and the last shows number 12, one above its
// index; record and table of trunk 14 (0x0E) still follow received lines.
void TestParamsTrunks::gridShowsTheEquippedTrunks()
{
    start(12);
    QCOMPARE(model()->rowCount(), 12);
    QCOMPARE(model()->shownText(11, QStringLiteral("Index")), QStringLiteral("12"));
    // Trunks beyond the grid are still kept in step.
    m_link->receive(QStringLiteral("CC4204000E02"));
    QCOMPARE(model()->record(14).trkFee, 2);
    QCOMPARE(stored(QStringLiteral("CsTrkFee"), 14), QStringLiteral("2"));
    // 27 columns whatever the row count; columnOfKey matches keys without regard to case, as brd
    // and TRKLINKTYPE show.
    QCOMPARE(model()->columnCount(), 27);
    QCOMPARE(model()->headerData(TrkGrid::columnOfKey(QStringLiteral("TrkBusyCall")), Qt::Horizontal).toString(),
             QStringLiteral("直拨遇忙\n/误拨"));
    QVERIFY(TrkGrid::column(TrkGrid::columnOfKey(QStringLiteral("brd"))).hidden);
    QVERIFY(TrkGrid::column(TrkGrid::columnOfKey(QStringLiteral("TRKLINKTYPE"))).hidden);
}

// OnOff shows a centred tick and no text; caller display on is drawn in #000000, off shows 关 in
// #FF00FF; coded values go through name tables, and a value outside its table, such as fee 9,
// shows as the number.
void TestParamsTrunks::displayRules()
{
    start();
    m_link->receive(QStringLiteral("CC4203000100"));
    m_link->receive(QStringLiteral("CC4203000201"));
    QVERIFY(!model()->showsTick(1, QStringLiteral("OnOff")));
    QVERIFY(model()->showsTick(2, QStringLiteral("OnOff")));
    QCOMPARE(model()->shownText(2, QStringLiteral("OnOff")), QString());
    QCOMPARE(model()->data(model()->cell(2, QStringLiteral("OnOff")), Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignCenter));

    m_link->receive(QStringLiteral("CC4220000101"));
    m_link->receive(QStringLiteral("CC4220000200"));
    QCOMPARE(model()->data(model()->cell(1, QStringLiteral("TrkShowCall")), TrunkModel::TextColorRole).toString(),
             QStringLiteral("#000000"));
    QCOMPARE(model()->shownText(2, QStringLiteral("TrkShowCall")), QStringLiteral("关"));
    QCOMPARE(model()->data(model()->cell(2, QStringLiteral("TrkShowCall")), TrunkModel::TextColorRole).toString(),
             QStringLiteral("#FF00FF"));

    m_link->receive(QStringLiteral("CC4205000102"));
    m_link->receive(QStringLiteral("CC4209000107"));
    m_link->receive(QStringLiteral("CC4214000102"));
    // Type 4 set through trunk 0's board reaches trunk 1 as well.
    m_link->receive(QStringLiteral("CC4202000004"));
    QCOMPARE(model()->shownText(1, QStringLiteral("SendType")), QStringLiteral("综合"));
    QCOMPARE(model()->shownText(1, QStringLiteral("TrkGroup")), QStringLiteral("7"));
    QCOMPARE(model()->shownText(1, QStringLiteral("TrkConnectBusyCall")), QStringLiteral("等待音乐"));
    QCOMPARE(model()->shownText(1, QStringLiteral("TrkType")), QStringLiteral("无线中继"));
    // Index shows the trunk number plus one.
    QCOMPARE(model()->shownText(1, QStringLiteral("Index")), QStringLiteral("2"));
    QCOMPARE(model()->shownText(1, QStringLiteral("TrkLinkType")), QString());
    // A number outside its name table is shown as the number.
    m_link->receive(QStringLiteral("CC4204000109"));
    QCOMPARE(model()->shownText(1, QStringLiteral("TrkFee")), QStringLiteral("9"));

    // The board column shows the office code of the trunk's group.
    model()->setBoardSource([](int group) { return QStringLiteral("局%1").arg(group); });
    QCOMPARE(model()->shownText(1, QStringLiteral("Brd")), QStringLiteral("局7"));
}

// An extension-number line for slot 5 changes its number to 666; trunk cells that name slot 5 (day
// operator of trunk 2, group call of trunk 3) show it at once and dataChanged fires.
void TestParamsTrunks::extensionNumberChangeRefreshes()
{
    start();
    m_link->receive(QStringLiteral("CC421100020005"));
    m_link->receive(QStringLiteral("CC42130003" "0005FFFFFFFFFFFF"));
    QCOMPARE(model()->shownText(2, QStringLiteral("TrkInside1")), QStringLiteral("8006"));
    QSignalSpy changed(model(), &QAbstractItemModel::dataChanged);
    m_link->receive(QStringLiteral("CC22000005" "666FFFFF"));
    QCOMPARE(model()->shownText(2, QStringLiteral("TrkInside1")), QStringLiteral("666"));
    QCOMPARE(model()->shownText(3, QStringLiteral("TrkGroupCall")), QStringLiteral("8001,666"));
    QVERIFY(!changed.isEmpty());
}

void TestParamsTrunks::editTable_data()
{
    // A received line ("CC…") that sets the record after the load, or an UPDATE of
    // TrkPara before it; empty for the template's row.
    QTest::addColumn<QString>("setup");
    // key picks the grid column, prompt is the expected dialog text, command the one line sent and
    // message the refusal shown, each empty when there is none.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("input"); // typed into the dialog; "<none>": no dialog expected
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");

    const QString none = QStringLiteral("<none>");
    // Trunk 3 throughout ("0003").
    QTest::newRow("TrkFee 3 wraps to 0") << "CC4204000303" << "TrkFee" << none << "" << "42*04*0003*00" << "";
    QTest::newRow("TrkFee 1 goes to 2") << "CC4204000301" << "TrkFee" << none << "" << "42*04*0003*02" << "";
    // Send type sends 01 whatever it holds.
    QTest::newRow("SendType always 01") << "CC4205000302" << "SendType" << none << "" << "42*05*0003*01" << "";
    QTest::newRow("InCall 1 sends 00") << "CC4201000301" << "TrkInCall" << none << "" << "42*01*0003*00" << "";
    QTest::newRow("InCall 0 sends 01") << "CC4201000300" << "TrkInCall" << none << "" << "42*01*0003*01" << "";
    // Two-state columns send the other state: type 0 sends 01 and type 5 sends 00; the template's
    // unknown type sends nothing.
    QTest::newRow("type 0 sends 01") << "CC4202000300" << "TrkType" << none << "" << "42*02*0003*01" << "";
    QTest::newRow("type 5 sends 00") << "CC4202000305" << "TrkType" << none << "" << "42*02*0003*00" << "";
    QTest::newRow("unknown type sends nothing") << "" << "TrkType" << none << "" << "" << "";
    QTest::newRow("on sends 00") << "CC4203000301" << "OnOff" << none << "" << "42*03*0003*00" << "";
    // Keys are matched without regard to case.
    QTest::newRow("off sends 01") << "CC4203000300" << "onoff" << none << "" << "42*03*0003*01" << "";
    QTest::newRow("fee switch 0 sends 01") << "CC4224000300" << "TrkWay" << none << "" << "42*24*0003*01" << "";
    QTest::newRow("fee switch 1 sends 00") << "CC4224000301" << "TrkWay" << none << "" << "42*24*0003*00" << "";
    QTest::newRow("call hold 0 sends 01") << "CC4225000300" << "TrkConnect" << none << "" << "42*25*0003*01" << "";
    // Busy cycles up to 2, transfer-busy up to 1 and day service up to 4 before wrapping to 00;
    // night service 2 steps to 3.
    QTest::newRow("busy 2 wraps") << "CC4215000302" << "TrkBusyCall" << none << "" << "42*15*0003*00" << "";
    QTest::newRow("transfer busy 0 to 1") << "" << "TrkConnectBusyCall" << none << "" << "42*14*0003*01" << "";
    QTest::newRow("transfer busy 1 wraps") << "CC4214000301" << "TrkConnectBusyCall" << none << "" << "42*14*0003*00" << "";
    QTest::newRow("day service 4 wraps") << "CC4218000304" << "TrkDayConnect" << none << "" << "42*18*0003*00" << "";
    QTest::newRow("night service 2 to 3") << "CC4219000302" << "TrkNightConnect" << none << "" << "42*19*0003*03" << "";
    QTest::newRow("caller display on sends 00") << "CC4220000301" << "TrkShowCall" << none << "" << "42*20*0003*00" << "";
    // A prefix mode that is empty or not a number counts as 0, so 01 is sent.
    QTest::newRow("AddType empty sends 01") << "UPDATE TrkPara SET CsAddType = ''" << "AddType" << none << "" << "42*22*0003*01" << "";
    QTest::newRow("AddType not a number, shown 不加发") << "UPDATE TrkPara SET CsAddType = 'x'" << "AddType" << none
                                                  << "" << "42*22*0003*01" << "";
    QTest::newRow("AddType 1 sends 00") << "CC4222000301" << "AddType" << none << "" << "42*22*0003*00" << "";
    QTest::newRow("EqptCall 0 sends 01") << "CC4223000300" << "EqptCall" << none << "" << "42*23*0003*01" << "";
    QTest::newRow("EqptCall 1 sends 00") << "CC4223000301" << "EqptCall" << none << "" << "42*23*0003*00" << "";

    // Input columns ask first: groups 0 to 11 go out as two hex digits, 11 as 0B; 12, a blank and
    // a negative bring the error message and send nothing.
    QTest::newRow("group 11") << "" << "TrkGroup" << "11" << "请输入中继组" << "42*09*0003*0B" << "";
    QTest::newRow("group 12 refused") << "" << "TrkGroup" << "12" << "请输入中继组" << "" << "中继组输入错误！";
    QTest::newRow("group empty refused") << "" << "TrkGroup" << " " << "请输入中继组" << "" << "中继组输入错误！";
    QTest::newRow("group -1 refused") << "" << "TrkGroup" << "-1" << "请输入中继组" << "" << "中继组输入错误！";
    // An operator is typed as an extension number and sent as its slot in four hex digits: 8006 is
    // slot 0005; an unknown number is refused.
    QTest::newRow("day operator") << "" << "TrkInside1" << "8006" << "请输入日服总机" << "42*11*0003*0005" << "";
    QTest::newRow("night operator unknown") << "" << "TrkInside2" << "9999" << "请输入夜服总机" << ""
                                            << "分机号码输入错误！";
    // The office code is one digit padded with F; 100 and 1.5 are refused.
    QTest::newRow("office code 7") << "" << "OutNumber" << "7" << "请输入出局号码" << "42*08*0003*7F" << "";
    QTest::newRow("office code 100 refused") << "" << "OutNumber" << "100" << "请输入出局号码" << ""
                                             << "出局号码输入错误，请重新输入！";
    QTest::newRow("office code 1.5 refused") << "" << "OutNumber" << "1.5" << "请输入出局号码" << ""
                                             << "出局号码输入错误，请重新输入！";
    // Out type sends FF for empty input and also for 100 or -5 instead of refusing; a single digit
    // is padded with F.
    QTest::newRow("out type empty") << "" << "OutType" << "" << "请输入间接局局号" << "42*10*0003*FF" << "";
    QTest::newRow("out type 5") << "" << "OutType" << "5" << "请输入间接局局号" << "42*10*0003*5F" << "";
    QTest::newRow("out type 100") << "" << "OutType" << "100" << "请输入间接局局号" << "42*10*0003*FF" << "";
    QTest::newRow("out type -5") << "" << "OutType" << "-5" << "请输入间接局局号" << "42*10*0003*FF" << "";
    // Prefixes of up to 8 digits are padded with F to 8; nine digits, a sign or a star are
    // refused, and empty input sends all F.
    QTest::newRow("prefix 17951") << "" << "AddIP" << "17951" << "请输入(IP)加发号码" << "42*21*0003*17951FFF" << "";
    QTest::newRow("prefix nine digits") << "" << "AddIP" << "123456789" << "请输入(IP)加发号码" << ""
                                        << "(IP)加发号码输入错误，请重新输入！";
    QTest::newRow("prefix -5 refused") << "" << "AddIP" << "-5" << "请输入(IP)加发号码" << ""
                                       << "(IP)加发号码输入错误，请重新输入！";
    QTest::newRow("prefix with a star refused") << "" << "AddIP" << "1*2" << "请输入(IP)加发号码" << ""
                                                << "(IP)加发号码输入错误，请重新输入！";
    QTest::newRow("prefix cleared") << "" << "AddIP" << "" << "请输入(IP)加发号码" << "42*21*0003*FFFFFFFF" << "";
    // Routes go up to 3; 4 and empty input are refused.
    QTest::newRow("route 3") << "" << "TrkAutoWay" << "3" << "请输入局向路由" << "42*26*0003*03" << "";
    QTest::newRow("route 4 refused") << "" << "TrkAutoWay" << "4" << "请输入局向路由" << ""
                                     << "局向路由号码输入错误，请重新输入！";
    QTest::newRow("route empty refused") << "" << "TrkAutoWay" << "" << "请输入局向路由" << ""
                                         << "局向路由号码输入错误，请重新输入！";
    // Hunting numbers of up to 15 digits are padded with F to 16; empty input sends 16 F.
    QTest::newRow("hunting number of 15 digits") << "" << "TrkOutLinkNumber" << "123456789012345"
                                                 << "请输入外线连选号码" << "42*27*0003*123456789012345F" << "";
    QTest::newRow("hunting number of 16 digits") << "" << "TrkOutLinkNumber" << "1234567890123456"
                                                 << "请输入外线连选号码" << ""
                                                 << "外线连选号码输入错误，请重新输入！";
    QTest::newRow("hunting number cleared") << "" << "TrkOutLinkNumber" << "" << "请输入外线连选号码"
                                            << "42*27*0003*FFFFFFFFFFFFFFFF" << "";

    // Group call with no editor set opens no input and sends nothing; the number, board,
    // description and link-type columns are not edited this way.
    QTest::newRow("group call: its dialog, no input") << "" << "TrkGroupCall" << none << "" << "" << "";
    QTest::newRow("Index") << "" << "Index" << none << "" << "" << "";
    QTest::newRow("Brd") << "" << "Brd" << none << "" << "" << "";
    QTest::newRow("Info") << "" << "Info" << none << "" << "" << "";
    QTest::newRow("TrkLinkType") << "" << "TrkLinkType" << none << "" << "" << "";
}

// UPDATE setups run before start because the load reads the table; received-line setups need the
// handlers start registers. Trunk 3 is then edited and the sent line, the dialog shown first and
// any refusal message are compared; no scripted answer may be left over.
void TestParamsTrunks::editTable()
{
    QFETCH(QString, setup);
    QFETCH(QString, key);
    QFETCH(QString, input);
    QFETCH(QString, prompt);
    QFETCH(QString, command);
    QFETCH(QString, message);
    if (setup.startsWith(QLatin1String("UPDATE")))
        QVERIFY(execSql(setup));
    start();
    if (setup.startsWith(QLatin1String("CC")))
        m_link->receive(setup);
    ScriptedPrompter prompter;
    const bool dialog = input != QLatin1String("<none>");
    if (dialog)
        prompter.type(input);
    m_trunks->editCell(3, key);

    QCOMPARE(m_link->commands, command.isEmpty() ? QStringList() : QStringList{command});
    int shown = 0;
    if (dialog) {
        QVERIFY(prompter.shown().size() >= 1);
        QVERIFY(prompter.shown().first().isInput);
        QCOMPARE(prompter.shown().first().text, prompt);
        shown = 1;
    }
    if (message.isEmpty()) {
        QCOMPARE(prompter.shown().size(), shown);
    } else {
        QCOMPARE(prompter.shown().size(), shown + 1);
        QCOMPARE(prompter.lastText(), message);
        // A refusal is one more message after the input dialog, with a fixed caption.
        QCOMPARE(prompter.shown().last().caption, QStringLiteral("Kelvan"));
    }
    QCOMPARE(prompter.unusedAnswers(), 0);
}

// An edit only sends: grid and table still hold 3 (混合) until the link delivers the new value 00,
// shown as 延时.
void TestParamsTrunks::editChangesNothingUntilTheAnswer()
{
    start();
    ScriptedPrompter prompter;
    m_link->receive(QStringLiteral("CC4204000203"));
    m_trunks->editCell(2, QStringLiteral("TrkFee"));
    QCOMPARE(m_link->lastCommand(), QStringLiteral("42*04*0002*00"));
    QCOMPARE(model()->shownText(2, QStringLiteral("TrkFee")), QStringLiteral("混合"));
    QCOMPARE(stored(QStringLiteral("CsTrkFee"), 2), QStringLiteral("3"));
    m_link->receive(QStringLiteral("CC4204000200"));
    QCOMPARE(model()->shownText(2, QStringLiteral("TrkFee")), QStringLiteral("延时"));
    QCOMPARE(stored(QStringLiteral("CsTrkFee"), 2), QStringLiteral("0"));

    // Defaults and notes of the dialogs; Cancel sends nothing.
    m_link->receive(QStringLiteral("CC42210002" "17951FFF"));
    prompter.cancelInput();
    m_trunks->editCell(2, QStringLiteral("AddIP"));
    QCOMPARE(prompter.shown().last().note, QStringLiteral("(0~8位)"));
    prompter.cancelInput();
    m_trunks->editCell(2, QStringLiteral("OutType"));
    QCOMPARE(prompter.shown().last().note, QStringLiteral("(直局方式时直接清除输入框数据并回车)"));
    prompter.cancelInput();
    m_trunks->editCell(2, QStringLiteral("TrkGroup"));
    QCOMPARE(prompter.shown().last().note, QStringLiteral("（输入中继组并回车）"));
    QCOMPARE(m_link->commands.size(), 1);

    // A trunk beyond the grid is not edited.
    m_trunks->editCell(15, QStringLiteral("TrkFee"));
    // Trunk 15 is past the last of 15, so no line is sent.
    QCOMPARE(m_link->commands.size(), 1);

    // The group-call dialog, where there is one, takes the place of the input.
    int asked = -1;
    // With a group-call editor set, editing that column calls it with the trunk instead of opening
    // any dialog.
    m_trunks->setGroupCallEditor([&asked](int trunk) { asked = trunk; });
    m_trunks->editCell(4, QStringLiteral("TrkGroupCall"));
    QCOMPARE(asked, 4);
    QCOMPARE(m_link->commands.size(), 1);
    // Slots go out as two hex digits each; -1 and 200 (not below 120 extensions) become FF, while
    // 0x77 (119) is kept, giving 0377FFFFFFFFFFFF.
    m_trunks->sendGroupCall(4, {3, 0x77, -1, -1, -1, -1, -1, 200});
    QCOMPARE(m_link->lastCommand(), QStringLiteral("42*13*0004*0377FFFFFFFFFFFF"));
    QCOMPARE(prompter.unusedAnswers(), 0);
}

// With the link lost, readAll sends nothing and shows nothing, since the four messages checked
// below are the only ones. With no operator, the fee edit, group edit, read and group-call send
// each show the refusal and send nothing; the typed 5 stays unused because the group dialog never
// opens.
void TestParamsTrunks::gateRefusesEveryWrite()
{
    start();
    ScriptedPrompter prompter;
    m_link->loseLink();
    m_trunks->readAll();
    QVERIFY(m_link->commands.isEmpty()); // the read needs the link
    m_link->connectUp();
    m_trunks->readAll();
    QCOMPARE(m_link->commands, QStringList{QStringLiteral("40*01*FF")});

    OperatorSession::instance().setCurrent(-1);
    m_trunks->editCell(3, QStringLiteral("TrkFee"));
    prompter.type(QStringLiteral("5"));
    m_trunks->editCell(3, QStringLiteral("TrkGroup"));
    m_trunks->readAll();
    m_trunks->sendGroupCall(3, {1, 2, -1, -1, -1, -1, -1, -1});
    QCOMPARE(m_link->commands.size(), 1);
    QCOMPARE(prompter.texts(), QStringList(4, QStringLiteral("没有本功能的操作权限")));
    QCOMPARE(prompter.unusedAnswers(), 1); // no dialog was opened
}

// The description is set in place and is editable even with no operator, while the fee cell is
// not: leading blanks are trimmed and the text is cut to 50 characters, then stored, kept in the
// record and shown without any line sent; setData on the fee cell returns false.
void TestParamsTrunks::descriptionInPlace()
{
    start();
    OperatorSession::instance().setCurrent(-1); // needs no right
    const QModelIndex info = model()->cell(6, QStringLiteral("Info"));
    QVERIFY(model()->flags(info) & Qt::ItemIsEditable);
    QVERIFY(!(model()->flags(model()->cell(6, QStringLiteral("TrkFee"))) & Qt::ItemIsEditable));
    QVERIFY(model()->setData(info, QStringLiteral("  大堂专线 ") + QString(60, QLatin1Char('y'))));
    const QString expected = (QStringLiteral("大堂专线 ") + QString(60, QLatin1Char('y'))).left(50);
    QCOMPARE(stored(QStringLiteral("CsTrkInfo"), 6), expected);
    QCOMPARE(model()->record(6).info, expected);
    QCOMPARE(model()->shownText(6, QStringLiteral("Info")), expected);
    QVERIFY(m_link->commands.isEmpty());
    QVERIFY(!model()->setData(model()->cell(6, QStringLiteral("TrkFee")), QStringLiteral("1")));
}

QTEST_GUILESS_MAIN(TestParamsTrunks)
#include "tst_params_trunks.moc"
