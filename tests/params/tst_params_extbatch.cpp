// The extension batch: the plan a confirmed selection comes to (commands, marks, the PC's
// own cumulative deposits, refusals) as a table of cases, and a run against viva-sim in
// process, in which the marks give way to the exchange's answers and stay where it gave
// none.

#include "ExtensionBatchRig.h"
#include "FactoryDirectory.h"
#include "core/Database.h"
#include "operators/Operators.h"
#include "params/extensions/ExtBatch.h"
#include "params/extensions/ExtensionFamily.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

#include <array>

namespace {

using Records = std::array<ExtRecord, Ext::Records>;

// Returns the column whose name is "Cs" followed by the given short name, found by a linear scan
// over every column; an unknown name stops the whole test run through qFatal, so a mistyped column
// in a data row fails loudly instead of writing into a wrong field.
Ext::Column columnNamed(const QString &name)
{
    for (int c = 0; c < Ext::ColumnCount; ++c) {
        if (Ext::columnName(Ext::Column(c)) == QLatin1String("Cs") + name)
            return Ext::Column(c);
    }
    // qFatal does not return, which is why no return statement follows the loop.
    qFatal("no column %s", qPrintable(name));
}

// Drops the first two characters of a column name, undoing the "Cs" prefix that columnNamed adds,
// so "CsGradeA" gives "GradeA" for the mark summaries.
QString columnShortName(int column)
{
    return Ext::columnName(Ext::Column(column)).mid(2);
}

// "GradeA:0-7 Pass:0-7": the marks by column, in order, as runs of consecutive rows.
QString markSummary(const QList<BatchMark> &marks)
{
    QStringList parts;
    // i jumps to one past the end of each run, so every mark lands in exactly one part; marks
    // (GradeA,0), (GradeA,1), (Pass,0) give "GradeA:0-1 Pass:0-0".
    for (int i = 0; i < marks.size();) {
        int j = i;
        // A run breaks on a change of column or a gap in rows, so one column marked on rows 0 and
        // 2 but not 1 gives two parts, "Code:0-0 Code:2-2".
        while (j + 1 < marks.size() && marks.at(j + 1).column == marks.at(i).column
               && marks.at(j + 1).row == marks.at(j).row + 1)
            ++j;
        parts.append(QStringLiteral("%1:%2-%3").arg(columnShortName(marks.at(i).column)).arg(marks.at(i).row).arg(marks.at(j).row));
        i = j + 1;
    }
    // No marks give an empty string, which is what rows with an empty marks column expect.
    return parts.join(QLatin1Char(' '));
}

// Reads the value the database holds for a column of InsideExt on one physical row, so a test can
// check the table apart from the model.
QString stored(const QString &column, int physical)
{
    return FamilyRig::stored(QStringLiteral("InsideExt"), column, physical);
}

} // namespace

// Checks the pure planning of a batch against a table of cases, then runs batches through
// ExtensionBatchRig against the simulated exchange to see marks, stored values, log rows and the
// link's frames.
class TestParamsExtBatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void boxes();
    void plan_data();
    void plan();
    void marksGiveWayToAnswers();
    void readRunAgainstTheExchange();
    void cumulativeDepositIsThePcsOwn();
    void cumulativeDepositNeverWithoutItsLogRow();
    void batchBalancesAreNoDeposits();
    void confirmationNeedsTheLinkAndNoRun();

private:
    // Each plan case copies this array and applies its own overrides, so cases never see one
    // another's changes.
    Records m_base; // the records of a new database
};

// Loads a model of 120 extensions from a fresh rig and keeps a copy of every record as the
// baseline for the plan cases.
void TestParamsExtBatch::initTestCase()
{
    FamilyRig rig;
    QVERIFY(rig.isReady());
    ExtensionModel model;
    QVERIFY(model.load(120));
    for (int p = 0; p < Ext::Records; ++p)
        m_base[size_t(p)] = model.record(p);
}

