// The families of the simulated exchange: the system block and the extensions, and the
// state they save and load.

#include "SimTestSupport.h"
#include "SimText.h"
#include "StateFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using namespace vivasim;

namespace {

// One value of a "21" message as the program cuts it: field, slot (field 14 only, else
// -1), extension index, value.
struct Item
{
    // Two-digit decimal field number, taken from the characters right after "CC21", e.g. 3 for
    // "CC2103...".
    int field;
    // Only field 14 carries a slot, read from the first two payload characters; -1 otherwise, so
    // keys built from items match the keys built for the expected set.
    int slot;
    // The message's hex start index plus the value's position, so the third value of a message
    // starting at 000A is index 12.
    int index;
    QString value;
};

// Cuts a "21" message the way the program's dispatcher does; fails the test on a
// message that does not fit the layout.
QList<Item> cutReadMessage(const QString &line)
{
    // An empty result is the failure signal: callers check for it, so every rejected line returns
    // an empty list rather than stopping the test here.
    QList<Item> items;
    if (!line.startsWith(QLatin1String("CC21"))) {
        qWarning("not a 21 message: %s", qPrintable(line));
        return items;
    }
    const int field = line.mid(4, 2).toInt();
    const QString payload = line.mid(6);
    // Field 14 values are one slot's two characters; other widths come from the family, and a
    // width of zero or less means the field has no layout and the line is rejected below.
    const int width = field == 14 ? 2 : ExtensionFamily::valueWidth(field);
    // The head is the part of the payload before the values: two slot characters plus four index
    // characters for field 14, else only the four index characters.
    const int head = field == 14 ? 6 : 4;
    const int slot = field == 14 ? payload.left(2).toInt() : -1;
    // The four hex digits just before the values give the first index; a non-hex index becomes -1
    // and is rejected. For "CC2103000A0303030303030303" the payload is "000A0303030303030303",
    // start is 10, and eight two-character values follow for indices 10 to 17.
    const int start = int(hexValue(QStringView(payload).mid(head - 4, 4)).value_or(-1));
    // A value part that does not split into whole values rejects the line as a whole instead of
    // cutting it short.
    if (width <= 0 || start < 0 || (payload.size() - head) % width != 0)
        return items;
    // A payload that is only a head yields no items, which callers treat as a failure.
    for (int k = 0; head + k * width < payload.size(); ++k)
        items.append(Item{field, slot, start + k, payload.mid(head + k * width, width)});
    return items;
}

// The value a read message should report for one item: the whole held string, or for field 14 the
// two characters of the asked slot. With extension 5's field 14 at "000A1E0000000000", slot 2
// gives "1E".
QString heldValue(SimExchange &e, int index, int field, int slot)
{
    const QString v = e.extensions().value(index, field);
    return slot < 0 ? v : v.mid(2 * slot, 2);
}

} // namespace

// Data-driven tests: QTest runs each test once per row its _data function adds, and every test
// function builds its own SimFixture, so no row sees what another row fed.
class TestSimFamilies : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void systemBlock_data();
    void systemBlock();
    void clockReadsAndRunsOn();
    void systemWrites_data();
    void systemWrites();
    void maintenance_data();
    void maintenance();
    void extensionReadAll();
    void extensionReadAllFollowsEquippedCount();
    void extensionRangeRead_data();
    void extensionRangeRead();
    void extensionWrites_data();
    void extensionWrites();
    void extensionEditEchoes_data();
    void extensionEditEchoes();
    void protocolFaults_data();
    void protocolFaults();
    void stateRoundTrip();
    void badStateIsRefused_data();
    void badStateIsRefused();
    void stateFile();
    void randomCommandsKeepTheStateValid();
};

// Expected answers to a full read of the system block. Message 01 strings parameters 0 to 9
// together without their numbers, as the single-parameter writes below confirm: version 011105,
// date 05122507 (year, month, day, weekday), time 140509, extensions 0078 (120), accounts 0200,
// trunks 000C, consoles 01, flexible length 04, then 00 and operator digits 9F, 40 characters in
// all.
void TestSimFamilies::systemBlock_data()
{
    // Which of the four messages of the block the row checks, counted from zero.
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("expected");
    // 2005-12-25 14:05:09, a Sunday (weekday 7).
    QTest::newRow("01: version, date, time, capacities, operator digits")
        << 0 << "CC1601" "011105" "05122507" "140509" "0078" "0200" "000C" "01" "04" "00" "9F";
    // Parameters 10 to 20 as eleven two-digit values in order, hence 22 payload characters.
    QTest::newRow("02: parameters 10-20") << 1 << "CC1602" "00" "00" "00" "0A" "0A" "2D" "14" "1E" "01" "01" "01";
    // Twelve values for parameters 21 to 32, 24 characters.
    QTest::newRow("03: parameters 21-32") << 2 << "CC1603" "05" "05" "05" "05" "05" "05" "00" "00" "00" "00" "00" "04";
    // Fifteen values for parameters 33 to 47, 30 characters; 35 and 46 start at FF, the value the
    // refused console-extension and trunk writes fall back to.
    QTest::newRow("04: parameters 33-47")
        << 3 << "CC1604" "00" "FF" "FF" "FF" "FF" "FF" "FF" "FF" "FF" "FF" "00" "00" "FF" "FF" "00";
}

void TestSimFamilies::systemBlock()
{
    QFETCH(int, message);
    QFETCH(QString, expected);
    SimFixture f;
    // Field FF over FFFF asks for the whole block; the answer is exactly the four messages, with
    // no echo after them.
    const QStringList answer = f.feed(QStringLiteral("CC16FFFF"));
    QCOMPARE(answer.size(), 4);
    QCOMPARE(answer.at(message), expected);
    // The payload is what follows the six-character head, "CC16" plus the message number.
    const int payloadLengths[] = {40, 22, 24, 30};
    QCOMPARE(answer.at(message).size() - 6, payloadLengths[message]);
}

