// The call-record intake and its writer thread against real databases in a temporary program
// folder: what each record leaves in Bill.db and in the deposits, the checks, batches as
// single transactions, failures that must leave nothing behind, the relay hook and today's
// counters.

#include "RecordBuilder.h"
#include "TestHome.h"

#include "billing/BillWriter.h"
#include "billing/CallRecordIntake.h"
#include "core/Database.h"
#include "core/TextHelpers.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// Records every deposit call; capacities can be made small.
class RecordingSink : public DepositSink
{
public:
    // One deposit call as the sink received it: whether it was for an account, the index it named
    // and the balance text.
    struct Call { bool account; int index; QString text; };
    void setExtensionBalance(int physical, const QString &text) override { calls.append({false, physical, text}); }
    void setAccountBalance(int index, const QString &text) override { calls.append({true, index, text}); }
    int extensionCapacity() const override { return extensions; }
    int accountCapacity() const override { return accounts; }

    QList<Call> calls;
    // With these defaults, extension 0x77 = 119 and account 0x1FF = 511 are the last ones
    // accepted, and 0x78 and 0x200 are refused as out of range.
    int extensions = 120;
    int accounts = 512;
};

// Builds one message as the link hands it over. The serial is the decimal value of its text,
// except "FF", which is 255; any other non-decimal text gives 0 from toInt.
CallRecordMessage message(const QString &serialText, const QString &record)
{
    CallRecordMessage m;
    m.serialText = serialText;
    m.serial = serialText == QLatin1String("FF") ? 255 : serialText.toInt();
    m.record = record;
    return m;
}

// Runs one statement on a database and returns the first column of every row.
QStringList column(const QSqlDatabase &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q(db);
    // On failure it warns and returns the single value "<error>", so an expected list fails to
    // match instead of matching an empty result.
    if (!q.exec(sql)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return {QStringLiteral("<error>")};
    }
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

// Counts rows in one Bill.db table. A failed query reads as 0, so a dropped table also reads as 0;
// failedStatementLeavesNothing puts the old count back in that case.
int rowCount(const QString &table)
{
    const QStringList n = column(Db::billDb(), QStringLiteral("SELECT count(*) FROM ") + table);
    return n.value(0).toInt();
}

// Gives a row's CsFore balance text from the switch database, or an empty string when no row
// exists.
QString foreOf(const QString &table, int index)
{
    return column(Db::switchDb(), QStringLiteral("SELECT CsFore FROM %1 WHERE CsIndex = %2").arg(table).arg(index))
        .value(0);
}

// A Bill row with just a start time, a charge and the paid mark.
bool insertBill(const QString &start, double total, int paid = 0)
{
    // StartTime and EndTime both get the start. The today counters look only at start, charge and
    // the paid mark.
    QSqlQuery q(Db::billDb());
    q.prepare(QStringLiteral("INSERT INTO Bill (StartTime, EndTime, Total, Paid) VALUES (?, ?, ?, ?)"));
    q.addBindValue(start);
    q.addBindValue(start);
    q.addBindValue(total);
    q.addBindValue(paid);
    return q.exec();
}

// Like column, but returns only whether the statement succeeded, and warns with the driver's error
// on failure.
bool exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// The number of rows in each table of Bill.db, to show that nothing was written.
struct BillDbCounts
{
    int bill, orgin, last, bad;
    // Reads all four counts at the moment of the call. Comparing two snapshots shows whether a
    // store left any row behind.
    static BillDbCounts now() { return {rowCount("Bill"), rowCount("OrginBill"), rowCount("LastBill"), rowCount("BadBill")}; }
    bool operator==(const BillDbCounts &) const = default;
};

// QCOMPARE finds this overload through the type's namespace and prints both sides of a failed
// snapshot comparison.
char *toString(const BillDbCounts &c)
{
    return QTest::toString(QStringLiteral("Bill %1 OrginBill %2 LastBill %3 BadBill %4")
                               .arg(c.bill).arg(c.orgin).arg(c.last).arg(c.bad));
}

} // namespace

class TestCallRecordIntake : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void acceptedRecordFillsEveryColumn();
    void depositGoesToAccountOrExtension_data();
    void depositGoesToAccountOrExtension();
    void destinationByLongestPrefix_data();
    void destinationByLongestPrefix();
    void destinationNameCutTo16Bytes();
    void wrongLengthIsRejected_data();
    void wrongLengthIsRejected();
    void duplicateIsRejected_data();
    void duplicateIsRejected();
    void duplicateAfterRestart();
    void unusableRecordIsKeptButNotCharged_data();
    void unusableRecordIsKeptButNotCharged();
    void badMoneyDigitStillCharges();
    void nothingLeaksFromEarlierRecord();
    void batchMixesGoodShortAndDuplicate();
    void failedStatementLeavesNothing_data();
    void failedStatementLeavesNothing();
    void failedCommitReturnsFalse();
    void stoppedWriterReturnsFalse();
    void relayGetsCommittedRecords();
    void countersRecountedAtStart();
    void countersAdvance();
    void countersStartNewDay();
    void firstBatchOfTheDayCountedOnce_data();
    void firstBatchOfTheDayCountedOnce();

private:
    // Hands the records to the intake as the link does and waits for its report: true when
    // they were committed.
    bool store(const QList<CallRecordMessage> &records);
    bool store(const QString &serialText, const QString &record) { return store({message(serialText, record)}); }
    void startWriter();

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<RecordingSink> m_sink;
    std::unique_ptr<BillWriter> m_writer;
    std::unique_ptr<CallRecordIntake> m_intake;
};

// Starts the writer on its own thread against the home's two databases. A failed start fails the
// test with the writer's error text.
void TestCallRecordIntake::startWriter()
{
    m_writer = std::make_unique<BillWriter>();
    QString error;
    QVERIFY2(m_writer->start(m_home->paths().billDb(), m_home->paths().switchDb(), BillWriter::Threading::OwnThread,
                             &error),
             qPrintable(error));
}