void TestParamsExtBatch::boxes()
{
    // Batch code k + 1, except box 0 (0), box 50 (1) and box 51 (51): each code once.
    QSet<int> codes;
    // For each box, the batch code, the box's own code and the reverse lookup must agree, so code
    // and box map one to one.
    for (int k = 0; k < ExtBatch::BoxCount; ++k) {
        const int code = ExtBatch::batchCode(k);
        QCOMPARE(ExtBatch::box(k).code, code);
        QCOMPARE(ExtBatch::boxOfCode(code), k);
        codes.insert(code);
        // Exactly the boxes with codes 29, 32, 35, 40 and 44 must be unselectable; any other code
        // must be selectable.
        const bool selectable = !QList<int>{29, 32, 35, 40, 44}.contains(code);
        QCOMPARE(ExtBatch::box(k).selectable, selectable);
    }
    // 52 distinct codes prove that no two boxes share a code.
    QCOMPARE(codes.size(), 52);
    QCOMPARE(ExtBatch::batchCode(0), 0);
    QCOMPARE(ExtBatch::batchCode(1), 2);
    QCOMPARE(ExtBatch::batchCode(49), 50);
    QCOMPARE(ExtBatch::batchCode(50), 1);
    QCOMPARE(ExtBatch::batchCode(51), 51);
    // Read and write fields can differ from the code: code 46 reads and writes field 45, code 39
    // reads field 19, code 45 has no read (-1) and code 19 reads field 19 but has no write.
    QCOMPARE(ExtBatch::readField(46), 45);
    QCOMPARE(ExtBatch::readField(39), 19);
    QCOMPARE(ExtBatch::readField(45), -1);
    QCOMPARE(ExtBatch::readField(19), 19);
    QCOMPARE(ExtBatch::writeField(19), -1);
    QCOMPARE(ExtBatch::writeField(46), 45);
    QCOMPARE(QString::fromUtf16(ExtBatch::box(ExtBatch::WakeTimeBox).caption), QStringLiteral("叫醒时间"));
    QCOMPARE(QString::fromUtf16(ExtBatch::box(ExtBatch::WakeCountBox).caption), QStringLiteral("叫醒次数"));
    QCOMPARE(QString::fromUtf16(ExtBatch::box(ExtBatch::CumulativeBox).caption), QStringLiteral("累计押金"));
    // Box 0's selector offers "9000" and takes at most 7 characters.
    QCOMPARE(ExtBatch::selectorInfo(ExtBatch::box(0).selector).offered, QStringLiteral("9000"));
    QCOMPARE(ExtBatch::selectorInfo(ExtBatch::box(0).selector).maxLength, 7);
}

