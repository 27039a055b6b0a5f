// The shared text, number and time helpers.

#include "core/AwaitedWrites.h"
#include "core/AwkParser.h"
#include "core/FieldCheck.h"
#include "core/PeriodText.h"
#include "core/TextHelpers.h"
#include "core/TimeHelpers.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

// QtTest runs each slot once per row that its matching _data slot adds, and QFETCH or QTEST read
// that row's columns by name, so each check below is a table of cases plus one loop body.
class TestHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void awkSplit_data();
    void awkSplit();
    void awkFieldOutOfRange();
    void awkSetField();
    void isTimeText_data();
    void isTimeText();
    void secondsText_data();
    void secondsText();
    void secondsBetween_data();
    void secondsBetween();
    void smallHelpers();
    void isFloatText_data();
    void isFloatText();
    void numbers_data();
    void numbers();
    void waitMsKeepsEventsFlowing();
    void periodLabels();
    void hhmmEntry_data();
    void hhmmEntry();
    void escapeControls_data();
    void escapeControls();
    void fieldHex_data();
    void fieldHex();
    void paddedDigits_data();
    void paddedDigits();
    void awaitedWrites();
};

// Two split modes show here. An empty separator string splits on runs of blanks and drops blanks
// at the ends, so "  a  b " gives two fields and blank-only text gives none. A non-empty string
// treats each of its characters as a separator and keeps empty fields between, before and after
// them, so "a,,b," gives four fields with the last one empty. Empty text gives no fields in both
// modes.
void TestHelpers::awkSplit_data()
{
    QTest::addColumn<QString>("separators");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("blanks around and between") << QString() << QStringLiteral("  a  b ") << QStringList{"a", "b"};
    QTest::newRow("only blanks") << QString() << QStringLiteral("   ") << QStringList{};
    QTest::newRow("empty text, blanks") << QString() << QString() << QStringList{};
    QTest::newRow("empty text, comma") << QStringLiteral(",") << QString() << QStringList{};
    QTest::newRow("double and trailing comma") << QStringLiteral(",") << QStringLiteral("a,,b,")
                                               << QStringList{"a", "", "b", ""};
    QTest::newRow("leading separator") << QStringLiteral(",") << QStringLiteral(",a") << QStringList{"", "a"};
    QTest::newRow("any of several separators") << QStringLiteral(":-") << QStringLiteral("8-9:10")
                                               << QStringList{"8", "9", "10"};
    QTest::newRow("blanks kept with separators") << QStringLiteral(",") << QStringLiteral(" a , b")
                                                 << QStringList{" a ", " b"};
}

// Fields are numbered from 1, and field 0 is expected to be the whole text as given, even when the
// blank mode dropped blanks from the fields.
void TestHelpers::awkSplit()
{
    QFETCH(QString, separators);
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    TAwkParser p(separators, text);
    QCOMPARE(p.fieldCount(), fields.size());
    for (int i = 0; i < fields.size(); ++i)
        QCOMPARE(p.field(i + 1), fields.at(i));
    QCOMPARE(p.field(0), text);
}

// Asking for an index past fieldCount() or a negative one is expected to give an empty QString,
// not to fail.
void TestHelpers::awkFieldOutOfRange()
{
    TAwkParser p(QStringLiteral(","), QStringLiteral("a,b"));
    QCOMPARE(p.field(3), QString());
    QCOMPARE(p.field(-1), QString());

    // At most 256 fields are kept; the text itself stays whole.
    QString many;
    // 300 copies of "x," split on commas would give 301 fields, the last one empty, so the cap has
    // to cut them. Field 256 is still an "x" and field 257 is past the cap.
    for (int i = 0; i < 300; ++i)
        many += QStringLiteral("x,");
    TAwkParser big(QStringLiteral(","), many);
    // This line compares with the MaxFields constant, but the next two lines write 256 as a
    // number, so a change to the cap needs all three updated.
    QCOMPARE(big.fieldCount(), TAwkParser::MaxFields);
    QCOMPARE(big.field(256), QStringLiteral("x"));
    QCOMPARE(big.field(257), QString());
}

