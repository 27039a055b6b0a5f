// Call-record intake as the program runs it, on a call-record database that already holds
// many records (1,000,000 by default), against plain SQL doing the same work, measured on
// the disk (each commit synced) and again on tmpfs (no sync: the processor's share alone).
//
// In each place, five kinds of work take turns in short interleaved rounds, so that the
// machine's changing load hits all of them alike:
//   plain       single-row INSERT commits (WAL, synchronous=FULL) into a table of a copy of
//               the same database file: what one durable commit costs there;
//   SQL         the rows the intake writes (duplicate check, OrginBill, LastBill, Bill, the
//               deposit in Switch.db) by prepared statements in one loop, one commit per
//               record, the fields parsed ahead of the timed loop;
//   single      the program: link, intake and the Bill.db writer thread, fed by an exchange
//               that sends the next record only after the acknowledgement of the last;
//   SQL x 50    the plain SQL loop with 50 records per transaction;
//   batches     the program fed by an exchange with 50 records in flight (as viva-sim and
//               the real exchange do), so the link groups what waits into batches.
// Then, in rounds of their own so that the goals' figures stay as they were, plain SQL and
// single records again beside single records with the writer's work done on the link's
// thread (the writer's measurement mode, not how the program runs): what the program costs
// without its two thread hand-overs; printed, no goal.
// Records carry random callers and called numbers, so the indexes are hit all over.
//
// Processor time per record is taken two ways: the process's CPU time in the rounds above
// (both threads, noisy on a shared machine), and instruction counts of a second run of this
// program under callgrind (repeatable), when valgrind is installed.
//
// A single record crosses threads twice (to the writer and back with its result), and the
// machine charges each crossing to the process. What that costs here is measured on its own
// at the end: two threads passing work back and forth the way the writer's queue does,
// each side busy for about as long as its part of a record takes, once free to run on any
// processor and once both on one processor. The figures are printed beside the CPU goal's
// budget (0.2 x plain SQL) for information; they are no goal and change no goal's figure.
//
// Goals, each with its own line and figure:
//   single records >= 0.5 x plain; single >= 0.9 x SQL; batches >= 0.9 x SQL x 50 (each on
//   the disk and on tmpfs); processor time of a single record <= 1.2 x SQL (CPU time on
//   both, instructions under callgrind).
//
//   bench_intake [--records N] [--held N] [--db FILE] [--disk DIR] [--tmpfs DIR]
//                [--instr-records N] [--profile-dir DIR] [--goals]
//
// --records: per kind and place (default 2000); --held: records in Bill.db beforehand;
// --db keeps the filled Bill.db in FILE for the next run (used again when it holds --held
// records); --disk/--tmpfs: where the program folders go (defaults: the temporary folder,
// /dev/shm); --instr-records: records per kind under callgrind (default 200, 0 skips it);
// --profile-dir keeps the callgrind files there (callgrind_annotate reads them).

#include "BenchFolder.h"
#include "BenchGoals.h"
#include "FakeTransport.h"
#include "TestHome.h"

#include "billing/BillWriter.h"
#include "billing/CallRecordCodec.h"
#include "billing/CallRecordIntake.h"
#include "core/DataStores.h"
#include "core/Database.h"
#include "link/ExchangeLink.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BENCH_CALLGRIND 1
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(what)
#endif

