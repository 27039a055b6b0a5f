// Shipping steps against a real PostgreSQL 15: the central schema and the site role's rights,
// registration and refusal of a second installation, batches and the position, exactly
// once through resends, an older change never undoing a newer one, a log made anew or a
// Bill.db restored from an older copy, deleted and archived records, adopting a site, and
// the group export's condition selecting on PostgreSQL what it selects in Bill.db.

#include "CentralRig.h"
#include "OutputCases.h"
#include "PgServer.h"
#include "TestHome.h"

#include "billing/CentralChangeLog.h"
#include "billing/charges/BillReader.h"
#include "billing/charges/ChargeExport.h"
#include "billing/charges/ChargeExportCommand.h"
#include "central/CentralAdopt.h"
#include "central/CentralConnection.h"
#include "central/CentralExport.h"
#include "central/CentralSchema.h"
#include "central/CentralShipping.h"
#include "central/CentralTexts.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Outcome = CentralShipping::Outcome;

// A site's Bill.db with a writing connection (standing in for the writer) and the
// shipper's read-only one.
class Site
{
public:
    // Each Site takes a connection name of its own from the counter, so two Sites in one test
    // (first and second, old and replacement) never share an entry in Qt's named connection
    // registry. The home's stores are opened and closed once before the writing and read-only
    // connections attach to its Bill.db.
    Site()
    {
        // The counter is static and only grows, so in one test run the first Site is "site-rw-1",
        // the next "site-rw-2", and so on. removeDatabase on an earlier Site's name therefore
        // never touches a later Site's connection.
        static int counter = 0;
        m_name = QStringLiteral("site-rw-%1").arg(++counter);
        m_home.openStores();
        m_home.closeStores();
        open();
    }
    ~Site() { close(); }

