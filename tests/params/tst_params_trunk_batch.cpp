// The trunk batch: the commands and marks one confirmed batch comes to, by mode and field,
// and runs against viva-sim in process, in which the marks give way to the exchange's
// answers.

#include "FactoryDirectory.h"
#include "TrunkBatchRig.h"
#include "core/Database.h"
#include "operators/Operators.h"
#include "params/CellMarks.h"
#include "params/trunks/TrkBatch.h"

#include <QSqlQuery>
#include <QTest>

#include <array>

namespace {

using TrkBatch::Tick;

struct Trunks
{
    std::array<TrkRecord, 15> records;
    TrkBatch::RecordOf recordOf() const
    {
        return [this](int trunk) -> const TrkRecord & { return records[size_t(trunk)]; };
    }
};

// "TrkFee 0-3": the marks by column, in order, as runs of consecutive trunks.
QStringList marksText(const QList<BatchMark> &marks)
{
    QStringList parts;
    for (int i = 0; i < marks.size();) {
        int j = i;
        // The run goes on while the next mark has the same column as the run's first mark and a
        // row exactly one above the previous mark. For example, TrkFee rows 0,1,2,3 collapse into
        // one entry, but TrkFee rows 0,2 stay as two. So the order of the marks matters: a column
        // that comes back after another column starts a new entry.
        while (j + 1 < marks.size() && marks.at(j + 1).column == marks.at(i).column
               && marks.at(j + 1).row == marks.at(j).row + 1)
            ++j;
        // Each run becomes "key first-last", with the key taken from TrkGrid::column. A run of one
        // mark gives "key n-n". An empty list gives an empty QStringList.
        parts.append(QStringLiteral("%1 %2-%3")
                         .arg(QLatin1String(TrkGrid::column(marks.at(i).column).key))
                         .arg(marks.at(i).row)
                         .arg(marks.at(j).row));
        // Continue at the first mark after the run, so every mark lands in exactly one entry.
        i = j + 1;
    }
    return parts;
}

// Runs one statement on the Db::switchDb() connection and reports only whether exec succeeded, not
// how many rows changed. The tests use it to change stored rows before the family reloads them.
bool execSqlOk(const QString &sql)
{
    QSqlQuery q(Db::switchDb());
    return q.exec(sql);
}

} // namespace

// The tests up to fieldsOneAfterTheOther call TrkBatch::plan directly against an in-memory Trunks
// table. The tests after that go through a TrunkBatchRig, where the plan starts a session on the
// link to the simulated exchange.
class TestParamsTrunkBatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fields();
    void compose_data();
    void compose();
    void refusals_data();
    void refusals();
    void fieldsOneAfterTheOther();
    void readRunOfTheExample();
    void writeRunOfTheExample();
    void pcDataAgainstTheExchange();
    void refusalStartsNothing();
    void confirmationNeedsTheLinkAndNoRun();
    void stopEmptiesTheQueue();

private:
    // Shared by every plan call in this class, passed together with 120 as the plan's last
    // argument.
    FactoryDirectory m_directory;
};

// Checks the field table and its choice lists. Index 23 is the spare field, and it alone has
// subCode -1.
void TestParamsTrunkBatch::fields()
{
    QCOMPARE(QString::fromUtf16(TrkBatch::field(0).caption), QStringLiteral("中继组号"));
    QCOMPARE(QString::fromUtf16(TrkBatch::field(22).caption), QStringLiteral("中继类别"));
    QCOMPARE(TrkBatch::field(23).subCode, -1);
    QCOMPARE(TrkBatch::choices(0).size(), 12);
    QCOMPARE(TrkBatch::choices(3).first(), QStringLiteral("直局"));
    QCOMPARE(TrkBatch::choices(3).size(), 101);
    QCOMPARE(TrkBatch::choices(11), QStringList{QStringLiteral("9000")});
    QCOMPARE(TrkBatch::choices(20), (QStringList{"0", "1", "2", "3"}));
    // Every field but the spare one names a grid column and a sub-code.
    for (int i = 0; i < 23; ++i) {
        // Fields 0 to 22 each need a key, a positive sub-code and at least one choice; the loop
        // leaves out the spare field 23.
        QVERIFY(TrkBatch::field(i).key);
        QVERIFY(TrkBatch::field(i).subCode > 0);
        QVERIFY(!TrkBatch::choices(i).isEmpty());
    }
}