// setField rewrites the stored text with the new field between the same separators. Replacing "bb"
// with "xyz1" makes the text two characters longer, so field 3 must still be found after the
// shift. Setting field 0 replaces the whole text and splits it again, so "1,2" gives two fields.
void TestHelpers::awkSetField()
{
    TAwkParser p(QStringLiteral(","), QStringLiteral("a,bb,c"));
    p.setField(2, QStringLiteral("xyz1"));
    QCOMPARE(p.text(), QStringLiteral("a,xyz1,c"));
    QCOMPARE(p.field(3), QStringLiteral("c")); // later fields move with the change
    p.setField(0, QStringLiteral("1,2"));
    QCOMPARE(p.fieldCount(), 2);
    QCOMPARE(p.field(2), QStringLiteral("2"));
}

// The rows also fix what IsTimeText leaves in the outputs when it refuses. A part that is a number
// but out of range is still stored, so "24:00" gives hour 24. A part that is not a number gives
// -1, so "ab:10" still gives minute 10.
void TestHelpers::isTimeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::newRow("23:59") << "23:59" << true << 23 << 59;
    QTest::newRow("0:0") << "0:0" << true << 0 << 0;
    QTest::newRow("08:05") << "08:05" << true << 8 << 5;
    QTest::newRow("24:00") << "24:00" << false << 24 << 0;
    QTest::newRow("12:60") << "12:60" << false << 12 << 60;
    QTest::newRow("no colon") << "12" << false << -1 << -1;
    QTest::newRow("letters") << "ab:10" << false << -1 << 10;
    QTest::newRow("negative") << "-1:10" << false << -1 << 10;
    QTest::newRow("empty") << "" << false << -1 << -1;
}

void TestHelpers::isTimeText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, hour);
    QFETCH(int, minute);
    // Both start at 99, and no row expects 99, so every row proves that IsTimeText writes both
    // outputs even when it returns false.
    int h = 99, m = 99;
    QCOMPARE(IsTimeText(text, &h, &m), valid);
    QCOMPARE(h, hour);
    QCOMPARE(m, minute);
}

// Hours do not wrap at 24 and are not limited to two digits. 3725 s is 1 h 2 min 5 s, so it gives
// "01:02:05". 360000 s is 100 h, so it gives "100:00:00".
void TestHelpers::secondsText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("3725") << qint64(3725) << "01:02:05";
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    QTest::newRow("100 hours") << qint64(360000) << "100:00:00";
    QTest::newRow("59") << qint64(59) << "00:00:59";
}

void TestHelpers::secondsText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(SecondsText(seconds), text);
}

// The millisecond gap is rounded half to even. 1500 gives 2, 2500 gives 2 and 500 gives 0.
// Negative values mirror this, so -1500 gives -2, and -400 rounds to 0.
void TestHelpers::secondsBetween_data()
{
    QTest::addColumn<qint64>("msApart"); // a - b in milliseconds
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("1.5 s rounds to even 2") << qint64(1500) << qint64(2);
    QTest::newRow("-1.5 s") << qint64(-1500) << qint64(-2);
    QTest::newRow("2.5 s rounds to even 2") << qint64(2500) << qint64(2);
    QTest::newRow("0.5 s rounds to even 0") << qint64(500) << qint64(0);
    QTest::newRow("1.499 s") << qint64(1499) << qint64(1);
    QTest::newRow("1.501 s") << qint64(1501) << qint64(2);
    QTest::newRow("a day and a second") << qint64(86401000) << qint64(86401);
    QTest::newRow("-0.4 s") << qint64(-400) << qint64(0);
}