// The optional stays empty until the intake calls back. qWaitFor keeps processing events while it
// waits, for up to 20 s; on timeout the test fails and false is returned.
bool TestCallRecordIntake::store(const QList<CallRecordMessage> &records)
{
    std::optional<bool> reported;
    m_intake->storeRecords(records, [&](bool committed) { reported = committed; });
    if (!QTest::qWaitFor([&] { return reported.has_value(); }, 20000))
        QTest::qFail("the intake did not report", __FILE__, __LINE__);
    return reported.value_or(false);
}

// The intake is given raw pointers to the writer and sink, so cleanup resets it first, then the
// writer, the sink and finally the home.
void TestCallRecordIntake::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    QVERIFY(m_home->openStores());
    m_sink = std::make_unique<RecordingSink>();
    startWriter();
    m_intake = std::make_unique<CallRecordIntake>(m_writer.get(), m_sink.get());
}

void TestCallRecordIntake::cleanup()
{
    m_intake.reset();
    m_writer.reset();
    m_sink.reset();
    m_home.reset();
}

void TestCallRecordIntake::acceptedRecordFillsEveryColumn()
{
    // The default sink: the balance lands in the parameter tables.
    m_intake->setDepositSink(nullptr);
    QSignalSpy accepted(m_intake.get(), &CallRecordIntake::recordAccepted);
    QSignalSpy rejected(m_intake.get(), &CallRecordIntake::recordRejected);

    RecordBuilder b;
    // The start plus a duration of hours 01, minutes 02 and seconds 0x0A = 10 ends at 01:01:10 the
    // next day, and TimeLen is 3600+120+10 = 3730.
    b.start = QDateTime(QDate(2024, 1, 15), QTime(23, 59, 0));
    b.extension = QStringLiteral("0011");
    b.caller = QStringLiteral("8018");
    b.passMark = QStringLiteral("00");
    b.account = QStringLiteral("0003");
    b.called = QStringLiteral("01012345678");
    b.duration = QStringLiteral("01020A");
    // Charge "0C32" is 0x0C = 12 units and 0x32 = 50 cents, so 12.50 or 1250 cents. Rate "000A"
    // gives 0.10. Balance "000532" is 0x0005 units and 0x32 cents, which is 5.50, and sign 01
    // makes it -5.5.
    b.charge = QStringLiteral("0C32");
    b.rate = QStringLiteral("000A");
    b.sign = QStringLiteral("01");
    b.balance = QStringLiteral("000532");
    const QString record = b.text();

    const QString before = QDateTime::currentDateTime().addSecs(-1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY(store(QStringLiteral("12"), record));
    const QString after = QDateTime::currentDateTime().addSecs(1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));

    QSqlQuery q(Db::billDb());
    QVERIFY(q.exec(QStringLiteral("SELECT ID, BillID, CsIndex, Caller, Acc, Recver, Dest, Inpass, StartTime, EndTime, "
                                  "TimeLen, TShCls, TotalFee, Total, Feeratio, Balance, Tag, Paid, Inf FROM Bill")));
    QVERIFY(q.next());
    // The BillID is the serial text read as hex: "12" gives 0x12 = 18. The raw tables keep the
    // text "12".
    QCOMPARE(q.value(1).toLongLong(), 0x12);
    QCOMPARE(q.value(2).toInt(), 0x11);
    QCOMPARE(q.value(3).toString(), QStringLiteral("8018"));
    // Account 0003 is stored in Acc as "4", one above the index. Extension 0x11 becomes CsIndex
    // 17, and the 010 prefix gives the destination.
    QCOMPARE(q.value(4).toString(), QStringLiteral("4"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("01012345678"));
    QCOMPARE(q.value(6).toString(), QStringLiteral("北京"));
    QCOMPARE(q.value(7).toString(), QStringLiteral("*"));
    QCOMPARE(q.value(8).toString(), QStringLiteral("2024-01-15 23:59:00"));
    QCOMPARE(q.value(9).toString(), QStringLiteral("2024-01-16 01:01:10"));
    QCOMPARE(q.value(10).toInt(), 3730);
    QCOMPARE(q.value(11).toInt(), 1);
    QCOMPARE(q.value(12).toDouble(), 0.0);
    QCOMPARE(q.value(13).toDouble(), 12.5);
    QCOMPARE(q.value(14).toDouble(), 0.1);
    QCOMPARE(q.value(15).toDouble(), -5.5);
    QCOMPARE(q.value(16).toDouble(), 0.0);
    QCOMPARE(q.value(17).toInt(), 0);
    QCOMPARE(q.value(18).toString(), QString());
    const qint64 id = q.value(0).toLongLong();
    QVERIFY(!q.next());

    // The raw text in OrginBill and LastBill, nothing in BadBill.
    for (const QString &table : {QStringLiteral("OrginBill"), QStringLiteral("LastBill")}) {
        QSqlQuery raw(Db::billDb());
        QVERIFY(raw.exec(QStringLiteral("SELECT CsIndex, CsDate, CsBill, CsBezh FROM ") + table));
        QVERIFY2(raw.next(), qPrintable(table));
        QCOMPARE(raw.value(0).toString(), QStringLiteral("12"));
        // CsDate is the time of storing, not of the call, so it must fall inside the one-second
        // margins taken around store.
        QVERIFY(raw.value(1).toString() >= before && raw.value(1).toString() <= after);
        QCOMPARE(raw.value(2).toString(), record);
        QCOMPARE(raw.value(3).toString(), QString());
        QVERIFY(!raw.next());
    }
    QCOMPARE(rowCount("BadBill"), 0);

    // Account 3 got the balance, extension 0x11 kept its own.
    QCOMPARE(foreOf("AcCount", 3), QStringLiteral("-5.5"));
    QCOMPARE(foreOf("AcCount", 4), QStringLiteral("0"));
    QCOMPARE(foreOf("InsideExt", 0x11), QStringLiteral("0"));

    QCOMPARE(accepted.count(), 1);
    QCOMPARE(rejected.count(), 0);
    const BillRow row = accepted.at(0).at(0).value<BillRow>();
    QCOMPARE(row.id, id);
    QCOMPARE(row.record, record);
    QCOMPARE(row.serialText, QStringLiteral("12"));
    QCOMPARE(row.totalCents, 1250);
}

void TestCallRecordIntake::depositGoesToAccountOrExtension_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("sign");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<bool>("toAccount");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("acc");
    QTest::addColumn<QString>("text");
    // Account "0003" sends the balance to account 3, with Acc "4". "006400" is 0x0064 = 100 and 00
    // cents. "000C22" is 12.34. "01FF" is the last account, 511, with Acc "512".
    QTest::newRow("account 0003") << "0005" << "0003" << "00" << "006400" << true << 3 << "4" << "100";
    QTest::newRow("account 0000") << "0005" << "0000" << "00" << "000C22" << true << 0 << "1" << "12.34";
    QTest::newRow("last account") << "0005" << "01FF" << "00" << "000000" << true << 511 << "512" << "0";
    // Account FFFF means no account: the balance goes to the extension, and Acc stays empty.
    // 0x0077 = 119 is the last extension. Sign 01 with a zero balance gives "0", not "-0".
    QTest::newRow("FFFF charges the extension") << "0005" << "FFFF" << "01" << "000532" << false << 5 << "" << "-5.5";
    QTest::newRow("last extension") << "0077" << "FFFF" << "00" << "000101" << false << 119 << "" << "1.01";
    QTest::newRow("negative zero") << "0002" << "FFFF" << "01" << "000000" << false << 2 << "" << "0";
}

