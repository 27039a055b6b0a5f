// The charging families of the simulated exchange: the tariff table, the discount periods
// and the deposit grades, their reads, writes and refusals, resets and saved state.

#include "ChargeFamilies.h"
#include "SimTestSupport.h"
#include "SimText.h"
#include "TariffFamily.h"

#include <QJsonDocument>
#include <QTest>

using namespace vivasim;

namespace {

// The family is looked up by name and cast to its concrete type. familiesArePresent checks that
// each of the three names resolves to the expected type.
TariffFamily &tariffs(SimExchange &e)
{
    return *dynamic_cast<TariffFamily *>(e.family(QStringLiteral("tariffs")));
}

PeriodFamily &periods(SimExchange &e)
{
    return *dynamic_cast<PeriodFamily *>(e.family(QStringLiteral("periods")));
}

GradeFamily &grades(SimExchange &e)
{
    return *dynamic_cast<GradeFamily *>(e.family(QStringLiteral("grades")));
}

// Builds a tariff record for the prefix in which only firstCents varies. Rows that pass a
// different firstCents make a record unlike the one held.
QString record(const QString &prefix, int firstCents = 30)
{
    return TariffFamily::makeRecord(prefix, 1, 0, 60, firstCents, 60, 30);
}

} // namespace

class TestSimCharging : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void familiesArePresent();
    void tariffRead();
    void tariffWrites_data();
    void tariffWrites();
    void tariffTableFull();
    void tariffDeletes_data();
    void tariffDeletes();
    void periodRead();
    void periodWrites_data();
    void periodWrites();
    void gradeRead();
    void gradeWrites_data();
    void gradeWrites();
    void resetByMaintenance_data();
    void resetByMaintenance();
    void stateRoundTrip();
    void badStateIsRefused_data();
    void badStateIsRefused();
};

void TestSimCharging::familiesArePresent()
{
    SimFixture f;
    QVERIFY(dynamic_cast<TariffFamily *>(f.exchange.family(QStringLiteral("tariffs"))));
    QVERIFY(dynamic_cast<PeriodFamily *>(f.exchange.family(QStringLiteral("periods"))));
    QVERIFY(dynamic_cast<GradeFamily *>(f.exchange.family(QStringLiteral("grades"))));
    QVERIFY(!f.exchange.family(QStringLiteral("nothing")));
}

void TestSimCharging::tariffRead()
{
    SimFixture f;
    // A wildcard read answers each of the seven held records as "CC7200" plus a 40-character
    // record, in table order: the defaults first, then "17951".
    const QStringList lines = f.feed(QStringLiteral("CC7000FF"));
    QCOMPARE(lines.size(), 7);
    QStringList prefixes;
    for (const QString &l : lines) {
        QVERIFY(l.startsWith(QLatin1String("CC7200")));
        QCOMPARE(l.size(), 46);
        QVERIFY(TariffFamily::isAcceptable(l.mid(6)));
        prefixes.append(TariffFamily::prefixOf(l.mid(6)));
    }
    QCOMPARE(prefixes, (QStringList{"00", "0", "A", "B", "C", "D", "17951"}));
    // With "*" between the fields, as the program sends it.
    QCOMPARE(f.feed(QStringLiteral("CC70*00*FF")), lines);
}

void TestSimCharging::tariffWrites_data()
{
    QTest::addColumn<QString>("sent");   // the record written
    QTest::addColumn<QString>("answer"); // the record echoed; empty: no answer
    // An accepted write is echoed with the record now held. A refused change to a held prefix
    // answers with the record it keeps, and a refused new prefix gets no answer.
    QTest::newRow("a new prefix") << record("0755") << record("0755");
    QTest::newRow("a held prefix changes") << record("17951", 45) << record("17951", 45);
    QTest::newRow("a default's rates change") << record("A", 99) << record("A", 99);
    const QString held = TariffFamily::makeRecord("17951", 1, 0, 60, 30, 60, 30, 0, 50);
    QTest::newRow("rate above 100: the held record")
        << TariffFamily::makeRecord("17951", 1, 0, 60, 10001, 60, 30) << held;
    // Characters 24-25 are replaced with "64", which is 0x64 = 100 hundredths.
    QTest::newRow("hundredths above 99: the held record") << QString(record("17951")).replace(24, 2, "64") << held;
    QTest::newRow("type 12: the held record") << TariffFamily::makeRecord("17951", 12, 0, 60, 30, 60, 30) << held;
    QTest::newRow("a bad new record: nothing") << TariffFamily::makeRecord("0756", 1, 101, 60, 30, 60, 30) << "";
    // The prefix field is padded after an "F". Putting a digit at character 10 makes the record
    // unacceptable.
    QTest::newRow("digits after the F: nothing") << QString(record("0757")).replace(10, 1, "1") << "";
}