namespace {

constexpr int Rounds = 10;
constexpr int Window = 50;
constexpr double SingleVsPlain = 0.5;
constexpr double SingleVsSql = 0.9;
constexpr double BatchesVsSql = 0.9;
constexpr double CpuVsSql = 1.2;

QString goalSingleVsPlain(const QString &place)
{
    return QStringLiteral("intake (%1): single records >= %2 x plain single-row commits").arg(place).arg(SingleVsPlain);
}
QString goalSingleVsSql(const QString &place)
{
    return QStringLiteral("intake (%1): single records >= %2 x plain SQL writing the same rows").arg(place).arg(SingleVsSql);
}
QString goalBatches(const QString &place)
{
    return QStringLiteral("intake (%1): batches >= %2 x plain SQL in transactions of %3")
        .arg(place)
        .arg(BatchesVsSql)
        .arg(Window);
}
QString goalCpu(const QString &place)
{
    return QStringLiteral("intake (%1): CPU time per single record <= %2 x plain SQL").arg(place).arg(CpuVsSql);
}
QString goalInstructions()
{
    return QStringLiteral("intake (callgrind): instructions per single record <= %1 x plain SQL").arg(CpuVsSql);
}
const QStringList Places{QStringLiteral("disk"), QStringLiteral("tmpfs")};

// The goals of one place. Against plain single-row commits only on the disk: that goal is
// about the cost of a durable commit; on tmpfs a single-row insert costs next to nothing
// and the ratio is printed for information only.
QStringList placeGoals(const QString &place)
{
    QStringList goals;
    if (place == QLatin1String("disk"))
        goals << goalSingleVsPlain(place);
    goals << goalSingleVsSql(place) << goalBatches(place) << goalCpu(place);
    return goals;
}

QStringList allGoals()
{
    QStringList goals;
    for (const QString &p : Places)
        goals << placeGoals(p);
    goals << goalInstructions();
    return goals;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Of the process's processor time, what the kernel spent for it (system calls, syncs,
// waking threads).
double systemSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6;
}

QString hex(qint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

// Distinct, well-formed 88-character records: random extension (caller 8000 + index),
// account on one in three, random called number; the start time makes each unique.
class RecordMaker
{
public:
    explicit RecordMaker(quint32 seed) : m_random(seed) {}

    QString next(const QDateTime &start)
    {
        const int ext = int(m_random.bounded(120));
        const QString account = m_random.bounded(3) == 0 ? hex(m_random.bounded(512), 4) : QStringLiteral("FFFF");
        static const char *const kinds[] = {"", "", "0", "00", "A", "B", "13"};
        QString called = QString::fromLatin1(kinds[m_random.bounded(7)]);
        while (called.size() < 11)
            called += QChar(u'0' + m_random.bounded(10));
        return start.toString(QStringLiteral("yyMMddHHmmss")) + QStringLiteral("00") + hex(ext, 4)
            + (QString::number(8000 + ext) + QStringLiteral("FFFF")) + QStringLiteral("FF") + account
            + (called + QString(24, QLatin1Char('F'))).left(24) + QStringLiteral("00015A")
            + hex(m_random.bounded(30), 2) + hex(m_random.bounded(100), 2) + QStringLiteral("0000")
            + QStringLiteral("0028") + QStringLiteral("00") + hex(m_random.bounded(0x10000), 4)
            + QStringLiteral("00") + QStringLiteral("000000");
    }

    // `count` records starting one second apart from `from`.
    QStringList make(int count, QDateTime &from)
    {
        QStringList out;
        for (int i = 0; i < count; ++i) {
            out.append(next(from));
            from = from.addSecs(1);
        }
        return out;
    }

private:
    QRandomGenerator m_random;
};

bool exec(QSqlQuery &q, const char *what)
{
    if (q.exec())
        return true;
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(q.lastError().text()));
    return false;
}

bool exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

QSqlDatabase openDurable(const QString &name, const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (db.open()) {
        exec(db, QStringLiteral("PRAGMA journal_mode = WAL"));
        exec(db, QStringLiteral("PRAGMA synchronous = FULL"));
    }
    return db;
}

void closeConnection(const QString &name)
{
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

// The prepared statements that write what the intake writes, as plain SQL: the raw texts,
// the Bill row, and the deposit of the extension or account (Switch.db, when given).
class PlainIntake
{
public:
    explicit PlainIntake(const QSqlDatabase &db, const QSqlDatabase &switchDb = QSqlDatabase())
        : begin(db), commit(db), dup(db), orgin(db), last(db), bill(db), extFore(switchDb), accFore(switchDb),
          m_deposits(switchDb.isOpen()), m_switchOpen(switchDb.isOpen())
    {
        begin.prepare(QStringLiteral("BEGIN IMMEDIATE"));
        commit.prepare(QStringLiteral("COMMIT"));
        dup.prepare(QStringLiteral("SELECT 1 FROM LastBill WHERE CsBill = ? LIMIT 1"));
        orgin.prepare(QStringLiteral("INSERT INTO OrginBill (CsIndex, CsDate, CsBill, CsBezh) VALUES (?, ?, ?, '')"));
        last.prepare(QStringLiteral("INSERT INTO LastBill (CsIndex, CsDate, CsBill, CsBezh) VALUES (?, ?, ?, '')"));
        bill.prepare(QStringLiteral("INSERT INTO Bill (BillID, CsIndex, Caller, Acc, Recver, Dest, Inpass, StartTime, "
                                    "EndTime, TimeLen, TShCls, TotalFee, Total, Feeratio, Balance, Tag, CalledRaw) "
                                    "VALUES (?, ?, ?, ?, ?, '市话', ?, ?, ?, ?, 5, 0, ?, ?, ?, 0, ?)"));
        dup.setForwardOnly(true);
        if (m_deposits) {
            extFore.prepare(QStringLiteral("UPDATE InsideExt SET CsFore = ? WHERE CsIndex = ?"));
            accFore.prepare(QStringLiteral("UPDATE AcCount SET CsFore = ? WHERE CsIndex = ?"));
        }
    }

    // Parsed ahead of the timed loop: the plain loop only writes.
    struct Row
    {
        QString record;
        CallRecordCodec::Fields f;
        QString balance;
    };
    static QList<Row> rows(const QStringList &records)
    {
        QList<Row> out;
        for (const QString &r : records) {
            const CallRecordCodec::Fields f = CallRecordCodec::parse(r);
            out.append({r, f, CallRecordCodec::amountText(f.balanceCents)});
        }
        return out;
    }

    bool beginTransaction() { return exec(begin, "plain begin"); }
    bool commitTransaction() { return exec(commit, "plain commit"); }

    // Writes one record's Bill.db rows (inside a transaction), then its deposit.
    bool store(const Row &r, int serial, const QString &now)
    {
        dup.bindValue(0, r.record);
        if (!exec(dup, "plain duplicate check"))
            return false;
        if (dup.next())
            return false;
        dup.finish();
        for (QSqlQuery *q : {&orgin, &last}) {
            q->bindValue(0, QString::number(serial));
            q->bindValue(1, now);
            q->bindValue(2, r.record);
            if (!exec(*q, "plain raw insert"))
                return false;
        }
        int i = 0;
        bill.bindValue(i++, serial);
        bill.bindValue(i++, r.f.extension);
        bill.bindValue(i++, r.f.caller);
        bill.bindValue(i++, r.f.accText().isNull() ? QStringLiteral("") : r.f.accText());
        bill.bindValue(i++, r.f.recver);
        bill.bindValue(i++, r.f.inpass.isNull() ? QStringLiteral("") : r.f.inpass);
        bill.bindValue(i++, r.f.startText());
        bill.bindValue(i++, r.f.endText());
        bill.bindValue(i++, r.f.timeLen);
        bill.bindValue(i++, double(r.f.totalCents) / 100.0);
        bill.bindValue(i++, double(r.f.rateCents) / 100.0);
        bill.bindValue(i++, double(r.f.balanceCents) / 100.0);
        bill.bindValue(i++, r.f.dialled.isNull() ? QStringLiteral("") : r.f.dialled);
        return exec(bill, "plain Bill insert");
    }

    // Without the deposits: the Bill.db rows alone (for the figure beside the goal's).
    void setDeposits(bool on) { m_deposits = on && m_switchOpen; }

    bool deposit(const Row &r)
    {
        if (!m_deposits)
            return true;
        QSqlQuery &q = r.f.hasAccount() ? accFore : extFore;
        q.bindValue(0, r.balance);
        q.bindValue(1, r.f.hasAccount() ? r.f.account : r.f.extension);
        return exec(q, "plain deposit");
    }

    // One commit per record.
    bool storeSingle(const Row &r, int serial, const QString &now)
    {
        return beginTransaction() && store(r, serial, now) && commitTransaction() && deposit(r);
    }

    // `rows` in transactions of `per` records, each transaction's deposits after its commit.
    bool storeGrouped(const QList<Row> &rows, int per, const QString &now)
    {
        for (qsizetype at = 0; at < rows.size(); at += per) {
            const qsizetype end = qMin(rows.size(), at + per);
            if (!beginTransaction())
                return false;
            for (qsizetype i = at; i < end; ++i) {
                if (!store(rows.at(i), int(i % 100), now))
                    return false;
            }
            if (!commitTransaction())
                return false;
            for (qsizetype i = at; i < end; ++i) {
                if (!deposit(rows.at(i)))
                    return false;
            }
        }
        return true;
    }

private:
    QSqlQuery begin, commit, dup, orgin, last, bill, extFore, accFore;
    bool m_deposits = false;
    bool m_switchOpen = false;
};

// The exchange on the other end of the link: sends records with at most `window` of them
// waiting for their acknowledgement, the next ones as the acknowledgements come in (those
// arriving together go out together, as over TCP).
class BenchExchange : public FakeTransport
{
public:
    BenchExchange() : FakeTransport(Kind::Tcp) {}

    void write(const QByteArray &bytes) override
    {
        m_acks += int(bytes.count("CC65"));
        if (m_acks > 0 && !m_refillPosted) {
            m_refillPosted = true;
            QMetaObject::invokeMethod(this, [this] { refill(); }, Qt::QueuedConnection);
        }
    }

    // True once every record was acknowledged (within a minute).
    bool run(const QStringList &records, int window)
    {
        m_records = records;
        m_next = 0;
        m_acked = 0;
        m_inFlight = 0;
        m_acks = 0;
        m_window = window;
        refill();
        // Sleeps until something happens (the timer ends a run that stalls).
        bool expired = false;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [&expired] { expired = true; });
        deadline.start(60000);
        while (m_acked < m_records.size() && !expired)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return m_acked == m_records.size();
    }

private:
    void refill()
    {
        m_refillPosted = false;
        m_acked += m_acks;
        m_inFlight -= m_acks;
        m_acks = 0;
        QByteArray chunk;
        while (m_inFlight < m_window && m_next < m_records.size()) {
            chunk += "CC65" + QByteArray::number(m_next % 100).rightJustified(2, '0') + m_records.at(m_next).toLatin1()
                + '\r';
            ++m_inFlight;
            ++m_next;
        }
        if (!chunk.isEmpty())
            receive(chunk);
    }

    QStringList m_records;
    int m_next = 0;
    int m_acked = 0;
    int m_inFlight = 0;
    int m_acks = 0;
    int m_window = 1;
    bool m_refillPosted = false;
};

qint64 heldRecords(const QString &file)
{
    if (!QFileInfo::exists(file))
        return -1;
    qint64 n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_count"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT count(*) FROM LastBill")) && q.next())
                n = q.value(0).toLongLong();
        }
    }
    closeConnection(QStringLiteral("bench_count"));
    return n;
}

