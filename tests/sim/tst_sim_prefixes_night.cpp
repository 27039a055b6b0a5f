// The prefix and night-service families of the simulated exchange: reads, adds, deletes,
// clears and time settings, the answers they give, and the state they save and load.

#include "NightFamily.h"
#include "PrefixFamily.h"
#include "SimTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace vivasim;

namespace {

// Builds a run of n 'F' characters, the filler for empty entries; F(16) is one empty 16-character
// entry.
QString F(int n)
{
    return QString(n, QLatin1Char('F'));
}

// Pads a number with 'F' to the 16-character entry width, so "0571" becomes "0571" followed by
// twelve 'F'.
QString wire(const QString &number)
{
    return number + F(16 - int(number.size()));
}

// Renders a class in the shape of the "after" column: plain classes list their numbers in order,
// positional classes list only filled positions as index=number, as in "7:1=13900001111"; an empty
// class gives just "7:".
QString describe(const PrefixFamily &family, int cls)
{
    QStringList parts;
    const QStringList numbers = family.numbers(cls);
    for (int i = 0; i < numbers.size(); ++i) {
        if (!PrefixFamily::isPositional(cls))
            parts.append(numbers.at(i));
        else if (!numbers.at(i).isEmpty())
            parts.append(QStringLiteral("%1=%2").arg(i).arg(numbers.at(i)));
    }
    return QString::number(cls) + QLatin1Char(':') + parts.join(',');
}

// Feeds one command (without "CC") to a family and returns its answers.
QStringList feed(SimFamily &family, CaptureOutput &out, const QString &command)
{
    // Draining the capture and clearing its notes first makes the returned lines and the caller's
    // note count belong to this one command alone.
    out.take();
    out.notes.clear();
    // A false return means the family does not own the command; the marker string keeps that apart
    // from an accepted command that gave no answer, which returns an empty list.
    if (!family.handle(command, out))
        return {QStringLiteral("<not taken>")};
    return out.take();
}

} // namespace

class TestSimPrefixesNight : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void prefixReadAll();
    void prefixCommands_data();
    void prefixCommands();
    void prefixRunsNeverSpanAGap();
    void nightReadAndWrite_data();
    void nightReadAndWrite();
    void maintenanceAndState();
    void badStateIsRefused_data();
    void badStateIsRefused();
};

// Reads every class with one FFFF command through the whole exchange, checks selected lines of the
// answer and the message framing, then reads one class and a class that is not there.
void TestSimPrefixesNight::prefixReadAll()
{
    SimFixture f;
    const QStringList lines = f.feed(QStringLiteral("CC51FFFF"));
    // Class 0 holds seven numbers and one empty entry: eight entries of 16 characters after the
    // 6-character header.
    QCOMPARE(lines.value(0), "CC5100" + wire("2") + wire("3") + wire("4") + wire("5") + wire("6") + wire("7") + wire("8") + F(16));
    // Three numbers plus F(80), five empty entries, again eight entries in all.
    QCOMPARE(lines.value(2), "CC5102" + wire("110") + wire("119") + wire("120") + F(80));
    QCOMPARE(lines.value(4), "CC5104" + F(128)); // an empty list: one message of empty entries
    // Abbreviated numbers 0-2 and 5: two runs, each with its first position.
    QCOMPARE(lines.value(6), "CC51060000" + wire("01065529988") + wire("02150501234") + wire("057188001122") + F(80));
    // Position 5 starts a second run because 3 and 4 are empty; one number plus seven empty
    // entries (112 characters).
    QCOMPARE(lines.value(7), "CC51060005" + wire("114") + F(112));
    QCOMPARE(lines.value(8), "CC51070001" + wire("13900001111") + F(112));
    QCOMPARE(lines.size(), 9);
    // Headers are 6 characters, or 10 for the positional classes 6 and 7 with their 4-digit
    // position; since every body is a multiple of 16, the remainder equals the header length.
    for (const QString &line : lines)
        QCOMPARE(line.size() % 16, line.startsWith(QLatin1String("CC5106")) || line.startsWith(QLatin1String("CC5107")) ? 10 : 6);

    // A class between asterisks selects that class only, and its answer matches the read-all line
    // for class 2.
    QCOMPARE(f.feed(QStringLiteral("CC51*02*FF")), QStringList{lines.value(2)});
    // Class 8 is past the last class, so nothing is answered.
    QVERIFY(f.feed(QStringLiteral("CC5108FF")).isEmpty());
}