void TestHelpers::secondsBetween()
{
    QFETCH(qint64, msApart);
    QFETCH(qint64, seconds);
    // b is 300 ms before midnight, so every positive gap crosses into the next day, and the
    // expected counts show that a change of date does not alter the result.
    const QDateTime b(QDate(2010, 11, 18), QTime(23, 59, 59, 700));
    const QDateTime a = b.addMSecs(msApart);
    QCOMPARE(SecondsBetween(a, b), seconds);
}

// CutAtDot keeps the text before the dot, or all of it when there is none. ZeroPad pads to a
// minimum width but never cuts, so 123 stays three digits.
void TestHelpers::smallHelpers()
{
    QCOMPARE(CutAtDot(QStringLiteral("day.txt")), QStringLiteral("day"));
    QCOMPARE(CutAtDot(QStringLiteral("day")), QStringLiteral("day"));
    QCOMPARE(ZeroPad(7, 2), QStringLiteral("07"));
    QCOMPARE(ZeroPad(123, 2), QStringLiteral("123"));
    // IsOneOf is expected to be true only for a single character found in the set: "ab" fails even
    // though it occurs in "abc", and an empty string fails.
    QVERIFY(IsOneOf(QStringLiteral("b"), QStringLiteral("abc")));
    QVERIFY(!IsOneOf(QStringLiteral("ab"), QStringLiteral("abc")));
    QVERIFY(!IsOneOf(QString(), QStringLiteral("abc")));
    // IndexOfText gives the first match, so the duplicate "y" at index 2 is ignored. It gives -1
    // when there is no match.
    QCOMPARE(IndexOfText({"x", "y", "y"}, QStringLiteral("y")), 1);
    QCOMPARE(IndexOfText({"x"}, QStringLiteral("z")), -1);
    // Only the first two parts come back, so the third part "15" is dropped.
    const auto [first, second] = SplitTwo(QStringLiteral("8:30:15"), QStringLiteral(":"));
    QCOMPARE(first, QStringLiteral("8"));
    QCOMPARE(second, QStringLiteral("30"));
    // A switch matches its name in any case after exactly one '/' or '-'. "--rt" and a bare "rt"
    // do not count.
    QVERIFY(HasSwitch(QStringLiteral("rt"), {QStringLiteral("/RT")}));
    QVERIFY(HasSwitch(QStringLiteral("rt"), {QStringLiteral("x"), QStringLiteral("-rt")}));
    QVERIFY(!HasSwitch(QStringLiteral("rt"), {QStringLiteral("--rt"), QStringLiteral("rt")}));
    // CutAtF drops the trailing run of 'F' padding, and an all-'F' field gives an empty string.
    QCOMPARE(CutAtF(QStringLiteral("801FFFFF")), QStringLiteral("801"));
    QCOMPARE(CutAtF(QStringLiteral("FFFF")), QString());
}

// Blanks around the number are accepted, but a decimal comma is refused. nan, inf, -inf and 1e400,
// which overflows a double, are all refused, so only finite values pass.
void TestHelpers::isFloatText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("blanks around") << " 12.5 " << true << 12.5;
    QTest::newRow("negative") << "-0.25" << true << -0.25;
    QTest::newRow("whole") << "7" << true << 7.0;
    QTest::newRow("comma") << "12,5" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("letters") << "12a" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
    QTest::newRow("minus inf") << "-inf" << false << 0.0;
    QTest::newRow("beyond a double") << "1e400" << false << 0.0;
}

void TestHelpers::isFloatText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    double v = 0;
    QCOMPARE(IsFloatText(text, &v), valid);
    QCOMPARE(v, value); // untouched when the text is refused
}

