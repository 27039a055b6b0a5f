// Start-up: the program folder restored from the templates, the fatal paths, the two
// databases, UpdateField, the template contents, and the command line.

#include "OutputCases.h"
#include "ScriptedPrompter.h"
#include "TestHome.h"
#include "app/AppOptions.h"
#include "core/AppInfo.h"
#include "core/Database.h"
#include "core/DataStores.h"
#include "core/UpdateField.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Folder named by KELVAN_BIN_DIR, or this test's own folder when that is unset, joined with the
// binary name. Every subprocess test starts the program from here.
QString kelvanBinary()
{
    const QString dir = qEnvironmentVariable("KELVAN_BIN_DIR", QCoreApplication::applicationDirPath());
    return dir + QStringLiteral("/kelvan");
}

// A template folder holding copies of the real templates except `leaveOut`.
void makeTemplates(const QString &folder, const QString &leaveOut)
{
    // Only the three named files are copied. An empty leaveOut matches none of them, so all three
    // are copied, which the rows that damage a file rely on.
    QDir().mkpath(folder);
    for (const QString &name : {QStringLiteral("ComInit.INI"), QStringLiteral("Switch.db"), QStringLiteral("Bill.db")}) {
        if (name != leaveOut)
            QVERIFY(QFile::copy(TestHome::templateDir() + QLatin1Char('/') + name, folder + QLatin1Char('/') + name));
    }
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first, so a path such as Data/Switch.db can go into a program folder
    // that does not exist yet. Truncate with an empty array leaves a zero-length file.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// First column of the first row, or an invalid QVariant when the statement fails or returns no
// row. On that value toInt gives 0 and toString gives an empty string.
QVariant scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return QVariant();
    return q.value(0);
}

} // namespace

// Each _data slot supplies rows to the slot of the same name without the suffix, which QTest runs
// once per row.
class TestStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyFolderIsRestoredSilently();
    void existingFilesAreKept();
    void failures_data();
    void failures();
    void updateFieldBindsTheValue();
    void updateFieldRefusesBadNames();
    void templateContents();
    void rightsOfTheTemplate();
    void programExitsWithTheFailure_data();
    void programExitsWithTheFailure();
    void commandLine_data();
    void commandLine();
    void versionIsPrinted();
    void screenshotOfTheDemo();
    void screenshotTargets_data();
    void screenshotTargets();
};

