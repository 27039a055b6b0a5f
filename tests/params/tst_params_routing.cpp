// The routing tables: trunk groups ("44"/"45"), smart routes ("47"/"48"), virtual routes
// ("55") and direction prefixes ("56") kept in step in their tables, arrays and grids; the
// operator's edits of the three grids and the direction-prefix buttons, which only send
// commands; and the trunk-group batch's plan.

#include "FamilyRig.h"
#include "core/Database.h"
#include "operators/Operators.h"
#include "params/routing/RoutingFamily.h"
#include "params/routing/TrkGroupBatch.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

// Builds a run of n 'F' characters, the padding that fills empty or unused field positions in wire
// lines and commands; F(8) gives "FFFFFFFF" and F(0) an empty string.
QString F(int n)
{
    return QString(n, QLatin1Char('F'));
}

// Runs one statement on the switch database and reports only success, so callers wrap it in
// QVERIFY and a failed seed or trigger stops the test at once.
bool execSql(const QString &sql)
{
    QSqlQuery q(Db::switchDb());
    return q.exec(sql);
}

// Every value of the four tables as "<key>=<value>", keyed "g<group>.<column>",
// "s<route>.<column>", "v<route>.<column>" and "d<entry>"; a value whose table, memory and
// grid disagree is listed as a disagreement instead.
struct Snapshot
{
    // Holds the memory value of each cell, not the table or grid text, so changes() compares what
    // the model holds.
    QMap<QString, QString> values;
    // One line per cell whose three views differ; the tests compare this list with an empty one,
    // so any entry fails the test.
    QStringList disagreements;
};

// A table's rows by CsIndex, each with its columns in the order asked.
QMap<int, QStringList> tableRows(const QString &table, const QStringList &columns)
{
    // If the query fails the map stays empty, and every cell later reads "<no row>" and is
    // reported as a disagreement rather than ending the test. Value c + 1 skips CsIndex, which is
    // column 0 of the SELECT. A repeated CsIndex keeps the last row read.
    QMap<int, QStringList> rows;
    QSqlQuery q(Db::switchDb());
    if (!q.exec(QStringLiteral("SELECT CsIndex, %1 FROM %2").arg(columns.join(u','), table)))
        return rows;
    while (q.next()) {
        QStringList values;
        for (int c = 0; c < columns.size(); ++c)
            values.append(q.value(c + 1).toString());
        rows.insert(q.value(0).toInt(), values);
    }
    return rows;
}

// Checks every cell of one route model three ways: the trimmed table text must equal the memory
// value, and the grid text, read one column to the right of the field, must equal the memory value
// after layout.shownText, or the memory value itself when no shownText is set. For example, prefix
// "g", row 2 and column OutType give the key "g2.OutType".
void addTable(Snapshot &s, const QString &prefix, const RouteTableModel &model)
{
    const RouteTableLayout &layout = model.layout();
    QStringList columns;
    for (const RouteTableLayout::Field &f : layout.fields)
        columns.append(f.column);
    const QMap<int, QStringList> rows = tableRows(layout.table, columns);
    for (int r = 0; r < model.count(); ++r) {
        for (int f = 0; f < layout.fields.size(); ++f) {
            const QString key = prefix + QString::number(r) + u'.' + layout.fields.at(f).column;
            // Trimming lets the single blank a clear-all stores match an empty memory value.
            const QString table = rows.contains(r) ? rows.value(r).at(f).trimmed() : QStringLiteral("<no row>");
            const QString memory = model.value(r, f);
            const QString grid = model.data(model.index(r, f + 1)).toString();
            const QString shown = layout.shownText ? layout.shownText(f, memory) : memory;
            // A mismatch is only recorded; the memory value is still stored below so changes()
            // still sees the cell.
            if (table != memory || grid != shown)
                s.disagreements.append(QStringLiteral("%1: table %2 memory %3 grid %4").arg(key, table, memory, grid));
            s.values.insert(key, memory);
        }
    }
}

// Snapshots the three route models through addTable, then handles the directions on their own,
// because TrkAutoWayModel keeps one text per entry that RoutingCodec::showDirection splits into
// the route and prefix columns of the grid.
Snapshot snapshot(const RoutingFamily &family)
{
    Snapshot s;
    addTable(s, QStringLiteral("g"), *family.groups());
    addTable(s, QStringLiteral("s"), *family.smartRoutes());
    addTable(s, QStringLiteral("v"), *family.virtualRoutes());
    const TrkAutoWayModel &d = *family.directions();
    const QMap<int, QStringList> rows = tableRows(QStringLiteral("TrkAutoWay"), {QStringLiteral("CsTrkAutoWayStr")});
    // Walks all DirectionCount entries whatever the table holds, so a missing TrkAutoWay row shows
    // up as "<no row>".
    for (int e = 0; e < RoutingCodec::DirectionCount; ++e) {
        const QString key = QStringLiteral("d%1").arg(e);
        const QString table = rows.contains(e) ? rows.value(e).at(0).trimmed() : QStringLiteral("<no row>");
        const RoutingCodec::DirectionShown shown = RoutingCodec::showDirection(d.text(e));
        const QString route = d.data(d.index(e, TrkAutoWayModel::RouteColumn)).toString();
        const QString prefix = d.data(d.index(e, TrkAutoWayModel::PrefixColumn)).toString();
        // While an entry carries a mark, its grid shows the mark (such as "→" or the pending text)
        // instead of route and prefix, so only table against memory is checked then.
        if (table != d.text(e) || (d.markOf(e).isEmpty() && (route != shown.route || prefix != shown.prefix)))
            s.disagreements.append(QStringLiteral("%1: table %2 memory %3 grid %4/%5").arg(key, table, d.text(e), route, prefix));
        s.values.insert(key, d.text(e));
    }
    return s;
}

