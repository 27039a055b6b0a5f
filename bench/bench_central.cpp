// Shipping to the group's central store, against a PostgreSQL 15 started for the run
// (Debian's postgresql-15, as the tests start it):
//
//   intake   the program storing single call records (link, intake, Bill.db writer thread,
//            an exchange that sends the next record only after the acknowledgement of the
//            last) on two copies of the same Bill.db: one without shipping, one with the
//            change log's triggers and the shipper running, in interleaved rounds. Before
//            each round with shipping, everything stored before is shipped, so that no
//            round pays for another's shipping. The central server runs with fsync off for
//            this part: a group's server is another machine, whose disk the site's intake
//            does not share.
//   catch-up a Bill.db holding a backlog of records (1,000,000 by default) gets shipping
//            configured: the log is made (every record, from the lowest ID) and the
//            shipper sends it all, a transaction of up to 1,000 at a time, to the local
//            server, now with fsync on.
//
// Goals, each from its own figure: intake single-record rate with shipping on >= 0.95 x
// the rate without; catch-up >= 10,000 records/s.
//
//   bench_central [--records N] [--held N] [--backlog N] [--db FILE] [--goals]
//
// --records: single records per kind (10 rounds), --held: records Bill.db holds for the
// intake part, --backlog: records to catch up, --db: where the backlog's Bill.db is kept
// between runs (bench/run.sh keeps it in its data folder; it is copied for each run).
// Everything else lives in temporary folders under /tmp, removed at the end.

#include "BenchGoals.h"
#include "BillFill.h"
#include "FakeTransport.h"
#include "PgServer.h"
#include "TestHome.h"

#include "billing/BillWriter.h"
#include "billing/CallRecordIntake.h"
#include "central/CentralConnection.h"
#include "central/CentralSchema.h"
#include "central/CentralService.h"
#include "core/Database.h"
#include "core/KelvanSettings.h"
#include "link/ExchangeLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int Rounds = 10;
constexpr double IntakeRatioGoal = 0.95;
constexpr double CatchUpGoal = 10000;

QString goalIntake()
{
    return QStringLiteral("intake single records with shipping on >= 0.95 x off (ratio)");
}

// The goal is set for a backlog of a million records; a smaller run (the smoke test) names
// its own size in the figure.
QString goalCatchUp()
{
    return QStringLiteral("catch-up of a 1000000-record backlog >= 10,000 records/s");
}

QString hex(qint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

// Distinct 88-character records one second apart, random callers and called numbers.
class RecordMaker
{
public:
    explicit RecordMaker(quint32 seed) : m_random(seed) {}

    QStringList make(int count, QDateTime &from)
    {
        QStringList out;
        for (int i = 0; i < count; ++i) {
            const int ext = int(m_random.bounded(120));
            QString called = QStringLiteral("0");
            while (called.size() < 11)
                called += QChar(u'0' + m_random.bounded(10));
            out.append(from.toString(QStringLiteral("yyMMddHHmmss")) + QStringLiteral("00") + hex(ext, 4)
                       + (QString::number(8000 + ext) + QStringLiteral("FFFF")) + QStringLiteral("FF")
                       + QStringLiteral("FFFF") + (called + QString(24, QLatin1Char('F'))).left(24)
                       + QStringLiteral("00015A") + hex(m_random.bounded(30), 2) + hex(m_random.bounded(100), 2)
                       + QStringLiteral("00000028") + QStringLiteral("00") + hex(m_random.bounded(0x10000), 4)
                       + QStringLiteral("00000000"));
            from = from.addSecs(1);
        }
        return out;
    }

private:
    QRandomGenerator m_random;
};

// The exchange: sends the next record once the last one was acknowledged.
class OneAtATime : public FakeTransport
{
public:
    OneAtATime() : FakeTransport(Kind::Tcp) {}

    void write(const QByteArray &bytes) override
    {
        m_acks += int(bytes.count("CC65"));
        if (m_acks > 0 && !m_posted) {
            m_posted = true;
            QMetaObject::invokeMethod(this, [this] { next(); }, Qt::QueuedConnection);
        }
    }

    bool run(const QStringList &records)
    {
        m_records = records;
        m_next = 0;
        m_acked = 0;
        m_acks = 0;
        send();
        bool expired = false;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [&expired] { expired = true; });
        deadline.start(120000);
        while (m_acked < m_records.size() && !expired)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return m_acked == m_records.size();
    }

private:
    void next()
    {
        m_posted = false;
        m_acked += m_acks;
        m_acks = 0;
        send();
    }
    void send()
    {
        if (m_next >= m_records.size())
            return;
        receive("CC65" + QByteArray::number(m_next % 100).rightJustified(2, '0') + m_records.at(m_next).toLatin1() + '\r');
        ++m_next;
    }

    QStringList m_records;
    int m_next = 0;
    int m_acked = 0;
    int m_acks = 0;
    bool m_posted = false;
};

