// The change log in Bill.db that says what to ship to the central store: its triggers, the
// backfill of the records held when it is made, the pause an archive job takes, trimming,
// and how a batch is read from it (one row per record, its last change deciding).

#include "CentralRig.h"
#include "TestHome.h"

#include "billing/BillWriter.h"
#include "billing/CentralChangeLog.h"
#include "billing/charges/ChargeWrites.h"
#include "central/CentralShipping.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <limits>

namespace {

using Kind = CentralChangeLog::Kind;

// One row of the CentralChange table: its sequence number, the Bill record's ID, and the kind as
// an int so it compares with Kind values. For a deletion it also holds the row as it was, as JSON.
struct Entry
{
    qint64 seq = 0;
    qint64 id = 0;
    int kind = 0;
    QString gone;
};

// Every log entry in Seq order; an empty list when the query fails, as when the log table is
// absent.
QList<Entry> entries(const QSqlDatabase &db)
{
    QList<Entry> out;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT Seq, RecID, Kind, Gone FROM CentralChange ORDER BY Seq")))
        return out;
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toInt(), q.value(3).toString()});
    return out;
}

// First column of every result row as qint64; empty on failure, so a comparison against an
// expected list fails visibly.
QList<qint64> ids(const QSqlDatabase &db, const QString &sql)
{
    QList<qint64> out;
    QSqlQuery q(db);
    if (!q.exec(sql))
        return out;
    while (q.next())
        out.append(q.value(0).toLongLong());
    return out;
}

// Runs one statement. On failure it prints the SQL with the driver's error as a warning and
// returns false, so QVERIFY fails.
bool run(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

} // namespace

// Each test starts from a fresh TestHome whose Bill.db is opened on a connection of its own named
// changelog. The log and the shipping reader are driven directly on that connection.
class TestCentralChangeLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void installLogsEveryHeldRecordOnceInIdOrder();
    void triggersLogEachChange_data();
    void triggersLogEachChange();
    void failedChangeLeavesNoEntry();
    void settlementThroughTheWriterIsLogged();
    void pauseLeavesArchiveMovesOut();
    void uninstallKeepsTheInstallation();
    void trimKeepsAnotherLogsEntries();
    void batchHasOneRowPerRecordItsLastChangeDeciding();
    void batchStopsAtTheLimit();
    void rowsJsonCarriesWhatTheCentralTableCanHold();

private:
    // Seeds count records through fillBill, starting at 08:00; the tests expect them to get IDs 1
    // to count.
    void fill(int count)
    {
        QString error;
        QVERIFY2(fillBill(m_home->paths().billDb(), count, QDateTime(QDate(2024, 3, 1), QTime(8, 0)), &error),
                 qPrintable(error));
    }
    // With open false this returns the connection registered in init() without trying to open it
    // again.
    QSqlDatabase db() const { return QSqlDatabase::database(QStringLiteral("changelog"), false); }
    std::unique_ptr<TestHome> m_home;
};

void TestCentralChangeLog::init()
{
    m_home = std::make_unique<TestHome>();
    // The stores are opened once and closed again before the test's own connection to the same
    // Bill.db is made.
    QVERIFY(m_home->openStores());
    m_home->closeStores();
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("changelog"));
    d.setDatabaseName(m_home->paths().billDb());
    QVERIFY(d.open());
}

void TestCentralChangeLog::cleanup()
{
    {
        // The handle is released at the end of its block, before removeDatabase(), which otherwise
        // finds the connection still in use.
        QSqlDatabase d = db();
        d.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("changelog"));
    m_home.reset();
}