    // The writing connection is opened first and the read-only one after it. open() can run again
    // after close(), which the backup and adoption tests need after they replace the file on disk.
    // The result of d.open() is not checked here; a failure shows up in the next run() or fill()
    // step.
    void open()
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        d.setDatabaseName(path());
        // With a 5000 ms busy timeout, a write waits for a lock held by the shipper's read
        // connection instead of failing at once.
        d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        d.open();
        // WAL mode lets the read-only connection read while the writer writes. It creates the
        // "-wal" and "-shm" files, which is why the tests remove those along with Bill.db before
        // they copy another file into its place.
        QSqlQuery(d).exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        m_ro = std::make_unique<ReadOnlyConnection>(path());
    }
    // close() drops the read-only connection first. The named one is closed inside its own scope,
    // so the local QSqlDatabase handle is gone before removeDatabase runs; Qt warns if a
    // connection is still held when it is removed. Tests call close() before they copy or replace
    // Bill.db.
    void close()
    {
        m_ro.reset();
        {
            QSqlDatabase d = QSqlDatabase::database(m_name, false);
            d.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

    QString path() const { return m_home.paths().billDb(); }
    // Passing false returns the registered connection without opening it. After close() the name
    // is no longer registered, so the handle is invalid until open() runs again.
    QSqlDatabase rw() const { return QSqlDatabase::database(m_name, false); }
    // ro() dereferences m_ro, so it may only be called between open() and close().
    QSqlDatabase &ro() { return m_ro->db(); }

    // The records are written through fillBill by file path, not through rw(), starting on
    // 2024-03-01 at 08:00 shifted by dayOffset days. For example, fill(7, 10) starts on 2024-03-11
    // at 08:00.
    bool fill(int count, int dayOffset = 0)
    {
        QString error;
        const bool ok = fillBill(path(), count, QDateTime(QDate(2024, 3, 1).addDays(dayOffset), QTime(8, 0)), &error);
        if (!ok)
            qWarning("fill: %s", qPrintable(error));
        return ok;
    }
    // The SQL runs on the writing connection, so it is logged whenever the change log is
    // installed. On failure the statement and the driver's message are printed, so a failing
    // QVERIFY shows the cause.
    bool run(const QString &sql)
    {
        QSqlQuery q(rw());
        if (q.exec(sql))
            return true;
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    // The change log is installed on the writing connection. Several tests fill Bill.db before
    // installing and still expect every existing record to ship.
    bool install() { return CentralChangeLog::install(rw()); }

private:
    TestHome m_home;
    QString m_name;
    std::unique_ptr<ReadOnlyConnection> m_ro;
};

// Lines of a UTF-8 CSV file without its byte-order mark.
QStringList csvLines(const QString &path)
{
    // A missing file yields a single marker line rather than an empty list, so two missing files
    // cannot compare equal as two empty lists would.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no file>")};
    // remove() drops every U+FEFF in the text, not only a leading one. SkipEmptyParts keeps the
    // final CRLF from adding an empty last element.
    return QString::fromUtf8(f.readAll()).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// count entries that match no record (numbers no caller or account has), to make a list
// longer than the inline limit.
QStringList fillerEntries(int count, const QString &prefix)
{
    // The numbers start at 7000; for example, count 3 with prefix "Z" gives Z7000, Z7001 and
    // Z7002.
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(prefix + QString::number(7000 + i));
    return out;
}

} // namespace

// initTestCase starts one PostgreSQL server for all test functions, while init() gives each test
// function a central database of its own, so counts and positions never carry over between tests.
class TestCentralShipping : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void siteRoleHasOnlyWhatShippingNeeds_data();
    void siteRoleHasOnlyWhatShippingNeeds();
    void setupRunsAgainWithoutChange();
    void schemaMissingOrOlderShipsNothing_data();
    void schemaMissingOrOlderShipsNothing();
    void shipsEverythingOnceInBatchesOfAThousand();
    void textsAndTimesArriveAsStored();
    void olderChangeNeverUndoesNewer();
    void resendAfterALostPositionChangesNothing();
    void secondInstallationIsRefusedAndShipsNothing();
    void logMadeAnewNumbersAboveEveryEarlierChange();
    void restoredBillDbShipsItsLaterChanges();
    void deletedRecordsStayCentrallyMarked();
    void archivedRecordsAreNoCentralChange();
    void adoptTakesTheSiteOverWithoutCollisions();
    void groupExportSelectsAsTheSiteExport_data();
    void groupExportSelectsAsTheSiteExport();
    void groupExportOutputFollowsThePathRule_data();
    void groupExportOutputFollowsThePathRule();

private:
    // ship() makes one shipping step: it reads from the Site's read-only connection and writes
    // through m_site under the given site name, at most limit rows as the batch test expects.
    Outcome ship(Site &site, const QString &name, int limit = CentralShipping::BatchLimit);
    // Ships until nothing is left; returns the outcomes' statuses.
    QList<int> shipAll(Site &site, const QString &name);

    // One server for the whole case, started in initTestCase.
    PgServer m_pg;
    // A fresh central database per test function, created in init().
    std::unique_ptr<CentralRig> m_central;
    // The site role's connection to the current central database, opened with site "A"'s settings;
    // it is also used to ship under other names.
    std::unique_ptr<CentralConnection> m_site;
    // Shared by init() and schemaMissingOrOlderShipsNothing so database names never repeat, for
    // example ship1, then bare2, then ship3.
    int m_databases = 0;
};

void TestCentralShipping::initTestCase()
{
    QString error;
    QVERIFY2(m_pg.init(&error), qPrintable(error));
    QVERIFY2(m_pg.start(&error), qPrintable(error));
}

// The rig is replaced before create(), so every test starts on an empty central database named
// ship<n>.
void TestCentralShipping::init()
{
    m_central = std::make_unique<CentralRig>(m_pg);
    QString error;
    QVERIFY2(m_central->create(QStringLiteral("ship%1").arg(++m_databases), &error), qPrintable(error));
    m_site = std::make_unique<CentralConnection>();
    QVERIFY2(m_site->open(m_central->settings(QStringLiteral("A")), &error), qPrintable(error));
}

// The site connection is dropped before the rig that made its database.
void TestCentralShipping::cleanup()
{
    m_site.reset();
    m_central.reset();
}

Outcome TestCentralShipping::ship(Site &site, const QString &name, int limit)
{
    return CentralShipping::shipOnce(m_site->db(), site.ro(), name, limit);
}

QList<int> TestCentralShipping::shipAll(Site &site, const QString &name)
{
    QList<int> statuses;
    // The 100-step cap stops a run that keeps answering Shipped; at 1000 rows a step that covers
    // 100,000 waiting rows. The first status that is not Shipped is still appended, so a complete
    // run reads {Shipped, Nothing}. Any other ending has its error logged.
    for (int i = 0; i < 100; ++i) {
        const Outcome o = ship(site, name);
        statuses.append(o.status);
        if (o.status != Outcome::Shipped) {
            if (o.status != Outcome::Nothing)
                qWarning("shipping: %s", qPrintable(o.error));
            break;
        }
    }
    return statuses;
}

// Each row is one statement run as the site role, together with whether PostgreSQL must accept it.
// Reading bill and schema_version and updating sites are allowed; every other write or schema
// change must be refused.
void TestCentralShipping::siteRoleHasOnlyWhatShippingNeeds_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("read bill") << QStringLiteral("SELECT count(*) FROM bill") << true;
    QTest::newRow("read version") << QStringLiteral("SELECT max(version) FROM schema_version") << true;
    QTest::newRow("update sites") << QStringLiteral("UPDATE sites SET shipped_at = now()") << true;
    QTest::newRow("delete") << QStringLiteral("DELETE FROM bill") << false;
    QTest::newRow("truncate") << QStringLiteral("TRUNCATE bill") << false;
    QTest::newRow("create") << QStringLiteral("CREATE TABLE other (a integer)") << false;
    QTest::newRow("alter") << QStringLiteral("ALTER TABLE bill ADD COLUMN x integer") << false;
    QTest::newRow("drop") << QStringLiteral("DROP TABLE bill") << false;
    QTest::newRow("index") << QStringLiteral("CREATE INDEX bill_x ON bill (dest)") << false;
    QTest::newRow("write version") << QStringLiteral("INSERT INTO schema_version (version) VALUES (99)") << false;
    QTest::newRow("delete sites") << QStringLiteral("DELETE FROM sites") << false;
}

// Both texts are accepted because PostgreSQL reports missing privileges as "permission denied" and
// restricts ALTER, DROP and CREATE INDEX on another role's table to its owner ("must be owner").
// The error text is printed even when the call succeeded when it should not have.
void TestCentralShipping::siteRoleHasOnlyWhatShippingNeeds()
{
    QFETCH(QString, sql);
    QFETCH(bool, allowed);
    QSqlQuery q(m_site->db());
    const bool ok = q.exec(sql);
    QVERIFY2(ok == allowed, qPrintable(q.lastError().text()));
    if (!allowed)
        QVERIFY2(q.lastError().text().contains(QStringLiteral("permission denied"))
                     || q.lastError().text().contains(QStringLiteral("must be owner")),
                 qPrintable(q.lastError().text()));
}