// One program: its own Bill.db writer, intake and link on the exchange above.
struct Program
{
    explicit Program(const ProgramPaths &paths) : paths(paths) {}

    bool start()
    {
        QString error;
        if (!writer.start(paths.billDb(), paths.switchDb(), BillWriter::Threading::OwnThread, &error)) {
            std::fprintf(stderr, "writer: %s\n", qPrintable(error));
            return false;
        }
        constexpr int Hour = 3600 * 1000;
        link.setIntervals(LinkIntervals{Hour, Hour, Hour, Hour, Hour});
        auto transport = std::make_unique<OneAtATime>();
        exchange = transport.get();
        link.setConnection(std::move(transport), 1, QStringLiteral("127.0.0.1"));
        link.setCallRecordStore(&intake);
        link.openLink();
        exchange->receive("CC0901\r");
        return true;
    }
    void stop()
    {
        link.shutdown();
        writer.stop();
    }

    ProgramPaths paths;
    BillWriter writer;
    CallRecordIntake intake{&writer};
    ExchangeLink link;
    OneAtATime *exchange = nullptr;
};

// Bill rows straight through SQL, count of them from `from` on (what the site held before).
bool fillBill(const QString &path, qint64 count)
{
    const QString name = QStringLiteral("bench-fill");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA cache_size = -400000"));
            ok = q.exec(QStringLiteral("BEGIN"));
            ok = ok && q.prepare(QStringLiteral(
                           "INSERT INTO Bill (BillID, CsIndex, Caller, Acc, Recver, Dest, Inpass, StartTime, EndTime, "
                           "TimeLen, TShCls, TotalFee, Total, Feeratio, Balance, Tag, Paid, Inf, CalledRaw) "
                           "VALUES (?, ?, ?, '', ?, '市话', '', ?, ?, ?, 5, 0, ?, 0.4, ?, 0, ?, '', ?)"));
            QRandomGenerator random(7);
            QDateTime t = QDateTime::currentDateTime().addDays(-400);
            for (qint64 i = 0; ok && i < count; ++i) {
                const int ext = int(random.bounded(120));
                const QString called = QStringLiteral("0%1").arg(random.bounded(1000000000));
                const int seconds = int(random.bounded(600));
                q.addBindValue(int(i % 600));
                q.addBindValue(ext);
                q.addBindValue(QString::number(8000 + ext));
                q.addBindValue(called);
                q.addBindValue(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                q.addBindValue(t.addSecs(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                q.addBindValue(seconds);
                q.addBindValue(double(random.bounded(3000)) / 100.0);
                q.addBindValue(double(random.bounded(100000)) / 100.0);
                q.addBindValue(i % 3 == 0 ? 1 : 0);
                q.addBindValue(called);
                ok = q.exec();
                t = t.addSecs(30);
            }
            ok = ok && q.exec(QStringLiteral("COMMIT"));
            if (!ok)
                std::fprintf(stderr, "fill: %s\n", qPrintable(q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// A central database with its tables, and [Central] in the program folder naming it.
bool makeCentral(PgServer &pg, const QString &database, const QString &home, const QString &passwordFile)
{
    QString error;
    if (!pg.createDatabase(database, &error)) {
        std::fprintf(stderr, "central database: %s\n", qPrintable(error));
        return false;
    }
    CentralSettings s;
    s.configured = true;
    s.host = pg.host();
    s.port = pg.port();
    s.database = database;
    s.user = QStringLiteral("kelvan_site");
    s.passwordFile = passwordFile;
    s.sslMode = QStringLiteral("disable");
    s.site = QStringLiteral("bench");
    CentralConnection admin;
    if (!admin.openAs(s, pg.adminUser(), pg.adminPasswordFile(), &error)) {
        std::fprintf(stderr, "central: %s\n", qPrintable(error));
        return false;
    }
    error = CentralSchema::setup(admin.db(), s.user, QStringLiteral("bench-site-pw"));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "central setup: %s\n", qPrintable(error));
        return false;
    }
    KelvanSettings ini(home + QStringLiteral("/Kelvan.ini"));
    return s.save(ini);
}

bool writeSecret(const QString &path, const QByteArray &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return f.write(text + '\n') > 0;
}

// Waits, running the event loop, until done() or the time is up.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

struct Figure
{
    qint64 ns = 0;
    int records = 0;
    double perSecond() const { return ns > 0 ? records * 1e9 / double(ns) : 0; }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int perKind = qMax(Rounds, BenchGoals::option(args, QStringLiteral("--records"), QStringLiteral("1000")).toInt());
    const qint64 held = BenchGoals::option(args, QStringLiteral("--held"), QStringLiteral("100000")).toLongLong();
    const qint64 backlog = BenchGoals::option(args, QStringLiteral("--backlog"), QStringLiteral("1000000")).toLongLong();
    const QString keep = BenchGoals::option(args, QStringLiteral("--db"));
    if (BenchGoals::listed(args, {goalIntake(), goalCatchUp()}))
        return 0;
    const int perRound = perKind / Rounds;

    QString error;
    PgServer pg;
    if (!pg.init(&error) || !pg.start(&error)) {
        BenchGoals::notRun(goalIntake(), QStringLiteral("no PostgreSQL server: ") + error.section(QLatin1Char('\n'), 0, 0));
        BenchGoals::notRun(goalCatchUp(), QStringLiteral("no PostgreSQL server"));
        return 1;
    }
    QTemporaryDir scratch(QStringLiteral("/tmp/kelvan-bench-central-XXXXXX"));
    const QString sitePw = scratch.path() + QStringLiteral("/site.pw");
    writeSecret(sitePw, "bench-site-pw");
    int exitCode = 0;

    // --- Intake with and without shipping ----------------------------------------------
    {
        TestHome off;
        TestHome on;
        // Both program folders made; the one with shipping gets a copy of the same Bill.db.
        if (!on.openStores()) {
            std::fprintf(stderr, "cannot set up the program folder\n");
            return 1;
        }
        on.closeStores();
        if (!off.openStores()) {
            std::fprintf(stderr, "cannot set up the program folder\n");
            return 1;
        }
        BenchGoals::print(QStringLiteral("intake: single records on a Bill.db holding %1 records, %2 per kind in %3 "
                             "interleaved rounds; central server with fsync off")
                  .arg(held)
                  .arg(perRound * Rounds)
                  .arg(Rounds));
        QElapsedTimer fill;
        fill.start();
        bool ok = fillBill(off.paths().billDb(), held);
        QSqlQuery(Db::billDb()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        ok = ok && QFile::remove(on.paths().billDb()) && QFile::copy(off.paths().billDb(), on.paths().billDb());
        ok = ok && makeCentral(pg, QStringLiteral("intake"), on.path(), sitePw);
        BenchGoals::print(QStringLiteral("(prefill: %1 s)").arg(fill.elapsed() / 1000.0, 0, 'f', 0));

        Program without(off.paths());
        Program with(on.paths());
        KelvanSettings settings(on.path() + QStringLiteral("/Kelvan.ini"));
        CentralService central(on.paths(), &settings, nullptr, &with.writer);
        ok = ok && without.start() && with.start();
        if (ok) {
            central.start();
            // What the copy held is shipped first, outside the measurement.
            ok = waitFor([&] { return central.status().kind == CentralStatus::Ok
                                      && pg.value(QStringLiteral("intake"), QStringLiteral("SELECT count(*) FROM bill")) == held; },
                         held * 2 + 120000);
            if (!ok)
                std::fprintf(stderr, "the held records were not shipped: %s\n", qPrintable(central.status().text()));
        }
        RecordMaker maker(20240611);
        QDateTime start = QDateTime::currentDateTime();
        Figure figOff, figOn;
        qint64 storedOn = held;
        for (int r = 0; r < Rounds && ok; ++r) {
            for (int k = 0; k < 2 && ok; ++k) {
                const bool shipping = (r + k) % 2 == 1;
                const QStringList records = maker.make(perRound, start);
                Figure &figure = shipping ? figOn : figOff;
                Program &program = shipping ? with : without;
                QElapsedTimer t;
                t.start();
                ok = program.exchange->run(records);
                figure.ns += t.nsecsElapsed();
                figure.records += perRound;
                if (shipping) {
                    storedOn += perRound;
                    ok = ok && waitFor([&] {
                        return pg.value(QStringLiteral("intake"), QStringLiteral("SELECT count(*) FROM bill")) == storedOn;
                    }, 120000);
                }
            }
        }
        central.stop();
        without.stop();
        with.stop();
        if (!ok) {
            std::fprintf(stderr, "a store or the shipping failed or stalled\n");
            BenchGoals::notRun(goalIntake(), QStringLiteral("the run failed"));
            exitCode = 1;
        } else {
            const double ratio = figOn.perSecond() / figOff.perSecond();
            BenchGoals::print(QStringLiteral("%1 %2").arg(QStringLiteral("single records/s, shipping off:"), -40).arg(figOff.perSecond(), 10, 'f', 0));
            BenchGoals::print(QStringLiteral("%1 %2").arg(QStringLiteral("single records/s, shipping on:"), -40).arg(figOn.perSecond(), 10, 'f', 0));
            BenchGoals::report(goalIntake(), QString::number(ratio, 'f', 3), ratio >= IntakeRatioGoal);
        }
        off.closeStores();
    }

    // --- Catch-up of a backlog ---------------------------------------------------------
    {
        // A server that syncs its commits to disk, as a real one does.
        pg.stop();
        pg.setOption(QStringLiteral("fsync"), QStringLiteral("on"));
        if (!pg.start(&error)) {
            BenchGoals::notRun(goalCatchUp(), QStringLiteral("server restart failed"));
            return 1;
        }
        TestHome home;
        bool ok = home.openStores();
        home.closeStores();
        BenchGoals::print(QStringLiteral("catch-up: %1 records held when shipping is configured; central server with fsync on")
                  .arg(backlog));
        QElapsedTimer fill;
        fill.start();
        const QString filled = keep.isEmpty() ? scratch.path() + QStringLiteral("/backlog.db") : keep;
        ok = ok && BillFill::ensureFilled(filled, TestHome::templateDir() + QStringLiteral("/Bill.db"), backlog);
        ok = ok && QFile::remove(home.paths().billDb()) && QFile::copy(filled, home.paths().billDb())
             && QFile::setPermissions(home.paths().billDb(), QFile::ReadOwner | QFile::WriteOwner);
        ok = ok && makeCentral(pg, QStringLiteral("catchup"), home.path(), sitePw);
        BenchGoals::print(QStringLiteral("(prefill: %1 s)").arg(fill.elapsed() / 1000.0, 0, 'f', 0));
        BillWriter writer;
        ok = ok && writer.start(home.paths().billDb(), home.paths().switchDb(), BillWriter::Threading::OwnThread, &error);
        KelvanSettings settings(home.path() + QStringLiteral("/Kelvan.ini"));
        CentralService central(home.paths(), &settings, nullptr, &writer);
        QSignalSpy ready(&central, &CentralService::logReady);
        QElapsedTimer logTime;
        logTime.start();
        if (ok) {
            central.start();
            ok = waitFor([&] { return !ready.isEmpty(); }, 600000) && ready.first().first().toBool();
        }
        const qint64 logMs = logTime.elapsed();
        QElapsedTimer ship;
        ship.start();
        ok = ok && waitFor([&] {
            return pg.value(QStringLiteral("catchup"), QStringLiteral("SELECT coalesce(max(shipped_seq), 0) FROM sites"))
                   >= backlog;
        }, int(qMin<qint64>(3600000, backlog + 600000)));
        const double seconds = ship.nsecsElapsed() / 1e9;
        central.stop();
        writer.stop();
        const qint64 shipped = pg.value(QStringLiteral("catchup"), QStringLiteral("SELECT count(*) FROM bill"));
        if (!ok || shipped != backlog) {
            std::fprintf(stderr, "catch-up failed: %lld of %lld shipped\n", shipped, backlog);
            BenchGoals::notRun(goalCatchUp(), QStringLiteral("the run failed"));
            exitCode = 1;
        } else {
            const double rate = backlog / seconds;
            BenchGoals::print(QStringLiteral("change log made (every held record logged): %1 s").arg(logMs / 1000.0, 0, 'f', 1));
            BenchGoals::print(QStringLiteral("shipped %1 records in %2 s").arg(backlog).arg(seconds, 0, 'f', 1));
            BenchGoals::report(goalCatchUp(), QStringLiteral("%1 records/s (%2 records held)").arg(rate, 0, 'f', 0).arg(backlog), rate >= CatchUpGoal);
        }
    }
    return exitCode;
}