void TestStartup::emptyFolderIsRestoredSilently()
{
    // The prompter exists before the stores open, so any dialog raised during the restore is
    // recorded in shown().
    ScriptedPrompter prompter;
    TestHome home;
    QVERIFY(home.openStores());
    QVERIFY(QFile::exists(home.path() + QStringLiteral("/ComInit.INI")));
    QVERIFY(QFile::exists(home.path() + QStringLiteral("/Data/Switch.db")));
    QVERIFY(QFile::exists(home.path() + QStringLiteral("/Data/Bill.db")));
    QVERIFY(prompter.shown().isEmpty());

    // SQLite reports the journal mode in lower case.
    QCOMPARE(scalar(Db::switchDb(), QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    QCOMPARE(scalar(Db::billDb(), QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    // Call records are committed durably: synchronous FULL (2) on Bill.db.
    QCOMPARE(scalar(Db::billDb(), QStringLiteral("PRAGMA synchronous")).toInt(), 2);
}

void TestStartup::existingFilesAreKept()
{
    TestHome home;
    // A lower-case name checks that the file is found whatever its case. The content differs from
    // the template, so any replacement would show in the byte comparison.
    writeFile(home.path() + QStringLiteral("/cominit.ini"), "[ConnectMode]\nMode=1\n");
    QVERIFY(home.openStores());
    // The file is found whatever its letter case, and not replaced by the template.
    QVERIFY(!QFile::exists(home.path() + QStringLiteral("/ComInit.INI")));
    QFile f(home.path() + QStringLiteral("/cominit.ini"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("[ConnectMode]\nMode=1\n"));
}

// Each row either leaves one template out, so the file it would restore cannot be made, or damages
// a file in place with all templates present. For example, "F3 Switch.db empty" writes a
// zero-length Data/Switch.db and expects F3.
void TestStartup::failures_data()
{
    QTest::addColumn<QString>("missingTemplate");
    QTest::addColumn<QString>("damagedFile"); // relative to the program folder
    QTest::addColumn<QByteArray>("damage");
    QTest::addColumn<int>("failure");
    QTest::newRow("F1 ComInit.INI") << "ComInit.INI" << "" << QByteArray() << int(StartupFailure::F1);
    QTest::newRow("F2 Switch.db") << "Switch.db" << "" << QByteArray() << int(StartupFailure::F2);
    QTest::newRow("F4 Bill.db") << "Bill.db" << "" << QByteArray() << int(StartupFailure::F4);
    QTest::newRow("F3 Switch.db not a database") << "" << "Data/Switch.db" << QByteArray("garbage, not sqlite")
                                                 << int(StartupFailure::F3);
    QTest::newRow("F3 Switch.db empty") << "" << "Data/Switch.db" << QByteArray() << int(StartupFailure::F3);
    // 4096 bytes of 'x' give a file of page size that is still not SQLite.
    QTest::newRow("F5 Bill.db not a database") << "" << "Data/Bill.db" << QByteArray(4096, 'x')
                                               << int(StartupFailure::F5);
    QTest::newRow("F5 Bill.db empty") << "" << "Data/Bill.db" << QByteArray() << int(StartupFailure::F5);
}

// openDataStores is called directly, without a process. closeDataStores runs before the
// comparisons, so it still runs when one of them fails and returns early.
void TestStartup::failures()
{
    QFETCH(QString, missingTemplate);
    QFETCH(QString, damagedFile);
    QFETCH(QByteArray, damage);
    QFETCH(int, failure);

    QTemporaryDir dir;
    // Despite its name, this folder holds every template except missingTemplate.
    const QString templates = dir.path() + QStringLiteral("/empty");
    makeTemplates(templates, missingTemplate);
    const QString folder = dir.path() + QStringLiteral("/home");
    // When no file is damaged, the program folder is never created, so all three files must be
    // restored from nothing.
    if (!damagedFile.isEmpty())
        writeFile(folder + QLatin1Char('/') + damagedFile, damage);

    const ProgramPaths paths = ProgramPaths::at(folder, templates);
    QString detail;
    const StartupFailure result = openDataStores(paths, &detail);
    closeDataStores();
    QCOMPARE(int(result), failure);
    // A failure must bring both a detail and a fixed text for its code.
    QVERIFY(!detail.isEmpty());
    QVERIFY(!startupFailureText(result).isEmpty());
}

// The value holds a quote, a statement separator and a comment marker, so spliced SQL would run
// the DELETE. It is read back with a bound parameter, and it must match exactly one row, at key 7.
// All 120 rows must remain, with only that row's CsInfo filled.
void TestStartup::updateFieldBindsTheValue()
{
    TestHome home;
    QVERIFY(home.openStores());
    const QString value = QStringLiteral("O'Brien'; DELETE FROM InsideExt; --");
    // Arguments run column, table, value, key, key column, as the checks below read them back.
    QVERIFY(UpdateField(QStringLiteral("CsInfo"), QStringLiteral("InsideExt"), value, 7, QStringLiteral("CsIndex")));

    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT CsIndex FROM InsideExt WHERE CsInfo = ?"));
    q.addBindValue(value);
    QVERIFY(q.exec());
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 7);
    QVERIFY(!q.next());
    QCOMPARE(scalar(Db::switchDb(), QStringLiteral("SELECT count(*) FROM InsideExt")).toInt(), 120);
    QCOMPARE(scalar(Db::switchDb(), QStringLiteral("SELECT count(*) FROM InsideExt WHERE CsInfo <> ''")).toInt(), 1);
}

// Each refused call must return false: a column name carrying an assignment, a table name ending
// in a semicolon, an unknown table, and key 120, one past the template's last CsIndex of 119.
void TestStartup::updateFieldRefusesBadNames()
{
    TestHome home;
    QVERIFY(home.openStores());
    QVERIFY(!UpdateField(QStringLiteral("CsInfo = 'x', CsCode"), QStringLiteral("InsideExt"), QStringLiteral("1"), 1,
                         QStringLiteral("CsIndex")));
    QVERIFY(!UpdateField(QStringLiteral("CsInfo"), QStringLiteral("InsideExt;"), QStringLiteral("1"), 1,
                         QStringLiteral("CsIndex")));
    QVERIFY(!UpdateField(QStringLiteral("CsInfo"), QStringLiteral("NoSuchTable"), QStringLiteral("1"), 1,
                         QStringLiteral("CsIndex")));
    QVERIFY2(!UpdateField(QStringLiteral("CsInfo"), QStringLiteral("InsideExt"), QStringLiteral("1"), 120,
                          QStringLiteral("CsIndex")),
             "no row 120: nothing stored");
    // A null text is stored as an empty one (the columns never hold NULL).
    QVERIFY(UpdateField(QStringLiteral("CsCode"), QStringLiteral("InsideExt"), QString(), 3, QStringLiteral("CsIndex")));
    QCOMPARE(scalar(Db::switchDb(), QStringLiteral("SELECT CsCode FROM InsideExt WHERE CsIndex = 3")).toString(),
             QString());
    // None of the refused calls stored its "1": every CsInfo of the fresh template is still empty.
    QCOMPARE(scalar(Db::switchDb(), QStringLiteral("SELECT count(*) FROM InsideExt WHERE CsInfo <> ''")).toInt(), 0);
}

void TestStartup::templateContents()
{
    TestHome home;
    QVERIFY(home.openStores());
    // Expected row counts of the Switch.db template. HeadNumber and Log ship without rows.
    const QList<QPair<QString, int>> counts = {
        {"SysPara", 52}, {"AutoTimes", 12}, {"InsideExt", 120}, {"AcCount", 512}, {"TrkPara", 15},
        {"TrkGroup", 12}, {"TrkRouter", 32}, {"Router", 256}, {"TrkAutoWay", 32}, {"HeadDisplace", 32},
        {"CallTrans", 4}, {"PabxTimes", 12}, {"Cre", 32}, {"Type", 13}, {"HeadNumber", 0}, {"Log", 0}};
    for (const auto &[table, rows] : counts)
        QCOMPARE(scalar(Db::switchDb(), QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt(), rows);
    for (const QString &table : {QStringLiteral("Bill"), QStringLiteral("OrginBill"), QStringLiteral("BadBill"),
                                 QStringLiteral("LastBill")})
        QCOMPARE(scalar(Db::billDb(), QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt(), 0);

    // Keys run without gaps from 0, and every row has a name.
    QCOMPARE(scalar(Db::switchDb(), QStringLiteral("SELECT max(CsIndex) FROM SysPara")).toInt(), 51);
    // A row whose CsInfo is empty counts as one without a name.
    QCOMPARE(scalar(Db::switchDb(), QStringLiteral("SELECT count(*) FROM SysPara WHERE CsInfo = ''")).toInt(), 0);
    // 120 rows ending at key 119, just as SysPara has 52 rows ending at 51.
    QCOMPARE(scalar(Db::switchDb(), QStringLiteral("SELECT max(CsIndex) FROM InsideExt")).toInt(), 119);
    // Default tariff and destination prefixes.
    QCOMPARE(scalar(Db::switchDb(), QStringLiteral("SELECT count(*) FROM PabxFee WHERE HeadStr IN "
                                                   "('00','0','A','B','C','D')")).toInt(), 6);
    QCOMPARE(scalar(Db::switchDb(), QStringLiteral("SELECT count(*) FROM Dest WHERE csPre IN "
                                                   "('A','B','C','C1','C2','C3','C4','0','00')")).toInt(), 9);
    // No password comes with the database.
    QCOMPARE(scalar(Db::switchDb(), QStringLiteral("SELECT U0 || U1 || U2 || U3 || U4 || U5 || U6 || U7 || U8 || U9 "
                                                   "FROM UserRight WHERE UserKey = 3")).toString(), QString());
}

// Each UserKey in the list must have a row with a non-empty RightName. Then keys 6 to 59 are
// walked in key order. "Z" marks a heading and raises the counter, and every other row must carry
// the count of headings seen so far. So Z, 1, 1, Z, 2 passes, but Z, 2 fails.
void TestStartup::rightsOfTheTemplate()
{
    TestHome home;
    QVERIFY(home.openStores());
    // Every right the program asks for exists.
    const QList<int> rights = {9, 11, 21, 22, 23, 24, 25, 27, 28, 36, 37, 46, 51, 57, 58,
                               61, 62, 63, 64, 65, 66, 67, 68, 69, 76, 77, 86, 91, 97, 98};
    for (int r : rights) {
        QSqlQuery q(Db::switchDb());
        q.prepare(QStringLiteral("SELECT RightName FROM UserRight WHERE UserKey = ?"));
        q.addBindValue(r);
        QVERIFY(q.exec());
        QVERIFY2(q.next(), qPrintable(QStringLiteral("right %1 missing").arg(r)));
        QVERIFY(!q.value(0).toString().isEmpty());
    }
    // Access rights: the items of the k-th heading carry group k, and every item follows
    // its own heading in table order.
    QSqlQuery q(Db::switchDb());
    QVERIFY(q.exec(QStringLiteral("SELECT UserKey, RightGrp FROM UserRight WHERE UserKey > 5 AND UserKey < 60 "
                                  "ORDER BY UserKey")));
    // The counter starts at 0, so an item before the first heading must carry group "0".
    int headings = 0;
    while (q.next()) {
        const QString grp = q.value(1).toString();
        if (grp == QLatin1String("Z"))
            ++headings;
        else
            QCOMPARE(grp, QString::number(headings));
    }
    // At least five headings must fall within keys 6 to 59.
    QVERIFY(headings >= 5);
}

// Exit codes here are 10 plus the failure's number (F1 11, F3 13, F4 14). The message is the same
// text startupFailureText returns.
void TestStartup::programExitsWithTheFailure_data()
{
    QTest::addColumn<QString>("missingTemplate");
    QTest::addColumn<QString>("damagedFile");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("F1") << "ComInit.INI" << "" << 11 << startupFailureText(StartupFailure::F1);
    QTest::newRow("F4") << "Bill.db" << "" << 14 << startupFailureText(StartupFailure::F4);
    QTest::newRow("F3") << "" << "Data/Switch.db" << 13 << startupFailureText(StartupFailure::F3);
}

// Runs the real binary headless against the reduced templates, passed through KELVAN_TEMPLATE_DIR.
// It must end normally, not crash, with the row's exit code and the failure text on stderr.
void TestStartup::programExitsWithTheFailure()
{
    QFETCH(QString, missingTemplate);
    QFETCH(QString, damagedFile);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString templates = dir.path() + QStringLiteral("/empty");
    makeTemplates(templates, missingTemplate);
    const QString folder = dir.path() + QStringLiteral("/home");
    // Unlike in failures, the program folder always exists here, so the start sees an existing
    // folder.
    QDir().mkpath(folder);
    if (!damagedFile.isEmpty())
        writeFile(folder + QLatin1Char('/') + damagedFile, "not a database at all");

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVAN_TEMPLATE_DIR"), templates);
    p.setProcessEnvironment(env);
    p.start(kelvanBinary(), {QStringLiteral("--headless"), QStringLiteral("--home"), folder});
    // Waits up to 20 seconds for the process to end.
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), exitCode);
    QVERIFY2(QString::fromUtf8(p.readAllStandardError()).contains(message), "the message goes to stderr");
}

// "--home" takes its folder as the next argument or after "=". "/RT" sets rightsEditable.
// "--screenshot" needs a file and is an error together with "--headless". For error rows only the
// presence of an error text is checked.
void TestStartup::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("headless");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<bool>("rights");
    QTest::addColumn<bool>("error");
    QTest::addColumn<bool>("version");
    QTest::addColumn<QString>("screenshot");
    QTest::newRow("none") << QStringList{} << "" << false << false << false << false << false << "";
    QTest::newRow("home and headless") << QStringList{"--home", "/x", "--headless"} << "/x" << true << false << false
                                       << false << false << "";
    QTest::newRow("home=") << QStringList{"--home=/y", "--demo"} << "/y" << false << true << false << false << false << "";
    QTest::newRow("rights switch") << QStringList{"/RT"} << "" << false << false << true << false << false << "";
    QTest::newRow("home without folder") << QStringList{"--home"} << "" << false << false << false << true << false << "";
    QTest::newRow("unknown") << QStringList{"--frobnicate"} << "" << false << false << false << true << false << "";
    QTest::newRow("version") << QStringList{"--version"} << "" << false << false << false << false << true << "";
    QTest::newRow("screenshot") << QStringList{"--demo", "--screenshot", "a.png"} << "" << false << true << false
                                << false << false << "a.png";
    QTest::newRow("screenshot without file") << QStringList{"--screenshot"} << "" << false << false << false << true
                                             << false << "";
    QTest::newRow("screenshot headless") << QStringList{"--headless", "--screenshot", "a.png"} << "" << true << false
                                         << false << true << false << "";
}

// Only AppOptions::parse runs here; no program is started.
void TestStartup::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, home);
    QFETCH(bool, headless);
    QFETCH(bool, demo);
    QFETCH(bool, rights);
    QFETCH(bool, error);
    QFETCH(bool, version);
    QFETCH(QString, screenshot);
    const AppOptions o = AppOptions::parse(args);
    QCOMPARE(o.error.isEmpty(), !error);
    // The other fields are not compared for rows that expect an error.
    if (error)
        return;
    QCOMPARE(o.home, home);
    QCOMPARE(o.headless, headless);
    QCOMPARE(o.demo, demo);
    QCOMPARE(o.rightsEditable, rights);
    QCOMPARE(o.version, version);
    QCOMPARE(o.screenshot, screenshot);
}

// The version must be three dot-separated numbers. The binary, given only --version, exits 0 and
// prints exactly "kelvan ", the version and one newline on stdout.
void TestStartup::versionIsPrinted()
{
    // The project's one version number, as the package and the status bar carry it.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(AppInfo::version()).hasMatch(),
             qPrintable(AppInfo::version()));
    QProcess p;
    p.start(kelvanBinary(), {QStringLiteral("--version")});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("kelvan ") + AppInfo::version() + QLatin1Char('\n'));
}

