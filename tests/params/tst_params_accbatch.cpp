// The account batch: what a confirmed selection of the window "帐号参数批处理" comes to
// (reads, PC values, set values, the PC's cumulative deposit, refusals).

#include "FactoryDirectory.h"
#include "params/accounts/AccBatch.h"
#include "params/accounts/AccFields.h"

#include <QTest>

#include <array>

// Registering the enum lets QTest data columns and QFETCH carry AccBatch::Mode values.
Q_DECLARE_METATYPE(AccBatch::Mode)

namespace {

// The records PC-values mode reads: balances 5.00, 0, -2.50 for accounts 0-2; hold times
// unlimited (256) and 60 s for 3 and 4; a password for 4.
const AccRecord &recordOf(int index)
{
    // The table is built once, on first call. Accounts without explicit values keep
    // default-constructed records.
    static const std::array<AccRecord, 6> records = [] {
        std::array<AccRecord, 6> r{};
        r[0].fore = 500;
        r[0].foreMode = 0;
        r[1].fore = 0;
        r[2].fore = -250;
        r[3].keep = 256;
        r[3].onOff = true;
        r[3].roam = 0xFF03;
        r[4].keep = 60;
        r[4].pass = QStringLiteral("12");
        r[4].levelA = 5;
        return r;
    }();
    // The index is clamped to 0..5, so a range reaching past 5 reads record 5 again rather than
    // leaving the array.
    return records[size_t(qBound(0, index, 5))];
}

// "place[:choice][=text]" separated by ";": the ticked boxes.
AccBatch::Selection selection(AccBatch::Mode mode, int first, int last, const QString &boxes)
{
    AccBatch::Selection s;
    s.mode = mode;
    s.first = first;
    s.last = last;
    for (const QString &spec : boxes.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString head = spec.section(QLatin1Char('='), 0, 0);
        // Only the first "=" splits, so the text keeps any later "=". "6=" gives an empty text,
        // which differs from a box with no text.
        const QString text = spec.contains(QLatin1Char('=')) ? spec.section(QLatin1Char('='), 1) : QString();
        const int choice = head.contains(QLatin1Char(':')) ? head.section(QLatin1Char(':'), 1).toInt() : 0;
        const int place = head.section(QLatin1Char(':'), 0, 0).toInt();
        // place is 1-based. For example, "4:1=组内漫游" ticks box 4 (index 3) with choice 1 and that
        // text.
        AccBatch::Entry &e = s.boxes[size_t(place - 1)];
        e.ticked = true;
        e.choice = choice;
        e.text = text;
    }
    return s;
}

} // namespace

class TestAccBatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plan_data();
    void plan();
    void marksFollowTheCommands();
    void cumulativeDepositIsSetNotSent();
    void boxesOfTheModes();
};