void TestSimFamilies::clockReadsAndRunsOn()
{
    SimFixture f;
    // A read uses code 11 with the parameter number twice and is answered with code 12 carrying
    // the value, here the factory date 2005-12-25, weekday 07.
    QCOMPARE(f.feed(QStringLiteral("CC110101")), QStringList{"CC120105122507"});
    QCOMPARE(f.feed(QStringLiteral("CC110202")), QStringList{"CC1202140509"});
    // Setting the time echoes it; from then on the exchange's clock runs from that time as the
    // fixture's clock moves, as the next steps show.
    QCOMPARE(f.feed(QStringLiteral("CC1202235959")), QStringList{"CC1202235959"});
    // The exchange's clock runs on from the time set: two seconds later it is Monday.
    f.now = f.now.addSecs(2);
    // 23:59:59 plus two seconds is 00:00:01 the next day, so the day becomes 26 and the weekday
    // wraps from 07 to 01.
    QCOMPARE(f.feed(QStringLiteral("CC110101")), QStringList{"CC120105122601"});
    QCOMPARE(f.feed(QStringLiteral("CC110202")), QStringList{"CC1202000001"});
    QCOMPARE(f.feed(QStringLiteral("CC110201")), QStringList()); // not a read of one parameter
}

void TestSimFamilies::systemWrites_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("answer");
    // Every answer echoes the value now held: an accepted write echoes what was sent, a refused
    // one echoes the unchanged factory value instead of staying silent.
    QTest::newRow("extensions 96") << "CC12030060" << QStringList{"CC12030060"};
    // 0x64 is 100, not a multiple of 8, so the factory 0x78 (120) stays and is what comes back.
    QTest::newRow("extensions 100, not a multiple of 8") << "CC12030064" << QStringList{"CC12030078"};
    // 0x80 is 128, above the 120 the family holds.
    QTest::newRow("extensions 128, too many") << "CC12030080" << QStringList{"CC12030078"};
    // Three digits where four are needed count as a refusal, still with an answer.
    QTest::newRow("extensions, short value") << "CC1203006" << QStringList{"CC12030078"};
    QTest::newRow("accounts 256") << "CC12040100" << QStringList{"CC12040100"};
    QTest::newRow("trunks 15") << "CC1205000F" << QStringList{"CC1205000F"};
    // 0x10 is 16, refused while 15 is taken; the factory 000C (12) stays.
    QTest::newRow("trunks 16") << "CC12050010" << QStringList{"CC1205000C"};
    QTest::newRow("consoles 3") << "CC120603" << QStringList{"CC120603"};
    QTest::newRow("consoles 5") << "CC120605" << QStringList{"CC120601"};
    QTest::newRow("flexible length 3") << "CC120703" << QStringList{"CC120703"};
    QTest::newRow("flexible length 9") << "CC120709" << QStringList{"CC120704"};
    QTest::newRow("operator digits 8") << "CC12098F" << QStringList{"CC12098F"};
    QTest::newRow("operator digits none") << "CC1209FF" << QStringList{"CC1209FF"};
    // 8F and FF are taken but 9A is refused, so the factory 9F comes back.
    QTest::newRow("operator digits with a letter") << "CC12099A" << QStringList{"CC12099F"};
    QTest::newRow("night service") << "CC121002" << QStringList{"CC121002"};
    QTest::newRow("service mode 3") << "CC121003" << QStringList{"CC121000"};
    QTest::newRow("switch off") << "CC121900" << QStringList{"CC121900"};
    QTest::newRow("switch 2") << "CC121902" << QStringList{"CC121901"};
    // The value is hex: 1E is 30, replacing the factory 0A of parameter 13.
    QTest::newRow("timer in hex") << "CC12131E" << QStringList{"CC12131E"};
    QTest::newRow("console extension 119") << "CC123577" << QStringList{"CC123577"};
    // 0x78 would be extension 120, one past the last, so the parameter keeps its factory FF.
    QTest::newRow("console extension 120") << "CC123578" << QStringList{"CC1235FF"};
    QTest::newRow("trunk 1") << "CC124601" << QStringList{"CC124601"};
    QTest::newRow("trunk 16") << "CC124610" << QStringList{"CC1246FF"};
    // The sent 02 is ignored and the held 011105 echoed.
    QTest::newRow("version is read-only") << "CC1200021105" << QStringList{"CC1200011105"};
    QTest::newRow("date") << "CC120106010107" << QStringList{"CC120106010107"};
    // 2006-01-01 was a Sunday; the weekday sent (03) is replaced by 07, worked out from the date.
    QTest::newRow("date with a wrong weekday") << "CC120106010103" << QStringList{"CC120106010107"};
    // A date that does not exist leaves the factory date in place.
    QTest::newRow("date 30 February") << "CC120106023007" << QStringList{"CC120105122507"};
    QTest::newRow("time") << "CC1202073000" << QStringList{"CC1202073000"};
    QTest::newRow("time 24:60") << "CC1202246000" << QStringList{"CC1202140509"};
    // Parameter 48 and an unparsable number get no answer at all, not even an echo.
    QTest::newRow("parameter 48") << "CC124800" << QStringList();
    QTest::newRow("parameter FF") << "CC12FF00" << QStringList();
}

void TestSimFamilies::systemWrites()
{
    QFETCH(QString, command);
    QFETCH(QStringList, answer);
    SimFixture f;
    QCOMPARE(f.feed(command), answer);
    // What the echo says is what a full read reports afterwards.
    if (!answer.isEmpty()) {
        // The parameter number sits, in decimal, right after "CC12".
        const int number = answer.first().mid(4, 2).toInt();
        // For refused writes this confirms that the echo reports held state, not the command.
        QCOMPARE(f.exchange.system().field(number), answer.first().mid(6));
    }
}

