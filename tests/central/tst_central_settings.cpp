// [Central] in Kelvan.ini, the password file, the driver's options, the states and their
// texts, the pauses between attempts, and the page "集中存储" with its right.

#include "ScriptedPrompter.h"
#include "TestHome.h"

#include "central/CentralPage.h"
#include "central/CentralService.h"
#include "central/CentralSettings.h"
#include "central/CentralShipper.h"
#include "central/CentralStatus.h"
#include "central/CentralTexts.h"
#include "core/Database.h"
#include "core/KelvanSettings.h"
#include "operators/AddedRights.h"
#include "operators/OperatorTable.h"
#include "operators/Operators.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Writes the content, truncating any older file, and only then sets the exact permission bits with
// chmod. It returns false if the open fails, the write is short or chmod fails, so a test can rely
// on the mode it asked for, such as 0600 or 0644.
bool writeFile(const QString &path, const QByteArray &content, mode_t mode)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        return false;
    f.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Returns the whole file decoded as UTF-8, or an empty string when the file cannot be opened.
QString iniText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The operator slot the page tests use throughout: PageRig gives it a name and an in-use flag,
// login() sets its right and makes it the current operator.
constexpr int TestSlot = 3;

} // namespace

// Every data-driven slot pairs with a _data slot whose rows QTest feeds in one at a time through
// QFETCH.
class TestCentralSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sectionAbsentMeansOff();
    void readsEveryKey();
    void validate_data();
    void validate();
    void passwordFile_data();
    void passwordFile();
    void connectOptionsCarrySslAndTimeouts();
    void retryPausesGrowToAMinute();
    void statusTexts_data();
    void statusTexts();
    void behindOnlyForARealBacklog_data();
    void behindOnlyForARealBacklog();

    void pageSavesOnlyWithTheRight();
    void pageRefusesAPasswordFileOthersCanRead();
    void pageSwitchesShippingOff();

private:
    // A single temporary folder is shared by all slots, so each test writes under its own file
    // name; passwordFile() goes further and uses the data tag so its rows do not collide.
    QTemporaryDir m_dir;
};

// A missing file and a file holding only another section both read as not configured, so
// configured depends on the [Central] section alone.
void TestCentralSettings::sectionAbsentMeansOff()
{
    KelvanSettings ini(m_dir.path() + QStringLiteral("/absent.ini"));
    QVERIFY(!CentralSettings::read(ini).configured);
    QVERIFY(ini.save(QStringLiteral("Backup"), {{QStringLiteral("Folder"), QStringLiteral("/x")}}));
    QVERIFY(!CentralSettings::read(ini).configured);
}

void TestCentralSettings::readsEveryKey()
{
    const QString path = m_dir.path() + QStringLiteral("/read.ini");
    // The key spacing and case are uneven on purpose here: "Host = " has blanks and SslMode is
    // upper case. The read at 407 expects lower case "verify-full", so reading trims and
    // lower-cases it. Site is given as raw UTF-8 bytes and must come back as the text compared at
    // 409.
    QVERIFY(writeFile(path,
                      "[Central]\nHost = db.group.example\nPort=6543\nDatabase=calls\nUser=site\n"
                      "PasswordFile=/etc/kelvan/central.pw\nSslMode=VERIFY-FULL\nSslRootCert=/etc/ssl/group-ca.pem\n"
                      "Site=\xe5\x8c\x97\xe4\xba\xac\xe5\xba\x97\n",
                      0644));
    const CentralSettings c = CentralSettings::read(KelvanSettings(path));
    QVERIFY(c.configured);
    QCOMPARE(c.host, QStringLiteral("db.group.example"));
    QCOMPARE(c.port, 6543);
    QCOMPARE(c.database, QStringLiteral("calls"));
    QCOMPARE(c.user, QStringLiteral("site"));
    QCOMPARE(c.passwordFile, QStringLiteral("/etc/kelvan/central.pw"));
    QCOMPARE(c.sslMode, QStringLiteral("verify-full"));
    QCOMPARE(c.sslRootCert, QStringLiteral("/etc/ssl/group-ca.pem"));
    QCOMPARE(c.site, QStringLiteral("北京店"));

    // Written back and read again, the same.
    const QString copy = m_dir.path() + QStringLiteral("/copy.ini");
    // The round trip goes through a fresh ini file, so save() must write every key that read()
    // needs. remove() then drops the section, and the settings read as off again.
    KelvanSettings out(copy);
    QVERIFY(c.save(out));
    const CentralSettings again = CentralSettings::read(out);
    QCOMPARE(again.site, c.site);
    QCOMPARE(again.sslRootCert, c.sslRootCert);
    QCOMPARE(again.port, c.port);
    QVERIFY(CentralSettings::remove(out));
    QVERIFY(!CentralSettings::read(out).configured);
}