void TestCentralChangeLog::installLogsEveryHeldRecordOnceInIdOrder()
{
    // 30 records, then 3 removed: 27 held, with gaps in the IDs.
    fill(30);
    // Gaps, as settlement with deletion leaves them.
    QVERIFY(run(db(), QStringLiteral("DELETE FROM Bill WHERE ID IN (3, 4, 17)")));
    QVERIFY(!CentralChangeLog::isInstalled(db()));
    QVERIFY(CentralChangeLog::installationId(db()).isEmpty());

    QString error;
    // The backfill must log each held record once, as Stored, in ID order with rising Seq.
    QVERIFY2(CentralChangeLog::install(db(), &error), qPrintable(error));
    const QList<qint64> held = ids(db(), QStringLiteral("SELECT ID FROM Bill ORDER BY ID"));
    QCOMPARE(held.size(), 27);
    const QList<Entry> logged = entries(db());
    QCOMPARE(logged.size(), held.size());
    for (qsizetype i = 0; i < logged.size(); ++i) {
        QCOMPARE(logged[i].id, held[i]);
        QCOMPARE(logged[i].kind, int(Kind::Stored));
        if (i > 0)
            QVERIFY(logged[i].seq > logged[i - 1].seq);
    }
    const QString logId = CentralChangeLog::logId(db());
    const QString installation = CentralChangeLog::installationId(db());
    QVERIFY(!logId.isEmpty());
    QVERIFY(!installation.isEmpty());
    // Two distinct identifiers: after an uninstall and reinstall the log's changes while the
    // installation's stays.
    QVERIFY(logId != installation);

    // Installing again (every start of a configured program does) adds nothing.
    QVERIFY(CentralChangeLog::install(db(), &error));
    QCOMPARE(entries(db()).size(), held.size());
    QCOMPARE(CentralChangeLog::logId(db()), logId);
    QCOMPARE(CentralChangeLog::installationId(db()), installation);
}

void TestCentralChangeLog::triggersLogEachChange_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QList<qint64>>("expectIds");
    QTest::addColumn<int>("expectKind");

    // fill(5) gives IDs 1 to 5, so the insert becomes ID 6.
    QTest::newRow("stored") << QStringLiteral("INSERT INTO Bill (Caller, StartTime, EndTime) VALUES ('8123', "
                                              "'2024-03-02 10:00:00', '2024-03-02 10:01:00')")
                            << QList<qint64>{6} << int(Kind::Stored);
    QTest::newRow("paid mark") << QStringLiteral("UPDATE Bill SET Paid = 1 WHERE ID = 2") << QList<qint64>{2}
                               << int(Kind::Changed);
    // One UPDATE touching three rows logs one Changed entry per row.
    QTest::newRow("settlement") << QStringLiteral("UPDATE Bill SET Paid = 1 WHERE ID >= 3") << QList<qint64>{3, 4, 5}
                                << int(Kind::Changed);
    QTest::newRow("re-classification") << QStringLiteral("UPDATE Bill SET Dest = '国际长途', TShCls = 0 WHERE ID = 4")
                                       << QList<qint64>{4} << int(Kind::Changed);
    QTest::newRow("deletion") << QStringLiteral("DELETE FROM Bill WHERE ID IN (1, 5)") << QList<qint64>{1, 5}
                              << int(Kind::Deleted);
    // No row matches, so no entry is added and the kind 0 is never compared.
    QTest::newRow("nothing matched") << QStringLiteral("UPDATE Bill SET Paid = 1 WHERE ID > 100") << QList<qint64>{}
                                     << 0;
}

