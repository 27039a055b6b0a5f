// The grid set-up table: for each grid number its size, fixed columns, headers (with their
// line breaks) and row labels, the keyed grids' hidden and editable keys; numbers that name
// no grid do nothing. The families' models take their headers and labels from it.

#include "billing/discounts/ChargeLayout.h"
#include "billing/discounts/ChargeTableModel.h"
#include "core/GridSetup.h"
#include "params/accounts/AccFields.h"
#include "params/accounts/AccountModel.h"
#include "params/extensions/ExtFields.h"
#include "params/extensions/ExtensionModel.h"
#include "params/night/NightModel.h"
#include "params/routing/RouteTableModel.h"
#include "params/routing/TrkAutoWayModel.h"
#include "params/trunks/TrkFields.h"
#include "params/trunks/TrunkModel.h"
#include "params/system/SysParaModel.h"

#include <QTest>

// Each slot checks one part of the GridSetup table, and the data slots feed their rows in through
// QFETCH. The first slots check the table alone: sizes, fixed columns, header text, row labels and
// hidden keys. The last three build the real models and compare their headers, sizes and labels
// with the table.
class TestParamsGridSetup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fixedGrids_data();
    void fixedGrids();
    void keyedGrids_data();
    void keyedGrids();
    void otherNumbersDoNothing_data();
    void otherNumbersDoNothing();
    void stackedHeaders_data();
    void stackedHeaders();
    void extensionHeaders_data();
    void extensionHeaders();
    void modelsTakeTheTable();
    void trunkAndRoutingModelsTakeTheTable();
    void accountModelTakesTheTable();
};

// The header and label columns hold "key=text" strings, and an empty text after '=' means the
// lookup must return an empty string. The row counts include the header row 0, so GridRouter's 257
// rows are 256 data rows. The labels show two numberings: GridAutoTime, GridCre, GridRouter and
// GridTrkRoute label grid row r as r-1 (for example "12,0=11"), while GridAutoWay labels it as r
// ("32,0=32").
void TestParamsGridSetup::fixedGrids_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("fixed");
    // The number before '=' is a column index. section(u'=', 1) returns everything after the first
    // '=', so a header text that contains '=' would still compare whole.
    QTest::addColumn<QStringList>("headers"); // "column=text"
    // The part before '=' is split again on ',' to give the grid row and the column.
    QTest::addColumn<QStringList>("labels");  // "row,column=text"
    QTest::newRow("1 GridSys") << 1 << "GridSys" << 51 << 4 << 2
                               << QStringList{"0=", "1=系统参数", "2=设置", "3=参数说明"} << QStringList{"1,0=", "5,1="};
    // Row 13 lies past the last row (0..12) and row 0 is the header row; column 2 holds no labels.
    // All three cases ("13,1=", "0,1=", "3,2=") must give an empty label.
    QTest::newRow("2 GridAutoTime") << 2 << "GridAutoTime" << 13 << 5 << 2
                                    << QStringList{"1=夜服时段", "2=进入夜服时间", "3=退出夜服时间", "4=说明"}
                                    << QStringList{"1,0=0", "12,0=11", "1,1=1", "6,1=6", "7,1=周六", "9,1=周六",
                                                   "10,1=周日", "12,1=周日", "13,1=", "0,1=", "3,2="};
    QTest::newRow("3 GridPabxTime") << 3 << "GridPabxTime" << 13 << 16 << 2
                                    << QStringList{"1=折价时段", "2=时段类型", "3=开始时间", "4=结束时间", "5=国际折价1",
                                                   "9=移动折价1", "14=移动折价2", "15=说明"}
                                    << QStringList{"7,1=周六", "10,1=周日", "4,0=3"};
    // "33,0=" asks for a row past the 33 rows (0..32), so the label must be empty; "1,1=" checks
    // that column 1 carries no label.
    QTest::newRow("4 GridCre") << 4 << "GridCre" << 33 << 13 << 1
                               << QStringList{"0=序号", "1=最低押金", "2=立即挂断", "3=第1押金", "4=升级", "5=降级",
                                              "9=第3押金", "12=说明"}
                               << QStringList{"1,0=0", "32,0=31", "33,0=", "1,1="};
    QTest::newRow("8 GridRouter") << 8 << "GridRouter" << 257 << 4 << 1
                                  << QStringList{"0=物理号", "1=虚拟号码", "2=中继", "3=说明"}
                                  << QStringList{"1,0=0", "256,0=255"};
    QTest::newRow("9 GridAutoWay") << 9 << "GridAutoWay" << 33 << 3 << 1
                                   << QStringList{"0=序号", "1=局向号码", "2=局向字头"} << QStringList{"1,0=1", "32,0=32"};
    QTest::newRow("48 GridTrkRoute") << 48 << "GridTrkRoute" << 33 << 5 << 1
                                     << QStringList{"0=物理号", "1=智能路由字头", "2=加发字头", "3=指定中继组", "4=说明"}
                                     << QStringList{"1,0=0", "32,0=31"};
}