// Each row changes one field of the valid base built in validate(). An empty expected text means
// valid, and the "complete" row changes nothing. The values with ';' or a blank would put a second
// option into the connection string, and they must come back as bad settings. A Site of 65
// characters is refused.
void TestCentralSettings::validate_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    const QString cert = m_dir.path() + QStringLiteral("/ca.pem");
    // The certificate file holds only a header line; the "verify-full with root" row still expects
    // no error, so validation looks at whether the root file exists, not at what it holds.
    QVERIFY(writeFile(cert, "-----BEGIN CERTIFICATE-----\n", 0644));

    QTest::newRow("complete") << QString() << QString() << QString();
    QTest::newRow("no host") << "host" << "" << CentralTexts::missingSetting(QStringLiteral("Host"));
    QTest::newRow("no database") << "database" << "" << CentralTexts::missingSetting(QStringLiteral("Database"));
    QTest::newRow("no user") << "user" << "" << CentralTexts::missingSetting(QStringLiteral("User"));
    QTest::newRow("no password file") << "passwordFile" << ""
                                      << CentralTexts::missingSetting(QStringLiteral("PasswordFile"));
    QTest::newRow("no site") << "site" << "" << CentralTexts::missingSetting(QStringLiteral("Site"));
    QTest::newRow("host with option") << "host" << "h;sslmode=disable"
                                      << CentralTexts::badSetting(QStringLiteral("Host"), QStringLiteral("h;sslmode=disable"));
    QTest::newRow("host with blank") << "host" << "h sslmode=disable"
                                     << CentralTexts::badSetting(QStringLiteral("Host"), QStringLiteral("h sslmode=disable"));
    QTest::newRow("database with option") << "database" << "d;host=evil"
                                          << CentralTexts::badSetting(QStringLiteral("Database"), QStringLiteral("d;host=evil"));
    QTest::newRow("unknown ssl mode") << "sslMode" << "sometimes"
                                      << CentralTexts::badSetting(QStringLiteral("SslMode"), QStringLiteral("sometimes"));
    QTest::newRow("verify-full without root") << "sslMode" << "verify-full"
                                              << CentralTexts::needsRootCert(QStringLiteral("verify-full"));
    QTest::newRow("verify-ca without root") << "sslMode" << "verify-ca"
                                            << CentralTexts::needsRootCert(QStringLiteral("verify-ca"));
    QTest::newRow("root missing") << "sslRootCert" << "/nowhere/ca.pem"
                                  << CentralTexts::noRootCert(QStringLiteral("/nowhere/ca.pem"));
    QTest::newRow("verify-full with root") << "sslRootCert" << cert << QString();
    QTest::newRow("site too long") << "site" << QString(65, QLatin1Char('x'))
                                   << CentralTexts::badSetting(QStringLiteral("Site"), QString(65, QLatin1Char('x')));
}

