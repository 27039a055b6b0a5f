// viva-sim's trunk family: the full read, range reads with their echo, writes answered
// with the value held (the board's six for a type), values it would not hold, and the
// state file.

#include "SimTestSupport.h"
#include "SimText.h"

#include <QJsonArray>
#include <QTest>

using namespace vivasim;

// Each _data slot fills the table for the slot of the same name; every case builds its own
// fixture.
class TestSimTrunks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initialState();
    void readAll();
    void rangeReads_data();
    void rangeReads();
    void writes_data();
    void writes();
    void stateRoundTrip();
    void badState_data();
    void badState();
};

void TestSimTrunks::initialState()
{
    SimFixture f;
    TrunkFamily &t = f.exchange.trunks();
    // Twelve trunks are equipped at start; the loop below checks each one's settings by its index.
    QCOMPARE(t.count(), 12);
    // Sub-code 13 holds sixteen characters: trunk 0 starts with a value, and trunk 1 is all F.
    QCOMPARE(t.value(0, 13), QStringLiteral("000102FFFFFFFFFF"));
    QCOMPARE(t.value(1, 13), QString(16, u'F'));
    for (int n = 0; n < 12; ++n) {
        QCOMPARE(t.value(n, 2), (n >= 6 && n <= 11) ? QStringLiteral("01") : QStringLiteral("00"));
        QCOMPARE(t.value(n, 3), (n == 10 || n == 11) ? QStringLiteral("00") : QStringLiteral("01"));
        QCOMPARE(t.value(n, 18), QStringLiteral("01"));
        QCOMPARE(t.value(n, 11), QStringLiteral("0000"));
        QCOMPARE(t.value(n, 21), (n >= 4 && n <= 7) ? QStringLiteral("17951FFF") : QString(8, u'F'));
    }
    // Every value held is one the exchange would take.
    for (int n = 0; n < TrunkFamily::Capacity; ++n)
        for (int s : TrunkFamily::subCodes())
            QVERIFY2(TrunkFamily::isAcceptable(s, t.value(n, s)), qPrintable(QStringLiteral("%1/%2").arg(n).arg(s)));
}

void TestSimTrunks::readAll()
{
    SimFixture f;
    // The asterisks only set the fields apart; the answers in this file carry the same digits
    // without them.
    const QStringList answer = f.feed(QStringLiteral("CC40*01*FF"));
    // 24 settings, 12 trunks in messages of four, no echo.
    QCOMPARE(answer.size(), 24 * 3);
    // Setting 02 from trunk 0004 holds four two-character values for trunks 4 to 7: 00, 00, 01,
    // 01, as in the initial types.
    QVERIFY(answer.contains(QStringLiteral("CC41020004" "00000101")));
    QVERIFY(answer.contains(QStringLiteral("CC41020008" "01010101")));
    // Setting 13 values are sixteen characters, so trunk 0's value is followed by 48 F for trunks
    // 1 to 3.
    QVERIFY(answer.contains(QStringLiteral("CC41130000" "000102FFFFFFFFFF") + QString(48, u'F')));
    for (const QString &line : answer)
        QVERIFY(line.startsWith(QLatin1String("CC41")));
    // Fewer trunks equipped: fewer values.
    f.feed(QStringLiteral("CC12050005"));
    const QStringList fewer = f.feed(QStringLiteral("CC4001FF"));
    // Two messages per setting now; setting 03's second message starts at trunk 4 with a single
    // value, so trunks 0 to 4 remain.
    QCOMPARE(fewer.size(), 24 * 2);
    QVERIFY(fewer.contains(QStringLiteral("CC41030004" "01")));
}