// One row per case: mode (0 read, 1 PC data, 2 set data, as the comments below group them),
// physical range, ticks, record overrides and the expected commands, marks, refusal and cumulative
// deposit.
void TestParamsExtBatch::plan_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // Ticked boxes by caption: "等级A", "等级A=2" (the item chosen), "分机弹编:8001" (the text).
    QTest::addColumn<QStringList>("ticks");
    // Stored values that differ from a new database: "5:GradeA=3".
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QString>("refusal"); // message + "|" + caption (+ "|focus")
    QTest::addColumn<QString>("cumulative"); // "first-last=cents", empty when none

    // Builds one write command per physical row as "22*field*PPPP*value", PPPP being the row in
    // four uppercase hex digits; eight("03", 0, 2, "07") gives rows 0000, 0001 and 0002.
    auto eight = [](const QString &field, int first, int last, const QString &value) {
        QStringList out;
        for (int p = first; p <= last; ++p)
            out.append(QStringLiteral("22*%1*%2*%3").arg(field, QStringLiteral("%1").arg(p, 4, 16, QLatin1Char('0')).toUpper(), value));
        return out;
    };

    // The worked cases of the extension batch.
    QTest::newRow("0-7 PC data, grade A and password")
        << 1 << 0 << 7 << QStringList{"等级A", "密码"} << QStringList{"3:GradeA=2", "5:Pass=1234"}
        << QStringList(eight("03", 0, 2, "07") + QStringList{"22*03*0003*02"} + eight("03", 4, 7, "07")
                       + eight("17", 0, 4, "FFFF") + QStringList{"22*17*0005*1234"} + eight("17", 6, 7, "FFFF"))
        << "GradeA:0-7 Pass:0-7" << QString() << QString();
    // A read is one command per field for the whole range, "20" + field + first + last in hex:
    // 0-119 gives 0000 and 0077.
    QTest::newRow("0-119 read balance") << 0 << 0 << 119 << QStringList{"押金余额"} << QStringList()
                                        << QStringList{"204500000077"} << "Fore:0-119" << QString() << QString();
    // The wake-up time box reads two fields, 18 and 19, and marks both columns.
    QTest::newRow("read wake-up time reads 18 and 19") << 0 << 0 << 119 << QStringList{"叫醒时间"} << QStringList()
                                                       << QStringList{"201800000077", "201900000077"}
                                                       << "WakeTime:0-119 WakeType:0-119" << QString() << QString();
    // Ticking only the wake-up count still reads the time fields; range 2-3 gives 0002 and 0003.
    QTest::newRow("read wake-up count ticks the time too") << 0 << 2 << 3 << QStringList{"叫醒次数"} << QStringList()
                                                           << QStringList{"201800020003", "201900020003"}
                                                           << "WakeTime:2-3 WakeType:2-3" << QString() << QString();
    // The flexible number rises by one per row, 8001, 8002, 8003, each padded with FFFF.
    QTest::newRow("flexible numbers 8001 over 3-5")
        << 2 << 3 << 5 << QStringList{"分机弹编:8001"} << QStringList()
        << QStringList{"22*00*0003*8001FFFF", "22*00*0004*8002FFFF", "22*00*0005*8003FFFF"} << "Code:3-5" << QString()
        << QString();
    // The invalid time 2530 drops the wake-up write alone; the other boxes still go, chosen items
    // 2 and 7 going out as 03 and 08.
    QTest::newRow("wake-up 2530 queues nothing, other fields go")
        << 2 << 0 << 1 << QStringList{"等级A=2", "叫醒时间:2530", "叫醒次数:1", "密码等级=7"} << QStringList()
        << QStringList{"22*03*0000*03", "22*03*0001*03", "22*16*0000*08", "22*16*0001*08"} << "GradeA:0-1 PassGrade:0-1"
        << QString() << QString();
    // Hot line text 0 is sent as B000 on every row of 4-6.
    QTest::newRow("hot line 0 is the outside line") << 2 << 4 << 6 << QStringList{"热线方式:0"} << QStringList()
                                                    << eight("22", 4, 6, "B000") << "HotType:4-6" << QString() << QString();
    // 1500 is held to 1000 and kept as 100000 cents over all 120 rows, with no command and no
    // mark.
    QTest::newRow("cumulative deposit 1500 stores 1000, sends nothing")
        << 2 << 0 << 119 << QStringList{"累计押金:1500"} << QStringList() << QStringList() << QString() << QString()
        << "0-119=100000";
    // A first row above the last is refused, with the caption "Kelvan" and the focus on the last
    // field.
    QTest::newRow("10 to 5") << 1 << 10 << 5 << QStringList{"等级A"} << QStringList() << QStringList() << QString()
                             << "起始和结束物理地址输入错误！|Kelvan|focus" << QString();

    // Reads.
    QTest::newRow("read transfer mode reads 19") << 0 << 0 << 0 << QStringList{"转接方式"} << QStringList()
                                                 << QStringList{"201900000000"} << "TransBack:0-0" << QString() << QString();
    // Commands and marks follow box order, not tick order: the ticks list field 51 first, yet
    // fields 00, 01 and 51 go out in that order.
    QTest::newRow("read several, box order") << 0 << 8 << 15 << QStringList{"反极用户", "分机弹编", "抢答开关"} << QStringList()
                                             << QStringList{"20000008000F", "20010008000F", "20510008000F"}
                                             << "Code:8-15 CallRob:8-15 ExtPoleSwitch:8-15" << QString() << QString();

    // Refusals and what does not count.
    QTest::newRow("nothing ticked") << 0 << 0 << 7 << QStringList() << QStringList() << QStringList() << QString()
                                    << "没有选择要操作的项目！|OK" << QString();
    // Ticks on unselectable boxes count as nothing ticked.
    QTest::newRow("only boxes that are not selectable") << 1 << 0 << 7 << QStringList{"外线保留", "押金等级"} << QStringList()
                                                        << QStringList() << QString() << "没有选择要操作的项目！|OK"
                                                        << QString();
    // The cumulative deposit box has no read, so in mode 0 it leaves nothing ticked.
    QTest::newRow("cumulative deposit is no read") << 0 << 0 << 7 << QStringList{"累计押金:5"} << QStringList()
                                                   << QStringList() << QString() << "没有选择要操作的项目！|OK" << QString();
    // Row 120 lies past the 120 extensions, numbered 0-119.
    QTest::newRow("last beyond the extensions") << 0 << 0 << 120 << QStringList{"等级A"} << QStringList() << QStringList()
                                                << QString() << "起始和结束物理地址输入错误！|Kelvan|focus" << QString();
    QTest::newRow("first negative") << 0 << -1 << 3 << QStringList{"等级A"} << QStringList() << QStringList() << QString()
                                    << "起始和结束物理地址输入错误！|Kelvan|focus" << QString();

    // PC data (mode 1): values from the records, fallbacks, values that do not fit.
    QTest::newRow("PC flexible number of 9 digits cannot be composed")
        << 1 << 0 << 2 << QStringList{"分机弹编"} << QStringList{"1:Code=123456789", "2:Code="}
        << QStringList{"22*00*0000*8001FFFF", "22*00*0002*FFFFFFFF"} << "Code:0-0 Code:2-2" << QString() << QString();
    // An unreadable grade B "x" falls back to 05; row 0 keeps the default 07.
    QTest::newRow("PC grade with fallback 05") << 1 << 0 << 1 << QStringList{"等级B"} << QStringList{"1:GradeB=x"}
                                               << QStringList{"22*04*0000*07", "22*04*0001*05"} << "GradeB:0-1"
                                               << QString() << QString();
    // A balance goes out as sign, whole part and cents in hex: 100.5 as 00*0064*32, -5.25 as
    // 01*0005*19, "x" as zeros; 70000 yields no command and no mark.
    QTest::newRow("PC balances") << 1 << 0 << 3 << QStringList{"押金余额"}
                                 << QStringList{"0:Fore=100.5", "1:Fore=-5.25", "2:Fore=x", "3:Fore=70000"}
                                 << QStringList{"22*45*0000*00*0064*32", "22*45*0001*01*0005*19", "22*45*0002*00*0000*00"}
                                 << "Fore:0-2" << QString() << QString();
    // The call limit record splits into eight two-character items, each sent with its index 00-07
    // before the row, so "000A1E00..." gives 00, 0A, 1E, then 00.
    QTest::newRow("PC call limits, eight per extension")
        << 1 << 5 << 5 << QStringList{"通话限时"} << QStringList{"5:CallLimit=000A1E0000000000"}
        << QStringList{"22*14*000005*00", "22*14*010005*0A", "22*14*020005*1E", "22*14*030005*00", "22*14*040005*00",
                       "22*14*050005*00", "22*14*060005*00", "22*14*070005*00"}
        << "CallLimit:5-5" << QString() << QString();
    // Row 0 sends its time 071E and type 03 as 07*1E*03, row 1 the default FF*FF*FF, and row 2,
    // with type "x", nothing.
    QTest::newRow("PC wake-up") << 1 << 0 << 2 << QStringList{"叫醒次数"}
                                << QStringList{"0:WakeTime=071E", "0:WakeType=03", "2:WakeTime=0800", "2:WakeType=x"}
                                << QStringList{"22*18*0000*07*1E*03", "22*18*0001*FF*FF*FF"} << "WakeTime:0-1" << QString()
                                << QString();
    // Targets go out as stored when whole (A005, C000); B2 becomes B001 and an empty target FFFF.
    QTest::newRow("PC targets") << 1 << 0 << 3 << QStringList{"遇忙转移"}
                                << QStringList{"0:BusyCall=A005", "1:BusyCall=B2", "2:BusyCall=", "3:BusyCall=C000"}
                                << QStringList{"22*23*0000*A005", "22*23*0001*B001", "22*23*0002*FFFF", "22*23*0003*C000"}
                                << "BusyCall:0-3" << QString() << QString();
    // The stored values do not map one to one: CreType 1 is sent as 00 and its default as FF, Fee
    // 0 as 00 after the default 01.
    QTest::newRow("PC switches and booleans")
        << 1 << 0 << 1 << QStringList{"来显开关", "押金方式", "分机计费开关", "反极用户"}
        << QStringList{"1:ShowCall=1", "1:CreType=1", "1:Fee=0", "1:ExtPoleSwitch=1"}
        << QStringList{"22*07*0000*00", "22*07*0001*01", "22*43*0000*FF", "22*43*0001*00", "22*47*0000*01", "22*47*0001*00",
                       "22*51*0000*00", "22*51*0001*01"}
        << "ShowCall:0-1 CreType:0-1 Fee:0-1 ExtPoleSwitch:0-1" << QString() << QString();
    // In mode 1 the cumulative deposit box neither sends nor stores anything.
    QTest::newRow("PC cumulative deposit sends and stores nothing")
        << 1 << 0 << 3 << QStringList{"累计押金"} << QStringList() << QStringList() << QString() << QString() << QString();

    // Set data (mode 2).
    QTest::newRow("flexible numbers beyond seven digits queue nothing")
        << 2 << 0 << 1 << QStringList{"分机弹编:9999999", "等级A"} << QStringList() << QStringList{"22*03*0000*01", "22*03*0001*01"}
        << "GradeA:0-1" << QString() << QString();
    // "-5" is not a whole flexible number: nothing is queued and nothing is refused.
    QTest::newRow("flexible number not a whole number") << 2 << 0 << 1 << QStringList{"分机弹编:-5"} << QStringList()
                                                        << QStringList() << QString() << QString() << QString();
    // Time 2030 and count 1 give 14*1E*01, since 20 is 0x14 and 30 is 0x1E.
    QTest::newRow("wake-up set") << 2 << 7 << 7 << QStringList{"叫醒时间:2030", "叫醒次数:1"} << QStringList()
                                 << QStringList{"22*18*0007*14*1E*01"} << "WakeTime:7-7" << QString() << QString();
    QTest::newRow("wake-up count empty clears") << 2 << 7 << 7 << QStringList{"叫醒时间:2030", "叫醒次数:"} << QStringList()
                                                << QStringList{"22*18*0007*FF*FF*FF"} << "WakeTime:7-7" << QString() << QString();
    QTest::newRow("wake-up negative count stops") << 2 << 7 << 7 << QStringList{"叫醒时间:2030", "叫醒次数:-5"}
                                                  << QStringList() << QStringList() << QString() << QString() << QString();
    // The directory resolves extension 8005 to A004; 9999 resolves to no one and queues nothing.
    QTest::newRow("forwarding to an extension") << 2 << 0 << 1 << QStringList{"离位转移:8005"} << QStringList()
                                                << QStringList{"22*24*0000*A004", "22*24*0001*A004"} << "LeaveCall:0-1"
                                                << QString() << QString();
    QTest::newRow("forwarding to nobody") << 2 << 0 << 1 << QStringList{"离位转移:9999"} << QStringList() << QStringList()
                                          << QString() << QString() << QString();
    QTest::newRow("forwarding cleared") << 2 << 0 << 0 << QStringList{"久呼转移:"} << QStringList()
                                        << QStringList{"22*25*0000*FF*FF"} << "LongCall:0-0" << QString() << QString();
    // 1500 is held to 999, 0x03E7, with zero cents; -1500 is held to -999 with sign 01.
    QTest::newRow("balance held within 999") << 2 << 0 << 2 << QStringList{"押金余额:1500"} << QStringList()
                                             << eight("45", 0, 2, "00*03E7*00") << "Fore:0-2" << QString() << QString();
    QTest::newRow("negative balance held within -999") << 2 << 0 << 0 << QStringList{"押金余额:-1500"} << QStringList()
                                                       << QStringList{"22*45*0000*01*03E7*00"} << "Fore:0-0" << QString()
                                                       << QString();
    // 12.345 goes out as 12 (0x0C) and 35 cents (0x23).
    QTest::newRow("balance in whole cents") << 2 << 0 << 0 << QStringList{"押金余额:12.345"} << QStringList()
                                            << QStringList{"22*45*0000*00*000C*23"} << "Fore:0-0" << QString() << QString();
    QTest::newRow("balance not a number") << 2 << 0 << 0 << QStringList{"押金余额:1.2.3"} << QStringList() << QStringList()
                                          << QString() << QString() << QString();
    // A fee keeps two characters, so 125 goes out as 12 (0x0C); a negative fee goes out as 00.
    QTest::newRow("fees: two characters, whole numbers only")
        << 2 << 0 << 0 << QStringList{"月租费:125", "来电显示费:-5"} << QStringList()
        << QStringList{"22*41*0000*0C", "22*42*0000*00"} << "Rent:0-0 ShowIdFee:0-0" << QString() << QString();
    // Five boxes over row 9 give twelve commands, eight of them call limits, and an unchosen
    // password writes FFFF.
    QTest::newRow("lists: attribute, deposit mode, transfer, call limits, password")
        << 2 << 9 << 9 << QStringList{"分机属性=4", "密码", "押金方式=1", "转接方式=1", "通话限时"} << QStringList()
        << QStringList{"22*05*0009*04", "22*14*000009*00", "22*14*010009*00", "22*14*020009*00", "22*14*030009*00",
                       "22*14*040009*00", "22*14*050009*00", "22*14*060009*00", "22*14*070009*00", "22*17*0009*FFFF",
                       "22*19*0009*01", "22*43*0009*00"}
        << "Type:9-9 CallLimit:9-9 Pass:9-9 TransBack:9-9 CreType:9-9" << QString() << QString();
    // -2000.5 is held to -1000, kept as -100000 cents on rows 3 and 4.
    QTest::newRow("cumulative deposit held within -1000") << 2 << 3 << 4 << QStringList{"累计押金:-2000.5"} << QStringList()
                                                          << QStringList() << QString() << QString() << "3-4=-100000";
}

