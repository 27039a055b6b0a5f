// Call-record intake as the program runs it, on a call-record database that already holds
// many records (1,000,000 by default), against plain SQL doing the same durable commits.
//
// Four kinds of work take turns in short interleaved rounds, so that the disk's changing
// mood hits all of them alike:
//   plain      single-row INSERT commits (WAL, synchronous=FULL) into a table of a copy of
//              the same database file: what one durable commit costs here;
//   plain SQL  the rows the intake writes (duplicate check, OrginBill, LastBill, Bill) by
//              prepared statements in one loop, one commit per record, same database;
//   single     the program: link, intake and the Bill.db writer thread, fed by an exchange
//              that sends the next record only after the acknowledgement of the last;
//   batches    the same program fed by an exchange with 50 records in flight (as viva-sim
//              and the real exchange do), so the link groups what waits into batches.
// Records carry random callers and called numbers, so the indexes are hit all over.
//
// Goals, each with its own line: single >= 0.5 x plain; single >= 0.9 x plain SQL (the
// program's own overhead); batches >= 5,000 records/s. Printed besides: processor time per
// record (both threads) and database pages written per record (WAL frames).
//
//   bench_intake [records-per-kind] [records-held]
//
// Everything lives in temporary folders under /tmp, removed at the end.

#include "FakeTransport.h"
#include "TestHome.h"

#include "billing/BillWriter.h"
#include "billing/CallRecordCodec.h"
#include "billing/CallRecordIntake.h"
#include "core/Database.h"
#include "link/ExchangeLink.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

