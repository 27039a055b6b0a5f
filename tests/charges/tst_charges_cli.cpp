// kelvan --export: the call-charge queries written to files from the command line, beside
// a program that holds the same folder open (and a write transaction on Bill.db).

#include "ChargeFixture.h"
#include "OutputCases.h"

#include "billing/charges/ChargeExportCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

namespace {

// Result of one kelvan child process. It is left at its defaults when the process does not finish
// in time.
struct Run
{
    // Stays -1 after a timeout or an abnormal exit (a crash), so tests that expect 0 or a positive
    // code fail in both cases.
    int exitCode = -1;
    QString err;
};

// Builds the binary path from KELVAN_BIN_DIR. If the variable is unset, the path becomes
// "/kelvan".
QString kelvan()
{
    return qEnvironmentVariable("KELVAN_BIN_DIR") + QStringLiteral("/kelvan");
}

// Starts kelvan with args and waits up to 30 s. On timeout it kills the child and returns a Run
// whose exitCode is -1 and whose err is empty. Standard output is read only when out is non-null,
// so callers that check a file can ignore it.
Run runKelvan(const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child does not inherit KELVAN_HOME from the test's environment, so the folder it uses
    // comes from the --home argument.
    env.remove(QStringLiteral("KELVAN_HOME"));
    p.setProcessEnvironment(env);
    p.start(kelvan(), args);
    Run r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        return r;
    }
    // The exit code means something only after a normal exit, so a crash maps to -1, the same as a
    // timeout.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    if (out)
        *out = p.readAllStandardOutput();
    return r;
}

// Returns an empty array when the file cannot be opened. A missing output file then shows up as a
// failed comparison in the test rather than an error here.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestChargesCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void exportsBesideARunningProgram();
    void formatsAndConditions();
    void refusals_data();
    void refusals();
    void missingBillDbIsAnErrorAndNothingIsCreated();
    void databasesAreNeverTheOutput();
    void outputTargets_data();
    void outputTargets();
    void standardOutput();
    void conditionOptions_data();
    void conditionOptions();
    void departmentReachesTheReport();
    void tenThousandEntries();
    void helpListsIt();

private:
    // The fixture's data folder, passed as --home to each run of kelvan.
    QString home() const { return m_fixture.paths().home(); }
    ChargeFixture m_fixture;
};

// Inserts five rows in this order (IDs 1 to 5): 8001; 8002 with class 1; the same row paid; the
// same unpaid but yesterday at 09:00; and 8003 today at 11:00 on account "12". The row variable is
// reused, so each insert keeps the fields set before it.
void TestChargesCli::init()
{
    // If the fixture does not open, the current test function fails.
    QVERIFY(m_fixture.open());
    const QDate today = QDate::currentDate();
    ChargeFixture::Row r;
    r.caller = QStringLiteral("8001");
    ChargeFixture::insert(r);
    r.caller = QStringLiteral("8002");
    r.cls = 1;
    ChargeFixture::insert(r);
    // Only the third row is paid. Paid goes back to 0 at once, so the rows after it are unpaid
    // again.
    r.paid = 1;
    ChargeFixture::insert(r);
    r.paid = 0;
    // Yesterday's row falls outside the default period of today and shows up only with --from or
    // --all-time.
    r.start = QDateTime(today.addDays(-1), QTime(9, 0));
    ChargeFixture::insert(r);
    // The account "12" keeps this row out of every export run without --accounts.
    r.start = QDateTime(today, QTime(11, 0));
    r.caller = QStringLiteral("8003");
    r.acc = QStringLiteral("12");
    ChargeFixture::insert(r);
}

// Pairs with init, so each test function opens the fixture once and closes it once.
void TestChargesCli::cleanup()
{
    m_fixture.close();
}

void TestChargesCli::exportsBesideARunningProgram()
{
    // The program holds Bill.db open and is in the middle of writing it.
    QSqlDatabase db = Db::billDb();
    // The write transaction is opened before kelvan starts and committed only after it exits. This
    // way the child reads Bill.db while this process holds a pending write.
    QVERIFY(db.transaction());
    // This caller is inserted inside the open transaction. Its absence from the output shows that
    // the child sees only committed rows.
    ChargeFixture::insertCaller(QStringLiteral("8999")); // not committed: not exported
    const QString out = home() + QStringLiteral("/today.txt");
    const Run r = runKelvan({QStringLiteral("--home"), home(), QStringLiteral("--export"), QStringLiteral("records"),
                             QStringLiteral("--out"), out});
    // The commit must still succeed after the export, so the child's reading must not have
    // disturbed the pending write.
    QVERIFY(db.commit());
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    // Today's unpaid records that are not on accounts: 8001 and 8002.
    const QString text = QStringDecoder("GB18030").decode(readAll(out));
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // Each record line starts with the ID padded to five digits, then two 0 fields, then the
    // caller.
    QVERIFY(lines[0].startsWith(QStringLiteral("00001\t0\t0\t8001\t")));
    QVERIFY(lines[1].startsWith(QStringLiteral("00002\t0\t0\t8002\t")));
    // There are as many tabs as fields, so a tab follows every field, including the last. The
    // classes output below also ends in "\t\r\n".
    QCOMPARE(lines[0].count(QLatin1Char('\t')), BillField::Count);
}