// A Bill.db from the template holding `count` distinct records spread over the past year,
// written as the intake writes them, its log copied back into the file.
bool prefill(const QString &file, qint64 count, RecordMaker &maker)
{
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
    if (!QFile::copy(TestHome::templateDir() + QStringLiteral("/Bill.db"), file)
        || !QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner))
        return false;
    const QString name = QStringLiteral("bench_fill");
    bool ok = false;
    {
        QSqlDatabase db = openDurable(name, file);
        exec(db, QStringLiteral("PRAGMA cache_size = -400000"));
        PlainIntake plain(db);
        if (plain.beginTransaction()) {
            QDateTime start = QDateTime::currentDateTime().addDays(-366);
            const qint64 step = qMax<qint64>(1, 365 * 86400 / qMax<qint64>(1, count));
            const QString now = start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            ok = true;
            for (qint64 i = 0; i < count && ok; ++i) {
                ok = plain.store(PlainIntake::rows({maker.next(start)}).first(), int(i % 100), now);
                start = start.addSecs(step);
            }
            ok = ok && plain.commitTransaction();
        }
        ok = ok && exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    closeConnection(name);
    return ok;
}

struct Figure
{
    qint64 ns = 0;
    double cpu = 0;
    double sys = 0; // of cpu, the kernel's part
    int records = 0;
    double perSecond() const { return ns > 0 ? records * 1e9 / double(ns) : 0; }
    double cpuMs() const { return records > 0 ? cpu * 1000.0 / records : 0; }
    double sysMs() const { return records > 0 ? sys * 1000.0 / records : 0; }
};

