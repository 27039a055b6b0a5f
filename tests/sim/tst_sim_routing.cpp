// The routing family of the simulated exchange: trunk groups, smart routes, virtual routes
// and direction prefixes, their reads and writes, and the state they save and load.

#include "RoutingFamily.h"
#include "SimTestSupport.h"

#include <QJsonArray>
#include <QTest>

using namespace vivasim;

namespace {

// Builds a run of n 'F' characters, the padding the expected answers and held values are written
// with; F(8) is "FFFFFFFF".
QString F(int n)
{
    return QString(n, QLatin1Char('F'));
}

} // namespace

// Each slot ending in _data fills a table for the slot of the same name, which QTest then runs
// once per row; the other slots build their own fixture or family and run once.
class TestSimRouting : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reads_data();
    void reads();
    void writes_data();
    void writes();
    void clearAllDirections();
    void stateRoundTrip();
    void badStateIsRefused_data();
    void badStateIsRefused();
};

void TestSimRouting::reads_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("expected"); // index=line

    QTest::newRow("all groups") << "CC4400FF" << 27
        << QStringList{"0=CC440100009FFFFFFF", "2=CC44010008" + F(8),
                       "9=CC44040000" + F(8) + "17951FFF" + F(16), "12=CC44050000" + QStringLiteral("00010000"),
                       "18=CC44070000" + F(8)};
    // Four lines, with the echo of the command last at index 3, after the values.
    QTest::newRow("group read with echo") << "CC46040001000B" << 4
        << QStringList{"0=CC44040001" + QStringLiteral("17951FFF") + F(24), "2=CC44040009" + F(24),
                       "3=CC46040001000B"};
    QTest::newRow("field without values: only the echo") << "CC46100000000B" << 1 << QStringList{"0=CC46100000000B"};
    QTest::newRow("smart routes") << "CC4003FF" << 24
        << QStringList{"0=CC47010000" + F(16), "8=CC47020000" + F(32), "23=CC4703001C" + F(8)};
    QTest::newRow("virtual routes") << "CC55FF" << 512
        << QStringList{"0=CC55010000" + QStringLiteral("95555") + F(11), "1=CC55010001" + F(16),
                       "256=CC55020000" + QStringLiteral("01"), "511=CC550200FF" + F(2)};
    QTest::newRow("direction prefixes") << "CC57FF" << 32
        << QStringList{"0=CC5600" + F(8), "2=CC5602010571FF", "31=CC561F" + F(8)};
}

void TestSimRouting::reads()
{
    QFETCH(QString, command);
    QFETCH(int, count);
    QFETCH(QStringList, expected);
    SimFixture f;
    const QStringList lines = f.feed(command);
    QCOMPARE(lines.size(), count);
    for (const QString &e : expected) {
        // The text before the first '=' is the index; section(u'=', 1) keeps all the rest, which
        // is the whole expected line.
        const int at = e.section(u'=', 0, 0).toInt();
        // QList::value gives an empty string past the end, so an answer shorter than expected
        // fails the comparison instead of reading out of range.
        QCOMPARE(lines.value(at), e.section(u'=', 1));
    }
}

void TestSimRouting::writes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("check"); // what the family then holds: "g<group>.<field>=", "s…", "v…", "d<entry>="

    QTest::newRow("office code") << "CC4501000B5F" << QStringList{"CC4501000B5F"} << "g11.1=5F";
    QTest::newRow("prefix digits") << "CC45040003" + QStringLiteral("12345FFF") << QStringList{"CC4504000312345FFF"}
                                   << "g3.4=12345FFF";
    QTest::newRow("indirect office") << "CC450700045F" << QStringList{"CC450700045F"} << "g4.7=5F";
    // The field keeps its first two characters, "01"; the trailing "FF" is neither answered nor
    // held.
    QTest::newRow("longer value read by its first characters") << "CC4509000201FF" << QStringList{"CC4509000201"}
                                                                 << "g2.9=01";
    // A refused value is answered with what the field already holds, here the initial "9F", which
    // stays.
    QTest::newRow("office code not digits: held value answered") << "CC450100001A" << QStringList{"CC450100009F"}
                                                                   << "g0.1=9F";
    // An empty answer list means no line at all; the check only confirms that group 0 still holds
    // its initial office code.
    QTest::newRow("group 12 does not exist") << "CC4501000C5F" << QStringList{} << "g0.1=9F";
    QTest::newRow("smart-route prefix") << "CC4801001F0571FFFF" << QStringList{"CC4801001F0571FFFF"}
                                        << "s31.1=0571FFFF";
    QTest::newRow("smart-route group 11") << "CC480300050B" << QStringList{"CC480300050B"} << "s5.3=0B";
    QTest::newRow("smart-route group 12 refused") << "CC480300050C" << QStringList{"CC48030005FF"}
                                                  << "s5.3=FF";
    QTest::newRow("virtual number") << "CC55010005" + QStringLiteral("8001") + F(12)
                                    << QStringList{"CC55010005" + QStringLiteral("8001") + F(12)}
                                    << "v5.1=8001" + F(12);
    QTest::newRow("virtual trunk cleared") << "CC55020000FF" << QStringList{"CC55020000FF"} << "v0.2=FF";
    QTest::newRow("direction set") << "CC5603010571FF" << QStringList{"CC5603010571FF"} << "d3=010571FF";
    QTest::newRow("direction emptied") << "CC5602" + F(8) << QStringList{"CC5602" + F(8)} << "d2=" + F(8);
    QTest::newRow("direction cut short: held value answered") << "CC5602020" << QStringList{"CC5602010571FF"}
                                                              << "d2=010571FF";
    // Entry 20 hex is 32, past the last of the 32 entries read above; nothing is answered and
    // entry 2 is unchanged.
    QTest::newRow("direction 32 does not exist") << "CC5620010571FF" << QStringList{} << "d2=010571FF";
}

