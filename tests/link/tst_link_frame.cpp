// The pure parts of the link: command frame, monitor log texts, reading a received line,
// the code table and the cutting of messages into items.

#include "link/CodeTable.h"
#include "link/Frame.h"
#include "link/Message.h"

#include <QtTest>

using Items = QStringList; // "subCode:text" per handler call

// Turns each item into "subCode:text" so whole lists compare with one QCOMPARE and print readably
// on failure; an item with sub-code 3 and text "001001" becomes "3:001001".
static Items render(const QList<MessageItem> &items)
{
    Items out;
    for (const MessageItem &i : items)
        out.append(QString::number(i.subCode) + QLatin1Char(':') + i.text);
    return out;
}

// "sub:" + each text.
static Items itemsOf(int subCode, const QStringList &texts)
{
    // Builds an expected list that shares one sub-code; the "18" rows pass the sub-code plus one,
    // since that family's items carry a shifted sub-code.
    Items out;
    for (const QString &t : texts)
        out.append(QString::number(subCode) + QLatin1Char(':') + t);
    return out;
}

// Each checking slot except logLines and itemsNeverLeaveTheIndexRange has a matching _data slot,
// and QtTest runs it once per row that slot adds, naming failures by the row's title.
class TestLinkFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void frameCommand_data();
    void frameCommand();
    void logGroups_data();
    void logGroups();
    void logLines();
    void tcpLoggedText_data();
    void tcpLoggedText();
    void parseMessage_data();
    void parseMessage();
    void codeTable_data();
    void codeTable();
    void splitItems_data();
    void splitItems();
    void itemsNeverLeaveTheIndexRange();
};

void TestLinkFrame::frameCommand_data()
{
    // The rows show FrameCommand removing every "*", CR and LF first, then putting "CC" in front
    // unless the remaining text already starts with upper-case "CC", then ending with a single
    // "\r"; so "*C*C09" becomes "CC09\r" and "" becomes "CC\r".
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("framed");
    QTest::newRow("handshake") << "09*01" << "CC0901\r";
    QTest::newRow("leading CC with star") << "CC*91*10*01" << "CC911001\r";
    QTest::newRow("leading CC without star") << "CC40*01*FF" << "CC4001FF\r";
    QTest::newRow("no second CC") << "CC*06*01" << "CC0601\r";
    QTest::newRow("no star at all") << "56FFFF" << "CC56FFFF\r";
    QTest::newRow("extension write") << "22*03*0010*05" << "CC2203001005\r";
    QTest::newRow("CC formed by removing stars") << "*C*C09" << "CC09\r";
    QTest::newRow("empty") << "" << "CC\r";
    QTest::newRow("line ends inside are removed") << "22*03\r*0010\n*05" << "CC2203001005\r";
    // Only upper-case "CC" counts as already framed, so lower-case text gets a second, upper-case
    // mark.
    QTest::newRow("lower-case cc is not the mark") << "cc0901" << "CCcc0901\r";
}

void TestLinkFrame::frameCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, framed);
    QCOMPARE(FrameCommand(command), framed);
}

void TestLinkFrame::logGroups_data()
{
    // LogGroups cuts the text into two-character groups, each after one space; a trailing odd
    // character is left out, so "CC090" gives " CC 09" and a single character gives nothing.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("groups");
    QTest::newRow("even") << "CC0901" << " CC 09 01";
    QTest::newRow("odd last character left out") << "CC090" << " CC 09";
    QTest::newRow("one character") << "C" << "";
    QTest::newRow("empty") << "" << "";
}

void TestLinkFrame::logGroups()
{
    QFETCH(QString, text);
    QFETCH(QString, groups);
    QCOMPARE(LogGroups(text), groups);
}

void TestLinkFrame::logLines()
{
    // A log line is the arrow ("<-" received, "->" sent), a space, the time as hh:mm:ss:zzz with
    // milliseconds in three digits, a space, then the groups with their own leading space; an
    // empty text therefore ends in one space.
    const QTime t(14, 5, 9, 123);
    QCOMPARE(ReceiveLogText(t, u"CC0901"), QStringLiteral("<- 14:05:09:123  CC 09 01"));
    QCOMPARE(SendLogText(t, u"CC0901"), QStringLiteral("-> 14:05:09:123  CC 09 01"));
    QCOMPARE(SendLogText(QTime(0, 0, 0, 7), u"CC65071"), QStringLiteral("-> 00:00:00:007  CC 65 07"));
    QCOMPARE(ReceiveLogText(QTime(23, 59, 59, 999), u""), QStringLiteral("<- 23:59:59:999 "));
}

