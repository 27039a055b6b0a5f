// The data's keeping against viva-sim: a backup taken in the middle of a burst of call
// records, and a restore of Bill.db after the program was killed, with the IDs that follow.

#include "E2eRig.h"

#include "app/AppCore.h"
#include "store/BackupFiles.h"
#include "store/StoreService.h"
#include "store/SnapshotCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <unistd.h>

class TestE2eStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void backupDuringBurst();
    void restoreRoundTrip();
};

void TestE2eStore::backupDuringBurst()
{
    constexpr int Burst = 2000;
    SimInProcess sim({}, 41);
    const QStringList records = sim.distinctRecords(Burst);
    sim.exchange().addRecords(records);
    QSignalSpy done(&sim.exchange(), &vivasim::SimExchange::trackedRecordsDone);
    QVERIFY(sim.start());
    ProgramFolder folder;
    folder.useTcp(sim.port());
    const auto program = startProgram(folder);
    QVERIFY(program);
    AppCore &core = *program;
    BackupService &backups = core.store().backups();
    QSignalSpy finished(&backups, &BackupService::backupFinished);

    // The backup starts once a part of the burst is in, while the rest keeps coming.
    QTRY_VERIFY_WITH_TIMEOUT(sim.exchange().outbox().trackedOutstanding() < Burst - 200, 60000);
    const int outstandingAtStart = sim.exchange().outbox().trackedOutstanding();
    QVERIFY2(outstandingAtStart > 0, "the burst ended before the backup");
    QVERIFY(backups.backupNow());
    QVERIFY(finished.wait(120000));
    QVERIFY(done.wait(120000)); // every record acknowledged

    const BackupRun::Outcome backup = backups.lastOutcome();
    QVERIFY2(backup.ok, qPrintable(backup.error));
    QCOMPARE(backup.files.size(), 2);
    const SnapshotCopy::Check check = SnapshotCopy::verify(backup.files.first(), QStringLiteral("Bill"), backup.billRows);
    QVERIFY2(check.ok, qPrintable(check.error));
    QVERIFY(backup.billRows >= Burst - outstandingAtStart && backup.billRows <= Burst);
    // The copy holds whole records: each Bill row with its raw text.
    DbPeek copy(backup.files.first());
    QCOMPARE(copy.count(QStringLiteral("SELECT count(*) FROM OrginBill")), backup.billRows);
    QCOMPARE(copy.count(QStringLiteral("SELECT count(*) FROM LastBill")), backup.billRows);

    // Every record stored once.
    DbPeek bill(folder.path() + QStringLiteral("/Data/Bill.db"));
    QCOMPARE(bill.count(QStringLiteral("SELECT count(*) FROM Bill")), qint64(Burst));
    QCOMPARE(bill.count(QStringLiteral("SELECT count(*) FROM BadBill")), qint64(0));
    const QStringList stored = bill.column(QStringLiteral("SELECT CsBill FROM LastBill"));
    QCOMPARE(QSet<QString>(stored.begin(), stored.end()), QSet<QString>(records.begin(), records.end()));
    QCOMPARE(stored.size(), Burst);
    QVERIFY(!core.notices().has(QStringLiteral("backup")));
    QVERIFY(core.notices().notice(QStringLiteral("backup-last"))->text.startsWith(QStringLiteral("上次备份 ")));
}