void TestSimRouting::writes()
{
    QFETCH(QString, command);
    QFETCH(QStringList, answers);
    QFETCH(QString, check);
    SimFixture f;
    QCOMPARE(f.feed(command), answers);

    // The exchange's state, read back from what it saves.
    const QJsonObject state = f.exchange.saveState().value(QStringLiteral("families")).toObject().value(QStringLiteral("routing")).toObject();
    const QString what = check.section(u'=', 0, 0);
    const QString value = check.section(u'=', 1);
    // For "g11.1" the record is 11; for "d3", which has no '.', the section is all of "3".
    const int record = what.mid(1).section(u'.', 0, 0).toInt();
    // A direction check has no field part, so field is 0 there, and the default branch below never
    // uses it.
    const int field = what.section(u'.', 1).toInt();
    QString held;
    switch (what.at(0).unicode()) {
    // Fields in the checks count from 1 but are stored in zero-based arrays, hence field - 1.
    case 'g': held = state.value("groups").toArray().at(record).toArray().at(field - 1).toString(); break;
    case 's': held = state.value("smartRoutes").toArray().at(record).toArray().at(field - 1).toString(); break;
    case 'v': held = state.value("virtualRoutes").toArray().at(record).toArray().at(field - 1).toString(); break;
    default: held = state.value("directions").toArray().at(record).toString(); break;
    }
    QCOMPARE(held, value);
}

void TestSimRouting::clearAllDirections()
{
    RoutingFamily family;
    CaptureOutput out;
    // Entry 7 gets a value first, so the clear below is seen to reset an entry that was not all F.
    QVERIFY(family.setDirection(7, QStringLiteral("0389FFFF")));
    QVERIFY(family.handle(QStringLiteral("56FFFF"), out));
    // The command goes to handle without the leading CC; the answer carries it, with eight F after
    // the FF.
    QCOMPARE(out.take(), QStringList{"CC56FF" + F(8)});
    for (int e = 0; e < RoutingFamily::DirectionCount; ++e)
        QCOMPARE(family.direction(e), F(8));
    // Codes of other families are left to them.
    QVERIFY(!family.handle(QStringLiteral("4001FF"), out));
    QVERIFY(!family.handle(QStringLiteral("5100FF"), out));
}

void TestSimRouting::stateRoundTrip()
{
    RoutingFamily family;
    // One value is set in each of the four tables, so the round trip covers groups, smart routes,
    // virtual routes and directions.
    QVERIFY(family.setGroupValue(5, 4, QStringLiteral("17909FFF")));
    QVERIFY(family.setSmartRouteValue(9, 3, QStringLiteral("0A")));
    QVERIFY(family.setVirtualRouteValue(200, 1, QStringLiteral("12345") + F(11)));
    QVERIFY(family.setDirection(31, QStringLiteral("03123456")));
    const QJsonObject saved = family.saveState();

    RoutingFamily other;
    QString error;
    QVERIFY2(other.loadState(saved, &error), qPrintable(error));
    QCOMPARE(other.saveState(), saved);
    QCOMPARE(other.groupValue(5, 4), QStringLiteral("17909FFF"));
    QCOMPARE(other.direction(31), QStringLiteral("03123456"));

    // GeneralInit puts the loaded values back to the initial ones: group 0 field 1 to 9F and entry
    // 31 to eight F.
    other.maintenance(Maintenance::GeneralInit);
    QCOMPARE(other.groupValue(0, 1), QStringLiteral("9F"));
    QCOMPARE(other.direction(31), F(8));
}

void TestSimRouting::badStateIsRefused_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("value");

    // Field numbers here are zero-based array indexes, so 3 is the fourth field of group 1; -1
    // marks directions, whose rows are plain strings.
    QTest::newRow("group prefix not digits") << "groups" << 1 << 3 << "17A51FFF";
    QTest::newRow("smart-route group 12") << "smartRoutes" << 0 << 2 << "0C";
    QTest::newRow("virtual number too short") << "virtualRoutes" << 3 << 0 << "123";
    QTest::newRow("direction with a digit after F") << "directions" << 4 << -1 << "01F5FFFF";
}

void TestSimRouting::badStateIsRefused()
{
    QFETCH(QString, key);
    QFETCH(int, record);
    QFETCH(int, field);
    QFETCH(QString, value);
    RoutingFamily family;
    // The family's own save holds groups, smartRoutes, virtualRoutes and directions at its top
    // level, unlike the exchange save read in writes().
    QJsonObject state = family.saveState();
    QJsonArray rows = state.value(key).toArray();
    if (field < 0) {
        rows[record] = value;
    } else {
        QJsonArray row = rows.at(record).toArray();
        row[field] = value;
        // QJsonArray and QJsonObject are values, so the changed row and then the table must be put
        // back by hand.
        rows[record] = row;
    }
    state.insert(key, rows);
    // Taken before the load, so that a refused load is shown to have changed nothing, not even the
    // values that were valid.
    const QJsonObject before = family.saveState();
    QString error;
    QVERIFY(!family.loadState(state, &error));
    QVERIFY(error.startsWith(QLatin1String("routing: ")));
    QCOMPARE(family.saveState(), before);
}

QTEST_GUILESS_MAIN(TestSimRouting)
#include "tst_sim_routing.moc"