namespace {

constexpr int Rounds = 10;
constexpr int Window = 50;

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

QString hex(qint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

// Distinct, well-formed 88-character records: random extension (caller 8000 + index),
// account on one in three, random called number; `n` makes the start time unique.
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

// The prepared statements that write what the intake writes, as plain SQL.
class PlainIntake
{
public:
    explicit PlainIntake(const QSqlDatabase &db) : begin(db), commit(db), dup(db), orgin(db), last(db), bill(db)
    {
        begin.prepare(QStringLiteral("BEGIN IMMEDIATE"));
        commit.prepare(QStringLiteral("COMMIT"));
        dup.prepare(QStringLiteral("SELECT 1 FROM LastBill WHERE CsBill = ? LIMIT 1"));
        orgin.prepare(QStringLiteral("INSERT INTO OrginBill (CsIndex, CsDate, CsBill, CsBezh) VALUES (?, ?, ?, '')"));
        last.prepare(QStringLiteral("INSERT INTO LastBill (CsIndex, CsDate, CsBill, CsBezh) VALUES (?, ?, ?, '')"));
        bill.prepare(QStringLiteral("INSERT INTO Bill (BillID, CsIndex, Caller, Acc, Recver, Dest, Inpass, StartTime, "
                                    "EndTime, TimeLen, TShCls, TotalFee, Total, Feeratio, Balance, Tag) "
                                    "VALUES (?, ?, ?, ?, ?, '市话', ?, ?, ?, ?, 5, 0, ?, ?, ?, 0)"));
        dup.setForwardOnly(true);
    }

    // Parsed ahead of the timed loop: the plain loop only writes.
    struct Row
    {
        QString record;
        CallRecordCodec::Fields f;
    };
    static QList<Row> rows(const QStringList &records)
    {
        QList<Row> out;
        for (const QString &r : records)
            out.append({r, CallRecordCodec::parse(r)});
        return out;
    }

    bool store(const Row &r, int serial, const QString &now, bool commitEach)
    {
        if (commitEach && !exec(begin, "plain begin"))
            return false;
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
        if (!exec(bill, "plain Bill insert"))
            return false;
        return !commitEach || exec(commit, "plain commit");
    }

private:
    QSqlQuery begin, commit, dup, orgin, last, bill;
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

// Fills the call-record tables with `count` distinct records spread over the past year.
bool prefill(qint64 count, RecordMaker &maker)
{
    QSqlDatabase db = Db::billDb();
    exec(db, QStringLiteral("PRAGMA cache_size = -400000"));
    PlainIntake plain(db);
    if (!db.transaction())
        return false;
    QDateTime start = QDateTime::currentDateTime().addDays(-366);
    const qint64 step = qMax<qint64>(1, 365 * 86400 / qMax<qint64>(1, count));
    for (qint64 i = 0; i < count; ++i) {
        const QString record = maker.next(start);
        const auto rows = PlainIntake::rows({record});
        if (!plain.store(rows.first(), int(i % 100), start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), false)) {
            db.rollback();
            return false;
        }
        start = start.addSecs(step);
    }
    const bool ok = db.commit();
    exec(db, QStringLiteral("PRAGMA cache_size = -2000"));
    return ok;
}

// WAL frames written while `work` runs, per record (the WAL is emptied first; the count is
// exact while the writers do not checkpoint on their own, hence a small `records`).
double pagesPerRecord(const QString &file, int records, const std::function<bool()> &work)
{
    const QString name = QStringLiteral("bench_checkpoint");
    double pages = -1;
    {
        QSqlDatabase db = openDurable(name, file);
        QSqlQuery q(db);
        int pageSize = 4096;
        if (q.exec(QStringLiteral("PRAGMA page_size")) && q.next())
            pageSize = q.value(0).toInt();
        q.finish();
        if (q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && q.next() && q.value(0).toInt() == 0) {
            q.finish();
            if (work()) {
                const qint64 size = QFileInfo(file + QStringLiteral("-wal")).size();
                pages = size <= 32 ? 0.0 : double(size - 32) / double(pageSize + 24) / records;
            }
        }
    }
    closeConnection(name);
    return pages;
}

struct Figure
{
    qint64 ns = 0;
    double cpu = 0;
    int records = 0;
    double perSecond() const { return ns > 0 ? records * 1e9 / double(ns) : 0; }
    double cpuMs() const { return records > 0 ? cpu * 1000.0 / records : 0; }
};

bool timed(Figure &figure, int records, const std::function<bool()> &work)
{
    const double cpu = cpuSeconds();
    QElapsedTimer t;
    t.start();
    const bool ok = work();
    figure.ns += t.nsecsElapsed();
    figure.cpu += cpuSeconds() - cpu;
    figure.records += records;
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int perKind = qMax(Rounds * Window, args.size() > 1 ? args.at(1).toInt() : 2000);
    const qint64 held = args.size() > 2 ? args.at(2).toLongLong() : 1000000;
    const int perRound = perKind / Rounds;

    QTemporaryDir scratch(QStringLiteral("/tmp/kelvan-bench-XXXXXX"));
    TestHome home;
    if (!scratch.isValid() || !home.isValid() || !home.openStores()) {
        std::fprintf(stderr, "cannot set up the program folder\n");
        return 1;
    }
    RecordMaker maker(20240611);
    std::printf("call-record intake on a Bill.db holding %lld records; %d records per kind in %d interleaved rounds\n",
                held, perRound * Rounds, Rounds);
    std::fflush(stdout);
    QElapsedTimer fill;
    fill.start();
    if (!prefill(held, maker)) {
        std::fprintf(stderr, "prefill failed\n");
        return 1;
    }
    const QString billFile = home.paths().billDb();
    const QString copyFile = scratch.path() + QStringLiteral("/copy.db");
    exec(Db::billDb(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    if (!QFile::copy(billFile, copyFile)) {
        std::fprintf(stderr, "cannot copy the database\n");
        return 1;
    }
    std::printf("(prefill and copy: %.0f s, %.0f MB)\n", fill.elapsed() / 1000.0,
                QFileInfo(billFile).size() / 1048576.0);
    std::fflush(stdout);

    int exitCode = 0;
    {
        // The plain table in the copy, and the plain SQL connection to the program's file.
        QSqlDatabase copy = openDurable(QStringLiteral("bench_plain"), copyFile);
        exec(copy, QStringLiteral("CREATE TABLE Plain (id INTEGER PRIMARY KEY, CsBill TEXT NOT NULL)"));
        QSqlQuery plainInsert(copy);
        plainInsert.prepare(QStringLiteral("INSERT INTO Plain (CsBill) VALUES (?)"));
        QSqlDatabase sqlDb = openDurable(QStringLiteral("bench_sql"), billFile);
        PlainIntake plainSql(sqlDb);

        // The program: writer thread, intake with the table deposits, link on a fake exchange.
        BillWriter writer;
        QString error;
        if (!writer.start(billFile, home.paths().switchDb(), BillWriter::Threading::OwnThread, &error)) {
            std::fprintf(stderr, "cannot start the writer: %s\n", qPrintable(error));
            return 1;
        }
        CallRecordIntake intake(&writer);
        int batches = 0;
        QObject::connect(&writer, &BillWriter::batchFinished, &app, [&] { ++batches; });
        ExchangeLink link;
        constexpr int Hour = 3600 * 1000;
        link.setIntervals(LinkIntervals{Hour, Hour, Hour, Hour, Hour});
        auto transport = std::make_unique<BenchExchange>();
        BenchExchange *exchange = transport.get();
        link.setConnection(std::move(transport), 1, QStringLiteral("127.0.0.1"));
        link.setCallRecordStore(&intake);
        link.openLink();
        exchange->receive("CC0901\r");

        QDateTime start = QDateTime::currentDateTime();
        Figure plain, sql, single, batched;
        int batchRecords = 0, batchCount = 0;
        bool ok = true;
        const QString now = start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        for (int r = 0; r < Rounds && ok; ++r) {
            const QStringList plainRecords = maker.make(perRound, start);
            const auto sqlRows = PlainIntake::rows(maker.make(perRound, start));
            const QStringList singles = maker.make(perRound, start);
            const QStringList burst = maker.make(perRound, start);
            const std::function<bool()> kinds[] = {
                [&] {
                    return timed(plain, perRound, [&] {
                        for (const QString &rec : plainRecords) {
                            plainInsert.bindValue(0, rec);
                            if (!exec(plainInsert, "plain insert"))
                                return false;
                        }
                        return true;
                    });
                },
                [&] {
                    return timed(sql, perRound, [&] {
                        for (int i = 0; i < sqlRows.size(); ++i) {
                            if (!plainSql.store(sqlRows.at(i), i % 100, now, true))
                                return false;
                        }
                        return true;
                    });
                },
                [&] { return timed(single, perRound, [&] { return exchange->run(singles, 1); }); },
                [&] {
                    const int before = batches;
                    const bool done = timed(batched, perRound, [&] { return exchange->run(burst, Window); });
                    batchRecords += perRound;
                    batchCount += batches - before;
                    return done;
                },
            };
            // Each round starts with another kind.
            for (int k = 0; k < 4 && ok; ++k)
                ok = kinds[(r + k) % 4]();
        }
        if (!ok) {
            std::fprintf(stderr, "a store failed or stalled\n");
            exitCode = 1;
        }

        // Pages written per record, a few dozen records each.
        constexpr int PageRecords = 40;
        const double plainPages = pagesPerRecord(copyFile, PageRecords, [&] {
            for (const QString &rec : maker.make(PageRecords, start)) {
                plainInsert.bindValue(0, rec);
                if (!exec(plainInsert, "plain insert"))
                    return false;
            }
            return true;
        });
        const double sqlPages = pagesPerRecord(billFile, PageRecords, [&] {
            const auto rows = PlainIntake::rows(maker.make(PageRecords, start));
            for (int i = 0; i < rows.size(); ++i) {
                if (!plainSql.store(rows.at(i), i, now, true))
                    return false;
            }
            return true;
        });
        const double singlePages = pagesPerRecord(
            billFile, PageRecords, [&] { return exchange->run(maker.make(PageRecords, start), 1); });
        const double batchPages = pagesPerRecord(
            billFile, 4 * PageRecords, [&] { return exchange->run(maker.make(4 * PageRecords, start), Window); });

        std::printf("%-34s %10s %8s %14s %14s\n", "", "records/s", "ratio", "CPU ms/record", "pages/record");
        const auto line = [](const char *what, const Figure &f, double base, double pages) {
            std::printf("%-34s %10.0f %8.2f %14.3f %14.1f\n", what, f.perSecond(), base > 0 ? f.perSecond() / base : 0.0,
                        f.cpuMs(), pages);
        };
        line("plain single-row commits (copy)", plain, plain.perSecond(), plainPages);
        line("plain SQL, intake's rows", sql, plain.perSecond(), sqlPages);
        line("program, single records", single, plain.perSecond(), singlePages);
        line("program, batches (50 in flight)", batched, plain.perSecond(), batchPages);
        std::printf("(batches: %.1f records per commit on average)\n",
                    batchCount > 0 ? double(batchRecords) / batchCount : 0.0);

        const double vsPlain = single.perSecond() / plain.perSecond();
        const double vsSql = single.perSecond() / sql.perSecond();
        std::printf("goal: single records >= 0.5 x plain single-row commits: %.3f %s\n", vsPlain,
                    vsPlain >= 0.5 ? "met" : "not met");
        std::printf("goal: single records >= 0.9 x plain SQL writing the same rows: %.3f %s\n", vsSql,
                    vsSql >= 0.9 ? "met" : "not met");
        std::printf("goal: batches >= 5000 records/s at %lld held: %.0f %s\n", held, batched.perSecond(),
                    batched.perSecond() >= 5000 ? "met" : "not met");

        link.shutdown();
        writer.stop();
    }
    closeConnection(QStringLiteral("bench_plain"));
    closeConnection(QStringLiteral("bench_sql"));
    return exitCode;
}