void TestLinkFrame::tcpLoggedText_data()
{
    // The rows show LF and SUB (0x1A) removed and the last character dropped whatever it is; for
    // framed text that is the CR, but "CC0901" without one loses its "1".
    QTest::addColumn<QString>("framed");
    QTest::addColumn<QString>("logged");
    QTest::newRow("plain") << "CC0901\r" << "CC0901";
    QTest::newRow("LF and SUB left out") << QStringLiteral("CC\n09\x1A" "01\r") << "CC0901";
    QTest::newRow("last character always dropped") << "CC0901" << "CC090";
    QTest::newRow("empty") << "" << "";
}

void TestLinkFrame::tcpLoggedText()
{
    QFETCH(QString, framed);
    QFETCH(QString, logged);
    QCOMPARE(TcpLoggedText(framed), logged);
}

void TestLinkFrame::parseMessage_data()
{
    // Columns after hasMark are read only when the line holds the mark; echoKey is the text after
    // "CC", at most twelve characters.
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("hasMark");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("subCodeText");
    QTest::addColumn<int>("subCode");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("echoKey");

    // The message starts at the first "CC"; the code is the next two hexadecimal digits of either
    // case, or -1 when they are not hexadecimal or missing; the sub-code text is the next two
    // characters.
    QTest::newRow("noise before the mark") << "xxCC0901" << true << 0x09 << "01" << 1 << "" << "0901";
    QTest::newRow("sub-code FF") << "CC65FF123" << true << 0x65 << "FF" << 255 << "123" << "65FF123";
    // The numeric sub-code is read as decimal, with only upper-case "FF" giving 255; "0A", "ff"
    // and "-1" all give 0.
    QTest::newRow("sub-code 0A is not decimal") << "CC210A0010" << true << 0x21 << "0A" << 0 << "0010" << "210A0010";
    QTest::newRow("sub-code ff lower case") << "CC12ff" << true << 0x12 << "ff" << 0 << "" << "12ff";
    QTest::newRow("sub-code with sign") << "CC12-1" << true << 0x12 << "-1" << 0 << "" << "12-1";
    // For code 56 the numeric sub-code stays 0 even for decimal text like "12"; only "FF" gives
    // 255.
    QTest::newRow("code 56 sub-code is 0") << "CC56AB1234" << true << 0x56 << "AB" << 0 << "1234" << "56AB1234";
    QTest::newRow("code 56 decimal sub-code is 0") << "CC561234" << true << 0x56 << "12" << 0 << "34" << "561234";
    QTest::newRow("code 56 FF is 255") << "CC56FFFF" << true << 0x56 << "FF" << 255 << "FF" << "56FFFF";
    // The payload keeps everything after the sub-code, while the echo key is cut at twelve:
    // "20010000000F99" keys as "20010000000F".
    QTest::newRow("echo key is 12 characters") << "CC20010000000F99" << true << 0x20 << "01" << 1 << "0000000F99"
                                                << "20010000000F";
    QTest::newRow("code not hexadecimal") << "CCZZ01" << true << -1 << "01" << 1 << "" << "ZZ01";
    QTest::newRow("code too short") << "CC9" << true << -1 << "" << 0 << "" << "9";
    QTest::newRow("one sub-code character") << "CC125" << true << 0x12 << "5" << 5 << "" << "125";
    QTest::newRow("lower-case code digits") << "CC0a01" << true << 0x0A << "01" << 1 << "" << "0a01";
    // The search stops at the first "CC", so in "xCCCC0901" the second "CC" becomes the code 0xCC,
    // "09" the sub-code 9 and "01" the payload.
    QTest::newRow("first CC wins") << "xCCCC0901" << true << 0xCC << "09" << 9 << "01" << "CC0901";
    QTest::newRow("no mark") << "0901" << false << 0 << "" << 0 << "" << "";
    QTest::newRow("split mark") << "C C0901" << false << 0 << "" << 0 << "" << "";
}

