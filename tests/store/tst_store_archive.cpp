// The archive of settled call records: what moves and what stays, totals over archive and
// Bill.db equal to those before, the call-charge queries and the command-line export with
// the archives, a run killed at any moment, the intake going on meanwhile, and VACUUM.

#include "StoreRig.h"
#include "TestHome.h"

#include "BillFiller.h"
#include "ScriptedPrompter.h"
#include "billing/BillArchives.h"
#include "billing/BillWriter.h"
#include "billing/charges/BillReader.h"
#include "billing/charges/ChargeJobs.h"
#include "billing/charges/ChargeManager.h"
#include "billing/charges/ChargeTexts.h"
#include "store/ArchiveMover.h"
#include "store/BillArchiver.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace StoreRig;

namespace {

// Records that start before this moment are the ones archived. The queries below compare StartTime
// as text with '2023'. '2022-12-31 23:59:59' sorts below '2023', while '2023-01-01 00:00:00' sorts
// above it, being longer with the same prefix, so that test draws the same line as this cutoff.
const QString Cutoff = QStringLiteral("2023-01-01 00:00:00");

// Per caller: count, seconds and hundredths, as the call-charge sums give them.
using Totals = QMap<QString, std::tuple<qint64, qint64, qint64>>;

// Sums every record, paid and unpaid, with no period limit, so the totals cover the whole
// database. When withArchive is set, the archive list for every year found beside billDb is added
// to the condition, so the sums span Bill.db and its archives. A query error is only logged. The
// rows returned are used as they are, so a failed sum shows up as unequal totals where the caller
// compares them.
Totals perCaller(const QString &billDb, bool withArchive)
{
    ChargeFilter f;
    f.limitPeriod = false;
    f.unpaid = true;
    f.paid = true;
    f.withArchive = withArchive;
    ChargeCondition c = buildChargeCondition(f);
    // With hasPeriod false, filesFor lists every year's file (see archivesByPeriod). It looks in
    // the folder that holds billDb.
    if (withArchive)
        c.archives = BillArchives::filesFor(QFileInfo(billDb).absolutePath(), false, {}, {});
    ReadOnlyConnection db(billDb);
    const ChargeJobs::Stats s = ChargeJobs::aggregate(db.db(), ChargeSql::Aggregate::PerCaller, c);
    if (!s.error.isEmpty())
        qWarning("sums: %s", qPrintable(s.error));
    Totals t;
    // Keyed by caller. QCOMPARE on two Totals checks all three sums of each caller at once, and
    // that both maps hold the same callers.
    for (const ChargeJobs::StatRow &r : s.rows)
        t.insert(r.caller, {r.count, r.seconds, r.cents});
    return t;
}

// Collects the first column of each row as a 64-bit number. Being a set, it tests where IDs are,
// not how often they occur.
QSet<qint64> ids(const QString &file, const QString &sql)
{
    QSet<qint64> out;
    withDb(
        file,
        [&](QSqlDatabase &db) {
            QSqlQuery q(db);
            q.exec(sql);
            while (q.next())
                out.insert(q.value(0).toLongLong());
        },
        true);
    return out;
}

// Joins the first two columns with '|', so a CsDate and its CsBill compare as one key. Two raw
// texts are equal only if both parts match.
QSet<QString> texts(const QString &file, const QString &sql)
{
    QSet<QString> out;
    withDb(
        file,
        [&](QSqlDatabase &db) {
            QSqlQuery q(db);
            q.exec(sql);
            while (q.next())
                out.insert(q.value(0).toString() + QLatin1Char('|') + q.value(1).toString());
        },
        true);
    return out;
}

// A program folder with call records of two past years and of the last weeks:
//   2021: 3000, all settled;  2022: 3000, 70 % settled;  recent: 500, half settled.
struct Folder
{
    TestHome home;
    QString bill;
    QString data;