void TestAccBatch::plan_data()
{
    using M = AccBatch::Mode;
    QTest::addColumn<M>("mode");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("boxes");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("notes");
    // An empty refusal means the plan must go through. Otherwise the expected message and caption
    // are joined by "|".
    QTest::addColumn<QString>("refusal"); // message | caption

    const QStringList none;
    // Each read command carries the sub-code and the range in hex: box 5 over 0..15 gives "05",
    // "0000" and "000F".
    QTest::newRow("read: one command per box, 9 has none")
        << M::Read << 0 << 15 << "5;9;10" << QStringList{"30050000000F", "30100000000F"}
        << none << "";
    // A balance is written as a sign flag, whole units and cents in hex. For example, -2.50
    // becomes "01*0002*32" (0x32 = 50), and 0 takes the 01 flag.
    QTest::newRow("PC values: balance 0 goes with 01")
        << M::PcData << 0 << 2 << "10"
        << QStringList{"32*10*0000*00*0005*00", "32*10*0001*01*0000*00", "32*10*0002*01*0002*32"} << none << "";
    // Commands run box by box, each over the whole range. Hold time 256 is sent as FF and 60 as
    // 3C.
    QTest::newRow("PC values: box after box, unlimited hold time as FF")
        << M::PcData << 3 << 4 << "1;5"
        << QStringList{"32*01*0003*01", "32*01*0004*00", "32*05*0003*FF", "32*05*0004*3C"} << none << "";
    QTest::newRow("PC values: level, roaming range, password padded, deposit mode")
        << M::PcData << 3 << 4 << "2;4;6;7"
        << QStringList{"32*02*0003*06", "32*02*0004*05", "32*04*0003*FF03", "32*04*0004*FFFF", "32*06*0003*FFFF",
                       "32*06*0004*12FF", "32*07*0003*FF", "32*07*0004*FF"}
        << none << "";
    QTest::newRow("set values: switch, level, deposit mode from the lists")
        << M::SetData << 7 << 8 << "1:1;2:7;7:1"
        << QStringList{"32*01*0007*01", "32*01*0008*01", "32*02*0007*08", "32*02*0008*08", "32*07*0007*00",
                       "32*07*0008*00"}
        << none << "";
    // Hold times are clamped to 5..240: 4 becomes 05 and 300 becomes F0. A non-number falls back
    // to 10 (0A).
    QTest::newRow("set values: hold time held within 5-240, unreadable 10 s")
        << M::SetData << 0 << 0 << "5=4" << QStringList{"32*05*0000*05"} << none << "";
    QTest::newRow("set values: hold time 300") << M::SetData << 0 << 0 << "5=300" << QStringList{"32*05*0000*F0"} << none << "";
    QTest::newRow("set values: hold time not a number") << M::SetData << 0 << 0 << "5=-" << QStringList{"32*05*0000*0A"} << none << "";
    QTest::newRow("set values: password of two digits") << M::SetData << 0 << 1 << "6=12"
                                                        << QStringList{"32*06*0000*12FF", "32*06*0001*12FF"} << none << "";
    QTest::newRow("set values: empty password clears") << M::SetData << 0 << 0 << "6=" << QStringList{"32*06*0000*FFFF"} << none << "";
    // A refused password only adds a note. The other ticked boxes still queue their commands.
    QTest::newRow("set values: password of five digits queues nothing")
        << M::SetData << 0 << 1 << "6=12345;1:1" << QStringList{"32*01*0000*01", "32*01*0001*01"}
        << QStringList{"帐号密码只能是不超过4位的数字，未设置！"} << "";
    QTest::newRow("set values: password not digits queues nothing")
        << M::SetData << 0 << 1 << "6=1.5" << QStringList{} << QStringList{"帐号密码只能是不超过4位的数字，未设置！"} << "";
    // The number is looked up in the directory: 8003 is extension 2, so "0002" is sent.
    QTest::newRow("set values: roaming to an extension by its number")
        << M::SetData << 2 << 2 << "4=8003" << QStringList{"32*04*0002*0002"} << none << "";
    QTest::newRow("set values: roaming to a number no extension has queues nothing")
        << M::SetData << 2 << 2 << "4=9999" << QStringList{} << QStringList{"漫游范围：没有号码为9999的分机，未设置！"} << "";
    QTest::newRow("set values: roaming everywhere") << M::SetData << 2 << 2 << "4:0=全局漫游" << QStringList{"32*04*0002*FFFF"} << none << "";
    QTest::newRow("set values: roaming within the group") << M::SetData << 2 << 2 << "4:1=组内漫游" << QStringList{"32*04*0002*FF00"} << none << "";
    QTest::newRow("set values: balance 0 goes with 01") << M::SetData << 5 << 5 << "10=0" << QStringList{"32*10*0005*01*0000*00"} << none << "";
    // Balances are clamped to ±999 (03E7). 1.999 comes out as 2 units and 0 cents.
    QTest::newRow("set values: balance held at 999") << M::SetData << 5 << 5 << "10=1500" << QStringList{"32*10*0005*00*03E7*00"} << none << "";
    QTest::newRow("set values: balance held at -999") << M::SetData << 5 << 5 << "10=-1500" << QStringList{"32*10*0005*01*03E7*00"} << none << "";
    QTest::newRow("set values: balance in whole hundredths") << M::SetData << 5 << 5 << "10=1.999" << QStringList{"32*10*0005*00*0002*00"} << none << "";
    QTest::newRow("set values: balance not a number") << M::SetData << 5 << 5 << "10=-" << QStringList{} << QStringList{"押金余额输入错误，未设置！"} << "";
    QTest::newRow("spare 11 stays disabled") << M::SetData << 5 << 5 << "11=12" << QStringList{} << none << "没有选择要操作的项目！|OK";
    QTest::newRow("cumulative deposit cannot be read") << M::Read << 0 << 3 << "9" << QStringList{} << none << "没有选择要操作的项目！|OK";
    QTest::newRow("cumulative deposit has no PC value") << M::PcData << 0 << 3 << "9" << QStringList{} << none << "没有选择要操作的项目！|OK";
    QTest::newRow("nothing ticked") << M::PcData << 0 << 3 << "" << QStringList{} << none << "没有选择要操作的项目！|OK";
    QTest::newRow("first after last") << M::Read << 10 << 5 << "1" << QStringList{} << none << "起始和结束物理地址输入错误！|Kelvan";
    QTest::newRow("last beyond the accounts") << M::Read << 0 << 32 << "1" << QStringList{} << none << "物理地址超出范围！|No";
    QTest::newRow("first beyond the accounts") << M::Read << 32 << 32 << "1" << QStringList{} << none << "物理地址超出范围！|No";
}