void TestSimFamilies::maintenance_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("firstNumber");    // extension 0 afterwards
    QTest::addColumn<QString>("grade");          // grade A of extension 16 afterwards
    QTest::addColumn<QString>("extensionCount"); // system parameter 3 afterwards
    QTest::addColumn<int>("records");            // records still stored
    // Before the order: flexible length 3, extension 0 renumbered 555, grade 05, 96
    // extensions, two stored records.
    QTest::newRow("reset keeps everything") << "CC3801" << "555FFFFF" << "05" << "0060" << 2;
    // Only the stored records go.
    QTest::newRow("clear stored records") << "CC3802" << "555FFFFF" << "05" << "0060" << 0;
    // Factory flexible numbers follow the current flexible length: with length 3 extension 0 gets
    // 801 rather than 8001, while grade and count stay.
    QTest::newRow("factory flexible numbers") << "CC3803" << "801FFFFF" << "05" << "0060" << 2;
    // Also resets other extension settings, so the grade returns to 03, yet the equipped count and
    // the records stay.
    QTest::newRow("general initialisation") << "CC3804" << "801FFFFF" << "03" << "0060" << 2;
    // Restores the system parameters as well (length 4, 120 extensions) and drops the stored
    // records.
    QTest::newRow("factory initialisation") << "CC3901" << "8001FFFF" << "03" << "0078" << 0;
}

void TestSimFamilies::maintenance()
{
    QFETCH(QString, order);
    QFETCH(QString, firstNumber);
    QFETCH(QString, grade);
    QFETCH(QString, extensionCount);
    QFETCH(int, records);
    SimFixture f;
    // Flexible length 3 first, which the factory-numbers row relies on to produce 801.
    f.feed(QStringLiteral("CC120703"));
    // 0x60 is 96 extensions, so the count differs from the factory 0078 that only a factory
    // initialisation brings back.
    f.feed(QStringLiteral("CC12030060"));
    // Field 00 of extension 0000 renumbered; checking the echo makes sure the setup really took.
    QCOMPARE(f.feed(QStringLiteral("CC22000000555FFFFF")), QStringList{"CC22000000555FFFFF"});
    // Grade (field 03) of extension 0x10, i.e. 16, set to 05.
    f.feed(QStringLiteral("CC2203001005"));
    // Two queued records, so the clearing orders have something to drop.
    f.exchange.addBurst(2);

    QCOMPARE(f.feed(order), QStringList{order});
    QCOMPARE(f.exchange.extensions().value(0, 0), firstNumber);
    QCOMPARE(f.exchange.extensions().value(16, 3), grade);
    QCOMPARE(f.exchange.system().field(3), extensionCount);
    QCOMPARE(f.exchange.outbox().pending(), records);
    // CC3805 is not an order; nothing answers it.
    QCOMPARE(f.feed(QStringLiteral("CC3805")), QStringList());
}

void TestSimFamilies::extensionReadAll()
{
    SimFixture f;
    // Field FF over FFFF to FFFF asks for every field of every extension; the echo of the command
    // closes the answer.
    const QStringList answer = f.feed(QStringLiteral("CC20FFFFFFFFFF"));
    QVERIFY(!answer.isEmpty());
    QCOMPARE(answer.last(), QStringLiteral("CC20FFFFFFFFFF"));

    // Every reported field of every extension exactly once (field 14: every slot), with
    // the value the exchange holds; never field 46; at most eight values per message.
    QMap<QString, int> seen;
    // The closing echo is not a 21 message, so it is left out.
    for (int i = 0; i < answer.size() - 1; ++i) {
        const QString &line = answer.at(i);
        const QList<Item> items = cutReadMessage(line);
        QVERIFY2(!items.isEmpty(), qPrintable(line));
        QVERIFY2(items.size() <= ExtensionFamily::ValuesPerMessage, qPrintable(line));
        for (const Item &item : items) {
            QVERIFY2(item.field != 46, qPrintable(line));
            QVERIFY2(item.index >= 0 && item.index < ExtensionFamily::Capacity, qPrintable(line));
            // Each reported value must match held state, so the read cannot show one thing while
            // holding another.
            QCOMPARE(item.value, heldValue(f.exchange, item.index, item.field, item.slot));
            // Keys look like "3/-1/5" or, for field 14, "14/2/5"; counting them finds both gaps
            // and repeats.
            ++seen[QStringLiteral("%1/%2/%3").arg(item.field).arg(item.slot).arg(item.index)];
        }
    }
    int expected = 0;
    for (int field = 0; field < ExtensionFamily::FieldCount; ++field) {
        if (field == 46)
            continue;
        // Field 14 is expected once per slot, other fields once.
        const int slotCount = field == 14 ? ExtensionFamily::CallLimitSlots : 1;
        for (int slot = 0; slot < slotCount; ++slot) {
            for (int index = 0; index < ExtensionFamily::Capacity; ++index) {
                const QString key = QStringLiteral("%1/%2/%3").arg(field).arg(field == 14 ? slot : -1).arg(index);
                // value() gives 0 for a key never seen, so this one check catches both missing and
                // repeated items.
                QVERIFY2(seen.value(key) == 1, qPrintable(key));
                ++expected;
            }
        }
    }
    // With every expected key seen once, an equal size leaves no room for keys outside the
    // expected set, such as field 46 or an index past the capacity.
    QCOMPARE(seen.size(), expected);

    // Some values the program shows from this read.
    QCOMPARE(f.exchange.extensions().value(0, 0), QStringLiteral("8001FFFF"));
    QCOMPARE(f.exchange.extensions().value(119, 0), QStringLiteral("8120FFFF"));
    // Wake-up as hour, minute, count in hex: 07, 1E (30), 03.
    QCOMPARE(f.exchange.extensions().value(12, 18), QStringLiteral("071E03"));
    // Balance as sign byte 00, units 0x00C8 (200), hundredths 00: +200.00.
    QCOMPARE(f.exchange.extensions().value(3, 45), QStringLiteral("0000C800"));
}

void TestSimFamilies::extensionReadAllFollowsEquippedCount()
{
    SimFixture f;
    f.feed(QStringLiteral("CC12030010")); // 16 extensions equipped
    const QStringList answer = f.feed(QStringLiteral("CC20FFFFFFFFFF"));
    int items = 0;
    for (int i = 0; i < answer.size() - 1; ++i) {
        for (const Item &item : cutReadMessage(answer.at(i))) {
            QVERIFY(item.index < 16);
            ++items;
        }
    }
    QCOMPARE(items, 16 * (51 + 7)); // fields 0-51 but 46, and the seven further slots of field 14
}