    // The stores are opened once so the databases exist, then closed before BillFiller writes to
    // the files. The three fills are chained, so the first to fail stops the rest, and its error
    // is logged.
    bool make()
    {
        if (!home.openStores())
            return false;
        home.closeStores();
        bill = home.paths().billDb();
        data = home.paths().dataDir();
        QString error;
        const QDateTime now = QDateTime::currentDateTime();
        // 6500 records in all, which the first test checks. The recent window is reckoned from the
        // current time, so those 500 always fall after the cutoff.
        const bool ok =
            BillFiller::fill(bill, {QDateTime(QDate(2021, 1, 1), QTime()), QDateTime(QDate(2022, 1, 1), QTime()), 3000, 100, 200, 0}, &error)
            && BillFiller::fill(bill, {QDateTime(QDate(2022, 1, 1), QTime()), QDateTime(QDate(2023, 1, 1), QTime()), 3000, 70, 200, 3000}, &error)
            && BillFiller::fill(bill, {now.addDays(-30), now.addDays(-1), 500, 50, 200, 6000}, &error);
        if (!ok)
            qWarning("fill: %s", qPrintable(error));
        return ok;
    }
    // Path of one year's archive file under the data folder.
    QString archive(int year) const { return BillArchives::filePath(data, year); }
};

// The spy exists before start(), so a runFinished emitted early is still caught. True only if the
// run was accepted, finished within 120 s, and its first argument (the run's ok) is true.
bool runToEnd(BillArchiver &archiver, const QString &cutoff)
{
    QSignalSpy finished(&archiver, &BillArchiver::runFinished);
    if (!archiver.start(cutoff))
        return false;
    return finished.wait(120000) && finished.first().first().toBool();
}

} // namespace

class TestStoreArchive : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void movesSettledOldRecordsWithTotalsKept();
    void queriesAndExportWithArchive();
    void killedMidArchive_data();
    void killedMidArchive();
    void recordInBothPlacesCountedOnce();
    void archivesByPeriod_data();
    void archivesByPeriod();
    void tooManyYearsRefused();
    void vacuumGivesSpaceBack();
};

