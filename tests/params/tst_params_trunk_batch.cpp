// The trunk batch: the commands and marks one confirmed batch comes to, by mode and field.

#include "FactoryDirectory.h"
#include "params/CellMarks.h"
#include "params/trunks/TrkBatch.h"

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

QStringList marksText(const QList<TrkBatch::CellMark> &marks)
{
    QStringList out;
    for (const TrkBatch::CellMark &m : marks)
        out << QStringLiteral("%1 %2-%3 %4").arg(m.key).arg(m.first).arg(m.last).arg(m.mark);
    return out;
}

} // namespace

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

private:
    FactoryDirectory m_directory;
};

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
        QVERIFY(TrkBatch::field(i).key);
        QVERIFY(TrkBatch::field(i).subCode > 0);
        QVERIFY(!TrkBatch::choices(i).isEmpty());
    }
}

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
    QTest::addColumn<int>("state");

    QTest::newRow("read 计费方式 of 1-4") << 0 << 0 << 3 << 4 << 0 << "延时" << QStringList{"400400000003"}
                                        << QStringList{"TrkFee 0-3 ←"} << 5;
    QTest::newRow("read 中继类别") << 0 << 0 << 11 << 22 << 0 << "" << QStringList{"40020000000B"}
                                   << QStringList{"TrkType 0-11 ←"} << 5;
    QTest::newRow("set 中继开关 开 on 2-3") << 2 << 1 << 2 << 1 << 1 << "开"
                                         << QStringList{"42*03*0001*01", "42*03*0002*01"}
                                         << QStringList{"OnOff 1-1 →", "OnOff 2-2 →"} << 6;
    QTest::newRow("set 中继组号 typed 11") << 2 << 4 << 4 << 0 << -1 << "11" << QStringList{"42*09*0004*0B"}
                                          << QStringList{"TrkGroup 4-4 →"} << 6;
    QTest::newRow("set 中继局号 5") << 2 << 4 << 4 << 2 << 6 << "5" << QStringList{"42*08*0004*5F"}
                                    << QStringList{"OutNumber 4-4 →"} << 6;
    QTest::newRow("set 出局方式 直局") << 2 << 4 << 4 << 3 << 0 << "直局" << QStringList{"42*10*0004*FF"}
                                     << QStringList{"OutType 4-4 →"} << 6;
    QTest::newRow("set 出局方式 12") << 2 << 4 << 4 << 3 << 13 << "12" << QStringList{"42*10*0004*12"}
                                   << QStringList{"OutType 4-4 →"} << 6;
    QTest::newRow("set 群呼分机 cleared") << 2 << 0 << 0 << 6 << 0 << "清除设定"
                                          << QStringList{"42*13*0000*" + QString(20, 'F')}
                                          << QStringList{"TrkGroupCall 0-0 →"} << 6;
    QTest::newRow("set 日服总机 8006") << 2 << 0 << 1 << 11 << -1 << "8006"
                                       << QStringList{"42*11*0000*0005", "42*11*0001*0005"}
                                       << QStringList{"TrkInside1 0-0 →", "TrkInside1 1-1 →"} << 6;
    QTest::newRow("set IP加发 cleared") << 2 << 5 << 5 << 15 << 0 << "清除设定"
                                       << QStringList{"42*21*0005*FFFFFFFF"} << QStringList{"AddIP 5-5 →"} << 6;
    QTest::newRow("set 连选号码 cleared") << 2 << 5 << 5 << 21 << 0 << ""
                                          << QStringList{"42*27*0005*" + QString(16, 'F')}
                                          << QStringList{"TrkOutLinkNumber 5-5 →"} << 6;
    QTest::newRow("set 局向路由 3") << 2 << 5 << 5 << 20 << 3 << "3" << QStringList{"42*26*0005*03"}
                                    << QStringList{"TrkAutoWay 5-5 →"} << 6;
    QTest::newRow("set 中继类别 无线") << 2 << 6 << 6 << 22 << 1 << "无线中继" << QStringList{"42*02*0006*01"}
                                       << QStringList{"TrkType 6-6 →"} << 6;
    QTest::newRow("set 夜服方式 抢答") << 2 << 6 << 6 << 10 << 4 << "抢答" << QStringList{"42*19*0006*04"}
                                       << QStringList{"TrkNightConnect 6-6 →"} << 6;

    // Mode 1 from the records set up in compose(): trunk 0 has no day operator and an
    // empty office code, trunk 1 operator 0x12, office code 7, type 5; trunk 2 an unknown
    // type and a prefix mode that is not a number.
    QTest::newRow("pc 日服总机 without operator") << 1 << 0 << 1 << 11 << 0 << ""
                                                  << QStringList{"42*11*0000*FFFFFFFF", "42*11*0001*0012"}
                                                  << QStringList{"TrkInside1 0-0 →", "TrkInside1 1-1 →"} << 6;
    QTest::newRow("pc 中继局号 empty sends 0F") << 1 << 0 << 1 << 2 << 0 << ""
                                                << QStringList{"42*08*0000*0F", "42*08*0001*7F"}
                                                << QStringList{"OutNumber 0-0 →", "OutNumber 1-1 →"} << 6;
    QTest::newRow("pc 中继类别 skips an unknown type") << 1 << 1 << 2 << 22 << 0 << ""
                                                      << QStringList{"42*02*0001*05"}
                                                      << QStringList{"TrkType 1-1 →"} << 6;
    QTest::newRow("pc IP加发方式 not a number") << 1 << 2 << 2 << 16 << 0 << "" << QStringList{"42*22*0002*00"}
                                                << QStringList{"AddType 2-2 →"} << 6;
    QTest::newRow("pc 群呼分机 filled to 20") << 1 << 1 << 1 << 6 << 0 << ""
                                              << QStringList{"42*13*0001*0005" + QString(16, 'F')}
                                              << QStringList{"TrkGroupCall 1-1 →"} << 6;
    QTest::newRow("pc 中继开关 on") << 1 << 1 << 1 << 1 << 0 << "" << QStringList{"42*03*0001*01"}
                                          << QStringList{"OnOff 1-1 →"} << 6;
    QTest::newRow("pc 出局方式 trimmed") << 1 << 1 << 2 << 3 << 0 << ""
                                         << QStringList{"42*10*0001*3F", "42*10*0002*FF"}
                                         << QStringList{"OutType 1-1 →", "OutType 2-2 →"} << 6;
}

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
    QFETCH(int, state);

    Trunks trunks;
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
    const TrkBatch::Plan plan = TrkBatch::compose(s, trunks.recordOf(), {&m_directory, 120});
    QVERIFY2(!plan.refused(), qPrintable(plan.message));
    QCOMPARE(plan.commands, commands);
    QCOMPARE(marksText(plan.marks), marks);
    QCOMPARE(plan.state, state);
}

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
    QTest::newRow("nothing ticked") << 0 << 0 << 3 << QList<int>{} << "" << "没有选择要操作的项目！" << "OK";
    QTest::newRow("日服总机 empty") << 2 << 0 << 3 << QList<int>{11} << "" << "分机号码输入错误！" << "Kelvan";
    QTest::newRow("夜服总机 unknown") << 2 << 0 << 3 << QList<int>{12} << "9000" << "分机号码输入错误！" << "Kelvan";
    QTest::newRow("中继组号 12") << 2 << 0 << 3 << QList<int>{0} << "12" << "中继组输入错误！" << "Kelvan";
    QTest::newRow("中继组号 -1") << 2 << 0 << 3 << QList<int>{0} << "-1" << "中继组输入错误！" << "Kelvan";
    QTest::newRow("中继局号 1.5") << 2 << 0 << 3 << QList<int>{2} << "1.5" << "出局号码输入错误，请重新输入！"
                                 << "Kelvan";
}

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
    // A field that would be fine comes first: a refusal still queues nothing.
    if (!fields.isEmpty())
        s.ticks.append(Tick{4, 1, QStringLiteral("反极")});
    for (int f : fields)
        s.ticks.append(Tick{f, -1, text});
    if (fields.isEmpty())
        s.ticks.clear();
    const TrkBatch::Plan plan = TrkBatch::compose(s, trunks.recordOf(), {&m_directory, 120});
    QCOMPARE(plan.message, message);
    QCOMPARE(plan.caption, caption);
    QVERIFY(plan.commands.isEmpty());
    QVERIFY(plan.marks.isEmpty());
    QCOMPARE(plan.state, 0);
    QCOMPARE(plan.focusLast, message == QStringLiteral("起始和结束物理地址输入错误！"));
}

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
    const TrkBatch::Plan plan = TrkBatch::compose(s, trunks.recordOf(), {&m_directory, 120});
    QCOMPARE(plan.commands, (QStringList{"42*04*0000*02", "42*04*0001*02", "42*04*0002*02", "42*20*0000*00",
                                         "42*20*0001*00", "42*20*0002*00"}));
    s.mode = TrkBatch::Read;
    const TrkBatch::Plan read = TrkBatch::compose(s, trunks.recordOf(), {&m_directory, 120});
    QCOMPARE(read.commands, (QStringList{"400400000002", "402000000002"}));
    QCOMPARE(read.marks.size(), 2);
    QCOMPARE(read.marks.first().mark, CellMarks::batchRead());
}

QTEST_GUILESS_MAIN(TestParamsTrunkBatch)
#include "tst_params_trunk_batch.moc"
