// The program shipping while it runs (the program logic in process, viva-sim over loopback
// TCP, a PostgreSQL of the test's own): the backfill of what Bill held before shipping was
// configured, settlement and re-classification reaching the central rows in order, an
// outage shown and caught up, and shipping switched on and off while the program runs.

#include "CentralRig.h"
#include "E2eRig.h"
#include "PgServer.h"
#include "ScriptedPrompter.h"
#include "TestHome.h"

#include "../billing/RecordBuilder.h"

#include "app/AppCore.h"
#include "billing/CentralChangeLog.h"
#include "billing/charges/BillReader.h"
#include "central/CentralConnection.h"
#include "central/CentralService.h"
#include "central/CentralShipping.h"
#include "central/CentralTexts.h"
#include "core/Database.h"
#include "operators/Operators.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

namespace {

// Records that reach the exchange's output one after the other: distinct callers and
// called numbers of Shenzhen (0755), today.
QStringList records(int count, int first = 0)
{
    QStringList out;
    for (int i = first; i < first + count; ++i) {
        RecordBuilder b;
        b.start = QDateTime(QDate::currentDate(), QTime(8, 0)).addSecs(i * 11);
        b.caller = QString::number(8100 + i % 50);
        b.called = QStringLiteral("0755%1").arg(2000000 + i);
        b.charge = QStringLiteral("%1%2").arg(i % 16, 2, 16, QLatin1Char('0')).arg(i % 100, 2, 16, QLatin1Char('0')).toUpper();
        out.append(b.text());
    }
    return out;
}

// The program folder's Bill.db made now from the template, before the program ever ran.
bool billFromTemplate(const ProgramFolder &folder)
{
    QDir().mkpath(folder.path() + QStringLiteral("/Data"));
    return QFile::copy(TestHome::templateDir() + QStringLiteral("/Bill.db"), folder.path() + QStringLiteral("/Data/Bill.db"));
}

} // namespace

class TestCentralService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void backfillShipsWhatWasHeldBefore();
    void settlementAndReclassificationInOrder();
    void outageIsShownAndCaughtUp();
    void switchedOnAndOffWhileRunning();

private:
    PgServer m_pg;
    std::unique_ptr<CentralRig> m_central;
    int m_databases = 0;
};

void TestCentralService::initTestCase()
{
    QString error;
    QVERIFY2(m_pg.init(&error), qPrintable(error));
    QVERIFY2(m_pg.start(&error), qPrintable(error));
}

void TestCentralService::init()
{
    if (!m_pg.isRunning()) {
        QString error;
        QVERIFY2(m_pg.start(&error), qPrintable(error));
    }
    m_central = std::make_unique<CentralRig>(m_pg);
    QString error;
    QVERIFY2(m_central->create(QStringLiteral("svc%1").arg(++m_databases), &error), qPrintable(error));
}

void TestCentralService::cleanup()
{
    m_central.reset();
}

void TestCentralService::backfillShipsWhatWasHeldBefore()
{
    // 5,000 records stored before anyone configured shipping.
    ProgramFolder folder;
    QVERIFY(billFromTemplate(folder));
    QString error;
    QVERIFY2(fillBill(folder.path() + QStringLiteral("/Data/Bill.db"), 5000, QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
                      &error),
             qPrintable(error));
    SimInProcess sim({}, 3);
    QVERIFY(sim.start());
    folder.useTcp(sim.port());
    QVERIFY(m_central->configure(folder.path(), QStringLiteral("Backfill")));

    const auto program = startProgram(folder, true);
    QVERIFY(program);
    QSignalSpy statuses(&program->central(), &CentralService::statusChanged);
    QTRY_COMPARE_WITH_TIMEOUT(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), 5000, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(program->central().status().text(), CentralTexts::ok(), 10000);
    QCOMPARE(m_central->differences(folder.path() + QStringLiteral("/Data/Bill.db"), QStringLiteral("Backfill")),
             QStringList());
    // From the lowest ID on: the first change numbers are the lowest IDs.
    QCOMPARE(m_central->value(QStringLiteral("SELECT id FROM bill ORDER BY change_seq LIMIT 1")), 1);
    QCOMPARE(m_central->value(QStringLiteral("SELECT count(*) FROM bill WHERE change_seq <> id")), 0);
    // While it caught up, the state said how far behind it was.
    bool sawBehind = false;
    for (const QList<QVariant> &args : statuses)
        sawBehind = sawBehind || args.at(0).value<CentralStatus>().kind == CentralStatus::Behind;
    QVERIFY(sawBehind);
    const auto notice = program->notices().notice(CentralService::noticeKey());
    QVERIFY(notice);
    QCOMPARE(notice->text, CentralTexts::ok());
    QCOMPARE(notice->rank, int(NoticeBoard::CentralRank));
}