void TestParamsExtBatch::plan()
{
    QFETCH(int, mode);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QStringList, ticks);
    QFETCH(QStringList, records);
    QFETCH(QStringList, commands);
    QFETCH(QString, marks);
    QFETCH(QString, refusal);
    QFETCH(QString, cumulative);

    // Applies overrides of the form "row:Column=value" to a copy of the baseline records.
    Records r = m_base;
    for (const QString &spec : records) {
        const int p = spec.section(QLatin1Char(':'), 0, 0).toInt();
        const QString assignment = spec.section(QLatin1Char(':'), 1);
        r[size_t(p)][columnNamed(assignment.section(QLatin1Char('='), 0, 0))] = assignment.section(QLatin1Char('='), 1);
    }
    ExtBatch::Selection s;
    s.mode = ExtBatch::Mode(mode);
    s.first = first;
    s.last = last;
    for (const QString &tick : ticks) {
        // The caption is the text before the first ':' or '='; the chosen item follows '=' and the
        // text follows ':'.
        const QString caption = tick.section(QRegularExpression(QStringLiteral("[:=]")), 0, 0);
        int box = -1;
        // Every box is compared; an unknown caption leaves box at -1 and fails the case.
        for (int k = 0; k < ExtBatch::BoxCount; ++k) {
            if (QString::fromUtf16(ExtBatch::box(k).caption) == caption)
                box = k;
        }
        QVERIFY2(box >= 0, qPrintable(caption));
        ExtBatch::Entry &e = s.boxes[size_t(box)];
        e.ticked = true;
        if (tick.contains(QLatin1Char('=')))
            e.choice = tick.section(QLatin1Char('='), 1).toInt();
        if (tick.contains(QLatin1Char(':')))
            e.text = tick.section(QLatin1Char(':'), 1);
    }
    FactoryDirectory directory;
    // plan sees 120 extensions and reads records through the lambda, so the overrides in r reach
    // it without touching the database.
    const ExtBatch::Plan p =
        ExtBatch::plan(s, 120, [&r](int physical) -> const ExtRecord & { return r[size_t(physical)]; }, directory);

    // A refused plan must carry no commands, marks or cumulative rows at all.
    if (!refusal.isEmpty()) {
        QVERIFY(p.run.refused());
        QCOMPARE(p.run.message, refusal.section(QLatin1Char('|'), 0, 0));
        QCOMPARE(p.run.caption, refusal.section(QLatin1Char('|'), 1, 1));
        QCOMPARE(p.run.focusLast, refusal.endsWith(QLatin1String("|focus")));
        QVERIFY(p.run.commands.isEmpty() && p.run.marks.isEmpty() && p.cumulativeRows.isEmpty());
        return;
    }
    QVERIFY(!p.run.refused());
    // reads() must hold exactly for mode 0.
    QCOMPARE(p.run.reads(), mode == 0);
    QCOMPARE(p.run.commands, commands);
    QCOMPARE(markSummary(p.run.marks), marks);
    QString cumulativeText;
    if (!p.cumulativeRows.isEmpty())
        cumulativeText = QStringLiteral("%1-%2=%3").arg(p.cumulativeRows.first()).arg(p.cumulativeRows.last()).arg(p.cumulativeCents);
    QCOMPARE(cumulativeText, cumulative);
    // The cumulative rows must be contiguous, first through last with no gap.
    if (!p.cumulativeRows.isEmpty())
        QCOMPARE(p.cumulativeRows.size(), p.cumulativeRows.last() - p.cumulativeRows.first() + 1);
}

