// The pure reading of call records: fields, number cutting, money, duration, balance
// text, record numbers and the destination-name cut.

#include "RecordBuilder.h"

#include "billing/CallRecordCodec.h"
#include "billing/DestinationLookup.h"

#include <QStringEncoder>
#include <QTest>

using namespace CallRecordCodec;

class TestCallRecordCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void builderMakesWellFormedRecords();
    void readsEveryField();
    void cutNumber_data();
    void cutNumber();
    void kindLetter_data();
    void kindLetter();
    void nothingDialled();
    void money_data();
    void money();
    void duration_data();
    void duration();
    void balance_data();
    void balance();
    void amountText_data();
    void amountText();
    void billId_data();
    void billId();
    void startTime_data();
    void startTime();
    void fieldErrors_data();
    void fieldErrors();
    void badMoneyDigitsGiveZero_data();
    void badMoneyDigitsGiveZero();
    void endTimeAddsDuration();
    void gbCut_data();
    void gbCut();
};

void TestCallRecordCodec::builderMakesWellFormedRecords()
{
    // The builder's default record has exactly RecordLength characters.
    QCOMPARE(RecordBuilder().text().size(), RecordLength);
    RecordBuilder b;
    // An overlong field is truncated by the builder, so the record keeps its fixed length.
    b.called = QString(30, QLatin1Char('9')); // too long: cut to its 24 positions
    QCOMPARE(b.text().size(), RecordLength);
    // Anything but 88 characters is not read at all.
    const QString good = RecordBuilder().text();
    // A record one character short, one character long, or empty is refused with a Length error
    // before any field is read.
    QCOMPARE(parse(good.left(87)).error, FieldError::Length);
    QCOMPARE(parse(good + QLatin1Char('0')).error, FieldError::Length);
    QCOMPARE(parse(QString()).error, FieldError::Length);
    QCOMPARE(parse(good).error, FieldError::None);
}

void TestCallRecordCodec::readsEveryField()
{
    RecordBuilder b;
    b.start = QDateTime(QDate(2005, 3, 7), QTime(8, 9, 10));
    b.extension = QStringLiteral("001A");
    b.caller = QStringLiteral("8026");
    b.passMark = QStringLiteral("01");
    b.account = QStringLiteral("0003");
    b.called = QStringLiteral("A02012345678");
    b.duration = QStringLiteral("01020A");
    b.charge = QStringLiteral("0C32");
    b.rate = QStringLiteral("000A");
    b.sign = QStringLiteral("01");
    b.balance = QStringLiteral("000532");

    // Worked values: extension "001A" reads as hex 0x1A = 26. Account "0003" is 3, and accText
    // shows it plus one, "4". Pass mark "01" gives "*". Duration "01020A" is 1 h, 2 min and 10 s,
    // so 3600 + 120 + 10 = 3730. Charge "0C32" is 12 whole and 0x32 = 50 hundredths, 1250 cents.
    // Rate "000A" is 10 cents. Balance "000532" is 5 whole and 50 hundredths, 550 cents, negated
    // by sign "01".
    const Fields f = parse(b.text());
    QCOMPARE(f.error, FieldError::None);
    QCOMPARE(f.startDate, QDate(2005, 3, 7));
    QCOMPARE(f.startTime, QTime(8, 9, 10));
    QCOMPARE(f.startText(), QStringLiteral("2005-03-07 08:09:10"));
    QCOMPARE(f.extension, 26);
    QCOMPARE(f.caller, QStringLiteral("8026"));
    QCOMPARE(f.inpass, QStringLiteral("*"));
    QCOMPARE(f.account, 3);
    QCOMPARE(f.accText(), QStringLiteral("4"));
    QCOMPARE(f.dialled, QStringLiteral("A02012345678"));
    // recver drops the leading kind letter A, which dialled keeps.
    QCOMPARE(f.recver, QStringLiteral("02012345678"));
    QCOMPARE(f.timeLen, 3730);
    QCOMPARE(f.totalCents, 1250);
    QCOMPARE(f.rateCents, 10);
    QCOMPARE(f.balanceCents, -550);

    // Without password mark and account.
    b.passMark = QStringLiteral("FF");
    b.account = QStringLiteral("FFFF");
    const Fields g = parse(b.text());
    QCOMPARE(g.error, FieldError::None);
    QVERIFY(g.inpass.isEmpty());
    QVERIFY(!g.hasAccount());
    QVERIFY(g.accText().isEmpty());
}

