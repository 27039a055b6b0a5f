// Backups: the checked snapshot of each database, the names a backup folder holds, which
// copies are kept, the command line beside a running program, a backup that runs out of
// space or is killed, and what the service shows of it all.

#include "StoreRig.h"
#include "TestHome.h"

#include "BillFiller.h"
#include "billing/BillWriter.h"
#include "core/NoticeBoard.h"
#include "store/BackupFiles.h"
#include "store/BackupRun.h"
#include "store/BackupService.h"
#include "store/BackupSettings.h"
#include "store/SnapshotCopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTest>

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace StoreRig;

namespace {

// Names only of the files BackupFiles::list recognises as backups. Other files in the folder are
// not counted.
QStringList backupNames(const QString &folder)
{
    QStringList out;
    for (const BackupFiles::Entry &e : BackupFiles::list(folder))
        out.append(e.fileName);
    return out;
}

// Files whose names begin with a dot. Temporary copies such as ".Bill-copy.db.part" and their
// journals are named this way, so an empty list means nothing is left half-done.
QStringList hiddenFiles(const QString &folder)
{
    return QDir(folder).entryList(QStringList{QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
}

// Permission bits only. If stat fails, the zeroed struct yields 0.
mode_t modeOf(const QString &file)
{
    struct stat st{};
    ::stat(QFile::encodeName(file).constData(), &st);
    return st.st_mode & 0777;
}

// The journal-mode bytes of an SQLite header: 1 for a plain file, 2 for WAL.
int headerVersion(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Byte 18 of the 100-byte SQLite header is the write version. A file too short to hold it, or
    // one that won't open, gives -1.
    const QByteArray head = f.read(20);
    return head.size() == 20 ? int(head.at(18)) : -1;
}

QDateTime at(const char *text)
{
    // Invalid when the text does not match "yyyy-MM-dd HH:mm".
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

class TestStoreBackup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pairOfCheckedCopies();
    void copyInStepsWhileTheWriterCommits();
    void failedCopyLeavesNoBackupName_data();
    void failedCopyLeavesNoBackupName();
    void folderInsideDataRefused_data();
    void folderInsideDataRefused();
    void retention_data();
    void retention();
    void staleTemporariesOnly();
    void commandLineBesideRunningProgram();
    void runsOutOfSpaceWhileIntakeGoesOn();
    void killedDuringBackup_data();
    void killedDuringBackup();
    void serviceNoticesAndStderr();
    void serviceSchedule();

private:
    // A Bill.db of 150,000 records, large enough that a backup takes a while, filled once.
    QTemporaryDir m_large;
    // Path of the 150,000-record Bill.db in m_large, kept for the whole case. Tests that need a
    // slow backup copy this file instead of filling again.
    QString m_largeBill;
};

// Filled in a throwaway home, with its stores closed first, then copied to m_large. The home
// itself goes when this function returns.
void TestStoreBackup::initTestCase()
{
    TestHome home;
    QVERIFY(home.openStores());
    home.closeStores();
    QString error;
    QVERIFY2(BillFiller::fill(home.paths().billDb(),
                              {QDateTime(QDate(2023, 1, 1), QTime()), QDateTime(QDate(2024, 1, 1), QTime()), 150000}, &error),
             qPrintable(error));
    m_largeBill = m_large.filePath(QStringLiteral("Bill.db"));
    QVERIFY(QFile::copy(home.paths().billDb(), m_largeBill));
}

// With a fixed time, the names below come out as 06:30:00, so the file names can be checked
// exactly.
void TestStoreBackup::pairOfCheckedCopies()
{
    TestHome home;
    QVERIFY(home.openStores());
    BillFiller::Spec spec;
    spec.from = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    spec.to = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    spec.count = 3000;
    QString error;
    QVERIFY2(BillFiller::fill(home.paths().billDb(), spec, &error), qPrintable(error));

    QTemporaryDir target;
    // The folder does not exist yet. The run creates it and gives it mode 0700.
    const QString folder = target.path() + QStringLiteral("/copies"); // made by the backup
    const BackupRun::Outcome o = BackupRun::run(home.paths(), folder, 0, at("2025-03-01 06:30"));
    QVERIFY2(o.ok, qPrintable(o.error));
    QCOMPARE(o.billRows, qint64(3000));
    QCOMPARE(backupNames(folder), (QStringList{QStringLiteral("Bill-20250301-063000.db"),
                                                QStringLiteral("Switch-20250301-063000.db")}));
    // One Bill and one Switch file, and no hidden leftovers: temporary and journal are gone after
    // a good run.
    QCOMPARE(o.files.size(), 2);
    QCOMPARE(hiddenFiles(folder), QStringList()); // no temporary copy, no journal
    QCOMPARE(int(modeOf(folder)), 0700);
    for (const QString &f : o.files) {
        QCOMPARE(int(modeOf(f)), 0600);
        // Write version 1 means the copy is not in WAL mode, so it is complete without a -wal file
        // beside it.
        QCOMPARE(headerVersion(f), 1); // one plain file, no log needed beside it
        const SnapshotCopy::Check check = SnapshotCopy::verify(f, QString());
        QVERIFY2(check.ok, qPrintable(check.error));
    }
    QCOMPARE(scalar(o.files.at(0), QStringLiteral("SELECT count(*) FROM Bill")), qint64(3000));
    QCOMPARE(scalar(o.files.at(0), QStringLiteral("SELECT count(*) FROM OrginBill")), qint64(3000));
    // The Switch copy has exactly the source's UserRight rows.
    QCOMPARE(scalar(o.files.at(1), QStringLiteral("SELECT count(*) FROM UserRight")),
             scalar(home.paths().switchDb(), QStringLiteral("SELECT count(*) FROM UserRight")));
    QCOMPARE(BackupFiles::newestComplete(folder), at("2025-03-01 06:30"));

    // A second backup in the same second takes the next second's name.
    const BackupRun::Outcome again = BackupRun::run(home.paths(), folder, 0, at("2025-03-01 06:30"));
    QVERIFY2(again.ok, qPrintable(again.error));
    QCOMPARE(again.when, at("2025-03-01 06:30").addSecs(1));
}

// A database of several copy steps copied while another connection commits all the time:
// the copy ends (no step starts it again), it is the snapshot of its start, and the
// commits made meanwhile are in the source only.
void TestStoreBackup::copyInStepsWhileTheWriterCommits()
{
    TestHome home;
    QVERIFY(home.openStores());
    BillFiller::Spec spec;
    spec.from = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    spec.to = QDateTime(QDate(2024, 6, 1), QTime(0, 0));
    spec.count = 40000;
    QString error;
    QVERIFY2(BillFiller::fill(home.paths().billDb(), spec, &error), qPrintable(error));
    // Over 12 MiB, so the copy takes three steps or more.
    QVERIFY(QFileInfo(home.paths().billDb()).size() > 12 * 1024 * 1024); // three steps or more

    QTemporaryDir target;
    std::atomic<bool> done{false};
    SnapshotCopy::Result result;
    // The copy runs on its own thread, writing to a hidden part file and naming it when done.
    // `done` tells the committing loop below when to stop.
    QThread *copier = QThread::create([&] {
        result = SnapshotCopy::copy(home.paths().billDb(), target.path(), QStringLiteral("Bill-copy.db"),
                                    QStringLiteral(".Bill-copy.db.part"), QStringLiteral("Bill"));
        done = true;
    });
    int commits = 0;
    int commitsDuring = 0;
    QVERIFY(withDb(home.paths().billDb(), [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        // WAL mode is set before the copier starts, so this connection can go on committing while
        // the copy reads.
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode = WAL")));
        copier->start();
        QElapsedTimer clock;
        clock.start();
        // Commits one row at a time until the copy returns. The 120 s cap ends the loop if it
        // never does, and then `done` false fails the check below.
        while (!done && clock.elapsed() < 120000) {
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO BadBill (CsDate, CsBill) VALUES (?, ?)")));
            q.addBindValue(QStringLiteral("2024-06-01 00:00:00"));
            q.addBindValue(QStringLiteral("commit %1").arg(commits));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            ++commits;
            if (!done)
                ++commitsDuring;
        }
    }));
    QVERIFY(copier->wait(120000));
    delete copier;
    QVERIFY2(done, "the copy did not end while the writer committed");
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(commitsDuring > 0);
    // The copy holds the 40000 Bill rows there were when it started.
    QCOMPARE(result.rows, qint64(40000));
    const qint64 copied = scalar(result.file, QStringLiteral("SELECT count(*) FROM BadBill"));
    // The copy has fewer BadBill rows than the source: commits after its start are not in it.
    QVERIFY(copied >= 0 && copied < scalar(home.paths().billDb(), QStringLiteral("SELECT count(*) FROM BadBill")));
    QVERIFY(SnapshotCopy::verify(result.file, QStringLiteral("Bill"), 40000).ok);
}

void TestStoreBackup::failedCopyLeavesNoBackupName_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");
    // `reason` is the start expected of the error text, naming which database failed.
    QTest::newRow("Bill.db is not a database") << QStringLiteral("bill-garbage") << QStringLiteral("Bill.db");
    QTest::newRow("Bill.db has pages damaged") << QStringLiteral("bill-pages") << QStringLiteral("Bill.db");
    QTest::newRow("Switch.db missing (Bill copied first)") << QStringLiteral("switch-missing")
                                                           << QStringLiteral("Switch.db");
}

void TestStoreBackup::failedCopyLeavesNoBackupName()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    TestHome home;
    QVERIFY(home.openStores());
    QString error;
    BillFiller::Spec spec{QDateTime(QDate(2024, 1, 1), QTime()), QDateTime(QDate(2024, 2, 1), QTime()), 2000};
    QVERIFY2(BillFiller::fill(home.paths().billDb(), spec, &error), qPrintable(error));
    home.closeStores();
    const QString bill = home.paths().billDb();
    if (damage == QLatin1String("bill-garbage")) {
        QFile f(bill);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 8 KiB of 'x' over the whole file: no SQLite header left.
        f.write(QByteArray(8192, 'x'));
    } else if (damage == QLatin1String("bill-pages")) {
        // Pages in the middle overwritten: the header still says SQLite.
        QFile f(bill);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 64 * 1024);
        // 16 KiB overwritten from the middle of a file over 64 KiB, so the first pages and header
        // stay readable.
        f.seek(f.size() / 2);
        f.write(QByteArray(16 * 1024, '\x5a'));
    } else {
        // Bill.db is copied before Switch.db here, so this case also checks that the finished Bill
        // copy is not left under a backup name.
        QVERIFY(QFile::remove(home.paths().switchDb()));
    }