// A fixed grid must exist, carry the expected name, not be keyed, and report the same row count
// whatever record count is passed.
void TestParamsGridSetup::fixedGrids()
{
    QFETCH(int, number);
    QFETCH(QString, name);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, fixed);
    QFETCH(QStringList, headers);
    QFETCH(QStringList, labels);
    // If layout() returned null, the QVERIFY on the next line would end the test before any
    // dereference.
    const GridSetup::Layout *l = GridSetup::layout(number);
    QVERIFY(l);
    QCOMPARE(l->name, name);
    QVERIFY(!l->isKeyed());
    QCOMPARE(l->rows, rows);
    QCOMPARE(GridSetup::rowCount(number, 0), rows);
    QCOMPARE(GridSetup::rowCount(number, 500), rows); // the counts size only the keyed grids
    QCOMPARE(l->columnCount(), columns);
    QCOMPARE(l->fixedColumns, fixed);
    for (const QString &h : headers)
        QCOMPARE(l->header(h.section(u'=', 0, 0).toInt()), h.section(u'=', 1));
    for (const QString &label : labels) {
        const QString at = label.section(u'=', 0, 0);
        QCOMPARE(l->rowLabel(at.section(u',', 0, 0).toInt(), at.section(u',', 1).toInt()), label.section(u'=', 1));
    }
}

// Here count is the number of records handed to rowCount, and rows is the expected result. A
// positive count gives count+1 (16 gives 17, 512 gives 513, 12 gives 13). A zero or negative count
// gives the grid's own default: 121 for GridExt (both 0 and -3), 513 for GridAcc and 16 for
// GridTrkEx.
void TestParamsGridSetup::keyedGrids_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QStringList>("shown");
    // Header texts carry their own '\n' line breaks, some one per character. Both "AddIp" and
    // "addIP" must return the same text.
    QTest::addColumn<QStringList>("headers"); // "key=text"
    QTest::newRow("22 GridExt, 16") << 22 << "GridExt" << 16 << 17
                                    << QStringList{"Subst", "InsideSave", "InGrade", "UniGroup", "AgentGroup", "SayInfo",
                                                   "CreGrade", "CustId"}
                                    << QStringList{"Phy", "Code", "Info", "Type", "CallLimit", "Fore", "ExtPoleSwitch"}
                                    << QStringList{"Code=弹性\n编码", "Type=分机属性", "CallLimit=通\n话\n限\n时",
                                                   "ABGradeIn=启\n用\nAB\n等\n级", "GradeLand=本\n地\n网\n/\n郊\n县",
                                                   "LongCall=久叫不应\n转    移", "WakeTime=叫醒时间", "Phy=物\n理\n号"};
    // With empty key and header lists, these rows check only the sizing and the common checks in
    // keyedGrids.
    QTest::newRow("22 GridExt, 0") << 22 << "GridExt" << 0 << 121 << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("22 GridExt, -3") << 22 << "GridExt" << -3 << 121 << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("32 GridAcc, 512") << 32 << "GridAcc" << 512 << 513
                                     << QStringList{"Dept", "LevelB", "Loc", "Spe", "TRT", "Dur", "Rent", "CustId"}
                                     << QStringList{"Index", "OnOff", "Info", "LevelA", "Roam", "Keep", "Pass", "ForeMode",
                                                    "IniFore", "Fore"}
                                     << QStringList{"Index=帐号", "OnOff=开\n关", "Keep=维持时间\n(秒)", "LevelB=等\n级\nB"};
    QTest::newRow("32 GridAcc, 0") << 32 << "GridAcc" << 0 << 513 << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("42 GridTrkEx, 12") << 42 << "GridTrkEx" << 12 << 13 << QStringList{"Brd"}
                                      << QStringList{"Index", "Info", "TrkGroupCall", "EqptCall"}
                                      << QStringList{"Info=中继\n信息", "TrkBusyCall=直拨遇忙\n/误拨", "AddIp=(IP)加发号码",
                                                     "addIP=(IP)加发号码", "EqptCall=是否\n等位拨号", "OutNumber=局\n号"};
    QTest::newRow("42 GridTrkEx, 0") << 42 << "GridTrkEx" << 0 << 16 << QStringList{} << QStringList{} << QStringList{};
}