// The values that differ between two snapshots, as "key=value" of the second, sorted.
QStringList changes(const Snapshot &before, const Snapshot &after)
{
    // Only keys of the second snapshot are checked. A key missing from the first reads as an empty
    // string, so a new empty value is not reported. Example: g1.AddIP going from "" to "17951"
    // gives "g1.AddIP=17951". The output is sorted so it can be compared with sortedList.
    QStringList out;
    for (auto it = after.values.constBegin(); it != after.values.constEnd(); ++it) {
        if (before.values.value(it.key()) != it.value())
            out.append(it.key() + u'=' + it.value());
    }
    out.sort();
    return out;
}

// Turns an expected comma list into the same sorted form changes() returns; SkipEmptyParts makes
// "" an empty list, which means nothing may change.
QStringList sortedList(const QString &text)
{
    QStringList list = text.split(u',', Qt::SkipEmptyParts);
    list.sort();
    return list;
}

} // namespace

// Qt Test runs init before and cleanup after every test function and every data row, so each row
// starts from a freshly seeded database and a newly loaded family.
class TestParamsRouting : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void decode_data();
    void decode();
    void clearAllDirections();
    void failedUpdateChangesNothing();
    void load();
    void edit_data();
    void edit();
    void prompts();
    void gatesAndLink();
    void directionButtons();
    void replaceAfterClearAll();
    void groupBatchPlan_data();
    void groupBatchPlan();

private:
    // Owns the link, prompter, ledger and database that the family is handed by pointer, so it
    // must outlive m_family.
    std::unique_ptr<FamilyRig> m_rig;
    std::unique_ptr<RoutingFamily> m_family;
};

// The seeding runs before load() so that the loaded memory, tables and grids already agree on the
// seeded values before any test compares them.
void TestParamsRouting::init()
{
    m_rig = std::make_unique<FamilyRig>();
    QVERIFY(m_rig->isReady());
    // Values the messages below change or must leave alone.
    QVERIFY(execSql(QStringLiteral("UPDATE TrkAutoWay SET CsTrkAutoWayStr = '030755' WHERE CsIndex = 3")));
    // Entry 5 keeps "011234" for the whole test: the prompts test expects it as the dialog's
    // initial text and the replace button must send it back.
    QVERIFY(execSql(QStringLiteral("UPDATE TrkAutoWay SET CsTrkAutoWayStr = '011234' WHERE CsIndex = 5")));
    // Virtual route 5 gets trunk 3 so a refused write of its trunk can be seen to leave it alone.
    QVERIFY(execSql(QStringLiteral("UPDATE Router SET RouterTrk = '3' WHERE CsIndex = 5")));
    QVERIFY(execSql(QStringLiteral("UPDATE TrkRouter SET RouterNumber = '99' WHERE CsIndex IN (1, 2, 3)")));
    QVERIFY(execSql(QStringLiteral("UPDATE TrkRouter SET TrkGroup = '3' WHERE CsIndex = 4")));
    // Group 2's outgoing method 5 is what the batch plan sends for group 2 when it takes values
    // from memory ("45*07*0002*5F").
    QVERIFY(execSql(QStringLiteral("UPDATE TrkGroup SET OutType = '5' WHERE CsIndex = 2")));
    m_family = std::make_unique<RoutingFamily>();
    QVERIFY(m_family->load());
    // The sink lets the family send through the link, and the handlers let receive() pass answers
    // to it; without them edits would send nothing and answers would change nothing.
    m_family->setCommandSink(&m_rig->link);
    m_family->registerHandlers(m_rig->link);
    m_family->setLedger(&m_rig->ledger);
}

void TestParamsRouting::cleanup()
{
    // The family goes first because it holds raw pointers to the rig's link and ledger.
    m_family.reset();
    m_rig.reset();
}