void TestCallRecordIntake::depositGoesToAccountOrExtension()
{
    QFETCH(QString, extension);
    QFETCH(QString, account);
    QFETCH(QString, sign);
    QFETCH(QString, balance);
    QFETCH(bool, toAccount);
    QFETCH(int, index);
    QFETCH(QString, acc);
    QFETCH(QString, text);

    RecordBuilder b;
    b.extension = extension;
    b.account = account;
    b.sign = sign;
    b.balance = balance;

    // Through the interface the families will implement ...
    QVERIFY(store(QStringLiteral("01"), b.text()));
    QCOMPARE(m_sink->calls.size(), 1);
    QCOMPARE(m_sink->calls.at(0).account, toAccount);
    QCOMPARE(m_sink->calls.at(0).index, index);
    QCOMPARE(m_sink->calls.at(0).text, text);
    QCOMPARE(column(Db::billDb(), QStringLiteral("SELECT Acc FROM Bill")), QStringList{acc});

    // ... and through the default one, into the tables.
    m_intake->setDepositSink(nullptr);
    // The caller is changed only so the second record is not rejected as a duplicate of the first.
    b.caller = QStringLiteral("8999"); // another record text
    QVERIFY(store(QStringLiteral("02"), b.text()));
    const QString table = toAccount ? QStringLiteral("AcCount") : QStringLiteral("InsideExt");
    const QString other = toAccount ? QStringLiteral("InsideExt") : QStringLiteral("AcCount");
    QCOMPARE(foreOf(table, index), text);
    // No balance leaks into the other table: every one of its rows still reads "0".
    QCOMPARE(column(Db::switchDb(), QStringLiteral("SELECT count(*) FROM %1 WHERE CsFore <> '0'").arg(other)),
             QStringList{QStringLiteral("0")});
}

void TestCallRecordIntake::destinationByLongestPrefix_data()
{
    QTest::addColumn<QString>("called");
    QTest::addColumn<QString>("recver");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<int>("callClass");
    // Rows of the template: A 本地网 4, B 本地移动 3, C IP电话 12, C1 IP国际 10, 0 国内长途 1,
    // 00 国际长途 0, 00852 香港 8, 010 北京 1; the test adds A66 and A6 below.
    QTest::newRow("A: letter kept for the lookup") << "A12345678" << "12345678" << "本地网" << 4;
    QTest::newRow("A: longest prefix with letter") << "A6612345" << "6612345" << "测试长" << 6;
    QTest::newRow("A: shorter prefix with letter") << "A6712345" << "6712345" << "测试" << 9;
    QTest::newRow("A alone") << "A" << "" << "本地网" << 4;
    QTest::newRow("B") << "B13912345678" << "13912345678" << "本地移动" << 3;
    QTest::newRow("C1") << "C10012345" << "10012345" << "IP国际" << 10;
    // A letter with no row, or a number no prefix matches, falls back to the local-call name with
    // class 5.
    QTest::newRow("U has no row") << "U12345" << "12345" << "市话" << 5;
    QTest::newRow("Hong Kong") << "0085212345678" << "0085212345678" << "香港" << 8;
    QTest::newRow("international") << "001234567" << "001234567" << "国际长途" << 0;
    QTest::newRow("Beijing") << "01087654321" << "01087654321" << "北京" << 1;
    QTest::newRow("national") << "0571123456" << "0571123456" << "国内长途" << 1;
    QTest::newRow("no prefix matches") << "87654321" << "87654321" << "市话" << 5;
    // An empty called number is built as the all-F field and stored in Recver as "0".
    QTest::newRow("all F") << "" << "0" << "市话" << 5;
    QTest::newRow("full 24 digits") << "010123456789012345678901" << "010123456789012345678901" << "北京" << 1;
}

void TestCallRecordIntake::destinationByLongestPrefix()
{
    QFETCH(QString, called);
    QFETCH(QString, recver);
    QFETCH(QString, dest);
    QFETCH(int, callClass);
    // Two rows share the prefix 'A66', and the one inserted first wins. The digit-only '66' never
    // matches "A66...", because the lookup keeps the letter.
    QVERIFY(exec(Db::switchDb(), QStringLiteral("INSERT INTO Dest (csPre, csDest, csType) VALUES "
                                                "('A6', '测试', 9), ('A66', '测试长', 6), ('A66', '后来的', 7), "
                                                "('66', '无字母', 2)")));
    RecordBuilder b;
    b.called = called;
    QVERIFY(store(QStringLiteral("01"), b.text()));
    QSqlQuery q(Db::billDb());
    QVERIFY(q.exec(QStringLiteral("SELECT Recver, Dest, TShCls FROM Bill")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), recver);
    QCOMPARE(q.value(1).toString(), dest);
    QCOMPARE(q.value(2).toInt(), callClass);
}