void TestChargesCli::formatsAndConditions()
{
    // The period starts at midnight yesterday. With --all, 8002 counts 3 records: today's unpaid
    // row, its paid row and yesterday's row. 8003 stays out because it is on an account.
    const QString day = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    const QString csv = home() + QStringLiteral("/callers.csv");
    Run r = runKelvan({QStringLiteral("--home"), home(), QStringLiteral("--export"), QStringLiteral("callers"),
                       QStringLiteral("--from"), day + QStringLiteral(" 00:00"), QStringLiteral("--all"),
                       QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--out"), csv});
    QCOMPARE(r.exitCode, 0);
    // mid(3) drops the three-byte UTF-8 byte order mark that the CSV starts with. Each fixture row
    // is 60 s and 1.20, so 8002's three rows give 00:03:00 and 3.60.
    QCOMPARE(QString::fromUtf8(readAll(csv).mid(3)),
             QStringLiteral("主叫,话单条数,合计时长,合计金额\r\n8001,1,00:01:00,1.20\r\n8002,3,00:03:00,3.60\r\n"));

    const QString accounts = home() + QStringLiteral("/accounts.txt");
    // The account entry Z12 selects only the 8003 row on account "12". The text output is GB18030,
    // so the class name is compared as encoded bytes.
    r = runKelvan({QStringLiteral("--home"), home(), QStringLiteral("--export"), QStringLiteral("classes"),
                   QStringLiteral("--accounts"), QStringLiteral("--caller"), QStringLiteral("Z12"), QStringLiteral("--out"),
                   accounts});
    QCOMPARE(r.exitCode, 0);
    QStringEncoder gb("GB18030");
    // The fields are caller, class name, record count, duration and amount, each followed by a
    // tab, then CRLF.
    QCOMPARE(readAll(accounts),
             QByteArray("8003\t") + QByteArray(gb.encode(QStringLiteral("国内长途"))) + "\t1\t00:01:00\t1.20\t\r\n");

    const QString pdf = home() + QStringLiteral("/classes.pdf");
    r = runKelvan({QStringLiteral("--home"), home(), QStringLiteral("--export"), QStringLiteral("classes"),
                   QStringLiteral("--format"), QStringLiteral("pdf"), QStringLiteral("--out"), pdf});
    QCOMPARE(r.exitCode, 0);
    const QByteArray bytes = readAll(pdf);
    QVERIFY(bytes.startsWith("%PDF"));
    // The regex counts page objects. The negative lookahead keeps "/Type /Pages", the page tree
    // node, out of the count, so exactly one page must be drawn.
    QCOMPARE(QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))), 1);
}