// A mode 2 batch over 0-3 in the simulated exchange, checking that each answer replaces its mark
// and that unanswered cells keep theirs.
void TestParamsExtBatch::marksGiveWayToAnswers()
{
    // A writing run of two fields over 0-3; the exchange does not answer field 04.
    ExtensionBatchRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    ExtensionFamily &family = rig.family;
    ExtensionModel *m = family.model();
    rig.exchange().faults().add(vivasim::ProtocolFault::noAnswer(0x22, 4));

    ExtBatch::Selection s;
    s.mode = ExtBatch::Mode::SetData;
    s.first = 0;
    s.last = 3;
    // The entry is {ticked, choice, text}; choices 2 and 5 are meant to store grades 3 and 6.
    s.boxes[size_t(ExtBatch::boxOfCode(3))] = {true, 2, QString()}; // grade A 3
    s.boxes[size_t(ExtBatch::boxOfCode(4))] = {true, 5, QString()}; // grade B 6
    const BatchPlan plan = family.runBatch(s);
    // Two fields over four rows give eight commands and eight Sent marks; a marked cell shows "→"
    // and is not ticked.
    QCOMPARE(plan.commands.size(), 8);
    QCOMPARE(rig.session.state(), BatchState::ExtensionsWriting);
    QCOMPARE(m->markCount(ExtensionModel::Mark::Sent), 8);
    for (int p = 0; p <= 3; ++p) {
        QCOMPARE(m->shownText(p, QStringLiteral("GradeA")), QStringLiteral("→"));
        QCOMPARE(m->data(m->cell(p, QStringLiteral("GradeA")), ExtensionModel::TickRole).toBool(), false);
    }

    // After each answer table, record and grid agree and the mark is gone.
    for (int p = 0; p <= 3; ++p) {
        // Each step lets one answer table arrive; record, table and grid must then agree before
        // the next row is checked.
        rig.step();
        QCOMPARE(stored(QStringLiteral("CsGradeA"), p), QStringLiteral("3"));
        QCOMPARE(m->record(p)[Ext::GradeA], QStringLiteral("3"));
        QCOMPARE(m->shownText(p, QStringLiteral("GradeA")), QStringLiteral("3"));
        QCOMPARE(m->mark(p, Ext::GradeA), ExtensionModel::Mark::None);
        if (p < 3)
            QCOMPARE(m->shownText(p + 1, QStringLiteral("GradeA")), QStringLiteral("→"));
    }
    QCOMPARE(rig.runToEnd(), 4);
    // The exchange took grade B but never said so: the copies keep the old value, the
    // marks stay.
    QCOMPARE(rig.exchange().extensions().value(2, 4), QStringLiteral("06"));
    for (int p = 0; p <= 3; ++p) {
        QCOMPARE(m->shownText(p, QStringLiteral("GradeB")), QStringLiteral("→"));
        QCOMPARE(m->record(p)[Ext::GradeB], QStringLiteral("7"));
        QCOMPARE(stored(QStringLiteral("CsGradeB"), p), QStringLiteral("7"));
    }
    // The four grade B marks are the only Sent marks left.
    QCOMPARE(m->markCount(ExtensionModel::Mark::Sent), 4);
    // The exchange's call records and reports come back after the run.
    QVERIFY(rig.exchange().isHeld());
    rig.link.rxTimerEvent91();
    rig.settle();
    QVERIFY(!rig.exchange().isHeld());
    QVERIFY(rig.exchange().liveOn());
}