void TestCentralChangeLog::triggersLogEachChange()
{
    QFETCH(QString, sql);
    QFETCH(QList<qint64>, expectIds);
    QFETCH(int, expectKind);

    // The backfill logs the five records first; only entries after those are examined.
    fill(5);
    QVERIFY(CentralChangeLog::install(db()));
    const qsizetype before = entries(db()).size();
    QCOMPARE(before, 5);
    // The rows as they were, for the deleted ones.
    QHash<qint64, QString> callers;
    QSqlQuery q(db());
    QVERIFY(q.exec(QStringLiteral("SELECT ID, Caller FROM Bill")));
    while (q.next())
        callers.insert(q.value(0).toLongLong(), q.value(1).toString());

    QVERIFY(run(db(), sql));
    const QList<Entry> added = entries(db()).mid(before);
    QList<qint64> addedIds;
    for (const Entry &e : added) {
        addedIds.append(e.id);
        QCOMPARE(e.kind, expectKind);
        if (e.kind == Kind::Deleted) {
            const QJsonObject gone = QJsonDocument::fromJson(e.gone.toUtf8()).object();
            QCOMPARE(gone.value(QStringLiteral("Caller")).toString(), callers.value(e.id));
            // 19 characters is the yyyy-MM-dd HH:mm:ss form.
            QCOMPARE(gone.value(QStringLiteral("StartTime")).toString().size(), 19);
            QVERIFY(gone.contains(QStringLiteral("CalledRaw")));
            QVERIFY(gone.contains(QStringLiteral("Total")));
        } else {
            QVERIFY(e.gone.isEmpty());
        }
    }
    // Sorted, because the test does not fix the order in which a multi-row statement logs its
    // rows.
    std::sort(addedIds.begin(), addedIds.end());
    QCOMPARE(addedIds, expectIds);
}

void TestCentralChangeLog::failedChangeLeavesNoEntry()
{
    fill(3);
    QVERIFY(CentralChangeLog::install(db()));
    // The log is written in the transaction of the change: a change rolled back leaves no
    // entry to ship.
    QVERIFY(run(db(), QStringLiteral("BEGIN")));
    QVERIFY(run(db(), QStringLiteral("UPDATE Bill SET Paid = 1")));
    QVERIFY(run(db(), QStringLiteral("DELETE FROM Bill WHERE ID = 1")));
    // Inside the transaction: 3 backfilled, 3 paid marks and 1 deletion.
    QCOMPARE(entries(db()).size(), 3 + 3 + 1);
    QVERIFY(run(db(), QStringLiteral("ROLLBACK")));
    // After the rollback only the backfill remains.
    QCOMPARE(entries(db()).size(), 3);
}

void TestCentralChangeLog::settlementThroughTheWriterIsLogged()
{
    fill(10);
    QVERIFY(CentralChangeLog::install(db()));
    BillWriter writer;
    QVERIFY(writer.start(m_home->paths().billDb(), m_home->paths().switchDb()));
    ChargeFilter f;
    f.limitPeriod = false;
    f.unpaid = true;
    f.paid = true;
    // Caller 8004 comes from record i = 4, which is ID 5. maxId 100 is above every ID, so exactly
    // one record is settled.
    ChargeCondition c = buildChargeCondition(f).with(QStringLiteral("Caller = ?"), {QStringLiteral("8004")});
    c.maxId = 100;
    bool done = false;
    // The job runs through the writer, and the result callback sets done. QTRY_VERIFY runs the
    // event loop until done is true or its timeout passes.
    writer.postJob([c](BillJobContext &ctx) {
        const ChargeWrites::Outcome o = ChargeWrites::settle(ctx.database(), c, ChargeWrites::SettleMode::Delete);
        return o.ok ? BillJobResult::success(o.rows) : BillJobResult::failure(o.error);
    }, nullptr, [&](const BillJobResult &r) {
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.value.toLongLong(), 1);
        done = true;
    });
    QTRY_VERIFY(done);
    writer.stop();
    const QList<Entry> logged = entries(db());
    // 10 backfilled entries plus 1 deletion from settling in Delete mode.
    QCOMPARE(logged.size(), 11);
    QCOMPARE(logged.last().id, 5);
    QCOMPARE(logged.last().kind, int(Kind::Deleted));
}