// Each row gives arguments without --home (refusals() adds it) and a fragment that stderr must
// contain.
void TestChargesCli::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // Month 13 makes the date invalid.
    QTest::newRow("bad date") << QStringList{QStringLiteral("--export"), QStringLiteral("records"), QStringLiteral("--from"),
                                             QStringLiteral("2024-13-01 00:00"), QStringLiteral("--out"), QStringLiteral("x.txt")}
                              << QStringLiteral("日期格式错误");
    QTest::newRow("unknown format") << QStringList{QStringLiteral("--export"), QStringLiteral("records"), QStringLiteral("--format"),
                                                   QStringLiteral("xls"), QStringLiteral("--out"), QStringLiteral("x.txt")}
                                    << QStringLiteral("未知的导出格式");
    QTest::newRow("unknown content") << QStringList{QStringLiteral("--export"), QStringLiteral("bills"), QStringLiteral("--out"),
                                                    QStringLiteral("x.txt")}
                                     << QStringLiteral("未知的导出内容");
    QTest::newRow("no output") << QStringList{QStringLiteral("--export"), QStringLiteral("records")}
                               << QStringLiteral("缺少输出文件");
    // The directory does not exist, so this fails only when writing. The expected fragment is the
    // prefix that the written-out reason follows.
    QTest::newRow("unwritable file") << QStringList{QStringLiteral("--export"), QStringLiteral("records"), QStringLiteral("--out"),
                                                    QStringLiteral("/nonexistent/dir/x.txt")}
                                     << QStringLiteral("导出失败：");
    // Places one option between "--export records" and "--out x.txt", so each row tests a single
    // bad option against otherwise valid arguments.
    const auto exportWith = [](QStringList options) {
        return QStringList{QStringLiteral("--export"), QStringLiteral("records")} + options
            + QStringList{QStringLiteral("--out"), QStringLiteral("x.txt")};
    };
    QTest::newRow("all time and a period") << exportWith({QStringLiteral("--all-time"), QStringLiteral("--to"),
                                                          QStringLiteral("2024-01-01 00:00")})
                                           << QStringLiteral("--all-time 不能与 --from、--to 同时使用");
    // Class code 10 is refused with the same message as a list with no class in it.
    QTest::newRow("class 10") << exportWith({QStringLiteral("--classes"), QStringLiteral("1,10")})
                              << QStringLiteral("类型列表错误");
    QTest::newRow("no class") << exportWith({QStringLiteral("--classes"), QStringLiteral(",")})
                              << QStringLiteral("类型列表错误");
    QTest::newRow("negative seconds") << exportWith({QStringLiteral("--longer-than"), QStringLiteral("-1")})
                                      << QStringLiteral("时长错误");
    QTest::newRow("seconds not a number") << exportWith({QStringLiteral("--longer-than"), QStringLiteral("1m")})
                                          << QStringLiteral("时长错误");
    QTest::newRow("amount not a number") << exportWith({QStringLiteral("--dearer-than"), QStringLiteral("abc")})
                                         << QStringLiteral("金额错误");
    // --department is the last argument, so it has no value to take.
    QTest::newRow("department without text") << QStringList{QStringLiteral("--export"), QStringLiteral("records"),
                                                             QStringLiteral("--out"), QStringLiteral("x.txt"),
                                                             QStringLiteral("--department")}
                                             << QStringLiteral("参数 --department 缺少取值");
    // An entry with two dashes is ignored. The run is refused because no entry of the list is
    // left.
    QTest::newRow("every entry ignored") << exportWith({QStringLiteral("--caller"), QStringLiteral("8001-8005-8010")})
                                         << QStringLiteral("号码输入错误");
    QTest::newRow("every called entry ignored") << exportWith({QStringLiteral("--called"), QStringLiteral("1-2-3, 4-5-6")})
                                                << QStringLiteral("号码输入错误");
}

void TestChargesCli::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // The command is refused whenever the exit code is positive. The message is checked as a
    // substring, so extra text around it does not matter.
    const Run r = runKelvan(QStringList{QStringLiteral("--home"), home()} + args);
    QVERIFY(r.exitCode > 0);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