void TestStoreArchive::movesSettledOldRecordsWithTotalsKept()
{
    Folder f;
    QVERIFY(f.make());
    // Totals from Bill.db alone before anything moves, the baseline for the sums over archive and
    // Bill.db afterwards.
    const Totals before = perCaller(f.bill, false);
    const qint64 allRecords = scalar(f.bill, QStringLiteral("SELECT count(*) FROM Bill"));
    const qint64 settledOld = scalar(f.bill, QStringLiteral("SELECT count(*) FROM Bill WHERE Paid = 1 AND StartTime < '2023'"));
    QCOMPARE(allRecords, qint64(6500));
    // 2021 gives 3000 settled and 2022 about 70 % of 3000, roughly 2100, so settledOld is near
    // 5100. The bounds allow for how many of 2022's records come out settled.
    QVERIFY(settledOld > 5000 && settledOld < 6000);

    BillWriter writer;
    QString error;
    QVERIFY(writer.start(f.bill, f.home.paths().switchDb(), BillWriter::Threading::OwnThread, &error));
    BillArchiver archiver(&writer, f.home.paths());

    // The intake goes on: a batch of records after every chunk, stored between the chunks.
    int posted = 0, committed = 0, duringRun = 0;
    // Each finished chunk posts one record to the same writer the archiver uses, so intake and
    // archive chunks take turns on the writer.
    connect(&archiver, &BillArchiver::chunkDone, this, [&](int, qint64 busyNs) {
        QVERIFY(busyNs < BillArchiver::ChunkLimitNs * 5); // a generous bound; the goal is a benchmark's
        QList<CallRecordMessage> batch{{QStringLiteral("12"), 12, recordText(posted)}};
        ++posted;
        // The callback counts committed batches, and how many came back while the archive was
        // still running. duringRun > 0 shows that stores were served between chunks, not queued
        // until the end.
        writer.storeBatch(batch, BatchLimits(), [&](const BatchResult &r) {
            committed += r.committed ? 1 : 0;
            duringRun += archiver.isRunning() ? 1 : 0;
        });
    });
    QVERIFY(runToEnd(archiver, Cutoff));
    // The writer's queue must be empty before the counts are read, or late batches would be
    // missing from Bill.db.
    QTRY_COMPARE_WITH_TIMEOUT(writer.pending(), 0, 30000);
    const BillArchiver::RunStats stats = archiver.lastRun();
    QVERIFY2(stats.ok, qPrintable(stats.error));
    QCOMPARE(stats.moved, settledOld);
    // About 5100 moved records need several chunks, so this shows the run was cut up rather than
    // done at once.
    QVERIFY(stats.chunks > 3);
    QCOMPARE(committed, posted);
    QVERIFY(duringRun > 0);
    writer.stop();

    // What stays: unsettled old records, everything recent, every LastBill text.
    QCOMPARE(scalar(f.bill, QStringLiteral("SELECT count(*) FROM Bill WHERE StartTime < '2023' AND Paid = 1")), qint64(0));
    // What is left before the cutoff is only the unsettled part of 2022: 6000 old records minus
    // the settled ones moved, about 900.
    QCOMPARE(scalar(f.bill, QStringLiteral("SELECT count(*) FROM Bill WHERE StartTime < '2023'")), 6000 - settledOld);
    // Every record posted during the run is counted here with the 500 recent ones, so each one
    // landed after the cutoff and stayed.
    QCOMPARE(scalar(f.bill, QStringLiteral("SELECT count(*) FROM Bill WHERE StartTime >= '2023'")), qint64(500 + posted));
    // LastBill keeps a row for every record ever stored, the moved ones included: 6500 plus one
    // per posted batch.
    QCOMPARE(scalar(f.bill, QStringLiteral("SELECT count(*) FROM LastBill")), qint64(6500 + posted));
    // The summary of what stays agrees with it; the archives' with theirs.
    const QString summaryCheck = QStringLiteral(
        "SELECT (SELECT coalesce(sum(Cnt), 0) FROM BillDaySum) - (SELECT count(*) FROM Bill)");
    // Zero when the day summary's counts add up to exactly the rows Bill holds, so the summary
    // followed the rows that left.
    QCOMPARE(scalar(f.bill, summaryCheck), qint64(0));

    // Where it went: one file per year, the raw rows with their records.
    QCOMPARE(BillArchives::years(f.data), (QList<int>{2021, 2022}));
    // All 3000 of 2021 were settled and moved. The 2022 file holds the remainder of settledOld.
    QCOMPARE(scalar(f.archive(2021), QStringLiteral("SELECT count(*) FROM Bill")), qint64(3000));
    QCOMPARE(scalar(f.archive(2022), QStringLiteral("SELECT count(*) FROM Bill")), settledOld - 3000);
    for (int year : {2021, 2022}) {
        QCOMPARE(scalar(f.archive(year), summaryCheck), qint64(0));
        QCOMPARE(scalar(f.archive(year), QStringLiteral("SELECT count(*) FROM Bill WHERE Paid = 0")), qint64(0));
        // Each archive holds only its own year's records: no row whose StartTime begins with
        // another year.
        QCOMPARE(scalar(f.archive(year), QStringLiteral("SELECT count(*) FROM Bill WHERE substr(StartTime, 1, 4) <> '%1'")
                                             .arg(year)),
                 qint64(0));
        // Every archived record's raw text came along, and nothing else.
        QCOMPARE(scalar(f.archive(year), QStringLiteral("SELECT count(*) FROM OrginBill")),
                 scalar(f.archive(year), QStringLiteral("SELECT count(*) FROM Bill")));
        // A row with Done = 0 marks a chunk written to the archive but not yet confirmed. A
        // finished run leaves none.
        QCOMPARE(scalar(f.archive(year), QStringLiteral("SELECT count(*) FROM ArchiveLog WHERE Done = 0")), qint64(0));
        // Archive files must not be readable by group or others.
        QFile::Permissions p = QFileInfo(f.archive(year)).permissions();
        QVERIFY(!(p & (QFile::ReadGroup | QFile::ReadOther)));
    }
    // Raw texts left in Bill.db are everything stored minus those of the moved records. rawMoved
    // must equal the record count moved.
    QCOMPARE(scalar(f.bill, QStringLiteral("SELECT count(*) FROM OrginBill")), qint64(6500 + posted) - settledOld);
    QCOMPARE(stats.rawMoved, settledOld);

    // Totals over archive and Bill.db: as before (the records stored during the run aside).
    Totals after = perCaller(f.bill, true);
    // Takes the records stored during the run out of the totals. The loop expects recordText(n) to
    // be one call by caller "80" plus n % 100 in two digits, worth 90 seconds and 120 hundredths.
    // For example n = 7 and n = 107 both reduce "8007". A caller whose count reaches zero had only
    // such records, so it is dropped to match `before`.
    for (int n = 0; n < posted; ++n) {
        const QString caller = QStringLiteral("80%1").arg(n % 100, 2, 10, QLatin1Char('0'));
        auto &[count, seconds, cents] = after[caller];
        count -= 1;
        seconds -= 90;
        cents -= 120;
        if (count == 0)
            after.remove(caller);
    }
    QCOMPARE(after, before);
    // Without the archive the totals are those of Bill.db alone.
    qint64 liveCount = 0;
    // Without archives, the summed counts must equal the rows still in Bill.db.
    for (const auto &[count, seconds, cents] : perCaller(f.bill, false))
        liveCount += count;
    QCOMPARE(liveCount, qint64(6500 + posted) - settledOld);
}