// Setup runs a second time as the administrator over a database that already holds shipped rows.
// The five bill rows and the single schema_version row must stay as they were.
void TestCentralShipping::setupRunsAgainWithoutChange()
{
    Site site;
    QVERIFY(site.fill(5));
    QVERIFY(site.install());
    QCOMPARE(shipAll(site, QStringLiteral("A")), (QList<int>{Outcome::Shipped, Outcome::Nothing}));
    CentralConnection admin;
    QString error;
    QVERIFY2(admin.openAs(m_central->settings(QStringLiteral("x")), m_pg.adminUser(), m_pg.adminPasswordFile(), &error),
             qPrintable(error));
    // An empty string from setup means success. The settings name "x" matters little here because
    // openAs replaces the user and the password file.
    QCOMPARE(CentralSchema::setup(admin.db(), CentralRig::siteRole(), QStringLiteral("other")), QString());
    QCOMPARE(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), 5);
    QCOMPARE(m_central->value(QStringLiteral("SELECT count(*) FROM schema_version")), 1);
    // The existing role keeps its password: the site still connects.
    CentralConnection again;
    QVERIFY2(again.open(m_central->settings(QStringLiteral("A")), &error), qPrintable(error));
}

// The "none" row leaves the database empty. The "older" row creates a schema_version table holding
// version 0, so the check must name both 0 and the current CentralSchema::Version.
void TestCentralShipping::schemaMissingOrOlderShipsNothing_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{} << CentralTexts::noSchema();
    QTest::newRow("older") << QStringList{QStringLiteral("CREATE TABLE schema_version (version integer)"),
                                          QStringLiteral("INSERT INTO schema_version VALUES (0)")}
                           << CentralTexts::oldSchema(0, CentralSchema::Version);
}

void TestCentralShipping::schemaMissingOrOlderShipsNothing()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, expected);
    // This bare database is made directly on the server and not through the rig, so it has no site
    // role; the connection therefore uses the administrator's user and password file.
    const QString name = QStringLiteral("bare%1").arg(++m_databases);
    QVERIFY(m_pg.createDatabase(name));
    for (const QString &s : statements)
        QVERIFY(m_pg.exec(name, s));
    CentralSettings settings = m_central->settings(QStringLiteral("A"));
    settings.database = name;
    settings.user = m_pg.adminUser();
    settings.passwordFile = m_pg.adminPasswordFile();
    CentralConnection c;
    QString error;
    QVERIFY2(c.open(settings, &error), qPrintable(error));
    QCOMPARE(CentralSchema::checkVersion(c.db()), expected);
    // Each of the two messages must also tell the reader which setup command to run.
    QVERIFY(expected.contains(QStringLiteral("kelvan --central-setup")));
}

void TestCentralShipping::shipsEverythingOnceInBatchesOfAThousand()
{
    Site site;
    QVERIFY(site.fill(2500));
    QVERIFY(site.install());

    QList<int> sizes;
    QList<bool> more;
    for (;;) {
        const Outcome o = ship(site, QStringLiteral("A"));
        QVERIFY2(o.status == Outcome::Shipped || o.status == Outcome::Nothing, qPrintable(o.error));
        if (o.status == Outcome::Nothing) {
            QCOMPARE(o.position, 2500);
            QCOMPARE(o.waiting, 0);
            break;
        }
        sizes.append(o.rows);
        more.append(o.more);
        // The position is committed with the rows: the central count is exactly it.
        QCOMPARE(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), o.position);
        QCOMPARE(m_central->value(QStringLiteral("SELECT shipped_seq FROM sites WHERE site = 'A'")), o.position);
        QCOMPARE(o.waiting, 2500 - o.position);
    }
    // 2500 records in batches of at most 1000 give 1000, 1000 and then 500.
    QCOMPARE(sizes, (QList<int>{1000, 1000, 500}));
    QCOMPARE(more, (QList<bool>{true, true, false}));
    QCOMPARE(m_central->differences(site.path(), QStringLiteral("A")), QStringList());
    // Every record carries the number of the change that brought it.
    QCOMPARE(m_central->value(QStringLiteral("SELECT count(*) FROM bill WHERE change_seq = id")), 2500);
    // The sites table must hold exactly one row, carrying this Bill.db's installation ID.
    QCOMPARE(m_central->column(QStringLiteral("SELECT installation_id FROM sites")),
             QStringList{CentralChangeLog::installationId(site.rw())});
}

void TestCentralShipping::textsAndTimesArriveAsStored()
{
    // This Bill.db is not filled, so the two rows inserted here get IDs 1 and 2. install() runs
    // first, so both inserts are logged.
    Site site;
    QVERIFY(site.install());
    QSqlQuery q(site.rw());
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO Bill (Caller, Dest, Inf, StartTime, EndTime, Total, Balance) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?)")));
    // The value mixes a single quote, a double quote, a backslash, a tab, a semicolon and "--", so
    // any quoting done on the way to PostgreSQL would change it.
    const QString tricky = QStringLiteral("国内'长途\"\\ \t;--");
    q.addBindValue(QStringLiteral("8'01"));
    q.addBindValue(tricky);
    q.addBindValue(QStringLiteral("密码记帐"));
    q.addBindValue(QStringLiteral("2024-02-29 23:59:59"));
    q.addBindValue(QStringLiteral("1899-12-30 00:00:00"));
    // A Total with two decimals and a negative Balance, compared below in the text form PostgreSQL
    // gives them.
    q.addBindValue(255.99);
    q.addBindValue(-655.35);
    QVERIFY(q.exec());
    // A time that is no time (an older program's row): shipped without it, not stuck.
    QVERIFY(site.run(QStringLiteral("INSERT INTO Bill (Caller, StartTime, EndTime) VALUES ('8002', '24/02/29', '')")));
    QCOMPARE(shipAll(site, QStringLiteral("A")), (QList<int>{Outcome::Shipped, Outcome::Nothing}));
    QCOMPARE(m_central->column(QStringLiteral("SELECT dest FROM bill WHERE id = 1")), QStringList{tricky});
    QCOMPARE(m_central->column(QStringLiteral("SELECT caller || '|' || inf || '|' || starttime || '|' || endtime || '|' "
                                              "|| total || '|' || balance FROM bill WHERE id = 1")),
             QStringList{QStringLiteral("8'01|密码记帐|2024-02-29 23:59:59|1899-12-30 00:00:00|255.99|-655.35")});
    // The unparseable StartTime from row 2 must arrive as NULL, while the row itself still ships.
    QCOMPARE(m_central->column(QStringLiteral("SELECT coalesce(starttime::text, 'null') FROM bill WHERE id = 2")),
             QStringList{"null"});
}