void TestLinkFrame::parseMessage()
{
    QFETCH(QString, line);
    QFETCH(bool, hasMark);
    // Without a mark ParseMessage gives an empty optional, and the other columns are not fetched.
    const std::optional<ParsedMessage> m = ParseMessage(line);
    QCOMPARE(m.has_value(), hasMark);
    if (!hasMark)
        return;
    QFETCH(int, code);
    QFETCH(QString, subCodeText);
    QFETCH(int, subCode);
    QFETCH(QString, payload);
    QFETCH(QString, echoKey);
    QCOMPARE(m->code, code);
    QCOMPARE(m->subCodeText().toString(), subCodeText);
    QCOMPARE(m->subCode, subCode);
    QCOMPARE(m->payload().toString(), payload);
    QCOMPARE(m->echoKey().toString(), echoKey);
    QVERIFY(m->text().startsWith(QLatin1String("CC")));
    // text() is the line from the mark on, with any noise before it dropped.
    QCOMPARE(m->text().toString(), line.mid(line.indexOf(QLatin1String("CC"))));
}

void TestLinkFrame::codeTable_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("subCode");
    // The route is compared as its integer value so the rows can use -1 for a code FindRoute does
    // not know.
    QTest::addColumn<int>("route"); // -1: not in the table

    const int items = int(Route::Items);
    const int whole = int(Route::Whole);
    QTest::newRow("06") << 0x06 << 0 << int(Route::LinkReport);
    QTest::newRow("09") << 0x09 << 1 << int(Route::Handshake);
    for (int code : {0x20, 0x30, 0x40, 0x46})
        QTest::addRow("%02X echo", code) << code << 1 << int(Route::BatchEcho);
    QTest::newRow("65") << 0x65 << 7 << int(Route::CallRecord);
    for (int code : {0x12, 0x16, 0x17, 0x32, 0x38, 0x39, 0x45, 0x48, 0x51, 0x52, 0x54, 0x55, 0x78, 0x81, 0x82, 0x91})
        QTest::addRow("%02X whole", code) << code << 1 << whole;
    // Codes 22 and 42 route by sub-code: only 22/51 and 42/2 are cut into items; their other
    // sub-codes go whole.
    QTest::newRow("22 other sub-code whole") << 0x22 << 3 << whole;
    QTest::newRow("22/51 items") << 0x22 << 51 << items;
    QTest::newRow("42 other sub-code whole") << 0x42 << 1 << whole;
    QTest::newRow("42/2 items") << 0x42 << 2 << items;
    for (int code : {0x18, 0x21, 0x31, 0x41, 0x44, 0x47, 0x77})
        QTest::addRow("%02X items", code) << code << 1 << items;
    QTest::newRow("56") << 0x56 << 0 << int(Route::FromSubCode);
    QTest::newRow("72") << 0x72 << 0 << int(Route::MessageCode);
    QTest::newRow("74") << 0x74 << 0 << int(Route::MessageCode);
    // 0x65 + 1 checks that the call-record code 65 is matched exactly and not as a range.
    for (int code : {0x00, 0x04, 0x11, 0x13, 0x57, 0x65 + 1, 0x70, 0x76, 0x80, 0xCC, 0xFF})
        QTest::addRow("%02X not in the table", code) << code << 1 << -1;
}

void TestLinkFrame::codeTable()
{
    QFETCH(int, code);
    QFETCH(int, subCode);
    QFETCH(int, route);
    const CodeRoute *r = FindRoute(code, subCode);
    if (route < 0) {
        QVERIFY(r == nullptr);
        return;
    }
    QVERIFY(r != nullptr);
    QCOMPARE(r->code, code);
    QCOMPARE(int(r->route), route);
    // An item rule is present exactly when the route is Items, which splitItems relies on before
    // dereferencing it.
    QCOMPARE(r->items != nullptr, r->route == Route::Items);
}