void TestCentralSettings::validate()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    // The base leaves port and sslMode at their defaults and fills host, database, user,
    // passwordFile and site, which the "complete" row must accept as valid.
    CentralSettings c;
    c.configured = true;
    c.host = QStringLiteral("127.0.0.1");
    c.database = QStringLiteral("kelvan");
    c.user = QStringLiteral("site");
    c.passwordFile = QStringLiteral("/etc/kelvan/pw");
    c.site = QStringLiteral("A");
    if (key == QLatin1String("host"))
        c.host = value;
    else if (key == QLatin1String("database"))
        c.database = value;
    else if (key == QLatin1String("user"))
        c.user = value;
    else if (key == QLatin1String("passwordFile"))
        c.passwordFile = value;
    else if (key == QLatin1String("site"))
        c.site = value;
    else if (key == QLatin1String("sslMode"))
        c.sslMode = value;
    else if (key == QLatin1String("sslRootCert")) {
        // An sslRootCert row also needs verify-full, or the root file would not be checked:
        // "/nowhere/ca.pem" must give noRootCert, and the real file must give no error.
        c.sslMode = QStringLiteral("verify-full");
        c.sslRootCert = value;
    }
    QCOMPARE(c.validate(), expected);
}

// Modes are octal. The file is refused when any group or other bit is set (0640, 0604, 0620) or
// when its first line is empty. Only the first line counts: CRLF is cut off and inner blanks stay,
// so "pa ss\r\nsecond" gives "pa ss".
void TestCentralSettings::passwordFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expectedPassword");
    QTest::addColumn<bool>("refused");

    QTest::newRow("owner only") << QByteArray("s3cret\n") << 0600 << "s3cret" << false;
    QTest::newRow("owner read only") << QByteArray("s3cret") << 0400 << "s3cret" << false;
    QTest::newRow("first line, CRLF") << QByteArray("pa ss\r\nsecond\n") << 0600 << "pa ss" << false;
    QTest::newRow("group may read") << QByteArray("s3cret\n") << 0640 << "" << true;
    QTest::newRow("others may read") << QByteArray("s3cret\n") << 0604 << "" << true;
    QTest::newRow("group may write") << QByteArray("s3cret\n") << 0620 << "" << true;
    QTest::newRow("empty") << QByteArray("\n") << 0600 << "" << true;
}

void TestCentralSettings::passwordFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(QString, expectedPassword);
    QFETCH(bool, refused);
    // The data tag with its blanks turned into underscores makes one file per row, for example
    // "pw-group_may_read".
    const QString path = m_dir.path() + QStringLiteral("/pw-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    QVERIFY(writeFile(path, content, mode_t(mode)));
    // The sentinel shows that a refused file leaves the output password as it was.
    QString password = QStringLiteral("untouched");
    const QString refusal = readPasswordFile(path, &password);
    QCOMPARE(!refusal.isEmpty(), refused);
    if (refused) {
        QCOMPARE(password, QStringLiteral("untouched"));
        // The refusal names the file, never the password.
        QVERIFY(refusal.contains(path));
        QVERIFY(!refusal.contains(QStringLiteral("s3cret")));
        // mode & 077 keeps the group and other bits, so 0640 gives 040, which is not zero, and the
        // refusal must be the passwordFileOpen text. The "empty" row at 0600 gives 0, so only its
        // path and its lack of the password are checked.
        if ((mode & 077) != 0)
            QCOMPARE(refusal, CentralTexts::passwordFileOpen(path));
    } else {
        QCOMPARE(password, expectedPassword);
    }
}

// connectOptions() returns ';'-separated key=value items. The root path is wrapped in single
// quotes and its inner quote is escaped with a backslash. The timeouts and keepalives are fixed,
// and no item may start with "password", so the secret never reaches the option string.
void TestCentralSettings::connectOptionsCarrySslAndTimeouts()
{
    CentralSettings c;
    c.sslMode = QStringLiteral("verify-full");
    c.sslRootCert = QStringLiteral("/etc/kelvan/group ca's.pem");
    const QStringList options = c.connectOptions().split(QLatin1Char(';'));
    QVERIFY(options.contains(QStringLiteral("sslmode=verify-full")));
    // Quoted as libpq reads it: a blank or a quote in the path does not end the value.
    QVERIFY(options.contains(QStringLiteral("sslrootcert='/etc/kelvan/group ca\\'s.pem'")));
    QVERIFY(options.contains(QStringLiteral("connect_timeout=10")));
    QVERIFY(options.contains(QStringLiteral("tcp_user_timeout=30000")));
    QVERIFY(options.contains(QStringLiteral("keepalives=1")));
    for (const QString &o : options)
        QVERIFY2(!o.startsWith(QLatin1String("password")), qPrintable(o));
    c.sslRootCert.clear();
    c.sslMode = QStringLiteral("disable");
    // With sslmode=disable and no root cert, connect_timeout comes straight after sslmode, so no
    // empty sslrootcert item is written.
    QVERIFY(c.connectOptions().startsWith(QStringLiteral("sslmode=disable;connect_timeout")));
}