// Mode 0 over 0-15 where one answer leaves rows out and one read is never echoed, so the run hangs
// until the operator stops it.
void TestParamsExtBatch::readRunAgainstTheExchange()
{
    // Mode 0 over 0-15 for the balance and the wake-up; the exchange leaves out the
    // wake-up items of 12-13 and never echoes the read of field 19.
    ExtensionBatchRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    ExtensionFamily &family = rig.family;
    ExtensionModel *m = family.model();
    rig.exchange().faults().add(vivasim::ProtocolFault::missingItems(0x20, 18, 12, 13));
    rig.exchange().faults().add(vivasim::ProtocolFault::noEcho(0x20, 19));

    ExtBatch::Selection s;
    s.mode = ExtBatch::Mode::Read;
    s.first = 0;
    s.last = 15;
    s.boxes[size_t(ExtBatch::boxOfCode(46))].ticked = true;
    s.boxes[size_t(ExtBatch::WakeTimeBox)].ticked = true;
    const BatchPlan plan = family.runBatch(s);
    // The balance box reads field 45, so the commands follow box order and put the wake-up fields
    // first.
    QCOMPARE(plan.commands, (QStringList{"20180000000F", "20190000000F", "20450000000F"}));
    QCOMPARE(rig.session.state(), BatchState::ExtensionsReading);
    // Three fields over sixteen rows give 48 Read marks.
    QCOMPARE(m->markCount(ExtensionModel::Mark::Read), 48);
    // The link sends the two frames that open a run before the first command.
    QCOMPARE(rig.link.takeSent(), (QStringList{"CC0600", "CC911000", "CC20180000000F"}));
    QVERIFY(rig.exchange().isHeld()); // call records wait during the run

    rig.settle();
    // The wake-up answer arrived except for 12-13, whose marks stay; the read of 19 hangs.
    QCOMPARE(m->record(12)[Ext::WakeTime], QStringLiteral("FFFF"));
    QCOMPARE(m->mark(12, Ext::WakeTime), ExtensionModel::Mark::Read);
    QCOMPARE(m->mark(11, Ext::WakeTime), ExtensionModel::Mark::None);
    // The read of field 19 was sent but never echoed, so it stays at the head of the queue.
    QCOMPARE(rig.session.queue(), (QStringList{"20190000000F", "20450000000F"}));
    // A hundred steps with no echo leave the session flagged as waiting on an answer yet still
    // running.
    for (int i = 0; i < 100; ++i)
        rig.step();
    QVERIFY(rig.session.noAnswer());
    QVERIFY(rig.session.isRunning());

    // The operator closes the window: stop.
    rig.prompter.answer(true);
    QVERIFY(rig.session.confirmStop());
    QVERIFY(rig.link.sent().contains(QStringLiteral("CC0400")));
    QCOMPARE(m->mark(0, Ext::Fore), ExtensionModel::Mark::Read); // never read
}