void TestCentralShipping::olderChangeNeverUndoesNewer()
{
    Site site;
    QVERIFY(site.fill(1));
    QVERIFY(site.install());
    QCOMPARE(shipAll(site, QStringLiteral("A")), (QList<int>{Outcome::Shipped, Outcome::Nothing}));
    // Reads the logged insert of the single record, which supplies a complete Row to change by
    // hand.
    const CentralShipping::LocalBatch all = CentralShipping::readLocal(site.ro(), 0, 10, 0);
    QCOMPARE(all.inserts.size(), 1);
    const CentralShipping::Row original = all.inserts[0];

    // writeRows is called directly in a transaction of its own, not through shipOnce, so the test
    // chooses each change number itself.
    const auto write = [&](const QList<CentralShipping::Row> &inserts, const QList<CentralShipping::Row> &changes) {
        QVERIFY(m_site->db().transaction());
        QString error;
        QVERIFY2(CentralShipping::writeRows(m_site->db(), QStringLiteral("A"), inserts, changes, &error),
                 qPrintable(error));
        QVERIFY(m_site->db().commit());
    };
    // Reads one column of the record as text; value(0) gives an empty string if no row matched.
    const auto central = [&](const char *column) {
        return m_central->column(QStringLiteral("SELECT %1::text FROM bill WHERE site = 'A' AND id = %2")
                                     .arg(QLatin1String(column))
                                     .arg(original.id))
            .value(0);
    };

    // Change 10: settled. Change 12: re-classified (still settled).
    CentralShipping::Row settled = original;
    settled.paid = true;
    settled.seq = 10;
    CentralShipping::Row reclassified = settled;
    reclassified.dest = QStringLiteral("国际长途");
    // callClass is read back centrally as the tshcls column.
    reclassified.callClass = 0;
    reclassified.seq = 12;
    write({}, {settled});
    QCOMPARE(central("paid"), QStringLiteral("true"));
    write({}, {reclassified});
    QCOMPARE(central("dest"), QStringLiteral("国际长途"));
    QCOMPARE(central("change_seq"), QStringLiteral("12"));

    // The settlement sent again (after a crash, say), and an even older state: neither undoes
    // the re-classification; nor does the record sent again as new.
    write({}, {settled});
    CentralShipping::Row unpaid = original;
    unpaid.seq = 11;
    // The record is sent as an insert again together with a change numbered 11. Both lie below
    // change 12, so neither may alter the row, and the insert must not add a second one.
    write({original}, {unpaid});
    QCOMPARE(central("dest"), QStringLiteral("国际长途"));
    QCOMPARE(central("tshcls"), QStringLiteral("0"));
    QCOMPARE(central("paid"), QStringLiteral("true"));
    QCOMPARE(central("change_seq"), QStringLiteral("12"));
    QCOMPARE(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), 1);

    // A newer change does apply.
    CentralShipping::Row newer = reclassified;
    newer.paid = false;
    newer.seq = 13;
    write({}, {newer});
    QCOMPARE(central("paid"), QStringLiteral("false"));
}

void TestCentralShipping::resendAfterALostPositionChangesNothing()
{
    Site site;
    QVERIFY(site.fill(30));
    QVERIFY(site.install());
    // Ten updates, an update of a record already updated and one delete are logged before the
    // first shipment.
    QVERIFY(site.run(QStringLiteral("UPDATE Bill SET Paid = 1 WHERE ID <= 10")));
    QVERIFY(site.run(QStringLiteral("UPDATE Bill SET Dest = 'Y' WHERE ID = 5")));
    QVERIFY(site.run(QStringLiteral("DELETE FROM Bill WHERE ID = 20")));
    QCOMPARE(shipAll(site, QStringLiteral("A")), (QList<int>{Outcome::Shipped, Outcome::Nothing}));
    // Each central row of site A is turned into text and all are joined in ID order, so one string
    // compares every column of every row.
    const QString snapshotSql = QStringLiteral(
        "SELECT string_agg(b::text, '|' ORDER BY id) FROM bill b WHERE site = 'A'");
    const QStringList before = m_central->column(snapshotSql);

    // As if every change were sent again: the position falls back to the start.
    QVERIFY(m_central->exec(QStringLiteral("UPDATE sites SET shipped_seq = 0")));
    QCOMPARE(shipAll(site, QStringLiteral("A")), (QList<int>{Outcome::Shipped, Outcome::Nothing}));
    QCOMPARE(m_central->column(snapshotSql), before);
    // The count stays 30, so the deleted record 20 is still a central row after the resend.
    QCOMPARE(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), 30);
    QCOMPARE(m_central->differences(site.path(), QStringLiteral("A")), QStringList());
}