void TestCallRecordCodec::cutNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cut");
    // cutNumber keeps the text up to the first F and trims blanks; an empty result becomes "0". In
    // "12F34FFF" the digits after the first F are lost, while any letter other than F, as in
    // "A123", is kept.
    QTest::newRow("padded") << "8001FFFF" << "8001";
    QTest::newRow("all F") << "FFFFFFFF" << "0";
    QTest::newRow("no F") << "12345678" << "12345678";
    QTest::newRow("blanks around") << "  8001FFF" << "8001";
    QTest::newRow("blank before F") << "80 FFFFF" << "80";
    QTest::newRow("blank only") << "        " << "0";
    QTest::newRow("F then digits") << "12F34FFF" << "12";
    QTest::newRow("letter kept") << "A123FFFF" << "A123";
}

void TestCallRecordCodec::cutNumber()
{
    QFETCH(QString, text);
    QFETCH(QString, cut);
    QCOMPARE(CallRecordCodec::cutNumber(text), cut);
}

void TestCallRecordCodec::kindLetter_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("stored");
    // Only one leading A, B, C or U is removed: "AB12" keeps its B, and a D number is stored
    // whole.
    QTest::newRow("A") << "A12345" << "12345";
    QTest::newRow("B") << "B13900000000" << "13900000000";
    QTest::newRow("C") << "C1001" << "1001";
    QTest::newRow("U") << "U8888" << "8888";
    QTest::newRow("D stays") << "D8888" << "D8888";
    QTest::newRow("digits") << "0102345" << "0102345";
    QTest::newRow("only one letter removed") << "AB12" << "B12";
    QTest::newRow("zero") << "0" << "0";
}

void TestCallRecordCodec::kindLetter()
{
    QFETCH(QString, number);
    QFETCH(QString, stored);
    QCOMPARE(withoutKindLetter(number), stored);
    // Through the whole record: looked up with the letter, stored without it.
    RecordBuilder b;
    b.called = number;
    const Fields f = parse(b.text());
    QCOMPARE(f.dialled, number);
    QCOMPARE(f.recver, stored);
}

void TestCallRecordCodec::nothingDialled()
{
    // All "F": stored as "0", but looked up as nothing at all (not as the prefix "0").
    RecordBuilder b;
    b.called = QString();
    const Fields f = parse(b.text());
    QCOMPARE(f.error, FieldError::None);
    QCOMPARE(f.recver, QStringLiteral("0"));
    QVERIFY(f.dialled.isEmpty());
    // A called field of blanks alone also cuts to "0".
    b.called = QStringLiteral("   ");
    QCOMPARE(parse(b.text()).recver, QStringLiteral("0"));
}

void TestCallRecordCodec::money_data()
{
    QTest::addColumn<QString>("whole");
    QTest::addColumn<QString>("hundredths");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("cents");
    // Whole and hundredths are hex, and cents = whole * 100 + hundredths. "FF" and "FF" give 255 *
    // 100 + 255 = 25755, because hundredths above 99 are added as they are. A four-digit whole
    // "FFFF" with "63" gives 65535 * 100 + 99 = 6553599. A non-hex character or an empty part
    // gives no value.
    QTest::newRow("12.50") << "0C" << "32" << true << qint64(1250);
    QTest::newRow("0.10") << "00" << "0A" << true << qint64(10);
    QTest::newRow("zero") << "00" << "00" << true << qint64(0);
    QTest::newRow("255 + 2.55") << "FF" << "FF" << true << qint64(25755);
    QTest::newRow("four-digit whole") << "FFFF" << "63" << true << qint64(6553599);
    QTest::newRow("bad whole") << "0G" << "32" << false << qint64(0);
    QTest::newRow("bad hundredths") << "0C" << " 1" << false << qint64(0);
    QTest::newRow("empty") << "" << "00" << false << qint64(0);
}

