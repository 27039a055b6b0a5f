// How the call-charge window, its exports and presets show and keep things: displayed
// values, the titles of DSP.txt, the text and CSV exports, preset names and files.

#include "ChargeFixture.h"

#include "billing/charges/ChargeExport.h"
#include "billing/charges/ChargePresets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Builds a row sized to BillField::Count and filled only at the fields the display cases read. The
// duration is 3725 s, the total 12.5 and the caller 8001. The end time is 1899-12-30 00:00:00, so
// the zero-date case can check that such a date is still shown rather than blanked.
QVariantList recordRow(qint64 id, bool paid, const QString &acc, int cls, const QString &inpass)
{
    QVariantList row(BillField::Count);
    row[BillField::ID] = id;
    row[BillField::Caller] = QStringLiteral("8001");
    row[BillField::Acc] = acc;
    row[BillField::Inpass] = inpass;
    row[BillField::StartTime] = QStringLiteral("2024-03-05 07:08:09");
    row[BillField::EndTime] = QStringLiteral("1899-12-30 00:00:00");
    row[BillField::TimeLen] = 3725;
    row[BillField::TShCls] = cls;
    row[BillField::Total] = 12.5;
    row[BillField::Paid] = paid ? 1 : 0;
    return row;
}

// On a failed open it returns a marker instead of an empty array, so a comparison against an
// expected empty file or old contents fails visibly instead of passing by accident.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// QVERIFY inside a void helper records the failure and returns from the helper only, so the
// calling test keeps running and fails later on the content it expected.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestChargesDisplay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void displayedValues_data();
    void displayedValues();
    void columnTitlesFromDspFile_data();
    void columnTitlesFromDspFile();
    void textExportOfRecords();
    void textExportOfCallersAndCsv();
    void csvGuardsFormulas();
    void exportFailureKeepsTheOldFile();
    void presetNames_data();
    void presetNames();
    void presetFiles();
    void presetSavesOnlyItsOwnFile();

private:
    // init() opens it before every test function and every data row, and cleanup() closes it
    // afterwards, so no rows, files or presets carry over between cases.
    ChargeFixture m_fixture;
};

void TestChargesDisplay::init()
{
    QVERIFY(m_fixture.open());
}

void TestChargesDisplay::cleanup()
{
    m_fixture.close();
}

// Each row pairs one input row and field index with the exact text ChargeDisplay::fieldText must
// give back; an empty QString means the cell is shown blank.
void TestChargesDisplay::displayedValues_data()
{
    QTest::addColumn<QVariantList>("row");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("shown");

    const QVariantList plain = recordRow(12, false, QString(), 0, QString());
    // IDs are zero-padded to five digits, a paid record gets a leading '~', and an ID of more than
    // five digits is shown whole rather than cut.
    QTest::newRow("ID five digits") << plain << int(BillField::ID) << QStringLiteral("00012");
    QTest::newRow("ID paid") << recordRow(12, true, QString(), 0, QString()) << int(BillField::ID) << QStringLiteral("~00012");
    QTest::newRow("ID beyond five digits") << recordRow(123456, false, QString(), 0, QString()) << int(BillField::ID)
                                           << QStringLiteral("123456");
    // An account is shown with a 'Z' prefix; both an empty account and FFFF come out blank.
    QTest::newRow("account") << recordRow(1, false, QStringLiteral("12"), 0, QString()) << int(BillField::Acc) << QStringLiteral("Z12");
    QTest::newRow("no account") << plain << int(BillField::Acc) << QString();
    QTest::newRow("account FFFF") << recordRow(1, false, QStringLiteral("FFFF"), 0, QString()) << int(BillField::Acc) << QString();
    QTest::newRow("class 0") << plain << int(BillField::TShCls) << QStringLiteral("国际长途");
    QTest::newRow("class 2") << recordRow(1, false, QString(), 2, QString()) << int(BillField::TShCls) << QStringLiteral("异地手机");
    QTest::newRow("class 12") << recordRow(1, false, QString(), 12, QString()) << int(BillField::TShCls) << QStringLiteral("IP其它");
    // Class 99 is shown blank, while 42, which has no name in the expected cases, falls back to
    // its number as text.
    QTest::newRow("class 99") << recordRow(1, false, QString(), 99, QString()) << int(BillField::TShCls) << QString();
    QTest::newRow("class 42") << recordRow(1, false, QString(), 42, QString()) << int(BillField::TShCls) << QStringLiteral("42");
    // Dates are shown with '/' separators instead of '-', and the time part is kept as stored.
    QTest::newRow("start") << plain << int(BillField::StartTime) << QStringLiteral("2024/03/05 07:08:09");
    QTest::newRow("end, zero date") << plain << int(BillField::EndTime) << QStringLiteral("1899/12/30 00:00:00");
    // 3725 s is 1 h (3600) + 2 min (120) + 5 s, so it is shown as 01:02:05.
    QTest::newRow("duration") << plain << int(BillField::TimeLen) << QStringLiteral("01:02:05");
    QTest::newRow("charge") << plain << int(BillField::Total) << QStringLiteral("12.50");
    // The Inf column is never set by recordRow; its remark comes from Inpass being "*", and an
    // empty Inpass leaves the remark blank.
    QTest::newRow("password remark") << recordRow(1, false, QString(), 0, QStringLiteral("*")) << int(BillField::Inf)
                                     << QStringLiteral("密码记帐");
    QTest::newRow("no remark") << plain << int(BillField::Inf) << QString();
}