void TestStoreArchive::queriesAndExportWithArchive()
{
    Folder f;
    QVERIFY(f.make());
    const QString home = f.home.path();
    // Runs the program's command-line export of callers as CSV for one period, optionally with the
    // archives. On a non-zero exit or a 60 s timeout it logs both outputs and returns an empty
    // array, so the comparison fails instead of the test stopping here.
    const auto exportCallers = [&](const QString &out, bool withArchive, const QStringList &period) {
        QStringList args{QStringLiteral("--home"), home, QStringLiteral("--export"), QStringLiteral("callers"),
                         QStringLiteral("--all"), QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--out"), out};
        args += period;
        if (withArchive)
            args.append(QStringLiteral("--with-archive"));
        QProcess p;
        p.start(kelvanBinary(), args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            qWarning("export: exit %d: %s%s", p.exitCode(), p.readAllStandardError().constData(),
                     p.readAllStandardOutput().constData());
            return QByteArray();
        }
        QFile file(out);
        // The open is not checked; a missing file simply reads as empty.
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };
    QTemporaryDir outDir;
    const QStringList year2022{QStringLiteral("--from"), QStringLiteral("2022-01-01 00:00"), QStringLiteral("--to"),
                               QStringLiteral("2023-01-01 00:00")};
    const QByteArray wholeBefore = exportCallers(outDir.filePath(QStringLiteral("a.csv")), false,
                                                 {QStringLiteral("--from"), QStringLiteral("2000-01-01 00:00"),
                                                  QStringLiteral("--to"), QStringLiteral("2030-01-01 00:00")});
    const QByteArray yearBefore = exportCallers(outDir.filePath(QStringLiteral("b.csv")), false, year2022);
    // More than 100 lines, so the comparisons below are made on a real export, not on two empty
    // files.
    QVERIFY(wholeBefore.count('\n') > 100);

    {
        // The writer and archiver live in this block only, so the archive run is over and the
        // writer stopped before the exports read the files.
        BillWriter writer;
        QString error;
        QVERIFY(writer.start(f.bill, f.home.paths().switchDb(), BillWriter::Threading::OwnThread, &error));
        BillArchiver archiver(&writer, f.home.paths());
        QVERIFY(runToEnd(archiver, Cutoff));
        writer.stop();
    }

    // The export with the archives: the same file as before the archive, for a period of
    // several years and for one year.
    const QByteArray wholeAfter = exportCallers(outDir.filePath(QStringLiteral("c.csv")), true,
                                                {QStringLiteral("--from"), QStringLiteral("2000-01-01 00:00"),
                                                 QStringLiteral("--to"), QStringLiteral("2030-01-01 00:00")});
    // Byte for byte the same export as before the move, for several years at once and for 2022
    // alone.
    QCOMPARE(wholeAfter, wholeBefore);
    QCOMPARE(exportCallers(outDir.filePath(QStringLiteral("d.csv")), true, year2022), yearBefore);
    // Without the archives, 2022 loses its settled records to the archive, so the export must
    // differ. This shows the flag is what brings them back.
    QVERIFY(exportCallers(outDir.filePath(QStringLiteral("e.csv")), false, year2022) != yearBefore);

    // The call-charge window's queries with "含归档记录": the grid's records and the sums.
    ScriptedPrompter prompter;
    ChargeManager charges;
    charges.setPaths(f.home.paths());
    ChargeFilter filter;
    filter.limitPeriod = true;
    filter.start = QDateTime(QDate(2022, 1, 1), QTime());
    filter.end = QDateTime(QDate(2023, 1, 1), QTime());
    filter.paid = true;
    filter.unpaid = true;
    // Returns -1 if the query is refused or does not finish within 60 s. Otherwise it returns the
    // per-caller model's total count for the 2022 period.
    const auto query = [&](bool withArchive) {
        filter.withArchive = withArchive;
        QSignalSpy finished(&charges, &ChargeManager::queryFinished);
        if (!charges.query(filter) || !finished.wait(60000))
            return qint64(-1);
        return charges.perCaller()->totalCount();
    };
    // With archives, all 3000 records of 2022 are counted, wherever they now lie.
    QCOMPARE(query(true), qint64(3000));
    // A period inside 2022 selects only the 2022 archive, not the 2021 one.
    QCOMPARE(charges.lastCondition().archives, QStringList{f.archive(2022)});
    // Without archives, only the unsettled 2022 records left in Bill.db are counted.
    QVERIFY(query(false) < 3000);
    QCOMPARE(prompter.texts(), QStringList());
}

void TestStoreArchive::killedMidArchive_data()
{
    QTest::addColumn<int>("dieAtChunk"); // between the two commits of that chunk
    QTest::addColumn<int>("killAfterChunk"); // from outside, after that chunk was reported
    // The child kills itself between the two commits of its first or fifth moving chunk; the third
    // row kills it from here after it reports chunk 3.
    QTest::newRow("between the commits of the first chunk") << 1 << 0;
    QTest::newRow("between the commits of a later chunk") << 5 << 0;
    QTest::newRow("from outside, in the middle of the run") << 0 << 3;
}

void TestStoreArchive::killedMidArchive()
{
    QFETCH(int, dieAtChunk);
    QFETCH(int, killAfterChunk);
    Folder f;
    QVERIFY(f.make());
    const QSet<qint64> allIds = ids(f.bill, QStringLiteral("SELECT ID FROM Bill"));
    const QSet<QString> allRaw = texts(f.bill, QStringLiteral("SELECT CsDate, CsBill FROM OrginBill"));
    const Totals before = perCaller(f.bill, false);

    QProcess child;
    // The child takes the program folder and cutoff, plus the chunk to die at when one is given.
    QStringList args{f.home.path(), Cutoff};
    if (dieAtChunk > 0)
        args.append(QString::number(dieAtChunk));
    // The child binary sits beside this test's binary.
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_archive_child"), args);
    QVERIFY(child.waitForStarted());
    if (killAfterChunk > 0) {
        QByteArray said;
        // Reads the child's output until "chunk 3 " appears, or the child stops. The trailing
        // space keeps "chunk 3" from matching "chunk 30".
        while (!said.contains(QByteArray("chunk ") + QByteArray::number(killAfterChunk) + ' ')
               && child.state() == QProcess::Running) {
            child.waitForReadyRead(1000);
            said += child.readAllStandardOutput();
        }
        // Never kill(0): that is this whole process group.
        if (child.state() == QProcess::Running && child.processId() > 0)
            ::kill(pid_t(child.processId()), SIGKILL);
    }
    // Either way the child ends by signal, so a normal exit means the run finished before the
    // kill. The last 400 bytes of its output go into the message.
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitStatus() == QProcess::CrashExit, child.readAllStandardOutput().right(400).constData());
    // At least one chunk was committed to an archive before the kill.
    QVERIFY(!BillArchives::years(f.data).isEmpty());
    if (dieAtChunk > 0) {
        // The chunk is in both files, unconfirmed. Chunks are cut by time, so which year's
        // archive holds the cut chunk depends on the machine's speed: look in each.
        int year = 0;
        // Every year's file is checked, and the last one found holding an unconfirmed chunk is
        // kept.
        for (const int y : BillArchives::years(f.data)) {
            if (scalar(f.archive(y), QStringLiteral("SELECT count(*) FROM ArchiveLog WHERE Done = 0")) >= 1)
                year = y;
        }
        QVERIFY2(year != 0, "no archive holds an unconfirmed chunk");
        // The unconfirmed chunk's records are in the archive and in Bill.db at once: the kill fell
        // between the two commits.
        QVERIFY(!(ids(f.archive(year), QStringLiteral("SELECT ID FROM Bill")) & ids(f.bill, QStringLiteral("SELECT ID FROM Bill"))).isEmpty());
    }

    // The program again: the recovery at start.
    {
        BillWriter writer;
        QString error;
        QVERIFY(writer.start(f.bill, f.home.paths().switchDb(), BillWriter::Threading::OwnThread, &error));
        BillArchiver archiver(&writer, f.home.paths());
        // Recovery only, not a new run. It leaves every record in exactly one place before
        // anything else moves, and the writer's queue is drained before the checks.
        archiver.recover();
        QTRY_COMPARE_WITH_TIMEOUT(writer.pending(), 0, 30000);
        writer.stop();
    }
    // Every record in exactly one place; every raw text too.
    QSet<qint64> archived;
    QSet<QString> archivedRaw;
    // Each year's IDs must be new to the set so far, so no record sits in two archives.
    for (int year : BillArchives::years(f.data)) {
        const QSet<qint64> here = ids(f.archive(year), QStringLiteral("SELECT ID FROM Bill"));
        QVERIFY((archived & here).isEmpty());
        archived += here;
        archivedRaw += texts(f.archive(year), QStringLiteral("SELECT CsDate, CsBill FROM OrginBill"));
    }
    const QSet<qint64> live = ids(f.bill, QStringLiteral("SELECT ID FROM Bill"));
    QVERIFY(!archived.isEmpty());
    // Disjoint and together equal to the IDs before the run, so nothing is lost or doubled. The
    // same holds for the raw texts below.
    QCOMPARE(live & archived, QSet<qint64>());
    QCOMPARE(live + archived, allIds);
    const QSet<QString> liveRaw = texts(f.bill, QStringLiteral("SELECT CsDate, CsBill FROM OrginBill"));
    QCOMPARE(liveRaw & archivedRaw, QSet<QString>());
    QCOMPARE(liveRaw + archivedRaw, allRaw);
    // Totals over archive and Bill.db equal those before the run.
    QCOMPARE(perCaller(f.bill, true), before);

    // The run resumes and ends where an uninterrupted one would.
    {
        BillWriter writer;
        QString error;
        QVERIFY(writer.start(f.bill, f.home.paths().switchDb(), BillWriter::Threading::OwnThread, &error));
        BillArchiver archiver(&writer, f.home.paths());
        // A full run after recovery must end as an uninterrupted one would: no settled old record
        // left, totals kept, no chunk unconfirmed.
        QVERIFY(runToEnd(archiver, Cutoff));
        QTRY_COMPARE_WITH_TIMEOUT(writer.pending(), 0, 30000);
        writer.stop();
    }
    QCOMPARE(scalar(f.bill, QStringLiteral("SELECT count(*) FROM Bill WHERE StartTime < '2023' AND Paid = 1")), qint64(0));
    QCOMPARE(perCaller(f.bill, true), before);
    for (int year : BillArchives::years(f.data))
        QCOMPARE(scalar(f.archive(year), QStringLiteral("SELECT count(*) FROM ArchiveLog WHERE Done = 0")), qint64(0));
}