void TestCentralService::settlementAndReclassificationInOrder()
{
    SimInProcess sim({}, 5);
    sim.exchange().addRecords(records(20));
    QSignalSpy delivered(&sim.exchange(), &vivasim::SimExchange::trackedRecordsDone);
    QVERIFY(sim.start());
    ProgramFolder folder;
    folder.useTcp(sim.port());
    QVERIFY(m_central->configure(folder.path(), QStringLiteral("Order")));
    const auto program = startProgram(folder, true);
    QVERIFY(program);
    AppCore &core = *program;
    QVERIFY(delivered.wait(30000));
    QTRY_COMPARE_WITH_TIMEOUT(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), 20, 30000);
    const QString billDb = folder.path() + QStringLiteral("/Data/Bill.db");
    ScriptedPrompter prompter;
    OperatorSession::instance().setCurrent(0);

    // The changes as the shipper will read them, kept to send again later.
    const auto pendingChanges = [&]() {
        ReadOnlyConnection bill(billDb);
        const qint64 shipped = m_central->value(QStringLiteral("SELECT shipped_seq FROM sites"));
        return CentralShipping::readLocal(bill.db(), shipped, 1000,
                                          m_central->value(QStringLiteral("SELECT seq_base FROM sites")));
    };

    // Settlement of the callers 8100-8104.
    ChargeManager &charges = core.charges();
    ChargeFilter f = ChargeFilter::opening(QDate::currentDate());
    f.callerLines = {QStringLiteral("8100-8104")};
    QSignalSpy queried(&charges, &ChargeManager::queryFinished);
    QVERIFY(charges.query(f));
    QVERIFY(queried.wait(20000));
    QSignalSpy settled(&charges, &ChargeManager::settleFinished);
    charges.settle(ChargeWrites::SettleMode::Keep);
    QVERIFY(settled.wait(20000));
    QVERIFY(settled.first().first().toBool());
    const CentralShipping::LocalBatch settlement = pendingChanges();
    QCOMPARE(settlement.changes.size(), 5);
    QTRY_COMPARE_WITH_TIMEOUT(m_central->value(QStringLiteral("SELECT count(*) FROM bill WHERE paid")), 5, 20000);
    const qint64 settledSeq = m_central->value(QStringLiteral("SELECT max(change_seq) FROM bill WHERE paid"));

    // Re-classification: Shenzhen numbers now have a destination of their own.
    QSqlQuery q(Db::switchDb());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO Dest (csPre, csDest, csType) VALUES ('0755', '深圳', 2)")));
    f.callerLines.clear();
    QVERIFY(charges.query(f));
    QVERIFY(queried.wait(20000));
    QSignalSpy reclassified(&charges, &ChargeManager::reclassifyFinished);
    prompter.answer(true);
    charges.reclassify();
    QVERIFY(reclassified.wait(20000));
    QCOMPARE(reclassified.last().at(1).toLongLong(), 15); // the unpaid ones
    QTRY_COMPARE_WITH_TIMEOUT(m_central->value(QStringLiteral("SELECT count(*) FROM bill WHERE dest = '深圳' AND tshcls = 2")),
                              15, 20000);
    // Each record's last change is the newest: the re-classification came after the
    // settlement, and the settled records are still settled.
    QVERIFY(m_central->value(QStringLiteral("SELECT min(change_seq) FROM bill WHERE dest = '深圳'")) > settledSeq);
    QCOMPARE(m_central->value(QStringLiteral("SELECT count(*) FROM bill WHERE paid")), 5);
    QCOMPARE(m_central->differences(billDb, QStringLiteral("Order")), QStringList());

    // The settlement sent once more (as after a crash between the central commit and
    // anything else): it does not undo what came later.
    QVERIFY(q.exec(QStringLiteral("UPDATE Dest SET csDest = '深圳市' WHERE csPre = '0755'")));
    prompter.answer(true);
    f.callerLines = {QStringLiteral("8100-8104")};
    f.paid = true;
    f.unpaid = true;
    QVERIFY(charges.query(f));
    QVERIFY(queried.wait(20000));
    charges.reclassify();
    QVERIFY(reclassified.wait(20000));
    QTRY_COMPARE_WITH_TIMEOUT(m_central->value(QStringLiteral("SELECT count(*) FROM bill WHERE dest = '深圳市'")), 5, 20000);
    const QString before = m_central->column(QStringLiteral("SELECT string_agg(b::text, '|' ORDER BY id) FROM bill b")).value(0);
    CentralConnection site;
    QString error;
    QVERIFY2(site.open(m_central->settings(QStringLiteral("Order")), &error), qPrintable(error));
    QVERIFY(site.db().transaction());
    QVERIFY2(CentralShipping::writeRows(site.db(), QStringLiteral("Order"), settlement.inserts, settlement.changes, &error),
             qPrintable(error));
    QVERIFY(site.db().commit());
    QCOMPARE(m_central->column(QStringLiteral("SELECT string_agg(b::text, '|' ORDER BY id) FROM bill b")).value(0), before);
    QCOMPARE(m_central->value(QStringLiteral("SELECT count(*) FROM bill WHERE dest = '深圳市' AND paid")), 5);
    OperatorSession::instance().setCurrent(-1);
}