void TestParamsExtBatch::cumulativeDepositIsThePcsOwn()
{
    ExtensionBatchRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    ExtensionFamily &family = rig.family;
    const int logs = FamilyRig::logRows();

    ExtBatch::Selection s;
    s.mode = ExtBatch::Mode::SetData;
    s.first = 2;
    s.last = 4;
    // A mode 2 cumulative deposit of 1500 over 2-4, held to 1000 as in the plan table.
    s.boxes[size_t(ExtBatch::CumulativeBox)] = {true, 0, QStringLiteral("1500")};
    family.runBatch(s);
    for (int p = 2; p <= 4; ++p) {
        QCOMPARE(family.model()->record(p)[Ext::IniFore], QStringLiteral("1000"));
        QCOMPARE(stored(QStringLiteral("CsIniFore"), p), QStringLiteral("1000"));
        // The grid shows the stored 1000 with two decimals; row 5, outside the range, keeps 0.
        QCOMPARE(family.model()->shownText(p, QStringLiteral("IniFore")), QStringLiteral("1000.00"));
    }
    QCOMPARE(family.model()->record(5)[Ext::IniFore], QStringLiteral("0"));
    // The whole range adds exactly one log row.
    QCOMPARE(FamilyRig::logRows(), logs + 1);
    // Nothing goes to the exchange but the frame of the run, which ends on its first tick.
    QCOMPARE(rig.link.takeSent(), (QStringList{"CC0600", "CC911000"}));
    QCOMPARE(rig.runToEnd(), 1);
    QCOMPARE(rig.link.takeSent(), QStringList{});
}