void TestAccBatch::plan()
{
    QFETCH(AccBatch::Mode, mode);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, boxes);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, notes);
    QFETCH(QString, refusal);

    const FactoryDirectory directory;
    const AccBatch::Plan p = AccBatch::plan(selection(mode, first, last, boxes), 32, recordOf, directory);
    if (!refusal.isEmpty()) {
        QVERIFY(p.run.refused());
        QCOMPARE(p.run.message + QLatin1Char('|') + p.run.caption, refusal);
        // Only the range-order refusal moves focus to the last-address field.
        QCOMPARE(p.run.focusLast, refusal.startsWith(QStringLiteral("起始")));
        return;
    }
    QVERIFY(!p.run.refused());
    // reads() is true exactly when the mode is Read.
    QCOMPARE(p.run.reads(), mode == AccBatch::Mode::Read);
    QCOMPARE(p.run.commands, commands);
    QCOMPARE(p.notes, notes);
}

void TestAccBatch::marksFollowTheCommands()
{
    const FactoryDirectory directory;
    // Reading: the whole range of each box's column, "押金余额" on Fore.
    AccBatch::Plan p = AccBatch::plan(selection(AccBatch::Mode::Read, 2, 4, "5;10"), 32, recordOf, directory);
    // Three rows (2..4) times two boxes give six marks. They are ordered box by box, so the last
    // is row 4 of the balance column.
    QCOMPARE(p.run.marks.size(), 6);
    QCOMPARE(p.run.marks.first(), (BatchMark{2, Acc::Keep}));
    QCOMPARE(p.run.marks.last(), (BatchMark{4, Acc::Fore}));
    // Writing: one mark per command; a box that queued nothing marks nothing.
    p = AccBatch::plan(selection(AccBatch::Mode::SetData, 0, 1, "6=12345;7:0"), 32, recordOf, directory);
    // The refused password leaves no mark. The deposit-mode box marks both rows.
    QCOMPARE(p.run.marks, (QList<BatchMark>{{0, Acc::ForeMode}, {1, Acc::ForeMode}}));
}

void TestAccBatch::cumulativeDepositIsSetNotSent()
{
    const FactoryDirectory directory;
    // The cumulative deposit queues no command. It lists rows 3..5 and holds 1500 at 1000.00,
    // which is 100000 cents.
    AccBatch::Plan p = AccBatch::plan(selection(AccBatch::Mode::SetData, 3, 5, "9=1500"), 32, recordOf, directory);
    QVERIFY(!p.run.refused());
    QVERIFY(p.run.commands.isEmpty());
    QCOMPARE(p.cumulativeRows, (QList<int>{3, 4, 5}));
    QCOMPARE(p.cumulativeCents, 100000);
    QCOMPARE(AccBatch::cumulativeLogText(3, 5, p.cumulativeCents), QStringLiteral("批量设置帐号累计押金=>物理地址3~5为￥1000"));

    p = AccBatch::plan(selection(AccBatch::Mode::SetData, 3, 3, "9=12.5"), 32, recordOf, directory);
    // 12.5 is stored as 1250 cents. A non-number leaves the rows empty and adds a note instead.
    QCOMPARE(p.cumulativeCents, 1250);
    p = AccBatch::plan(selection(AccBatch::Mode::SetData, 3, 3, "9=abc"), 32, recordOf, directory);
    QVERIFY(p.cumulativeRows.isEmpty());
    QCOMPARE(p.notes, QStringList{"累计押金输入错误，未设置！"});
}

void TestAccBatch::boxesOfTheModes()
{
    using M = AccBatch::Mode;
    const QList<int> selectable = {1, 2, 4, 5, 6, 7, 9, 10};
    for (int place = 1; place <= AccBatch::BoxCount; ++place) {
        const int k = place - 1;
        // Box k sends sub-code k+1. Box 9 is selectable only when setting values, because it
        // cannot be read and has no PC value.
        QCOMPARE(AccBatch::box(k).subCode, place);
        QCOMPARE(AccBatch::box(k).selectable, selectable.contains(place));
        QCOMPARE(AccBatch::enabled(k, M::SetData), selectable.contains(place));
        QCOMPARE(AccBatch::enabled(k, M::Read), selectable.contains(place) && place != 9);
        QCOMPARE(AccBatch::enabled(k, M::PcData), selectable.contains(place) && place != 9);
    }
    QCOMPARE(QString::fromUtf16(AccBatch::box(10).caption), QStringLiteral("备用功能"));
    // Balance 0 uses sign flag 01, while one cent uses 00 with 01 cents.
    QCOMPARE(AccBatch::balanceValue(0), QStringLiteral("01*0000*00"));
    QCOMPARE(AccBatch::balanceValue(1), QStringLiteral("00*0000*01"));
}

// QTEST_GUILESS_MAIN runs the slots without a GUI application, since these tests build no widgets.
QTEST_GUILESS_MAIN(TestAccBatch)
#include "tst_params_accbatch.moc"