// Every keyed grid is expected to have exactly one fixed column and "Info" as its editable key.
// dataRows must always be rowCount minus the header row.
void TestParamsGridSetup::keyedGrids()
{
    QFETCH(int, number);
    QFETCH(QString, name);
    QFETCH(int, count);
    QFETCH(int, rows);
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, headers);
    const GridSetup::Layout *l = GridSetup::layout(number);
    QVERIFY(l);
    QCOMPARE(l->name, name);
    QVERIFY(l->isKeyed());
    QCOMPARE(l->fixedColumns, 1);
    QCOMPARE(l->editableKey, QStringLiteral("Info"));
    QCOMPARE(GridSetup::rowCount(number, count), rows);
    QCOMPARE(GridSetup::dataRows(number, count), rows - 1);
    // A hidden key is checked only with isHidden; the test does not require it to have a column.
    for (const QString &key : hidden)
        QVERIFY2(l->isHidden(key), qPrintable(key));
    // A shown key must both map to a column (columnOfKey returns -1 or less for a missing key) and
    // not be hidden.
    for (const QString &key : shown) {
        QVERIFY2(l->columnOfKey(key) >= 0, qPrintable(key));
        QVERIFY2(!l->isHidden(key), qPrintable(key));
    }
    for (const QString &h : headers)
        QCOMPARE(l->header(h.section(u'=', 0, 0)), h.section(u'=', 1));
    // A key the grid does not list must give an empty header rather than fail.
    QCOMPARE(l->header(QStringLiteral("NoSuchKey")), QString());
    // GridExt numbers its first data row from 0, while the other keyed grids start at 1.
    QCOMPARE(l->rowLabel(1, 0), number == 22 ? QStringLiteral("0") : QStringLiteral("1"));
}

void TestParamsGridSetup::otherNumbersDoNothing_data()
{
    QTest::addColumn<int>("number");
    // addRow names each row by its number. The list mixes zero, a negative value and positive
    // numbers that fall between grid numbers.
    for (int n : {0, 5, 10, 21, 45, 49, -1})
        QTest::addRow("%d", n) << n;
}

void TestParamsGridSetup::otherNumbersDoNothing()
{
    QFETCH(int, number);
    // For a number with no grid, layout() returns null and rowCount returns 0, even when 10
    // records are passed.
    QVERIFY(!GridSetup::layout(number));
    QCOMPARE(GridSetup::rowCount(number, 10), 0);
}

// stacked() puts each character on its own line, but a run of Latin letters stays on one line
// ("AB"). A slash gets a line of its own, and an empty text stays empty.
void TestParamsGridSetup::stackedHeaders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stacked");
    QTest::newRow("Chinese") << "通话限时" << "通\n话\n限\n时";
    QTest::newRow("AB together") << "启用AB等级" << "启\n用\nAB\n等\n级";
    QTest::newRow("letter at the end") << "等级A" << "等\n级\nA";
    QTest::newRow("slash") << "强插/强拆等级" << "强\n插\n/\n强\n拆\n等\n级";
    QTest::newRow("empty") << "" << "";
}

void TestParamsGridSetup::stackedHeaders()
{
    QFETCH(QString, text);
    QFETCH(QString, stacked);
    QCOMPARE(GridSetup::stacked(text), stacked);
}

// Every column of GridExt has its header in the table; the table lists no key the grid lacks.
void TestParamsGridSetup::extensionHeaders_data()
{
    // One row for each ExtGrid column, named by the column's key, so a failure names the key that
    // lacks a header.
    QTest::addColumn<int>("column");
    for (int c = 0; c < ExtGrid::columnCount(); ++c)
        QTest::addRow("%s", ExtGrid::column(c).key) << c;
}