// The cumulative deposit is stored only together with its log row: a failing insert into Log must
// leave table and grid untouched.
void TestParamsExtBatch::cumulativeDepositNeverWithoutItsLogRow()
{
    ExtensionBatchRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    ExtensionFamily &family = rig.family;
    const int logs = FamilyRig::logRows();

    // The log cannot take the batch's row: no figure of the range is kept, in the table or
    // the grid.
    QSqlQuery q(Db::switchDb());
    // The trigger makes every insert into Log abort, which stands for a log that cannot take the
    // row.
    QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Log BEGIN SELECT RAISE(ABORT, 'log full'); END")));
    ExtBatch::Selection s;
    s.mode = ExtBatch::Mode::SetData;
    s.first = 2;
    s.last = 4;
    s.boxes[size_t(ExtBatch::CumulativeBox)] = {true, 0, QStringLiteral("1500")};
    family.runBatch(s);
    for (int p = 2; p <= 4; ++p) {
        QCOMPARE(stored(QStringLiteral("CsIniFore"), p), QStringLiteral("0"));
        QCOMPARE(family.model()->record(p)[Ext::IniFore], QStringLiteral("0"));
    }
    QCOMPARE(FamilyRig::logRows(), logs);
    // Dropping the trigger restores the log for the tests that follow.
    QVERIFY(q.exec(QStringLiteral("DROP TRIGGER refuse")));
    // The frames of the run are discarded; it still ends on its first tick.
    rig.link.takeSent();
    QCOMPARE(rig.runToEnd(), 1);
}

// A balance written by the batch must not be taken for a deposit, even when its answer arrives
// after the run has ended.
void TestParamsExtBatch::batchBalancesAreNoDeposits()
{
    // Mode 2 "押金余额" over 0-1: the answer to the last write arrives after the tick that
    // sent it has ended the run; it is still the batch's value, not a deposit.
    ExtensionBatchRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    ExtensionFamily &family = rig.family;
    const int logs = FamilyRig::logRows();

    ExtBatch::Selection s;
    s.mode = ExtBatch::Mode::SetData;
    s.first = 0;
    s.last = 1;
    s.boxes[size_t(ExtBatch::boxOfCode(46))] = {true, 0, QStringLiteral("50")};
    family.runBatch(s);
    rig.session.tick();
    rig.settle();
    // Each tick sends one command; the second sends the last one and ends the run before its
    // answer is in.
    rig.session.tick(); // sends the last command and ends the run
    QVERIFY(!rig.session.isRunning());
    rig.settle();
    for (int p = 0; p <= 1; ++p) {
        QCOMPARE(family.model()->record(p)[Ext::Fore], QStringLiteral("50"));
        QCOMPARE(family.model()->record(p)[Ext::IniFore], QStringLiteral("0"));
        QCOMPARE(family.model()->mark(p, Ext::Fore), ExtensionModel::Mark::None);
    }
    // No deposit is logged and IniFore stays 0 on both rows.
    QCOMPARE(FamilyRig::logRows(), logs);

    // A balance set later outside a batch is a deposit again.
    rig.link.receive(QStringLiteral("CC2245000100006400"));
    QCOMPARE(family.model()->record(1)[Ext::IniFore], QStringLiteral("50"));
}

// A batch opens only with the link up, no other run in progress and the operator's permission;
// during its own run the button only raises the window.
void TestParamsExtBatch::confirmationNeedsTheLinkAndNoRun()
{
    ExtensionBatchRig rig;
    QVERIFY(rig.isReady() && rig.loaded);
    ExtensionFamily &family = rig.family;
    QCOMPARE(family.openBatch(), ExtensionFamily::BatchOpening::Open);

    ExtBatch::Selection s;
    s.mode = ExtBatch::Mode::PcData;
    s.first = 0;
    s.last = 1;
    // Box 2 has code 3 (k + 1), the grade A box, and mode 1 takes its value from the records.
    s.boxes[2].ticked = true;
    family.runBatch(s);
    QCOMPARE(rig.session.state(), BatchState::ExtensionsWriting);
    // During the run the button only raises the window; another confirmation does nothing.
    QCOMPARE(family.openBatch(), ExtensionFamily::BatchOpening::Raise);
    const QStringList queue = rig.session.queue();
    // A second confirmation with a wider range must leave the queue as it was.
    s.last = 5;
    family.runBatch(s);
    QCOMPARE(rig.session.queue(), queue);
    rig.runToEnd();

    // Another family's run, the link down, the gate: nothing.
    rig.session.enqueue({QStringLiteral("400400000003")});
    QVERIFY(rig.session.start(BatchState::TrunksReading));
    QCOMPARE(family.openBatch(), ExtensionFamily::BatchOpening::Nothing);
    rig.session.stop();
    // With the link down, opening does nothing and runBatch plans no commands and marks no cell.
    rig.link.loseLink();
    QCOMPARE(family.openBatch(), ExtensionFamily::BatchOpening::Nothing);
    QVERIFY(family.runBatch(s).commands.isEmpty());
    QCOMPARE(family.model()->markCount(ExtensionModel::Mark::Sent), 0);
    rig.connectUp();
    // With no current operator, opening is refused with the permission message.
    OperatorSession::instance().setCurrent(-1);
    QCOMPARE(family.openBatch(), ExtensionFamily::BatchOpening::Nothing);
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("没有本功能的操作权限"));
}

QTEST_GUILESS_MAIN(TestParamsExtBatch)
#include "tst_params_extbatch.moc"