// choice -1 means the typed text is used as the value. reads is what plan.reads() must return:
// true only for the mode 0 rows.
void TestParamsTrunkBatch::compose_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("fieldIndex");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("marks");
    QTest::addColumn<bool>("reads");

    // A read produces one command for the whole range 0-3, and one mark run that covers all four
    // rows. A set, by contrast, produces one command per trunk.
    QTest::newRow("read 计费方式 of 1-4") << 0 << 0 << 3 << 4 << 0 << "延时" << QStringList{"400400000003"}
                                        << QStringList{"TrkFee 0-3"} << true;
    QTest::newRow("read 中继类别") << 0 << 0 << 11 << 22 << 0 << "" << QStringList{"40020000000B"}
                                   << QStringList{"TrkType 0-11"} << true;
    // Set mode emits one write per trunk in the range, here trunks 1 and 2.
    QTest::newRow("set 中继开关 开 on 2-3") << 2 << 1 << 2 << 1 << 1 << "开"
                                         << QStringList{"42*03*0001*01", "42*03*0002*01"}
                                         << QStringList{"OnOff 1-2"} << false;
    // The typed group 11 goes out in hex as 0B.
    QTest::newRow("set 中继组号 typed 11") << 2 << 4 << 4 << 0 << -1 << "11" << QStringList{"42*09*0004*0B"}
                                          << QStringList{"TrkGroup 4-4"} << false;
    QTest::newRow("set 中继局号 5") << 2 << 4 << 4 << 2 << 6 << "5" << QStringList{"42*08*0004*5F"}
                                    << QStringList{"OutNumber 4-4"} << false;
    // The first choice, 直局, is written as FF, while choice 13 (text "12") is written as 12.
    QTest::newRow("set 出局方式 直局") << 2 << 4 << 4 << 3 << 0 << "直局" << QStringList{"42*10*0004*FF"}
                                     << QStringList{"OutType 4-4"} << false;
    QTest::newRow("set 出局方式 12") << 2 << 4 << 4 << 3 << 13 << "12" << QStringList{"42*10*0004*12"}
                                   << QStringList{"OutType 4-4"} << false;
    // Clearing a field fills it with F: 20 for the group-call field, 8 for the IP field and 16 for
    // the link number.
    QTest::newRow("set 群呼分机 cleared") << 2 << 0 << 0 << 6 << 0 << "清除设定"
                                          << QStringList{"42*13*0000*" + QString(20, 'F')}
                                          << QStringList{"TrkGroupCall 0-0"} << false;
    QTest::newRow("set 日服总机 8006") << 2 << 0 << 1 << 11 << -1 << "8006"
                                       << QStringList{"42*11*0000*0005", "42*11*0001*0005"}
                                       << QStringList{"TrkInside1 0-1"} << false;
    QTest::newRow("set IP加发 cleared") << 2 << 5 << 5 << 15 << 0 << "清除设定"
                                       << QStringList{"42*21*0005*FFFFFFFF"} << QStringList{"AddIP 5-5"} << false;
    QTest::newRow("set 连选号码 cleared") << 2 << 5 << 5 << 21 << 0 << ""
                                          << QStringList{"42*27*0005*" + QString(16, 'F')}
                                          << QStringList{"TrkOutLinkNumber 5-5"} << false;
    QTest::newRow("set 局向路由 3") << 2 << 5 << 5 << 20 << 3 << "3" << QStringList{"42*26*0005*03"}
                                    << QStringList{"TrkAutoWay 5-5"} << false;
    QTest::newRow("set 中继类别 无线") << 2 << 6 << 6 << 22 << 1 << "无线中继" << QStringList{"42*02*0006*01"}
                                       << QStringList{"TrkType 6-6"} << false;
    QTest::newRow("set 夜服方式 抢答") << 2 << 6 << 6 << 10 << 4 << "抢答" << QStringList{"42*19*0006*04"}
                                       << QStringList{"TrkNightConnect 6-6"} << false;

    // Mode 1 from the records set up in compose(): trunk 0 has no day operator and an
    // empty office code, trunk 1 operator 0x12, office code 7, type 5; trunk 2 an unknown
    // type and a prefix mode that is not a number.
    QTest::newRow("pc 日服总机 without operator") << 1 << 0 << 1 << 11 << 0 << ""
                                                  << QStringList{"42*11*0000*FFFFFFFF", "42*11*0001*0012"}
                                                  << QStringList{"TrkInside1 0-1"} << false;
    // Trunk 0's empty office code goes out as 0F; trunk 1's "7" goes out as 7F.
    QTest::newRow("pc 中继局号 empty sends 0F") << 1 << 0 << 1 << 2 << 0 << ""
                                                << QStringList{"42*08*0000*0F", "42*08*0001*7F"}
                                                << QStringList{"OutNumber 0-1"} << false;
    // Trunk 2 keeps a default type, so it is skipped. Only trunk 1 gets a command, and the mark
    // covers 1-1 alone even though the range is 1-2.
    QTest::newRow("pc 中继类别 skips an unknown type") << 1 << 1 << 2 << 22 << 0 << ""
                                                      << QStringList{"42*02*0001*05"}
                                                      << QStringList{"TrkType 1-1"} << false;
    // Trunk 2's addType "x" is not a number and is sent as 00.
    QTest::newRow("pc IP加发方式 not a number") << 1 << 2 << 2 << 16 << 0 << "" << QStringList{"42*22*0002*00"}
                                                << QStringList{"AddType 2-2"} << false;
    // Trunk 1's 16-character group call is padded with F up to 20 characters.
    QTest::newRow("pc 群呼分机 filled to 20") << 1 << 1 << 1 << 6 << 0 << ""
                                              << QStringList{"42*13*0001*0005" + QString(16, 'F')}
                                              << QStringList{"TrkGroupCall 1-1"} << false;
    QTest::newRow("pc 中继开关 on") << 1 << 1 << 1 << 1 << 0 << "" << QStringList{"42*03*0001*01"}
                                          << QStringList{"OnOff 1-1"} << false;
    // The outType values are trimmed first: " 3 " becomes 3 and is sent as 3F, while " " becomes
    // empty and is sent as FF.
    QTest::newRow("pc 出局方式 trimmed") << 1 << 1 << 2 << 3 << 0 << ""
                                         << QStringList{"42*10*0001*3F", "42*10*0002*FF"}
                                         << QStringList{"OutType 1-2"} << false;
}

