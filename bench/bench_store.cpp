// Backups and the archive on a large Bill.db while call records keep arriving.
//
// A program folder's Bill.db is filled by SQL with `records` call records (2,000,000 by
// default, over 1 GB with its raw texts and indexes), all settled, from past years. The
// program's intake (link, intake, the Bill.db writer on its thread) is fed by a fake
// exchange that sends one record every `interval` ms and notes when each acknowledgement
// comes back; a 1 ms timer on the window's thread notes how late it fires.
//
//   1. cp of Bill.db to the same disk (and fsync): the baseline for throughput;
//   2. the intake alone for a while: the acknowledgement delay without a backup;
//   3. the intake while a backup runs (BackupRun on a thread of its own, as the program
//      runs it: snapshot, integrity check and row count, sync, rename) of Bill.db and
//      Switch.db into a folder on the same disk;
//   4. the intake while the archive moves every record to the yearly archives, chunk by
//      chunk on the writer.
//
// Goals, each from its own figure:
//   backup throughput (bytes of Bill.db / time of the whole backup) >= 0.5 x cp's;
//   the window thread's worst delay during the backup < 20 ms;
//   the worst acknowledgement during the backup <= 100 ms above the worst without one;
//   the largest archive chunk (the writer held, its commit included) <= 100 ms.
//
//   bench_store [--records N] [--interval MS] [--db FILE] [--goals]
//
// --db keeps the filled Bill.db in FILE (made when missing) and works on a copy of it, so
// that a second run skips the filling. Goal lines: "goal | <what> | <figure> | met" (or
// "not met"); --goals lists the goals and exits. Everything else lives in a temporary
// folder under /tmp, removed at the end.

#include "BenchGoals.h"
#include "BillFiller.h"
#include "FakeTransport.h"
#include "TestHome.h"

#include "billing/BillWriter.h"
#include "billing/CallRecordIntake.h"
#include "link/ExchangeLink.h"
#include "link/LinkIntervals.h"
#include "store/BackupRun.h"
#include "store/BillArchiver.h"
#include "store/SnapshotCopy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