void TestStartup::screenshotOfTheDemo()
{
    // The README's picture: the demo's main window, saved once the link stands, then exit.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.path() + QStringLiteral("/shot.png");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the window be drawn without a display. KELVAN_HOME points at a
    // folder that does not exist yet inside the temporary dir.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KELVAN_HOME"), dir.path() + QStringLiteral("/home"));
    p.setProcessEnvironment(env);
    p.start(kelvanBinary(), {QStringLiteral("--demo"), QStringLiteral("--screenshot"), file});
    QVERIFY(p.waitForFinished(120000));
    // stderr is read before the checks, so every failure message can show it.
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 0, qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("screenshot saved to ") + file), qPrintable(err));
    const QImage shot(file);
    // A file that cannot be loaded gives Format_Invalid.
    QCOMPARE(shot.format() == QImage::Format_Invalid, false);
    // The whole outer window, not a part of it; and more than one colour (drawn, not blank).
    QVERIFY2(shot.width() >= 800 && shot.height() >= 500, qPrintable(QStringLiteral("%1x%2").arg(shot.width()).arg(shot.height())));
    // Every 7th pixel of every 7th row is sampled. For an 800×500 image that is 115×72 = 8280
    // samples, which must hold more than 20 distinct colours.
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7)
            colours.insert(shot.pixel(x, y));
    QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
}