void TestSimTrunks::rangeReads_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("answer");
    // A range read answers the values from the first trunk to the last, then echoes the command.
    QTest::newRow("charging of 1-4") << "CC400400000003"
                                     << QStringList{"CC4104000001010101", "CC400400000003"};
    // Trunks 10 and 11 hold 00 for setting 03, as in the initial state.
    QTest::newRow("in service of 9-12") << "CC40030008000B"
                                        << QStringList{"CC4103000801010000", "CC40030008000B"};
    QTest::newRow("day operators of 5-6") << "CC401100040005"
                                          << QStringList{"CC41110004" "00000000", "CC401100040005"};
    // Of 000A to 000E, only 000A and 000B are equipped, so two values are answered before the
    // echo.
    QTest::newRow("beyond the equipped trunks") << "CC4004000A000E"
                                                << QStringList{"CC4104000A0101", "CC4004000A000E"};
    // With first after last, or with a sub-code that has no setting, only the echo comes back.
    QTest::newRow("first after last") << "CC400400050002" << QStringList{"CC400400050002"};
    QTest::newRow("sub-code without setting") << "CC400600000003" << QStringList{"CC400600000003"};
    // A range that is not hex gets no answer at all, not even the echo.
    QTest::newRow("bad range") << "CC40040000G003" << QStringList{};
    // Trunks 2 and 3 are left out of the answer; the next message starts at 0004 and runs to 0006.
    QTest::newRow("items 2-3 left out") << "CC400300000006"
                                        << QStringList{"CC41030000" "0101", "CC41030004" "010101", "CC400300000006"};
}

void TestSimTrunks::rangeReads()
{
    QFETCH(QString, command);
    QFETCH(QStringList, answer);
    SimFixture f;
    // The fault is added only for the row tagged items, so every other row reads without it.
    if (QByteArray(QTest::currentDataTag()).startsWith("items"))
        f.exchange.faults().add(ProtocolFault::missingItems(0x40, 3, 2, 3));
    QCOMPARE(f.feed(command), answer);
}

void TestSimTrunks::writes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("answer");
    QTest::addColumn<int>("trunk");
    QTest::addColumn<int>("subCode");
    QTest::addColumn<QString>("held");

    // A write is answered with the value the trunk then holds, whether that is the new one or the
    // one kept.
    QTest::newRow("charging") << "CC42*04*0003*02" << QStringList{"CC4204000302"} << 3 << 4 << "02";
    QTest::newRow("charging 4 refused") << "CC42*04*0003*04" << QStringList{"CC4204000301"} << 3 << 4 << "01";
    QTest::newRow("group 11") << "CC42*09*0003*0B" << QStringList{"CC420900030B"} << 3 << 9 << "0B";
    QTest::newRow("group 12 refused") << "CC42*09*0003*0C" << QStringList{"CC4209000300"} << 3 << 9 << "00";
    QTest::newRow("type 6 refused") << "CC42*02*0003*06" << QStringList{"CC4202000300"} << 3 << 2 << "00";
    // Setting 11 holds four characters, so of FFFFFFFF only FFFF is answered and held.
    QTest::newRow("no day operator") << "CC42*11*0003*FFFFFFFF" << QStringList{"CC42110003FFFF"} << 3 << 11 << "FFFF";
    QTest::newRow("operator 0x77") << "CC42*12*0003*0077" << QStringList{"CC421200030077"} << 3 << 12 << "0077";
    // 0077 is taken and 0078 is refused; the refused write answers the held FFFF.
    QTest::newRow("operator 120 refused") << "CC42*12*0003*0078" << QStringList{"CC42120003FFFF"} << 3 << 12 << "FFFF";
    QTest::newRow("group call cleared by twenty F") << "CC42*13*0000*" + QString(20, u'F')
                                                    << QStringList{"CC42130000" + QString(16, u'F')} << 0 << 13
                                                    << QString(16, u'F');
    QTest::newRow("office code 7") << "CC42*08*0001*7F" << QStringList{"CC420800017F"} << 1 << 8 << "7F";
    QTest::newRow("office code with a letter") << "CC42*08*0001*7A" << QStringList{"CC42080001FF"} << 1 << 8 << "FF";
    QTest::newRow("prefix 17951") << "CC42*21*0002*17951FFF" << QStringList{"CC4221000217951FFF"} << 2 << 21
                                  << "17951FFF";
    // A value shorter than the field is not taken, and trunk 4 keeps its initial 17951FFF.
    QTest::newRow("short value keeps") << "CC42*21*0004*179" << QStringList{"CC4221000417951FFF"} << 4 << 21
                                       << "17951FFF";
    QTest::newRow("route 3") << "CC42*26*0005*03" << QStringList{"CC4226000503"} << 5 << 26 << "03";
    QTest::newRow("hunting number") << "CC42*27*0005*123456789012345F" << QStringList{"CC42270005123456789012345F"}
                                    << 5 << 27 << "123456789012345F";
    // Trunk 000F and sub-code 06 get no answer; the check only shows that trunk 0's charging is
    // untouched at 01.
    QTest::newRow("trunk 15") << "CC42*04*000F*01" << QStringList{} << 0 << 4 << "01";
    QTest::newRow("sub-code 06") << "CC42*06*0001*01" << QStringList{} << 0 << 4 << "01";
}