bool timed(Figure &figure, int records, const std::function<bool()> &work)
{
    const double cpu = cpuSeconds();
    const double sys = systemSeconds();
    QElapsedTimer t;
    t.start();
    const bool ok = work();
    figure.ns += t.nsecsElapsed();
    figure.cpu += cpuSeconds() - cpu;
    figure.sys += systemSeconds() - sys;
    figure.records += records;
    return ok;
}

// The program's intake on a folder: writer thread, intake with the table deposits, link on
// the fake exchange; plus the plain SQL connections to the same files (not with
// PlainSql::None, for a second rig on the same folder).
class Rig
{
public:
    enum class PlainSql { Open, None };
    explicit Rig(BenchFolder &folder, BillWriter::Threading threading = BillWriter::Threading::OwnThread,
                 PlainSql plainSql = PlainSql::Open)
        : m_folder(folder), m_threading(threading), m_plainSqlWanted(plainSql == PlainSql::Open)
    {
    }
    ~Rig()
    {
        m_link.shutdown();
        m_writer.stop();
        m_plainSql.reset();
        m_plain.reset();
        if (m_plainSqlWanted) {
            closeConnection(QStringLiteral("bench_sql"));
            closeConnection(QStringLiteral("bench_sql_switch"));
            closeConnection(QStringLiteral("bench_plain"));
        }
    }

    bool start(const QString &copyFile)
    {
        QString error;
        if (!m_writer.start(m_folder.paths().billDb(), m_folder.paths().switchDb(), m_threading, &error)) {
            std::fprintf(stderr, "cannot start the writer: %s\n", qPrintable(error));
            return false;
        }
        m_intake = std::make_unique<CallRecordIntake>(&m_writer);
        QObject::connect(&m_writer, &BillWriter::batchFinished, [this] { ++batches; });
        constexpr int Hour = 3600 * 1000;
        m_link.setIntervals(LinkIntervals{Hour, Hour, Hour, Hour, Hour});
        auto transport = std::make_unique<BenchExchange>();
        exchange = transport.get();
        m_link.setConnection(std::move(transport), 1, QStringLiteral("127.0.0.1"));
        m_link.setCallRecordStore(m_intake.get());
        m_link.openLink();
        exchange->receive("CC0901\r");
        if (!m_plainSqlWanted)
            return true;

        QSqlDatabase sqlDb = openDurable(QStringLiteral("bench_sql"), m_folder.paths().billDb());
        QSqlDatabase sqlSwitch = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_sql_switch"));
        sqlSwitch.setDatabaseName(m_folder.paths().switchDb());
        sqlSwitch.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!sqlDb.isOpen() || !sqlSwitch.open()) {
            std::fprintf(stderr, "cannot open the plain SQL connections\n");
            return false;
        }
        exec(sqlSwitch, QStringLiteral("PRAGMA synchronous = NORMAL"));
        m_plainSql = std::make_unique<PlainIntake>(sqlDb, sqlSwitch);

        if (!copyFile.isEmpty()) {
            QSqlDatabase copy = openDurable(QStringLiteral("bench_plain"), copyFile);
            exec(copy, QStringLiteral("CREATE TABLE IF NOT EXISTS Plain (id INTEGER PRIMARY KEY, CsBill TEXT NOT NULL)"));
            m_plain = std::make_unique<QSqlQuery>(copy);
            m_plain->prepare(QStringLiteral("INSERT INTO Plain (CsBill) VALUES (?)"));
        }
        return true;
    }

    bool plainInserts(const QStringList &records)
    {
        for (const QString &rec : records) {
            m_plain->bindValue(0, rec);
            if (!exec(*m_plain, "plain insert"))
                return false;
        }
        return true;
    }
    bool sqlSingles(const QList<PlainIntake::Row> &rows, const QString &now)
    {
        for (int i = 0; i < rows.size(); ++i) {
            if (!m_plainSql->storeSingle(rows.at(i), i % 100, now))
                return false;
        }
        return true;
    }
    bool sqlGrouped(const QList<PlainIntake::Row> &rows, const QString &now)
    {
        return m_plainSql->storeGrouped(rows, Window, now);
    }
    void sqlDeposits(bool on) { m_plainSql->setDeposits(on); }

    BenchExchange *exchange = nullptr;
    int batches = 0;