void TestCallRecordIntake::destinationNameCutTo16Bytes()
{
    QVERIFY(exec(Db::switchDb(), QStringLiteral("INSERT INTO Dest (csPre, csDest, csType) VALUES "
                                                "('0777', 'x中华人民共和国北京市', 1)")));
    RecordBuilder b;
    b.called = QStringLiteral("07771234");
    QVERIFY(store(QStringLiteral("01"), b.text()));
    // With two bytes per Chinese character, "x" plus seven characters is 1+14 = 15 bytes, and the
    // next one would make 17, so the name is cut there.
    QCOMPARE(column(Db::billDb(), QStringLiteral("SELECT Dest FROM Bill")), QStringList{QStringLiteral("x中华人民共和国")});
}

void TestCallRecordIntake::wrongLengthIsRejected_data()
{
    QTest::addColumn<QString>("record");
    // A well-formed record is 88 characters long; each row here differs from that length.
    const QString good = RecordBuilder().text();
    QTest::newRow("87") << good.left(87);
    QTest::newRow("89") << good + QLatin1Char('0');
    QTest::newRow("empty") << QString();
    QTest::newRow("88 plus blank") << good + QLatin1Char(' ');
    QTest::newRow("garbage of 300") << QString(300, QLatin1Char('#'));
}

