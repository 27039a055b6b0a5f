// The Bill.db writer on its thread: jobs between record batches and their results on the
// window's thread, rollback, cancel, progress, callbacks of windows already gone, stopping
// with a batch in hand, and a failing store seen from the link: nothing acknowledged, the
// warning raised once and cleared by the next stored batch.

#include "../link/LinkRig.h"
#include "RecordBuilder.h"
#include "TestHome.h"

#include "billing/BillWriter.h"
#include "billing/CallRecordIntake.h"
#include "core/Database.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

CallRecordMessage message(const QString &serialText, const QString &record)
{
    return CallRecordMessage{serialText, serialText.toInt(), record};
}

// A record whose text differs by its caller.
QString recordOf(int caller)
{
    RecordBuilder b;
    b.caller = QString::number(8000 + caller);
    return b.text();
}

qint64 scalar(const QString &sql)
{
    QSqlQuery q(Db::billDb());
    if (!q.exec(sql) || !q.next()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return -1;
    }
    return q.value(0).toLongLong();
}

bool exec(const QString &sql)
{
    QSqlQuery q(Db::billDb());
    if (q.exec(sql))
        return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

// Holds the writer's thread inside a job until released (or cancelled, as stop() does), so
// that work queues up behind it.
class WriterGate
{
public:
    explicit WriterGate(BillWriter &writer)
    {
        writer.postJob(
            [this](BillJobContext &ctx) {
                m_entered.release();
                while (!m_open.tryAcquire(1, 5) && !ctx.isCancelled()) {
                }
                return BillJobResult::success();
            },
            nullptr, {});
        m_entered.acquire(); // the writer is inside the job now
    }
    void release() { m_open.release(); }

private:
    QSemaphore m_entered;
    QSemaphore m_open;
};

// Notes each deposit in a shared list of events.
class EventSink : public DepositSink
{
public:
    explicit EventSink(QStringList &events) : m_events(events) {}
    void setExtensionBalance(int physical, const QString &text) override
    {
        m_events.append(QStringLiteral("deposit %1=%2").arg(physical).arg(text));
    }
    void setAccountBalance(int index, const QString &text) override
    {
        m_events.append(QStringLiteral("account %1=%2").arg(index).arg(text));
    }
    int extensionCapacity() const override { return 120; }
    int accountCapacity() const override { return 512; }

private:
    QStringList &m_events;
};

} // namespace

class TestBillingWriter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void jobRunsOnTheWriterThreadBetweenBatches();
    void jobOutcome_data();
    void jobOutcome();
    void jobCancelledBeforeItStarts();
    void progressReachesTheCaller();
    void resultOfAGoneReceiverIsDropped();
    void stopFinishesTheBatchItHolds();
    void failingStoreAcknowledgesNothing();
    void depositsComeBeforeTheLinesThatFollowed();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<BillWriter> m_writer;
};

void TestBillingWriter::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->openStores());
    m_writer = std::make_unique<BillWriter>();
    QString error;
    QVERIFY2(m_writer->start(m_home->paths().billDb(), m_home->paths().switchDb(), BillWriter::Threading::OwnThread,
                             &error),
             qPrintable(error));
}

void TestBillingWriter::cleanup()
{
    m_writer.reset();
    m_home.reset();
}