void TestChargesDisplay::displayedValues()
{
    QFETCH(QVariantList, row);
    QFETCH(int, field);
    QFETCH(QString, shown);
    QCOMPARE(ChargeDisplay::fieldText(row, field), shown);
}

void TestChargesDisplay::columnTitlesFromDspFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("titles");
    // The titles for an empty path are the fallback list that every file-based case starts from.
    const QStringList defaults = ChargeDisplay::recordTitles(QString());
    QTest::newRow("no file") << QByteArray() << defaults;

    // Line k titles field k: fields 0 (ID) and 3 (Caller) are grid columns 0 and 1.
    QStringList two = defaults;
    two[0] = QStringLiteral("编号");
    two[1] = QStringLiteral("分机");
    // CRLF line ends are stripped. The GB18030 case below has no final line end, and the one-line
    // case uses a bare LF, so all three line-end forms are covered.
    QTest::newRow("UTF-8, four lines") << QStringLiteral("编号\r\n序号\r\n索引\r\n分机\r\n").toUtf8() << two;
    QStringEncoder gb("GB18030");
    QTest::newRow("GB18030") << QByteArray(gb.encode(QStringLiteral("编号\r\n序号\r\n索引\r\n分机"))) << two;
    QStringList one = defaults;
    one[0] = QStringLiteral("No.");
    QTest::newRow("one line") << QByteArray("No.\n") << one;
}

void TestChargesDisplay::columnTitlesFromDspFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, titles);
    const QString path = m_fixture.paths().home() + QStringLiteral("/DSP.txt");
    // The "no file" row writes nothing. The expected defaults therefore need DSP.txt to be absent
    // at the start of each case, and they need dspFile() to name the same home/DSP.txt written
    // here.
    if (!file.isNull())
        writeFile(path, file);
    QCOMPARE(ChargeDisplay::recordTitles(m_fixture.paths().dspFile()), titles);
    // However many lines the file has, the title list keeps exactly RecordColumns entries; missing
    // lines keep their default titles.
    QCOMPARE(titles.size(), ChargeDisplay::RecordColumns);
}