// For each column, the table must give a non-empty header. ExtensionModel must show that text
// under the display role and return the raw key under GridSetup::KeyRole. The column counts of the
// table and the grid must match.
void TestParamsGridSetup::extensionHeaders()
{
    QFETCH(int, column);
    const GridSetup::Layout *l = GridSetup::layout(GridSetup::Ext);
    const QString key = QLatin1String(ExtGrid::column(column).key);
    QVERIFY(!l->header(key).isEmpty());
    ExtensionModel model;
    QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), l->header(key));
    QCOMPARE(model.headerData(column, Qt::Horizontal, GridSetup::KeyRole).toString(), key);
    QCOMPARE(l->columnCount(), ExtGrid::columnCount());
}

// In each model, model row r stands for grid row r+1, because the table also counts its header
// row.
void TestParamsGridSetup::modelsTakeTheTable()
{
    const GridSetup::Layout *sys = GridSetup::layout(GridSetup::Sys);
    SysParaModel sysModel;
    QCOMPARE(sysModel.columnCount(), sys->columnCount());
    for (int c = 0; c < sys->columnCount(); ++c)
        QCOMPARE(sysModel.headerData(c, Qt::Horizontal).toString(), sys->header(c));

    const GridSetup::Layout *night = GridSetup::layout(GridSetup::AutoTime);
    NightModel nightModel;
    // As a worked case, NightModel row 6 is grid row 7, labelled "周六" in fixedGrids, and model row
    // 11 is grid row 12, whose period label is "11".
    QCOMPARE(nightModel.rowCount() + 1, night->rows);
    QCOMPARE(nightModel.columnCount(), night->columnCount());
    QCOMPARE(nightModel.headerData(2, Qt::Horizontal).toString(), QStringLiteral("进入夜服时间"));
    QCOMPARE(nightModel.data(nightModel.index(6, NightModel::LabelColumn)).toString(), QStringLiteral("周六"));
    QCOMPARE(nightModel.data(nightModel.index(11, NightModel::LabelColumn)).toString(), QStringLiteral("周日"));
    QCOMPARE(nightModel.data(nightModel.index(11, NightModel::PeriodColumn)).toString(), QStringLiteral("11"));

    // The same checks run for both charge layouts. Each layout names its grid number, and the grid
    // must exist. FixedRole must be true exactly for the columns below fixedColumns.
    for (const ChargeLayout::Layout *layout : {&ChargeLayout::periods(), &ChargeLayout::grades()}) {
        const GridSetup::Layout *grid = GridSetup::layout(layout->grid);
        QVERIFY(grid);
        ChargeTableModel model(*layout);
        QCOMPARE(model.rowCount() + 1, grid->rows);
        QCOMPARE(model.columnCount(), grid->columnCount());
        for (int c = 0; c < grid->columnCount(); ++c) {
            QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), grid->header(c));
            QCOMPARE(model.data(model.index(0, c), ChargeTableModel::FixedRole).toBool(), c < grid->fixedColumns);
        }
        QCOMPARE(model.shownText(0, 0), QStringLiteral("0"));
    }
    ChargeTableModel periods(ChargeLayout::periods());
    QCOMPARE(periods.shownText(7, 1), QStringLiteral("周六"));
    QCOMPARE(periods.shownText(9, 1), QStringLiteral("周日"));
    // caption() for column 5 must match header 5 of GridPabxTime in fixedGrids.
    QCOMPARE(ChargeLayout::caption(ChargeLayout::periods(), 5), QStringLiteral("国际折价1"));
    ChargeTableModel grades(ChargeLayout::grades());
    // Model row 31 is grid row 32 of GridCre, which fixedGrids expects to be labelled "31".
    QCOMPARE(grades.shownText(31, 0), QStringLiteral("31"));

    ExtensionModel ext;
    // The column is found by its key rather than a fixed index, so the check holds wherever
    // CallLimit sits.
    const int callLimit = ExtGrid::columnOfKey(QStringLiteral("CallLimit"));
    QCOMPARE(ext.headerData(callLimit, Qt::Horizontal).toString(), QStringLiteral("通\n话\n限\n时"));
    // Model row 7 is grid row 8. GridExt numbers rows from 0, so the label is "7".
    QCOMPARE(ext.data(ext.index(7, 0)).toString(), QStringLiteral("7"));
}

