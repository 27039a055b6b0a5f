// Restore of a backup into a program folder: what it refuses (and then leaves untouched),
// what it moves aside, and the call-record IDs it carries over.

#include "StoreRig.h"
#include "TestHome.h"

#include "BillFiller.h"
#include "billing/BillArchives.h"
#include "store/BackupRun.h"
#include "store/StoreCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTest>

using namespace StoreRig;

namespace {

// The names of all files in Data/, hidden ones included, sorted by name, so that two lists compare
// equal only if nothing was added, removed or renamed.
QStringList dataFiles(const TestHome &home)
{
    return QDir(home.paths().dataDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The lock in the program folder itself: restore takes it, and a test that holds it plays a
// running program.
QString lockOf(const TestHome &home)
{
    return home.path() + QStringLiteral("/kelvan.lock");
}

// A fixed clock for the restore, so the name of a moved-aside file is known in advance: 2026-05-04
// 03:02:01 gives the suffix 20260504-030201.
const QDateTime Now(QDate(2026, 5, 4), QTime(3, 2, 1));

} // namespace

class TestStoreRestore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refusedAndUntouched_data();
    void refusedAndUntouched();
    void switchDbRestored();
    void idsCarriedOver_data();
    void idsCarriedOver();
};

// Each row gives the situation to set up and a piece of text the refusal message must contain.
void TestStoreRestore::refusedAndUntouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("the program runs on the folder") << QStringLiteral("locked") << QStringLiteral("runs on");
    QTest::newRow("the program runs, its lock in Data/") << QStringLiteral("locked in Data") << QStringLiteral("runs on");
    QTest::newRow("not a database") << QStringLiteral("garbage") << QStringLiteral("is not a backup");
    QTest::newRow("a backup with damaged pages") << QStringLiteral("damaged") << QStringLiteral("failed its check");
    QTest::newRow("no such file") << QStringLiteral("missing") << QStringLiteral("no file");
}

// Sets up one situation, snapshots the Data/ listing and the Bill row count, runs the restore, and
// expects a refusal whose message contains the reason while both snapshots stay unchanged.
void TestStoreRestore::refusedAndUntouched()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TestHome home;
    QVERIFY(home.openStores());
    home.closeStores();
    QString error;
    // 3000 records, so the row count compared after the refusal is not trivially zero.
    QVERIFY(BillFiller::fill(home.paths().billDb(),
                             {QDateTime(QDate(2024, 1, 1), QTime()), QDateTime(QDate(2024, 2, 1), QTime()), 3000}, &error));
    QTemporaryDir copies;
    const BackupRun::Outcome backup = BackupRun::run(home.paths(), copies.path());
    QVERIFY2(backup.ok, qPrintable(backup.error));
    // The first backup file is the Bill.db copy, the one the other cases damage or replace.
    QString file = backup.files.first();
    // A copy that cannot write its folder keeps the lock file of the same name in Data/.
    QLockFile running(kind == QLatin1String("locked in Data") ? home.paths().dataDir() + QStringLiteral("/kelvan.lock")
                                                              : lockOf(home));
    // Only the locked cases take the lock; running stays alive, and so keeps it, until the test
    // ends, after the restore call.
    if (kind.startsWith(QLatin1String("locked"))) {
        QVERIFY(running.tryLock(0));
    } else if (kind == QLatin1String("garbage")) {
        // 4096 bytes of one repeated letter, a file that is not a database at all.
        file = copies.filePath(QStringLiteral("notes.db"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'n'));
    } else if (kind == QLatin1String("damaged")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // 16 KiB from the middle on is overwritten, so the start of the file stays as written
        // while pages inside are broken.
        f.seek(f.size() / 2);
        f.write(QByteArray(16 * 1024, '\x33'));
    } else {
        // A path inside the copies folder that is never created.
        file = copies.filePath(QStringLiteral("Bill-none.db"));
    }
    // Taken after all the set-up, so the comparisons below see only what the restore did.
    const QStringList before = dataFiles(home);
    const qint64 rows = scalar(home.paths().billDb(), QStringLiteral("SELECT count(*) FROM Bill"));

    const RestoreResult r = restoreDatabase(home.paths(), file, lockOf(home), Now);
    QCOMPARE(r.status, int(StoreExit::Refused));
    QVERIFY2(r.error.contains(reason), qPrintable(r.error));
    QCOMPARE(dataFiles(home), before);
    QCOMPARE(scalar(home.paths().billDb(), QStringLiteral("SELECT count(*) FROM Bill")), rows);
}

