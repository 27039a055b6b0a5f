// Sites shipping to the group's central store as a user runs them: kelvan --headless per
// site, each with its own exchange stand-in over loopback TCP, a PostgreSQL 15 of the test's
// own made ready by kelvan --central-setup. The server is stopped and killed under them, a
// site's program is killed while it ships, a second PC claims a site and takes it over,
// and the group's export totals what the sites' own exports total.

#include "CentralRig.h"
#include "E2eRig.h"
#include "PgServer.h"
#include "TestHome.h"

#include "central/CentralConnection.h"
#include "central/CentralTexts.h"
#include "core/KelvanSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// kelvan --headless on a program folder, its stderr collected.
class Site
{
public:
    // Runs the kelvan binary end to end against a test PostgreSQL server. Each Site pairs an
    // in-process exchange simulator on loopback TCP with a program folder and a headless kelvan
    // process, and collects that process's stderr; runKelvan runs one-shot commands to completion.
    // initTestCase starts the server once and every test shares it, while each test makes its own
    // database, numbered through m_databases so the names stay distinct. TableLock holds the
    // central bill table so that shipperWaitsInTransaction can see a site's insert blocked inside
    // an open transaction before the server or the site is killed. The tests then compare each
    // site's Bill.db with the central table, both by row counts and by per-site differences, and
    // check the stderr status lines.
    Site(const QString &name, quint64 seed) : m_name(name), m_sim({}, seed)
    {
        // The result is stored rather than checked, because a constructor cannot use QVERIFY;
        // start() returns false instead, so the test fails there.
        m_simStarted = m_sim.start();
        m_folder.useTcp(m_sim.port());
        // Bill.db as the program's first start makes it, before it ever ran.
        QDir().mkpath(m_folder.path() + QStringLiteral("/Data"));
        // The template is copied before any start so that fillBill and stored() work on the file
        // the program itself would open.
        QFile::copy(TestHome::templateDir() + QStringLiteral("/Bill.db"), billDb());
    }
    // A failing QVERIFY returns early from the test, and the destructor still stops kelvan.
    ~Site() { stop(); }

    bool start()
    {
        if (!m_simStarted)
            return false;
        // A fresh QProcess on each start lets a site be stopped or killed and then started again
        // on the same folder, as the kill and adopt tests do.
        m_process = std::make_unique<QProcess>();
        m_process->start(kelvanBinary(), {QStringLiteral("--headless"), QStringLiteral("--home"), m_folder.path()});
        return m_process->waitForStarted(10000);
    }
    void stop()
    {
        if (!m_process)
            return;
        // Reading before terminate and again after exit appends the last stderr to m_err before
        // the QProcess is dropped. m_err outlives the process, so saw() and centralLines() see the
        // output of every run of this site.
        read();
        // terminate lets the program close down normally. If it is still running after 20 s, it is
        // killed.
        m_process->terminate();
        if (!m_process->waitForFinished(20000))
            m_process->kill();
        m_process->waitForFinished(5000);
        read();
        m_process.reset();
    }
    // Unlike stop(), there is no terminate first, so the program gets no chance to finish what it
    // is doing. It dereferences m_process, so it must only be called while a process is running.
    void kill()
    {
        read();
        m_process->kill();
        m_process->waitForFinished(10000);
        m_process.reset();
    }
    QString read()
    {
        // readAllStandardError returns only what arrived since the last read, so each call appends
        // to the text collected so far.
        if (m_process)
            m_err += QString::fromUtf8(m_process->readAllStandardError());
        return m_err;
    }
    bool saw(const QString &text) { return read().contains(text); }
    // The central store's lines on stderr, in order.
    QStringList centralLines()
    {
        QStringList out;
        // For example, the stderr line "kelvan: 集中存储：…" passes the test, and mid(8) strips the 8
        // characters of "kelvan: ". That leaves the status text that the tests compare with
        // CentralTexts.
        for (const QString &line : read().split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("kelvan: 集中存储：")))
                out.append(line.mid(8));
        }
        return out;
    }

    QString name() const { return m_name; }
    ProgramFolder &folder() { return m_folder; }
    QString home() const { return m_folder.path(); }
    QString billDb() const { return m_folder.path() + QStringLiteral("/Data/Bill.db"); }
    SimInProcess &sim() { return m_sim; }
    qint64 stored()
    {
        // A site whose Bill.db was never made counts as 0 stored rows rather than as an error.
        if (!QFile::exists(billDb()))
            return 0;
        DbPeek peek(billDb());
        return peek.count(QStringLiteral("SELECT count(*) FROM Bill"));
    }