void TestSimFamilies::extensionRangeRead_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("answer");
    // Field 03 from 000A to 0013 (10 to 19): eight values in the first message, the last two in a
    // second one starting at 0012, then the echo.
    QTest::newRow("grade A of 10-19")
        << "CC2003000A0013" << QStringList{"CC2103000A0303030303030303", "CC210300120305", "CC2003000A0013"};
    // First and last index equal gives one value; extension 3 holds 200.00.
    QTest::newRow("one balance") << "CC204500030003" << QStringList{"CC21450003" "0000C800", "CC204500030003"};
    QTest::newRow("wake-up of 11-13")
        << "CC2018000B000D" << QStringList{"CC2118000B" "FFFFFF" "071E03" "FFFFFF", "CC2018000B000D"};
    // An end of FFFF means up to the last extension: 0x76 is 118, so 118 and 119.
    QTest::newRow("flexible numbers of 118 to the end")
        << "CC20000076FFFF" << QStringList{"CC21000076" "8119FFFF" "8120FFFF", "CC20000076FFFF"};
    // Field 14 is answered slot by slot, one message per slot with the slot number after the
    // field, here holding 00, 0A, 1E and then 00.
    QTest::newRow("call limits of 5") << "CC201400050005"
                                      << QStringList{"CC2114000005" "00", "CC2114010005" "0A", "CC2114020005" "1E",
                                                     "CC2114030005" "00", "CC2114040005" "00", "CC2114050005" "00",
                                                     "CC2114060005" "00", "CC2114070005" "00", "CC201400050005"};
    // Field 46 has nothing to report, but the range still gets its echo.
    QTest::newRow("46 has no state, only the echo") << "CC204600000077" << QStringList{"CC204600000077"};
    // A first index above the last gives no values, yet is still echoed.
    QTest::newRow("empty range, only the echo") << "CC200300100005" << QStringList{"CC200300100005"};
    // A malformed read is neither answered nor echoed.
    QTest::newRow("bad first index") << "CC200300G00005" << QStringList();
    QTest::newRow("short") << "CC2003000A" << QStringList();
}

void TestSimFamilies::extensionRangeRead()
{
    QFETCH(QString, command);
    QFETCH(QStringList, answer);
    SimFixture f;
    QCOMPARE(f.feed(command), answer);
}

void TestSimFamilies::protocolFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("answer");
    QTest::addColumn<QString>("held"); // field 03 of extension 5 afterwards
    // "no-echo:20:03" drops only the closing echo of code-20 reads of field 03; the values still
    // come.
    QTest::newRow("no echo to that read") << "no-echo:20:03" << "CC2003000A0013"
                                          << QStringList{"CC2103000A0303030303030303", "CC210300120305"} << "03";
    // A fault on field 04 leaves a field 45 read complete.
    QTest::newRow("no echo, another field") << "no-echo:20:04" << "CC204500030003"
                                            << QStringList{"CC21450003" "0000C800", "CC204500030003"} << "03";
    // "*" matches any field.
    QTest::newRow("no echo, any field") << "no-echo:20:*" << "CC204500030003"
                                        << QStringList{"CC21450003" "0000C800"} << "03";
    // The write gets no answer but is still applied, as the held 07 shows.
    QTest::newRow("no answer to a write, still taken") << "no-answer:22:03" << "CC2203000507" << QStringList{} << "07";
    QTest::newRow("no answer, another field") << "no-answer:22:04" << "CC2203000507" << QStringList{"CC2203000507"} << "07";
    // The slot write loses its answer; field 03 keeps its factory 03 because the write is to field
    // 14.
    QTest::newRow("no answer to call-limit slots") << "no-answer:22:14" << "CC2214030005" "1E" << QStringList{} << "03";
    // Items 12 and 13 are dropped and the message is split at the gap: 10-11 in one, 14-15 in a
    // new message starting at 000E.
    QTest::newRow("items missing in the middle")
        << "missing-items:20:03:12-13" << "CC2003000A000F"
        << QStringList{"CC2103000A0303", "CC2103000E0303", "CC2003000A000F"} << "03";
    // Dropping the first item moves the message start to 000B.
    QTest::newRow("one item missing at the start")
        << "missing-items:20:03:10" << "CC2003000A000C" << QStringList{"CC2103000B0303", "CC2003000A000C"} << "03";
    QTest::newRow("missing items of another field")
        << "missing-items:20:04:0-119" << "CC2003000A000B" << QStringList{"CC2103000A0303", "CC2003000A000B"} << "03";
    // Item 5 is dropped from every slot message, leaving only extension 6 in each.
    QTest::newRow("missing call-limit items")
        << "missing-items:20:14:5" << "CC201400050006"
        << QStringList{"CC2114000006" "00", "CC2114010006" "00", "CC2114020006" "00", "CC2114030006" "00",
                       "CC2114040006" "00", "CC2114050006" "00", "CC2114060006" "00", "CC2114070006" "00",
                       "CC201400050006"}
        << "03";
}

void TestSimFamilies::protocolFaults()
{
    QFETCH(QString, fault);
    QFETCH(QString, command);
    QFETCH(QStringList, answer);
    QFETCH(QString, held);
    SimFixture f;
    QString error;
    // parse reports why a text is refused through the error string.
    const auto parsed = ProtocolFault::parse(fault, &error);
    QVERIFY2(parsed, qPrintable(error));
    // text() must give back a string that parses to the same fault.
    QCOMPARE(ProtocolFault::parse(parsed->text(), nullptr), parsed);
    f.exchange.faults().add(*parsed);
    QCOMPARE(f.feed(command), answer);
    QCOMPARE(f.exchange.extensions().value(5, 3), held);
    // Without the fault the exchange answers in full again.
    SimFixture clean;
    const QStringList full = clean.feed(command);
    // Clearing the faults restores full answers; for write rows this repeats the same write, which
    // leaves the value as it was.
    f.exchange.faults().clear();
    QCOMPARE(f.feed(command), full);
}