// TrunkModel may have more columns than the table lists. Each column's KeyRole must match
// TrkGrid's key. Because listed must finally equal the table's column count, every key the table
// lists must appear among the model's columns.
void TestParamsGridSetup::trunkAndRoutingModelsTakeTheTable()
{
    const GridSetup::Layout *trk = GridSetup::layout(GridSetup::TrkEx);
    TrunkModel trunks;
    int listed = 0;
    for (int c = 0; c < trunks.columnCount(); ++c) {
        const QString key = trunks.headerData(c, Qt::Horizontal, GridSetup::KeyRole).toString();
        QCOMPARE(key, QLatin1String(TrkGrid::column(c).key));
        const QString header = trunks.headerData(c, Qt::Horizontal).toString();
        if (trk->columnOfKey(key) >= 0) {
            QCOMPARE(header, trk->header(key));
            ++listed;
        } else {
            // A column the set-up does not list keeps the family's own title.
            QVERIFY(!header.isEmpty());
        }
    }
    QCOMPARE(listed, trk->columnCount());
    QCOMPARE(trunks.headerData(TrkGrid::columnOfKey(QStringLiteral("Info")), Qt::Horizontal).toString(),
             QStringLiteral("中继\n信息"));

    TrkAutoWayModel directions;
    const GridSetup::Layout *way = GridSetup::layout(GridSetup::AutoWay);
    // The directions model labels row 0 as "1" and row 31 as "32", which is GridAutoWay's
    // numbering from 1.
    QCOMPARE(directions.rowCount() + 1, way->rows);
    QCOMPARE(directions.columnCount(), way->columnCount());
    for (int c = 0; c < way->columnCount(); ++c)
        QCOMPARE(directions.headerData(c, Qt::Horizontal).toString(), way->header(c));
    QCOMPARE(directions.data(directions.index(0, 0)).toString(), QStringLiteral("1"));
    QCOMPARE(directions.data(directions.index(31, 0)).toString(), QStringLiteral("32"));

    // Each route layout is paired with its grid number. The first and last rows are labelled 0 and
    // rowCount-1; for example, Router's 257 grid rows give 256 model rows, and the last one is
    // labelled "255".
    for (const auto &[routeLayout, number] : {std::pair{RouteTableLayout::router(), int(GridSetup::Router)},
                                             std::pair{RouteTableLayout::trkRouter(), int(GridSetup::TrkRoute)}}) {
        const GridSetup::Layout *grid = GridSetup::layout(number);
        RouteTableModel model(routeLayout);
        QCOMPARE(model.rowCount() + 1, grid->rows);
        QCOMPARE(model.columnCount(), grid->columnCount());
        for (int c = 0; c < grid->columnCount(); ++c)
            QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), grid->header(c));
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("0"));
        QCOMPARE(model.data(model.index(model.rowCount() - 1, 0)).toString(), QString::number(model.rowCount() - 1));
    }
    // The trunk groups (45) have no set-up: their titles stay the family's.
    RouteTableModel groups(RouteTableLayout::trkGroup());
    QCOMPARE(groups.headerData(0, Qt::Horizontal).toString(), QStringLiteral("组号"));
}

// Every AccountModel column key must come from AccGrid::keyOf, be listed in GridAcc and show that
// grid's header text.
void TestParamsGridSetup::accountModelTakesTheTable()
{
    const GridSetup::Layout *acc = GridSetup::layout(GridSetup::Acc);
    AccountModel accounts;
    QCOMPARE(accounts.columnCount(), acc->columnCount());
    for (int c = 0; c < accounts.columnCount(); ++c) {
        const QString key = accounts.headerData(c, Qt::Horizontal, GridSetup::KeyRole).toString();
        QCOMPARE(key, AccGrid::keyOf(c));
        QVERIFY(acc->columnOfKey(key) >= 0);
        QCOMPARE(accounts.headerData(c, Qt::Horizontal).toString(), acc->header(key));
    }
    QCOMPARE(accounts.headerData(AccGrid::columnOfKey(QStringLiteral("LevelB")), Qt::Horizontal).toString(),
             QStringLiteral("等\n级\nB"));
    // Vertical section 4 shows "5" because accounts are numbered from 1, which matches GridAcc's
    // rowLabel(1, 0) of "1".
    QCOMPARE(accounts.headerData(4, Qt::Vertical).toString(), QStringLiteral("5"));
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, so no GUI application object is
// created.
QTEST_GUILESS_MAIN(TestParamsGridSetup)
#include "tst_params_gridsetup.moc"