// Each row ticks one field with its choice and text. The test plans against 12 trunks and compares
// the commands, the mark runs and whether the plan reads. A refused plan fails the row with its
// message.
void TestParamsTrunkBatch::compose()
{
    QFETCH(int, mode);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, fieldIndex);
    QFETCH(int, choice);
    QFETCH(QString, text);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, marks);
    QFETCH(bool, reads);

    Trunks trunks;
    // These are the trunk 1 and trunk 2 values that the mode 1 rows expect. Every other record
    // keeps its defaults.
    trunks.records[1].inside1 = 0x12;
    trunks.records[1].outNumber = QStringLiteral("7");
    trunks.records[1].trkType = 5;
    trunks.records[1].onOff = true;
    trunks.records[1].groupCall = QStringLiteral("0005FFFFFFFFFFFF");
    trunks.records[1].outType = QStringLiteral(" 3 ");
    trunks.records[2].addType = QStringLiteral("x");
    trunks.records[2].outType = QStringLiteral(" ");

    TrkBatch::Selection s;
    s.mode = mode;
    s.first = first;
    s.last = last;
    s.ticks = {Tick{fieldIndex, choice, text}};
    const BatchPlan plan = TrkBatch::plan(s, 12, trunks.recordOf(), {&m_directory, 120});
    QVERIFY2(!plan.refused(), qPrintable(plan.message));
    QCOMPARE(plan.commands, commands);
    QCOMPARE(marksText(plan.marks), marks);
    QCOMPARE(plan.reads(), reads);
}