void TestSimFamilies::extensionWrites_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("answer");
    QTest::addColumn<QStringList>("held"); // "index/field/value" afterwards
    // Grade 05 of extension 16 is taken.
    QTest::newRow("grade") << "CC2203001005" << QStringList{"CC2203001005"} << QStringList{"16/3/05"};
    // Grade 9 is refused; the echo and the state keep 03.
    QTest::newRow("grade 9 refused") << "CC2203001009" << QStringList{"CC2203001003"} << QStringList{"16/3/03"};
    QTest::newRow("switch") << "CC2207000500" << QStringList{"CC2207000500"} << QStringList{"5/7/00"};
    // 02 is refused and the factory 01 stays.
    QTest::newRow("switch 02 refused") << "CC2207000502" << QStringList{"CC2207000501"} << QStringList{"5/7/01"};
    QTest::newRow("attribute 6 refused") << "CC2205000506" << QStringList{"CC2205000501"} << QStringList{"5/5/01"};
    // Slot 03 of extension 5 gets 1E and the other seven slots stay; the held 16 characters are
    // two per slot, slots 0 to 7.
    QTest::newRow("call limit slot 3") << "CC22140300051E" << QStringList{"CC22140300051E"}
                                       << QStringList{"5/14/000A1E1E00000000"};
    // Slots run 0 to 7; slot 8 gets no answer and the value stays at the factory 000A1E0000000000.
    QTest::newRow("call limit slot 8") << "CC22140800051E" << QStringList() << QStringList{"5/14/000A1E0000000000"};
    // Without a slot, 16 hex digits set all eight slots at once, and each slot is echoed in its
    // own message.
    QTest::newRow("all call limits")
        << "CC22140005" "0102030405060708"
        << QStringList{"CC2214000005" "01", "CC2214010005" "02", "CC2214020005" "03", "CC2214030005" "04",
                       "CC2214040005" "05", "CC2214050005" "06", "CC2214060005" "07", "CC2214070005" "08"}
        << QStringList{"5/14/0102030405060708"};
    // Hour, minute, count in hex: 08, 0A (10), 01.
    QTest::newRow("wake-up 08:10 once") << "CC2218000C080A01" << QStringList{"CC2218000C080A01"} << QStringList{"12/18/080A01"};
    QTest::newRow("wake-up cleared") << "CC2218000CFFFFFF" << QStringList{"CC2218000CFFFFFF"} << QStringList{"12/18/FFFFFF"};
    // 0x18 is hour 24, refused; extension 12 keeps 07:30 three times.
    QTest::newRow("wake-up 24:30 refused") << "CC2218000C181E03" << QStringList{"CC2218000C071E03"} << QStringList{"12/18/071E03"};
    // Field 45 sets the balance: sign 00, 0x0064 = 100 units, 0x32 = 50 hundredths, so +100.50.
    QTest::newRow("set deposit 100.50") << "CC2245000500006432" << QStringList{"CC2245000500006432"} << QStringList{"5/45/00006432"};
    // Sign 01 makes the amount negative: -10.00.
    QTest::newRow("set deposit -10") << "CC2245000501000A00" << QStringList{"CC2245000501000A00"} << QStringList{"5/45/01000A00"};
    // Sign 02 is refused; extension 5 holds zero, which the echo reports.
    QTest::newRow("set deposit, bad sign") << "CC2245000502000A00" << QStringList{"CC2245000500000000"} << QStringList{"5/45/00000000"};
    // Field 46 adds to the balance held in field 45 and echoes the amount added: 200.00 + 10.50 =
    // 210.50, i.e. 0x00D2 and 0x32.
    QTest::newRow("add 10.50 to 200") << "CC2246000300000A32" << QStringList{"CC2246000300000A32"} << QStringList{"3/45/0000D232"};
    // 200.00 - 0.50 = 199.50, i.e. 0x00C7 and 0x32.
    QTest::newRow("add -0.50 to 200") << "CC2246000301000032" << QStringList{"CC2246000301000032"} << QStringList{"3/45/0000C732"};
    // Hundredths 0xFF (255) are refused; the echo shows a zero amount and the balance stays
    // 200.00.
    QTest::newRow("add a bad amount") << "CC22460003000000FF" << QStringList{"CC2246000300000000"} << QStringList{"3/45/0000C800"};
    // Field 51 on extension 11 sets the whole block of eight holding it, 8 to 15; 7 and 16 keep
    // 00.
    QTest::newRow("polarity for the block of eight")
        << "CC2251000B01" << QStringList{"CC2251000B01"} << QStringList{"7/51/00", "8/51/01", "11/51/01", "15/51/01", "16/51/00"};
    QTest::newRow("flexible number") << "CC220000059999FFFF" << QStringList{"CC220000059999FFFF"} << QStringList{"5/0/9999FFFF"};
    // A number shorter than the field is padded with F to its eight characters.
    QTest::newRow("flexible number, short form") << "CC2200000577" << QStringList{"CC2200000577FFFFFF"} << QStringList{"5/0/77FFFFFF"};
    // 8002 already belongs to extension 1, so the write is refused and extension 5 keeps its own
    // 8006 (8001 + 5).
    QTest::newRow("flexible number of another") << "CC220000058002FFFF" << QStringList{"CC220000058006FFFF"}
                                                << QStringList{"5/0/8006FFFF", "1/0/8002FFFF"};
    // Six digits exceed the flexible length of 4.
    QTest::newRow("flexible number too long") << "CC22000005123456FF" << QStringList{"CC220000058006FFFF"} << QStringList{"5/0/8006FFFF"};
    // Switching deposit off on extension 3 also zeroes its 200.00 balance.
    QTest::newRow("deposit off clears the balance") << "CC22430003FF" << QStringList{"CC22430003FF"}
                                                    << QStringList{"3/43/FF", "3/45/00000000"};
    QTest::newRow("busy to extension 119") << "CC22230005A077" << QStringList{"CC22230005A077"} << QStringList{"5/23/A077"};
    // 0x78 would be extension 120, past the last; the forwarding is left empty as FFFF.
    QTest::newRow("busy to extension 120") << "CC22230005A078" << QStringList{"CC22230005FFFF"} << QStringList{"5/23/FFFF"};
    // B004 is refused while B001 is taken in the editing rows.
    QTest::newRow("busy to group 5") << "CC22230005B004" << QStringList{"CC22230005FFFF"} << QStringList{"5/23/FFFF"};
    QTest::newRow("hot line outside") << "CC22220005B000" << QStringList{"CC22220005B000"} << QStringList{"5/22/B000"};
    QTest::newRow("hot line to extension 4") << "CC22220005A004" << QStringList{"CC22220005A004"} << QStringList{"5/22/A004"};
    QTest::newRow("busy forwarding cleared") << "CC22230001FFFF" << QStringList{"CC22230001FFFF"} << QStringList{"1/23/FFFF"};
    QTest::newRow("password") << "CC221700051234" << QStringList{"CC221700051234"} << QStringList{"5/17/1234"};
    QTest::newRow("password cleared") << "CC22170007FFFF" << QStringList{"CC22170007FFFF"} << QStringList{"7/17/FFFF"};
    // Field 60 and extension 0x78 (120) lie outside the family and get no answer.
    QTest::newRow("field 60") << "CC2260000501" << QStringList() << QStringList();
    QTest::newRow("extension 120") << "CC2203007805" << QStringList() << QStringList();
    // A non-hex index is ignored; extension 1's grade stays 03.
    QTest::newRow("index not hex") << "CC220300G105" << QStringList() << QStringList{"1/3/03"};
    // Five hex digits for a two-character field: no answer, nothing changed.
    QTest::newRow("value of the wrong width") << "CC22030005050" << QStringList() << QStringList{"5/3/03"};
}