// Two identical records that differ only in Paid. The filter takes both paid marks and accounts
// only, and both rows carry account 3, so both are written, in ID order.
void TestChargesDisplay::textExportOfRecords()
{
    ChargeFixture::Row r;
    r.caller = QStringLiteral("8001");
    r.acc = QStringLiteral("3");
    r.dest = QStringLiteral("北京");
    r.inpass = QStringLiteral("*");
    r.start = QDateTime(QDate::currentDate(), QTime(9, 1, 2));
    r.timeLen = 61;
    r.total = 3.5;
    r.paid = 1;
    r.calledRaw = QStringLiteral("A12345678");
    // The paid record is inserted first, so it gets the lower ID and opens the export.
    const qint64 paidId = ChargeFixture::insert(r);
    r.paid = 0;
    const qint64 unpaidId = ChargeFixture::insert(r);

    ChargeFilter f = ChargeFilter::opening(QDate::currentDate());
    f.paid = true;
    f.accountsOnly = true;
    const ChargeCondition c = buildChargeCondition(f);
    const QString path = m_fixture.paths().home() + QStringLiteral("/out.TXT");
    QSqlDatabase db = Db::billDb();
    const ChargeExport::Result result = ChargeExport::write(db, c, ChargeExport::Content::Records,
                                                            ChargeExport::Format::Text, path);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.rows, qint64(2));

    const QByteArray bytes = readAll(path);
    QStringDecoder gb("GB18030");
    const QString text = gb.decode(bytes);
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    // The expected line, traced: account 3 is shown as Z3, and the end time is 09:01:02 + 61 s =
    // 09:02:03. The duration is 00:01:01, and the total 3.5 appears as 3.50. Each line ends with a
    // tab before CRLF, and %2 is the paid mark written as True or False.
    const QString rest = QStringLiteral("\t0\t0\t8001\tZ3\t12345678\t北京\t*\t%1 09:01:02\t%1 09:02:03\t00:01:01\t市话\t"
                                        "0.00\t3.50\t0.40\t0.00\t0.00\t%2\t密码记帐\t\r\n");
    const QString expected = ChargeDisplay::idText(paidId, true) + rest.arg(day, QStringLiteral("True"))
                             + ChargeDisplay::idText(unpaidId, false) + rest.arg(day, QStringLiteral("False"));
    QCOMPARE(text, expected);
    QVERIFY(text.startsWith(QLatin1Char('~'))); // the paid record's number
    // GB18030 bytes, not UTF-8: "北京" is B1B1 BEA9.
    QVERIFY(bytes.contains(QByteArray("\xB1\xB1\xBE\xA9")));
}

void TestChargesDisplay::textExportOfCallersAndCsv()
{
    // Caller 8001 gets two rows and 8002 one, each 90 s and 1.10, so the per-caller sums can be
    // traced.
    for (const char *caller : {"8002", "8001", "8001"}) {
        ChargeFixture::Row r;
        r.caller = QLatin1String(caller);
        r.timeLen = 90;
        r.total = 1.10;
        ChargeFixture::insert(r);
    }
    ChargeFixture::Row q;
    // A caller holding a comma and a quote checks CSV quoting; it keeps the fixture's default
    // duration and total.
    q.caller = QStringLiteral("80,\"1");
    ChargeFixture::insert(q);
    const ChargeCondition c = buildChargeCondition(ChargeFilter::opening(QDate::currentDate()));
    QSqlDatabase db = Db::billDb();
    const QString home = m_fixture.paths().home();

    QVERIFY(ChargeExport::write(db, c, ChargeExport::Content::PerCaller, ChargeExport::Format::Text,
                                home + QStringLiteral("/callers.txt")).error.isEmpty());
    // One line per caller, ordered by caller text (',' sorts before '0', so "80,\"1" comes first).
    // The fields are count, summed duration and summed money. For 8001 that is 2 × 90 s = 180 s →
    // 00:03:00 and 2 × 1.10 = 2.20, and the tab-separated text keeps the comma and quote
    // unchanged.
    QCOMPARE(readAll(home + QStringLiteral("/callers.txt")),
             QByteArray("80,\"1\t1\t00:01:00\t1.20\t\r\n8001\t2\t00:03:00\t2.20\t\r\n8002\t1\t00:01:30\t1.10\t\r\n"));

    QVERIFY(ChargeExport::write(db, c, ChargeExport::Content::PerCaller, ChargeExport::Format::Csv,
                                home + QStringLiteral("/callers.csv")).error.isEmpty());
    const QByteArray csv = readAll(home + QStringLiteral("/callers.csv"));
    // The CSV is UTF-8 after the three-byte mark, so mid(3) removes exactly the mark before
    // decoding.
    QVERIFY(csv.startsWith("\xEF\xBB\xBF")); // the byte-order mark
    // A field holding a comma or quote is wrapped in quotes with inner quotes doubled: 80,"1
    // becomes "80,""1".
    QCOMPARE(QString::fromUtf8(csv.mid(3)),
             QStringLiteral("主叫,话单条数,合计时长,合计金额\r\n\"80,\"\"1\",1,00:01:00,1.20\r\n"
                            "8001,2,00:03:00,2.20\r\n8002,1,00:01:30,1.10\r\n"));

    // Records as CSV: the title row from the field titles given (DSP.txt), all fields.
    QStringList titles = ChargeDisplay::fieldTitles(QString());
    // Only the first title is replaced, so the title row shows that the titles passed in are used
    // as given and the rest keep their defaults.
    titles[0] = QStringLiteral("No.");
    QVERIFY(ChargeExport::write(db, c, ChargeExport::Content::Records, ChargeExport::Format::Csv,
                                home + QStringLiteral("/records.csv"), titles).error.isEmpty());
    const QStringList lines = QString::fromUtf8(readAll(home + QStringLiteral("/records.csv")).mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 6); // title, four records, the end of the last line
    QVERIFY(lines.first().startsWith(QStringLiteral("No.,话单序号,分机序号,主叫,")));
    // One CSV column per BillField, so a title row has Count − 1 separators.
    QCOMPARE(lines.first().count(QLatin1Char(',')), BillField::Count - 1);
}