void TestCentralService::outageIsShownAndCaughtUp()
{
    SimInProcess sim({}, 7);
    const QStringList all = records(60, 100);
    sim.exchange().addRecords(all.mid(0, 20));
    QVERIFY(sim.start());
    ProgramFolder folder;
    folder.useTcp(sim.port());
    QVERIFY(m_central->configure(folder.path(), QStringLiteral("Outage")));
    const auto program = startProgram(folder, true);
    QVERIFY(program);
    CentralService &central = program->central();
    QTRY_COMPARE_WITH_TIMEOUT(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), 20, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(central.status().kind, CentralStatus::Ok, 10000);

    // The server goes away; the site goes on storing.
    QVERIFY(m_pg.stop());
    sim.exchange().addRecords(all.mid(20, 20));
    QTRY_COMPARE_WITH_TIMEOUT(central.status().kind, CentralStatus::Unreachable, 20000);
    const QString text = central.status().text();
    QVERIFY2(text.startsWith(QStringLiteral("集中存储：无法连接 (")), qPrintable(text));
    QVERIFY(!central.status().reason.isEmpty());
    const auto notice = program->notices().notice(CentralService::noticeKey());
    QVERIFY(notice);
    QCOMPARE(notice->text, text);
    QCOMPARE(notice->level, NoticeBoard::Level::Warning);
    DbPeek bill(folder.path() + QStringLiteral("/Data/Bill.db"));
    QTRY_COMPARE_WITH_TIMEOUT(bill.count(QStringLiteral("SELECT count(*) FROM Bill")), 40, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(central.status().waiting >= 20, 20000);
    QVERIFY(program->notices().notice(CentralService::noticeKey())->detail.contains(QStringLiteral("条变更未送出")));

    // Back again: what waited goes, and the state returns to normal.
    QString error;
    QVERIFY2(m_pg.start(&error), qPrintable(error));
    sim.exchange().addRecords(all.mid(40));
    QTRY_COMPARE_WITH_TIMEOUT(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), 60, 90000);
    QTRY_COMPARE_WITH_TIMEOUT(central.status().text(), CentralTexts::ok(), 10000);
    QCOMPARE(m_central->differences(folder.path() + QStringLiteral("/Data/Bill.db"), QStringLiteral("Outage")), QStringList());
}

void TestCentralService::switchedOnAndOffWhileRunning()
{
    SimInProcess sim({}, 9);
    sim.exchange().addRecords(records(10, 300));
    QSignalSpy delivered(&sim.exchange(), &vivasim::SimExchange::trackedRecordsDone);
    QVERIFY(sim.start());
    ProgramFolder folder;
    folder.useTcp(sim.port());
    const auto program = startProgram(folder, true);
    QVERIFY(program);
    QVERIFY(delivered.wait(30000));
    const QString billDb = folder.path() + QStringLiteral("/Data/Bill.db");
    const auto logTables = [&] {
        DbPeek peek(billDb);
        return peek.count(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE 'CentralChange%'"));
    };
    // Not configured: no log, no trigger, no notice.
    QCOMPARE(logTables(), 0);
    QCOMPARE(program->central().status().kind, CentralStatus::Off);
    QVERIFY(!program->notices().has(CentralService::noticeKey()));

    // Configured from the page: the log is made (with the records held) and they ship.
    QSignalSpy ready(&program->central(), &CentralService::logReady);
    QVERIFY(m_central->configure(folder.path(), QStringLiteral("Switch")));
    program->central().reload();
    QVERIFY(ready.wait(10000));
    QCOMPARE(ready.last().at(0).toBool(), true);
    QCOMPARE(logTables(), 4); // the table and its three triggers
    QTRY_COMPARE_WITH_TIMEOUT(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), 10, 30000);

    // Switched off: the log goes; records stored now are not shipped.
    QVERIFY(CentralSettings::remove(program->settings()));
    program->central().reload();
    QVERIFY(ready.wait(10000));
    QCOMPARE(ready.last().at(0).toBool(), false);
    QCOMPARE(logTables(), 0);
    QCOMPARE(program->central().status().kind, CentralStatus::Off);
    QVERIFY(!program->notices().has(CentralService::noticeKey()));
    sim.exchange().addRecords(records(5, 400));
    QVERIFY(delivered.wait(30000));
    QTest::qWait(1500);
    QCOMPARE(m_central->value(QStringLiteral("SELECT count(*) FROM bill")), 10);
}

QTEST_GUILESS_MAIN(TestCentralService)
#include "tst_central_service.moc"