// Each row feeds one or more lines to the link; expected is the comma list of keys that must
// change, and an empty one means the line is rejected and nothing changes. As in the first row,
// "CC5602010571FF" sets entry 2 to "010571" and the trailing F padding is dropped.
void TestParamsRouting::decode_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected");

    QTest::newRow("56: entry 2 set") << QStringList{"CC5602010571FF"} << "d2=010571";
    // An F in the third character empties the entry even though the characters after it are
    // digits.
    QTest::newRow("56: third character F empties the entry") << QStringList{"CC5603F1234567"} << "d3=";
    QTest::newRow("56: entry 31") << QStringList{"CC561F03123456"} << "d31=03123456";
    QTest::newRow("56: entry 32 is outside") << QStringList{"CC5620010571FF"} << "";
    QTest::newRow("56: cut short") << QStringList{"CC56020105"} << "";
    QTest::newRow("56: entry not hexadecimal") << QStringList{"CC560G010571FF"} << "";
    QTest::newRow("55: trunk FF empties") << QStringList{"CC55020005FF"} << "v5.RouterTrk=";
    QTest::newRow("55: trunk 0B shows 11") << QStringList{"CC550200050B"} << "v5.RouterTrk=11";
    // The virtual number field is sixteen characters, so "8001" plus twelve F is accepted while
    // the six-character field of the next row is rejected.
    QTest::newRow("55: virtual number") << QStringList{"CC55010003" + QStringLiteral("8001") + F(12)}
                                        << "v3.RouterNumber=8001";
    QTest::newRow("55: number cut short") << QStringList{"CC55010003" + QStringLiteral("8001FF")} << "";
    QTest::newRow("55: route 256 is outside") << QStringList{"CC550201000B"} << "";
    QTest::newRow("55: trunk not hexadecimal") << QStringList{"CC550200050X"} << "";
    QTest::newRow("45: equal-position dialling of group 1") << QStringList{"CC4509000101"} << "g1.CsEqptCall=1";
    QTest::newRow("45: office code") << QStringList{"CC450100095F"} << "g9.OutNumber=5";
    QTest::newRow("45: prefix method in eight digits") << QStringList{"CC4505000100000001"} << "g1.AddType=1";
    QTest::newRow("45: outgoing method F… is FF") << QStringList{"CC45070002F3"} << "g2.OutType=FF";
    QTest::newRow("45: number length 12") << QStringList{"CC450200000C"} << "g0.NumberLen=12";
    QTest::newRow("45: number length 255 does not fit") << QStringList{"CC45020000FF"} << "";
    QTest::newRow("45: group 12 is outside") << QStringList{"CC4501000C5F"} << "";
    QTest::newRow("45: sub-code 10 does not exist") << QStringList{"CC451000015F"} << "";
    // One "44" line covers several groups in a row; the office codes stop at the first empty
    // field, so only groups 0 and 1 change.
    QTest::newRow("44: office codes end at the empty field") << QStringList{"CC440100001F2F"}
                                                             << "g0.OutNumber=1,g1.OutNumber=2";
    QTest::newRow("44: prefix digits of four groups")
        << QStringList{"CC44040008" + QStringLiteral("17951FFF") + F(8) + QStringLiteral("12FFFFFF0571FFFF")}
        << "g10.AddIP=12,g11.AddIP=0571,g8.AddIP=17951";
    QTest::newRow("44: an item cut short is dropped") << QStringList{"CC44040000" + QStringLiteral("17951FFF1234")}
                                                      << "g0.AddIP=17951";
    // Items for groups past 11 are dropped while the in-range items of the same line still apply.
    QTest::newRow("44: groups past 11 are outside") << QStringList{"CC4409000A01010101"} << "g10.CsEqptCall=1,g11.CsEqptCall=1";
    QTest::newRow("47: groups of four routes") << QStringList{"CC470300000102FF0B"}
                                               << "s0.TrkGroup=1,s1.TrkGroup=2,s3.TrkGroup=11";
    QTest::newRow("47: a cut line leaves routes 1-3 alone") << QStringList{"CC47010000123412"} << "s0.RouterNumber=1234";
    QTest::newRow("47: added digits") << QStringList{"CC4702001C" + QStringLiteral("0571FFFF") + F(8) + F(8) + QStringLiteral("9FFFFFFF")}
                                      << "s28.AddNumber=0571,s31.AddNumber=9";
    QTest::newRow("48: prefix in eight") << QStringList{"CC48010005057188FF"} << "s5.RouterNumber=057188";
    QTest::newRow("48: group 255 empties") << QStringList{"CC48030004FF"} << "s4.TrkGroup=";
    QTest::newRow("48: route 32 is outside") << QStringList{"CC480300200B"} << "";
}

// Besides the exact changed keys, every cell must still agree before and after, and a received
// line must never make the family send anything back.
void TestParamsRouting::decode()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    const Snapshot before = snapshot(*m_family);
    QCOMPARE(before.disagreements, QStringList());
    m_rig->link.receive(lines);
    const Snapshot after = snapshot(*m_family);
    QCOMPARE(after.disagreements, QStringList());
    QCOMPARE(changes(before, after), sortedList(expected));
    QCOMPARE(m_rig->link.sent(), QStringList()); // a message is never answered
}

// A clear-all line must empty all 32 entries in memory, store a single blank in each table row,
// and also drop pending marks, including the one entry 7 got from a command sent through the link.
void TestParamsRouting::clearAllDirections()
{
    QVERIFY(!m_family->directions()->text(3).isEmpty());
    // Entry 7 waits for a value sent; clearing everything answers it too.
    m_rig->link.sendCommand(RoutingCodec::directionCommand(7, QStringLiteral("01234567")));
    QCOMPARE(m_family->directions()->markOf(7), QStringLiteral("→"));
    // Empties the link's record of sent lines.
    m_rig->link.takeSent();
    m_rig->link.receive(QStringLiteral("CC56FF") + F(8));
    const Snapshot after = snapshot(*m_family);
    QCOMPARE(after.disagreements, QStringList());
    for (int e = 0; e < RoutingCodec::DirectionCount; ++e) {
        QCOMPARE(FamilyRig::stored(QStringLiteral("TrkAutoWay"), QStringLiteral("CsTrkAutoWayStr"), e), QStringLiteral(" "));
        QCOMPARE(m_family->directions()->text(e), QString());
        QCOMPARE(m_family->directions()->markOf(e), QString());
    }
}