void TestStoreArchive::recordInBothPlacesCountedOnce()
{
    Folder f;
    QVERIFY(f.make());
    {
        BillWriter writer;
        QString error;
        QVERIFY(writer.start(f.bill, f.home.paths().switchDb(), BillWriter::Threading::OwnThread, &error));
        BillArchiver archiver(&writer, f.home.paths());
        QVERIFY(runToEnd(archiver, Cutoff));
        writer.stop();
    }
    const Totals archivedTotals = perCaller(f.bill, true);
    // A record back in Bill.db while the archive still has it (a chunk between its two
    // commits; a restore of an older Bill.db): counted once, as Bill.db has it.
    bool copied = false;
    // Attaches the 2021 archive and copies back its lowest-ID record. Exactly one row must be
    // inserted, so that one record is in both places.
    withDb(f.bill, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        copied = q.exec(QStringLiteral("ATTACH DATABASE '%1' AS a").arg(f.archive(2021)))
                 && q.exec(QStringLiteral("INSERT INTO main.Bill SELECT * FROM a.Bill WHERE ID = (SELECT min(ID) FROM a.Bill)"))
                 && q.numRowsAffected() == 1;
    });
    QVERIFY(copied);
    // The only settled pre-2022 record now in Bill.db is that copy.
    QCOMPARE(scalar(f.bill, QStringLiteral("SELECT count(*) FROM Bill WHERE StartTime < '2022' AND Paid = 1")), qint64(1));
    // Totals are unchanged, so the record counts once, not twice.
    QCOMPARE(perCaller(f.bill, true), archivedTotals);
}