void TestSimPrefixesNight::prefixCommands_data()
{
    QTest::addColumn<QString>("command");
    // Several commands in one row are joined with " ; " so a row can set up state before the
    // command under test.
    QTest::addColumn<QString>("answer"); // lines separated by "|"
    QTest::addColumn<bool>("noted");
    // The expected describe() text of the class the row ends on; its number before ':' selects the
    // class.
    QTest::addColumn<QString>("after");

    QTest::newRow("add") << "5203" + wire("0571") << "CC5203" + wire("0571") << false << "3:0,0571";
    // "0" is already held in class 3, so the add is dropped with a note.
    QTest::newRow("add held: no answer") << "5203" + wire("0") << "" << true << "3:0";
    // Class 0 starts with seven numbers, so 9 fills its eighth entry and the next add gets no
    // answer.
    QTest::newRow("add to a full list: no answer") << "5200" + wire("9") + " ; 5200" + wire("1") << "CC5200" + wire("9") << true
                                                   << "0:2,3,4,5,6,7,8,9";
    QTest::newRow("add not digits") << "5203" + wire("1A") << "" << true << "3:0";
    QTest::newRow("add empty") << "5203" + F(16) << "" << true << "3:0";
    // A number field shorter than the 16 characters of an entry.
    QTest::newRow("add short") << "52030571" << "" << true << "3:0";
    // The 4 hex digits after the class give the position; here position 3 of class 6 is set.
    QTest::newRow("set position") << "52060003" + wire("123") << "CC52060003" + wire("123") << false
                                  << "6:0=01065529988,1=02150501234,2=057188001122,3=123,5=114";
    // An all-F number empties a position, so position 0 drops out of the description while the
    // answer still echoes it.
    QTest::newRow("set position empty") << "52060000" + F(16) << "CC52060000" + F(16) << false
                                        << "6:1=02150501234,2=057188001122,5=114";
    // Hex 0020 is position 32, one past the 32 positions 0-31 of class 6.
    QTest::newRow("set position 32") << "52060020" + wire("123") << "" << true
                                     << "6:0=01065529988,1=02150501234,2=057188001122,5=114";
    // Class 7 has positions 0-3 only, so 3 is taken and 4 is refused.
    QTest::newRow("set forwarding 3") << "52070003" + wire("8001") << "CC52070003" + wire("8001") << false
                                      << "7:1=13900001111,3=8001";
    QTest::newRow("set forwarding 4") << "52070004" + wire("8001") << "" << true << "7:1=13900001111";
    QTest::newRow("delete") << "5402" + wire("119") << "CC5402" + wire("119") << false << "2:110,120";
    // Deleting a number that is not held is still echoed and leaves the list as it was.
    QTest::newRow("delete not held") << "5402" + wire("999") << "CC5402" + wire("999") << false << "2:110,119,120";
    QTest::newRow("delete position") << "54070001" + wire("13900001111") << "CC54070001" + wire("13900001111") << false << "7:";
    QTest::newRow("delete free position") << "54070000" + F(16) << "CC54070000" + F(16) << false << "7:1=13900001111";
    QTest::newRow("clear class") << "5402FF" << "CC5402FF" << false << "2:";
    QTest::newRow("clear positions") << "5406FF" << "CC5406FF" << false << "6:";
    // Class FF clears every class; the read of class 3 then shows eight empty entries and the
    // description of class 0 is empty.
    QTest::newRow("clear all") << "54FFFF ; 5103FF" << "CC54FFFF|CC5103" + F(128) << false << "0:";
    // 09 is not a class, so nothing is cleared and class 2 keeps its three numbers.
    QTest::newRow("clear with a bad class") << "5409FF" << "" << true << "2:110,119,120";
}

void TestSimPrefixesNight::prefixCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QFETCH(bool, noted);
    QFETCH(QString, after);
    // Each row starts from a new family with its default lists, which the "after" values assume,
    // such as class 2 holding 110, 119 and 120.
    PrefixFamily family;
    CaptureOutput out;
    QStringList answers;
    int notes = 0;
    for (const QString &c : command.split(QStringLiteral(" ; "))) {
        answers += feed(family, out, c);
        // Notes are summed over every command of the row, so a note from any of them sets "noted".
        notes += int(out.notes.size());
    }
    QCOMPARE(answers.join(u'|'), answer);
    QCOMPARE(notes > 0, noted);
    const int cls = after.section(u':', 0, 0).toInt();
    QCOMPARE(describe(family, cls), after);
    // Commands of other families are not taken.
    QCOMPARE(feed(family, out, QStringLiteral("16FFFF")), QStringList{QStringLiteral("<not taken>")});
}