// caption is "Kelvan" for input errors and "OK" when nothing usable was ticked.
void TestParamsTrunkBatch::refusals_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QList<int>>("fields");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");

    QTest::newRow("range 3 to 2") << 0 << 2 << 1 << QList<int>{4} << "" << "起始和结束物理地址输入错误！" << "Kelvan";
    // With 12 trunks the valid indices are 0 to 11, so a last index of 12 is refused just like
    // first > last.
    QTest::newRow("last beyond the trunks") << 0 << 0 << 12 << QList<int>{4} << "" << "起始和结束物理地址输入错误！"
                                            << "Kelvan";
    // A spare field alone counts as nothing ticked.
    QTest::newRow("only the spare field") << 0 << 0 << 3 << QList<int>{23} << "" << "没有选择要操作的项目！" << "OK";
    QTest::newRow("nothing ticked") << 0 << 0 << 3 << QList<int>{} << "" << "没有选择要操作的项目！" << "OK";
    QTest::newRow("日服总机 empty") << 2 << 0 << 3 << QList<int>{11} << "" << "分机号码输入错误！" << "Kelvan";
    QTest::newRow("夜服总机 unknown") << 2 << 0 << 3 << QList<int>{12} << "9000" << "分机号码输入错误！" << "Kelvan";
    QTest::newRow("中继组号 12") << 2 << 0 << 3 << QList<int>{0} << "12" << "中继组输入错误！" << "Kelvan";
    QTest::newRow("中继组号 -1") << 2 << 0 << 3 << QList<int>{0} << "-1" << "中继组输入错误！" << "Kelvan";
    QTest::newRow("中继局号 1.5") << 2 << 0 << 3 << QList<int>{2} << "1.5" << "出局号码输入错误，请重新输入！"
                                 << "Kelvan";
}

// Every refusal must leave both commands and marks empty. focusLast is set only for the range
// message.
void TestParamsTrunkBatch::refusals()
{
    QFETCH(int, mode);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QList<int>, fields);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    Trunks trunks;
    TrkBatch::Selection s;
    s.mode = mode;
    s.first = first;
    s.last = last;
    // In mode 2 a field that would be fine comes first: the refusal still queues nothing.
    if (mode == TrkBatch::SetData)
        s.ticks.append(Tick{4, 1, QStringLiteral("反极")});
    // Every listed field gets choice -1 and the row's typed text.
    for (int f : fields)
        s.ticks.append(Tick{f, -1, text});
    const BatchPlan plan = TrkBatch::plan(s, 12, trunks.recordOf(), {&m_directory, 120});
    QVERIFY(plan.refused());
    QCOMPARE(plan.message, message);
    QCOMPARE(plan.caption, caption);
    QVERIFY(plan.commands.isEmpty());
    QVERIFY(plan.marks.isEmpty());
    QCOMPARE(plan.focusLast, message == QStringLiteral("起始和结束物理地址输入错误！"));
}

// In PC-data mode the commands are grouped by field, and by trunk within each field. The spare
// tick 23 adds nothing. Six writes come from two real fields over three trunks. The same selection
// in read mode gives one command and one mark run per field.
void TestParamsTrunkBatch::fieldsOneAfterTheOther()
{
    Trunks trunks;
    for (TrkRecord &r : trunks.records)
        r.trkFee = 2;
    TrkBatch::Selection s;
    s.mode = TrkBatch::PcData;
    s.first = 0;
    s.last = 2;
    s.ticks = {Tick{4, 0, {}}, Tick{23, 0, {}}, Tick{13, 0, {}}};
    const BatchPlan plan = TrkBatch::plan(s, 12, trunks.recordOf(), {&m_directory, 120});
    // Each trunk's trkFee of 2 is sent as 02. Field 13 of a default record is sent as 00.
    QCOMPARE(plan.commands, (QStringList{"42*04*0000*02", "42*04*0001*02", "42*04*0002*02", "42*20*0000*00",
                                         "42*20*0001*00", "42*20*0002*00"}));
    s.mode = TrkBatch::Read;
    const BatchPlan read = TrkBatch::plan(s, 12, trunks.recordOf(), {&m_directory, 120});
    QCOMPARE(read.commands, (QStringList{"400400000002", "402000000002"}));
    QCOMPARE(marksText(read.marks), (QStringList{"TrkFee 0-2", "TrkShowCall 0-2"}));
    QVERIFY(read.reads());
}

namespace {

// Builds a selection for the rig tests, which pass it to family.runBatch instead of to plan.
TrkBatch::Selection selection(int mode, int first, int last, const QList<Tick> &ticks)
{
    TrkBatch::Selection s;
    s.mode = mode;
    s.first = first;
    s.last = last;
    s.ticks = ticks;
    return s;
}

} // namespace