void TestSimCharging::tariffWrites()
{
    QFETCH(QString, sent);
    QFETCH(QString, answer);
    SimFixture f;
    const QStringList before = tariffs(f.exchange).records();
    const QStringList lines = f.feed(QStringLiteral("CC72*00*") + sent);
    QCOMPARE(lines, answer.isEmpty() ? QStringList() : QStringList{QStringLiteral("CC7200") + answer});
    // The table is looked up by the prefix of the echoed record. When nothing was answered, the
    // whole table must be unchanged.
    if (!answer.isEmpty())
        QCOMPARE(tariffs(f.exchange).recordOf(TariffFamily::prefixOf(answer)), answer);
    else
        QCOMPARE(tariffs(f.exchange).records(), before);
}

void TestSimCharging::tariffTableFull()
{
    SimFixture f;
    // The seven default records plus nine new prefixes fill the table to sixteen. The seventeenth
    // new prefix, "0799", gets no answer.
    for (int i = 0; i < 9; ++i)
        QCOMPARE(f.feed(QStringLiteral("CC7200") + record(QStringLiteral("07%1").arg(i))).size(), 1);
    QCOMPARE(tariffs(f.exchange).records().size(), 16);
    QVERIFY(f.feed(QStringLiteral("CC7200") + record(QStringLiteral("0799"))).isEmpty());
    QCOMPARE(tariffs(f.exchange).records().size(), 16);
    // A held prefix can still change.
    QCOMPARE(f.feed(QStringLiteral("CC7200") + record(QStringLiteral("071"), 5)).size(), 1);
}

void TestSimCharging::tariffDeletes_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("answerCode");
    QTest::addColumn<bool>("held");
    // A delete is echoed with "CC74" whether or not the prefix was held. A default record cannot
    // be deleted: the answer is its held record under "CC72", and it stays in the table.
    QTest::newRow("a held prefix") << "17951" << "74" << false;
    QTest::newRow("a prefix not held") << "0755" << "74" << false;
    QTest::newRow("a default stays") << "00" << "72" << true;
}

void TestSimCharging::tariffDeletes()
{
    QFETCH(QString, prefix);
    QFETCH(QString, answerCode);
    QFETCH(bool, held);
    SimFixture f;
    const QString sent = record(prefix);
    const QStringList lines = f.feed(QStringLiteral("CC74*00*") + sent);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().mid(2, 2), answerCode);
    if (answerCode == QLatin1String("74"))
        QCOMPARE(lines.first(), QStringLiteral("CC7400") + sent);
    else
        QCOMPARE(lines.first(), QStringLiteral("CC7200") + tariffs(f.exchange).recordOf(prefix));
    QCOMPARE(!tariffs(f.exchange).recordOf(prefix).isEmpty(), held);
}

void TestSimCharging::periodRead()
{
    SimFixture f;
    // Thirteen sub-codes each carry values for periods 0-11. Sub-codes 2 and 3 are times of four
    // hex digits (hour, minute); the rest are two digits wide.
    const QStringList lines = f.feed(QStringLiteral("CC76*FF"));
    QCOMPARE(lines.size(), 13);
    for (int sub = 1; sub <= 13; ++sub) {
        const QString &l = lines.at(sub - 1);
        QCOMPARE(l.left(10), QStringLiteral("CC77") + dec2(sub) + QStringLiteral("0000"));
        const int width = (sub == 2 || sub == 3) ? 4 : 2;
        QCOMPARE(l.size(), 10 + 12 * width);
    }
    // Nights and weekends at a discount, between 50 and 100 percent.
    QCOMPARE(lines.at(0).mid(10, 2), QStringLiteral("01"));
    // 0x16 hours and 0x00 minutes is 22:00.
    QCOMPARE(lines.at(1).mid(10, 4), QStringLiteral("1600")); // 22:00
    for (int sub = 4; sub <= 13; ++sub) {
        for (int p = 0; p < 12; ++p) {
            const int v = int(hexValue(QStringView(lines.at(sub - 1)).mid(10 + 2 * p, 2)).value_or(-1));
            QVERIFY(v >= 50 && v <= 100);
        }
    }
}