private:
    BenchFolder &m_folder;
    BillWriter::Threading m_threading;
    bool m_plainSqlWanted;
    BillWriter m_writer;
    std::unique_ptr<CallRecordIntake> m_intake;
    ExchangeLink m_link;
    std::unique_ptr<PlainIntake> m_plainSql;
    std::unique_ptr<QSqlQuery> m_plain;
};

// What the hand-over measurement needs of a place's figures.
struct PlaceFigures
{
    double sqlCpuMs = 0;    // plain SQL writing the intake's rows, per record
    double singleCpuMs = 0; // the program, single records
    double sqlWallUs = 0;   // plain SQL's time per record
};

// Figures of one place, printed as a table and as goal lines.
bool measurePlace(const QString &place, BenchFolder &folder, const QString &copyFile, int perRound, RecordMaker &maker,
                  QDateTime &start, PlaceFigures &figures)
{
    Rig rig(folder);
    if (!rig.start(copyFile))
        return false;
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    Figure plain, sql, single, sql50, batched;
    int batchRecords = 0, batchCount = 0;
    bool ok = true;
    for (int r = 0; r < Rounds && ok; ++r) {
        const QStringList plainRecords = maker.make(perRound, start);
        const auto sqlRows = PlainIntake::rows(maker.make(perRound, start));
        const QStringList singles = maker.make(perRound, start);
        const auto sql50Rows = PlainIntake::rows(maker.make(perRound, start));
        const QStringList burst = maker.make(perRound, start);
        const std::function<bool()> kinds[] = {
            [&] { return timed(plain, perRound, [&] { return rig.plainInserts(plainRecords); }); },
            [&] { return timed(sql, perRound, [&] { return rig.sqlSingles(sqlRows, now); }); },
            [&] { return timed(single, perRound, [&] { return rig.exchange->run(singles, 1); }); },
            [&] { return timed(sql50, perRound, [&] { return rig.sqlGrouped(sql50Rows, now); }); },
            [&] {
                const int before = rig.batches;
                const bool done = timed(batched, perRound, [&] { return rig.exchange->run(burst, Window); });
                batchRecords += perRound;
                batchCount += rig.batches - before;
                return done;
            },
        };
        // Each round starts with another kind.
        constexpr int Kinds = int(std::size(kinds));
        for (int k = 0; k < Kinds && ok; ++k)
            ok = kinds[(r + k) % Kinds]();
    }

    // For comparison only, in rounds of their own after the goals' rounds: the same program
    // with the writer's work done on the link's thread (the writer's measurement mode, not
    // how the program runs), i.e. single records without a thread hand-over, beside plain SQL
    // and the program's single records measured again.
    Figure sqlAgain, singleAgain, singleSame;
    Rig sameThread(folder, BillWriter::Threading::CallerThread, Rig::PlainSql::None);
    ok = ok && sameThread.start(QString());
    for (int r = 0; r < Rounds && ok; ++r) {
        const auto sqlRows = PlainIntake::rows(maker.make(perRound, start));
        const QStringList singles = maker.make(perRound, start);
        const QStringList singlesSame = maker.make(perRound, start);
        const std::function<bool()> kinds[] = {
            [&] { return timed(sqlAgain, perRound, [&] { return rig.sqlSingles(sqlRows, now); }); },
            [&] { return timed(singleAgain, perRound, [&] { return rig.exchange->run(singles, 1); }); },
            [&] { return timed(singleSame, perRound, [&] { return sameThread.exchange->run(singlesSame, 1); }); },
        };
        constexpr int Kinds = int(std::size(kinds));
        for (int k = 0; k < Kinds && ok; ++k)
            ok = kinds[(r + k) % Kinds]();
    }
    if (!ok) {
        std::fprintf(stderr, "%s: a store failed or stalled\n", qPrintable(place));
        return false;
    }

    std::printf("%-38s %10s %8s %14s %10s\n", qPrintable(QStringLiteral("on %1 (%2)").arg(place, folder.path())),
                "records/s", "ratio", "CPU ms/record", "of it sys");
    const auto line = [](const char *what, const Figure &f, double base) {
        std::printf("%-38s %10.0f %8.2f %14.3f %10.3f\n", what, f.perSecond(), base > 0 ? f.perSecond() / base : 0.0,
                    f.cpuMs(), f.sysMs());
    };
    line("plain single-row commits (copy)", plain, plain.perSecond());
    line("plain SQL, intake's rows", sql, plain.perSecond());
    line("program, single records", single, plain.perSecond());
    line("plain SQL, transactions of 50", sql50, plain.perSecond());
    line("program, batches (50 in flight)", batched, plain.perSecond());
    std::printf("(batches: %.1f records per commit on average)\n",
                batchCount > 0 ? double(batchRecords) / batchCount : 0.0);
    std::printf("rounds of their own, for comparison (no goal):\n");
    line("  plain SQL, intake's rows", sqlAgain, sqlAgain.perSecond());
    line("  program, single records", singleAgain, sqlAgain.perSecond());
    line("  the same, no thread hand-over", singleSame, sqlAgain.perSecond());
    std::printf("  (no thread hand-over: the writer's work on the link's thread, which the program does not do;\n"
                "   CPU time against plain SQL: %.3f without the hand-overs, %.3f with them)\n",
                singleSame.cpuMs() / sqlAgain.cpuMs(), singleAgain.cpuMs() / sqlAgain.cpuMs());
    std::fflush(stdout);

    figures.sqlCpuMs = sql.cpuMs();
    figures.singleCpuMs = single.cpuMs();
    figures.sqlWallUs = sql.perSecond() > 0 ? 1e6 / sql.perSecond() : 0;

    const double vsPlain = single.perSecond() / plain.perSecond();
    const double vsSql = single.perSecond() / sql.perSecond();
    const double batches = batched.perSecond() / sql50.perSecond();
    const double cpu = single.cpuMs() / sql.cpuMs();
    if (placeGoals(place).contains(goalSingleVsPlain(place)))
        BenchGoals::report(goalSingleVsPlain(place), QStringLiteral("%1").arg(vsPlain, 0, 'f', 3), vsPlain >= SingleVsPlain);
    else
        std::printf("(single records against plain single-row commits: %.3f; no goal here)\n", vsPlain);
    BenchGoals::report(goalSingleVsSql(place), QStringLiteral("%1").arg(vsSql, 0, 'f', 3), vsSql >= SingleVsSql);
    BenchGoals::report(goalBatches(place), QStringLiteral("%1").arg(batches, 0, 'f', 3), batches >= BatchesVsSql);
    BenchGoals::report(goalCpu(place),
                       QStringLiteral("%1 (%2 / %3 ms)").arg(cpu, 0, 'f', 3).arg(single.cpuMs(), 0, 'f', 3).arg(sql.cpuMs(), 0, 'f', 3),
                       cpu <= CpuVsSql);
    return true;
}