void TestCentralShipping::secondInstallationIsRefusedAndShipsNothing()
{
    Site first;
    QVERIFY(first.fill(4));
    QVERIFY(first.install());
    QCOMPARE(shipAll(first, QStringLiteral("A")), (QList<int>{Outcome::Shipped, Outcome::Nothing}));

    // A second PC (or one rebuilt from the templates) under the same name.
    Site second;
    QVERIFY(second.fill(7, 10));
    QVERIFY(second.install());
    // Each install() gives its Bill.db a different installation ID, even though both are shipped
    // under the same site name.
    QVERIFY(CentralChangeLog::installationId(second.rw()) != CentralChangeLog::installationId(first.rw()));
    const Outcome o = ship(second, QStringLiteral("A"));
    QCOMPARE(int(o.status), int(Outcome::Refused));
    QCOMPARE(o.error, CentralTexts::siteTaken());
    // Nothing is written on refusal: o.waiting still counts the second site's 7 records, and the
    // central table keeps the first site's 4.
    QCOMPARE(o.waiting, 7);
    QCOMPARE(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), 4);
    QCOMPARE(m_central->differences(first.path(), QStringLiteral("A")), QStringList());

    // Under a name of its own it ships.
    QCOMPARE(shipAll(second, QStringLiteral("B")), (QList<int>{Outcome::Shipped, Outcome::Nothing}));
    QCOMPARE(m_central->differences(second.path(), QStringLiteral("B")), QStringList());
    QCOMPARE(m_central->differences(first.path(), QStringLiteral("A")), QStringList());
}

void TestCentralShipping::logMadeAnewNumbersAboveEveryEarlierChange()
{
    Site site;
    QVERIFY(site.fill(20));
    QVERIFY(site.install());
    QVERIFY(site.run(QStringLiteral("UPDATE Bill SET Paid = 1 WHERE ID = 3")));
    QCOMPARE(shipAll(site, QStringLiteral("A")), (QList<int>{Outcome::Shipped, Outcome::Nothing}));
    const qint64 highest = m_central->value(QStringLiteral("SELECT max(change_seq) FROM bill"));
    // 20 inserts plus the one update logged before shipping give change numbers up to 21.
    QCOMPARE(highest, 21);

    // Shipping switched off and on: a new log starting again at 1 below the old position.
    QVERIFY(CentralChangeLog::uninstall(site.rw()));
    QVERIFY(site.run(QStringLiteral("UPDATE Bill SET Paid = 1 WHERE ID = 4"))); // not logged: off
    QVERIFY(site.install());
    QVERIFY(site.run(QStringLiteral("UPDATE Bill SET Paid = 0 WHERE ID = 3")));
    QVERIFY(site.run(QStringLiteral("UPDATE Bill SET Dest = 'Z' WHERE ID = 7")));
    QCOMPARE(shipAll(site, QStringLiteral("A")), (QList<int>{Outcome::Shipped, Outcome::Nothing}));
    QCOMPARE(m_central->column(QStringLiteral("SELECT paid::text FROM bill WHERE id = 3")), QStringList{"false"});
    QCOMPARE(m_central->column(QStringLiteral("SELECT dest FROM bill WHERE id = 7")), QStringList{"Z"});
    // The new log brings the records as the site has them: also what changed while off.
    QCOMPARE(m_central->column(QStringLiteral("SELECT paid::text FROM bill WHERE id = 4")), QStringList{"true"});
    QCOMPARE(m_central->differences(site.path(), QStringLiteral("A")), QStringList());
    QVERIFY(m_central->value(QStringLiteral("SELECT change_seq FROM bill WHERE id = 3")) > highest);
    QVERIFY(m_central->value(QStringLiteral("SELECT change_seq FROM bill WHERE id = 7")) > highest);
    // Shipping after the new log adds no row twice: the count is still the 20 records.
    QCOMPARE(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), 20);
}

void TestCentralShipping::restoredBillDbShipsItsLaterChanges()
{
    Site site;
    QVERIFY(site.fill(5));
    QVERIFY(site.install());
    QCOMPARE(shipAll(site, QStringLiteral("A")), (QList<int>{Outcome::Shipped, Outcome::Nothing}));
    // A backup taken now ...
    site.close();
    const QString backup = site.path() + QStringLiteral(".backup");
    QVERIFY(QFile::copy(site.path(), backup));
    site.open();
    // ... then more changes are shipped ...
    QVERIFY(site.run(QStringLiteral("UPDATE Bill SET Paid = 1 WHERE ID IN (1, 2, 3)")));
    QCOMPARE(shipAll(site, QStringLiteral("A")), (QList<int>{Outcome::Shipped, Outcome::Nothing}));
    // Five inserts and the three updates of IDs 1 to 3 make eight changes.
    QCOMPARE(m_central->value(QStringLiteral("SELECT shipped_seq FROM sites")), 8);
    // ... and the backup restored: the log's numbers are behind the central position.
    site.close();
    // The newer "-wal" and "-shm" files are removed together with Bill.db so SQLite cannot apply
    // them to the restored copy.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(site.path() + suffix);
    QVERIFY(QFile::copy(backup, site.path()));
    site.open();
    QVERIFY(site.run(QStringLiteral("UPDATE Bill SET Dest = 'R' WHERE ID = 4")));
    // The restored copy holds five records, so this insert gets ID 6.
    QVERIFY(site.run(QStringLiteral("INSERT INTO Bill (Caller, StartTime, EndTime) VALUES ('8999', "
                                    "'2024-04-01 09:00:00', '2024-04-01 09:01:00')")));
    QCOMPARE(shipAll(site, QStringLiteral("A")), (QList<int>{Outcome::Shipped, Outcome::Nothing}));
    QCOMPARE(m_central->column(QStringLiteral("SELECT dest FROM bill WHERE id = 4")), QStringList{"R"});
    QCOMPARE(m_central->column(QStringLiteral("SELECT caller FROM bill WHERE id = 6")), QStringList{"8999"});
    // The restored Bill.db is what the site has now: the central rows follow it.
    QCOMPARE(m_central->differences(site.path(), QStringLiteral("A")), QStringList());
}