void TestSimFamilies::extensionWrites()
{
    QFETCH(QString, command);
    QFETCH(QStringList, answer);
    QFETCH(QStringList, held);
    SimFixture f;
    QCOMPARE(f.feed(command), answer);
    // Each check names an index, a field and the value held there.
    for (const QString &check : held) {
        const QStringList parts = check.split(u'/');
        QCOMPARE(f.exchange.extensions().value(parts.at(0).toInt(), parts.at(1).toInt()), parts.at(2));
    }
    // A full read afterwards reports the same values as the echo.
    if (!answer.isEmpty() && !command.startsWith(QLatin1String("CC2246"))) {
        const QStringList all = f.feed(QStringLiteral("CC20FFFFFFFFFF"));
        for (const QString &echo : answer) {
            const int field = echo.mid(4, 2).toInt();
            if (field == 51)
                continue;
            // Field 14 echoes carry the slot before the index, which shifts the index two
            // characters to the right.
            const int slot = field == 14 ? echo.mid(6, 2).toInt() : -1;
            const int index = int(hexValue(QStringView(echo).mid(field == 14 ? 8 : 6, 4)).value());
            bool found = false;
            for (const QString &line : all) {
                if (!line.startsWith(QLatin1String("CC21")))
                    continue;
                for (const Item &item : cutReadMessage(line)) {
                    if (item.field == field && item.slot == slot && item.index == index) {
                        // The value is the tail of the echo, so comparing the right-most
                        // characters skips the head whatever the field's width.
                        QCOMPARE(item.value, echo.right(item.value.size()));
                        found = true;
                    }
                }
            }
            // Every echoed item must turn up in the full read.
            QVERIFY2(found, qPrintable(echo));
        }
    }
}

// The commands the extension editing composes (with "*" between the fields, as the program
// writes them), and the lines the exchange answers them with, in order.
void TestSimFamilies::extensionEditEchoes_data()
{
    QTest::addColumn<int>("equipped");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("echoes");
    // The answer to all eight slots at once: one message per slot.
    const auto all = [](const QString &value) {
        QStringList lines;
        for (int slot = 0; slot < 8; ++slot)
            lines << QStringLiteral("CC22140") + QString::number(slot) + QStringLiteral("0005") + value;
        return lines;
    };
    QTest::newRow("call limit, one slot") << 120 << QStringList{"22*14*030005*1E"} << QStringList{"CC22140300051E"};
    // FF is accepted as a slot value.
    QTest::newRow("call limit, the most") << 120 << QStringList{"22*14*070005*FF"} << QStringList{"CC2214070005FF"};
    QTest::newRow("call limits, all set") << 120 << QStringList{"22*14*0005*FFFFFFFFFFFFFFFF"}
                                          << all(QStringLiteral("FF"));
    QTest::newRow("call limits, all cleared") << 120 << QStringList{"22*14*0005*0000000000000000"}
                                              << all(QStringLiteral("00"));
    QTest::newRow("wake-up 07:30 three times") << 120 << QStringList{"22*18*0005*07*1E*03"} << QStringList{"CC22180005071E03"};
    QTest::newRow("wake-up cleared") << 120 << QStringList{"22*18*000C*FFFFFF"} << QStringList{"CC2218000CFFFFFF"};
    QTest::newRow("hot line to an extension") << 120 << QStringList{"22*22*0005*A009"} << QStringList{"CC22220005A009"};
    QTest::newRow("hot line outside") << 120 << QStringList{"22*22*0005*B000"} << QStringList{"CC22220005B000"};
    QTest::newRow("hot line virtual") << 120 << QStringList{"22*22*0005*C000"} << QStringList{"CC22220005C000"};
    QTest::newRow("hot line cleared") << 120 << QStringList{"22*22*0005*FFFF"} << QStringList{"CC22220005FFFF"};
    QTest::newRow("busy to group 2") << 120 << QStringList{"22*23*0005*B001"} << QStringList{"CC22230005B001"};
    QTest::newRow("away to extension 0") << 120 << QStringList{"22*24*0005*A000"} << QStringList{"CC22240005A000"};
    QTest::newRow("no answer, virtual") << 120 << QStringList{"22*25*0005*C000"} << QStringList{"CC22250005C000"};
    // With 16 equipped, A010 points at extension 16, which is not equipped, so it is refused as
    // FFFF.
    QTest::newRow("hot line to an extension not equipped")
        << 16 << QStringList{"22*22*0005*A010"} << QStringList{"CC22220005FFFF"};
    // Extension 15 is the last equipped and is accepted.
    QTest::newRow("busy to the last extension equipped")
        << 16 << QStringList{"22*23*0005*A00F"} << QStringList{"CC22230005A00F"};
    // Deposit off clears the balance first; the zero balance set after it is echoed as sent.
    QTest::newRow("deposit off, then the balance") << 120 << QStringList{"22*43*0003*FF", "22*45*0003*00*0000*00"}
                                                   << QStringList{"CC22430003FF", "CC2245000300000000"};
    QTest::newRow("deposit on") << 120 << QStringList{"22*43*0005*00"} << QStringList{"CC2243000500"};
    QTest::newRow("balance set to -12.50") << 120 << QStringList{"22*45*0003*01*000C*32"} << QStringList{"CC2245000301000C32"};
    // The stars need not fall between fields, since all are removed; the echo is the amount added,
    // 5.00, not the new balance.
    QTest::newRow("5 added to 200: the amount added") << 120 << QStringList{"22*460003*00*0005*00"}
                                                      << QStringList{"CC2246000300000500"};
    QTest::newRow("attribute closed") << 120 << QStringList{"22*05*0003*04"} << QStringList{"CC2205000304"};
    // Code 42 commands go through the same composing and echo.
    QTest::newRow("group call of trunk 2") << 120 << QStringList{"42*13*0002*000509FFFFFFFFFF"}
                                           << QStringList{"CC42130002000509FFFFFFFFFF"};
}