    QTemporaryDir target;
    const BackupRun::Outcome o = BackupRun::run(home.paths(), target.path());
    QVERIFY(!o.ok);
    QVERIFY2(o.error.startsWith(reason), qPrintable(o.error));
    // No backup name and no hidden temporary left after any of the failures.
    QCOMPARE(backupNames(target.path()), QStringList());
    QCOMPARE(hiddenFiles(target.path()), QStringList());
}

void TestStoreBackup::folderInsideDataRefused_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("refused");
    QTest::newRow("Data itself") << QStringLiteral("Data") << true;
    // Below Data and not yet existing: the check must work on a path that does not exist.
    QTest::newRow("below Data, not made yet") << QStringLiteral("Data/backup/new") << true;
    // Goes up and back into Data; it must be caught once the path is resolved.
    QTest::newRow("Data by a detour") << QStringLiteral("backup/../Data/./x") << true;
    // "link" is made below as a symbolic link to Data, so this path lies inside it.
    QTest::newRow("a link into Data") << QStringLiteral("link/inner") << true;
    QTest::newRow("the default, beside Data") << QStringLiteral("backup") << false;
    // Shares the text "Data" as a prefix but is a sibling folder, so it must not be refused.
    QTest::newRow("a name that starts like Data") << QStringLiteral("Data2") << false;
}