void TestChargesDisplay::csvGuardsFormulas()
{
    // Texts that a spreadsheet would run get an apostrophe; money stays a number, a negative
    // amount too. The tab-separated text file keeps the shown texts.
    ChargeFixture::Row r;
    // A leading '-', '+' or '=' are the three starts checked here; the tag is a negative money
    // value that must not be treated the same way.
    r.caller = QStringLiteral("-8001");
    r.recver = QStringLiteral("+86138");
    r.dest = QStringLiteral("=HYPERLINK(\"x\")");
    r.tag = -0.50;
    ChargeFixture::insert(r);
    const ChargeCondition c = buildChargeCondition(ChargeFilter::opening(QDate::currentDate()));
    QSqlDatabase db = Db::billDb();
    const QString home = m_fixture.paths().home();

    QVERIFY(ChargeExport::write(db, c, ChargeExport::Content::Records, ChargeExport::Format::Csv,
                                home + QStringLiteral("/records.csv")).error.isEmpty());
    const QString record = QString::fromUtf8(readAll(home + QStringLiteral("/records.csv")).mid(3))
                               .split(QStringLiteral("\r\n")).value(1);
    // The apostrophe goes inside the CSV quoting: the destination is prefixed, then quoted with
    // its inner quotes doubled.
    QVERIFY2(record.startsWith(QStringLiteral("00001,0,0,'-8001,,'+86138,\"'=HYPERLINK(\"\"x\"\")\",,")),
             qPrintable(record));
    // The -0.50 tag is written without an apostrophe, so a spreadsheet still reads it as a number.
    QVERIFY2(record.endsWith(QStringLiteral(",0.00,1.20,0.40,0.00,-0.50,False,")), qPrintable(record));

    QVERIFY(ChargeExport::write(db, c, ChargeExport::Content::PerCallerClass, ChargeExport::Format::Csv,
                                home + QStringLiteral("/classes.csv")).error.isEmpty());
    // The per-caller-and-class export guards its caller column the same way.
    QCOMPARE(QString::fromUtf8(readAll(home + QStringLiteral("/classes.csv")).mid(3)),
             QStringLiteral("主叫,话单类型,条数,时长,合计话费\r\n'-8001,市话,1,00:01:00,1.20\r\n"));

    QVERIFY(ChargeExport::write(db, c, ChargeExport::Content::Records, ChargeExport::Format::Text,
                                home + QStringLiteral("/records.txt")).error.isEmpty());
    const QString text = QStringDecoder("GB18030").decode(readAll(home + QStringLiteral("/records.txt")));
    // The text export writes '-', '+' and '=' texts exactly as shown, with no apostrophe.
    QVERIFY2(text.startsWith(QStringLiteral("00001\t0\t0\t-8001\t\t+86138\t=HYPERLINK(\"x\")\t")), qPrintable(text));
}