// runBatch both plans and starts the session. The queue holds the read until its echo arrives, and
// the cells stay marked until the exchange's answer replaces them.
void TestParamsTrunkBatch::readRunOfTheExample()
{
    // Range 1-4, "计费方式", mode 0: one read, the column marked, the run ended by its echo.
    TrunkBatchRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    const BatchPlan plan = rig.family.runBatch(selection(TrkBatch::Read, 0, 3, {Tick{4, 0, {}}}));
    QCOMPARE(plan.commands, QStringList{QStringLiteral("400400000003")});
    QCOMPARE(rig.session.state(), BatchState::TrunksReading);
    QCOMPARE(rig.session.queue(), QStringList{QStringLiteral("400400000003")});
    for (int t = 0; t < 4; ++t)
        QCOMPARE(rig.model()->shownText(t, QStringLiteral("TrkFee")), CellMarks::batchRead());
    QCOMPARE(rig.model()->shownText(4, QStringLiteral("TrkFee")), QStringLiteral("延时"));
    // The link gets two lines before the read, and every line is prefixed "CC".
    QCOMPARE(rig.link.takeSent(), (QStringList{"CC0600", "CC911000", "CC400400000003"}));

    // settle lets the simulated exchange answer and the session react.
    rig.settle();
    // The exchange's "41" replaced the marks; its echo emptied the queue and sent "04*00".
    QCOMPARE(rig.model()->markCount(CellMarks::batchRead()), 0);
    for (int t = 0; t < 4; ++t) {
        QCOMPARE(rig.model()->shownText(t, QStringLiteral("TrkFee")), QStringLiteral("反极"));
        // The answer is stored in the database as well as shown in the grid.
        QCOMPARE(rig.stored(QStringLiteral("CsTrkFee"), t), QStringLiteral("1"));
    }
    QVERIFY(rig.session.queue().isEmpty());
    QCOMPARE(rig.link.takeSent(), QStringList{QStringLiteral("CC0400")});
    // The session keeps running after the queue empties; one more step ends it with state None.
    QVERIFY(rig.session.isRunning());
    rig.step();
    QCOMPARE(rig.session.state(), BatchState::None);
}

// Writes are not sent when the run starts. Each step sends one write, and the cell's mark gives
// way to the value as that write goes out.
void TestParamsTrunkBatch::writeRunOfTheExample()
{
    // Range 2-3, "中继开关" set to "开", mode 2: two writes, one a tick, marked "→".
    TrunkBatchRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    // Sets the simulated exchange's value to "00" first, so the write's effect shows up at the
    // end.
    rig.exchange().trunks().setValue(1, 3, QStringLiteral("00"));
    const BatchPlan plan =
        rig.family.runBatch(selection(TrkBatch::SetData, 1, 2, {Tick{1, 1, QStringLiteral("开")}}));
    QCOMPARE(plan.commands, (QStringList{"42*03*0001*01", "42*03*0002*01"}));
    QCOMPARE(rig.session.state(), BatchState::TrunksWriting);
    QCOMPARE(rig.model()->markOf(1, QStringLiteral("OnOff")), CellMarks::batchSent());
    QCOMPARE(rig.model()->markOf(2, QStringLiteral("OnOff")), CellMarks::batchSent());
    QCOMPARE(rig.model()->markOf(3, QStringLiteral("OnOff")), QString());
    // Only the two lines that open the run have gone out at this point; neither write has.
    QCOMPARE(rig.link.takeSent(), (QStringList{"CC0600", "CC911000"}));

    rig.step();
    QCOMPARE(rig.link.takeSent(), QStringList{QStringLiteral("CC4203000101")});
    QCOMPARE(rig.model()->markOf(1, QStringLiteral("OnOff")), QString());
    QVERIFY(rig.model()->showsTick(1, QStringLiteral("OnOff")));
    QCOMPARE(rig.stored(QStringLiteral("CsOnOff"), 1), QStringLiteral("1"));
    QCOMPARE(rig.model()->markOf(2, QStringLiteral("OnOff")), CellMarks::batchSent());
    // runToEnd returns the number of steps it took; here one step sends the last write and ends
    // the run.
    QCOMPARE(rig.runToEnd(), 1); // the tick that sends the last write ends the run
    QCOMPARE(rig.model()->markCount(CellMarks::batchSent()), 0);
    QCOMPARE(rig.exchange().trunks().value(1, 3), QStringLiteral("01"));
}