void TestSimFamilies::extensionEditEchoes()
{
    QFETCH(int, equipped);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, echoes);
    SimFixture f;
    // The equipped count is set through system parameter 03, as in the equipped-count test.
    if (equipped != 120)
        f.feed(QStringLiteral("CC1203") + hex4(equipped));
    QStringList answers;
    for (const QString &command : commands)
        answers << f.feed(QStringLiteral("CC") + QString(command).remove(u'*'));
    QCOMPARE(answers, echoes);
}

void TestSimFamilies::stateRoundTrip()
{
    SimFixture f;
    // Each step changes a different part of the saved state: system parameters, clock, extension
    // values, balances, generator accounts and records.
    f.feed(QStringLiteral("CC120703"));
    f.feed(QStringLiteral("CC1202073000"));
    f.feed(QStringLiteral("CC22000005555FFFFF"));
    f.feed(QStringLiteral("CC2245000500006432"));
    // Only slot 3 of extension 5 changes, to 1E.
    f.feed(QStringLiteral("CC22140300051E"));
    // A negative balance checks that the sign survives.
    f.exchange.generator().setAccountBalance(7, -1234);
    f.exchange.addBurst(4);
    // Releasing output sends the four queued records.
    const QStringList sent = CaptureOutput::records(f.feed(QStringLiteral("CC0601")));
    QCOMPARE(sent.size(), 4);
    // Code 65 with characters 4 and 5 of the second record; after reloading, only the other three
    // come again, so that record counts as settled.
    f.feed(QStringLiteral("CC65") + sent.at(1).mid(4, 2));
    // Taken while three records are sent but not yet settled.
    const QJsonObject saved = f.exchange.saveState();

    // A second fixture, built with a different argument, receives the state.
    SimFixture g(99);
    QString error;
    QVERIFY2(g.exchange.loadState(saved, &error), qPrintable(error));
    // Saving right after loading gives the same object, so load and save lose nothing between
    // them.
    QCOMPARE(g.exchange.saveState(), saved);
    QCOMPARE(g.exchange.system().field(7), QStringLiteral("03"));
    QCOMPARE(g.exchange.system().field(2), QStringLiteral("073000"));
    QCOMPARE(g.exchange.extensions().value(5, 0), QStringLiteral("555FFFFF"));
    // 00006432 counted in hundredths: 100 * 100 + 50 = 10050.
    QCOMPARE(g.exchange.extensions().balance(5), 10050);
    // The factory 000A1E0000000000 with slot 3 now 1E.
    QCOMPARE(g.exchange.extensions().value(5, 14), QStringLiteral("000A1E1E00000000"));
    QCOMPARE(g.exchange.generator().accountBalance(7), -1234);
    // The records that were in flight come again, as they were, once output is released.
    const QStringList again = CaptureOutput::records(g.feed(QStringLiteral("CC0601")));
    // The settled second record is not among them; the other three keep their order.
    QCOMPARE(again, (QStringList{sent.at(0), sent.at(2), sent.at(3)}));

    // The JSON survives a trip through text.
    const QJsonObject reparsed = QJsonDocument::fromJson(QJsonDocument(saved).toJson()).object();
    QCOMPARE(reparsed, saved);
}

void TestSimFamilies::badStateIsRefused_data()
{
    QTest::addColumn<QString>("path");  // where to change the saved state
    QTest::addColumn<QString>("json");  // the value put there
    QTest::newRow("unknown version") << "version" << "2";
    QTest::newRow("families not an object") << "families" << "[]";
    QTest::newRow("bad extension value") << "families/extensions/list" << R"([{"03":"ZZ"}])";
    QTest::newRow("unknown extension field") << "families/extensions/list" << R"([{"46":"00000000"}])";
    // "{}," 120 times plus "{}" is 121 entries, one more than the 120 extensions the family holds.
    QTest::newRow("too many extensions") << "families/extensions/list" << QString("[%1{}]").arg(QString("{},").repeated(120));
    QTest::newRow("flexible number twice") << "families/extensions/list" << R"([{"00":"8002FFFF"}])";
    QTest::newRow("unknown system parameter") << "families/system/parameters" << R"({"48":"00"})";
    // 0x64 is 100, the same count the system write refuses.
    QTest::newRow("system value refused") << "families/system/parameters" << R"({"03":"0064"})";
    // 1e12 seconds is far beyond a century.
    QTest::newRow("clock beyond a century") << "families/system/clockOffsetSeconds" << "1e12";
    QTest::newRow("serial in flight twice")
        << "records/inFlight" << QString(R"([{"serial":3,"text":"%1"},{"serial":3,"text":"%1"}])").arg(QString(88, u'0'));
    QTest::newRow("record with a line end") << "records/backlog" << R"(["0000\r0000"])";
    QTest::newRow("account balance not whole") << "records/accountBalances" << "[1.5]";
}