// The SQLite triggers abort any update of the direction text and of the virtual trunk. When the
// table write fails, memory, grid and the pending mark of entry 3 must all stay as they were and
// no dataChanged may be emitted. The trigger covers only RouterTrk, so a write of RouterNumber to
// the same row must still succeed, which shows that each column is written separately.
void TestParamsRouting::failedUpdateChangesNothing()
{
    QVERIFY(execSql(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF CsTrkAutoWayStr ON TrkAutoWay "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    QVERIFY(execSql(QStringLiteral("CREATE TRIGGER refuse_trk BEFORE UPDATE OF RouterTrk ON Router "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // Gives entry 3 a pending mark so the test can check that a refused answer does not clear it.
    m_rig->link.sendCommand(RoutingCodec::directionCommand(3, QStringLiteral("01234567")));
    m_rig->link.takeSent();
    const Snapshot before = snapshot(*m_family);
    QSignalSpy directions(m_family->directions(), &QAbstractItemModel::dataChanged);
    QSignalSpy routes(m_family->virtualRoutes(), &QAbstractItemModel::dataChanged);
    // An entry update, a clear-all and a virtual trunk update, each of which hits a refused
    // column.
    m_rig->link.receive({QStringLiteral("CC5603010571FF"), QStringLiteral("CC56FF") + F(8),
                         QStringLiteral("CC550200050B")});
    const Snapshot after = snapshot(*m_family);
    QCOMPARE(changes(before, after), QStringList());
    QCOMPARE(after.disagreements, QStringList());
    QCOMPARE(m_family->directions()->markOf(3), QStringLiteral("→"));
    QVERIFY(directions.isEmpty());
    QVERIFY(routes.isEmpty());
    // Another column of the same row still goes through.
    m_rig->link.receive(QStringLiteral("CC55010005") + QStringLiteral("95555") + F(11));
    QCOMPARE(changes(before, snapshot(*m_family)), QStringList{"v5.RouterNumber=95555"});
}

// A second family built with load() reads only the tables, so values received by the first family
// must have been written there. The odd rows check that a blank reads as empty, that a text longer
// than eight characters keeps its first eight, that a non-numeric text leaves route and prefix
// empty, and that a deleted row reads as empty while a row keyed 300 does not stop the load.
void TestParamsRouting::load()
{
    // Received values are there again after a restart.
    m_rig->link.receive({QStringLiteral("CC5602010571FF"), QStringLiteral("CC550200050B"), QStringLiteral("CC4504000117951FFF")});
    // A clear-all blank, a text longer than eight, and a row keyed out of its order.
    QVERIFY(execSql(QStringLiteral("UPDATE TrkAutoWay SET CsTrkAutoWayStr = ' ' WHERE CsIndex = 3")));
    QVERIFY(execSql(QStringLiteral("UPDATE TrkAutoWay SET CsTrkAutoWayStr = '0312345678' WHERE CsIndex = 6")));
    QVERIFY(execSql(QStringLiteral("UPDATE TrkAutoWay SET CsTrkAutoWayStr = 'X1' WHERE CsIndex = 7")));
    QVERIFY(execSql(QStringLiteral("DELETE FROM Router WHERE CsIndex = 0")));
    QVERIFY(execSql(QStringLiteral("INSERT INTO Router (CsIndex, RouterNumber, RouterTrk) VALUES (300, '1', '2')")));

    RoutingFamily restarted;
    QVERIFY(restarted.load());
    const TrkAutoWayModel &d = *restarted.directions();
    QCOMPARE(d.text(2), QStringLiteral("010571"));
    // The text "010571" splits into route "01", shown as "1", and prefix "0571".
    QCOMPARE(d.data(d.index(2, TrkAutoWayModel::RouteColumn)).toString(), QStringLiteral("1"));
    QCOMPARE(d.data(d.index(2, TrkAutoWayModel::PrefixColumn)).toString(), QStringLiteral("0571"));
    // The number column shows the entry plus one: entry 2 shows "3".
    QCOMPARE(d.data(d.index(2, TrkAutoWayModel::NumberColumn)).toString(), QStringLiteral("3"));
    QCOMPARE(d.text(3), QString());
    QCOMPARE(d.text(6), QStringLiteral("03123456"));
    QCOMPARE(d.data(d.index(6, TrkAutoWayModel::PrefixColumn)).toString(), QStringLiteral("123456"));
    QCOMPARE(d.data(d.index(7, TrkAutoWayModel::RouteColumn)).toString(), QString()); // not a number: both empty
    QCOMPARE(d.data(d.index(7, TrkAutoWayModel::PrefixColumn)).toString(), QString());
    QCOMPARE(restarted.virtualRoutes()->value(5, RoutingCodec::VirtualTrunk), QStringLiteral("11"));
    QCOMPARE(restarted.virtualRoutes()->value(0, RoutingCodec::VirtualNumber), QString());
    QCOMPARE(restarted.groups()->value(1, RoutingCodec::AddIP), QStringLiteral("17951"));
    QCOMPARE(restarted.groups()->value(2, RoutingCodec::GroupInfo), QStringLiteral("中继组2"));
    QCOMPARE(restarted.smartRoutes()->columnTitle(1), QStringLiteral("智能路由字头"));
    QCOMPARE(restarted.virtualRoutes()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("中继"));
    QCOMPARE(d.headerData(2, Qt::Horizontal).toString(), QStringLiteral("局向字头"));
}

// Rows and columns are grid coordinates, where grid row 0 is the title row, so grid row r edits
// entry r - 1: "smart prefix" on row 5 answers as s4, and "direction 10571 on row 3" as d2. The
// sent column is the command before TestLink::wire turns it into a line, and an empty answered
// column skips the check of the answer.
void TestParamsRouting::edit_data()
{
    QTest::addColumn<QString>("grid"); // smart, virtual, direction
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("input"); // "<cancel>": the dialog is cancelled; "<none>": no dialog expected
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("answered"); // the changes once the exchange answers with the command

    const QString bad = QStringLiteral("输入错误，请重新输入！");
    // The input is trimmed, so " 0571 " is accepted and padded with F to eight characters.
    QTest::newRow("smart prefix") << "smart" << 5 << 1 << " 0571 " << "48*01*0004*0571FFFF" << "" << "s4.RouterNumber=0571";
    QTest::newRow("smart prefix rows 1-4 fixed") << "smart" << 3 << 1 << "<none>" << "" << "" << "";
    QTest::newRow("smart prefix nine digits") << "smart" << 5 << 1 << "123456789" << "" << "智能路由字头" + bad << "";
    QTest::newRow("smart prefix empty") << "smart" << 6 << 1 << "" << "" << "智能路由字头" + bad << "";
    QTest::newRow("smart added digits 1a") << "smart" << 1 << 2 << "1a" << "" << "加发字头" + bad << "";
    QTest::newRow("smart added digits, row 1") << "smart" << 1 << 2 << "17951" << "48*02*0000*17951FFF" << ""
                                               << "s0.AddNumber=17951";
    QTest::newRow("smart group 11") << "smart" << 2 << 3 << "11" << "48*03*0001*0B" << "" << "s1.TrkGroup=11";
    QTest::newRow("smart group empty") << "smart" << 5 << 3 << "" << "48*03*0004*FF" << "" << "s4.TrkGroup=";
    QTest::newRow("smart group 12") << "smart" << 2 << 3 << "12" << "" << "中继组等级输入错误，请重新输入！" << "";
    QTest::newRow("smart group -1") << "smart" << 2 << 3 << "-1" << "" << "中继组等级输入错误，请重新输入！" << "";
    QTest::newRow("smart description") << "smart" << 2 << 4 << "<none>" << "" << "" << "";
    QTest::newRow("smart cancelled") << "smart" << 5 << 1 << "<cancel>" << "" << "" << "";
    QTest::newRow("virtual 8001 on row 1") << "virtual" << 1 << 1 << "8001" << "55*01*0000*8001FFFFFFFFFFFF" << ""
                                           << "v0.RouterNumber=8001";
    QTest::newRow("virtual 17 digits") << "virtual" << 1 << 1 << "12345678901234567" << "" << "虚拟号码" + bad << "";
    QTest::newRow("virtual number +12") << "virtual" << 1 << 1 << "+12" << "" << "虚拟号码" + bad << "";
    // Grid row 256 is route 255, the "00FF" of the command, and an empty number goes out as
    // sixteen F.
    QTest::newRow("virtual number empty") << "virtual" << 256 << 1 << "" << "55*01*00FF*" + F(16) << "" << "";
    QTest::newRow("virtual trunk 12") << "virtual" << 1 << 2 << "12" << "" << "中继号" + bad << "";
    QTest::newRow("virtual trunk empty on row 2") << "virtual" << 2 << 2 << "" << "55*02*0001*FF" << "" << "";
    QTest::newRow("virtual trunk text") << "virtual" << 6 << 2 << "abc" << "" << "中继号" + bad << "";
    QTest::newRow("virtual trunk 7") << "virtual" << 6 << 2 << "7" << "55*02*0005*07" << "" << "v5.RouterTrk=7";
    QTest::newRow("virtual description") << "virtual" << 6 << 3 << "<none>" << "" << "" << "";
    QTest::newRow("direction 10571 on row 3") << "direction" << 3 << 1 << "10571" << "56*02*010571FF" << ""
                                              << "d2=010571";
    // Direction input is the route digit followed by the prefix: "30755" becomes route "03" and
    // prefix "0755". Entry 3 was seeded with "030755", so its answer changes nothing, which is why
    // answered is empty.
    QTest::newRow("direction prefix column") << "direction" << 4 << 2 << "30755" << "56*03*030755FF" << "" << "";
    QTest::newRow("direction route 4") << "direction" << 3 << 1 << "4571" << "" << "局向路由字头" + bad << "";
    QTest::newRow("direction seven characters") << "direction" << 3 << 1 << "1234567" << "" << "局向路由字头" + bad << "";
    QTest::newRow("direction 1a") << "direction" << 3 << 2 << "1a" << "" << "局向路由字头" + bad << "";
    // An empty input sends eight F, and the answer empties entry 3.
    QTest::newRow("direction empty") << "direction" << 4 << 1 << "" << "56*03*FFFFFFFF" << "" << "d3=";
    // A route digit alone gives route "02" with the prefix part all F.
    QTest::newRow("direction route only") << "direction" << 1 << 1 << "2" << "56*00*02FFFFFF" << "" << "d0=02";
    QTest::newRow("direction number column") << "direction" << 3 << 0 << "<none>" << "" << "" << "";
}

void TestParamsRouting::edit()
{
    QFETCH(QString, grid);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, input);
    QFETCH(QString, sent);
    QFETCH(QString, message);
    QFETCH(QString, answered);

    ScriptedPrompter &prompter = m_rig->prompter;
    if (input == QLatin1String("<cancel>"))
        prompter.cancelInput();
    else if (input != QLatin1String("<none>"))
        prompter.type(input);
    const Snapshot before = snapshot(*m_family);

    if (grid == QLatin1String("smart"))
        m_family->GridTrkRouteDblClick(row, column);
    else if (grid == QLatin1String("virtual"))
        m_family->GridRouterDblClick(row, column);
    else
        m_family->GridAutoWayDblClick(row, column);

    QCOMPARE(prompter.unusedAnswers(), 0);
    const QList<ScriptedPrompter::Shown> shown = prompter.shown();
    QCOMPARE(shown.size(), (input == QLatin1String("<none>") ? 0 : 1) + (message.isEmpty() ? 0 : 1));
    if (!message.isEmpty()) {
        QCOMPARE(shown.last().text, message);
        QCOMPARE(shown.last().caption, QStringLiteral("Kelvan"));
        QCOMPARE(shown.last().icon, Prompter::Icon::Warning);
    }
    QCOMPARE(m_rig->link.sent(), sent.isEmpty() ? QStringList() : QStringList{TestLink::wire(sent)});
    // Nothing changes until the exchange answers.
    QCOMPARE(changes(before, snapshot(*m_family)), QStringList());
    if (!sent.isEmpty()) {
        m_rig->link.receive(TestLink::wire(sent));
        const Snapshot after = snapshot(*m_family);
        QCOMPARE(after.disagreements, QStringList());
        if (!answered.isEmpty())
            QCOMPARE(changes(before, after), sortedList(answered));
    }
}

// Dialogs start from what memory holds: after "48" sets smart route 4's group to hex 0A the dialog
// shows "10", and grid row 10 shows route 9's received number 95555. All four dialogs are
// cancelled, so nothing may be sent.
void TestParamsRouting::prompts()
{
    ScriptedPrompter &prompter = m_rig->prompter;
    m_rig->link.receive({QStringLiteral("CC48030004" "0A"), QStringLiteral("CC55010009" "95555") + F(11)});
    prompter.cancelInput();
    prompter.cancelInput();
    prompter.cancelInput();
    prompter.cancelInput();
    m_family->GridTrkRouteDblClick(5, 3);
    m_family->GridTrkRouteDblClick(6, 2);
    m_family->GridRouterDblClick(10, 1);
    m_family->GridAutoWayDblClick(6, 2);
    const QList<ScriptedPrompter::Shown> shown = prompter.shown();
    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown.at(0).text, QStringLiteral("请输入指定中继组"));
    QCOMPARE(shown.at(0).note, QStringLiteral("(0~11)"));
    QCOMPARE(shown.at(0).initial, QStringLiteral("10"));
    QCOMPARE(shown.at(1).text, QStringLiteral("请输入加发字头"));
    QCOMPARE(shown.at(1).note, QStringLiteral("(0~9数字)"));
    QCOMPARE(shown.at(2).text, QStringLiteral("请输入虚拟号码"));
    QCOMPARE(shown.at(2).note, QStringLiteral("(虚拟号码最大可以设置16位)"));
    QCOMPARE(shown.at(2).initial, QStringLiteral("95555"));
    QCOMPARE(shown.at(3).text, QStringLiteral("请输入局向字头号码"));
    QCOMPARE(shown.at(3).note, QStringLiteral("(格式：局向号+局向字头)"));
    // Entry 5 was seeded with "011234"; route "01" drops its leading zero in front of the prefix.
    QCOMPARE(shown.at(3).initial, QStringLiteral("11234")); // route 1 and prefix 1234 of entry 5
    QCOMPARE(m_rig->link.sent(), QStringList());
}