void TestStoreArchive::archivesByPeriod_data()
{
    QTest::addColumn<bool>("hasPeriod");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QList<int>>("years");
    // Files exist for 2019, 2021 and 2022 only, so the no-period row lists those three.
    QTest::newRow("no period: all") << false << QString() << QString() << QList<int>{2019, 2021, 2022};
    QTest::newRow("within one year") << true << "2021-03-01" << "2021-04-01" << QList<int>{2021};
    // An end at 2022-01-01 00:00 covers nothing of 2022, so only 2021 is picked.
    QTest::newRow("ends at midnight of a new year") << true << "2021-12-01" << "2022-01-01" << QList<int>{2021};
    // 2019-06-01 to 2021-02-01 spans 2019, 2020 and 2021. 2020 has no file and is skipped rather
    // than listed.
    QTest::newRow("across three years, one without a file") << true << "2019-06-01" << "2021-02-01"
                                                            << QList<int>{2019, 2021};
    QTest::newRow("no archive of those years") << true << "2024-01-01" << "2025-01-01" << QList<int>{};
}

void TestStoreArchive::archivesByPeriod()
{
    QFETCH(bool, hasPeriod);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QList<int>, years);
    QTemporaryDir data;
    QVERIFY(QDir().mkpath(BillArchives::folder(data.path())));
    // Copies of the template Bill.db serve as archives of three years.
    for (int y : {2019, 2021, 2022})
        QVERIFY(QFile::copy(TestHome::templateDir() + QStringLiteral("/Bill.db"), BillArchives::filePath(data.path(), y)));
    QStringList expected;
    for (int y : years)
        expected.append(BillArchives::filePath(data.path(), y));
    // Dates parse as midnight. The empty strings of the first row give invalid values, used only
    // with hasPeriod false.
    const QDateTime s = QDateTime::fromString(start, QStringLiteral("yyyy-MM-dd"));
    const QDateTime e = QDateTime::fromString(end, QStringLiteral("yyyy-MM-dd"));
    // Expected paths in ascending year order, compared as a list, so the order counts.
    QCOMPARE(BillArchives::filesFor(data.path(), hasPeriod, s, e), expected);
}