// Item text is a four-digit upper-case hexadecimal index then the value, for example "21/3" cuts
// "0010" "01" "02" into "001001" and "001102".
void TestLinkFrame::splitItems_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("subCode");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<Items>("expected");

    // Extensions ("21").
    QTest::newRow("21/3 stops at the empty third value")
        << 0x21 << 3 << "00100102" << itemsOf(3, {"001001", "001102"});
    QTest::newRow("21/3 blank value stops") << 0x21 << 3 << "0010  02" << Items();
    QTest::newRow("21/0 width 8") << 0x21 << 0 << "0001" "12345678" "ABCDEFGH"
                                  << itemsOf(0, {"000112345678", "0002ABCDEFGH"});
    // For 21/17 the value width is 4, so "0000" "1111" "2222" gives indexes 0000 and 0001, each
    // with its value.
    QTest::newRow("21/17 width 4, count includes the index")
        << 0x21 << 17 << "0000" "1111" "2222" << itemsOf(17, {"00001111", "00012222"});
    QTest::newRow("21/18 width 6") << 0x21 << 18 << "0005" "123456" << itemsOf(18, {"0005123456"});
    QTest::newRow("21/45 width 8") << 0x21 << 45 << "0000" "87654321" << itemsOf(45, {"000087654321"});
    QTest::newRow("21/51 width 2") << 0x21 << 51 << "0000" "01" << itemsOf(51, {"000001"});
    QTest::newRow("21/52 nothing") << 0x21 << 52 << "0000" "0101" << Items();
    QTest::newRow("21/255 nothing") << 0x21 << 255 << "FFFF" "FFFF" << Items();
    QTest::newRow("21 start F000 stops") << 0x21 << 3 << "F000" "0102" << Items();
    // Indexes from F000 up stop the list: start EFFF yields one item, and the next index, F000,
    // ends it.
    QTest::newRow("21 stops where the index reaches F000") << 0x21 << 3 << "EFFF" "0102" << itemsOf(3, {"EFFF01"});
    QTest::newRow("21 start not hexadecimal") << 0x21 << 3 << "00G1" "0102" << Items();
    QTest::newRow("21 start too short") << 0x21 << 3 << "01" << Items();
    // A lower-case start index is written back in upper case, "000a" becoming "000A".
    QTest::newRow("21 lower-case start") << 0x21 << 3 << "000a" "07" << itemsOf(3, {"000A07"});

    // Extension field 14: slot in front, values run out into empty items.
    QTest::newRow("21/14 slot")
        << 0x21 << 14 << "01" "0010" "0102"
        << itemsOf(14, {"01001001", "01001102", "010012", "010013", "010014"});
    QTest::newRow("21/14 payload beginning with F") << 0x21 << 14 << "F1" "0010" "0102" << Items();
    QTest::newRow("21/14 start not hexadecimal") << 0x21 << 14 << "01" "XX10" "0102" << Items();

    // One value for a group ("22"/51, "42"/2).
    QTest::newRow("22/51 group of eight")
        << 0x22 << 51 << "000B" "05"
        << itemsOf(51, {"000805", "000905", "000A05", "000B05", "000C05", "000D05", "000E05", "000F05"});
    // 42/2 uses groups of six: start 7 begins at 6 and covers 0006 through 000B; at FFFF the group
    // begins at FFFC (65532, a multiple of six) and stops at FFFF.
    QTest::newRow("42/2 group of six")
        << 0x42 << 2 << "0007" "01" << itemsOf(2, {"000601", "000701", "000801", "000901", "000A01", "000B01"});
    QTest::newRow("42/2 never passes FFFF") << 0x42 << 2 << "FFFF" "01"
                                            << itemsOf(2, {"FFFC01", "FFFD01", "FFFE01", "FFFF01"});
    QTest::newRow("22/51 bad start") << 0x22 << 51 << "00X0" "05" << Items();

    // Night-service times ("18"): twelve numbered items, sub-code + 1.
    QTest::newRow("18/1 twelve times")
        << 0x18 << 1 << "0800" "0900" "1000" "1100" "1200" "1300" "1400" "1500" "1600" "1700" "1800" "1900"
        << itemsOf(2, {"00000800", "00010900", "00021000", "00031100", "00041200", "00051300", "00061400",
                       "00071500", "00081600", "00091700", "000A1800", "000B1900"});
    QTest::newRow("18/0 short payload gives empty values")
        << 0x18 << 0 << "0800"
        << itemsOf(1, {"00000800", "0001", "0002", "0003", "0004", "0005", "0006", "0007", "0008", "0009", "000A",
                       "000B"});
    // Sub-code 5 has width 0, so the payload is ignored and twelve bare indexes come out.
    QTest::newRow("18/5 width 0")
        << 0x18 << 5 << "12345678"
        << itemsOf(6, {"0000", "0001", "0002", "0003", "0004", "0005", "0006", "0007", "0008", "0009", "000A",
                       "000B"});

    // Accounts ("31").
    QTest::newRow("31/4 width 4") << 0x31 << 4 << "0002" "1234" "5678" << itemsOf(4, {"00021234", "00035678"});
    QTest::newRow("31/9 width 8") << 0x31 << 9 << "0000" "11112222" << itemsOf(9, {"000011112222"});
    QTest::newRow("31/2 width 2") << 0x31 << 2 << "0000" "0102" << itemsOf(2, {"000001", "000102"});
    QTest::newRow("31/15 nothing") << 0x31 << 15 << "0000" "0102" << Items();

    // Trunks ("41"): at most four items.
    QTest::newRow("41/1 at most four") << 0x41 << 1 << "0000" "0102030405"
                                       << itemsOf(1, {"000001", "000102", "000203", "000304"});
    QTest::newRow("41/13 width 16")
        << 0x41 << 13 << "0001" "0123456789ABCDEF" << itemsOf(13, {"00010123456789ABCDEF"});
    QTest::newRow("41/21 width 8") << 0x41 << 21 << "0000" "12345678" << itemsOf(21, {"000012345678"});
    QTest::newRow("41/28 nothing") << 0x41 << 28 << "0000" "01" << Items();

    // Trunk groups ("44") and routing ("47").
    QTest::newRow("44/4 width 8") << 0x44 << 4 << "0000" "1234567887654321"
                                  << itemsOf(4, {"000012345678", "000187654321"});
    QTest::newRow("44/10 nothing") << 0x44 << 10 << "0000" "01" << Items();
    // For 47/1 blank values keep going: one filled item and three bare ones make four.
    QTest::newRow("47/1 blank values do not stop")
        << 0x47 << 1 << "0000" "0102" << itemsOf(1, {"00000102", "0001", "0002", "0003"});
    QTest::newRow("47/2 start F stops") << 0x47 << 2 << "FFFF" "12345678" << Items();
    QTest::newRow("47/4 nothing") << 0x47 << 4 << "0000" "01" << Items();

    // Discount periods ("77"): always twelve.
    QTest::newRow("77/2 width 4")
        << 0x77 << 2 << "0000" "0800" "1200"
        << itemsOf(2, {"00000800", "00011200", "0002", "0003", "0004", "0005", "0006", "0007", "0008", "0009",
                       "000A", "000B"});
    QTest::newRow("77/20 width 0")
        << 0x77 << 20 << "0010"
        << itemsOf(20, {"0010", "0011", "0012", "0013", "0014", "0015", "0016", "0017", "0018", "0019", "001A",
                        "001B"});
    QTest::newRow("77 never passes FFFF") << 0x77 << 1 << "FFFD" "010203"
                                          << itemsOf(1, {"FFFD01", "FFFE02", "FFFF03"});
}