void TestChargesDisplay::exportFailureKeepsTheOldFile()
{
    // At least one record exists, so the failure comes from the broken condition and not from an
    // empty result.
    ChargeFixture::insertCaller(QStringLiteral("8001"));
    const QString path = m_fixture.paths().home() + QStringLiteral("/kept.txt");
    writeFile(path, "old");
    ChargeCondition c = buildChargeCondition(ChargeFilter::opening(QDate::currentDate()));
    c.where += QStringLiteral(" and NoSuchColumn = 1"); // the query fails after the file was opened
    QSqlDatabase db = Db::billDb();
    const ChargeExport::Result r = ChargeExport::write(db, c, ChargeExport::Content::Records,
                                                       ChargeExport::Format::Text, path);
    QVERIFY(!r.error.isEmpty());
    // After the failed query the earlier contents must still be there, byte for byte.
    QCOMPARE(readAll(path), QByteArray("old"));
    // A folder that does not exist: the reason is given.
    const ChargeExport::Result missing = ChargeExport::write(
        db, buildChargeCondition(ChargeFilter::opening(QDate::currentDate())), ChargeExport::Content::Records,
        ChargeExport::Format::Text, m_fixture.paths().home() + QStringLiteral("/no/such/dir/x.txt"));
    QVERIFY(!missing.error.isEmpty());
    // failedText puts its fixed prefix in front of the error the write returned.
    QVERIFY(ChargeExport::failedText(missing.error).startsWith(QStringLiteral("导出失败：")));
}

// Names that carry path separators, "..", reserved file-name characters or control characters, and
// the empty name, must be refused. Chinese text, digits and blanks are accepted.
void TestChargesDisplay::presetNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("Chinese") << QStringLiteral("客房部") << true;
    QTest::newRow("digits and blank") << QStringLiteral("3 楼") << true;
    QTest::newRow("slash") << QStringLiteral("a/b") << false;
    QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
    QTest::newRow("parent") << QStringLiteral("..") << false;
    QTest::newRow("dots inside") << QStringLiteral("a..b") << false;
    QTest::newRow("colon") << QStringLiteral("c:x") << false;
    QTest::newRow("star") << QStringLiteral("a*") << false;
    QTest::newRow("question") << QStringLiteral("a?") << false;
    QTest::newRow("quote") << QStringLiteral("a\"") << false;
    QTest::newRow("angle") << QStringLiteral("<a>") << false;
    QTest::newRow("bar") << QStringLiteral("a|b") << false;
    QTest::newRow("control") << QStringLiteral("a\tb") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestChargesDisplay::presetNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(ChargePresets::isValidName(name), valid);
    const ChargePresets presets(m_fixture.paths().groupDir());
    // save must agree with isValidName: a refused name writes nothing, and a valid one succeeds.
    QCOMPARE(presets.save(name, {QStringLiteral("8001")}), valid);
    // Nothing lands outside group/.
    QCOMPARE(QDir(m_fixture.paths().home()).entryList(QDir::Files).filter(QStringLiteral(".txt")), QStringList());
}