void TestStoreArchive::tooManyYearsRefused()
{
    TestHome home;
    QVERIFY(home.openStores());
    home.closeStores();
    QVERIFY(QDir().mkpath(BillArchives::folder(home.paths().dataDir())));
    // Eleven archive files, 2010 to 2020.
    for (int y = 2010; y < 2021; ++y)
        QVERIFY(QFile::copy(TestHome::templateDir() + QStringLiteral("/Bill.db"),
                            BillArchives::filePath(home.paths().dataDir(), y)));
    ScriptedPrompter prompter;
    ChargeManager charges;
    charges.setPaths(home.paths());
    ChargeFilter filter;
    filter.limitPeriod = false;
    filter.withArchive = true;
    // Without a period all 11 years would be read. The query is refused, and the single prompt
    // names 11 against a limit of 10.
    QVERIFY(!charges.query(filter));
    QCOMPARE(prompter.texts(), QStringList{ChargeTexts::tooManyArchives(11, 10)});
    // Ten years are read together.
    filter.limitPeriod = true;
    // From 2011-01-01 to 2021-01-01 covers 2011 to 2020, ten files. Such a query runs, reads all
    // ten, and shows no further prompt.
    filter.start = QDateTime(QDate(2011, 1, 1), QTime());
    filter.end = QDateTime(QDate(2021, 1, 1), QTime());
    QSignalSpy finished(&charges, &ChargeManager::queryFinished);
    QVERIFY(charges.query(filter));
    QVERIFY(finished.wait(30000));
    QCOMPARE(charges.lastCondition().archives.size(), 10);
    QCOMPARE(prompter.texts().size(), 1);
}