// Keeps this thread busy for `us` microseconds: one side's share of a record.
void busy(double us)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(qint64(us * 1000.0));
    while (std::chrono::steady_clock::now() < until) {
    }
}

bool pinCurrentThread(const cpu_set_t &set)
{
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

// Processor time per round trip beyond the busy time, in ms: work handed to a second thread
// through queued calls (as records go to the writer), `writerUs` of work there, the result
// handed back the same way, `mainUs` of work here, and the next round trip. oneProcessor
// keeps both threads on the processor this one runs on. Negative when it could not run.
double handOverMs(int trips, double writerUs, double mainUs, bool oneProcessor)
{
    cpu_set_t saved;
    CPU_ZERO(&saved);
    if (pthread_getaffinity_np(pthread_self(), sizeof saved, &saved) != 0)
        return -1;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    const cpu_set_t &use = oneProcessor ? one : saved;

    QThread thread;
    QObject worker;
    worker.moveToThread(&thread);
    thread.start();
    QObject home;
    bool pinned = pinCurrentThread(use);
    QMetaObject::invokeMethod(&worker, [&] { pinned = pinCurrentThread(use) && pinned; }, Qt::BlockingQueuedConnection);

    int done = 0;
    int target = 0;
    std::function<void()> send = [&] {
        QMetaObject::invokeMethod(
            &worker,
            [&] {
                busy(writerUs);
                QMetaObject::invokeMethod(
                    &home,
                    [&] {
                        busy(mainUs);
                        if (++done < target)
                            send();
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    };
    const auto run = [&](int count) {
        done = 0;
        target = count;
        send();
        while (done < target)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    run(qMin(trips, 200)); // warm-up
    const double cpu = cpuSeconds();
    run(trips);
    const double spent = cpuSeconds() - cpu;

    thread.quit();
    thread.wait();
    pinCurrentThread(saved);
    if (!pinned)
        return -1;
    return (spent * 1e3 - trips * (writerUs + mainUs) / 1e3) / trips;
}

// The hand-over figures, beside the budget the CPU goal leaves the program.
void handOvers(const PlaceFigures &figures, const QString &place)
{
    constexpr int Trips = 5000;
    constexpr double MainUs = 20.0;
    const double writerUs = qBound(10.0, figures.sqlWallUs, 2000.0);
    const double free = handOverMs(Trips, writerUs, MainUs, false);
    const double one = handOverMs(Trips, writerUs, MainUs, true);
    std::printf("thread hand-overs, two per single record (to the writer and back), %d round trips with %.0f us of work "
                "on the writer's side and %.0f us on the other:\n",
                Trips, writerUs, MainUs);
    const auto line = [](const char *what, double ms) {
        if (ms < 0)
            std::printf("  %-58s %s\n", what, "could not run");
        else
            std::printf("  %-58s %8.3f ms\n", what, ms);
    };
    line("processor time per record, threads on any processor", free);
    line("processor time per record, both threads on one processor", one);
    std::printf("  (%s: the program's single records take %.3f ms, plain SQL %.3f ms; the CPU goal leaves %.3f ms\n"
                "   for all the program's own work, hand-overs included)\n",
                qPrintable(place), figures.singleCpuMs, figures.sqlCpuMs, figures.sqlCpuMs * (CpuVsSql - 1.0));
    std::fflush(stdout);
}

// Under callgrind (started by instructionCounts below): the plain SQL and the program's
// single records, each counted between a reset and a dump of the counters.
int callgrindChild(const QStringList &args)
{
    const int records = BenchGoals::option(args, QStringLiteral("--records"), QStringLiteral("200")).toInt();
    BenchFolder folder(BenchGoals::option(args, QStringLiteral("--folder")));
    if (!folder.open())
        return 1;
    RecordMaker maker(20250101);
    QDateTime start = QDateTime::currentDateTime().addSecs(3 * 86400);
    Rig rig(folder);
    if (!rig.start(QString()))
        return 1;
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Warm up: statements prepared, caches filled, code loaded.
    if (!rig.sqlSingles(PlainIntake::rows(maker.make(20, start)), now) || !rig.exchange->run(maker.make(20, start), 1)
        || !rig.sqlGrouped(PlainIntake::rows(maker.make(Window, start)), now)
        || !rig.exchange->run(maker.make(Window, start), Window))
        return 1;
    const auto sqlRows = PlainIntake::rows(maker.make(records, start));
    const QStringList singles = maker.make(records, start);
    const auto groupedRows = PlainIntake::rows(maker.make(records, start));
    const QStringList burst = maker.make(records, start);
    const auto billRows = PlainIntake::rows(maker.make(records, start));
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
    rig.sqlDeposits(false);
    bool ok = rig.sqlSingles(billRows, now);
    rig.sqlDeposits(true);
    CALLGRIND_DUMP_STATS_AT("sqlbill");
    ok = ok && rig.sqlSingles(sqlRows, now);
    CALLGRIND_DUMP_STATS_AT("sql");
    ok = ok && rig.exchange->run(singles, 1);
    CALLGRIND_DUMP_STATS_AT("single");
    ok = ok && rig.sqlGrouped(groupedRows, now);
    CALLGRIND_DUMP_STATS_AT("sql50");
    ok = ok && rig.exchange->run(burst, Window);
    CALLGRIND_DUMP_STATS_AT("batches");
    return ok ? 0 : 1;
}

// Instructions of each dump the callgrind child wrote, by the dump's name.
QHash<QString, qint64> readDumps(const QString &dir)
{
    QHash<QString, qint64> out;
    for (const QFileInfo &fi : QDir(dir).entryInfoList({QStringLiteral("callgrind.out*")}, QDir::Files)) {
        QFile f(fi.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QString name;
        qint64 total = -1;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine().trimmed();
            if (line.startsWith("desc: Trigger: Client Request: "))
                name = QString::fromLatin1(line.mid(31));
            else if (line.startsWith("summary: ") || line.startsWith("totals: "))
                total = line.mid(line.indexOf(' ') + 1).split(' ').value(0).toLongLong();
        }
        if (!name.isEmpty() && total >= 0)
            out.insert(name, total);
    }
    return out;
}

void instructionCounts(const QString &program, const QString &folder, int records, const QString &profileDir)
{
#ifndef BENCH_CALLGRIND
    BenchGoals::notRun(goalInstructions(), QStringLiteral("built without valgrind/callgrind.h"));
    return;
#endif
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty()) {
        BenchGoals::notRun(goalInstructions(), QStringLiteral("valgrind not installed"));
        return;
    }
    QTemporaryDir scratch;
    const QString outDir = profileDir.isEmpty() ? scratch.path() : profileDir;
    QDir().mkpath(outDir);
    for (const QFileInfo &fi : QDir(outDir).entryInfoList({QStringLiteral("callgrind.out*")}, QDir::Files))
        QFile::remove(fi.filePath());
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(valgrind, {QStringLiteral("-q"), QStringLiteral("--tool=callgrind"), QStringLiteral("--instr-atstart=no"),
                           QStringLiteral("--callgrind-out-file=%1/callgrind.out").arg(outDir), program,
                           QStringLiteral("--callgrind-child"), QStringLiteral("--folder"), folder,
                           QStringLiteral("--records"), QString::number(records)});
    if (!child.waitForFinished(30 * 60 * 1000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        BenchGoals::notRun(goalInstructions(), QStringLiteral("the run under callgrind failed"));
        return;
    }
    const QHash<QString, qint64> dumps = readDumps(outDir);
    const qint64 sql = dumps.value(QStringLiteral("sql"), -1);
    const qint64 single = dumps.value(QStringLiteral("single"), -1);
    if (sql <= 0 || single <= 0) {
        BenchGoals::notRun(goalInstructions(), QStringLiteral("no callgrind dumps"));
        return;
    }
    std::printf("instructions per record under callgrind (%d records per kind, on %s):\n", records, qPrintable(folder));
    const std::pair<const char *, const char *> kinds[] = {
        {"sqlbill", "plain SQL, Bill.db rows alone, one commit each"},
        {"sql", "plain SQL, the same rows with the deposit, one commit each"},
        {"single", "program, single records"},
        {"sql50", "plain SQL with the deposits, transactions of 50"},
        {"batches", "program, batches (50 in flight)"},
    };
    for (const auto &[kind, what] : kinds)
        std::printf("  %-60s %10.0f\n", what, double(dumps.value(QLatin1String(kind))) / records);
    const qint64 bill = dumps.value(QStringLiteral("sqlbill"), -1);
    if (bill > 0)
        std::printf("  (single records against the Bill.db rows alone: %.3f)\n", double(single) / double(bill));
    const double ratio = double(single) / double(sql);
    BenchGoals::report(goalInstructions(),
                       QStringLiteral("%1 (%2 / %3 instructions)").arg(ratio, 0, 'f', 3).arg(single / records).arg(sql / records),
                       ratio <= CpuVsSql);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (BenchGoals::listed(args, allGoals()))
        return 0;
    if (args.contains(QStringLiteral("--callgrind-child")))
        return callgrindChild(args);

    using BenchGoals::option;
    const int perKind = qMax(Rounds, option(args, QStringLiteral("--records"), QStringLiteral("2000")).toInt());
    const qint64 held = option(args, QStringLiteral("--held"), QStringLiteral("1000000")).toLongLong();
    const QString keep = option(args, QStringLiteral("--db"));
    const QString diskDir = option(args, QStringLiteral("--disk"), QDir::tempPath());
    const QString tmpfsDir = option(args, QStringLiteral("--tmpfs"), QStringLiteral("/dev/shm"));
    const int instrRecords = option(args, QStringLiteral("--instr-records"), QStringLiteral("200")).toInt();
    const QString profileDir = option(args, QStringLiteral("--profile-dir"));
    const int perRound = perKind / Rounds;

    QTemporaryDir scratch(diskDir + QStringLiteral("/kelvan-bench-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(diskDir));
        return 1;
    }
    RecordMaker maker(20240611);
    const QString filled = keep.isEmpty() ? scratch.path() + QStringLiteral("/filled.db") : keep;
    QElapsedTimer fill;
    fill.start();
    if (heldRecords(filled) != held) {
        if (!prefill(filled, held, maker)) {
            std::fprintf(stderr, "prefill failed\n");
            return 1;
        }
        std::printf("filled %s with %lld records in %.0f s\n", qPrintable(filled), held, fill.elapsed() / 1000.0);
    }
    std::printf("call-record intake on a Bill.db holding %lld records (%.0f MB); %d records per kind and place in %d "
                "interleaved rounds\n",
                held, QFileInfo(filled).size() / 1048576.0, perRound * Rounds, Rounds);
    std::fflush(stdout);

    int exitCode = 0;
    QDateTime start = QDateTime::currentDateTime();
    std::optional<BenchFolder> diskFolder, tmpfsFolder;
    std::optional<std::pair<QString, PlaceFigures>> measured; // tmpfs's when it ran, else the disk's
    for (const QString &place : Places) {
        const QString dir = place == QLatin1String("disk") ? diskDir : tmpfsDir;
        const bool tmpfs = BenchFolder::isTmpfs(dir);
        if (!QFileInfo(dir).isDir() || tmpfs != (place == QLatin1String("tmpfs"))) {
            const QString why = QStringLiteral("%1 is %2").arg(dir, QFileInfo(dir).isDir() ? (tmpfs ? QStringLiteral("tmpfs") : QStringLiteral("not tmpfs")) : QStringLiteral("missing"));
            for (const QString &g : placeGoals(place))
                BenchGoals::notRun(g, why);
            exitCode = 1;
            continue;
        }
        std::optional<BenchFolder> &folder = place == QLatin1String("tmpfs") ? tmpfsFolder : diskFolder;
        folder.emplace(dir, filled);
        const QString copyFile = folder->path() + QStringLiteral("/copy.db");
        PlaceFigures figures;
        if (!folder->open() || !QFile::copy(folder->paths().billDb(), copyFile)
            || !measurePlace(place, *folder, copyFile, perRound, maker, start, figures)) {
            for (const QString &g : placeGoals(place))
                BenchGoals::notRun(g, QStringLiteral("failed"));
            exitCode = 1;
        } else if (!measured || place == QLatin1String("tmpfs")) {
            measured.emplace(place, figures);
        }
        QFile::remove(copyFile);
        closeDataStores();
        if (place == QLatin1String("disk"))
            folder.reset();
    }

    if (measured)
        handOvers(measured->second, measured->first);

    if (instrRecords <= 0) {
        BenchGoals::notRun(goalInstructions(), QStringLiteral("skipped (--instr-records 0)"));
    } else if (!tmpfsFolder) {
        BenchGoals::notRun(goalInstructions(), QStringLiteral("no folder on tmpfs"));
    } else {
        instructionCounts(QCoreApplication::applicationFilePath(), tmpfsFolder->path(), instrRecords, profileDir);
    }
    return exitCode;
}