// The same text is read both ways: "12" is 18 as hexadecimal and 12 as decimal. Blanks and
// prefixes such as '$' make both reads fail, and nine digits are refused as hexadecimal while the
// same text is still accepted as decimal.
void TestHelpers::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("hex"); // -1: not a hexadecimal number
    QTest::addColumn<qint64>("dec"); // -1: not a decimal number
    QTest::newRow("0A") << "0A" << qint64(10) << qint64(-1);
    QTest::newRow("FF") << "FF" << qint64(255) << qint64(-1);
    QTest::newRow("lower case") << "ff" << qint64(255) << qint64(-1);
    QTest::newRow("12") << "12" << qint64(18) << qint64(12);
    QTest::newRow("empty") << "" << qint64(-1) << qint64(-1);
    QTest::newRow("blank") << " 1" << qint64(-1) << qint64(-1);
    QTest::newRow("dollar") << "$1" << qint64(-1) << qint64(-1);
    QTest::newRow("nine hex digits") << "123456789" << qint64(-1) << qint64(123456789);
}

void TestHelpers::numbers()
{
    QFETCH(QString, text);
    QFETCH(qint64, hex);
    QFETCH(qint64, dec);
    // value_or(-1) turns an empty result into the -1 the table uses for "refused". That only works
    // because no row expects a real value of -1.
    QCOMPARE(Num::hex(text).value_or(-1), hex);
    QCOMPARE(Num::dec(text).value_or(-1), dec);
    // These three checks do not depend on the row, so they run once per row. They show upper-case
    // hexadecimal and zero padding to 2 or 4 digits.
    QCOMPARE(Num::hex2(10), QStringLiteral("0A"));
    QCOMPARE(Num::hex4(0x77), QStringLiteral("0077"));
    QCOMPARE(Num::dec2(7), QStringLiteral("07"));
}

// A 20 ms timer could fire about ten times in 200 ms if events are handled during the wait. Asking
// for only three leaves room for a slow machine, yet a wait that blocks all events still fails.
void TestHelpers::waitMsKeepsEventsFlowing()
{
    int fired = 0;
    QTimer t;
    t.setInterval(20);
    connect(&t, &QTimer::timeout, this, [&] { ++fired; });
    t.start();
    QElapsedTimer elapsed;
    elapsed.start();
    WaitMs(200);
    // The check is strictly greater than 200, so WaitMs must not return early.
    QVERIFY(elapsed.elapsed() > 200);
    QVERIFY2(fired >= 3, "timers must keep running while waiting");
}

// The expected list holds twelve labels. The first six periods are labelled by number and the last
// six by two day names, three each. Index -1 and index 12 give empty labels, and 12 is written as
// a number rather than taken from PeriodCount.
void TestHelpers::periodLabels()
{
    const QStringList expected = {"1", "2", "3", "4", "5", "6", "周六", "周六", "周六", "周日", "周日", "周日"};
    for (int p = 0; p < PeriodText::PeriodCount; ++p)
        QCOMPARE(PeriodText::label(p), expected.at(p));
    QVERIFY(PeriodText::label(-1).isEmpty());
    QVERIFY(PeriodText::label(12).isEmpty());
    // A one-digit hour is padded, so "7:05" gives "0705". Text that is not a time gives an empty
    // string.
    QCOMPARE(PeriodText::hhmmFromTimeText("08:30"), QString("0830"));
    QCOMPARE(PeriodText::hhmmFromTimeText("7:05"), QString("0705"));
    QVERIFY(PeriodText::hhmmFromTimeText("FFFF").isEmpty());
    QVERIFY(PeriodText::hhmmFromTimeText("").isEmpty());
}

