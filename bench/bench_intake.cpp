// Call-record intake throughput against a growing call-record database.
//
// For 0, 100,000 and 1,000,000 records already held (Bill, OrginBill and LastBill filled
// with distinct generated records in one transaction), the intake stores fresh records
// through storeRecords(): one record per call, then batches of 20. Beside it, in the same
// run and with the same durability (WAL, synchronous=FULL), plain single-row INSERT
// transactions go into an empty table of a separate file: the baseline of what one durable
// commit costs on this machine. Goal: at 1,000,000 records the single-record intake runs
// at no less than half the baseline rate, and at 1,000 records per second or more.
//
//   bench_intake [records-per-run] [largest-prefill]
//
// Everything lives in temporary folders under /tmp, removed at the end.

#include "TestHome.h"

#include "billing/BillWriter.h"
#include "billing/CallRecordIntake.h"
#include "core/Database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A well-formed 88-character record; `kind` and `n` make its text unique.
QString makeRecord(QChar kind, qint64 n, const QDateTime &start)
{
    const QString called = (QString(kind) + QString::number(n) + QString(24, QLatin1Char('F'))).left(24);
    const QString caller = (QString::number(8000 + n % 120) + QStringLiteral("FFFF")).left(8);
    const QString ext = QStringLiteral("%1").arg(n % 120, 4, 16, QLatin1Char('0')).toUpper();
    const QString account = n % 3 == 0 ? QStringLiteral("%1").arg(n % 512, 4, 16, QLatin1Char('0')).toUpper()
                                       : QStringLiteral("FFFF");
    return start.toString(QStringLiteral("yyMMddHHmmss")) + QStringLiteral("00") + ext + caller + QStringLiteral("FF")
        + account + called + QStringLiteral("00015A") + QStringLiteral("0114") + QStringLiteral("0000")
        + QStringLiteral("0028") + QStringLiteral("00") + QStringLiteral("003700") + QStringLiteral("000000");
}

bool run(QSqlQuery &q, const char *what)
{
    if (q.exec())
        return true;
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(q.lastError().text()));
    return false;
}

// Fills the call-record tables with `count` distinct records spread over the past year.
bool prefill(qint64 count)
{
    if (count == 0)
        return true;
    QSqlDatabase db = Db::billDb();
    if (!db.transaction())
        return false;
    QSqlQuery raw(db), last(db), bill(db);
    raw.prepare(QStringLiteral("INSERT INTO OrginBill (CsIndex, CsDate, CsBill, CsBezh) VALUES (?, ?, ?, '')"));
    last.prepare(QStringLiteral("INSERT INTO LastBill (CsIndex, CsDate, CsBill, CsBezh) VALUES (?, ?, ?, '')"));
    bill.prepare(QStringLiteral(
        "INSERT INTO Bill (BillID, CsIndex, Caller, Acc, Recver, Dest, Inpass, StartTime, EndTime, TimeLen, "
        "TShCls, Total, Feeratio, Balance, Paid) VALUES (?, ?, ?, '', ?, '市话', '', ?, ?, 90, 5, 1.2, 0.4, 55, ?)"));
    const QDateTime base = QDateTime::currentDateTime().addDays(-366);
    for (qint64 i = 0; i < count; ++i) {
        const QDateTime start = base.addSecs(i * 365 * 86400 / count);
        const QString record = makeRecord(QLatin1Char('9'), i, start);
        const QString date = start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString serial = QString::number(i % 100);
        for (QSqlQuery *q : {&raw, &last}) {
            q->addBindValue(serial);
            q->addBindValue(date);
            q->addBindValue(record);
        }
        bill.addBindValue(i % 100);
        bill.addBindValue(int(i % 120));
        bill.addBindValue(QString::number(8000 + i % 120));
        bill.addBindValue(QStringLiteral("9") + QString::number(i));
        bill.addBindValue(date);
        bill.addBindValue(start.addSecs(90).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        bill.addBindValue(i % 2);
        if (!run(raw, "prefill OrginBill") || !run(last, "prefill LastBill") || !run(bill, "prefill Bill")) {
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

// Fresh records for the intake, `batch` per storeRecords() call.
QList<QList<CallRecordMessage>> makeBatches(qint64 firstNumber, int count, int batch)
{
    QList<QList<CallRecordMessage>> batches;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; i += batch) {
        QList<CallRecordMessage> b;
        for (int k = i; k < qMin(count, i + batch); ++k) {
            CallRecordMessage m;
            m.serial = k % 100;
            m.serialText = QStringLiteral("%1").arg(m.serial, 2, 10, QLatin1Char('0'));
            m.record = makeRecord(QLatin1Char('8'), firstNumber + k, now);
            b.append(m);
        }
        batches.append(b);
    }
    return batches;
}

// Single-row INSERT transactions into an empty table of a fresh file with the same
// durability as Bill.db.
class PlainTable
{
public:
    explicit PlainTable(const QString &folder)
        : m_path(folder + QStringLiteral("/plain.db"))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(Connection));
        db.setDatabaseName(m_path);
        if (!db.open())
            return;
        QSqlQuery q(db);
        m_ok = q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) && q.exec(QStringLiteral("PRAGMA synchronous = FULL"))
            && q.exec(QStringLiteral("CREATE TABLE Plain (id INTEGER PRIMARY KEY AUTOINCREMENT, CsBill TEXT NOT NULL)"));
    }
    ~PlainTable()
    {
        QSqlDatabase::database(QLatin1String(Connection), false).close();
        QSqlDatabase::removeDatabase(QLatin1String(Connection));
    }
    bool isOk() const { return m_ok; }

    // Inserts `count` rows, one transaction each.
    bool insert(int count)
    {
        QSqlQuery ins(QSqlDatabase::database(QLatin1String(Connection), false));
        ins.prepare(QStringLiteral("INSERT INTO Plain (CsBill) VALUES (?)"));
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < count; ++i) {
            ins.addBindValue(makeRecord(QLatin1Char('7'), m_next++, now));
            if (!run(ins, "plain insert"))
                return false;
        }
        return true;
    }