void TestCentralShipping::deletedRecordsStayCentrallyMarked()
{
    Site site;
    QVERIFY(site.fill(6));
    QVERIFY(site.install());
    QCOMPARE(shipAll(site, QStringLiteral("A")), (QList<int>{Outcome::Shipped, Outcome::Nothing}));
    // Settled and deleted: one shipped before, one stored and deleted between two steps.
    QVERIFY(site.run(QStringLiteral("INSERT INTO Bill (Caller, Recver, StartTime, EndTime, Total) VALUES ('8777', "
                                    "'123', '2024-04-01 09:00:00', '2024-04-01 09:01:00', 3.5)")));
    QVERIFY(site.run(QStringLiteral("UPDATE Bill SET Paid = 1 WHERE ID IN (2, 7)")));
    QVERIFY(site.run(QStringLiteral("DELETE FROM Bill WHERE ID IN (2, 7)")));
    QCOMPARE(shipAll(site, QStringLiteral("A")), (QList<int>{Outcome::Shipped, Outcome::Nothing}));
    // Deleted records stay as central rows marked deleted, holding their last values; ID 7 arrives
    // settled, with its total shown to two decimals.
    QCOMPARE(m_central->column(QStringLiteral("SELECT id FROM bill WHERE deleted ORDER BY id")),
             (QStringList{"2", "7"}));
    QCOMPARE(m_central->column(QStringLiteral("SELECT caller || ' ' || total || ' ' || paid FROM bill WHERE id = 7")),
             QStringList{"8777 3.50 true"});
    QCOMPARE(m_central->column(QStringLiteral("SELECT caller || ' ' || paid FROM bill WHERE id = 2")),
             QStringList{"8001 true"});
    // What the site still has agrees field by field.
    QCOMPARE(m_central->differences(site.path(), QStringLiteral("A")), QStringList());
}

void TestCentralShipping::archivedRecordsAreNoCentralChange()
{
    Site site;
    QVERIFY(site.fill(6));
    QVERIFY(site.install());
    QVERIFY(site.run(QStringLiteral("UPDATE Bill SET Paid = 1 WHERE ID <= 3")));
    QCOMPARE(shipAll(site, QStringLiteral("A")), (QList<int>{Outcome::Shipped, Outcome::Nothing}));
    // The delete runs inside one immediate transaction, and the Pause object lives only inside it,
    // so the deleted IDs 1 to 3 reach no change log. The scope closes before COMMIT.
    QVERIFY(site.run(QStringLiteral("BEGIN IMMEDIATE")));
    {
        CentralChangeLog::Pause pause(site.rw());
        QVERIFY(site.run(QStringLiteral("DELETE FROM Bill WHERE ID <= 3")));
    }
    QVERIFY(site.run(QStringLiteral("COMMIT")));
    QVERIFY(site.run(QStringLiteral("UPDATE Bill SET Paid = 1 WHERE ID = 4")));
    QCOMPARE(shipAll(site, QStringLiteral("A")), (QList<int>{Outcome::Shipped, Outcome::Nothing}));
    // None of the six central rows is marked deleted. Paid counts 4: IDs 1 to 3 from before the
    // archiving and ID 4 from the update after it.
    QCOMPARE(m_central->value(QStringLiteral("SELECT count(*) FROM bill WHERE NOT deleted")), 6);
    QCOMPARE(m_central->value(QStringLiteral("SELECT count(*) FROM bill WHERE paid")), 4);
}

void TestCentralShipping::adoptTakesTheSiteOverWithoutCollisions()
{
    // The old PC: three records, copied away (a backup), then seven more; all shipped.
    Site old;
    QVERIFY(old.fill(3));
    old.close();
    // The replacement's fresh Bill.db and its "-wal" and "-shm" files are swapped for a copy of
    // the old site's three records while both Sites are closed.
    Site replacement;
    replacement.close();
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(replacement.path() + suffix);
    QVERIFY(QFile::copy(old.path(), replacement.path()));
    old.open();
    replacement.open();
    // Copying the three rows adds IDs 4 to 6; copying the rows with ID 4 or less then adds IDs 7
    // to 10, so ten records ship.
    QVERIFY(old.run(QStringLiteral("INSERT INTO Bill (Caller, StartTime, EndTime) SELECT Caller || 'x', "
                                   "'2024-05-01 10:00:00', '2024-05-01 10:01:00' FROM Bill")));
    QVERIFY(old.run(QStringLiteral("INSERT INTO Bill (Caller, StartTime, EndTime) SELECT Caller || 'y', "
                                   "'2024-05-02 10:00:00', '2024-05-02 10:01:00' FROM Bill WHERE ID <= 4")));
    QVERIFY(old.install());
    QCOMPARE(shipAll(old, QStringLiteral("A")), (QList<int>{Outcome::Shipped, Outcome::Nothing}));
    QCOMPARE(m_central->value(QStringLiteral("SELECT max(id) FROM bill")), 10);

    // The new PC has the three records restored and two of its own (IDs 4 and 5, which
    // the site used for other calls); it is refused.
    QVERIFY(replacement.run(QStringLiteral("INSERT INTO Bill (Caller, StartTime, EndTime) VALUES "
                                           "('8500', '2024-06-01 08:00:00', '2024-06-01 08:05:00'), "
                                           "('8501', '2024-06-01 09:00:00', '2024-06-01 09:05:00')")));
    QVERIFY(replacement.install());
    QCOMPARE(int(ship(replacement, QStringLiteral("A")).status), int(Outcome::Refused));

    // adopt() moves the two records that collide to IDs 11 and 12, past the central maximum of 10,
    // which makes 13 the next local ID. The site's row then carries the replacement's installation
    // ID.
    const CentralAdopt::Result r = CentralAdopt::adopt(replacement.rw(), m_site->db(), QStringLiteral("A"));
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QVERIFY(r.tookOver);
    QCOMPARE(r.renumbered, 2);
    QCOMPARE(r.centralMaxId, 10);
    QCOMPARE(r.nextId, 13);
    QCOMPARE(m_central->column(QStringLiteral("SELECT installation_id FROM sites")),
             QStringList{CentralChangeLog::installationId(replacement.rw())});

    // The old PC is refused now; the new one ships its own two records under new IDs and
    // the restored three once.
    QCOMPARE(int(ship(old, QStringLiteral("A")).status), int(Outcome::Refused));
    QCOMPARE(shipAll(replacement, QStringLiteral("A")), (QList<int>{Outcome::Shipped, Outcome::Nothing}));
    // Ten rows from the old site plus the two renumbered records make 12; the restored three are
    // not added again.
    QCOMPARE(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), 12);
    QCOMPARE(m_central->column(QStringLiteral("SELECT caller FROM bill WHERE id > 10 ORDER BY id")),
             (QStringList{"8500", "8501"}));
    // IDs 4 to 10 exist only centrally. Both lists are sorted because the test does not rely on
    // the order in which differences are reported.
    QStringList expected;
    for (int id = 4; id <= 10; ++id)
        expected.append(QStringLiteral("ID %1 not local").arg(id));
    QStringList diffs = m_central->differences(replacement.path(), QStringLiteral("A"));
    std::sort(diffs.begin(), diffs.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(diffs, expected);

    // A record stored from now on gets the next ID and ships without colliding.
    QVERIFY(replacement.run(QStringLiteral("INSERT INTO Bill (Caller, StartTime, EndTime) VALUES "
                                           "('8502', '2024-06-02 08:00:00', '2024-06-02 08:05:00')")));
    QCOMPARE(shipAll(replacement, QStringLiteral("A")), (QList<int>{Outcome::Shipped, Outcome::Nothing}));
    // The next stored record takes ID 13, the ID that adopt() reported as next.
    QCOMPARE(m_central->column(QStringLiteral("SELECT caller FROM bill WHERE id = 13")), QStringList{"8502"});
    QCOMPARE(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), 13);
}