void TestChargesCli::missingBillDbIsAnErrorAndNothingIsCreated()
{
    // A fresh empty folder, so Bill.db is missing there.
    QTemporaryDir empty;
    const Run r = runKelvan({QStringLiteral("--home"), empty.path(), QStringLiteral("--export"), QStringLiteral("records"),
                             QStringLiteral("--out"), empty.path() + QStringLiteral("/x.txt")});
    // Exit code 3 is expected for a missing database. The check below also shows that nothing is
    // written into the folder before that error.
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.err.contains(QStringLiteral("找不到话单数据库")), qPrintable(r.err));
    // No template restored, no file written.
    QCOMPARE(QDir(empty.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestChargesCli::databasesAreNeverTheOutput()
{
    // A wrong --out in a nightly job must not replace the records it reads, nor the parameters.
    for (const QString &db : {m_fixture.paths().billDb(), m_fixture.paths().switchDb()}) {
        const QByteArray before = readAll(db);
        QVERIFY(before.startsWith("SQLite format 3"));
        const Run r = runKelvan({QStringLiteral("--home"), home(), QStringLiteral("--export"), QStringLiteral("records"),
                                 QStringLiteral("--out"), db});
        QVERIFY2(r.exitCode > 0, qPrintable(db));
        QVERIFY2(r.err.contains(QStringLiteral("导出失败：")), qPrintable(r.err));
        QVERIFY2(readAll(db).startsWith("SQLite format 3"), qPrintable(db));
    }
}

void TestChargesCli::outputTargets_data()
{
    OutputCases::addRows();
}

void TestChargesCli::outputTargets()
{
    QFETCH(QString, target);
    // Target builds the output path for the row's kind in the fixture's folders. It gives a skip
    // reason when that kind cannot be set up here.
    OutputCases::Target t(target, m_fixture.paths());
    if (!t.skipReason().isEmpty())
        QSKIP(qPrintable(t.skipReason()));
    const Run r = runKelvan({QStringLiteral("--home"), home(), QStringLiteral("--export"), QStringLiteral("records"),
                             QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--out"), t.path()});
    // check() receives stderr and the UTF-8 byte order mark that the CSV output starts with.
    QVERIFY2(t.check(r.err, "\xEF\xBB\xBF"), qPrintable(t.failure()));
    // Targets expected to be refused must exit with ExportExit::BadArguments. All other targets
    // must exit with 0.
    if (t.refusedExpected()) {
        QCOMPARE(r.exitCode, int(ExportExit::BadArguments));
    } else {
        QCOMPARE(r.exitCode, 0);
        // The bytes received through a character device are not checked. For other targets, the
        // CSV line of record 2 must follow a CRLF.
        if (target != QLatin1String("character device"))
            QVERIFY2(t.received().contains("\r\n00002,0,0,8002,"), t.received().constData());
    }
}

void TestChargesCli::standardOutput()
{
    // "-" is standard output, also for a PDF; no file named "-" appears.
    QTemporaryDir cwd;
    for (const QString &format : {QStringLiteral("txt"), QStringLiteral("pdf")}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("KELVAN_HOME"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(cwd.path());
        p.start(kelvan(), {QStringLiteral("--home"), home(), QStringLiteral("--export"), QStringLiteral("records"),
                           QStringLiteral("--format"), format, QStringLiteral("--out"), QStringLiteral("-")});
        // A timeout fails the test here directly, instead of turning into a -1 exit code as it
        // does in runKelvan.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QByteArray out = p.readAllStandardOutput();
        QVERIFY2(p.readAllStandardError().isEmpty(), qPrintable(format));
        if (format == QLatin1String("txt")) {
            QVERIFY(out.startsWith("00001\t0\t0\t8001\t"));
            // The text format has no header line, so today's two unpaid records without an account
            // give exactly two CRLFs.
            QCOMPARE(out.count("\r\n"), 2);
        } else {
            QVERIFY(out.startsWith("%PDF"));
            // trimmed() lets a line end after the %%EOF marker pass.
            QVERIFY(out.trimmed().endsWith("%%EOF"));
        }
        QVERIFY(!QFileInfo::exists(cwd.filePath(QStringLiteral("-"))));
    }
}

void TestChargesCli::conditionOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("callers"); // of the exported records, in ID order

    // Rows of init(): 8001 and 8002 today (unpaid), 8002 paid, 8002 yesterday, 8003 on an
    // account; the test adds 8004 (long call, class 9) and 8005 (dear call, class 0).
    QTest::newRow("default: today") << QStringList{} << QStringList{"8001", "8002", "8004", "8005"};
    // --all-time adds yesterday's 8002, but the paid row still stays out.
    QTest::newRow("all time") << QStringList{"--all-time"} << QStringList{"8001", "8002", "8002", "8004", "8005"};
    QTest::newRow("one class") << QStringList{"--classes", "1"} << QStringList{"8002"};
    // Spaces after the comma in the class list are accepted. Only the two added rows have class 9
    // or 0.
    QTest::newRow("several classes") << QStringList{"--classes", "9, 0"} << QStringList{"8004", "8005"};
    // The limit is strict. The fixture's 60 s rows are not longer than 60, and 8004 with 61 s is.
    QTest::newRow("longer than") << QStringList{"--longer-than", "60"} << QStringList{"8004"};
    // The limit is strict, so the 1.20 rows are not dearer than 1.20.
    QTest::newRow("dearer than") << QStringList{"--dearer-than", "1.20"} << QStringList{"8005"};
    // The amount is kept to two decimals, so 4.999 becomes 5.00. 8005's 5.00 is then not dearer,
    // and no record is left.
    QTest::newRow("dearer than, more decimals") << QStringList{"--dearer-than", "4.999"} << QStringList{};
    // With --paid, only the paid row is selected, so the unpaid class 1 rows, yesterday's
    // included, are left out.
    QTest::newRow("together") << QStringList{"--all-time", "--classes", "1", "--paid"} << QStringList{"8002"};
    // 8003 lies inside the range but is on an account, so only 8002 (today, unpaid) and 8004
    // remain.
    QTest::newRow("number range") << QStringList{"--caller", "8002-8004"} << QStringList{"8002", "8004"};
}

void TestChargesCli::conditionOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, callers);
    ChargeFixture::Row r;
    // Two rows are added after init's five, so they get IDs 6 and 7 and come last in ID order.
    r.caller = QStringLiteral("8004");
    r.timeLen = 61;
    r.cls = 9;
    ChargeFixture::insert(r);
    // The row is reset so that 8005 does not carry over 8004's 61 s and class 9.
    r = ChargeFixture::Row();
    r.caller = QStringLiteral("8005");
    r.total = 5.00;
    r.cls = 0;
    ChargeFixture::insert(r);

    const QString out = home() + QStringLiteral("/options.txt");
    const Run run = runKelvan(QStringList{QStringLiteral("--home"), home(), QStringLiteral("--export"),
                                          QStringLiteral("records")}
                              + options + QStringList{QStringLiteral("--out"), out});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QStringList got;
    const QString text = QStringDecoder("GB18030").decode(readAll(out));
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        got.append(line.section(QLatin1Char('\t'), BillField::Caller, BillField::Caller));
    QCOMPARE(got, callers);
}

void TestChargesCli::departmentReachesTheReport()
{
    ChargeExportCommand c;
    // parse() runs in this process and returns an empty string on success. "--longer-than=30"
    // shows that the "=" form is accepted as well as a separate value.
    QCOMPARE(ChargeExportCommand::parse({QStringLiteral("--export"), QStringLiteral("callers"), QStringLiteral("--department"),
                                         QStringLiteral("客房部"), QStringLiteral("--all-time"), QStringLiteral("--classes"),
                                         QStringLiteral("3,4"), QStringLiteral("--longer-than=30"),
                                         QStringLiteral("--dearer-than"), QStringLiteral("2.5"), QStringLiteral("--out"),
                                         QStringLiteral("x.pdf")},
                                        &c),
             QString());
    QCOMPARE(c.department, QStringLiteral("客房部"));
    QVERIFY(!c.filter.limitPeriod);
    // Only codes 3 and 4 from "3,4" are set.
    const std::array<bool, ChargeClassCount> classes{false, false, false, true, true, false, false, false, false, false};
    QCOMPARE(c.filter.classes, classes);
    QVERIFY(c.filter.longerThan);
    QCOMPARE(c.filter.seconds, 30);
    QVERIFY(c.filter.dearerThan);
    QCOMPARE(c.filter.amount, 2.5);
}

void TestChargesCli::tenThousandEntries()
{
    // A list of 10,000 entries (numbers that match nothing, a range, a pattern and one
    // number that does) is one query, not SQLite's "expression tree too large".
    for (const QString &caller : {QStringLiteral("9050"), QStringLiteral("8555"), QStringLiteral("901"),
                                  QStringLiteral("90500")})
        ChargeFixture::insertCaller(caller);
    QStringList entries;
    // 9997 numbers that match no record, plus the three entries below, make 10,000 entries in one
    // --caller value.
    for (int i = 0; i < 9997; ++i)
        entries.append(QString::number(70000 + i));
    entries << QStringLiteral("9000-9100") << QStringLiteral("85*") << QStringLiteral("8001");
    const QString out = home() + QStringLiteral("/long.csv");
    const Run run = runKelvan({QStringLiteral("--home"), home(), QStringLiteral("--export"), QStringLiteral("callers"),
                               QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--caller"),
                               entries.join(QStringLiteral(", ")), QStringLiteral("--out"), out});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The output is ordered by caller. 8001 matches the plain number, 8555 the pattern and 9050
    // the range.
    QCOMPARE(QString::fromUtf8(readAll(out).mid(3)),
             QStringLiteral("主叫,话单条数,合计时长,合计金额\r\n8001,1,00:01:00,1.20\r\n8555,1,00:01:00,1.20\r\n"
                            "9050,1,00:01:00,1.20\r\n"));
}

void TestChargesCli::helpListsIt()
{
    QProcess p;
    // --help needs no home folder, so the environment is passed on unchanged.
    p.start(kelvan(), {QStringLiteral("--help")});
    QVERIFY(p.waitForFinished(10000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY(text.contains(QStringLiteral("--export records|callers|classes")));
    QVERIFY(text.contains(QStringLiteral("--format txt|csv|pdf")));
    // The option names with their argument words must appear exactly as written here.
    for (const char *option : {"--all-time", "--classes LIST", "--longer-than SECONDS", "--dearer-than AMOUNT",
                               "--department TEXT", "- for standard output"})
        QVERIFY2(text.contains(QLatin1String(option)), option);
}

QTEST_GUILESS_MAIN(TestChargesCli)
#include "tst_charges_cli.moc"