void TestSimCharging::periodWrites_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    // Period indices run 0-11 (0x000B is 11). 0x41 is 65 percent. A refused write answers with the
    // held value: 101 percent gives 0x64 (100), 24:00 gives 07:00, and type 3 gives 01.
    QTest::newRow("type") << "78*01*0003*02" << "CC7801000302";
    QTest::newRow("start") << "78*02*0003*081E" << "CC78020003081E";
    QTest::newRow("percentage") << "78*10*000B*0041" << "CC7810000B0041";
    QTest::newRow("percentage 101: held") << "78*10*000B*0065" << "CC7810000B0064";
    QTest::newRow("24:00: held") << "78*03*0000*1800" << "CC780300000700";
    QTest::newRow("type 3: held") << "78*01*0000*03" << "CC7801000001";
    // A period of 0x0C (12) or sub-code 14 is out of range and gets no answer.
    QTest::newRow("period 12: nothing") << "78*01*000C*01" << "";
    QTest::newRow("sub-code 14: nothing") << "78*14*0000*0001" << "";
}

void TestSimCharging::periodWrites()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);
    SimFixture f;
    const QStringList lines = f.feed(QStringLiteral("CC") + command);
    QCOMPARE(lines, answer.isEmpty() ? QStringList() : QStringList{answer});
    // What a read now reports is what the answer carried.
    if (!answer.isEmpty()) {
        // The sub-code is decimal at characters 4-5 and the period is hex at 6-9. writeValue must
        // give back the answer's value text.
        const int sub = answer.mid(4, 2).toInt();
        const int index = int(hexValue(QStringView(answer).mid(6, 4)).value_or(-1));
        QCOMPARE(periods(f.exchange).writeValue(index, sub), answer.mid(10));
    }
}

void TestSimCharging::gradeRead()
{
    SimFixture f;
    const QStringList lines = f.feed(QStringLiteral("CC80*FF"));
    // There are 32 grades and eleven sub-codes. The messages are ordered grade first, so grade g,
    // sub-code s is line g * 11 + s - 1.
    QCOMPARE(lines.size(), 32 * 11);
    QCOMPARE(lines.first(), QStringLiteral("CC82010000") + hex4(grades(f.exchange).value(0, 1)));
    QVERIFY(grades(f.exchange).value(3, 1) > 0);
    QCOMPARE(grades(f.exchange).value(4, 1), 0);
    QCOMPARE(lines.at(2 * 11 + 1), QStringLiteral("CC82020002") + dec2(grades(f.exchange).value(2, 2)));
}

void TestSimCharging::gradeWrites_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    // Grades run 0-31 (0x001F). Refused values answer with the held value: deposit 0x2710 (10000)
    // gives 0000, cut 02 gives 00, and level 9 gives 00. Grade 0x20 (32) gets no answer.
    QTest::newRow("deposit") << "82*01*001F*0032" << "CC8201001F0032";
    QTest::newRow("deposit 10000: held") << "82*09*001F*2710" << "CC8209001F0000";
    QTest::newRow("cut") << "82*02*0005*01" << "CC8202000501";
    QTest::newRow("cut 02: held") << "82*02*0005*02" << "CC8202000500";
    QTest::newRow("level") << "82*11*0005*08" << "CC8211000508";
    QTest::newRow("level 9: held") << "82*04*0005*09" << "CC8204000500";
    QTest::newRow("grade 32: nothing") << "82*01*0020*0001" << "";
}

void TestSimCharging::gradeWrites()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);
    SimFixture f;
    QCOMPARE(f.feed(QStringLiteral("CC") + command), answer.isEmpty() ? QStringList() : QStringList{answer});
}

void TestSimCharging::resetByMaintenance_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("resets");
    QTest::newRow("38*04") << "38*04" << true;
    QTest::newRow("39*01") << "39*01" << true;
    QTest::newRow("38*01 keeps the settings") << "38*01" << false;
}