void TestCallRecordIntake::wrongLengthIsRejected()
{
    QFETCH(QString, record);
    m_intake->setDepositSink(nullptr);
    QVERIFY(exec(Db::switchDb(), QStringLiteral("UPDATE InsideExt SET CsFore = '7' WHERE CsIndex = 0")));
    QSignalSpy rejected(m_intake.get(), &CallRecordIntake::recordRejected);
    QSignalSpy accepted(m_intake.get(), &CallRecordIntake::recordAccepted);
    QSignalSpy counters(&m_intake->todayCounters(), &TodayCounters::changed);
    QStringList relayed;
    m_intake->setRelayHook([&](const QString &t) { relayed.append(t); });

    QVERIFY(store(QStringLiteral("07"), record));

    // Only a BadBill row is written. Its CsIndex is the serial as a number, "7", and CsBill keeps
    // at most the first 200 characters, while the rejection signal carries the whole text.
    QCOMPARE((BillDbCounts::now()), (BillDbCounts{0, 0, 0, 1}));
    QSqlQuery q(Db::billDb());
    QVERIFY(q.exec(QStringLiteral("SELECT CsIndex, CsBill, CsBezh FROM BadBill")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("7"));
    QCOMPARE(q.value(1).toString(), record.left(200));
    QCOMPARE(q.value(2).toString(), QStringLiteral("长度不正确的话单"));
    // The extension's seeded balance of "7" is untouched, nothing is counted or relayed, and the
    // counters emit no change.
    QCOMPARE(foreOf("InsideExt", 0), QStringLiteral("7"));
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(rejected.at(0).at(0).toString(), QStringLiteral("长度不正确的话单"));
    QCOMPARE(rejected.at(0).at(1).toString(), record);
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(counters.count(), 0);
    QCOMPARE(m_intake->todayCounters().count(), 0);
    QVERIFY(relayed.isEmpty());
}

void TestCallRecordIntake::duplicateIsRejected_data()
{
    // A duplicate is found whether it arrives in a later store or in the same batch, and whatever
    // its serial.
    QTest::addColumn<QString>("secondSerial");
    QTest::addColumn<bool>("sameBatch");
    QTest::newRow("same serial, later") << "05" << false;
    QTest::newRow("other serial, later") << "06" << false;
    QTest::newRow("same serial, same batch") << "05" << true;
    QTest::newRow("other serial, same batch") << "FF" << true;
}

void TestCallRecordIntake::duplicateIsRejected()
{
    QFETCH(QString, secondSerial);
    QFETCH(bool, sameBatch);
    QSignalSpy rejected(m_intake.get(), &CallRecordIntake::recordRejected);
    const QString record = RecordBuilder().text();
    if (sameBatch) {
        QVERIFY(store({message("05", record), message(secondSerial, record)}));
    } else {
        QVERIFY(store(QStringLiteral("05"), record));
        QVERIFY(store(secondSerial, record));
    }
    // The second copy lands only in BadBill. The first is charged and counted once.
    QCOMPARE((BillDbCounts::now()), (BillDbCounts{1, 1, 1, 1}));
    QCOMPARE(column(Db::billDb(), QStringLiteral("SELECT CsBezh FROM BadBill")), QStringList{QStringLiteral("重复的话单")});
    QCOMPARE(column(Db::billDb(), QStringLiteral("SELECT CsBill FROM BadBill")), QStringList{record});
    QCOMPARE(m_sink->calls.size(), 1);
    QCOMPARE(m_intake->todayCounters().count(), 1);
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(rejected.at(0).at(0).toString(), QStringLiteral("重复的话单"));
}

void TestCallRecordIntake::duplicateAfterRestart()
{
    const QString record = RecordBuilder().text();
    QVERIFY(store(QStringLiteral("05"), record));

    // The program ends and starts again: databases closed and reopened, a new writer and intake.
    m_intake.reset();
    m_writer.reset();
    m_home->closeStores();
    QVERIFY(!QSqlDatabase::contains(QLatin1String(Db::BillConnection)));
    QVERIFY(m_home->openStores());
    startWriter();
    m_intake = std::make_unique<CallRecordIntake>(m_writer.get(), m_sink.get());
    QCOMPARE(m_intake->todayCounters().count(), 1);

    QVERIFY(store(QStringLiteral("09"), record));
    QCOMPARE((BillDbCounts::now()), (BillDbCounts{1, 1, 1, 1}));
    QCOMPARE(column(Db::billDb(), QStringLiteral("SELECT CsBezh FROM BadBill")), QStringList{QStringLiteral("重复的话单")});
    QCOMPARE(m_sink->calls.size(), 1);
    QCOMPARE(m_intake->todayCounters().count(), 1);
}

void TestCallRecordIntake::unusableRecordIsKeptButNotCharged_data()
{
    // Position is the 1-based character where the patch starts, and the patch overwrites the same
    // number of characters, so the record stays 88 long.
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("patch");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("extensions"); // capacity of the sink
    QTest::addColumn<int>("accounts");
    QTest::newRow("month 13") << 3 << "13" << "话单格式错误" << 120 << 512;
    QTest::newRow("30 February") << 1 << "240230" << "话单格式错误" << 120 << 512;
    QTest::newRow("hour letters") << 7 << "1A" << "话单格式错误" << 120 << 512;
    QTest::newRow("extension unreadable") << 15 << "00X1" << "话单格式错误" << 120 << 512;
    QTest::newRow("account unreadable") << 29 << "0 03" << "话单格式错误" << 120 << 512;
    QTest::newRow("duration unreadable") << 59 << "QQ" << "话单格式错误" << 120 << 512;
    // Extension 0x78 = 120 is refused when the capacity is 120, and 0x0008 when it is 8. Account
    // 0x200 = 512 is refused with capacity 512, and 0x10 = 16 with capacity 16.
    QTest::newRow("extension 120 of 120") << 15 << "0078" << "分机号超出范围" << 120 << 512;
    QTest::newRow("extension FFFE") << 15 << "FFFE" << "分机号超出范围" << 120 << 512;
    QTest::newRow("extension 8 of 8") << 15 << "0008" << "分机号超出范围" << 8 << 512;
    QTest::newRow("account 512 of 512") << 29 << "0200" << "帐号超出范围" << 120 << 512;
    QTest::newRow("account 16 of 16") << 29 << "0010" << "帐号超出范围" << 120 << 16;
}

void TestCallRecordIntake::unusableRecordIsKeptButNotCharged()
{
    QFETCH(int, position);
    QFETCH(QString, patch);
    QFETCH(QString, reason);
    QFETCH(int, extensions);
    QFETCH(int, accounts);
    m_sink->extensions = extensions;
    m_sink->accounts = accounts;
    QSignalSpy rejected(m_intake.get(), &CallRecordIntake::recordRejected);
    QSignalSpy accepted(m_intake.get(), &CallRecordIntake::recordAccepted);
    QStringList relayed;
    m_intake->setRelayHook([&](const QString &t) { relayed.append(t); });

    QString record = RecordBuilder().text();
    // The index is position - 1 because the data counts characters from 1.
    record.replace(position - 1, patch.size(), patch);
    QCOMPARE(record.size(), 88);
    QVERIFY(store(QStringLiteral("03"), record));

    // Kept raw (and in the duplicate check), rejected with its reason, nothing else.
    QCOMPARE((BillDbCounts::now()), (BillDbCounts{0, 1, 1, 1}));
    QCOMPARE(column(Db::billDb(), QStringLiteral("SELECT CsBezh FROM BadBill")), QStringList{reason});
    QCOMPARE(column(Db::billDb(), QStringLiteral("SELECT CsBill FROM OrginBill")), QStringList{record});
    QVERIFY(m_sink->calls.isEmpty());
    QCOMPARE(m_intake->todayCounters().count(), 0);
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(rejected.at(0).at(0).toString(), reason);
    // A record refused for its content is still relayed, with the "T " prefix, though it is
    // neither charged nor counted.
    QCOMPARE(relayed, QStringList{QStringLiteral("T ") + record});

    // The same text again is a duplicate, not a second OrginBill row.
    QVERIFY(store(QStringLiteral("04"), record));
    QCOMPARE((BillDbCounts::now()), (BillDbCounts{0, 1, 1, 2}));
}

void TestCallRecordIntake::badMoneyDigitStillCharges()
{
    // A digit that is not hex makes that money value 0 instead of refusing the record. The call is
    // still stored, counted, and the extension is charged with "0".
    RecordBuilder b;
    b.charge = QStringLiteral("0G14");
    b.rate = QStringLiteral("00?8");
    b.balance = QStringLiteral("00370Z");
    b.extension = QStringLiteral("0004");
    QVERIFY(store(QStringLiteral("01"), b.text()));
    QSqlQuery q(Db::billDb());
    QVERIFY(q.exec(QStringLiteral("SELECT Total, Feeratio, Balance FROM Bill")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 0.0);
    QCOMPARE(q.value(1).toDouble(), 0.0);
    QCOMPARE(q.value(2).toDouble(), 0.0);
    QCOMPARE(m_sink->calls.size(), 1);
    QCOMPARE(m_sink->calls.at(0).index, 4);
    QCOMPARE(m_sink->calls.at(0).text, QStringLiteral("0"));
    QCOMPARE(m_intake->todayCounters().count(), 1);
}

void TestCallRecordIntake::nothingLeaksFromEarlierRecord()
{
    RecordBuilder first;
    first.caller = QStringLiteral("8111");
    first.account = QStringLiteral("0002");
    first.called = QStringLiteral("01011111111");
    first.charge = QStringLiteral("0A00");
    first.balance = QStringLiteral("006400");
    RecordBuilder second;  // no account, other numbers, bad balance digit
    second.caller = QStringLiteral("8222");
    second.called = QStringLiteral("87654321");
    second.extension = QStringLiteral("0009");
    second.balance = QStringLiteral("0064G0");
    RecordBuilder broken = first;
    // These start digits cannot be a valid date, so the middle record produces no Bill row.
    broken.startDigits = QStringLiteral("241340000000");

    QVERIFY(store({message("01", first.text()), message("02", broken.text()),
                                    message("03", second.text())}));
    QSqlQuery q(Db::billDb());
    QVERIFY(q.exec(QStringLiteral("SELECT Caller, Acc, Recver, Dest, TShCls, Total, Balance, CsIndex FROM Bill ORDER BY ID")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("8111"));
    // The first record's account 0002 becomes Acc "3". The second has none, and its Acc,
    // destination, class and balance must come from its own text: empty, the local-call name, 5
    // and 0 for the bad digit. Its 1.2 total is the builder's default charge.
    QCOMPARE(q.value(1).toString(), QStringLiteral("3"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("8222"));
    QCOMPARE(q.value(1).toString(), QString());
    QCOMPARE(q.value(2).toString(), QStringLiteral("87654321"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("市话"));
    QCOMPARE(q.value(4).toInt(), 5);
    QCOMPARE(q.value(5).toDouble(), 1.2);
    QCOMPARE(q.value(6).toDouble(), 0.0);
    QCOMPARE(q.value(7).toInt(), 9);
    QVERIFY(!q.next());
    QCOMPARE(m_sink->calls.size(), 2);
    QCOMPARE(m_sink->calls.at(1).account, false);
    QCOMPARE(m_sink->calls.at(1).index, 9);
    QCOMPARE(m_sink->calls.at(1).text, QStringLiteral("0"));
}

void TestCallRecordIntake::batchMixesGoodShortAndDuplicate()
{
    QSignalSpy stored(m_intake.get(), &CallRecordIntake::recordsStored);
    QSignalSpy rejected(m_intake.get(), &CallRecordIntake::recordRejected);
    RecordBuilder a;
    RecordBuilder c;
    c.caller = QStringLiteral("8003");
    // "0232" is 2 units and 0x32 = 50 cents, so 2.50. Together with a's default 1.20 the day's
    // total is 3.70.
    c.charge = QStringLiteral("0232");  // 2.50
    const QList<CallRecordMessage> batch{
        message("01", a.text()), message("02", a.text().left(60)), message("03", a.text()),
        message("04", c.text()), message("05", c.text()),
    };

    QVERIFY(store(batch));

    // The short record and the two repeats go to BadBill. recordsStored is emitted once per batch
    // with 2 accepted and 3 rejected. The BillIDs 1 and 4 show which serials were kept.
    QCOMPARE((BillDbCounts::now()), (BillDbCounts{2, 2, 2, 3}));
    QCOMPARE(column(Db::billDb(), QStringLiteral("SELECT CsIndex || ':' || CsBezh FROM BadBill ORDER BY Csid")),
             (QStringList{QStringLiteral("2:长度不正确的话单"), QStringLiteral("3:重复的话单"),
                          QStringLiteral("5:重复的话单")}));
    QCOMPARE(column(Db::billDb(), QStringLiteral("SELECT BillID FROM Bill ORDER BY ID")),
             (QStringList{QStringLiteral("1"), QStringLiteral("4")}));
    QCOMPARE(stored.count(), 1);
    QCOMPARE(stored.at(0).at(0).toInt(), 2);
    QCOMPARE(stored.at(0).at(1).toInt(), 3);
    QCOMPARE(rejected.count(), 3);
    QCOMPARE(m_intake->todayCounters().count(), 2);
    QCOMPARE(m_intake->todayCounters().totalText(), QStringLiteral("3.70"));
}

void TestCallRecordIntake::failedStatementLeavesNothing_data()
{
    QTest::addColumn<QString>("sabotage");
    // The last good record of the batch fails: nothing of the batch may stay.
    QTest::newRow("Bill insert refused") << "CREATE TRIGGER refuse BEFORE INSERT ON Bill WHEN NEW.Caller = '8666' "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END";
    QTest::newRow("LastBill insert refused") << "CREATE TRIGGER refuse BEFORE INSERT ON LastBill WHEN NEW.CsIndex = '3' "
                                                "BEGIN SELECT RAISE(ABORT, 'refused'); END";
    QTest::newRow("Bill table gone") << "DROP TABLE Bill";
    QTest::newRow("BadBill table gone") << "DROP TABLE BadBill";
}

void TestCallRecordIntake::failedStatementLeavesNothing()
{
    QFETCH(QString, sabotage);
    const QString earlier = RecordBuilder().text();
    // A good record is stored first so every table holds something whose count must survive the
    // failed batch.
    QVERIFY(store(QStringLiteral("09"), earlier));
    const auto before = BillDbCounts::now();
    const int countBefore = m_intake->todayCounters().count();
    m_sink->calls.clear();

    QVERIFY(exec(Db::billDb(), sabotage));
    QSignalSpy accepted(m_intake.get(), &CallRecordIntake::recordAccepted);
    QSignalSpy rejected(m_intake.get(), &CallRecordIntake::recordRejected);
    QSignalSpy stored(m_intake.get(), &CallRecordIntake::recordsStored);
    QStringList relayed;
    m_intake->setRelayHook([&](const QString &t) { relayed.append(t); });

    RecordBuilder good;
    good.caller = QStringLiteral("8001");
    good.called = QStringLiteral("55555");
    RecordBuilder failing;
    failing.caller = QStringLiteral("8666");
    // The batch is a good record, a short one bound for BadBill and a last one that fails. Because
    // the batch is one transaction, the good and short rows must go too.
    const QList<CallRecordMessage> batch{message("01", good.text()), message("02", QStringLiteral("short")),
                                         message("03", failing.text())};
    QVERIFY(!store(batch));

    // Every table that is still there holds what it held before the batch.
    const QString dropped = sabotage.startsWith(QLatin1String("DROP")) ? sabotage.section(QLatin1Char(' '), 2, 2)
                                                                        : QString();
    const BillDbCounts after{dropped == QLatin1String("Bill") ? before.bill : rowCount("Bill"), rowCount("OrginBill"),
                             rowCount("LastBill"), dropped == QLatin1String("BadBill") ? before.bad : rowCount("BadBill")};
    QCOMPARE(after, before);
    QVERIFY(m_sink->calls.isEmpty());
    QCOMPARE(m_intake->todayCounters().count(), countBefore);
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(rejected.count(), 0);
    QCOMPARE(stored.count(), 0);
    QVERIFY(relayed.isEmpty());
    // No transaction was left open: a new one can begin.
    QVERIFY(exec(Db::billDb(), QStringLiteral("BEGIN")));
    QVERIFY(exec(Db::billDb(), QStringLiteral("ROLLBACK")));

    if (sabotage.startsWith(QLatin1String("CREATE"))) {
        // Once the fault is gone the exchange's resend is stored whole, once.
        QVERIFY(exec(Db::billDb(), QStringLiteral("DROP TRIGGER refuse")));
        QVERIFY(store(batch));
        // The resend adds two good rows to Bill, OrginBill and LastBill and one short row to
        // BadBill, and relays and counts two records.
        QCOMPARE((BillDbCounts::now()), (BillDbCounts{before.bill + 2, before.orgin + 2, before.last + 2, before.bad + 1}));
        QCOMPARE(relayed.size(), 2);
        QCOMPARE(m_intake->todayCounters().count(), countBefore + 2);
    }
}

void TestCallRecordIntake::failedCommitReturnsFalse()
{
    // A deferred foreign key that points nowhere lets every statement succeed and makes
    // the COMMIT itself fail. The pragma belongs to the writer's connection: with the writer
    // on this thread, it can be set here.
    m_writer->stop();
    QString error;
    QVERIFY2(m_writer->start(m_home->paths().billDb(), m_home->paths().switchDb(),
                             BillWriter::Threading::CallerThread, &error),
             qPrintable(error));
    // Every insert succeeds, but the deferred reference to row 42 of an empty table is checked
    // only at COMMIT, which then fails. The whole batch must leave nothing.
    QVERIFY(exec(m_writer->store().database(), QStringLiteral("PRAGMA foreign_keys = ON")));
    QVERIFY(exec(Db::billDb(), QStringLiteral("CREATE TABLE Target (id INTEGER PRIMARY KEY)")));
    QVERIFY(exec(Db::billDb(), QStringLiteral("CREATE TABLE Dangling (ref INTEGER REFERENCES Target(id) "
                                              "DEFERRABLE INITIALLY DEFERRED)")));
    QVERIFY(exec(Db::billDb(), QStringLiteral("CREATE TRIGGER dangle AFTER INSERT ON OrginBill "
                                              "BEGIN INSERT INTO Dangling VALUES (42); END")));
    QSignalSpy accepted(m_intake.get(), &CallRecordIntake::recordAccepted);
    const QString record = RecordBuilder().text();

    // The batch has one good record and one short one; both are rolled back with the failed
    // commit.
    QVERIFY(!store({message("01", record), message("02", QStringLiteral("x"))}));
    QCOMPARE((BillDbCounts::now()), (BillDbCounts{0, 0, 0, 0}));
    QVERIFY(m_sink->calls.isEmpty());
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(m_intake->todayCounters().count(), 0);

    // The connection is usable again: the resend after the fault is gone is stored.
    QVERIFY(exec(Db::billDb(), QStringLiteral("DROP TRIGGER dangle")));
    QVERIFY(store({message("01", record), message("02", QStringLiteral("x"))}));
    QCOMPARE((BillDbCounts::now()), (BillDbCounts{1, 1, 1, 1}));
    QCOMPARE(accepted.count(), 1);
}

void TestCallRecordIntake::stoppedWriterReturnsFalse()
{
    // Storing with the writer stopped returns false, changes nothing and switches the intake to
    // failing once.
    QSignalSpy failure(m_intake.get(), &CallRecordIntake::storeFailureChanged);
    m_writer->stop();
    QVERIFY(!store(QStringLiteral("01"), RecordBuilder().text()));
    QVERIFY(m_sink->calls.isEmpty());
    QCOMPARE((BillDbCounts::now()), (BillDbCounts{0, 0, 0, 0}));
    QCOMPARE(failure.count(), 1);
    QVERIFY(m_intake->storeFailing());
}

void TestCallRecordIntake::relayGetsCommittedRecords()
{
    QStringList relayed;
    int rowsWhenRelayed = -1;
    m_intake->setRelayHook([&](const QString &t) {
        relayed.append(t);
        // The row count is taken inside the hook, so it shows the state at relay time. Two
        // OrginBill rows mean the hook runs after the batch is committed, not as each record is
        // inserted.
        rowsWhenRelayed = rowCount("OrginBill");
    });
    const QString a = RecordBuilder().text();
    RecordBuilder other;
    other.caller = QStringLiteral("8002");
    const QString b = other.text();
    QVERIFY(store({message("01", a), message("02", a.left(10)), message("03", a), message("04", b)}));
    // Only accepted records are relayed, each with "T " in front; the short record and the repeat
    // are not.
    QCOMPARE(relayed, (QStringList{QStringLiteral("T ") + a, QStringLiteral("T ") + b}));
    QCOMPARE(rowsWhenRelayed, 2);

    // A hook that throws does not stop the rest.
    m_intake->setRelayHook([](const QString &) { throw 1; });
    other.caller = QStringLiteral("8003");
    QVERIFY(store(QStringLiteral("05"), other.text()));
    QCOMPARE(rowCount("Bill"), 3);
    QCOMPARE(m_sink->calls.size(), 3);
}

void TestCallRecordIntake::countersRecountedAtStart()
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString yesterday = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    // Two unpaid rows from today count: 1.25 + 2.5 = 3.75. The paid row and yesterday's row do
    // not.
    QVERIFY(insertBill(today + QStringLiteral(" 00:00:00"), 1.25));
    QVERIFY(insertBill(today + QStringLiteral(" 12:30:00"), 2.5));
    QVERIFY(insertBill(today + QStringLiteral(" 13:00:00"), 9.0, 1)); // paid
    QVERIFY(insertBill(yesterday + QStringLiteral(" 23:59:59"), 4.0));

    // A new intake recounts when it is constructed.
    CallRecordIntake fresh(m_writer.get(), m_sink.get());
    QCOMPARE(fresh.todayCounters().count(), 2);
    QCOMPARE(fresh.todayCounters().total(), 3.75);
    QCOMPARE(fresh.todayCounters().countText(), QStringLiteral("2"));
    QCOMPARE(fresh.todayCounters().totalText(), QStringLiteral("3.75"));

    // The recount the monitor calls sees rows settled meanwhile.
    QSignalSpy changed(&fresh.todayCounters(), &TodayCounters::changed);
    QVERIFY(exec(Db::billDb(), QStringLiteral("UPDATE Bill SET Paid = 1 WHERE Total = 2.5")));
    // The recount drops the row now marked paid, leaving 1 record and 1.25. It emits changed once
    // with count and total.
    QVERIFY(fresh.todayCounters().recount());
    QCOMPARE(fresh.todayCounters().count(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 1);
    QCOMPARE(changed.at(0).at(1).toDouble(), 1.25);
}

void TestCallRecordIntake::countersAdvance()
{
    QSignalSpy changed(&m_intake->todayCounters(), &TodayCounters::changed);
    RecordBuilder b;
    // 12.50 + 0.01 = 12.51. The third record started yesterday: it is stored but not counted, and
    // it emits no change.
    b.charge = QStringLiteral("0C32");  // 12.50
    QVERIFY(store(QStringLiteral("01"), b.text()));
    b.caller = QStringLiteral("8002");
    b.charge = QStringLiteral("0001");  // 0.01
    QVERIFY(store(QStringLiteral("02"), b.text()));
    // A call that started yesterday is stored but is not one of today's.
    b.start = b.start.addDays(-1);
    QVERIFY(store(QStringLiteral("03"), b.text()));

    QCOMPARE(rowCount("Bill"), 3);
    QCOMPARE(m_intake->todayCounters().count(), 2);
    QCOMPARE(m_intake->todayCounters().totalText(), QStringLiteral("12.51"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().at(0).toInt(), 2);
    QCOMPARE(changed.last().at(1).toDouble(), 12.51);

    // Adding and recounting agree.
    QVERIFY(m_intake->todayCounters().recount());
    QCOMPARE(m_intake->todayCounters().count(), 2);
    QCOMPARE(m_intake->todayCounters().totalText(), QStringLiteral("12.51"));
}

void TestCallRecordIntake::countersStartNewDay()
{
    TodayCounters &c = m_intake->todayCounters();
    const QDate today = QDate::currentDate();
    QVERIFY(insertBill(today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:00:00"), 3.0));
    // Recounting for an explicit day sets the counters' day. Today's 3.00 row makes the count 1.
    QVERIFY(c.recount(today));
    QCOMPARE(c.count(), 1);

    // The first record after midnight: the day's counters start over from the table.
    const QDate tomorrow = today.addDays(1);
    const QString first = tomorrow.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:05");
    QVERIFY(insertBill(first, 0.5));
    QSignalSpy changed(&c, &TodayCounters::changed);
    // add takes the call start, the charge in cents and the current day. Because the current day
    // is newer than the counters' day, the counters switch to it and recount from the table, which
    // already holds the 0.50 row. The count is 1, not 2: the added call is not counted on top of
    // the recount.
    c.add(QDateTime(tomorrow, QTime(0, 0, 5)), 50, tomorrow);
    QCOMPARE(c.day(), tomorrow);
    QCOMPARE(c.count(), 1);
    QCOMPARE(c.totalText(), QStringLiteral("0.50"));
    QCOMPARE(changed.count(), 1);

    // A call begun before midnight and stored after it is not one of the new day's.
    c.add(QDateTime(today, QTime(23, 59, 0)), 70, tomorrow);
    QCOMPARE(c.count(), 1);
}

void TestCallRecordIntake::firstBatchOfTheDayCountedOnce_data()
{
    QTest::addColumn<QStringList>("starts"); // per record: "today", "yesterday" or "short"
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("total");
    // Each builder record carries the default 1.20. Three make 3.60. The short and the older
    // record are left out, so two count for 2.40.
    QTest::newRow("one record") << QStringList{"today"} << 1 << "1.20";
    QTest::newRow("three records") << QStringList{"today", "today", "today"} << 3 << "3.60";
    QTest::newRow("with a rejected and an older record")
        << QStringList{"today", "short", "yesterday", "today"} << 2 << "2.40";
}

void TestCallRecordIntake::firstBatchOfTheDayCountedOnce()
{
    QFETCH(QStringList, starts);
    QFETCH(int, count);
    QFETCH(QString, total);
    // The counters still hold the day before: the next batch is the first of a new day.
    TodayCounters &c = m_intake->todayCounters();
    // Setting the counters to yesterday makes the next batch the first of a new day.
    QVERIFY(c.recount(QDate::currentDate().addDays(-1)));
    QSignalSpy changed(&c, &TodayCounters::changed);

    QList<CallRecordMessage> batch;
    for (int i = 0; i < starts.size(); ++i) {
        RecordBuilder b;
        // Each record gets its own caller, so no record in the batch is a duplicate of another.
        b.caller = QString::number(8100 + i);
        if (starts.at(i) == QLatin1String("yesterday"))
            b.start = b.start.addDays(-1);
        const QString text = starts.at(i) == QLatin1String("short") ? b.text().left(80) : b.text();
        batch.append(message(Num::dec2(i), text));
    }
    QVERIFY(store(batch));

    QCOMPARE(c.day(), QDate::currentDate());
    QCOMPARE(c.count(), count);
    QCOMPARE(c.totalText(), total);
    // Even though the batch switches day and adds several records, changed is emitted only once.
    QCOMPARE(changed.count(), 1);
    // Adding and recounting agree.
    QVERIFY(c.recount());
    QCOMPARE(c.count(), count);
    QCOMPARE(c.totalText(), total);
}

QTEST_GUILESS_MAIN(TestCallRecordIntake)
#include "tst_billing_intake.moc"