void TestCentralChangeLog::pauseLeavesArchiveMovesOut()
{
    fill(6);
    QVERIFY(CentralChangeLog::install(db()));
    // The pause and both parts of the deletion share one write transaction.
    QVERIFY(run(db(), QStringLiteral("BEGIN IMMEDIATE")));
    {
        // While pause lives, deletions are not logged, so records 1 and 2 leave Bill without
        // entries.
        CentralChangeLog::Pause pause(db());
        QVERIFY(pause.active());
        QVERIFY(run(db(), QStringLiteral("DELETE FROM Bill WHERE ID IN (1, 2)")));
    }
    // After the pause, in the same transaction, a deletion is a change again.
    QVERIFY(run(db(), QStringLiteral("DELETE FROM Bill WHERE ID = 3")));
    QVERIFY(run(db(), QStringLiteral("COMMIT")));
    const QList<Entry> logged = entries(db());
    // 6 backfilled entries plus the deletion of 3; the paused deletions add nothing.
    QCOMPARE(logged.size(), 7);
    QCOMPARE(logged.last().id, 3);
    QCOMPARE(logged.last().kind, int(Kind::Deleted));
    // CentralPause is empty once the pause is destroyed and the transaction committed.
    QCOMPARE(ids(db(), QStringLiteral("SELECT count(*) FROM CentralPause")), QList<qint64>{0});

    // A pause in a transaction that is rolled back goes with it; nothing stays paused.
    QVERIFY(run(db(), QStringLiteral("BEGIN IMMEDIATE")));
    // Created inside a transaction that is then rolled back. The pause goes with the rollback, so
    // deleting 4 is logged while the object still exists.
    auto pause = std::make_unique<CentralChangeLog::Pause>(db());
    QVERIFY(run(db(), QStringLiteral("ROLLBACK")));
    QVERIFY(run(db(), QStringLiteral("DELETE FROM Bill WHERE ID = 4")));
    // 7 from before plus the deletion of 4.
    QCOMPARE(entries(db()).size(), 8);
    pause.reset();

    // Without a log a pause does nothing and fails nothing.
    QVERIFY(CentralChangeLog::uninstall(db()));
    // With no log installed, active() is false and the deletion still succeeds.
    CentralChangeLog::Pause idle(db());
    QVERIFY(!idle.active());
    QVERIFY(run(db(), QStringLiteral("DELETE FROM Bill WHERE ID = 5")));
}