// Operator 2 lacks the rights, so each of the eight actions must show the no-right text once and
// send nothing; only the read button sends.
void TestParamsRouting::gatesAndLink()
{
    ScriptedPrompter &prompter = m_rig->prompter;
    const QString noRight = QStringLiteral("没有本功能的操作权限");

    // The front-desk operator holds none of 61, 64 and 69.
    OperatorSession::instance().setCurrent(2);
    m_family->GridTrkRouteDblClick(5, 1);
    m_family->ButtonRouteClick();
    m_family->GridRouterDblClick(1, 1);
    m_family->BintRouterClick();
    m_family->GridAutoWayDblClick(1, 1);
    m_family->Button7Click();
    m_family->Button8Click();
    m_family->ButtonDownGroupTrkClick();
    QCOMPARE(prompter.texts(), QStringList(8, noRight));
    // Reading the direction prefixes asks no right.
    m_family->Button6Click();
    QCOMPARE(m_rig->link.takeSent(), QStringList{"CC57FF"});
    prompter.clear();

    // The title row, and anything needing the link while it is down, do nothing.
    OperatorSession::instance().setCurrent(0);
    m_family->GridTrkRouteDblClick(0, 2);
    m_family->GridRouterDblClick(0, 1);
    m_family->GridAutoWayDblClick(0, 1);
    m_rig->link.loseLink();
    m_family->GridTrkRouteDblClick(5, 1);
    m_family->GridRouterDblClick(1, 1);
    m_family->BintRouterClick();
    m_family->GridAutoWayDblClick(1, 1);
    m_family->Button7Click();
    m_family->Button8Click();
    QCOMPARE(prompter.shown().size(), 0);
    QCOMPARE(m_rig->link.sent(), QStringList());
}