// Backs up, changes Switch.db, restores its backup, and checks that the change is gone, the old
// file is kept aside under a name built from Now, and the lock is free again.
void TestStoreRestore::switchDbRestored()
{
    TestHome home;
    QVERIFY(home.openStores());
    home.closeStores();
    QTemporaryDir copies;
    const BackupRun::Outcome backup = BackupRun::run(home.paths(), copies.path());
    QVERIFY(backup.ok);
    // An operator added after the backup.
    QVERIFY(execOn(home.paths().switchDb(), QStringLiteral("UPDATE UserRight SET U9 = 'later' WHERE UserKey = 2")));
    const QString before = QStringLiteral("SELECT count(*) FROM UserRight WHERE U9 = 'later'");
    QCOMPARE(scalar(home.paths().switchDb(), before), qint64(1));

    // The second backup file is the Switch.db copy, as the restored path checked below shows.
    const RestoreResult r = restoreDatabase(home.paths(), backup.files.at(1), lockOf(home), Now);
    QCOMPARE(r.status, int(StoreExit::Ok));
    QCOMPARE(r.restored, home.paths().switchDb());
    // Only a Bill.db restore carries an ID over; any other database reports -1.
    QCOMPARE(r.carriedId, qint64(-1));
    QCOMPARE(scalar(home.paths().switchDb(), before), qint64(0));
    const QString aside = home.paths().dataDir() + QStringLiteral("/Switch-replaced-20260504-030201.db");
    QCOMPARE(r.movedAside.first(), aside);
    QCOMPARE(scalar(aside, before), qint64(1));
    // The lock was the restore's only for its length.
    QLockFile after(lockOf(home));
    // tryLock(0) succeeds only if the restore released the lock when it finished.
    QVERIFY(after.tryLock(0));
}

// 1000 records in the backup, then 2000 more with IDs 1001 to 3000; the carried ID is the highest
// ID the folder had ever given out.
void TestStoreRestore::idsCarriedOver_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<qint64>("carried");
    // 3000 records in the folder's Bill.db; the backup was made after 1000 of them.
    QTest::newRow("records after the backup") << QStringLiteral("later") << qint64(3000);
    QTest::newRow("records deleted by settlement (the counter remembers)") << QStringLiteral("deleted") << qint64(3000);
    QTest::newRow("Bill.db lost, its archive kept") << QStringLiteral("lost") << qint64(2000);
    QTest::newRow("a backup of an empty Bill.db") << QStringLiteral("empty") << qint64(3000);
}

void TestStoreRestore::idsCarriedOver()
{
    QFETCH(QString, situation);
    QFETCH(qint64, carried);
    TestHome home;
    QVERIFY(home.openStores());
    home.closeStores();
    const QString bill = home.paths().billDb();
    QTemporaryDir copies;
    QString error;
    if (situation != QLatin1String("empty"))
        QVERIFY(BillFiller::fill(bill, {QDateTime(QDate(2022, 1, 1), QTime()), QDateTime(QDate(2022, 2, 1), QTime()), 1000}, &error));
    const BackupRun::Outcome backup = BackupRun::run(home.paths(), copies.path());
    QVERIFY(backup.ok);
    QVERIFY(BillFiller::fill(bill, {QDateTime(QDate(2022, 2, 1), QTime()), QDateTime(QDate(2022, 3, 1), QTime()),
                                    situation == QLatin1String("empty") ? 3000 : 2000, 100, 200, 1000}, &error));
    if (situation == QLatin1String("deleted")) {
        // max(ID) drops to 2500, but SQLite's sequence counter stays at 3000, and 3000 is what
        // must carry over.
        QVERIFY(execOn(bill, QStringLiteral("DELETE FROM Bill WHERE ID > 2500")));
    } else if (situation == QLatin1String("lost")) {
        // An archive holds records up to 2000; Bill.db and its log are gone.
        QVERIFY(QDir().mkpath(BillArchives::folder(home.paths().dataDir())));
        // A full copy of the 3000-record Bill.db, cut to IDs up to 2000 with its counter set to
        // match, so 2000 is the highest ID left anywhere in the folder.
        const QString archive = BillArchives::filePath(home.paths().dataDir(), 2022);
        QVERIFY(QFile::copy(bill, archive));
        QVERIFY(execOn(archive, QStringLiteral("DELETE FROM Bill WHERE ID > 2000")));
        QVERIFY(execOn(archive, QStringLiteral("UPDATE sqlite_sequence SET seq = 2000")));
        // The database and its WAL and shared-memory files all go, so only the archive still knows
        // any IDs.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(bill + QLatin1String(suffix));
    }

    const RestoreResult r = restoreDatabase(home.paths(), backup.files.first(), lockOf(home), Now);
    QVERIFY2(r.status == StoreExit::Ok, qPrintable(r.error));
    QCOMPARE(r.carriedId, carried);
    // With Bill.db gone there is nothing to move aside; every other case keeps the replaced file.
    QCOMPARE(r.movedAside.isEmpty(), situation == QLatin1String("lost"));
    QCOMPARE(scalar(bill, QStringLiteral("SELECT count(*) FROM Bill")), situation == QLatin1String("empty") ? 0 : 1000);
    // The next record gets the next ID above them.
    QVERIFY(execOn(bill, QStringLiteral("INSERT INTO Bill (StartTime, EndTime) VALUES ('2026-05-04 03:00:00', '')")));
    // For example, carried 3000 means the insert gets ID 3001.
    QCOMPARE(scalar(bill, QStringLiteral("SELECT max(ID) FROM Bill")), carried + 1);
}

QTEST_GUILESS_MAIN(TestStoreRestore)
#include "tst_store_restore.moc"