void TestSimCharging::resetByMaintenance()
{
    QFETCH(QString, order);
    QFETCH(bool, resets);
    SimFixture f;
    // Before the order, prefix 0755 is added, 17951 is deleted, period 0's sub-code 4 is set to
    // 0x41 (65) and grade 16's deposit is set to 0x32 (50).
    f.feed(QStringLiteral("CC7200") + record(QStringLiteral("0755")));
    f.feed(QStringLiteral("CC7400") + record(QStringLiteral("17951")));
    f.feed(QStringLiteral("CC78*04*0000*0041"));
    f.feed(QStringLiteral("CC82*01*0010*0032"));
    f.feed(QStringLiteral("CC") + order);
    // Orders 38*04 and 39*01 restore all three families' defaults: 0755 is gone, 17951 is back, 50
    // percent and 0. Order 38*01 keeps the changes.
    QCOMPARE(tariffs(f.exchange).recordOf(QStringLiteral("0755")).isEmpty(), resets);
    QCOMPARE(tariffs(f.exchange).recordOf(QStringLiteral("17951")).isEmpty(), !resets);
    QCOMPARE(periods(f.exchange).value(0, 4), resets ? 50 : 65);
    QCOMPARE(grades(f.exchange).value(16, 1), resets ? 0 : 50);
}

void TestSimCharging::stateRoundTrip()
{
    SimFixture f;
    f.feed(QStringLiteral("CC7200") + record(QStringLiteral("0755")));
    // Period 7 is given a start of 0x0A:0x0F. value() gives it back in minutes: 10 * 60 + 15 =
    // 615.
    f.feed(QStringLiteral("CC78*02*0007*0A0F"));
    f.feed(QStringLiteral("CC82*07*0011*03"));
    const QJsonObject state = f.exchange.saveState();

    SimFixture g;
    QString error;
    QVERIFY2(g.exchange.loadState(state, &error), qPrintable(error));
    QCOMPARE(tariffs(g.exchange).records(), tariffs(f.exchange).records());
    QCOMPARE(periods(g.exchange).value(7, 2), 10 * 60 + 15);
    QCOMPARE(grades(g.exchange).value(17, 7), 3);
    QCOMPARE(g.feed(QStringLiteral("CC76FF")), f.feed(QStringLiteral("CC76FF")));
    QCOMPARE(g.feed(QStringLiteral("CC80FF")), f.feed(QStringLiteral("CC80FF")));
}

void TestSimCharging::badStateIsRefused_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QByteArray>("json");
    // Tariffs are saved as "records" strings, periods and grades as "values" arrays of rows. Each
    // entry here is refused: a string that is no record, the same prefix twice, a periods list
    // with one row, and level 9 in grade rows.
    QTest::newRow("tariffs: not a record") << "tariffs" << QByteArray(R"({"records": ["010"]})");
    QTest::newRow("tariffs: a prefix twice")
        << "tariffs"
        << (QByteArray(R"({"records": [")") + record("0755").toLatin1() + "\", \"" + record("0755").toLatin1() + "\"]}");
    QTest::newRow("periods: 11 rows") << "periods" << QByteArray(R"({"values": [[0,0,0,100,100,100,100,100,100,100,100,100,100]]})");
    QTest::newRow("grades: level 9")
        << "grades" << QByteArray(R"({"values": [)") + QByteArray("[0,0,0,9,0,0,0,0,0,0,0],").repeated(31)
               + QByteArray("[0,0,0,0,0,0,0,0,0,0,0]]}");
}

void TestSimCharging::badStateIsRefused()
{
    QFETCH(QString, family);
    QFETCH(QByteArray, json);
    SimFixture f;
    QJsonObject state = f.exchange.saveState();
    // The three wildcard reads snapshot every charging family. After the refused load they must
    // read the same, so no family is partly loaded.
    const QStringList before = f.feed(QStringLiteral("CC7000FF")) + f.feed(QStringLiteral("CC76FF")) + f.feed(QStringLiteral("CC80FF"));
    QJsonObject families = state.value(QStringLiteral("families")).toObject();
    families.insert(family, QJsonDocument::fromJson(json).object());
    state.insert(QStringLiteral("families"), families);
    QString error;
    QVERIFY(!f.exchange.loadState(state, &error));
    QVERIFY2(error.startsWith(family), qPrintable(error));
    QCOMPARE(f.feed(QStringLiteral("CC7000FF")) + f.feed(QStringLiteral("CC76FF")) + f.feed(QStringLiteral("CC80FF")), before);
}

QTEST_MAIN(TestSimCharging)
#include "tst_sim_charging.moc"