void TestCentralShipping::groupExportSelectsAsTheSiteExport_data()
{
    // "what" is an int because the row stores the enum's value. "grouped" says whether the lists
    // must be passed as one bound value rather than written out entry by entry.
    QTest::addColumn<int>("what");
    QTest::addColumn<bool>("accounts");
    QTest::addColumn<QStringList>("callers");
    QTest::addColumn<QStringList>("called");
    QTest::addColumn<bool>("grouped");

    const int records = int(ChargeExportCommand::What::Records);
    const int callers = int(ChargeExportCommand::What::Callers);
    // Numeric ranges (also over values with leading zeros and over values that are no
    // numbers), a text range, patterns and numbers, among more entries than are written
    // out one by one.
    const QStringList mixed{QStringLiteral("8005-8010"), QStringLiteral("8090-8092"), QStringLiteral("8003"),
                            QStringLiteral("8050-805A"), QStringLiteral("807_"), QStringLiteral("808*"),
                            QStringLiteral("80%1"), QStringLiteral("80%*")};
    // The filler makes the list ChargeListInlineLimit + 20 entries long before the eight mixed
    // ones, so it must take the grouped form.
    const QStringList longList = fillerEntries(ChargeListInlineLimit + 20, QString()) + mixed;
    QVERIFY(longList.size() > ChargeListInlineLimit);
    // In this row the whole list is one comma-joined entry; in the next it is given as separate
    // entries, and both must be grouped.
    QTest::newRow("long caller list, records") << records << false << QStringList{longList.join(QLatin1Char(','))}
                                               << QStringList() << true;
    QTest::newRow("long caller list, sums per caller") << callers << false << longList << QStringList() << true;
    QTest::newRow("long called list with a numeric range")
        << records << false << QStringList()
        << QStringList{(fillerEntries(ChargeListInlineLimit + 5, QString())
                        + QStringList{QStringLiteral("20000005-20000040"), QStringLiteral("020000100")})
                           .join(QLatin1Char(','))}
        << true;
    QTest::newRow("long account list with a numeric range")
        << records << true
        << QStringList{(fillerEntries(ChargeListInlineLimit + 5, QStringLiteral("Z")) + QStringList{QStringLiteral("Z5-Z12"), QStringLiteral("Z33")})
                           .join(QLatin1Char(','))}
        << QStringList() << true;
    // The eight mixed entries stay under the limit, so they are written into the condition one by
    // one.
    QTest::newRow("short lists, written out one by one") << records << false << mixed
                                                         << QStringList{QStringLiteral("20000005-20000300")} << false;
}