void TestChargesDisplay::presetFiles()
{
    const ChargePresets presets(m_fixture.paths().groupDir());
    // A new group folder lists no presets.
    QCOMPARE(presets.names(), QStringList());
    QVERIFY(presets.save(QStringLiteral("客房部"), {QStringLiteral("8001, 8005-8010"), QStringLiteral("80*")}));
    QVERIFY(presets.save(QStringLiteral("A"), {QStringLiteral("9001")}));
    // names() gives the names without ".txt" and in sorted order, so "A" comes before "客房部".
    QCOMPARE(presets.names(), (QStringList{QStringLiteral("A"), QStringLiteral("客房部")}));
    QCOMPARE(presets.load(QStringLiteral("客房部")), (QStringList{QStringLiteral("8001, 8005-8010"), QStringLiteral("80*")}));
    // A preset file is its lines joined by CRLF, with a CRLF after the last line as well.
    QCOMPARE(readAll(m_fixture.paths().groupDir() + QStringLiteral("/A.txt")), QByteArray("9001\r\n"));

    // A preset an older program wrote in GB18030.
    QStringEncoder gb("GB18030");
    writeFile(m_fixture.paths().groupDir() + QStringLiteral("/旧.txt"), gb.encode(QStringLiteral("8001\r\n备注\r\n")));
    // A GB18030 file that is not valid UTF-8 still loads as the same lines, with line ends
    // removed.
    QCOMPARE(presets.load(QStringLiteral("旧")), (QStringList{QStringLiteral("8001"), QStringLiteral("备注")}));

    QVERIFY(presets.remove(QStringLiteral("A")));
    // Removing "A" deletes its file, so only the other two names remain.
    QCOMPARE(presets.names(), (QStringList{QStringLiteral("客房部"), QStringLiteral("旧")}));

    // A name that begins with a dot is saved like any other, so it is listed like any other.
    QVERIFY(presets.save(QStringLiteral(".VIP"), {QStringLiteral("8888")}));
    QVERIFY(presets.names().contains(QStringLiteral(".VIP")));
}

void TestChargesDisplay::presetSavesOnlyItsOwnFile()
{
    // A symlink or a FIFO in group/ under a preset's name: the save fails and leaves it, and
    // what a link leads to, alone.
    const ProgramPaths &paths = m_fixture.paths();
    const ChargePresets presets(paths.groupDir());
    // The links and the FIFO are made before any save, so the folder has to be created here first.
    QVERIFY(QDir().mkpath(paths.groupDir()));
    const QByteArray settings = readAll(paths.comInit());
    // One link points at the settings file, and one points at a file in home that does not exist
    // yet.
    QVERIFY(QFile::link(paths.comInit(), paths.groupDir() + QStringLiteral("/link.txt")));
    QVERIFY(QFile::link(paths.home() + QStringLiteral("/new.txt"), paths.groupDir() + QStringLiteral("/dangling.txt")));
    QCOMPARE(::mkfifo(QFile::encodeName(paths.groupDir() + QStringLiteral("/pipe.txt")).constData(), 0600), 0);
    for (const QString &name : {QStringLiteral("link"), QStringLiteral("dangling"), QStringLiteral("pipe")}) {
        QString error;
        // Each save must be refused and must report why through the optional error text.
        QVERIFY2(!presets.save(name, {QStringLiteral("8001")}, &error), qPrintable(name));
        QVERIFY2(error.startsWith(QStringLiteral("预存文件不是普通文件：")), qPrintable(error));
    }
    // The settings file behind the link is unchanged, and the dangling link's target was never
    // created.
    QCOMPARE(readAll(paths.comInit()), settings);
    QVERIFY(!QFileInfo::exists(paths.home() + QStringLiteral("/new.txt")));
    QVERIFY(QFileInfo(paths.groupDir() + QStringLiteral("/link.txt")).isSymLink());
    QVERIFY(QFileInfo(paths.groupDir() + QStringLiteral("/pipe.txt")).exists());
    QVERIFY(!QFileInfo(paths.groupDir() + QStringLiteral("/pipe.txt")).isFile());
    // Its own file is replaced as before.
    QVERIFY(presets.save(QStringLiteral("own"), {QStringLiteral("1")}));
    // A second save under the same name overwrites the regular file it made itself, leaving only
    // the new lines.
    QVERIFY(presets.save(QStringLiteral("own"), {QStringLiteral("2")}));
    QCOMPARE(readAll(paths.groupDir() + QStringLiteral("/own.txt")), QByteArray("2\r\n"));
}

QTEST_GUILESS_MAIN(TestChargesDisplay)
#include "tst_charges_display.moc"