private:
    QString m_name;
    SimInProcess m_sim;
    bool m_simStarted = false;
    ProgramFolder m_folder;
    std::unique_ptr<QProcess> m_process;
    QString m_err;
};

// Runs kelvan with arguments to its end.
struct Run
{
    // The code stays -1 when the process does not finish within 60 s, so any check on the exit
    // code fails instead of hanging.
    int code = -1;
    QString out;
    QString err;
};
Run runKelvan(const QStringList &args)
{
    QProcess p;
    p.start(kelvanBinary(), args);
    Run r;
    // On timeout the process is killed and reaped before the QProcess goes out of scope, and out
    // and err are left empty.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Whether no line repeats the one before it: one line per change of state.
bool oneLinePerChange(const QStringList &lines)
{
    // Only adjacent lines are compared. {"a","b","a"} passes, because a state may come back;
    // {"a","a"} fails.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i] == lines[i - 1])
            return false;
    }
    return true;
}

// An administrator's transaction that holds the central table bill against writers, so
// that a site's shipping transaction waits inside it.
class TableLock
{
public:
    // The static counter gives each lock its own connection name, "lock-1", "lock-2" and so on,
    // because Qt connection names must be unique while they are registered.
    explicit TableLock(PgServer &pg, const QString &database) : m_name(QStringLiteral("lock-%1").arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(pg.folder());
        db.setPort(pg.port());
        db.setDatabaseName(database);
        db.setUserName(pg.adminUser());
        // Short-circuit evaluation makes m_ok false at the first step that fails. SHARE mode
        // conflicts with the ROW EXCLUSIVE lock that inserts take, so writers wait while readers
        // pass. The lock lasts until the transaction ends, which happens only in the destructor.
        m_ok = db.open() && db.transaction()
               && QSqlQuery(db).exec(QStringLiteral("LOCK TABLE bill IN SHARE MODE"));
    }
    ~TableLock()
    {
        {
            // The inner scope drops this handle before removeDatabase, which warns when a
            // connection of that name is still in use.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool ok() const { return m_ok; }

private:
    static inline int s_count = 0;
    QString m_name;
    bool m_ok = false;
};

} // namespace

class TestE2eCentral : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void setupCommandMakesTheSchemaOnce();
    void twoSitesThroughAStoppedAndAKilledServer();
    void siteProgramKilledWhileShipping();
    void secondInstallationIsRefusedUntilItAdopts();
    void groupExportTotalsTheSitesExports();

private:
    // Waits until a site's shipping transaction waits for the lock, inside the transaction.
    bool shipperWaitsInTransaction(int timeoutMs);

    PgServer m_pg;
    std::unique_ptr<CentralRig> m_central;
    int m_databases = 0;
};

void TestE2eCentral::initTestCase()
{
    QString error;
    QVERIFY2(m_pg.init(&error), qPrintable(error));
    QVERIFY2(m_pg.start(&error), qPrintable(error));
}

bool TestE2eCentral::shipperWaitsInTransaction(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        // The test polls the postgres database every 20 ms for a session named kelvan that is
        // waiting on a Lock. The non-null xact_start proves the session is inside an open
        // transaction, not just connecting.
        if (m_pg.value(QStringLiteral("postgres"),
                       QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'kelvan' "
                                      "AND wait_event_type = 'Lock' AND xact_start IS NOT NULL"))
            > 0)
            return true;
        QTest::qWait(20);
    }
    return false;
}