// After blanks are trimmed, only exactly four digits can be Valid. Any non-digit character, such
// as a colon, a sign or a dot, makes it NotNumber. All-digit text with the wrong length or with an
// hour over 23 or a minute over 59 is BadTime, and blank-only input is Empty.
void TestHelpers::hhmmEntry_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    using K = PeriodText::EntryKind;
    QTest::newRow("0830") << "0830" << int(K::Valid) << 8 << 30;
    QTest::newRow("padded 2359") << " 2359 " << int(K::Valid) << 23 << 59;
    QTest::newRow("0000") << "0000" << int(K::Valid) << 0 << 0;
    QTest::newRow("empty") << "  " << int(K::Empty) << 0 << 0;
    QTest::newRow("colon") << "8:30" << int(K::NotNumber) << 0 << 0;
    QTest::newRow("negative") << "-830" << int(K::NotNumber) << 0 << 0;
    QTest::newRow("fraction") << "08.3" << int(K::NotNumber) << 0 << 0;
    QTest::newRow("minute 75") << "0875" << int(K::BadTime) << 0 << 0;
    QTest::newRow("hour 24") << "2400" << int(K::BadTime) << 0 << 0;
    QTest::newRow("2460") << "2460" << int(K::BadTime) << 0 << 0;
    QTest::newRow("three digits") << "830" << int(K::BadTime) << 0 << 0;
    QTest::newRow("five digits") << "08300" << int(K::BadTime) << 0 << 0;
}

void TestHelpers::hhmmEntry()
{
    QFETCH(QString, typed);
    QFETCH(int, kind);
    const PeriodText::Entry e = PeriodText::parseHhmm(typed);
    QCOMPARE(int(e.kind), kind);
    // Hour and minute are only set for Valid entries, so the other rows leave those columns
    // unchecked.
    if (e.kind == PeriodText::EntryKind::Valid) {
        QTEST(e.hour, "hour");
        QTEST(e.minute, "minute");
    }
}

// C0 controls (including CR, LF, tab, ESC and BEL), DEL and C1 controls are each shown as \x and
// two lower-case hex digits. Printable text, including Chinese, passes unchanged, so an escape
// sequence in a record is displayed rather than acted on by a terminal.
void TestHelpers::escapeControls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain record") << "2411031230  8001 CC 0.50" << "2411031230  8001 CC 0.50";
    // The literal is split after \x07 because a C++ hex escape takes every hex digit that follows
    // it; "\x07AB" would be read as a single escape.
    QTest::newRow("terminal escape") << "\x1b[2J\x1b]0;owned\x07" "AB" << "\\x1b[2J\\x1b]0;owned\\x07AB";
    QTest::newRow("line ends and tab") << "A\rB\nC\tD" << "A\\x0dB\\x0aC\\x09D";
    QTest::newRow("DEL and C1") << QString::fromUtf16(u"x\u007fy\u009bz") << "x\\x7fy\\x9bz";
    QTest::newRow("Chinese kept") << "话单" << "话单";
}

void TestHelpers::escapeControls()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(EscapeControls(text), shown);
}

// A field is accepted only if it is exactly width hexadecimal ASCII digits in either case, with no
// sign, blank or full-width digit, and its value lies in [0, high]. Eight digits reach 0xFFFFFFFF,
// which fits in qint64. The nine-digit row is refused even though its value 1 is within range.
void TestHelpers::fieldHex_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("width");
    QTest::addColumn<qint64>("high");
    QTest::addColumn<qint64>("value"); // -1: refused

    QTest::newRow("two digits") << "0A" << 2 << qint64(255) << qint64(10);
    QTest::newRow("lower case") << "0a" << 2 << qint64(255) << qint64(10);
    QTest::newRow("at the top of the range") << "08" << 2 << qint64(8) << qint64(8);
    QTest::newRow("above the range") << "09" << 2 << qint64(8) << qint64(-1);
    QTest::newRow("too short") << "A" << 2 << qint64(255) << qint64(-1);
    QTest::newRow("too long") << "00A" << 2 << qint64(255) << qint64(-1);
    QTest::newRow("a blank") << " A" << 2 << qint64(255) << qint64(-1);
    QTest::newRow("a sign") << "+A" << 2 << qint64(255) << qint64(-1);
    QTest::newRow("a control character") << QString(QChar(0x01)) + "A" << 2 << qint64(255) << qint64(-1);
    QTest::newRow("beyond ASCII") << QString(QChar(0xFF10)) + "A" << 2 << qint64(255) << qint64(-1);
    QTest::newRow("eight digits") << "FFFFFFFF" << 8 << qint64(0xFFFFFFFF) << qint64(0xFFFFFFFF);
    QTest::newRow("nine digits") << "000000001" << 9 << qint64(255) << qint64(-1);
}