void TestSimFamilies::badStateIsRefused()
{
    QFETCH(QString, path);
    QFETCH(QString, json);
    SimFixture f;
    // A write first, so the state saved differs from the factory one.
    f.feed(QStringLiteral("CC2203001005"));
    const QJsonObject before = f.exchange.saveState();

    // Put the value at the path.
    const QJsonValue value = QJsonDocument::fromJson("[" + json.toUtf8() + "]").array().at(0);
    QVERIFY2(!value.isUndefined(), "the test value is not JSON");
    const QStringList keys = path.split(u'/');
    // QJsonObject is a value type, so each level is copied, changed and inserted back into its
    // parent; a level that is missing becomes an empty object and is created.
    std::function<QJsonObject(QJsonObject, int)> put = [&](QJsonObject o, int depth) {
        if (depth == keys.size() - 1)
            o.insert(keys.at(depth), value);
        else
            o.insert(keys.at(depth), put(o.value(keys.at(depth)).toObject(), depth + 1));
        return o;
    };
    const QJsonObject bad = put(before, 0);

    SimFixture g;
    // One queued record, so a failed load must also leave the outbox untouched.
    g.exchange.addBurst(1);
    const QJsonObject untouched = g.exchange.saveState();
    QString error;
    QVERIFY(!g.exchange.loadState(bad, &error));
    QVERIFY(!error.isEmpty());
    // A refused state changes nothing: the load is all or nothing.
    QCOMPARE(g.exchange.saveState(), untouched);
    QCOMPARE(g.exchange.outbox().pending(), 1);
}

void TestSimFamilies::stateFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("state.json"));
    SimFixture f;
    bool found = true;
    QString error;
    // A missing file is not an error; found reports that nothing was read.
    QVERIFY(StateFile::load(path, f.exchange, &found, &error));
    QVERIFY(!found);

    f.feed(QStringLiteral("CC2203001005"));
    QVERIFY2(StateFile::save(path, f.exchange, &error), qPrintable(error));
    SimFixture g;
    QVERIFY2(StateFile::load(path, g.exchange, &found, &error), qPrintable(error));
    QVERIFY(found);
    // The grade written through f is what g reads back from the file.
    QCOMPARE(g.exchange.extensions().value(16, 3), QStringLiteral("05"));

    QFile broken(path);
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A JSON document cut off before its end.
    broken.write("{\"version\": 1, ");
    broken.close();
    SimFixture h;
    QVERIFY(!StateFile::load(path, h.exchange, &found, &error));
    // The error names the file.
    QVERIFY(error.contains(path));
    // The failed load leaves h at the factory grade 03.
    QCOMPARE(h.exchange.extensions().value(16, 3), QStringLiteral("03"));
}

void TestSimFamilies::randomCommandsKeepTheStateValid()
{
    // Thousands of commands of the right codes with random fields: every answer is a
    // message, and nothing the exchange then holds is a value it would refuse to load.
    SimFixture f;
    // A fixed seed makes every run feed the same commands.
    SimRandom random(123);
    const QStringList codes{"09", "06", "65", "11", "12", "16", "20", "22", "38", "39", "91", "04", "7A"};
    // F appears five times so all-F values come up often; star, G and space add characters the
    // commands do not use.
    const QString alphabet = QStringLiteral("0123456789ABCDEFFFFF*G ");
    const QString hexDigits = QStringLiteral("0123456789ABCDEF");
    auto randomText = [&](const QString &from, int length) {
        QString text;
        for (int k = 0; k < length; ++k)
            text += from.at(random.between(0, int(from.size()) - 1));
        return text;
    };
    // The widths the extension values use: 2, 4, 6, 8 and 16 characters.
    const int widths[] = {2, 2, 2, 4, 6, 8, 16};
    for (int i = 0; i < 20000; ++i) {
        QString line;
        if (random.chance(0.5)) {
            // A write of the right shape: field, extension (a few beyond the last), value.
            line = QStringLiteral("CC22") + dec2(random.between(0, 55)) + hex4(random.between(0, 127))
                + randomText(hexDigits, widths[random.between(0, 6)]);
        } else if (random.chance(0.3)) {
            // System writes to parameters 0 to 50 with one to nine hex digits, so both good and
            // bad lengths occur.
            line = QStringLiteral("CC12") + dec2(random.between(0, 50)) + randomText(hexDigits, random.between(1, 9));
        } else {
            line = QStringLiteral("CC") + codes.at(random.between(0, int(codes.size()) - 1))
                + randomText(alphabet, random.between(0, 24));
        }
        if (line.startsWith(QLatin1String("CC39")) || line.startsWith(QLatin1String("CC38")))
            continue; // initialisations would undo what the other commands set
        // Every answer line must start with CC and hold only printable ASCII without spaces.
        for (const QString &answer : f.feed(line)) {
            QVERIFY2(answer.startsWith(QLatin1String("CC")), qPrintable(line + " -> " + answer));
            for (QChar c : answer)
                QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7F, qPrintable(line + " -> " + answer));
        }
    }
    // The random writes did reach the extensions.
    SimFixture factory;
    int changed = 0;
    for (int index = 0; index < ExtensionFamily::Capacity; ++index) {
        for (int field = 0; field < ExtensionFamily::FieldCount; ++field)
            changed += f.exchange.extensions().value(index, field) != factory.exchange.extensions().value(index, field);
    }
    QVERIFY2(changed > 20, qPrintable(QString::number(changed)));

    // The state after all this must load into a fresh exchange and save back the same.
    const QJsonObject state = f.exchange.saveState();
    SimFixture g;
    QString error;
    QVERIFY2(g.exchange.loadState(state, &error), qPrintable(error));
    QCOMPARE(g.exchange.saveState(), state);
    // The exchange still answers normal commands afterwards.
    QCOMPARE(f.feed(QStringLiteral("CC0901")), QStringList{"CC0901"});
    QCOMPARE(f.feed(QStringLiteral("CC20FFFFFFFFFF")).last(), QStringLiteral("CC20FFFFFFFFFF"));
}

QTEST_GUILESS_MAIN(TestSimFamilies)
#include "tst_sim_families.moc"