void TestSimPrefixesNight::prefixRunsNeverSpanAGap()
{
    // Positions 0-9 and 11-12 filled: the first run needs two messages.
    PrefixFamily family;
    CaptureOutput out;
    feed(family, out, QStringLiteral("5406FF"));
    for (const int p : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12})
        feed(family, out, QStringLiteral("5206") + QStringLiteral("%1").arg(p, 4, 16, QLatin1Char('0')).toUpper() + wire(QString::number(100 + p)));
    // Positions 0-9 and 11-12 give runs 0-7, 8-9 (padded with six empty entries) and 11-12, so a
    // run is cut at eight entries and also at the gap at position 10.
    const QStringList lines = family.readMessages(6);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).startsWith("CC51060000" + wire("100")));
    QVERIFY(lines.at(1).startsWith("CC51060008" + wire("108") + wire("109") + F(16)));
    // Position 11 is written as hex 000B in the header.
    QVERIFY(lines.at(2).startsWith("CC5106000B" + wire("111") + wire("112") + F(16)));
    // The first message is full: a 10-character header plus eight 16-character entries.
    QCOMPARE(lines.at(0).size(), 10 + 128);
}

void TestSimPrefixesNight::nightReadAndWrite_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("noted");

    QTest::newRow("read") << "18FF"
                          << "CC180012000C00FFFFFFFFFFFFFFFF0C00FFFFFFFF0000FFFFFFFF|CC180108000D1EFFFFFFFFFFFFFFFF0800FFFFFFFF173BFFFFFFFF"
                          << false;
    // Sub-code 01 writes a begin time and 02 an end time; then come a 4-digit hex period and hour
    // and minute as two hex digits each, so 173B is 23:59.
    QTest::newRow("set begin") << "17010003173B" << "CC17010003173B" << false;
    QTest::newRow("set end") << "1702000B0000" << "CC1702000B0000" << false;
    QTest::newRow("clear") << "17010000FFFF" << "CC17010000FFFF" << false;
    // An hour of FF is taken as a clear whatever the minute, and the answer reports FFFF.
    QTest::newRow("clear by the hour") << "17020000FF00" << "CC17020000FFFF" << false;
    // Hour 0x18 (24) is refused with a note; the answer carries the time still held for period 0.
    QTest::newRow("24:00 keeps the time") << "170100001800" << "CC170100001200" << true;
    QTest::newRow("minute 60 keeps the time") << "17010000083C" << "CC170100001200" << true;
    // Period 0x0C (12) is past the twelve periods 0-11.
    QTest::newRow("period 12") << "1701000C0800" << "" << true;
    QTest::newRow("sub-code 03") << "170300000800" << "" << true;
    QTest::newRow("short") << "1701000008" << "" << true;
    // A read takes only FF after the code; any other sub-code is refused.
    QTest::newRow("read with a sub-code") << "1801" << "" << true;
}

void TestSimPrefixesNight::nightReadAndWrite()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QFETCH(bool, noted);
    NightFamily family;
    CaptureOutput out;
    QCOMPARE(feed(family, out, command).join(u'|'), answer);
    QCOMPARE(!out.notes.isEmpty(), noted);
    // What a write answered is what a read reports.
    if (command.startsWith(QLatin1String("17")) && !answer.isEmpty()) {
        // A write answer is "CC17", a 2-character sub-code, a 4-digit hex period, then the time,
        // which is what begin() or end() of that period must now return.
        const int period = answer.mid(6, 4).toInt(nullptr, 16);
        const QString held = answer.mid(10);
        QCOMPARE(answer.mid(4, 2) == QLatin1String("01") ? family.begin(period) : family.end(period), held);
    }
}