// The pause doubles from 1000 ms per failure and stops at 60000. Failure 7 would give 64000, which
// is capped to 60000. A count of 1000 must still give the cap, so the doubling must not wrap
// around for large counts.
void TestCentralSettings::retryPausesGrowToAMinute()
{
    QList<int> pauses;
    for (int failures = 1; failures <= 10; ++failures)
        pauses.append(CentralShipper::retryDelayMs(failures));
    QCOMPARE(pauses, (QList<int>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000, 60000}));
    QCOMPARE(CentralShipper::retryDelayMs(1000), 60000);
}

// Ok shows no count even when waiting is given, Behind shows the waiting count, and Unreachable
// puts the reason in parentheses. The siteTaken row checks that this reason text passes through
// unchanged.
void TestCentralSettings::statusTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("waiting");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("text");
    QTest::newRow("ok") << int(CentralStatus::Ok) << qint64(0) << QString() << "集中存储：正常";
    QTest::newRow("behind") << int(CentralStatus::Behind) << qint64(12345) << QString() << "集中存储：落后 12345 条";
    QTest::newRow("unreachable") << int(CentralStatus::Unreachable) << qint64(3) << "connection refused"
                                 << "集中存储：无法连接 (connection refused)";
    QTest::newRow("taken") << int(CentralStatus::Unreachable) << qint64(3) << CentralTexts::siteTaken()
                           << "集中存储：无法连接 (站点名已被另一台电脑使用)";
}

void TestCentralSettings::statusTexts()
{
    QFETCH(int, kind);
    QFETCH(qint64, waiting);
    QFETCH(QString, reason);
    QFETCH(QString, text);
    CentralStatus s;
    s.kind = CentralStatus::Kind(kind);
    s.waiting = waiting;
    s.reason = reason;
    QCOMPARE(s.text(), text);
}

// From Ok, the state turns Behind only at 1000 waiting; 999 stays Ok. From Unreachable, Connecting
// or Behind, any count above zero is Behind, and zero gives Ok. The waiting count is always
// carried into the result (604).
void TestCentralSettings::behindOnlyForARealBacklog_data()
{
    QTest::addColumn<int>("previous");
    QTest::addColumn<qint64>("waiting");
    QTest::addColumn<int>("expected");
    QTest::newRow("caught up") << int(CentralStatus::Behind) << qint64(0) << int(CentralStatus::Ok);
    QTest::newRow("a few while ok") << int(CentralStatus::Ok) << qint64(999) << int(CentralStatus::Ok);
    QTest::newRow("a batch while ok") << int(CentralStatus::Ok) << qint64(1000) << int(CentralStatus::Behind);
    QTest::newRow("a few after an outage") << int(CentralStatus::Unreachable) << qint64(5) << int(CentralStatus::Behind);
    QTest::newRow("a few at first") << int(CentralStatus::Connecting) << qint64(5) << int(CentralStatus::Behind);
    QTest::newRow("a few while behind") << int(CentralStatus::Behind) << qint64(5) << int(CentralStatus::Behind);
}

void TestCentralSettings::behindOnlyForARealBacklog()
{
    QFETCH(int, previous);
    QFETCH(qint64, waiting);
    QFETCH(int, expected);
    CentralStatus p;
    p.kind = CentralStatus::Kind(previous);
    const CentralStatus s = CentralStatus::afterShipping(p, waiting);
    QCOMPARE(int(s.kind), expected);
    QCOMPARE(s.waiting, waiting);
}