void TestStartup::screenshotTargets_data()
{
    // OutputCases defines the target column and its rows.
    OutputCases::addRows();
}

void TestStartup::screenshotTargets()
{
    // --screenshot FILE goes by the rule for chosen paths: the program folder's own files are
    // refused before anything starts, a FIFO or a device is written in place.
    QFETCH(QString, target);
    // The stores are opened once to restore the folder's files, then closed before the program
    // uses the folder.
    TestHome home;
    QVERIFY(home.openStores());
    home.closeStores();
    OutputCases::Target t(target, home.paths());
    if (!t.skipReason().isEmpty())
        QSKIP(qPrintable(t.skipReason()));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Without KELVAN_HOME, the folder comes only from --home.
    env.remove(QStringLiteral("KELVAN_HOME"));
    p.setProcessEnvironment(env);
    p.start(kelvanBinary(), {QStringLiteral("--home"), home.path(), QStringLiteral("--demo"), QStringLiteral("--screenshot"),
                             t.path()});
    QVERIFY(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // stderr is passed only when it mentions "cannot write"; otherwise an empty string is passed.
    // The second argument is the first bytes of a PNG file.
    QVERIFY2(t.check(err.contains(QStringLiteral("cannot write")) ? err : QString(), "\x89PNG"), qPrintable(t.failure()));
    // A refused target ends with code 1 before the demo starts, so "demo exchange" never appears
    // on stderr.
    if (t.refusedExpected()) {
        QCOMPARE(p.exitCode(), 1);
        // Refused before the start: no link, no windows.
        QVERIFY2(!err.contains(QStringLiteral("demo exchange")), qPrintable(err));
    } else {
        QVERIFY2(p.exitCode() == 0, qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("screenshot saved to ")), qPrintable(err));
    }
}

// QTEST_GUILESS_MAIN provides main with a QCoreApplication, so windows appear only in the started
// kelvan processes.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_core_startup.moc"