private:
    static constexpr char Connection[] = "bench_plain";
    QString m_path;
    qint64 m_next = 0;
    bool m_ok = false;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int perRun = args.size() > 1 ? args.at(1).toInt() : 2000;
    const qint64 largest = args.size() > 2 ? args.at(2).toLongLong() : 1000000;

    QList<qint64> sizes{0};
    for (qint64 s : {qint64(100000), qint64(1000000)})
        if (s <= largest)
            sizes.append(s);

    std::printf("call-record intake, %d records per kind and size; baseline: single-row INSERT transactions, WAL, "
                "synchronous=FULL\n", perRun);
    std::printf("%10s %12s %12s %12s %10s %10s\n", "held", "plain/s", "single/s", "batch20/s", "single:plain",
                "batch:plain");
    bool halfMet = false, thousandMet = false, singleThousand = false;
    for (qint64 held : sizes) {
        QTemporaryDir scratch(QStringLiteral("/tmp/kelvan-bench-XXXXXX"));
        TestHome home;
        if (!scratch.isValid() || !home.isValid() || !home.openStores()) {
            std::fprintf(stderr, "cannot set up the program folder\n");
            return 1;
        }
        QElapsedTimer fill;
        fill.start();
        if (!prefill(held)) {
            std::fprintf(stderr, "prefill failed\n");
            return 1;
        }
        const double fillSeconds = fill.elapsed() / 1000.0;

        // Plain inserts, single records and batches take turns in short rounds, so that
        // the disk's changing mood hits all three alike.
        constexpr int Rounds = 10;
        const int perRound = qMax(20, perRun / Rounds / 20 * 20);
        qint64 plainNs = 0, singleNs = 0, batchNs = 0;
        int done = 0;
        {
            PlainTable plainTable(scratch.path());
            BillWriter writer;
            if (!writer.start(home.paths().billDb(), home.paths().switchDb())) {
                std::fprintf(stderr, "cannot start the writer\n");
                return 1;
            }
            CallRecordIntake intake(&writer);
            // As the link hands records over: one batch, then wait for its report.
            const auto store = [&](const QList<CallRecordMessage> &batch) {
                bool reported = false, committed = false;
                intake.storeRecords(batch, [&](bool c) { reported = true; committed = c; });
                while (!reported)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                return committed;
            };
            if (!plainTable.isOk()) {
                std::fprintf(stderr, "cannot create the plain table\n");
                return 1;
            }
            for (int r = 0; r < Rounds; ++r) {
                const auto singles = makeBatches(qint64(r) * 2 * perRound, perRound, 1);
                const auto batches = makeBatches(qint64(r) * 2 * perRound + perRound, perRound, 20);
                QElapsedTimer t;
                t.start();
                const bool plainOk = plainTable.insert(perRound);
                plainNs += t.nsecsElapsed();
                bool ok = plainOk;
                t.restart();
                for (const auto &b : singles)
                    ok = ok && store(b);
                singleNs += t.nsecsElapsed();
                t.restart();
                for (const auto &b : batches)
                    ok = ok && store(b);
                batchNs += t.nsecsElapsed();
                if (!ok) {
                    std::fprintf(stderr, "a store failed\n");
                    return 1;
                }
                done += perRound;
            }
        }
        const double plain = done * 1e9 / double(plainNs);
        const double single = done * 1e9 / double(singleNs);
        const double batched = done * 1e9 / double(batchNs);
        std::printf("%10lld %12.0f %12.0f %12.0f %10.2f %10.2f   (prefill %.1f s)\n", held, plain, single, batched,
                    single / plain, batched / plain, fillSeconds);
        if (held == sizes.last()) {
            halfMet = single >= plain / 2;
            thousandMet = qMax(single, batched) >= 1000;
            singleThousand = single >= 1000;
        }
    }
    std::printf("at %lld held: single-record intake >= half the plain rate: %s\n", sizes.last(),
                halfMet ? "met" : "NOT met");
    std::printf("at %lld held: >= 1000 records/s: %s (single records: %s; one durable commit per call caps "
                "single records at the plain rate)\n",
                sizes.last(), thousandMet ? "met" : "NOT met", singleThousand ? "met" : "not met");
    return 0;
}