void TestLinkFrame::splitItems()
{
    QFETCH(int, code);
    QFETCH(int, subCode);
    QFETCH(QString, payload);
    QFETCH(Items, expected);
    const CodeRoute *route = FindRoute(code, subCode);
    QVERIFY(route && route->items);
    // FindRoute supplies the rule for the row's code and sub-code; a row whose route has no item
    // rule fails here instead of crashing.
    QCOMPARE(render(SplitItems(*route->items, subCode, payload)), expected);
}

// Runs each table route that has an item rule through all 256 sub-codes and six edge start
// indexes.
void TestLinkFrame::itemsNeverLeaveTheIndexRange()
{
    // Every rule, every sub-code, start indexes around the edges: each item's index is four
    // hexadecimal digits, and no item value reaches beyond the payload.
    const QStringList starts{"0000", "0FFF", "EFFF", "F000", "FFF0", "FFFF"};
    // Counting items makes sure the checks actually ran instead of passing on empty output.
    int itemCount = 0;
    for (const CodeRoute &route : CodeTable()) {
        if (!route.items)
            continue;
        for (int sub = 0; sub <= 255; ++sub) {
            for (const QString &start : starts) {
                // Slot layouts get "01" in front, matching the slot rows above, so the index is
                // read after it.
                const QString slot = route.items->layout == ItemLayout::Slot ? QStringLiteral("01") : QString();
                // Thirty-two value characters follow the start, enough to fill a sixteen-character
                // value twice.
                const QString payload = slot + start + QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
                for (const MessageItem &item : SplitItems(*route.items, sub, payload)) {
                    ++itemCount;
                    const QString index = item.text.mid(slot.size(), 4);
                    bool ok = false;
                    // An index that is not hexadecimal leaves ok false and fails the check below.
                    index.toInt(&ok, 16);
                    QVERIFY2(ok && index.size() == 4, qPrintable(item.text));
                    // Sixteen is the widest value in the rows above (41/13), so no item may be
                    // longer than slot, index and one such value.
                    QVERIFY2(item.text.size() <= slot.size() + 4 + 16, qPrintable(item.text));
                    // Every item carries the route's sub-code shift, as the "18" rows show with
                    // their one-higher sub-code.
                    QVERIFY(item.subCode == sub + route.items->subCodeShift);
                }
            }
        }
    }
    // More than a thousand items must have been checked.
    QVERIFY(itemCount > 1000);
}

// The test needs no GUI; the moc include is required because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_GUILESS_MAIN(TestLinkFrame)
#include "tst_link_frame.moc"