// The page, on a program folder with an operator who holds right 93 or not.
class PageRig
{
public:
    // The stores are opened first, because the added rights, the operator row and the Log table
    // all live in the switch database. The ini path is set before the page is built on the service
    // and settings.
    PageRig()
    {
        home.openStores();
        AddedRights::ensure(Db::switchDb());
        OperatorTable::setValue(OperatorTable::RowName, TestSlot, QStringLiteral("值班员"));
        OperatorTable::setValue(OperatorTable::RowInUse, TestSlot, QStringLiteral("1"));
        settings.setFilePath(home.path() + QStringLiteral("/Kelvan.ini"));
        page = std::make_unique<CentralPage>(&service, &settings);
    }
    // Clears the login so no later test starts with slot 3 as the current operator.
    ~PageRig() { OperatorSession::instance().setCurrent(-1); }

    void login(bool withRight)
    {
        // Writes the page's right into the operator's column for that right, as "1" or "0", before
        // making the slot current, so the page sees the new value on its next check.
        OperatorTable::setValue(CentralPage::Right, TestSlot, withRight ? QStringLiteral("1") : QStringLiteral("0"));
        OperatorSession::instance().setCurrent(TestSlot);
    }
    // Finds a page control by its object name; it yields null if the name is not on the page,
    // which would crash the calling test.
    template <class T> T *control(const char *name) { return page->findChild<T *>(QLatin1String(name)); }
    // Fills every field with a value that validates, except the password file path the caller
    // passes, so each test varies only what it checks.
    void fill(const QString &passwordFile)
    {
        control<QLineEdit>("EditHost")->setText(QStringLiteral("db.group.example"));
        control<QSpinBox>("EditPort")->setValue(6543);
        control<QLineEdit>("EditDatabase")->setText(QStringLiteral("calls"));
        control<QLineEdit>("EditUser")->setText(QStringLiteral("site"));
        control<QLineEdit>("EditPasswordFile")->setText(passwordFile);
        control<QComboBox>("ComboSslMode")->setCurrentText(QStringLiteral("require"));
        control<QLineEdit>("EditSite")->setText(QStringLiteral("东区"));
    }
    // Counts the Log rows of one kind, with -1 if the query fails. The tests pass
    // CentralPage::Right, so each save and each switch-off adds one row.
    qint64 logRows(int kind)
    {
        QSqlQuery q(Db::switchDb());
        q.prepare(QStringLiteral("SELECT count(*) FROM Log WHERE lb = ?"));
        q.addBindValue(kind);
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    }

    // Declaration order is initialization order here: paths reads home.path(), and service takes
    // paths and settings, so these members must stay below the ones they use.
    TestHome home;
    KelvanSettings settings;
    ProgramPaths paths = ProgramPaths::at(home.path(), TestHome::templateDir());
    CentralService service{paths, &settings, nullptr, nullptr};
    ScriptedPrompter prompter;
    std::unique_ptr<CentralPage> page;
};

void TestCentralSettings::pageSavesOnlyWithTheRight()
{
    PageRig rig;
    const QString pw = rig.home.path() + QStringLiteral("/central.pw");
    QVERIFY(writeFile(pw, "top-secret-pw\n", 0600));
    rig.fill(pw);

    // Without the right, save() fails, shows only the no-right prompt and writes no [Central]
    // section.
    rig.login(false);
    QVERIFY(!rig.page->save());
    QCOMPARE(rig.prompter.texts(), QStringList{QStringLiteral("没有本功能的操作权限")});
    QVERIFY(!rig.settings.hasSection(QStringLiteral("Central")));
    rig.prompter.clear();

    rig.login(true);
    // Clicking the button rather than calling save() also checks that ButtonSave is wired to
    // saving.
    QTest::mouseClick(rig.control<QPushButton>("ButtonSave"), Qt::LeftButton);
    QCOMPARE(rig.prompter.texts(), QStringList{CentralTexts::saved()});
    const CentralSettings saved = CentralSettings::read(rig.settings);
    QVERIFY(saved.configured);
    QCOMPARE(saved.host, QStringLiteral("db.group.example"));
    QCOMPARE(saved.port, 6543);
    QCOMPARE(saved.sslMode, QStringLiteral("require"));
    QCOMPARE(saved.passwordFile, pw);
    QCOMPARE(saved.site, QStringLiteral("东区"));
    QCOMPARE(rig.logRows(CentralPage::Right), 1);
    // The password itself is nowhere: not in Kelvan.ini, not on the page.
    QVERIFY(!iniText(rig.settings.filePath()).contains(QStringLiteral("top-secret-pw")));
    for (QLineEdit *e : rig.page->findChildren<QLineEdit *>())
        QVERIFY(!e->text().contains(QStringLiteral("top-secret-pw")));
    for (QLabel *l : rig.page->findChildren<QLabel *>())
        QVERIFY(!l->text().contains(QStringLiteral("top-secret-pw")));

    // Shown again, the page reads what was saved.
    rig.control<QLineEdit>("EditSite")->setText(QStringLiteral("changed, not saved"));
    // load() rereads the ini, so the unsaved edit to EditSite is replaced by the stored value.
    rig.page->load();
    QCOMPARE(rig.control<QLineEdit>("EditSite")->text(), QStringLiteral("东区"));
}

