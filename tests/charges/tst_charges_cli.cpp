// kelvan --export: the call-charge queries written to files from the command line, beside
// a program that holds the same folder open (and a write transaction on Bill.db).

#include "ChargeFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

namespace {

struct Run
{
    int exitCode = -1;
    QString err;
};

QString kelvan()
{
    return qEnvironmentVariable("KELVAN_BIN_DIR") + QStringLiteral("/kelvan");
}

Run runKelvan(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KELVAN_HOME"));
    p.setProcessEnvironment(env);
    p.start(kelvan(), args);
    Run r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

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
    void helpListsIt();

private:
    QString home() const { return m_fixture.paths().home(); }
    ChargeFixture m_fixture;
};

void TestChargesCli::init()
{
    QVERIFY(m_fixture.open());
    const QDate today = QDate::currentDate();
    ChargeFixture::Row r;
    r.caller = QStringLiteral("8001");
    ChargeFixture::insert(r);
    r.caller = QStringLiteral("8002");
    r.cls = 1;
    ChargeFixture::insert(r);
    r.paid = 1;
    ChargeFixture::insert(r);
    r.paid = 0;
    r.start = QDateTime(today.addDays(-1), QTime(9, 0));
    ChargeFixture::insert(r);
    r.start = QDateTime(today, QTime(11, 0));
    r.caller = QStringLiteral("8003");
    r.acc = QStringLiteral("12");
    ChargeFixture::insert(r);
}

void TestChargesCli::cleanup()
{
    m_fixture.close();
}

void TestChargesCli::exportsBesideARunningProgram()
{
    // The program holds Bill.db open and is in the middle of writing it.
    QSqlDatabase db = Db::billDb();
    QVERIFY(db.transaction());
    ChargeFixture::insertCaller(QStringLiteral("8999")); // not committed: not exported
    const QString out = home() + QStringLiteral("/today.txt");
    const Run r = runKelvan({QStringLiteral("--home"), home(), QStringLiteral("--export"), QStringLiteral("records"),
                             QStringLiteral("--out"), out});
    QVERIFY(db.commit());
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    // Today's unpaid records that are not on accounts: 8001 and 8002.
    const QString text = QStringDecoder("GB18030").decode(readAll(out));
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith(QStringLiteral("00001\t0\t0\t8001\t")));
    QVERIFY(lines[1].startsWith(QStringLiteral("00002\t0\t0\t8002\t")));
    QCOMPARE(lines[0].count(QLatin1Char('\t')), BillField::Count);
}

void TestChargesCli::formatsAndConditions()
{
    const QString day = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    const QString csv = home() + QStringLiteral("/callers.csv");
    Run r = runKelvan({QStringLiteral("--home"), home(), QStringLiteral("--export"), QStringLiteral("callers"),
                       QStringLiteral("--from"), day + QStringLiteral(" 00:00"), QStringLiteral("--all"),
                       QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--out"), csv});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QString::fromUtf8(readAll(csv).mid(3)),
             QStringLiteral("主叫,话单条数,合计时长,合计金额\r\n8001,1,00:01:00,1.20\r\n8002,3,00:03:00,3.60\r\n"));

    const QString accounts = home() + QStringLiteral("/accounts.txt");
    r = runKelvan({QStringLiteral("--home"), home(), QStringLiteral("--export"), QStringLiteral("classes"),
                   QStringLiteral("--accounts"), QStringLiteral("--caller"), QStringLiteral("Z12"), QStringLiteral("--out"),
                   accounts});
    QCOMPARE(r.exitCode, 0);
    QStringEncoder gb("GB18030");
    QCOMPARE(readAll(accounts),
             QByteArray("8003\t") + QByteArray(gb.encode(QStringLiteral("国内长途"))) + "\t1\t00:01:00\t1.20\t\r\n");

    const QString pdf = home() + QStringLiteral("/classes.pdf");
    r = runKelvan({QStringLiteral("--home"), home(), QStringLiteral("--export"), QStringLiteral("classes"),
                   QStringLiteral("--format"), QStringLiteral("pdf"), QStringLiteral("--out"), pdf});
    QCOMPARE(r.exitCode, 0);
    const QByteArray bytes = readAll(pdf);
    QVERIFY(bytes.startsWith("%PDF"));
    QCOMPARE(QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))), 1);
}

void TestChargesCli::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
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
    QTest::newRow("unwritable file") << QStringList{QStringLiteral("--export"), QStringLiteral("records"), QStringLiteral("--out"),
                                                    QStringLiteral("/nonexistent/dir/x.txt")}
                                     << QStringLiteral("导出失败：");
}

void TestChargesCli::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Run r = runKelvan(QStringList{QStringLiteral("--home"), home()} + args);
    QVERIFY(r.exitCode > 0);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

void TestChargesCli::missingBillDbIsAnErrorAndNothingIsCreated()
{
    QTemporaryDir empty;
    const Run r = runKelvan({QStringLiteral("--home"), empty.path(), QStringLiteral("--export"), QStringLiteral("records"),
                             QStringLiteral("--out"), empty.path() + QStringLiteral("/x.txt")});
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

void TestChargesCli::helpListsIt()
{
    QProcess p;
    p.start(kelvan(), {QStringLiteral("--help")});
    QVERIFY(p.waitForFinished(10000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY(text.contains(QStringLiteral("--export records|callers|classes")));
    QVERIFY(text.contains(QStringLiteral("--format txt|csv|pdf")));
}

QTEST_GUILESS_MAIN(TestChargesCli)
#include "tst_charges_cli.moc"