void TestE2eStore::restoreRoundTrip()
{
    SimInProcess sim({}, 43);
    const QStringList first = sim.distinctRecords(300);
    sim.exchange().addRecords(first.mid(0, 200));
    QSignalSpy done(&sim.exchange(), &vivasim::SimExchange::trackedRecordsDone);
    QVERIFY(sim.start());
    ProgramFolder folder;
    folder.useTcp(sim.port());
    const QString data = folder.path() + QStringLiteral("/Data");
    const QString billDb = data + QStringLiteral("/Bill.db");
    const QStringList args = {QStringLiteral("--headless"), QStringLiteral("--home"), folder.path()};

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(kelvanBinary(), args);
    QVERIFY(program.waitForStarted());
    QVERIFY(done.wait(60000));

    // A backup beside the running program.
    QTemporaryDir backups;
    QProcess backup;
    backup.start(kelvanBinary(), {QStringLiteral("--home"), folder.path(), QStringLiteral("--backup"), backups.path()});
    QVERIFY(backup.waitForFinished(60000));
    QCOMPARE(backup.exitCode(), 0);
    const QString billCopy = QString::fromUtf8(backup.readAllStandardOutput()).split(QLatin1Char('\n')).first();
    QVERIFY(QFileInfo(billCopy).fileName().startsWith(QLatin1String("Bill-")));

    // More records after the backup.
    const int doneBefore = int(done.size());
    sim.exchange().addRecords(first.mid(200, 100));
    QTRY_VERIFY_WITH_TIMEOUT(done.size() > doneBefore, 60000);
    qint64 highest = 0;
    {
        DbPeek bill(billDb);
        QCOMPARE(bill.count(QStringLiteral("SELECT count(*) FROM Bill")), qint64(300));
        highest = bill.count(QStringLiteral("SELECT max(ID) FROM Bill"));
    }

    // Refused while the program runs: nothing moved.
    QProcess refused;
    refused.start(kelvanBinary(), {QStringLiteral("--home"), folder.path(), QStringLiteral("--restore"), billCopy});
    QVERIFY(refused.waitForFinished(60000));
    QCOMPARE(refused.exitCode(), 3);
    QVERIFY(QString::fromUtf8(refused.readAllStandardError()).contains(QLatin1String("runs on")));
    QCOMPARE(QDir(data).entryList({QStringLiteral("*replaced*")}, QDir::Files), QStringList());

    // Killed: Bill.db's log stays with the last records in it.
    QCOMPARE(program.state(), QProcess::Running);
    QVERIFY(program.processId() > 0); // kill(0) would be this whole process group
    ::kill(pid_t(program.processId()), SIGKILL);
    QVERIFY(program.waitForFinished(10000));
    QVERIFY(QFileInfo(billDb + QStringLiteral("-wal")).size() > 0);

    QProcess restore;
    restore.start(kelvanBinary(), {QStringLiteral("--home"), folder.path(), QStringLiteral("--restore"), billCopy});
    QVERIFY(restore.waitForFinished(60000));
    const QString said = QString::fromUtf8(restore.readAllStandardOutput());
    QVERIFY2(restore.exitCode() == 0, restore.readAllStandardError().constData());
    QVERIFY2(said.contains(QStringLiteral("next call record ID above %1").arg(highest)), qPrintable(said));

    // The old database aside, with its log: it still holds all 300 records.
    const QStringList aside = QDir(data).entryList({QStringLiteral("Bill-replaced-*")}, QDir::Files);
    QCOMPARE(aside.size(), 3);
    QVERIFY(aside.filter(QStringLiteral(".db-wal")).size() == 1);
    QVERIFY(aside.filter(QStringLiteral(".db-shm")).size() == 1);
    QVERIFY(!QFileInfo::exists(billDb + QStringLiteral("-wal")));
    QVERIFY(!QFileInfo::exists(billDb + QStringLiteral("-shm")));
    const QString asideDb = data + QLatin1Char('/') + aside.filter(QRegularExpression(QStringLiteral("\\.db$"))).first();
    {
        DbPeek old(asideDb);
        QCOMPARE(old.count(QStringLiteral("SELECT count(*) FROM Bill")), qint64(300));
    }
    // The restored one has the 200 records of the backup, not the 100 after it.
    {
        DbPeek restored(billDb);
        QCOMPARE(restored.count(QStringLiteral("SELECT count(*) FROM Bill")), qint64(200));
        const QStringList texts = restored.column(QStringLiteral("SELECT CsBill FROM LastBill"));
        for (const QString &r : first.mid(200, 100))
            QVERIFY(!texts.contains(r));
    }

    // The program again: the next record gets an ID above every ID the old database gave.
    const QStringList later = sim.distinctRecords(310).mid(300);
    sim.exchange().addRecords(later);
    const int doneBeforeLater = int(done.size());
    QProcess again;
    again.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    again.start(kelvanBinary(), args);
    QVERIFY(again.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(done.size() > doneBeforeLater, 60000);
    again.terminate();
    QVERIFY(again.waitForFinished(30000));
    DbPeek restored(billDb);
    QCOMPARE(restored.count(QStringLiteral("SELECT count(*) FROM Bill")), qint64(210));
    QCOMPARE(restored.count(QStringLiteral("SELECT min(ID) FROM Bill WHERE ID > 200")), highest + 1);
    QVERIFY(restored.count(QStringLiteral("SELECT count(*) FROM Bill WHERE ID > 200 AND ID <= ") + QString::number(highest))
            == 0);
}

QTEST_GUILESS_MAIN(TestE2eStore)
#include "tst_e2e_store.moc"