void TestCallRecordCodec::money()
{
    QFETCH(QString, whole);
    QFETCH(QString, hundredths);
    QFETCH(bool, valid);
    QFETCH(qint64, cents);
    const auto v = moneyCents(whole, hundredths);
    QCOMPARE(v.has_value(), valid);
    if (valid)
        QCOMPARE(*v, cents);
}

void TestCallRecordCodec::duration_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds");  // -1: unreadable
    // Six hex digits form pairs of hours, minutes and seconds. "001000" is 0x10 = 16 minutes, 960
    // s, and "FFFFFF" is 255 of each. A non-hex character, a blank or fewer than six characters
    // gives no value.
    QTest::newRow("01020A") << "01020A" << 3730;
    QTest::newRow("zero") << "000000" << 0;
    QTest::newRow("seconds only") << "00003B" << 59;
    QTest::newRow("hex minutes") << "001000" << 960;
    QTest::newRow("largest") << "FFFFFF" << 255 * 3600 + 255 * 60 + 255;
    QTest::newRow("bad digit") << "0G0000" << -1;
    QTest::newRow("blank") << "00 000" << -1;
    QTest::newRow("short") << "00000" << -1;
}

void TestCallRecordCodec::duration()
{
    QFETCH(QString, text);
    QFETCH(int, seconds);
    const auto v = durationSeconds(text);
    // value_or(-1) maps a missing value onto the -1 of the data column.
    QCOMPARE(v.value_or(-1), seconds);
}

void TestCallRecordCodec::balance_data()
{
    QTest::addColumn<QString>("sign");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<qint64>("cents");
    // Only sign "01" makes the balance negative; every other sign, FF included, is positive. The
    // six digits split into four whole hex digits and two hundredths, so "006400" is 0x64 = 100
    // whole, 10000 cents. A bad digit in either part gives 0 rather than a missing value.
    QTest::newRow("negative 5.50") << "01" << "000532" << qint64(-550);
    QTest::newRow("positive 5.50") << "00" << "000532" << qint64(550);
    QTest::newRow("other sign is positive") << "02" << "000532" << qint64(550);
    QTest::newRow("FF sign is positive") << "FF" << "006400" << qint64(10000);
    QTest::newRow("bad digit") << "01" << "00G532" << qint64(0);
    QTest::newRow("bad hundredths") << "00" << "0005X2" << qint64(0);
}

void TestCallRecordCodec::balance()
{
    QFETCH(QString, sign);
    QFETCH(QString, digits);
    QFETCH(qint64, cents);
    QCOMPARE(balanceCents(sign, digits), cents);
}

void TestCallRecordCodec::amountText_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");
    // amountText writes cents as a decimal without trailing zeros or separators. 10000 becomes
    // "100", 10 becomes "0.1" and 5 becomes "0.05", and the sign stays in front of a value below
    // one, as in "-0.05".
    QTest::newRow("-5.5") << qint64(-550) << "-5.5";
    QTest::newRow("100") << qint64(10000) << "100";
    QTest::newRow("12.34") << qint64(1234) << "12.34";
    QTest::newRow("0.1") << qint64(10) << "0.1";
    QTest::newRow("0.05") << qint64(5) << "0.05";
    QTest::newRow("-0.05") << qint64(-5) << "-0.05";
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("no separator") << qint64(6553599) << "65535.99";
    QTest::newRow("hundredths above 99") << qint64(25755) << "257.55";
}

void TestCallRecordCodec::amountText()
{
    QFETCH(qint64, cents);
    QFETCH(QString, text);
    QCOMPARE(CallRecordCodec::amountText(cents), text);
}