// The read button sends one read-all command and marks every entry as pending in both grid
// columns. Each "56" answer clears only its own entry's mark, so entry 3 clears while entry 4
// stays pending.
void TestParamsRouting::directionButtons()
{
    ScriptedPrompter &prompter = m_rig->prompter;
    const TrkAutoWayModel &d = *m_family->directions();
    auto cell = [&d](int entry, int column) { return d.data(d.index(entry, column)).toString(); };

    m_family->Button6Click();
    QCOMPARE(m_rig->link.takeSent(), QStringList{"CC57FF"});
    for (int e = 0; e < RoutingCodec::DirectionCount; ++e) {
        QCOMPARE(cell(e, TrkAutoWayModel::RouteColumn), QStringLiteral("待收"));
        QCOMPARE(cell(e, TrkAutoWayModel::PrefixColumn), QStringLiteral("待收"));
    }
    m_rig->link.receive(QStringLiteral("CC5603") + F(8));
    QCOMPARE(cell(3, TrkAutoWayModel::RouteColumn), QString());
    QCOMPARE(cell(4, TrkAutoWayModel::RouteColumn), QStringLiteral("待收"));

    // "全部清除": No sends nothing; Yes sends "56FFFF" and marks every row.
    prompter.answer(false);
    m_family->Button7Click();
    QCOMPARE(prompter.lastText(), QStringLiteral("确认要全部局向路由字头吗？"));
    QCOMPARE(prompter.shown().last().buttons, Prompter::Buttons::YesNo);
    QCOMPARE(prompter.shown().last().caption, QStringLiteral("Kelvan"));
    QCOMPARE(m_rig->link.sent(), QStringList());
    prompter.answer(true);
    m_family->Button7Click();
    QCOMPARE(m_rig->link.takeSent(), QStringList{"CC56FFFF"});
    // After Yes, rows show the "→" mark, but the texts stay until the exchange answers.
    QCOMPARE(cell(5, TrkAutoWayModel::PrefixColumn), QStringLiteral("→"));
    QCOMPARE(d.text(5), QStringLiteral("011234")); // until the exchange answers

    // "用电脑数据替换": every entry from memory, in order.
    prompter.answer(true);
    m_family->Button8Click();
    QCOMPARE(prompter.lastText(), QStringLiteral("确认要用电脑数据替换交换机数据吗？"));
    const QStringList sent = m_rig->link.takeSent();
    // One command per entry, 32 in all, built from memory in entry order, with empty entries sent
    // as eight F.
    QCOMPARE(sent.size(), 32);
    QCOMPARE(sent.at(0), QStringLiteral("CC5600") + F(8));
    QCOMPARE(sent.at(3), QStringLiteral("CC5603") + F(8)); // emptied by the "56" answer above
    QCOMPARE(sent.at(5), QStringLiteral("CC5605011234FF"));
    QCOMPARE(sent.at(31), QStringLiteral("CC561F") + F(8));
}