// Feeds the exchange's own answers into the model, then blanks the stored types of every trunk but
// trunk 1 and reloads. The PC-data plan then sends what the model holds.
void TestParamsTrunkBatch::pcDataAgainstTheExchange()
{
    TrunkBatchRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    // Trunk 0 has no day operator and no office code; trunk 1 is a wireless trunk whose
    // type was read; the others' types were never reported.
    rig.link.receive(QStringLiteral("CC42110000FFFF"));
    QCOMPARE(rig.model()->record(0).inside1, 0xFFFF);
    QVERIFY(rig.stored(QStringLiteral("CsTrkInside1"), 1) == QStringLiteral("-1"));
    rig.link.receive(QStringLiteral("CC4202000101"));
    // Only row CsIndex 1 keeps a type, so the type field yields one command, for trunk 1.
    QVERIFY(execSqlOk(QStringLiteral("UPDATE TrkPara SET CsTrkType = '' WHERE CsIndex <> 1")));
    QVERIFY(rig.family.load());

    const BatchPlan plan = rig.family.runBatch(
        selection(TrkBatch::PcData, 0, 2, {Tick{11, 0, {}}, Tick{2, 0, {}}, Tick{22, 0, {}}}));
    // Trunk 0 sends the FFFF it received; trunks 1 and 2 send FFFFFFFF. All three office codes go
    // out as 0F.
    QCOMPARE(plan.commands, (QStringList{"42*11*0000*FFFF", "42*11*0001*FFFFFFFF", "42*11*0002*FFFFFFFF",
                                         "42*08*0000*0F", "42*08*0001*0F", "42*08*0002*0F", "42*02*0001*01"}));
    QCOMPARE(rig.model()->markOf(0, QStringLiteral("TrkType")), QString());
    QCOMPARE(rig.model()->markOf(1, QStringLiteral("TrkType")), CellMarks::batchSent());
    // Seven commands take seven steps.
    QCOMPARE(rig.runToEnd(), 7);
    // The exchange read "FFFFFFFF" as no operator and "0F" as no office code.
    QCOMPARE(rig.exchange().trunks().value(1, 11), QStringLiteral("FFFF"));
    QCOMPARE(rig.exchange().trunks().value(1, 8), QStringLiteral("0F"));
    QCOMPARE(rig.model()->shownText(1, QStringLiteral("TrkInside1")), QString());
    QCOMPARE(rig.model()->shownText(1, QStringLiteral("OutNumber")), QStringLiteral("0"));
    QCOMPARE(rig.model()->markCount(CellMarks::batchSent()), 0);
    // The type write set the board: trunks 0-5 are wireless now.
    QCOMPARE(rig.model()->shownText(4, QStringLiteral("TrkType")), QStringLiteral("无线中继"));
}

// Every refusal prompts and starts nothing. The left-over queue entry shows that confirming
// empties the queue even when the plan is then refused.
void TestParamsTrunkBatch::refusalStartsNothing()
{
    TrunkBatchRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    rig.session.enqueue({QStringLiteral("left over")});
    BatchPlan plan = rig.family.runBatch(selection(TrkBatch::Read, 2, 1, {Tick{4, 0, {}}}));
    QVERIFY(plan.refused());
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("起始和结束物理地址输入错误！"));
    QCOMPARE(rig.prompter.shown().last().caption, QStringLiteral("Kelvan"));
    QVERIFY(rig.session.queue().isEmpty()); // the confirmation empties the queue first

    // A valid tick 4 comes before the empty day operator, and the run is still refused.
    plan = rig.family.runBatch(selection(TrkBatch::SetData, 0, 11, {Tick{4, 1, {}}, Tick{11, -1, QString()}}));
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("分机号码输入错误！"));
    plan = rig.family.runBatch(selection(TrkBatch::SetData, 0, 11, {Tick{0, -1, QStringLiteral("12")}}));
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("中继组输入错误！"));
    plan = rig.family.runBatch(selection(TrkBatch::Read, 0, 11, {}));
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("没有选择要操作的项目！"));
    QCOMPARE(rig.prompter.shown().last().caption, QStringLiteral("OK"));
    QVERIFY(!rig.session.isRunning());
    // After all four refusals, nothing has been sent, no run is going and no cell is marked.
    QVERIFY(rig.link.sent().isEmpty());
    QCOMPARE(rig.model()->markCount(CellMarks::batchSent()) + rig.model()->markCount(CellMarks::batchRead()), 0);
}