void TestCentralShipping::groupExportSelectsAsTheSiteExport()
{
    QFETCH(int, what);
    QFETCH(bool, accounts);
    QFETCH(QStringList, callers);
    QFETCH(QStringList, called);
    QFETCH(bool, grouped);

    // 400 records are few enough for the record export to check that some, but not all, are
    // selected.
    Site site;
    QVERIFY(site.fill(400));
    // Callers that only a numeric comparison of digits alone tells apart: leading zeros
    // (8007 and 8006 as numbers), a number with a mark after it, a longer number that sorts
    // as text inside the range, no number at all.
    QVERIFY(site.run(QStringLiteral("UPDATE Bill SET Caller = '0008007' WHERE ID = 1")));
    QVERIFY(site.run(QStringLiteral("UPDATE Bill SET Caller = '00000000000000000000008006' WHERE ID = 2")));
    QVERIFY(site.run(QStringLiteral("UPDATE Bill SET Caller = '8007#' WHERE ID = 3")));
    QVERIFY(site.run(QStringLiteral("UPDATE Bill SET Caller = '80071' WHERE ID = 4")));
    QVERIFY(site.run(QStringLiteral("UPDATE Bill SET Caller = '' WHERE ID = 5")));
    QVERIFY(site.run(QStringLiteral("UPDATE Bill SET Caller = '80%1' WHERE ID = 6")));
    QVERIFY(site.run(QStringLiteral("UPDATE Bill SET Acc = '007', Caller = '8001' WHERE ID = 7")));
    QVERIFY(site.run(QStringLiteral("UPDATE Bill SET Acc = '12x' WHERE ID = 8")));
    // install() runs after the caller updates, and the shipped rows must still match the file
    // exactly before any export.
    QVERIFY(site.install());
    const QList<int> statuses = shipAll(site, QStringLiteral("A"));
    QVERIFY(!statuses.isEmpty());
    QCOMPARE(statuses.last(), int(Outcome::Nothing));
    QCOMPARE(m_central->differences(site.path(), QStringLiteral("A")), QStringList());

    ChargeExportCommand command;
    command.what = ChargeExportCommand::What(what);
    command.format = ChargeExportCommand::Format::Csv;
    // Lifting the period and allowing both paid and unpaid leaves the caller, called and account
    // lists as the only restriction.
    command.filter = ChargeFilter::opening(QDate::currentDate());
    command.filter.limitPeriod = false;
    command.filter.paid = true;
    command.filter.unpaid = true;
    command.filter.accountsOnly = accounts;
    command.filter.callerLines = callers;
    command.filter.calledLines = called;

    // The row takes the form it is meant to test on both sides.
    const ChargeCondition local = buildChargeCondition(command.filter);
    // One filter is built for both dialects. The two must agree on validity, take the same grouped
    // or one-by-one form, and bind the same number of values.
    const ChargeCondition central = buildChargeCondition(command.filter, ChargeDialect::Postgres);
    QVERIFY2(local.valid && central.valid, qPrintable(local.problem + central.problem));
    QCOMPARE(local.where.contains(QStringLiteral("json_each(?)")), grouped);
    QCOMPARE(central.where.contains(QStringLiteral("json_array_elements")), grouped);
    QCOMPARE(central.values.size(), local.values.size());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString localPath = dir.filePath(QStringLiteral("site.csv"));
    const QString groupPath = dir.filePath(QStringLiteral("group.csv"));
    const ChargeExport::Content content = command.what == ChargeExportCommand::What::Records
                                              ? ChargeExport::Content::Records
                                              : ChargeExport::Content::PerCaller;
    // The site export reads Bill.db through the read-only connection, while the group export reads
    // the central tables through the site role's connection.
    const ChargeExport::Result written =
        ChargeExport::write(site.ro(), local, content, ChargeExport::Format::Csv, OutputRequest(localPath));
    QVERIFY2(written.error.isEmpty(), qPrintable(written.error));
    // Starting at -1 makes a count the export never set fail the comparison below.
    qint64 groupRows = -1;
    const QString error = CentralExport::write(m_site->db(), command, OutputRequest(groupPath), &groupRows);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    const QStringList own = csvLines(localPath);
    const QStringList group = csvLines(groupPath);
    // Some records and not all: a condition that selects nothing or everything would agree
    // on both sides just as well.
    QVERIFY2(written.rows > 0, "the row selects no record");
    QCOMPARE(groupRows, written.rows);
    // Only the record export is held below 400; the per-caller export counts callers, not records.
    if (command.what == ChargeExportCommand::What::Records)
        QVERIFY(written.rows < 400);
    QCOMPARE(group.size(), own.size());
    // The group file carries one extra leading column: its header has an extra first field, and
    // each data row begins with the site name "A".
    QCOMPARE(group.first(), QStringLiteral("站点,") + own.first());
    for (int i = 1; i < own.size(); ++i)
        QCOMPARE(group.at(i), QStringLiteral("A,") + own.at(i));
}

void TestCentralShipping::groupExportOutputFollowsThePathRule_data()
{
    // The rows are shared with other output tests; each names one kind of target for --out.
    OutputCases::addRows();
}

void TestCentralShipping::groupExportOutputFollowsThePathRule()
{
    QFETCH(QString, target);
    Site site;
    QVERIFY(site.fill(20));
    QVERIFY(site.install());
    QCOMPARE(shipAll(site, QStringLiteral("A")).last(), int(Outcome::Nothing));

    // The PC that runs the group export: its own program folder with [Central].
    TestHome office;
    QVERIFY(office.isValid());
    QVERIFY(office.openStores());
    office.closeStores();
    QVERIFY(m_central->configure(office.path(), QStringLiteral("A")));
    // A target that this platform or user cannot provide is skipped rather than failed.
    OutputCases::Target t(target, office.paths());
    if (!t.skipReason().isEmpty())
        QSKIP(qPrintable(t.skipReason()));

    ChargeExportCommand command;
    QVERIFY(ChargeExportCommand::parse({QStringLiteral("--export"), QStringLiteral("records"), QStringLiteral("--all-time"),
                                        QStringLiteral("--all"), QStringLiteral("--central"), QStringLiteral("--format"),
                                        QStringLiteral("csv"), QStringLiteral("--out"), t.path()},
                                       &command)
                .isEmpty());
    QString message;
    const int rc = CentralExport::run(command, office.paths(), &message);
    // The check is given the run's message and the UTF-8 byte-order mark that the CSV output
    // starts with.
    QVERIFY2(t.check(message, "\xEF\xBB\xBF"), qPrintable(t.failure()));
    if (t.refusedExpected()) {
        // Targets that the path rule refuses must end with the bad-arguments exit code.
        QCOMPARE(rc, int(ExportExit::BadArguments));
    } else {
        QVERIFY2(rc == ExportExit::Ok, qPrintable(message));
        // A character device keeps nothing to read back, so the shipped data row of site A is
        // checked for every other target.
        if (target != QLatin1String("character device"))
            QVERIFY2(t.received().contains("\r\nA,00002,1,1,8001,"), t.received().constData());
    }
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestCentralShipping)
#include "tst_central_shipping.moc"