void TestBillingWriter::jobRunsOnTheWriterThreadBetweenBatches()
{
    // Held, so that all three are queued before the first runs.
    WriterGate gate(*m_writer);
    QStringList order;
    QThread *jobThread = nullptr;
    QThread *doneThread = nullptr;
    m_writer->storeBatch({message("01", recordOf(1))}, BatchLimits(),
                         [&](const BatchResult &r) { order.append(r.committed ? "batch 1" : "batch 1 failed"); });
    QVariant seen;
    m_writer->postJob(
        [&](BillJobContext &ctx) {
            jobThread = QThread::currentThread();
            QSqlQuery q(ctx.database());
            if (!q.exec(QStringLiteral("SELECT count(*) FROM Bill")) || !q.next())
                return BillJobResult::failure(q.lastError().text());
            return BillJobResult::success(q.value(0));
        },
        this,
        [&](const BillJobResult &r) {
            doneThread = QThread::currentThread();
            seen = r.value;
            order.append(r.ok ? "job" : "job failed");
        });
    m_writer->storeBatch({message("02", recordOf(2))}, BatchLimits(),
                         [&](const BatchResult &r) { order.append(r.committed ? "batch 2" : "batch 2 failed"); });
    QCOMPARE(m_writer->pending(), 4);
    gate.release();

    QTRY_COMPARE(order, (QStringList{"batch 1", "job", "batch 2"}));
    QCOMPARE(seen.toInt(), 1); // after the first batch, before the second
    QVERIFY(jobThread && jobThread != QThread::currentThread());
    QCOMPARE(doneThread, QThread::currentThread());
    QCOMPARE(m_writer->pending(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Bill")), 2);
}

void TestBillingWriter::jobOutcome_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("error");
    QTest::newRow("success is committed") << "success" << true << false << "";
    QTest::newRow("failure rolls back") << "failure" << false << false << "not settled";
    QTest::newRow("exception rolls back") << "throw" << false << false << "disk gone";
    QTest::newRow("cancel while running rolls back") << "cancel" << false << true << "";
    QTest::newRow("failing statement") << "bad sql" << false << false << "no such column";
}

void TestBillingWriter::jobOutcome()
{
    // A settlement-like job marks every record paid, then ends in one of several ways.
    QFETCH(QString, ending);
    QFETCH(bool, ok);
    QFETCH(bool, cancelled);
    QFETCH(QString, error);
    bool stored = false;
    m_writer->storeBatch({message("01", recordOf(1)), message("02", recordOf(2))}, BatchLimits(),
                         [&](const BatchResult &r) { stored = r.committed; });
    QTRY_VERIFY(stored);

    QSemaphore updated;
    QSemaphore goOn;
    std::optional<BillJobResult> result;
    QSignalSpy finished(m_writer.get(), &BillWriter::jobFinished);
    const quint64 id = m_writer->postJob(
        [&](BillJobContext &ctx) {
            QSqlQuery q(ctx.database());
            q.prepare(QStringLiteral("UPDATE Bill SET Paid = 1 WHERE Paid = ?"));
            q.addBindValue(0);
            if (!q.exec())
                return BillJobResult::failure(q.lastError().text());
            if (ending == QLatin1String("failure"))
                return BillJobResult::failure(QStringLiteral("not settled"));
            if (ending == QLatin1String("throw"))
                throw std::runtime_error("disk gone");
            if (ending == QLatin1String("bad sql") && !q.exec(QStringLiteral("UPDATE Bill SET NoSuchColumn = 1")))
                return BillJobResult::failure(q.lastError().text());
            if (ending == QLatin1String("cancel")) {
                updated.release();
                goOn.acquire();
                if (ctx.isCancelled())
                    return BillJobResult::success(); // the writer still rolls it back
            }
            return BillJobResult::success(q.numRowsAffected());
        },
        this, [&](const BillJobResult &r) { result = r; });
    if (ending == QLatin1String("cancel")) {
        updated.acquire();
        m_writer->cancelJob(id);
        goOn.release();
    }
    QTRY_VERIFY(result.has_value());
    QCOMPARE(result->ok, ok);
    QCOMPARE(result->cancelled, cancelled);
    QVERIFY2(result->error.contains(error), qPrintable(result->error));
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Bill WHERE Paid = 1")), ok ? 2 : 0);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toULongLong(), id);
    QCOMPARE(finished.at(0).at(1).toBool(), ok);

    // The connection is usable after every ending: records are stored again.
    stored = false;
    m_writer->storeBatch({message("03", recordOf(3))}, BatchLimits(), [&](const BatchResult &r) { stored = r.committed; });
    QTRY_VERIFY(stored);
}

void TestBillingWriter::jobCancelledBeforeItStarts()
{
    WriterGate gate(*m_writer);
    bool ran = false;
    std::optional<BillJobResult> result;
    const quint64 id = m_writer->postJob(
        [&](BillJobContext &) {
            ran = true;
            return BillJobResult::success();
        },
        this, [&](const BillJobResult &r) { result = r; });
    m_writer->cancelJob(id);
    gate.release();
    QTRY_VERIFY(result.has_value());
    QVERIFY(!ran);
    QVERIFY(!result->ok);
    QVERIFY(result->cancelled);
}

void TestBillingWriter::progressReachesTheCaller()
{
    constexpr int Steps = 5000;
    QList<std::pair<qint64, qint64>> reports;
    QList<QThread *> threads;
    bool done = false;
    bool progressAfterDone = false;
    m_writer->postJob(
        [](BillJobContext &ctx) {
            for (int i = 1; i <= Steps; ++i)
                ctx.progress(i, Steps);
            return BillJobResult::success();
        },
        this, [&](const BillJobResult &r) { done = r.ok; },
        [&](qint64 n, qint64 total) {
            progressAfterDone = progressAfterDone || done;
            reports.append({n, total});
            threads.append(QThread::currentThread());
        });
    QTRY_VERIFY(done);
    // Far fewer reports than calls, the last one complete, all on this thread, none late.
    QVERIFY(!reports.isEmpty());
    QVERIFY2(reports.size() < Steps / 10, qPrintable(QString::number(reports.size())));
    QCOMPARE(reports.last(), (std::pair<qint64, qint64>{Steps, Steps}));
    for (QThread *t : threads)
        QCOMPARE(t, QThread::currentThread());
    QVERIFY(!progressAfterDone);
}

void TestBillingWriter::resultOfAGoneReceiverIsDropped()
{
    WriterGate gate(*m_writer);
    auto window = std::make_unique<QObject>();
    bool called = false;
    bool progressed = false;
    QSignalSpy finished(m_writer.get(), &BillWriter::jobFinished);
    m_writer->postJob(
        [](BillJobContext &ctx) {
            ctx.progress(1, 1);
            return BillJobResult::success();
        },
        window.get(), [&](const BillJobResult &) { called = true; }, [&](qint64, qint64) { progressed = true; });
    window.reset();
    gate.release();
    QTRY_COMPARE(finished.count(), 2); // the gate's job and this one
    QVERIFY(!called);
    QVERIFY(!progressed);
    QCOMPARE(m_writer->pending(), 0);
}

void TestBillingWriter::stopFinishesTheBatchItHolds()
{
    auto gate = std::make_unique<WriterGate>(*m_writer);
    std::optional<BatchResult> result;
    m_writer->storeBatch({message("01", recordOf(1)), message("02", recordOf(2))}, BatchLimits(),
                         [&](const BatchResult &r) { result = r; });
    bool jobRan = false;
    std::optional<BillJobResult> job;
    m_writer->postJob(
        [&](BillJobContext &) {
            jobRan = true;
            return BillJobResult::success();
        },
        this, [&](const BillJobResult &r) { job = r; });
    m_writer->stop(); // cancels the gate too
    // The job queued behind the batch was cancelled: the exit does not wait for it.
    QVERIFY(job.has_value());
    QVERIFY(job->cancelled);
    QVERIFY(!jobRan);
    // Done before stop() returned, without an event loop.
    QVERIFY(result.has_value());
    QVERIFY(result->committed);
    QCOMPARE(result->outcomes.size(), 2);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Bill")), 2);
    QVERIFY(!m_writer->isRunning());

    // Afterwards nothing is stored, and the caller hears so.
    std::optional<BatchResult> late;
    m_writer->storeBatch({message("03", recordOf(3))}, BatchLimits(), [&](const BatchResult &r) { late = r; });
    QTRY_VERIFY(late.has_value());
    QVERIFY(!late->committed);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Bill")), 2);
}

void TestBillingWriter::failingStoreAcknowledgesNothing()
{
    // The link, the intake and the writer as the program joins them; the exchange is a fake
    // transport. Bill refuses new rows until the trigger is dropped.
    LinkRig rig(Transport::Kind::Tcp);
    CallRecordIntake intake(m_writer.get());
    rig.link.setCallRecordStore(&intake);
    QStringList handled;
    rig.link.setHandler(0x12, [&](int, const QString &text) { handled.append(text); });
    QSignalSpy warning(&intake, &CallRecordIntake::storeFailureChanged);
    QSignalSpy batches(m_writer.get(), &BillWriter::batchFinished);
    rig.connectUp();
    QVERIFY(exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Bill BEGIN SELECT RAISE(ABORT, 'disk full'); END")));

    QByteArray burst;
    for (int i = 1; i <= 3; ++i)
        burst += QStringLiteral("CC65%1%2\r").arg(i, 2, 10, QLatin1Char('0')).arg(recordOf(i)).toLatin1();
    rig.receive(burst + "CC120105\r");
    QTRY_COMPARE(batches.count(), 1);
    QTRY_COMPARE(handled, QStringList{"05"}); // the link goes on
    QCOMPARE(rig.sent(), QStringList{});
    QVERIFY(intake.storeFailing());
    QCOMPARE(warning.count(), 1);
    QCOMPARE(warning.at(0).at(0).toBool(), true);
    QCOMPARE(warning.at(0).at(1).toString(), CallRecordIntake::storeFailureWarning());
    QVERIFY2(warning.at(0).at(2).toString().contains(QLatin1String("disk full")),
             qPrintable(warning.at(0).at(2).toString()));

    // Sent again and refused again: still no acknowledgement, and no second warning.
    rig.receive(burst);
    QTRY_COMPARE(batches.count(), 2);
    QCOMPARE(rig.sent(), QStringList{});
    QCOMPARE(warning.count(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM OrginBill")), 0);

    // The fault clears; the exchange's next resend is stored once and acknowledged.
    QVERIFY(exec(QStringLiteral("DROP TRIGGER refuse")));
    rig.receive(burst);
    QTRY_COMPARE(batches.count(), 3);
    QCOMPARE(rig.sent(), (QStringList{"CC6501", "CC6502", "CC6503"}));
    QCOMPARE(warning.count(), 2);
    QCOMPARE(warning.at(1).at(0).toBool(), false);
    QVERIFY(!intake.storeFailing());
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM Bill")), 3);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM BadBill")), 0);
}

void TestBillingWriter::depositsComeBeforeTheLinesThatFollowed()
{
    // A record, then a message that sets the same extension's balance: the record's deposit
    // is written first, so the later value stays.
    LinkRig rig(Transport::Kind::Tcp);
    QStringList events;
    EventSink sink(events);
    CallRecordIntake intake(m_writer.get(), &sink);
    rig.link.setCallRecordStore(&intake);
    rig.link.setHandler(0x12, [&](int, const QString &text) { events.append(QStringLiteral("line ") + text); });
    rig.connectUp();
    RecordBuilder b;
    b.extension = QStringLiteral("0007");
    b.balance = QStringLiteral("000C32"); // 12.50
    rig.receive(("CC6501" + b.text() + "\rCC120105\r").toLatin1());
    QCOMPARE(events, QStringList{}); // the line waits for the writer
    QTRY_COMPARE(events, (QStringList{"deposit 7=12.5", "line 05"}));
    QCOMPARE(rig.sent(), QStringList{"CC6501"});
}

QTEST_GUILESS_MAIN(TestBillingWriter)
#include "tst_billing_writer.moc"