void TestCallRecordCodec::billId_data()
{
    QTest::addColumn<int>("serial");
    QTest::addColumn<qint64>("billId");
    // The decimal digits of the serial are read as hex: 12 gives 0x12 = 18 and 255 gives 0x255 =
    // 597, while 7 stays 7. A negative serial, or one of nine digits that cannot fit eight hex
    // digits, gives 0.
    QTest::newRow("12") << 12 << qint64(0x12);
    QTest::newRow("255") << 255 << qint64(0x255);
    QTest::newRow("7") << 7 << qint64(7);
    QTest::newRow("0") << 0 << qint64(0);
    QTest::newRow("99") << 99 << qint64(0x99);
    QTest::newRow("negative") << -3 << qint64(0);
    QTest::newRow("too long for 8 hex digits") << 123456789 << qint64(0);
}

void TestCallRecordCodec::billId()
{
    QFETCH(int, serial);
    QFETCH(qint64, billId);
    QCOMPARE(billIdFromSerial(serial), billId);
}

void TestCallRecordCodec::startTime_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("stored");  // empty: unreadable
    // Twelve digits in the order yymmddhhmmss, with the year counted from 2000, so "99" is 2099.
    // 29 February 2024 is a real date but 29 February 2023 is not. Any impossible date or time,
    // letter, blank or sign makes parse fail with a StartTime error and leaves startText empty.
    QTest::newRow("ordinary") << "050307080910" << "2005-03-07 08:09:10";
    QTest::newRow("leap day") << "240229235959" << "2024-02-29 23:59:59";
    QTest::newRow("year 99") << "991231000000" << "2099-12-31 00:00:00";
    QTest::newRow("month 13") << "051307080910" << "";
    QTest::newRow("30 February") << "050230080910" << "";
    QTest::newRow("29 February 2023") << "230229080910" << "";
    QTest::newRow("day 0") << "050300080910" << "";
    QTest::newRow("hour 24") << "050307240000" << "";
    QTest::newRow("minute 60") << "050307086000" << "";
    QTest::newRow("letters") << "05030708AB10" << "";
    QTest::newRow("blank") << "0503070 0910" << "";
    QTest::newRow("sign") << "05-307080910" << "";
}

void TestCallRecordCodec::startTime()
{
    QFETCH(QString, digits);
    QFETCH(QString, stored);
    RecordBuilder b;
    b.startDigits = digits;
    const Fields f = parse(b.text());
    if (stored.isEmpty()) {
        QCOMPARE(f.error, FieldError::StartTime);
        QVERIFY(f.startText().isEmpty());
    } else {
        QCOMPARE(f.error, FieldError::None);
        QCOMPARE(f.startText(), stored);
    }
}

void TestCallRecordCodec::fieldErrors_data()
{
    QTest::addColumn<int>("position");   // 1-based, where the patch goes
    QTest::addColumn<QString>("patch");
    QTest::addColumn<int>("error");
    // Position 15 holds the four extension characters, 29 the account, 57 the duration's hours and
    // 61 its seconds. Patches at 13-14 and 83-88 leave parse without error, so those characters
    // are not checked.
    QTest::newRow("extension letter") << 15 << "00G1" << int(FieldError::Extension);
    QTest::newRow("extension blank") << 15 << "0 01" << int(FieldError::Extension);
    QTest::newRow("account letter") << 29 << "12X4" << int(FieldError::Account);
    QTest::newRow("account partly F") << 29 << "FFF " << int(FieldError::Account);
    QTest::newRow("duration hours") << 57 << "G0" << int(FieldError::Duration);
    QTest::newRow("duration seconds") << 61 << "-1" << int(FieldError::Duration);
    QTest::newRow("unused 13-14") << 13 << "??" << int(FieldError::None);
    QTest::newRow("unused 83-88") << 83 << "xxxxxx" << int(FieldError::None);
}

void TestCallRecordCodec::fieldErrors()
{
    QFETCH(int, position);
    QFETCH(QString, patch);
    QFETCH(int, error);
    QString text = RecordBuilder().text();
    // The patch replaces characters in place, so the length stays RecordLength and the patched
    // field is the only fault.
    text.replace(position - 1, patch.size(), patch);
    QCOMPARE(text.size(), RecordLength);
    QCOMPARE(int(parse(text).error), error);
}