void TestE2eCentral::setupCommandMakesTheSchemaOnce()
{
    // ++m_databases gives each test its own database, for example setup1, two2, kill3, so no test
    // sees another test's rows.
    const QString db = QStringLiteral("setup%1").arg(++m_databases);
    QVERIFY(m_pg.createDatabase(db));
    QTemporaryDir home;
    CentralRig rig(m_pg);
    // The rig's settings for this database, written as the site's Kelvan.ini.
    CentralSettings s;
    s.configured = true;
    s.host = m_pg.host();
    s.port = m_pg.port();
    s.database = db;
    // The site's role and password file name what setup is expected to create and grant, and the
    // test then logs in with them.
    s.user = QStringLiteral("setup_site");
    s.passwordFile = home.path() + QStringLiteral("/site.pw");
    s.sslMode = QStringLiteral("disable");
    s.site = QStringLiteral("S");
    QVERIFY(writeSecret(s.passwordFile, QStringLiteral("setup-site-pw")));
    KelvanSettings ini(home.path() + QStringLiteral("/Kelvan.ini"));
    QVERIFY(s.save(ini));

    // The administrator's password file must be the owner's alone.
    const QString openPw = home.path() + QStringLiteral("/admin-open.pw");
    QVERIFY(writeSecret(openPw, m_pg.adminPassword()));
    // ReadOther makes the file world-readable. Setup must therefore exit with code 4, point to
    // chmod 600, keep the password out of its output and leave no bill table behind.
    QFile(openPw).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    Run r = runKelvan({QStringLiteral("--home"), home.path(), QStringLiteral("--central-setup"),
                       QStringLiteral("--admin-user"), m_pg.adminUser(), QStringLiteral("--admin-password-file"), openPw});
    QCOMPARE(r.code, 4);
    QVERIFY2(r.err.contains(QStringLiteral("chmod 600")), qPrintable(r.err));
    QVERIFY(!r.err.contains(m_pg.adminPassword()));
    QCOMPARE(m_pg.value(db, QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = 'bill'")), 0);

    // Running setup twice checks that it can be repeated: both runs exit 0 and report schema
    // version 1, and the three tables exist once.
    for (int run = 0; run < 2; ++run) {
        r = runKelvan({QStringLiteral("--home"), home.path(), QStringLiteral("--central-setup"), QStringLiteral("--admin-user"),
                       m_pg.adminUser(), QStringLiteral("--admin-password-file"), m_pg.adminPasswordFile()});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("结构版本 1")), qPrintable(r.out));
    }
    QCOMPARE(m_pg.value(db, QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename IN ('bill', 'sites', "
                                           "'schema_version')")),
             3);
    // The role it made logs in with the site's password and may write rows, not tables.
    CentralConnection site;
    QString error;
    QVERIFY2(site.open(s, &error), qPrintable(error));
    QSqlQuery q(site.db());
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM bill")));
    // The site's role may read and insert, but it is refused both DDL and deletes on the central
    // table.
    QVERIFY(!q.exec(QStringLiteral("CREATE TABLE mine (a integer)")));
    QVERIFY(!q.exec(QStringLiteral("DELETE FROM bill")));

    // Wrong arguments are refused before anything is touched.
    r = runKelvan({QStringLiteral("--home"), home.path(), QStringLiteral("--central-setup")});
    // With no --admin-user, setup exits with code 2 before touching the database.
    QCOMPARE(r.code, 2);
    QVERIFY(r.err.contains(QStringLiteral("--admin-user")));
}

