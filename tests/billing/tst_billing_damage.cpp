// A damaged Bill.db met by any of its connections: the store turns damaged at once,
// nothing is acknowledged from then on, the warning names the damage, and neither a commit
// that succeeds nor time clears it; only a passing page check or a new start does.

#include "../link/LinkRig.h"
#include "PageDamage.h"
#include "RecordBuilder.h"
#include "TestHome.h"

#include "billing/BillHealth.h"
#include "billing/BillWriter.h"
#include "billing/CallRecordIntake.h"
#include "billing/charges/BillReader.h"
#include "billing/charges/ChargeJobs.h"
#include "billing/charges/ChargeWrites.h"
#include "core/Database.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

// A record whose text differs by its caller.
QString recordOf(int n)
{
    RecordBuilder b;
    b.caller = QString::number(10000 + n);
    return b.text();
}

// The acknowledgements among the lines sent.
QStringList acknowledgements(const QStringList &sent)
{
    QStringList out;
    for (const QString &line : sent) {
        if (line.startsWith(QLatin1String("CC65")))
            out << line;
    }
    return out;
}

} // namespace

class TestBillingDamage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void damageCodes_data();
    void damageCodes();
    void readerMeetsTheDamage_data();
    void readerMeetsTheDamage();
    void passingCheckClears();
    void newStartClears();

private:
    // Hands count records to the link, numbered from first, in groups of 20, and waits
    // until the writer has finished them.
    void receiveRecords(int first, int count);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<BillWriter> m_writer;
    std::unique_ptr<CallRecordIntake> m_intake;
    std::unique_ptr<LinkRig> m_rig;
};

void TestBillingDamage::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->openStores());
    m_writer = std::make_unique<BillWriter>();
    QString error;
    QVERIFY2(m_writer->start(m_home->paths().billDb(), m_home->paths().switchDb(), BillWriter::Threading::OwnThread,
                             &error),
             qPrintable(error));
    QVERIFY(!BillHealth::instance().isDamaged());
    m_intake = std::make_unique<CallRecordIntake>(m_writer.get());
    m_rig = std::make_unique<LinkRig>(Transport::Kind::Tcp);
    m_rig->link.setCallRecordStore(m_intake.get());
    m_rig->connectUp();
}

void TestBillingDamage::cleanup()
{
    m_rig.reset();
    m_intake.reset();
    m_writer.reset();
    m_home.reset();
    BillHealth::instance().clear();
}

void TestBillingDamage::receiveRecords(int first, int count)
{
    QSignalSpy batches(m_writer.get(), &BillWriter::batchFinished);
    int groups = 0;
    for (int done = 0; done < count; done += 20, ++groups) {
        QByteArray burst;
        for (int i = done; i < qMin(count, done + 20); ++i)
            burst += QStringLiteral("CC65%1%2\r").arg((first + i) % 100, 2, 10, QLatin1Char('0')).arg(recordOf(first + i)).toLatin1();
        m_rig->receive(burst);
        QTRY_COMPARE_WITH_TIMEOUT(batches.count(), groups + 1, 20000);
        QVERIFY(batches.last().at(0).toBool());
    }
}

void TestBillingDamage::damageCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("damage");
    QTest::newRow("SQLITE_CORRUPT") << 11 << true;
    QTest::newRow("SQLITE_NOTADB") << 26 << true;
    QTest::newRow("SQLITE_CORRUPT_VTAB") << 267 << true;
    QTest::newRow("SQLITE_CORRUPT_SEQUENCE") << 523 << true;
    QTest::newRow("SQLITE_CORRUPT_INDEX") << 779 << true;
    QTest::newRow("SQLITE_BUSY") << 5 << false;
    QTest::newRow("SQLITE_READONLY") << 8 << false;
    QTest::newRow("SQLITE_FULL") << 13 << false;
    QTest::newRow("SQLITE_CONSTRAINT") << 19 << false;
    QTest::newRow("SQLITE_IOERR_READ") << 266 << false;
}

void TestBillingDamage::damageCodes()
{
    QFETCH(int, code);
    QFETCH(bool, damage);
    const QSqlError error(QStringLiteral("driver"), QStringLiteral("database"), QSqlError::StatementError,
                          QString::number(code));
    QCOMPARE(BillHealth::isDamageError(error), damage);
    QCOMPARE(BillHealth::instance().noteError(error), damage);
    QCOMPARE(BillHealth::instance().isDamaged(), damage);
    QVERIFY(!BillHealth::isDamageError(QSqlError()));
}

void TestBillingDamage::readerMeetsTheDamage_data()
{
    QTest::addColumn<QString>("reader");
    QTest::newRow("today's counters, the window's connection") << "counters";
    QTest::newRow("call-charge query, a reader's own connection") << "charges";
    QTest::newRow("the paid mark, on the writer's connection") << "job";
}