void TestStoreBackup::folderInsideDataRefused()
{
    QFETCH(QString, relative);
    QFETCH(bool, refused);
    TestHome home;
    QVERIFY(home.openStores());
    QVERIFY(QFile::link(home.paths().dataDir(), home.path() + QStringLiteral("/link")));
    const QString folder = home.path() + QLatin1Char('/') + relative;
    // A non-empty problem text means refused, and the run itself must agree with it.
    QCOMPARE(!backupFolderProblem(home.paths(), folder).isEmpty(), refused);
    const BackupRun::Outcome o = BackupRun::run(home.paths(), folder);
    QCOMPARE(o.ok, !refused);
    if (refused)
        QCOMPARE(BackupFiles::list(home.paths().dataDir()).size(), qsizetype(0));
    // The default folder is "backup" in the home, beside Data.
    QCOMPARE(BackupSettings::defaultFolder(home.paths()), home.path() + QStringLiteral("/backup"));
}

void TestStoreBackup::retention_data()
{
    QTest::addColumn<QStringList>("generations");
    QTest::addColumn<int>("keep");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QStringList>("dropped");

    // Every six hours for a week: the newest 14 stay, the month's first stays too.
    QStringList week;
    // 28 copies six hours apart, from 03-01 00:00 to 03-07 18:00. Indexes 14 to 27 are the newest
    // 14, and index 0 is March's first, so indexes 1 to 13 go.
    for (int i = 0; i < 28; ++i)
        week.append(QDateTime(QDate(2025, 3, 1), QTime(0, 0)).addSecs(qint64(i) * 6 * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    QStringList weekDropped = week.mid(1, 13);
    QTest::newRow("newest 14 and the month's first") << week << 14 << QStringLiteral("2025-03-08 00:00") << weekDropped;

    // A monthly copy stays for a year: this month and the eleven before.
    QStringList monthly;
    // Monthly from 2024-01 to 2025-03, fifteen copies. At 2025-03-20 the year kept is 2024-04 to
    // 2025-03, so the first three months go.
    for (int m = 0; m < 15; ++m)
        monthly.append(QDate(2024, 1, 1).addMonths(m).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 03:00"));
    QTest::newRow("a year of monthly copies") << monthly << 1 << QStringLiteral("2025-03-20 00:00")
                                              << monthly.mid(0, 3);
    // Only the first copy of a month is the month's.
    QTest::newRow("the month's first, not its last")
        << QStringList{"2025-02-03 00:00", "2025-02-20 00:00", "2025-03-02 00:00", "2025-03-05 00:00"} << 1
        << QStringLiteral("2025-03-05 12:00") << QStringList{"2025-02-20 00:00"};
    // Two copies with 14 to keep: none dropped, even ten months later.
    QTest::newRow("fewer than kept: none dropped")
        << QStringList{"2025-01-01 00:00", "2025-03-01 00:00"} << 14 << QStringLiteral("2026-01-01 00:00") << QStringList();
}

void TestStoreBackup::retention()
{
    QFETCH(QStringList, generations);
    QFETCH(int, keep);
    QFETCH(QString, now);
    QFETCH(QStringList, dropped);
    const auto times = [](const QStringList &texts) {
        QList<QDateTime> out;
        for (const QString &t : texts)
            out.append(QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm")));
        return out;
    };
    // The dropped times are compared as a list, so their order counts too.
    QCOMPARE(BackupFiles::toPrune(times(generations), keep, times({now}).first()), times(dropped));

    // The folder: pruning deletes both files of each dropped generation and nothing else.
    QTemporaryDir dir;
    // Two empty files per generation, under the names BackupFiles gives, plus a Bill-named file
    // that is not a backup.
    for (const QDateTime &g : times(generations)) {
        for (auto kind : {BackupFiles::Kind::Bill, BackupFiles::Kind::Switch}) {
            QFile f(dir.filePath(BackupFiles::fileName(kind, g)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    QFile other(dir.filePath(QStringLiteral("Bill-notes.db")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    // Pruning returns nothing here, leaves both files of every other generation, and leaves the
    // unrelated file alone.
    QVERIFY(BackupFiles::prune(dir.path(), times(dropped)).isEmpty());
    QCOMPARE(BackupFiles::generations(dir.path()).size(), generations.size() - dropped.size());
    QCOMPARE(BackupFiles::list(dir.path()).size(), 2 * (generations.size() - dropped.size()));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("Bill-notes.db"))));
}

void TestStoreBackup::staleTemporariesOnly()
{
    QTemporaryDir dir;
    const QDateTime when = at("2025-03-01 06:30");
    const qint64 dead = 999999; // above the highest process number of this system
    // Sending signal 0 fails, so no process with that number is running.
    QVERIFY(::kill(pid_t(dead), 0) != 0);
    // A temporary's name carries the number of the process writing it. Only those whose process is
    // gone, and their journals, count as stale.
    const QStringList names{
        BackupFiles::tempName(BackupFiles::Kind::Bill, when, dead),                              // removed
        BackupFiles::tempName(BackupFiles::Kind::Switch, when, dead) + QStringLiteral("-journal"), // removed
        BackupFiles::tempName(BackupFiles::Kind::Bill, when, QCoreApplication::applicationPid()),  // running: kept
        BackupFiles::fileName(BackupFiles::Kind::Bill, when),                                     // a backup: kept
        QStringLiteral(".Bill-x.1.part"),                                                         // not ours: kept
    };
    for (const QString &n : names) {
        QFile f(dir.filePath(n));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The first two names are removed, so 2 is returned. From index 2 on, every file stays.
    QCOMPARE(BackupFiles::removeStaleTemporaries(dir.path()), 2);
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(QFileInfo::exists(dir.filePath(names.at(i))), i >= 2);
}

void TestStoreBackup::commandLineBesideRunningProgram()
{
    TestHome home;
    QVERIFY(home.openStores()); // the program's connections, with their logs, stay open
    QString error;
    QVERIFY(BillFiller::fill(home.paths().billDb(),
                             {QDateTime(QDate(2024, 5, 1), QTime()), QDateTime(QDate(2024, 6, 1), QTime()), 1500}, &error));
    // The running program holds its lock; the command neither needs nor touches it.
    QLockFile running(home.path() + QStringLiteral("/kelvan.lock"));
    // The lock file stands in for the running program. The backup must run without taking it.
    QVERIFY(running.tryLock(0));
    const QFileInfo billBefore(home.paths().billDb());
    const QStringList homeBefore = QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QTemporaryDir target;
    QProcess p;
    p.start(kelvanBinary(), {QStringLiteral("--home"), home.path(), QStringLiteral("--backup"), target.path()});
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 0, qPrintable(err));
    // Two lines, the Bill copy's path then the Switch copy's, both directly in the target folder.
    const QStringList printed = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(printed.size(), 2);
    QVERIFY(QFileInfo(printed.at(0)).fileName().startsWith(QLatin1String("Bill-")));
    QVERIFY(QFileInfo(printed.at(1)).fileName().startsWith(QLatin1String("Switch-")));
    QCOMPARE(QFileInfo(printed.at(0)).absolutePath(), QFileInfo(target.path()).absoluteFilePath());
    QCOMPARE(scalar(printed.at(0), QStringLiteral("SELECT count(*) FROM Bill")), qint64(1500));
    // Read-only beside the program: its files as they were, nothing added to its folder.
    QCOMPARE(QFileInfo(home.paths().billDb()).lastModified(), billBefore.lastModified());
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), homeBefore);

    // Refusals, with their status and nothing written.
    QProcess inData;
    inData.start(kelvanBinary(), {QStringLiteral("--home"), home.path(), QStringLiteral("--backup"),
                                  home.paths().dataDir() + QStringLiteral("/copies")});
    QVERIFY(inData.waitForFinished(30000));
    // Exit code 3 for a folder inside Data, and the folder is not created.
    QCOMPARE(inData.exitCode(), 3);
    QVERIFY(!QFileInfo::exists(home.paths().dataDir() + QStringLiteral("/copies")));
    QTemporaryDir empty;
    QProcess noDatabase;
    noDatabase.start(kelvanBinary(), {QStringLiteral("--home"), empty.path(), QStringLiteral("--backup"), target.path()});
    QVERIFY(noDatabase.waitForFinished(30000));
    // A home with no database also exits with 3, and nothing is created in it.
    QCOMPARE(noDatabase.exitCode(), 3);
    QCOMPARE(QDir(empty.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestStoreBackup::runsOutOfSpaceWhileIntakeGoesOn()
{
    TestHome home;
    QVERIFY(home.openStores());
    QString error;
    QVERIFY(BillFiller::fill(home.paths().billDb(),
                             {QDateTime(QDate(2024, 1, 1), QTime()), QDateTime(QDate(2024, 4, 1), QTime()), 20000}, &error));
    const qint64 billSize = QFileInfo(home.paths().billDb()).size();
    // Over 2 MiB, so a limit of half its size is reached during the copy.
    QVERIFY(billSize > 2 * 1024 * 1024);

    // The intake: the program's writer storing batches all the while.
    BillWriter writer;
    QVERIFY(writer.start(home.paths().billDb(), home.paths().switchDb(), BillWriter::Threading::OwnThread, &error));
    int posted = 0, committed = 0, failed = 0;
    // Ten records per batch, numbered on from the batches before. Each result counts as committed
    // or failed.
    const auto postBatch = [&] {
        QList<CallRecordMessage> batch;
        for (int i = 0; i < 10; ++i)
            batch.append({QStringLiteral("12"), 12, recordText(posted * 10 + i)});
        ++posted;
        writer.storeBatch(batch, BatchLimits(), [&](const BatchResult &r) { (r.committed ? committed : failed)++; });
    };

    // The backup process may write no file larger than half of Bill.db.
    QTemporaryDir target;
    QProcess p;
    // Runs in the child before it starts the program, so only the backup process gets the
    // file-size limit of half Bill.db. This process and its writer keep writing freely.
    p.setChildProcessModifier([limit = rlim_t(billSize / 2)] {
        rlimit l{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &l);
    });
    p.start(kelvanBinary(), {QStringLiteral("--home"), home.path(), QStringLiteral("--backup"), target.path()});
    QVERIFY(p.waitForStarted());
    // A batch about every 5 ms for as long as the backup runs, so the intake and the failing copy
    // overlap.
    while (p.state() != QProcess::NotRunning) {
        postBatch();
        QTest::qWait(5);
    }
    QCOMPARE(p.exitStatus(), QProcess::NormalExit); // a failure reported, not a process killed
    // The failure is reported with exit code 4. Nothing goes to standard output, and no named or
    // hidden file is left.
    QCOMPARE(p.exitCode(), 4);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains(QLatin1String("backup failed")), qPrintable(err));
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QString());
    QCOMPARE(backupNames(target.path()), QStringList());
    QCOMPARE(hiddenFiles(target.path()), QStringList());

    // The intake went on: every batch stored.
    for (int i = 0; i < 5; ++i)
        postBatch();
    QTRY_COMPARE_WITH_TIMEOUT(committed + failed, posted, 30000);
    QCOMPARE(failed, 0);
    writer.stop();
    QCOMPARE(scalar(home.paths().billDb(), QStringLiteral("SELECT count(*) FROM Bill")), qint64(20000 + posted * 10));
}

void TestStoreBackup::killedDuringBackup_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("while Bill.db is copied") << QStringLiteral("copying");
    QTest::newRow("while the copy is checked") << QStringLiteral("checking");
    QTest::newRow("after Bill.db got its name") << QStringLiteral("named");
}

void TestStoreBackup::killedDuringBackup()
{
    QFETCH(QString, when);
    TestHome home;
    QVERIFY(home.openStores());
    home.closeStores();
    // The home's database and any log beside it are removed, so the large copy is the whole
    // Bill.db.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(home.paths().billDb() + QLatin1String(suffix));
    QVERIFY(QFile::copy(m_largeBill, home.paths().billDb()));
    const qint64 billSize = QFileInfo(home.paths().billDb()).size();
    QTemporaryDir target;
    const QDir dir(target.path());

    QProcess p;
    p.start(kelvanBinary(), {QStringLiteral("--home"), home.path(), QStringLiteral("--backup"), target.path()});
    QVERIFY(p.waitForStarted());
    const pid_t pid = pid_t(p.processId());
    QVERIFY(pid > 0); // kill(0) would be this whole process group
    bool killed = false;
    QElapsedTimer clock;
    clock.start();
    while (!killed && p.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        // Finds the size of the hidden Bill part file and whether any backup is named yet.
        const QStringList temps = hiddenFiles(target.path()).filter(QStringLiteral(".part"));
        const QStringList named = backupNames(target.path());
        qint64 partSize = 0;
        for (const QString &t : temps) {
            if (t.startsWith(QLatin1String(".Bill-")) && t.endsWith(QLatin1String(".part")))
                partSize = QFileInfo(dir.filePath(t)).size();
        }
        // The copy's own journal goes when its transaction ends; then the check reads it.
        const bool copied = partSize >= billSize && temps.filter(QStringLiteral("-journal")).isEmpty()
                            && temps.filter(QStringLiteral("-wal")).isEmpty();
        // "copying" kills while the part holds between zero and half of Bill.db. "checking" kills
        // when the copy is whole but nothing is named. "named" kills once any backup carries its
        // name.
        const bool now = when == QLatin1String("copying")    ? partSize > 0 && partSize < billSize / 2
                         : when == QLatin1String("checking") ? copied && named.isEmpty()
                                                             : !named.isEmpty();
        if (now) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
        // Waits 1 ms per round, so the loop polls about a thousand times a second for up to 60 s.
        p.waitForFinished(1);
    }
    if (p.state() != QProcess::NotRunning)
        QVERIFY(p.waitForFinished(30000));
    qInfo("killed: %s, exit %d, files %s", killed ? "yes" : "no", p.exitCode(),
          qPrintable(dir.entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' '))));
    // A named backup can finish before the loop sees it, so only the first two cases require the
    // kill to have landed.
    if (when != QLatin1String("named"))
        QVERIFY2(killed && p.exitStatus() == QProcess::CrashExit, "the kill came after the backup");

    // Whatever carries a backup name is complete.
    for (const BackupFiles::Entry &e : BackupFiles::list(target.path())) {
        const SnapshotCopy::Check check = SnapshotCopy::verify(
            dir.filePath(e.fileName), e.kind == BackupFiles::Kind::Bill ? QStringLiteral("Bill") : QString());
        QVERIFY2(check.ok, qPrintable(e.fileName + QStringLiteral(": ") + check.error));
        if (e.kind == BackupFiles::Kind::Bill)
            QCOMPARE(check.rows, qint64(150000));
    }
    // The next backup succeeds and clears what the killed one left.
    QProcess next;
    next.start(kelvanBinary(), {QStringLiteral("--home"), home.path(), QStringLiteral("--backup"), target.path()});
    QVERIFY(next.waitForFinished(120000));
    QVERIFY2(next.exitCode() == 0, next.readAllStandardError().constData());
    QVERIFY(BackupFiles::newestComplete(target.path()).isValid());
    // The next backup succeeds, and no hidden file of the killed run is left.
    QCOMPARE(hiddenFiles(target.path()), QStringList());
}

void TestStoreBackup::serviceNoticesAndStderr()
{
    TestHome home;
    QVERIFY(home.openStores());
    NoticeBoard notices;
    QDateTime clock = at("2025-03-01 08:00");
    BackupService service(home.paths(), &notices);
    service.setClock([&clock] { return clock; });
    // A folder that cannot be made: its parent is a file.
    QFile blocker(home.path() + QStringLiteral("/blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    BackupSettings bad;
    // A path under a regular file, so the folder cannot be made.
    bad.folder = blocker.fileName() + QStringLiteral("/backup");
    service.setSettings(bad);
    service.start();
    // Before any run the health is good, and neither notice is shown.
    QCOMPARE(service.health(), BackupService::Health::Good);
    QVERIFY(!notices.has(QStringLiteral("backup")));
    QVERIFY(!notices.has(QStringLiteral("backup-last"))); // nothing backed up yet

    StderrCapture capture;
    QSignalSpy finished(&service, &BackupService::backupFinished);
    // The first call starts a backup. A second call at once is refused because one is already
    // running. Then it waits for a new backupFinished.
    const auto runOnce = [&] {
        const qsizetype before = finished.size();
        QVERIFY(service.backupNow());
        QVERIFY(!service.backupNow()); // one at a time
        QTRY_VERIFY_WITH_TIMEOUT(finished.size() > before, 30000);
    };
    runOnce();
    QCOMPARE(service.health(), BackupService::Health::Failing);
    QVERIFY(notices.notice(QStringLiteral("backup"))->text.startsWith(QStringLiteral("数据备份失败：")));
    QCOMPARE(notices.notice(QStringLiteral("backup"))->level, NoticeBoard::Level::Warning);
    runOnce(); // failing again is no change
    // Two failures in a row write one stderr line: a repeated failure is not a new state.
    QCOMPARE(countContaining(capture.lines(), QStringLiteral("kelvan: backup failed: ")), 1);

    // Twice the interval without a good backup (counted from the start): overdue.
    clock = clock.addSecs(13 * 3600);
    service.tick(); // also tries again (an hour after the last failure)
    QTRY_VERIFY_WITH_TIMEOUT(!service.isRunning(), 30000);
    QCOMPARE(service.health(), BackupService::Health::Overdue);
    QCOMPARE(notices.notice(QStringLiteral("backup"))->text, QStringLiteral("已有13小时没有成功的数据备份"));
    // The overdue warning is the top notice.
    QCOMPARE(notices.top()->key, QStringLiteral("backup"));

    // A folder that works: the warning goes, "上次备份 " + time stays in the notice area.
    BackupSettings good;
    good.folder = home.path() + QStringLiteral("/backup");
    // A folder that can be made. After the run the warning goes, and the info notice shows the
    // time of this backup, 21:00.
    service.setSettings(good);
    runOnce();
    QCOMPARE(service.health(), BackupService::Health::Good);
    QVERIFY(!notices.has(QStringLiteral("backup")));
    QCOMPARE(notices.notice(QStringLiteral("backup-last"))->text, QStringLiteral("上次备份 2025-03-01 21:00"));
    QCOMPARE(notices.notice(QStringLiteral("backup-last"))->level, NoticeBoard::Level::Info);
    QCOMPARE(notices.top()->key, QStringLiteral("backup-last"));

    const QStringList lines = capture.restore();
    QCOMPARE(countContaining(lines, QStringLiteral("kelvan: backup failed: ")), 1);
    QCOMPARE(countContaining(lines, QStringLiteral("kelvan: no backup has succeeded for 13 hours")), 1);
    QCOMPARE(countContaining(lines, QStringLiteral("kelvan: backups succeed again: ")), 1);
    // Three lines in all: the first failure, the overdue one, and the recovery.
    QCOMPARE(lines.size(), 3);
}

void TestStoreBackup::serviceSchedule()
{
    TestHome home;
    QVERIFY(home.openStores());
    QDateTime clock = at("2025-03-01 08:00");
    BackupService service(home.paths(), nullptr);
    service.setClock([&clock] { return clock; });
    BackupSettings s;
    s.folder = home.path() + QStringLiteral("/backup");
    s.intervalHours = 6;
    s.keep = 2;
    service.setSettings(s);
    service.start();
    QSignalSpy started(&service, &BackupService::backupStarted);
    const auto tickAt = [&](const char *time) {
        clock = at(time);
        service.tick();
        QTRY_VERIFY_WITH_TIMEOUT(!service.isRunning(), 30000);
    };
    // At 08:01 no backup has started yet; by 08:03 the first one runs.
    tickAt("2025-03-01 08:01"); // the first backup waits a little after start
    QCOMPARE(started.size(), 0);
    tickAt("2025-03-01 08:03");
    QCOMPARE(started.size(), 1);
    QCOMPARE(service.lastSuccess(), at("2025-03-01 08:03"));
    // 14:02 is 5 h 59 min after 08:03, so no backup; 14:03 is exactly six hours, so one starts.
    tickAt("2025-03-01 14:02"); // not six hours yet
    QCOMPARE(started.size(), 1);
    tickAt("2025-03-01 14:03");
    QCOMPARE(started.size(), 2);
    tickAt("2025-03-01 20:04");
    QCOMPARE(started.size(), 3);
    // Two kept, and the month's first.
    QCOMPARE(BackupFiles::generations(s.folder).size(), 3);

    // At exit, one more, whatever the time.
    clock = at("2025-03-01 20:30");
    // Runs at once and returns its outcome, at 20:30, though six hours have not passed since
    // 20:04.
    const BackupRun::Outcome exit = service.backupAtExit();
    QVERIFY2(exit.ok, qPrintable(exit.error));
    QCOMPARE(service.lastSuccess(), at("2025-03-01 20:30"));
}

QTEST_GUILESS_MAIN(TestStoreBackup)
#include "tst_store_backup.moc"