void TestHelpers::fieldHex()
{
    QFETCH(QString, field);
    QFETCH(int, width);
    QFETCH(qint64, high);
    QFETCH(qint64, value);
    // The lower bound is 0 for every row, so only the upper bound varies.
    const auto v = FieldCheck::hex(field, width, 0, high);
    QCOMPARE(v.has_value(), value >= 0);
    if (v)
        QCOMPARE(*v, value);
}

// A field must be ASCII digits followed only by upper-case 'F' padding, and the padding is removed
// from the result. An empty field or an all-padding field is taken as empty digits. A digit after
// the padding, any other letter, a lower-case 'f', any kind of blank or a non-ASCII digit refuses
// the whole field.
void TestHelpers::paddedDigits_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("digits");

    QTest::newRow("digits and padding") << "801FFFFF" << true << "801";
    QTest::newRow("no padding") << "0571" << true << "0571";
    QTest::newRow("all padding") << "FFFF" << true << "";
    QTest::newRow("empty") << "" << true << "";
    QTest::newRow("a digit after the padding") << "8F01" << false << "";
    QTest::newRow("a letter") << "80A1FFFF" << false << "";
    QTest::newRow("lower-case padding") << "80ff" << false << "";
    QTest::newRow("a blank") << "80 1FFFF" << false << "";
    QTest::newRow("a tab") << "80\t1FFFF" << false << "";
    QTest::newRow("a no-break space") << QStringLiteral("801") + QChar(0xA0) + "FFF" << false << "";
    QTest::newRow("full-width digit") << QStringLiteral("80") + QChar(0xFF11) + "FFFF" << false << "";
}

void TestHelpers::paddedDigits()
{
    QFETCH(QString, field);
    QFETCH(bool, taken);
    QFETCH(QString, digits);
    const auto d = FieldCheck::paddedDigits(field);
    QCOMPARE(d.has_value(), taken);
    if (d)
        QCOMPARE(*d, digits);
}

// The injected clock makes expiry exact. The constructor argument is the answer window in clock
// units: at 1000 a write is still live, at 1001 it has expired. Two writes under the same key
// "3:1" are kept apart and matched by value, and a confirmed entry is removed, which is why
// repeating a confirmation fails.
void TestHelpers::awaitedWrites()
{
    qint64 now = 0;
    AwaitedWrites writes(1000);
    writes.setClock([&now] { return now; });
    writes.expect(QStringLiteral("3:1"), QStringLiteral("50"));
    writes.expect(QStringLiteral("3:1"), QStringLiteral("60"));
    writes.expect(QStringLiteral("4:1"), QStringLiteral("50"));
    // Another value, another key: nothing confirmed.
    QVERIFY(!writes.confirm(QStringLiteral("3:1"), QStringLiteral("70")));
    QVERIFY(!writes.confirm(QStringLiteral("5:1"), QStringLiteral("50")));
    // Each write is confirmed once, whatever the order of the answers.
    QVERIFY(writes.confirm(QStringLiteral("3:1"), QStringLiteral("60")));
    QVERIFY(!writes.confirm(QStringLiteral("3:1"), QStringLiteral("60")));
    QVERIFY(writes.confirm(QStringLiteral("3:1"), QStringLiteral("50")));
    QCOMPARE(writes.pending(), 1);
    // Past the answer time the write is forgotten.
    now = 1001;
    // The clock is now past the window, so the remaining "4:1" entry neither confirms nor counts
    // as pending.
    QVERIFY(!writes.confirm(QStringLiteral("4:1"), QStringLiteral("50")));
    QCOMPARE(writes.pending(), 0);
}

QTEST_GUILESS_MAIN(TestHelpers)
#include "tst_core_helpers.moc"