void TestCentralChangeLog::uninstallKeepsTheInstallation()
{
    fill(4);
    QVERIFY(CentralChangeLog::install(db()));
    const QString installation = CentralChangeLog::installationId(db());
    const QString firstLog = CentralChangeLog::logId(db());
    QVERIFY(CentralChangeLog::uninstall(db()));
    QVERIFY(!CentralChangeLog::isInstalled(db()));
    // No table or trigger whose name starts with CentralChange remains.
    QCOMPARE(ids(db(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE 'CentralChange%'")),
             QList<qint64>{0});
    // Without the log, changes cost nothing and log nothing.
    QVERIFY(run(db(), QStringLiteral("UPDATE Bill SET Paid = 1")));
    QCOMPARE(CentralChangeLog::installationId(db()), installation);

    // Configured again: a new log, with every record held then, and the same installation.
    QVERIFY(CentralChangeLog::install(db()));
    // Same installation id and a new log id. The backfill logs all 4 records again; the earlier
    // Paid update left nothing behind.
    QCOMPARE(CentralChangeLog::installationId(db()), installation);
    QVERIFY(CentralChangeLog::logId(db()) != firstLog);
    QCOMPARE(entries(db()).size(), 4);
}

void TestCentralChangeLog::trimKeepsAnotherLogsEntries()
{
    fill(10);
    QVERIFY(CentralChangeLog::install(db()));
    const QString logId = CentralChangeLog::logId(db());
    // A trim naming another log id removes nothing, since entries belong to the log they were
    // written for.
    QCOMPARE(CentralChangeLog::trim(db(), QStringLiteral("another-log"), 10), 0);
    QCOMPARE(entries(db()).size(), 10);
    // Trimming up to 6 removes Seq 1 to 6 and returns how many it removed, leaving 7 to 10.
    QCOMPARE(CentralChangeLog::trim(db(), logId, 6), 6);
    const QList<Entry> left = entries(db());
    QCOMPARE(left.size(), 4);
    QCOMPARE(left.first().seq, 7);

    // The numbering goes on above the trimmed entries, and the local state says so.
    QVERIFY(run(db(), QStringLiteral("UPDATE Bill SET Paid = 1 WHERE ID = 1")));
    const CentralShipping::LocalState s = CentralShipping::readLocalState(db());
    QCOMPARE(s.minSeq, 7);
    QCOMPARE(s.maxSeq, 11);
    QCOMPARE(s.highWater, 11);
    // Counts the entries above a position: after 6 they are 7 to 11, 5 entries; after 9 only 10
    // and 11; after 0 still 5, since 1 to 6 are gone.
    QCOMPARE(s.waitingAfter(6), 5);
    QCOMPARE(s.waitingAfter(9), 2);
    QCOMPARE(s.waitingAfter(0), 5);
}

void TestCentralChangeLog::batchHasOneRowPerRecordItsLastChangeDeciding()
{
    fill(4);
    QVERIFY(CentralChangeLog::install(db()));                                           // 1-4 stored
    QVERIFY(run(db(), QStringLiteral("UPDATE Bill SET Paid = 1 WHERE ID = 2")));        // 5
    QVERIFY(run(db(), QStringLiteral("UPDATE Bill SET Dest = 'X', TShCls = 0 WHERE ID = 2"))); // 6
    QVERIFY(run(db(), QStringLiteral("DELETE FROM Bill WHERE ID = 3")));                 // 7
    QVERIFY(run(db(), QStringLiteral("UPDATE Bill SET Inf = 'gone' WHERE ID = 4")));     // 8
    // Record 4 went to an archive after its change: nothing of it can be shipped any more.
    QVERIFY(run(db(), QStringLiteral("BEGIN")));
    {
        // Record 4 leaves Bill under a pause, so its deletion is not logged and its last entry
        // stays the change at Seq 8.
        CentralChangeLog::Pause pause(db());
        QVERIFY(run(db(), QStringLiteral("DELETE FROM Bill WHERE ID = 4")));
    }
    QVERIFY(run(db(), QStringLiteral("COMMIT")));

    // Reads after position 0, at most 1000 entries. The returned rows' seq is the local Seq plus
    // 500, as the expected 501, 506 and 507 show.
    const CentralShipping::LocalBatch b = CentralShipping::readLocal(db(), 0, 1000, 500);
    QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
    // All 8 entries are consumed, though they yield only 3 rows.
    QCOMPARE(b.entries, 8);
    QCOMPARE(b.lastSeq, 8);
    // Only record 1 is still a plain insert. Records 2 and 3 became changes, and 4 yields no row
    // because neither Bill nor a Gone entry holds it.
    QCOMPARE(b.inserts.size(), 1);
    QCOMPARE(b.inserts[0].id, 1);
    QCOMPARE(b.inserts[0].seq, 501);
    QCOMPARE(b.changes.size(), 2);
    const CentralShipping::Row &two = b.changes[0];
    QCOMPARE(two.id, 2);
    // Record 2 takes its last entry, Seq 6, with both of its changes applied.
    QCOMPARE(two.seq, 506);
    QVERIFY(two.paid);
    QCOMPARE(two.dest, QStringLiteral("X"));
    QCOMPARE(two.callClass, 0);
    QVERIFY(!two.deleted);
    const CentralShipping::Row &three = b.changes[1];
    QCOMPARE(three.id, 3);
    QCOMPARE(three.seq, 507);
    QVERIFY(three.deleted);
    // A deleted record's fields come from its Gone JSON. They match fillBill's i = 2: caller 8002,
    // a start 74 s after 08:00 and called number 020000002.
    QCOMPARE(three.caller, QStringLiteral("8002"));
    QCOMPARE(three.startTime, QStringLiteral("2024-03-01 08:01:14"));
    QCOMPARE(three.calledRaw, QStringLiteral("020000002"));

    // After a position, only what follows it.
    const CentralShipping::LocalBatch rest = CentralShipping::readLocal(db(), 6, 1000, 0);
    QCOMPARE(rest.entries, 2);
    QCOMPARE(rest.changes.size(), 1);
    QCOMPARE(rest.changes[0].id, 3);
    QVERIFY(rest.inserts.isEmpty());
}

void TestCentralChangeLog::batchStopsAtTheLimit()
{
    // 2500 backfilled records with no gaps, so each one's Seq equals its ID.
    fill(2500);
    QVERIFY(CentralChangeLog::install(db()));
    qint64 after = 0;
    QList<int> sizes;
    // Each read resumes after the previous batch's lastSeq, until a read returns no entries.
    for (;;) {
        const CentralShipping::LocalBatch b = CentralShipping::readLocal(db(), after, 1000, 0);
        if (b.entries == 0)
            break;
        sizes.append(b.entries);
        QCOMPARE(b.inserts.size(), b.entries);
        QCOMPARE(b.inserts.first().id, after + 1);
        after = b.lastSeq;
    }
    // 2500 entries at 1000 per read: 1000, 1000, 500.
    QCOMPARE(sizes, (QList<int>{1000, 1000, 500}));
}

void TestCentralChangeLog::rowsJsonCarriesWhatTheCentralTableCanHold()
{
    // r holds valid values; bad copies it with an unparsable start, an impossible end date and a
    // dest holding control characters and a NUL.
    CentralShipping::Row r;
    r.id = 7;
    r.caller = QStringLiteral("8001");
    r.startTime = QStringLiteral("2024-03-01 08:00:00");
    // An early but valid time, which must pass through unchanged.
    r.endTime = QStringLiteral("1899-12-30 00:00:00");
    r.total = 12.5;
    r.balance = -5.5;
    // An infinite ratio comes out as "0", as checked below.
    r.feeRatio = std::numeric_limits<double>::infinity();
    r.seq = 42;
    CentralShipping::Row bad = r;
    bad.id = 8;
    bad.startTime = QStringLiteral("not a time");
    bad.endTime = QStringLiteral("2024-02-30 10:00:00");
    bad.caller = QStringLiteral("8001");
    bad.dest = QStringLiteral("a\"b\\c\td") + QChar(0) + QStringLiteral("\x01北京");
    // Both rows together must still make one valid JSON array.
    const QByteArray json = CentralShipping::rowsJson({r, bad});
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    QVERIFY2(parseError.error == QJsonParseError::NoError, qPrintable(parseError.errorString()));
    QVERIFY(doc.isArray());
    // The server refuses a NUL in text: it is left out, every other character kept.
    QVERIFY(!json.contains("\\u0000"));
    QCOMPARE(doc.array().at(1).toObject().value(QStringLiteral("dest")).toString(),
             QStringLiteral("a\"b\\c\td\x01北京"));
    // An impossible date such as the 30th of February becomes JSON null.
    QVERIFY(doc.array().at(1).toObject().value(QStringLiteral("endtime")).isNull());
    const QJsonObject a = doc.array().at(0).toObject();
    const QJsonObject b = doc.array().at(1).toObject();
    QCOMPARE(a.value(QStringLiteral("id")).toInt(), 7);
    // Money values are strings with two decimals, so 12.5 becomes "12.50" and -5.5 becomes
    // "-5.50".
    QCOMPARE(a.value(QStringLiteral("total")).toString(), QStringLiteral("12.50"));
    QCOMPARE(a.value(QStringLiteral("balance")).toString(), QStringLiteral("-5.50"));
    QCOMPARE(a.value(QStringLiteral("feeratio")).toString(), QStringLiteral("0"));
    QCOMPARE(a.value(QStringLiteral("starttime")).toString(), r.startTime);
    QCOMPARE(a.value(QStringLiteral("endtime")).toString(), r.endTime);
    QCOMPARE(a.value(QStringLiteral("change_seq")).toInt(), 42);
    // An unparsable time is null as well, while the row's other fields still come out.
    QVERIFY(b.value(QStringLiteral("starttime")).isNull());
    QCOMPARE(b.value(QStringLiteral("caller")).toString(), QStringLiteral("8001"));
}

QTEST_GUILESS_MAIN(TestCentralChangeLog)
#include "tst_central_changelog.moc"