// The restarted family loads the blanks from the tables rather than from memory; only entry 2 was
// set again after the clear-all.
void TestParamsRouting::replaceAfterClearAll()
{
    // Rows cleared by the exchange hold a blank; they go out as eight "F", not " FFFFFFF".
    m_rig->link.receive(QStringLiteral("CC56FF") + F(8));
    m_rig->link.receive(QStringLiteral("CC5602010571FF"));
    RoutingFamily restarted;
    QVERIFY(restarted.load());
    restarted.setCommandSink(&m_rig->link);
    m_rig->prompter.answer(true);
    restarted.Button8Click();
    const QStringList sent = m_rig->link.sent();
    QCOMPARE(sent.size(), 32);
    for (int e = 0; e < 32; ++e)
        QCOMPARE(sent.at(e), QStringLiteral("CC56%1").arg(e, 2, 16, QLatin1Char('0')).toUpper() + (e == 2 ? QStringLiteral("010571FF") : F(8)));
}

// Mode 0 reads, mode 1 takes each group's values from memory, and mode 2 uses the typed choice and
// text. In the read row each ticked field gives one "46" command over the range, 0000 to 000B. A
// refused plan sends nothing, even when its other ticked fields are valid.
void TestParamsRouting::groupBatchPlan_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QStringList>("ticks"); // "field" or "field=choice/text"
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("refusal");

    // Builds one command per group 0 to 11, with the group as four hex digits; twelve("04",
    // "17951FFF") gives "45*04*0000*17951FFF" through "45*04*000B*17951FFF".
    auto twelve = [](const QString &field, const QString &value) {
        QStringList out;
        for (int g = 0; g < 12; ++g)
            out.append(QStringLiteral("45*%1*%2*%3").arg(field).arg(g, 4, 16, QLatin1Char('0')).arg(value).toUpper());
        return out;
    };
    QTest::newRow("read five fields") << 0 << 0 << 11 << QStringList{"1", "4", "5", "7", "9"}
                                      << QStringList{"46010000000B", "46040000000B", "46050000000B", "46070000000B",
                                                     "46090000000B"}
                                      << "";
    QTest::newRow("IP 17951 to every group") << 2 << 0 << 11 << QStringList{"4=0/17951"} << twelve("04", "17951FFF") << "";
    QTest::newRow("direct office") << 2 << 3 << 4 << QStringList{"7=0/直局"}
                                   << QStringList{"45*07*0003*FF", "45*07*0004*FF"} << "";
    // Choice -1 takes the typed text, so "5" goes out as "5F", while choice 0 in the row above
    // sends "FF".
    QTest::newRow("outgoing method 5") << 2 << 3 << 3 << QStringList{"7=-1/5"} << QStringList{"45*07*0003*5F"} << "";
    QTest::newRow("indirect office refused") << 2 << 0 << 11 << QStringList{"4=0/17951", "7=1/间接局"} << QStringList()
                                             << "出局方式输入错误，请重新输入！";
    QTest::newRow("office code two digits refused") << 2 << 0 << 1 << QStringList{"1=-1/12"} << QStringList()
                                                    << "出局局号输入错误，请重新输入！";
    QTest::newRow("IP nine digits refused") << 2 << 0 << 1 << QStringList{"4=-1/123456789"} << QStringList()
                                            << "IP加发输入错误，请重新输入！";
    // An empty office code goes out as "0F".
    QTest::newRow("empty office code") << 2 << 5 << 5 << QStringList{"1=-1/"} << QStringList{"45*01*0005*0F"} << "";
    QTest::newRow("equal position, add type") << 2 << 1 << 1 << QStringList{"5=1/全加发", "9=1/等位"}
                                              << QStringList{"45*05*0001*01", "45*09*0001*01"} << "";
    // Group 0 got office code 9 from the answer received in groupBatchPlan, and group 1 has none,
    // so it sends "0F".
    QTest::newRow("PC office code 9") << 1 << 0 << 1 << QStringList{"1"} << QStringList{"45*01*0000*9F", "45*01*0001*0F"} << "";
    // Group 1's 17951 and add type 01 come from the received answers, group 2's empty prefix
    // becomes eight F, and its outgoing method 5 comes from the seed in init.
    QTest::newRow("PC prefix and methods") << 1 << 1 << 2 << QStringList{"4", "5", "7", "9"}
                                           << QStringList{"45*04*0001*17951FFF", "45*04*0002*FFFFFFFF", "45*05*0001*01",
                                                          "45*05*0002*00", "45*07*0001*FF", "45*07*0002*5F",
                                                          "45*09*0001*00", "45*09*0002*00"}
                                           << "";
    QTest::newRow("range reversed") << 0 << 5 << 4 << QStringList{"1"} << QStringList() << "起始和结束物理地址输入错误！";
    QTest::newRow("range past 11") << 0 << 0 << 12 << QStringList{"1"} << QStringList() << "起始和结束物理地址输入错误！";
    QTest::newRow("nothing ticked") << 1 << 0 << 11 << QStringList() << QStringList() << "没有选择要操作的项目！";
}