// While a run is going, the batch button only raises the window and a second confirmation changes
// nothing. Without the link, during another family's run, or without an operator, the button does
// nothing.
void TestParamsTrunkBatch::confirmationNeedsTheLinkAndNoRun()
{
    TrunkBatchRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    QCOMPARE(rig.family.openBatch(), TrunkFamily::BatchOpening::Open);
    // The exchange never echoes reads, so the run stays open with both reads queued.
    rig.exchange().faults().add(vivasim::ProtocolFault::noEcho(0x40));
    rig.family.runBatch(selection(TrkBatch::Read, 0, 11, {Tick{4, 0, {}}, Tick{5, 0, {}}}));
    rig.settle();
    QVERIFY(rig.session.isRunning());
    const QStringList queue = rig.session.queue();
    QCOMPARE(queue.size(), 2);

    // During the run: the button raises the window, a second confirmation does nothing.
    QCOMPARE(rig.family.openBatch(), TrunkFamily::BatchOpening::Raise);
    // The sent list is cleared so the next check sees only what the second confirmation would
    // send.
    rig.link.takeSent();
    rig.family.runBatch(selection(TrkBatch::PcData, 0, 11, {Tick{4, 0, {}}}));
    QCOMPARE(rig.session.queue(), queue);
    QVERIFY(rig.link.sent().isEmpty());

    // The link goes: the run ends, the button does nothing, no confirmation starts one.
    rig.link.loseLink();
    QVERIFY(!rig.session.isRunning());
    QCOMPARE(rig.family.openBatch(), TrunkFamily::BatchOpening::Nothing);
    rig.family.runBatch(selection(TrkBatch::PcData, 0, 11, {Tick{4, 0, {}}}));
    QVERIFY(!rig.session.isRunning());

    // Another family's run: nothing either.
    rig.connectUp();
    QVERIFY(rig.session.start(BatchState::ExtensionsWriting));
    QCOMPARE(rig.family.openBatch(), TrunkFamily::BatchOpening::Nothing);
    rig.session.stop();

    // Without right 64 the gate answers.
    OperatorSession::instance().setCurrent(-1);
    QCOMPARE(rig.family.openBatch(), TrunkFamily::BatchOpening::Nothing);
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("没有本功能的操作权限"));
}

void TestParamsTrunkBatch::stopEmptiesTheQueue()
{
    TrunkBatchRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    // The exchange withholds echoes of reads, so the queue still holds two reads when the stop
    // question comes.
    rig.exchange().faults().add(vivasim::ProtocolFault::noEcho(0x40, 4));
    rig.family.runBatch(selection(TrkBatch::Read, 0, 11, {Tick{4, 0, {}}, Tick{13, 0, {}}}));
    rig.settle();
    QCOMPARE(rig.session.queue().size(), 2);
    // The prompter's answer is set before the question is asked; a yes makes confirmStop stop the
    // run.
    rig.prompter.answer(true);
    QVERIFY(rig.session.confirmStop());
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("正在进行参数校验，确认要停止吗？"));
    QVERIFY(rig.session.queue().isEmpty());
    // Stopping empties the queue and sends "CC0400".
    QVERIFY(rig.link.sent().contains(QStringLiteral("CC0400")));
    // A late echo finds nothing to send.
    rig.link.takeSent();
    // Neither late line, including one a character longer, sends anything, because the queue is
    // empty.
    rig.link.receive(QStringLiteral("CC400400000000B"));
    rig.link.receive(QStringLiteral("CC40040000000B"));
    QVERIFY(rig.link.sent().isEmpty());
    // The cells that were never answered keep their mark.
    QCOMPARE(rig.model()->markOf(0, QStringLiteral("TrkShowCall")), CellMarks::batchRead());
}

// A non-GUI application object is enough here; the window tests below use QTEST_MAIN.
QTEST_GUILESS_MAIN(TestParamsTrunkBatch)
#include "tst_params_trunk_batch.moc"