void TestStoreArchive::vacuumGivesSpaceBack()
{
    Folder f;
    QVERIFY(f.make());
    BillWriter writer;
    QString error;
    QVERIFY(writer.start(f.bill, f.home.paths().switchDb(), BillWriter::Threading::OwnThread, &error));
    BillArchiver archiver(&writer, f.home.paths());
    // The spy exists before the run, so the freeable size reported after it is not missed.
    QSignalSpy freeable(&archiver, &BillArchiver::freeableKnown);
    QVERIFY(runToEnd(archiver, Cutoff));
    QVERIFY(freeable.wait(30000));
    const qint64 offered = freeable.first().first().toLongLong();
    // More than 100 KiB may be given back after moving about 5100 records. The archiver's stored
    // value matches the signal.
    QVERIFY(offered > 100 * 1024);
    QCOMPARE(archiver.freeableBytes(), offered);

    const qint64 before = QFileInfo(f.bill).size();
    QSignalSpy vacuumed(&archiver, &BillArchiver::vacuumFinished);
    archiver.vacuum();
    QVERIFY(vacuumed.wait(60000));
    // Arguments of vacuumFinished as used here: success, bytes freed, and an error text shown on
    // failure.
    QVERIFY2(vacuumed.first().at(0).toBool(), qPrintable(vacuumed.first().at(2).toString()));
    const qint64 freed = vacuumed.first().at(1).toLongLong();
    // At least half the offered space comes back, and the file shrinks by exactly the reported
    // amount.
    QVERIFY(freed >= offered / 2);
    QCOMPARE(QFileInfo(f.bill).size(), before - freed);
    // After the vacuum nothing is left to free. The log beside Bill.db stays under 1 MiB, so the
    // vacuum was not left sitting in the log.
    QCOMPARE(archiver.freeableBytes(), qint64(0));
    QVERIFY(QFileInfo(f.bill + QStringLiteral("-wal")).size() < 1024 * 1024);
    // The writer stores records as before.
    QSignalSpy batches(&writer, &BillWriter::batchFinished);
    // The writer still stores a batch after the vacuum; batchFinished's first argument reports
    // success.
    writer.storeBatch({{QStringLiteral("12"), 12, recordText(1)}}, BatchLimits(), {});
    QVERIFY(batches.wait(10000));
    QVERIFY(batches.first().first().toBool());
    writer.stop();
}

QTEST_GUILESS_MAIN(TestStoreArchive)
#include "tst_store_archive.moc"