// The three received lines fill memory before the plan is made, and the plan reads memory only
// through the lambda passed to it. A plan never carries marks, it reads only in mode 0, and a
// refusal carries the "OK" caption for the nothing-ticked message and "Kelvan" for the others.
void TestParamsRouting::groupBatchPlan()
{
    QFETCH(int, mode);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QStringList, ticks);
    QFETCH(QStringList, commands);
    QFETCH(QString, refusal);

    // The array as the exchange's answers left it: office code 9 for group 0, 17951 added
    // for every call of group 1, group 2 an indirect office 5.
    m_rig->link.receive({QStringLiteral("CC450100009F"), QStringLiteral("CC4504000117951FFF"), QStringLiteral("CC4505000101")});
    TrkGroupBatch::Selection s;
    s.mode = TrkGroupBatch::Mode(mode);
    s.first = first;
    s.last = last;
    for (const QString &t : ticks) {
        // The number before "=" picks the field. A tick with no "=" gets choice 0 from the empty
        // selector and an empty text.
        TrkGroupBatch::Entry &e = s.fields[size_t(t.section(u'=', 0, 0).toInt())];
        e.ticked = true;
        const QString selector = t.section(u'=', 1);
        e.choice = selector.section(u'/', 0, 0).toInt();
        e.text = selector.section(u'/', 1);
    }
    const BatchPlan plan = TrkGroupBatch::plan(s, [this](int group, int field) { return m_family->groups()->value(group, field); });
    QCOMPARE(plan.refused() ? plan.message : QString(), refusal);
    QCOMPARE(plan.commands, commands);
    QVERIFY(plan.marks.isEmpty());
    if (!plan.refused())
        QCOMPARE(plan.reads(), mode == 0);
    else
        QCOMPARE(plan.caption, refusal.startsWith(QStringLiteral("没有")) ? QStringLiteral("OK") : QStringLiteral("Kelvan"));
}

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is declared
// in this source file.
QTEST_MAIN(TestParamsRouting)
#include "tst_params_routing.moc"