QString hex(qint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

// The exchange: a record every interval, each acknowledgement timed.
class PacedExchange : public FakeTransport
{
public:
    PacedExchange() : FakeTransport(Kind::Tcp)
    {
        m_clock.start();
        m_send.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_send, &QTimer::timeout, [this] { sendOne(); });
    }

    void write(const QByteArray &bytes) override
    {
        const qint64 now = m_clock.nsecsElapsed();
        for (qsizetype at = bytes.indexOf("CC65"); at >= 0 && at + 6 <= bytes.size(); at = bytes.indexOf("CC65", at + 4)) {
            const int serial = bytes.mid(at + 4, 2).toInt();
            const auto it = m_sentAt.find(serial);
            if (it == m_sentAt.end())
                continue;
            m_delays.append(now - it.value());
            m_sentAt.erase(it);
        }
    }

    void start(int intervalMs)
    {
        m_delays.clear();
        m_send.start(intervalMs);
    }
    // Stops sending and waits (a while) for the last acknowledgements.
    void stop()
    {
        m_send.stop();
        QElapsedTimer wait;
        wait.start();
        while (!m_sentAt.isEmpty() && wait.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const QList<qint64> &delays() const { return m_delays; }
    int unanswered() const { return int(m_sentAt.size()); }

private:
    void sendOne()
    {
        const int serial = m_next % 100;
        if (m_sentAt.contains(serial))
            return; // a hundred in flight: the exchange waits
        ++m_next;
        const int ext = int(m_next % 120);
        const QString record = QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmmss")) + QStringLiteral("00")
                               + hex(ext, 4) + (QString::number(8000 + ext) + QStringLiteral("FFFF")) + QStringLiteral("FF")
                               + QStringLiteral("FFFF")
                               + (QStringLiteral("139") + QString::number(10000000 + m_next) + QString(24, QLatin1Char('F'))).left(24)
                               + QStringLiteral("00015A") + QStringLiteral("0114") + QStringLiteral("0000") + QStringLiteral("0028")
                               + QStringLiteral("00") + QStringLiteral("003700") + QStringLiteral("000000");
        m_sentAt.insert(serial, m_clock.nsecsElapsed());
        receive("CC65" + QByteArray::number(serial).rightJustified(2, '0') + record.toLatin1() + '\r');
    }

    QElapsedTimer m_clock;
    QTimer m_send;
    qint64 m_next = 0;
    QHash<int, qint64> m_sentAt;
    QList<qint64> m_delays;
};

// How late a 1 ms timer on this thread fires, while it runs.
class WindowThreadProbe
{
public:
    WindowThreadProbe()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last >= 0)
                m_worst = std::max(m_worst, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_worst = 0;
        m_last = -1;
        m_clock.start();
        m_tick.start();
    }
    double stopWorstMs()
    {
        m_tick.stop();
        return std::max(0.0, m_worst / 1e6 - 1.0);
    }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_worst = 0;
};

double worstMs(const QList<qint64> &delays)
{
    return delays.isEmpty() ? -1 : *std::max_element(delays.begin(), delays.end()) / 1e6;
}

double p99Ms(QList<qint64> delays)
{
    if (delays.isEmpty())
        return -1;
    std::sort(delays.begin(), delays.end());
    return delays.at(qsizetype(delays.size() * 0.99)) / 1e6;
}

// Handles events while work (on another thread) runs.
void runBeside(const std::function<void()> &work)
{
    QThread *thread = QThread::create(work);
    bool done = false;
    QObject::connect(thread, &QThread::finished, [&done] { done = true; });
    thread->start();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    thread->wait();
    delete thread;
}

const QString BackupGoal = QStringLiteral("backup of Bill.db while records arrive: throughput >= 0.5 x cp");
const QString WindowGoal = QStringLiteral("window's thread during the backup: worst delay < 20 ms");
const QString AckGoal = QStringLiteral("acknowledgements during the backup: worst <= 100 ms above the worst without");
const QString ChunkGoal = QStringLiteral("archive of the records: largest chunk <= 100 ms");

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (BenchGoals::listed(args, {BackupGoal, WindowGoal, AckGoal, ChunkGoal}))
        return 0;
    const qint64 records = BenchGoals::option(args, QStringLiteral("--records"), QStringLiteral("2000000")).toLongLong();
    const int intervalMs = BenchGoals::option(args, QStringLiteral("--interval"), QStringLiteral("20")).toInt();
    const QString cache = BenchGoals::option(args, QStringLiteral("--db"), QString());

    QTemporaryDir scratch(QStringLiteral("/tmp/kelvan-bench-XXXXXX"));
    TestHome home;
    if (!scratch.isValid() || !home.isValid() || !home.openStores()) {
        std::fprintf(stderr, "cannot set up the program folder\n");
        return 1;
    }
    // The program's connections stay open (the deposits of the records go through them).
    const QString bill = home.paths().billDb();
    std::printf("Bill.db with %lld settled call records of 2019-2022; a record every %d ms from the exchange\n", records,
                intervalMs);
    std::fflush(stdout);
    QElapsedTimer fill;
    fill.start();
    QString error;
    const BillFiller::Spec spec{QDateTime(QDate(2019, 1, 1), QTime()), QDateTime(QDate(2023, 1, 1), QTime()), records, 100, 400, 0};
    if (!cache.isEmpty()) {
        // The kept file holds exactly these records, or it is made again.
        if (!QFileInfo(cache).isFile() || SnapshotCopy::verify(cache, QStringLiteral("Bill")).rows != records) {
            QFile::remove(cache);
            if (!QFile::copy(bill, cache) || !BillFiller::fill(cache, spec, &error)) {
                std::fprintf(stderr, "fill failed: %s\n", qPrintable(error));
                return 1;
            }
        }
        home.closeStores();
        for (const char *suffix : {"-wal", "-shm"})
            QFile::remove(bill + QLatin1String(suffix));
        if (!QFile::remove(bill) || !QFile::copy(cache, bill) || !home.openStores()) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(cache));
            return 1;
        }
    } else if (!BillFiller::fill(bill, spec, &error)) {
        std::fprintf(stderr, "fill failed: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 billBytes = QFileInfo(bill).size();
    std::printf("(filled in %.0f s: Bill.db %.0f MB)\n", fill.elapsed() / 1000.0, billBytes / 1048576.0);
    std::fflush(stdout);

    // 1. cp of the same file to the same disk, synced.
    const QString cpTarget = scratch.path() + QStringLiteral("/cp.db");
    QElapsedTimer cpClock;
    cpClock.start();
    if (QProcess::execute(QStringLiteral("cp"), {bill, cpTarget}) != 0 || !SnapshotCopy::syncFile(cpTarget)) {
        std::fprintf(stderr, "cp failed\n");
        return 1;
    }
    const double cpSeconds = cpClock.nsecsElapsed() / 1e9;
    QFile::remove(cpTarget);

    // The program's intake on the folder.
    BillWriter writer;
    if (!writer.start(bill, home.paths().switchDb(), BillWriter::Threading::OwnThread, &error)) {
        std::fprintf(stderr, "cannot start the writer: %s\n", qPrintable(error));
        return 1;
    }
    CallRecordIntake intake(&writer);
    ExchangeLink link;
    constexpr int Hour = 3600 * 1000;
    link.setIntervals(LinkIntervals{Hour, Hour, Hour, Hour, Hour});
    auto transport = std::make_unique<PacedExchange>();
    PacedExchange *exchange = transport.get();
    link.setConnection(std::move(transport), 1, QStringLiteral("127.0.0.1"));
    link.setCallRecordStore(&intake);
    link.openLink();
    exchange->receive("CC0901\r");
    WindowThreadProbe probe;

    // 2. The intake alone, for about as long as cp took (at least 10 s).
    const int aloneMs = int(qMax(10000.0, cpSeconds * 2000));
    exchange->start(intervalMs);
    probe.start();
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < aloneMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const double aloneWindow = probe.stopWorstMs();
    exchange->stop();
    const QList<qint64> alone = exchange->delays();

    // 3. The intake while a backup runs.
    const QString folder = scratch.path() + QStringLiteral("/backup");
    BackupRun::Outcome backup;
    exchange->start(intervalMs);
    probe.start();
    runBeside([&] {
        BackupRun::yieldToIntake(); // as the program's backup thread does
        backup = BackupRun::run(home.paths(), folder);
    });
    const double backupWindow = probe.stopWorstMs();
    exchange->stop();
    const QList<qint64> during = exchange->delays();
    if (!backup.ok) {
        std::fprintf(stderr, "backup failed: %s\n", qPrintable(backup.error));
        return 1;
    }
    const double checkSeconds = backup.checkMs / 1000.0;
    const double backupSeconds = backup.elapsedMs / 1000.0;
    const double cpRate = billBytes / cpSeconds / 1048576.0;
    const double backupRate = billBytes / backupSeconds / 1048576.0;
    const double ratio = backupRate / cpRate;

    std::printf("\n%-52s %10s %10s\n", "", "seconds", "MB/s");
    std::printf("%-52s %10.1f %10.0f\n", "cp of Bill.db (synced)", cpSeconds, cpRate);
    std::printf("%-52s %10.1f %10.0f\n", "backup of Bill.db and Switch.db, intake running", backupSeconds, backupRate);
    std::printf("%-52s %10.1f\n", "  of it the checks (integrity_check, row count)", checkSeconds);
    std::printf("%-52s %10.1f %10.0f\n", "  the rest: snapshot copy, sync, rename", backupSeconds - checkSeconds,
                billBytes / qMax(1e-9, backupSeconds - checkSeconds) / 1048576.0);
    std::printf("%-52s %10.0f\n", "  records in the Bill copy", double(backup.billRows));
    std::printf("\n%-52s %10s %10s %10s %8s\n", "acknowledgements", "worst ms", "p99 ms", "window ms", "records");
    std::printf("%-52s %10.1f %10.1f %10.1f %8lld\n", "intake alone", worstMs(alone), p99Ms(alone), aloneWindow,
                qint64(alone.size()));
    std::printf("%-52s %10.1f %10.1f %10.1f %8lld\n", "intake during the backup", worstMs(during), p99Ms(during),
                backupWindow, qint64(during.size()));
    std::fflush(stdout);

    // 4. The archive of every record, the intake running.
    BillArchiver archiver(&writer, home.paths());
    bool archived = false, archiveOk = false;
    QObject::connect(&archiver, &BillArchiver::runFinished, [&](bool ok) {
        archived = true;
        archiveOk = ok;
    });
    // Chunk times, to tell a few slow chunks from a target set too high.
    QList<qint64> chunkNs;
    QObject::connect(&archiver, &BillArchiver::chunkDone, [&](int, qint64 busyNs) { chunkNs.append(busyNs); });
    QElapsedTimer archiveClock;
    exchange->start(intervalMs);
    probe.start();
    archiveClock.start();
    archiver.start(QStringLiteral("2024-01-01 00:00:00"));
    while (!archived)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double archiveSeconds = archiveClock.nsecsElapsed() / 1e9;
    const double archiveWindow = probe.stopWorstMs();
    exchange->stop();
    const QList<qint64> duringArchive = exchange->delays();
    const BillArchiver::RunStats stats = archiver.lastRun();
    std::printf("%-52s %10.1f %10.1f %10.1f %8lld\n", "intake during the archive run", worstMs(duringArchive),
                p99Ms(duringArchive), archiveWindow, qint64(duringArchive.size()));
    std::printf("\narchive run: %s, %lld records and %lld raw records moved in %d chunks, %.1f s (%.0f records/s);\n"
                "  writer held %.1f s in all, largest chunk %.1f ms, mean %.1f ms\n",
                archiveOk ? "done" : qPrintable(QStringLiteral("failed: ") + stats.error), stats.moved, stats.rawMoved,
                stats.chunks, archiveSeconds, stats.moved / qMax(archiveSeconds, 1e-9), stats.totalNs / 1e9,
                stats.largestChunkNs / 1e6, stats.chunks > 0 ? stats.totalNs / 1e6 / stats.chunks : 0.0);
    std::sort(chunkNs.begin(), chunkNs.end());
    if (!chunkNs.isEmpty()) {
        const auto at = [&](double q) { return chunkNs.at(qMin(qsizetype(q * chunkNs.size()), chunkNs.size() - 1)) / 1e6; };
        std::printf("  chunk times: median %.1f ms, p99 %.1f ms, p99.9 %.1f ms; over 100 ms: %lld of %lld\n", at(0.5),
                    at(0.99), at(0.999), qint64(std::count_if(chunkNs.begin(), chunkNs.end(), [](qint64 ns) { return ns > 100000000; })),
                    qint64(chunkNs.size()));
    }
    writer.stop();

    const double extra = worstMs(during) - worstMs(alone);
    std::printf("\n");
    BenchGoals::report(BackupGoal, QStringLiteral("%1 (Bill.db %2 MB)").arg(ratio, 0, 'f', 2).arg(billBytes / 1048576.0, 0, 'f', 0),
         ratio >= 0.5);
    BenchGoals::report(WindowGoal, QStringLiteral("%1 ms").arg(backupWindow, 0, 'f', 1), backupWindow < 20);
    BenchGoals::report(AckGoal, QStringLiteral("%1 ms").arg(extra, 0, 'f', 1), extra <= 100 && exchange->unanswered() == 0);
    BenchGoals::report(ChunkGoal, QStringLiteral("%1 ms (%2 records)").arg(stats.largestChunkNs / 1e6, 0, 'f', 1).arg(stats.moved),
         archiveOk && stats.largestChunkNs <= 100LL * 1000 * 1000);
    return 0;
}