void TestBillingDamage::readerMeetsTheDamage()
{
    QFETCH(QString, reader);

    receiveRecords(0, 200);
    QCOMPARE(acknowledgements(m_rig->sent()).size(), 200);
    m_rig->port->clearWritten();
    QSignalSpy warnings(m_intake.get(), &CallRecordIntake::storeFailureChanged);
    QSignalSpy checks(m_writer.get(), &BillWriter::pagesChecked);

    QString error;
    QVERIFY2(damageOldestBillPage(m_home->paths().billDb(), &error) > 0, qPrintable(error));
    // Records go on being stored and acknowledged while nobody reads the damaged page.
    receiveRecords(200, 20);
    QCOMPARE(acknowledgements(m_rig->sent()).size(), 20);
    QVERIFY(!BillHealth::instance().isDamaged());
    m_rig->port->clearWritten();

    if (reader == QLatin1String("counters")) {
        QVERIFY(!m_intake->todayCounters().recount());
    } else if (reader == QLatin1String("charges")) {
        ReadOnlyConnection connection(m_home->paths().billDb());
        QVERIFY(connection.isOpen());
        QSqlDatabase db = connection.db();
        const QString failed = ChargeJobs::forEachRow(
            db, ChargeSql::Statement{QStringLiteral("SELECT ID, Total FROM Bill ORDER BY ID"), {}},
            [](const QVariantList &) { return true; });
        QVERIFY(!failed.isEmpty());
    } else {
        QSignalSpy jobs(m_writer.get(), &BillWriter::jobFinished);
        // The paid mark of the oldest record, as the call-charge window sets it.
        m_writer->postJob(
            [](BillJobContext &ctx) {
                const ChargeWrites::Outcome o = ChargeWrites::setPaid(ctx.database(), 1, true);
                return o.ok ? BillJobResult::success(o.rows) : BillJobResult::failure(o.error);
            },
            nullptr, {});
        QVERIFY(jobs.wait(20000));
        QVERIFY(!jobs.last().at(1).toBool());
    }

    // Damaged at once, the warning names it.
    QVERIFY(BillHealth::instance().isDamaged());
    QTRY_VERIFY(m_intake->storeFailing());
    QCOMPARE(m_intake->storeWarning(), BillHealthTexts::notice());
    QVERIFY(!warnings.isEmpty());
    QCOMPARE(warnings.last().at(1).toString(), BillHealthTexts::notice());

    // The writer's page check finds the damage: it stays. (Its result may have come while
    // the lines above ran the event loop.)
    QTRY_VERIFY_WITH_TIMEOUT(!checks.isEmpty(), 20000);
    QCOMPARE(checks.last().at(0).toBool(), false);
    QVERIFY(!checks.last().at(1).toString().isEmpty());

    // Records still arrive, and are committed (the writer appends away from the damage), but
    // none is acknowledged: the exchange keeps them.
    receiveRecords(300, 40);
    QCOMPARE(acknowledgements(m_rig->sent()), QStringList());
    QSqlQuery q(Db::billDb());
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM OrginBill")) && q.next());
    QCOMPARE(q.value(0).toInt(), 260);

    // A commit that succeeded cleared nothing.
    QVERIFY(BillHealth::instance().isDamaged());
    QVERIFY(m_intake->storeFailing());
    QCOMPARE(m_intake->storeWarning(), BillHealthTexts::notice());
}

void TestBillingDamage::passingCheckClears()
{
    receiveRecords(0, 20);
    m_rig->port->clearWritten();
    QSignalSpy checks(m_writer.get(), &BillWriter::pagesChecked);
    // Damage reported for a file whose pages are sound (a fault on the way, say).
    BillHealth::instance().markDamaged(QStringLiteral("database disk image is malformed"));
    QVERIFY(m_intake->storeFailing());
    QVERIFY(checks.wait(20000));
    QCOMPARE(checks.last().at(0).toBool(), true);
    QTRY_VERIFY(!BillHealth::instance().isDamaged());
    QVERIFY(!m_intake->storeFailing());
    QCOMPARE(m_intake->storeWarning(), QString());
    receiveRecords(20, 20);
    QCOMPARE(acknowledgements(m_rig->sent()).size(), 20);
}

void TestBillingDamage::newStartClears()
{
    receiveRecords(0, 200);
    QString error;
    QVERIFY2(damageOldestBillPage(m_home->paths().billDb(), &error) > 0, qPrintable(error));
    QVERIFY(!m_intake->todayCounters().recount());
    QVERIFY(BillHealth::instance().isDamaged());

    // The program started again: damage found before is no longer assumed, until it is met
    // again.
    m_writer->stop();
    QString why;
    QVERIFY2(m_writer->start(m_home->paths().billDb(), m_home->paths().switchDb(), BillWriter::Threading::OwnThread,
                             &why),
             qPrintable(why));
    QVERIFY(!BillHealth::instance().isDamaged());
    QTRY_VERIFY(!m_intake->storeFailing());
    QVERIFY(!m_intake->todayCounters().recount());
    QVERIFY(BillHealth::instance().isDamaged());
}

QTEST_GUILESS_MAIN(TestBillingDamage)
#include "tst_billing_damage.moc"