void TestCentralSettings::pageRefusesAPasswordFileOthersCanRead()
{
    PageRig rig;
    rig.login(true);
    const QString pw = rig.home.path() + QStringLiteral("/open.pw");
    // A 0644 password file is refused before anything is written: the prompt carries the chmod 600
    // hint, there is no [Central] section and there is no Log row.
    QVERIFY(writeFile(pw, "top-secret-pw\n", 0644));
    rig.fill(pw);
    QVERIFY(!rig.page->save());
    QCOMPARE(rig.prompter.texts(), QStringList{CentralTexts::saveFailed(CentralTexts::passwordFileOpen(pw))});
    QVERIFY(rig.prompter.lastText().contains(QStringLiteral("chmod 600")));
    QVERIFY(!rig.settings.hasSection(QStringLiteral("Central")));
    QCOMPARE(rig.logRows(CentralPage::Right), 0);

    // Settings that cannot work are refused the same way.
    rig.prompter.clear();
    // Once the mode is fixed, an empty Site is still refused, with the same missingSetting text
    // validate() gives.
    QVERIFY(::chmod(QFile::encodeName(pw).constData(), 0600) == 0);
    rig.control<QLineEdit>("EditSite")->clear();
    QVERIFY(!rig.page->save());
    QCOMPARE(rig.prompter.texts(),
             QStringList{CentralTexts::saveFailed(CentralTexts::missingSetting(QStringLiteral("Site")))});
    QVERIFY(!rig.settings.hasSection(QStringLiteral("Central")));
}

void TestCentralSettings::pageSwitchesShippingOff()
{
    PageRig rig;
    rig.login(true);
    const QString pw = rig.home.path() + QStringLiteral("/central.pw");
    QVERIFY(writeFile(pw, "pw\n", 0600));
    rig.fill(pw);
    QVERIFY(rig.page->save());
    QVERIFY(rig.control<QPushButton>("ButtonOff")->isEnabled());
    rig.prompter.clear();

    // Asked first; "No" keeps it.
    rig.prompter.answer(false);
    // Switch-off asks first; the scripted "No" makes it return false and keeps the section.
    QVERIFY(!rig.page->switchOff());
    QCOMPARE(rig.prompter.texts(), QStringList{CentralTexts::askSwitchOff()});
    QVERIFY(rig.settings.hasSection(QStringLiteral("Central")));

    rig.login(false);
    // Without the right, switch-off also returns false and the section stays.
    QVERIFY(!rig.page->switchOff());
    QVERIFY(rig.settings.hasSection(QStringLiteral("Central")));

    rig.login(true);
    rig.prompter.answer(true);
    QVERIFY(rig.page->switchOff());
    QVERIFY(!rig.settings.hasSection(QStringLiteral("Central")));
    QVERIFY(!rig.control<QPushButton>("ButtonOff")->isEnabled());
    // Two rows: one for the save at 721 and one for the switch-off at 737; the refused attempts
    // add none.
    QCOMPARE(rig.logRows(CentralPage::Right), 2);
}

// QTEST_MAIN rather than the GUI-less form, because the page tests create widgets.
QTEST_MAIN(TestCentralSettings)
#include "tst_central_settings.moc"