// Bad hex in a money field does not fail the parse; only that amount becomes 0 while the others
// keep their defaults. Position 63 is the charge's whole part, 73 the rate's, 77 the balance's
// four whole digits and 81 its hundredths.
void TestCallRecordCodec::badMoneyDigitsGiveZero_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("patch");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<qint64>("balance");
    // Defaults: charge 1.20, rate 0.40, balance 55.00.
    QTest::newRow("charge") << 63 << "0Z" << qint64(0) << qint64(40) << qint64(5500);
    QTest::newRow("rate") << 73 << "G8" << qint64(120) << qint64(0) << qint64(5500);
    QTest::newRow("balance whole") << 77 << "00?7" << qint64(120) << qint64(40) << qint64(0);
    QTest::newRow("balance hundredths") << 81 << "0 " << qint64(120) << qint64(40) << qint64(0);
}

void TestCallRecordCodec::badMoneyDigitsGiveZero()
{
    QFETCH(int, position);
    QFETCH(QString, patch);
    QFETCH(qint64, total);
    QFETCH(qint64, rate);
    QFETCH(qint64, balance);
    QString text = RecordBuilder().text();
    text.replace(position - 1, patch.size(), patch);
    const Fields f = parse(text);
    QCOMPARE(f.error, FieldError::None);
    QCOMPARE(f.totalCents, total);
    QCOMPARE(f.rateCents, rate);
    QCOMPARE(f.balanceCents, balance);
}

void TestCallRecordCodec::endTimeAddsDuration()
{
    RecordBuilder b;
    b.start = QDateTime(QDate(2024, 1, 15), QTime(23, 59, 0));
    b.duration = QStringLiteral("01020A");
    const Fields f = parse(b.text());
    // The end is the start plus the duration: 23:59:00 plus 3730 s crosses midnight to 01:01:10 on
    // the next day. A zero duration leaves the end equal to the start.
    QCOMPARE(f.endText(), QStringLiteral("2024-01-16 01:01:10"));
    b.duration = QStringLiteral("000000");
    QCOMPARE(parse(b.text()).endText(), QStringLiteral("2024-01-15 23:59:00"));
}

void TestCallRecordCodec::gbCut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("cut");
    // CutToGbBytes keeps whole characters while their GB18030 encoding fits the byte limit. A
    // Chinese character takes two bytes, so eight fit into 16. After a leading "a" only seven fit,
    // 1 + 14 = 15 bytes, and the spare byte stays free. A four-byte character after 14 ASCII
    // letters would need 18 bytes and is dropped whole, while after 12 letters it ends exactly at
    // 16.
    QTest::newRow("short stays") << "北京" << 16 << "北京";
    QTest::newRow("eight Chinese fit exactly")
        << "中华人民共和国北京市朝阳区" << 16 << "中华人民共和国北";
    QTest::newRow("odd byte left free") << "a中华人民共和国北京" << 16 << "a中华人民共和国";
    QTest::newRow("ascii") << "abcdefghijklmnopqrs" << 16 << "abcdefghijklmnop";
    QTest::newRow("four-byte character not split")
        << QString::fromUtf8("abcdefghijklmn\xF0\xA0\x80\x80") << 16 << "abcdefghijklmn";
    QTest::newRow("four-byte character fits")
        << QString::fromUtf8("abcdefghijkl\xF0\xA0\x80\x80xyz") << 16
        << QString::fromUtf8("abcdefghijkl\xF0\xA0\x80\x80");
    QTest::newRow("empty") << "" << 16 << "";
}

void TestCallRecordCodec::gbCut()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QFETCH(QString, cut);
    const QString result = CutToGbBytes(text, bytes);
    QCOMPARE(result, cut);
    // Encoding the result independently checks the byte limit itself, not just the expected text.
    QStringEncoder gb("GB18030");
    QVERIFY(gb.isValid());
    QVERIFY(QByteArray(gb.encode(result)).size() <= bytes);
}

QTEST_GUILESS_MAIN(TestCallRecordCodec)
#include "tst_billing_record_codec.moc"