void TestSimTrunks::writes()
{
    QFETCH(QString, command);
    QFETCH(QStringList, answer);
    QFETCH(int, trunk);
    QFETCH(int, subCode);
    QFETCH(QString, held);
    SimFixture f;
    QCOMPARE(f.feed(command), answer);
    QCOMPARE(f.exchange.trunks().value(trunk, subCode), held);
}

void TestSimTrunks::stateRoundTrip()
{
    SimFixture f;
    // A type write sets the board's six trunks.
    QCOMPARE(f.feed(QStringLiteral("CC42*02*0008*05")), QStringList{QStringLiteral("CC4202000805")});
    // The write to trunk 8 set trunks 6 to 11; the loop runs to 14, so the trunks past them are
    // seen to stay 00 until written.
    for (int n = 0; n < 15; ++n)
        QCOMPARE(f.exchange.trunks().value(n, 2),
                 (n >= 6 && n <= 11) ? QStringLiteral("05") : QStringLiteral("00"));
    // Trunk 14's write also sets trunk 12, so 12 and 14 are on the same board.
    f.feed(QStringLiteral("CC42*02*000E*03"));
    QCOMPARE(f.exchange.trunks().value(12, 2), QStringLiteral("03"));
    QCOMPARE(f.exchange.trunks().value(14, 2), QStringLiteral("03"));
    f.feed(QStringLiteral("CC42*13*0004*0506FFFFFFFFFFFF"));
    const QJsonObject saved = f.exchange.saveState();

    SimFixture g(99);
    QString error;
    QVERIFY2(g.exchange.loadState(saved, &error), qPrintable(error));
    QCOMPARE(g.exchange.trunks().value(7, 2), QStringLiteral("05"));
    QCOMPARE(g.exchange.trunks().value(4, 13), QStringLiteral("0506FFFFFFFFFFFF"));
    QCOMPARE(g.exchange.saveState(), saved);

    // Initialisation brings the factory trunks back.
    g.feed(QStringLiteral("CC3804"));
    // CC3804 puts back the initial type of trunk 7 and clears trunk 4's group call to sixteen F.
    QCOMPARE(g.exchange.trunks().value(7, 2), QStringLiteral("01"));
    QCOMPARE(g.exchange.trunks().value(4, 13), QString(16, u'F'));
}

void TestSimTrunks::badState_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Each row puts one value into trunk 0's JSON object, keyed by sub-code in hex: 06 has no
    // setting, type 06 is refused, 0001 is short of sixteen characters, and 00C8 is operator 200.
    QTest::newRow("unknown setting") << "06" << "00";
    QTest::newRow("type 6") << "02" << "06";
    QTest::newRow("short group call") << "13" << "0001";
    QTest::newRow("operator 200") << "11" << "00C8";
}

void TestSimTrunks::badState()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    SimFixture f;
    QJsonObject state = f.exchange.saveState();
    QJsonObject families = state.value(QStringLiteral("families")).toObject();
    QJsonObject trunks = families.value(QStringLiteral("trunks")).toObject();
    QJsonArray list = trunks.value(QStringLiteral("list")).toArray();
    QJsonObject first = list.at(0).toObject();
    // QJsonObject and QJsonArray are values, so each changed level has to be written back into its
    // parent, innermost first.
    first.insert(key, value);
    list.replace(0, first);
    trunks.insert(QStringLiteral("list"), list);
    families.insert(QStringLiteral("trunks"), trunks);
    state.insert(QStringLiteral("families"), families);
    QString error;
    QVERIFY(!f.exchange.loadState(state, &error));
    QVERIFY(error.startsWith(QLatin1String("trunks:")));
    // Trunk 0's group call still reads its initial value, so the refused load changed nothing.
    QCOMPARE(f.exchange.trunks().value(0, 13), QStringLiteral("000102FFFFFFFFFF"));
}

QTEST_GUILESS_MAIN(TestSimTrunks)
#include "tst_sim_trunks.moc"