void TestSimPrefixesNight::maintenanceAndState()
{
    SimFixture f;
    // Adds 0571 to class 3, sets forwarding position 0 to 8001 and sets the begin time of night
    // period 5 to 06:00.
    f.feed(QStringLiteral("CC5203") + wire(QStringLiteral("0571")));
    f.feed(QStringLiteral("CC52070000") + wire(QStringLiteral("8001")));
    f.feed(QStringLiteral("CC170100050600"));
    const QJsonObject saved = f.exchange.saveState();
    const QJsonObject families = saved.value(QStringLiteral("families")).toObject();
    QVERIFY(families.contains(QStringLiteral("prefixes")));
    QVERIFY(families.contains(QStringLiteral("night")));

    // A different seed, so only the loaded state can make the second exchange save exactly what
    // the first saved.
    SimFixture g(99);
    QString error;
    QVERIFY2(g.exchange.loadState(saved, &error), qPrintable(error));
    QCOMPARE(g.exchange.saveState(), saved);
    // Class 3 now holds 0 and then 0571, followed by six empty entries (96 characters).
    QCOMPARE(g.feed(QStringLiteral("CC5103FF")), QStringList{"CC5103" + wire("0") + wire("0571") + F(96)});
    // After the 6-character header each period takes four characters, so this slice is the begin
    // time of period 5.
    QCOMPARE(g.feed(QStringLiteral("CC18FF")).value(0).mid(6 + 5 * 4, 4), QStringLiteral("0600"));

    // A general initialisation brings back the factory lists and times.
    g.feed(QStringLiteral("CC3804"));
    QCOMPARE(g.feed(QStringLiteral("CC5103FF")), QStringList{"CC5103" + wire("0") + F(112)});
    QCOMPARE(g.feed(QStringLiteral("CC18FF")).value(0).mid(6 + 5 * 4, 4), QStringLiteral("FFFF"));
}

void TestSimPrefixesNight::badStateIsRefused_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("json");
    // Thirty-two empty positions for class 6 and four for class 7, the valid shapes, so each row
    // breaks exactly one thing.
    const QString positions6 = QStringLiteral("[%1\"\"]").arg(QStringLiteral("\"\",").repeated(31));
    const QString positions7 = QStringLiteral("[\"\",\"\",\"\",\"\"]");
    QTest::newRow("classes not an array") << "prefixes" << "classes" << "{}";
    // Only seven classes are given, where eight are read back.
    QTest::newRow("seven classes") << "prefixes" << "classes" << "[[],[],[],[],[],[]," + positions6 + "]";
    // Nine numbers in class 0, one more than the eight a list holds.
    QTest::newRow("ninth local number") << "prefixes" << "classes"
                                        << R"([["1","2","3","4","5","6","7","8","9"],[],[],[],[],[],)" + positions6 + "," + positions7 + "]";
    QTest::newRow("a number twice") << "prefixes" << "classes" << R"([["1","1"],[],[],[],[],[],)" + positions6 + "," + positions7 + "]";
    QTest::newRow("not digits") << "prefixes" << "classes" << R"([["1A"],[],[],[],[],[],)" + positions6 + "," + positions7 + "]";
    QTest::newRow("empty list entry") << "prefixes" << "classes" << R"([[""],[],[],[],[],[],)" + positions6 + "," + positions7 + "]";
    QTest::newRow("three forwarding positions") << "prefixes" << "classes"
                                                << "[[],[],[],[],[],[]," + positions6 + R"(,["","",""]])";
    // Eleven begin times for twelve periods.
    QTest::newRow("eleven begins") << "night" << "begin" << QStringLiteral("[%1\"FFFF\"]").arg(QStringLiteral("\"FFFF\",").repeated(10));
    // Twelve end times, the last with hour 0x18 (24).
    QTest::newRow("a bad time") << "night" << "end" << QStringLiteral("[%1\"1800\"]").arg(QStringLiteral("\"FFFF\",").repeated(11));
}

void TestSimPrefixesNight::badStateIsRefused()
{
    QFETCH(QString, family);
    QFETCH(QString, key);
    QFETCH(QString, json);
    SimFixture f;
    const QJsonObject before = f.exchange.saveState();
    QJsonObject families = before.value(QStringLiteral("families")).toObject();
    QJsonObject part = families.value(family).toObject();
    // Wrapping the text in brackets lets objects, arrays and scalars all parse as the first array
    // element; text that is not JSON leaves at(0) undefined.
    const QJsonValue value = QJsonDocument::fromJson("[" + json.toUtf8() + "]").array().at(0);
    QVERIFY2(!value.isUndefined(), "the test value is not JSON");
    part.insert(key, value);
    families.insert(family, part);
    QJsonObject bad = before;
    bad.insert(QStringLiteral("families"), families);

    // Clearing class 2 makes this exchange differ from both the factory state and the bad state,
    // so the last check shows a refused load changes nothing.
    SimFixture g;
    g.feed(QStringLiteral("CC5402FF"));
    const QJsonObject untouched = g.exchange.saveState();
    QString error;
    QVERIFY(!g.exchange.loadState(bad, &error));
    // The error is prefixed with the family name and a colon.
    QVERIFY(error.startsWith(family + QLatin1Char(':')));
    QCOMPARE(g.exchange.saveState(), untouched);
}

QTEST_MAIN(TestSimPrefixesNight)
#include "tst_sim_prefixes_night.moc"