void TestE2eCentral::twoSitesThroughAStoppedAndAKilledServer()
{
    // Replacing m_central destroys the previous test's rig, so every test gets a rig bound to its
    // own new database.
    m_central = std::make_unique<CentralRig>(m_pg);
    QString error;
    QVERIFY2(m_central->create(QStringLiteral("two%1").arg(++m_databases), &error), qPrintable(error));
    constexpr int PerSite = 1000;
    Site a(QStringLiteral("东区"), 101);
    Site b(QStringLiteral("西区"), 202);
    QList<Site *> sites{&a, &b};
    QList<QStringList> records;
    for (Site *s : sites) {
        records.append(s->sim().distinctRecords(PerSite));
        QVERIFY(m_central->configure(s->home(), s->name()));
        QVERIFY(s->start());
    }
    for (Site *s : sites)
        QTRY_VERIFY_WITH_TIMEOUT(s->saw(CentralTexts::ok()), 30000);

    // The exchanges produce records all along: 1,000 each over about 20 s.
    int sent = 0;
    QTimer producer;
    producer.setInterval(40);
    QObject::connect(&producer, &QTimer::timeout, [&] {
        // Each 40 ms tick adds at most 2 records per site, which is 50 per second. The 1,000
        // records per site therefore take 500 ticks, about 20 s, and sent counts records per site,
        // not in total.
        for (int k = 0; k < 2 && sent < PerSite; ++k, ++sent) {
            a.sim().exchange().addRecords({records[0].at(sent)});
            b.sim().exchange().addRecords({records[1].at(sent)});
        }
    });
    producer.start();
    // With 150 records sent, shipping is under way before the server is stopped.
    QTRY_VERIFY_WITH_TIMEOUT(sent >= 150, 30000);

    // Stopped for 8 s (open transactions rolled back), the sites storing on.
    QVERIFY(m_pg.stop());
    QTest::qWait(8000);
    QVERIFY2(m_pg.start(&error), qPrintable(error));
    for (Site *s : sites)
        QTRY_VERIFY_WITH_TIMEOUT(s->saw(QStringLiteral("集中存储：无法连接 (")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(sent >= 600, 60000);

    // Killed with SIGKILL while a site's shipping transaction is inside the server: the
    // table held so that the transaction waits there.
    {
        TableLock lock(m_pg, m_central->database());
        QVERIFY(lock.ok());
        QVERIFY(shipperWaitsInTransaction(30000));
        m_pg.kill();
    }
    QTest::qWait(1000);
    QVERIFY2(m_pg.start(&error), qPrintable(error));

    QTRY_VERIFY_WITH_TIMEOUT(sent == PerSite, 60000);
    for (Site *s : sites) {
        // No outstanding tracked records means the site acknowledged every record the exchange
        // sent.
        QTRY_COMPARE_WITH_TIMEOUT(s->sim().exchange().outbox().trackedOutstanding(), 0, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(s->stored(), qint64(PerSite), 30000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), qint64(2 * PerSite), 120000);
    for (Site *s : sites) {
        // value(size - 1) gives an empty string on an empty list instead of asserting, so the wait
        // simply keeps polling until the last status line is ok.
        QTRY_VERIFY2_WITH_TIMEOUT(s->centralLines().value(s->centralLines().size() - 1) == CentralTexts::ok(),
                                  qPrintable(s->centralLines().join(QLatin1Char('\n'))), 30000);
        QCOMPARE(m_central->value(QStringLiteral("SELECT count(*) FROM bill WHERE site = '%1'").arg(s->name())),
                 qint64(PerSite));
        QCOMPARE(m_central->differences(s->billDb(), s->name()), QStringList());
        const QStringList lines = s->centralLines();
        qInfo("%s: %s", qPrintable(s->name()), qPrintable(lines.join(QStringLiteral(" | "))));
        QVERIFY2(oneLinePerChange(lines), qPrintable(lines.join(QLatin1Char('\n'))));
        // Starting ok, then a line for an outage, then ok again make at least three lines. Fewer
        // would mean the outages were never reported.
        QVERIFY2(lines.size() >= 3, qPrintable(lines.join(QLatin1Char('\n'))));
        s->stop();
    }
    // Every call once: no (site, id) twice, and no call under two IDs.
    QCOMPARE(m_central->value(QStringLiteral("SELECT count(*) FROM (SELECT DISTINCT site, starttime, caller, recver, "
                                             "timelen, billid FROM bill) c")),
             qint64(2 * PerSite));
}

void TestE2eCentral::siteProgramKilledWhileShipping()
{
    m_central = std::make_unique<CentralRig>(m_pg);
    QString error;
    QVERIFY2(m_central->create(QStringLiteral("kill%1").arg(++m_databases), &error), qPrintable(error));
    constexpr int Held = 6000;
    Site s(QStringLiteral("Killed"), 303);
    // The 6,000 rows are a backlog that already exists locally before the program first starts, so
    // shipping runs in batches straight away.
    QVERIFY2(fillBill(s.billDb(), Held, QDateTime(QDate(2024, 2, 1), QTime(0, 0)), &error), qPrintable(error));
    QVERIFY(m_central->configure(s.home(), s.name()));

    {
        // The backlog is being shipped when the program is killed inside a transaction.
        QVERIFY(s.start());
        QTRY_VERIFY_WITH_TIMEOUT(m_central->value(QStringLiteral("SELECT count(*) FROM bill")) >= 1000, 60000);
        TableLock lock(m_pg, m_central->database());
        QVERIFY(lock.ok());
        QVERIFY(shipperWaitsInTransaction(30000));
        // The site dies while its insert waits on the lock, so that transaction never commits and
        // the server discards it.
        s.kill();
    }
    const qint64 before = m_central->value(QStringLiteral("SELECT count(*) FROM bill"));
    // Some rows arrived but not all, so the restart has to resume from where the committed batches
    // end.
    QVERIFY2(before > 0 && before < Held, qPrintable(QString::number(before)));

    // Started again: nothing missing, nothing twice.
    QVERIFY(s.start());
    QTRY_COMPARE_WITH_TIMEOUT(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), qint64(Held), 90000);
    QTRY_VERIFY_WITH_TIMEOUT(s.saw(CentralTexts::ok()), 30000);
    QCOMPARE(m_central->differences(s.billDb(), s.name()), QStringList());
    // shipped_seq equals the backlog size, so the site's shipping position covers every local
    // record once.
    QCOMPARE(m_central->value(QStringLiteral("SELECT shipped_seq FROM sites")), qint64(Held));
    s.stop();
}

void TestE2eCentral::secondInstallationIsRefusedUntilItAdopts()
{
    m_central = std::make_unique<CentralRig>(m_pg);
    QString error;
    QVERIFY2(m_central->create(QStringLiteral("adopt%1").arg(++m_databases), &error), qPrintable(error));
    const QString name = QStringLiteral("南区");
    Site first(name, 404);
    // The same site name with a different seed gives different calls under the same name, as a
    // second PC would.
    Site second(name, 505); // a second PC under the same name
    for (Site *s : {&first, &second})
        QVERIFY(m_central->configure(s->home(), name));
    first.sim().exchange().addRecords(first.sim().distinctRecords(30));
    QVERIFY(first.start());
    QTRY_COMPARE_WITH_TIMEOUT(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), qint64(30), 60000);

    second.sim().exchange().addRecords(second.sim().distinctRecords(20));
    QVERIFY(second.start());
    // The second PC stores its 20 records locally, but the central store refuses them because the
    // site is taken. After 1.5 s the central count is still the first PC's 30.
    QTRY_COMPARE_WITH_TIMEOUT(second.stored(), qint64(20), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(second.saw(CentralTexts::unreachable(CentralTexts::siteTaken())), 30000);
    QTest::qWait(1500);
    QCOMPARE(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), qint64(30));
    QCOMPARE(m_central->differences(first.billDb(), name), QStringList());

    // Not beside the running program; then, stopped, it takes the site over.
    Run r = runKelvan({QStringLiteral("--home"), second.home(), QStringLiteral("--central-adopt-site")});
    // Adoption is refused with code 5 while kelvan runs on the same home, and succeeds once it has
    // stopped.
    QCOMPARE(r.code, 5);
    second.stop();
    r = runKelvan({QStringLiteral("--home"), second.home(), QStringLiteral("--central-adopt-site")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("20 条本机话单换了新流水号")), qPrintable(r.out));
    // The first PC holds IDs 1 to 30, and the second PC's 20 records are renumbered to 31 to 50,
    // so the next ID is 30 + 20 + 1 = 51.
    QVERIFY2(r.out.contains(QStringLiteral("下一条话单的流水号为 51")), qPrintable(r.out));

    second.sim().exchange().addRecords(second.sim().distinctRecords(5));
    QVERIFY(second.start());
    QTRY_COMPARE_WITH_TIMEOUT(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), qint64(55), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(second.saw(CentralTexts::ok()), 30000);
    // Five more records give 55 rows in total, from ID 31 up to 55 on the second PC, with no gap
    // after 30.
    QCOMPARE(m_central->value(QStringLiteral("SELECT min(id) FROM bill WHERE id > 30")), qint64(31));
    QCOMPARE(m_central->value(QStringLiteral("SELECT max(id) FROM bill")), qint64(55));
    // The first PC's calls are there as they were; the second PC's too, none under an ID
    // that was given before.
    QStringList expected;
    for (int id = 1; id <= 30; ++id)
        expected.append(QStringLiteral("ID %1 not local").arg(id));
    // Compared with the second PC's Bill.db, only IDs 1 to 30 differ, as central rows with no
    // local copy. Both lists are sorted because the order of differences is not fixed.
    QStringList diffs = m_central->differences(second.billDb(), name);
    std::sort(diffs.begin(), diffs.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(diffs, expected);

    // The first PC is refused from now on.
    first.sim().exchange().addRecords(first.sim().distinctRecords(1));
    // Once the site is adopted, the first PC's next record is refused, and the central count stays
    // at 55.
    QTRY_VERIFY_WITH_TIMEOUT(first.saw(CentralTexts::unreachable(CentralTexts::siteTaken())), 30000);
    QCOMPARE(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), qint64(55));
    first.stop();
    second.stop();
}

void TestE2eCentral::groupExportTotalsTheSitesExports()
{
    m_central = std::make_unique<CentralRig>(m_pg);
    QString error;
    QVERIFY2(m_central->create(QStringLiteral("export%1").arg(++m_databases), &error), qPrintable(error));
    Site a(QStringLiteral("A"), 606);
    Site b(QStringLiteral("B"), 707);
    const QDateTime from(QDate(2024, 3, 1), QTime(0, 0));
    for (Site *s : {&a, &b}) {
        // Site A gets 700 rows and site B 450, which is the 1,150 awaited below. Every row whose
        // ID is a multiple of 7 is marked Paid.
        QVERIFY2(fillBill(s->billDb(), s == &a ? 700 : 450, from, &error), qPrintable(error));
        // Some settled.
        QSqlDatabase w = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("exp-w"));
        w.setDatabaseName(s->billDb());
        QVERIFY(w.open());
        QVERIFY(QSqlQuery(w).exec(QStringLiteral("UPDATE Bill SET Paid = 1 WHERE ID % 7 = 0")));
        w.close();
        // The handle is cleared so that removeDatabase finds no copy still in use, and the same
        // connection name can be added again for site B.
        w = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("exp-w"));
        QVERIFY(m_central->configure(s->home(), s->name()));
        QVERIFY(s->start());
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), qint64(1150), 60000);
    // A record settled and deleted at site A after it was shipped.
    a.stop();
    {
        QSqlDatabase w = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("exp-d"));
        w.setDatabaseName(a.billDb());
        QVERIFY(w.open());
        // ID 14 is a multiple of 7, so a settled record is deleted. After the restart the central
        // row stays and is only flagged as deleted.
        QVERIFY(QSqlQuery(w).exec(QStringLiteral("DELETE FROM Bill WHERE ID = 14")));
        w.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("exp-d"));
    QVERIFY(a.start());
    QTRY_COMPARE_WITH_TIMEOUT(m_central->value(QStringLiteral("SELECT count(*) FROM bill WHERE deleted")), qint64(1), 30000);

    // One month's period, with --all; the same arguments go to every export, so the group export
    // and the site exports cover the same calls.
    const QStringList period{QStringLiteral("--from"), QStringLiteral("2024-03-01 00:00"), QStringLiteral("--to"),
                             QStringLiteral("2024-03-31 00:00"), QStringLiteral("--all")};
    const auto exportLines = [&](const QString &home, const QString &what, const QStringList &extra) {
        // The file name carries the export kind and the number of extra arguments, 0, 1 or 3, so
        // the site, group and single-site exports never overwrite each other. An example is
        // export-records-1.txt.
        const QString out = QDir(home).filePath(QStringLiteral("export-%1-%2.txt").arg(what).arg(extra.size()));
        const Run r = runKelvan(QStringList{QStringLiteral("--home"), home, QStringLiteral("--export"), what} + period + extra
                                + QStringList{QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--out"), out});
        if (r.code != 0)
            qWarning("export: %s", qPrintable(r.err));
        QFile f(out);
        if (!f.open(QIODevice::ReadOnly))
            return QStringList{QStringLiteral("<no file>")};
        // The BOM is removed and the text is split on CRLF. SkipEmptyParts drops the empty piece
        // after the final line break.
        QStringList lines = QString::fromUtf8(f.readAll()).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        return lines;
    };
    for (const QString &what : {QStringLiteral("callers"), QStringLiteral("classes"), QStringLiteral("records")}) {
        const QStringList group = exportLines(a.home(), what, {QStringLiteral("--central")});
        QVERIFY2(group.size() > 2, qPrintable(group.join(QLatin1Char('\n'))));
        QVERIFY(group.first().startsWith(QStringLiteral("站点,")));
        QStringList expected{group.first()};
        // The group export must equal its title row followed by site A's own lines, then site B's,
        // each with the site name and a comma in front.
        for (Site *s : {&a, &b}) {
            const QStringList own = exportLines(s->home(), what, {});
            QVERIFY(own.size() > 1);
            // Title row of the site's export, then its lines with the site in front.
            QCOMPARE(QStringLiteral("站点,") + own.first(), group.first());
            for (const QString &line : own.mid(1))
                expected.append(s->name() + QLatin1Char(',') + line);
        }
        QCOMPARE(group, expected);
        // One site only.
        const QStringList onlyB = exportLines(a.home(), what, {QStringLiteral("--central"), QStringLiteral("--site"), QStringLiteral("B")});
        QStringList expectedB{group.first()};
        for (const QString &line : group.mid(1)) {
            if (line.startsWith(QLatin1String("B,")))
                expectedB.append(line);
        }
        QCOMPARE(onlyB, expectedB);
    }
    a.stop();
    b.stop();
}

QTEST_GUILESS_MAIN(TestE2eCentral)
#include "tst_e2e_central.moc"
