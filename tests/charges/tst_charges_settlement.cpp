// Settlement, the paid mark, re-classification and presets through the logic of the
// call-charge window: what changes in Bill.db, what is logged, what is shown, and what
// must stay as it was. Changes go through the Bill.db writer's thread: the window thread's
// connection is made read-only while they run, and they queue behind record batches.

#include "../billing/RecordBuilder.h"
#include "ChargeFixture.h"
#include "ScriptedPrompter.h"

#include "billing/TodayCounters.h"
#include "billing/charges/ChargeManager.h"
#include "billing/charges/ChargeTexts.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

// init builds a fresh fixture, prompter, counters and manager for each slot, so records inserted
// by one test never reach another.
class TestChargesSettlement : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void keepSettlementOfYesterday();
    void recordStoredAfterTheQueryStaysUnpaid();
    void settlementWaitsForTheBatchBeforeIt();
    void noWriterChangesNothing();
    void deleteNeedsBothRights();
    void failedSettlementChangesNothing();
    void paidMarkToggles();
    void reclassify();
    void reclassifyStopsWhenTheDestinationsCannotBeRead();
    void savePresetAsksForAName();

private:
    // Runs the query and waits until every part of it has arrived.
    bool runQuery(const ChargeFilter &f);
    static ChargeFilter yesterdayUnpaid();
    // Counts paid rows in Bill that also meet the given SQL condition. The default condition 1 is
    // always true, so by default it counts every paid row.
    qint64 paidCount(const QString &where = QStringLiteral("1"));

    ChargeFixture m_fixture;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    // Owned here and lent to the manager as a raw pointer in init, so it must outlive the manager.
    std::unique_ptr<TodayCounters> m_counters;
    std::unique_ptr<ChargeManager> m_manager;
};

void TestChargesSettlement::init()
{
    QVERIFY(m_fixture.open());
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_counters = std::make_unique<TodayCounters>();
    m_manager = std::make_unique<ChargeManager>();
    m_manager->setPaths(m_fixture.paths());
    m_manager->setTodayCounters(m_counters.get());
    // The writer is started before it is handed to the manager, so the manager's changes have a
    // running writer to queue on.
    QVERIFY(m_fixture.startWriter());
    m_manager->setBillWriter(m_fixture.writer());
}

void TestChargesSettlement::cleanup()
{
    // Undoes the read-only switch that several tests make, before anything else is torn down.
    ChargeFixture::windowConnectionReadOnly(false);
    // The manager goes first because it still points at the counters.
    m_manager.reset();
    m_counters.reset();
    m_prompter.reset();
    m_fixture.close();
}

bool TestChargesSettlement::runQuery(const ChargeFilter &f)
{
    // The spy is attached before query(), so a finish signal is caught whenever it arrives after
    // the call.
    QSignalSpy done(m_manager.get(), &ChargeManager::queryFinished);
    if (!m_manager->query(f))
        return false;
    // Returns false when query() refuses the filter, when no finish arrives within 10 s, or when
    // the manager still reports work in flight.
    return done.wait(10000) && !m_manager->isBusy();
}

ChargeFilter TestChargesSettlement::yesterdayUnpaid()
{
    // The settlement tests rely on this filter leaving out today's records.
    return ChargeFilter::opening(QDate::currentDate().addDays(-1));
}

qint64 TestChargesSettlement::paidCount(const QString &where)
{
    return ChargeFixture::count(QStringLiteral("SELECT count(*) FROM Bill WHERE Paid = 1 AND ") + where);
}

void TestChargesSettlement::keepSettlementOfYesterday()
{
    // The data are three unpaid records at noon yesterday (8001, 8002, 8001), one paid record
    // yesterday, and two unpaid records one second after today's midnight.
    const QDateTime yesterday(QDate::currentDate().addDays(-1), QTime(12, 0));
    ChargeFixture::Row r;
    r.start = yesterday;
    for (const char *caller : {"8001", "8002", "8001"}) {
        r.caller = QLatin1String(caller);
        ChargeFixture::insert(r);
    }
    r.paid = 1;
    ChargeFixture::insert(r); // settled before
    r.paid = 0;
    r.start = QDateTime(QDate::currentDate(), QTime(0, 0, 1));
    ChargeFixture::insert(r);
    ChargeFixture::insert(r);
    // Today's counters count only the two unpaid records of today.
    QVERIFY(m_counters->recount());
    QCOMPARE(m_counters->count(), 2);

    QVERIFY(runQuery(yesterdayUnpaid()));
    QCOMPARE(m_manager->records()->rowCount(), 3);
    QCOMPARE(m_manager->perCaller()->rowCount(), 2);
    QCOMPARE(m_manager->shownCount(), qint64(3));
    // Three of yesterday's records at 1.20 each give the total 3.60; the status text is the period
    // text followed by the totals.
    QCOMPARE(m_manager->statusText(), chargePeriodText(m_manager->lastCondition()) + ChargeTexts::totalsText(3, QStringLiteral("3.60")));

    QSignalSpy settled(m_manager.get(), &ChargeManager::recordsSettled);
    QSignalSpy finished(m_manager.get(), &ChargeManager::settleFinished);
    QSignalSpy refreshed(m_manager.get(), &ChargeManager::queryFinished);
    // With the window thread's connection read-only, the settlement can only succeed through the
    // writer's own connection.
    QVERIFY(ChargeFixture::windowConnectionReadOnly(true));
    m_manager->settle(ChargeWrites::SettleMode::Keep);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(settled.size(), 1);
    // Yesterday now has 4 paid records, the three just settled plus the one paid before; none of
    // today's are paid.
    QCOMPARE(paidCount(QStringLiteral("StartTime < date('now', 'localtime')")), qint64(4));
    QCOMPARE(paidCount(QStringLiteral("StartTime >= date('now', 'localtime')")), qint64(0));
    QCOMPARE(m_prompter->lastText(), ChargeTexts::settled());
    QCOMPARE(ChargeFixture::logTexts(86), QStringList{QStringLiteral("结算并保留")});
    QCOMPARE(m_counters->count(), 2); // today's records were not part of it

    // The queries were run again: yesterday's unpaid are gone from them.
    QVERIFY(refreshed.wait(10000));
    QCOMPARE(m_manager->records()->rowCount(), 0);
    QCOMPARE(m_manager->perCaller()->rowCount(), 0);
    // A fresh query on the same filter shows that the change is in Bill.db, not only in the
    // refreshed models.
    QVERIFY(runQuery(yesterdayUnpaid()));
    QCOMPARE(m_manager->records()->rowCount(), 0);
}

void TestChargesSettlement::recordStoredAfterTheQueryStaysUnpaid()
{
    ChargeFixture::insertCaller(QStringLiteral("8001"));
    ChargeFixture::insertCaller(QStringLiteral("8002"));
    QVERIFY(runQuery(ChargeFilter::opening(QDate::currentDate())));
    QCOMPARE(m_manager->records()->rowCount(), 2);
    // This record is stored after the query ran, so it is not among the rows the settlement
    // covers.
    const qint64 later = ChargeFixture::insertCaller(QStringLiteral("8001")); // arrives meanwhile

    QSignalSpy finished(m_manager.get(), &ChargeManager::settleFinished);
    m_manager->settle(ChargeWrites::SettleMode::Keep);
    QVERIFY(finished.wait(10000));
    // Only the two queried records are paid; the late one keeps Paid = 0.
    QCOMPARE(paidCount(), qint64(2));
    QCOMPARE(ChargeFixture::column(QStringLiteral("SELECT Paid FROM Bill WHERE ID = ?"), {later}), QStringList{QStringLiteral("0")});
    // Today's counters follow: only the late record is left unpaid.
    QCOMPARE(m_counters->count(), 1);
    QCOMPARE(m_counters->totalText(), QStringLiteral("1.20"));
}

void TestChargesSettlement::settlementWaitsForTheBatchBeforeIt()
{
    ChargeFixture::insertCaller(QStringLiteral("8001"));
    QVERIFY(runQuery(ChargeFilter::opening(QDate::currentDate())));
    QCOMPARE(m_manager->records()->rowCount(), 1);

    // A record of today reaches the writer just before the settlement: the settlement runs
    // after its batch, on the same connection, and leaves it alone (it is not in the query).
    RecordBuilder b;
    b.caller = QStringLiteral("8002");
    std::optional<bool> committed;
    // The batch is queued on the writer before settle() is called, so the writer handles it first.
    // The callback stores whether the batch committed.
    m_fixture.writer()->storeBatch({CallRecordMessage{QStringLiteral("01"), 1, b.text()}}, BatchLimits(),
                                   [&](const BatchResult &r) { committed = r.committed; });
    QSignalSpy jobs(m_fixture.writer(), &BillWriter::jobFinished);
    QSignalSpy finished(m_manager.get(), &ChargeManager::settleFinished);
    QVERIFY(ChargeFixture::windowConnectionReadOnly(true));
    m_manager->settle(ChargeWrites::SettleMode::Keep);
    QVERIFY(finished.wait(10000));
    QCOMPARE(committed, std::optional<bool>(true)); // delivered before the settlement's answer
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(jobs.size(), 1);
    // 8002, the batch's record, is stored after 8001 and stays unpaid. 8001, the only record in
    // the query, is paid.
    QCOMPARE(ChargeFixture::column(QStringLiteral("SELECT Caller || ':' || Paid FROM Bill ORDER BY ID")),
             (QStringList{QStringLiteral("8001:1"), QStringLiteral("8002:0")}));
    // The one unpaid record left today is the batch's record.
    QCOMPARE(m_counters->count(), 1);
}

void TestChargesSettlement::noWriterChangesNothing()
{
    const qint64 id = ChargeFixture::insertCaller(QStringLiteral("8001"));
    QVERIFY(runQuery(ChargeFilter::opening(QDate::currentDate())));
    // With the writer stopped, settling must fail and report the failure rather than write through
    // the window connection.
    m_fixture.writer()->stop();

    QSignalSpy finished(m_manager.get(), &ChargeManager::settleFinished);
    QSignalSpy settled(m_manager.get(), &ChargeManager::recordsSettled);
    m_manager->settle(ChargeWrites::SettleMode::Keep);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(m_prompter->lastText(), ChargeTexts::settleFailed());

    // With no writer at all, the paid toggle refuses too; QTRY_COMPARE lets the message arrive
    // through the event loop.
    m_manager->setBillWriter(nullptr);
    m_manager->togglePaid(m_manager->records()->rowOfId(id));
    QTRY_COMPARE(m_prompter->lastText(), ChargeTexts::paidMarkFailed());
    QVERIFY(!m_manager->isWriting());
    // Neither attempt marked a record, emitted recordsSettled or wrote a log entry.
    QCOMPARE(paidCount(), qint64(0));
    QCOMPARE(settled.size(), 0);
    QCOMPARE(ChargeFixture::logTexts(86), QStringList());
}

void TestChargesSettlement::deleteNeedsBothRights()
{
    for (int i = 0; i < 3; ++i)
        ChargeFixture::insertCaller(QStringLiteral("8001"));
    QVERIFY(runQuery(ChargeFilter::opening(QDate::currentDate())));

    // Rights 46 and 86 allow settling but not deleting, and the delete request is refused before
    // any row is removed.
    ChargeFixture::loginWith({46, 86});
    QVERIFY(ChargeManager::maySettle());
    QVERIFY(!ChargeManager::mayDelete());
    m_manager->settle(ChargeWrites::SettleMode::Delete);
    QCOMPARE(m_prompter->lastText(), OperatorTexts::noRight());
    QCOMPARE(ChargeFixture::count(QStringLiteral("SELECT count(*) FROM Bill")), qint64(3));

    // Rights 46 and 91 without 86 do not even allow a keep settlement. The prompter was cleared,
    // so the refusal is the only message shown.
    ChargeFixture::loginWith({46, 91});
    QVERIFY(!ChargeManager::maySettle());
    m_prompter->clear();
    m_manager->settle(ChargeWrites::SettleMode::Keep);
    QCOMPARE(m_prompter->texts(), QStringList{OperatorTexts::noRight()});
    QCOMPARE(paidCount(), qint64(0));

    // All three rights allow the delete. The rows leave Bill, BillDaySum is left empty, and one
    // log entry records the delete.
    ChargeFixture::loginWith({46, 86, 91});
    QVERIFY(ChargeManager::mayDelete());
    QSignalSpy finished(m_manager.get(), &ChargeManager::settleFinished);
    QVERIFY(ChargeFixture::windowConnectionReadOnly(true));
    m_manager->settle(ChargeWrites::SettleMode::Delete);
    QVERIFY(finished.wait(10000));
    QCOMPARE(ChargeFixture::count(QStringLiteral("SELECT count(*) FROM Bill")), qint64(0));
    QCOMPARE(ChargeFixture::logTexts(86), QStringList{QStringLiteral("结算并删除")});
    QCOMPARE(ChargeFixture::count(QStringLiteral("SELECT count(*) FROM BillDaySum")), qint64(0));
}

void TestChargesSettlement::failedSettlementChangesNothing()
{
    QList<qint64> ids;
    for (int i = 0; i < 4; ++i)
        ids.append(ChargeFixture::insertCaller(QStringLiteral("8001")));
    QVERIFY(runQuery(ChargeFilter::opening(QDate::currentDate())));
    // The third record cannot be written: the statement fails half-way.
    QSqlQuery q(Db::billDb());
    // The trigger aborts only the update of the third record, so the first two updates have
    // already run when the statement fails. The checks below expect none of them to remain.
    QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Bill WHEN OLD.ID = %1 "
                                  "BEGIN SELECT RAISE(ABORT, 'disk says no'); END").arg(ids[2])));

    QSignalSpy finished(m_manager.get(), &ChargeManager::settleFinished);
    QSignalSpy settled(m_manager.get(), &ChargeManager::recordsSettled);
    m_manager->settle(ChargeWrites::SettleMode::Keep);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(m_prompter->lastText(), ChargeTexts::settleFailed());
    QCOMPARE(paidCount(), qint64(0));
    // BillDaySum still counts all four records as unpaid, so the day sums did not move either.
    QCOMPARE(ChargeFixture::count(QStringLiteral("SELECT sum(Cnt) FROM BillDaySum WHERE Paid = 0")), qint64(4));
    QCOMPARE(ChargeFixture::logTexts(86), QStringList());
    QCOMPARE(settled.size(), 0);
    // The grid still shows all four rows after the failure.
    QCOMPARE(m_manager->records()->rowCount(), 4);
}

void TestChargesSettlement::paidMarkToggles()
{
    const qint64 id = ChargeFixture::insertCaller(QStringLiteral("8001"));
    ChargeFixture::insertCaller(QStringLiteral("8002"));
    QVERIFY(m_counters->recount());
    QVERIFY(runQuery(ChargeFilter::opening(QDate::currentDate())));
    ChargeRecordsModel *records = m_manager->records();
    // rowOfId maps a Bill ID to its row in the records model; a negative value would mean the
    // record is not shown.
    const int row = records->rowOfId(id);
    QVERIFY(row >= 0);

    QSignalSpy settled(m_manager.get(), &ChargeManager::recordsSettled);
    QVERIFY(ChargeFixture::windowConnectionReadOnly(true));
    m_manager->togglePaid(row);
    // The change is made on the writer's thread, so the spy is polled until the signal arrives.
    QTRY_COMPARE(settled.size(), 1);
    QCOMPARE(paidCount(QStringLiteral("ID = %1").arg(id)), qint64(1));
    // The ID cell switches to the paid form that idText gives for this ID.
    QCOMPARE(records->index(row, 0).data().toString(), ChargeDisplay::idText(id, true));
    // Today's counters drop to the one record still unpaid.
    QCOMPARE(m_counters->count(), 1);
    m_manager->togglePaid(row);
    QTRY_COMPARE(settled.size(), 2);
    QCOMPARE(paidCount(), qint64(0));
    QCOMPARE(records->index(row, 0).data().toString(), ChargeDisplay::idText(id, false));
    // Each toggle logs its own entry, in order: marked paid, then marked unpaid.
    QCOMPARE(ChargeFixture::logTexts(86), (QStringList{ChargeTexts::markedPaid(id), ChargeTexts::markedUnpaid(id)}));
    QCOMPARE(m_counters->count(), 2);

    // Without right 86 nothing changes.
    ChargeFixture::loginWith({46});
    m_manager->togglePaid(row);
    QCOMPARE(m_prompter->lastText(), OperatorTexts::noRight());
    // A short wait gives any stray write time to land before the counts are checked.
    QTest::qWait(50);
    QCOMPARE(paidCount(), qint64(0));
    QCOMPARE(settled.size(), 2);
}

void TestChargesSettlement::reclassify()
{
    QSqlQuery q(Db::switchDb());
    // Two prefixes go into the switch database's Dest table: A010 with class 1 and 0755 with class
    // 2.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO Dest (csPre, csDest, csType) VALUES ('A010', '北京', 1), ('0755', '深圳', 2)")));
    ChargeFixture::Row r;
    r.calledRaw = QStringLiteral("A0105551234"); // the letter is what the new prefix needs
    r.recver = QStringLiteral("0105551234");
    const qint64 withLetter = ChargeFixture::insert(r);
    r.calledRaw = QString();                     // stored before the number as sent was kept
    // With no number as sent, the lookup falls to Recver, whose 0755 prefix yields the class-2 row
    // expected below.
    r.recver = QStringLiteral("075512345");
    const qint64 older = ChargeFixture::insert(r);
    r.calledRaw = QStringLiteral("12345");
    r.recver = QStringLiteral("12345");
    ChargeFixture::insert(r);                    // stays "市话"
    QVERIFY(runQuery(ChargeFilter::opening(QDate::currentDate())));
    QVERIFY(ChargeFixture::windowConnectionReadOnly(true));

    // Cancelled at the question: nothing changes.
    QSignalSpy finished(m_manager.get(), &ChargeManager::reclassifyFinished);
    m_prompter->answer(false);
    m_manager->reclassify();
    QVERIFY(finished.wait(10000));
    // The question counts 2 records; the third matches no prefix.
    QCOMPARE(m_prompter->lastText(), ChargeTexts::reclassifyAsk(2));
    // After the refusal, all three rows keep the default class 5.
    QCOMPARE(ChargeFixture::count(QStringLiteral("SELECT count(*) FROM Bill WHERE TShCls = 5")), qint64(3));

    m_prompter->answer(true);
    m_manager->reclassify();
    QVERIFY(finished.wait(10000));
    // Argument 1 of reclassifyFinished carries the number of records changed.
    QCOMPARE(finished.last().at(1).toLongLong(), qint64(2));
    QCOMPARE(ChargeFixture::column(QStringLiteral("SELECT Dest || TShCls FROM Bill ORDER BY ID")),
             (QStringList{QStringLiteral("北京1"), QStringLiteral("深圳2"), QStringLiteral("市话5")}));
    QCOMPARE(ChargeFixture::logTexts(77), QStringList{ChargeTexts::reclassifyLog(2)});
    QCOMPARE(m_prompter->lastText(), ChargeTexts::reclassifyDone(2));
    // The day sums move with the records, so only the unmatched record is left under class 5.
    QCOMPARE(ChargeFixture::count(QStringLiteral("SELECT sum(Cnt) FROM BillDaySum WHERE TShCls = 5")), qint64(1));
    Q_UNUSED(withLetter);
    Q_UNUSED(older);

    // Rights 46 and 86 are not enough to reclassify.
    ChargeFixture::loginWith({46, 86});
    m_manager->reclassify();
    QCOMPARE(m_prompter->lastText(), OperatorTexts::noRight());
}

void TestChargesSettlement::reclassifyStopsWhenTheDestinationsCannotBeRead()
{
    ChargeFixture::Row r;
    r.calledRaw = QStringLiteral("0105551234");
    r.dest = QStringLiteral("北京");
    r.cls = 1;
    ChargeFixture::insert(r);
    r.calledRaw = QStringLiteral("075512345");
    r.dest = QStringLiteral("深圳");
    r.cls = 2;
    ChargeFixture::insert(r);
    QVERIFY(runQuery(ChargeFilter::opening(QDate::currentDate())));

    // The destination table cannot be read: no lookup may stand for "no prefix matched".
    QSqlQuery q(Db::switchDb());
    // The table is renamed on the switch connection so that every lookup fails, and it is renamed
    // back at the end.
    QVERIFY(q.exec(QStringLiteral("ALTER TABLE Dest RENAME TO DestAway")));
    QSignalSpy finished(m_manager.get(), &ChargeManager::reclassifyFinished);
    m_prompter->answer(true);
    m_manager->reclassify();
    QVERIFY(finished.wait(10000));
    // On failure, argument 0 of reclassifyFinished is false. Both rows keep their destinations and
    // classes, and nothing is logged.
    QCOMPARE(finished.last().at(0).toBool(), false);
    QVERIFY2(m_prompter->lastText().startsWith(ChargeTexts::reclassifyFailed()), qPrintable(m_prompter->lastText()));
    QCOMPARE(ChargeFixture::column(QStringLiteral("SELECT Dest || TShCls FROM Bill ORDER BY ID")),
             (QStringList{QStringLiteral("北京1"), QStringLiteral("深圳2")}));
    QCOMPARE(ChargeFixture::logTexts(77), QStringList());
    QVERIFY(q.exec(QStringLiteral("ALTER TABLE DestAway RENAME TO Dest")));
}

void TestChargesSettlement::savePresetAsksForAName()
{
    const QStringList lines{QStringLiteral("8001, 8002")};
    // A name containing any of the listed characters is refused before anything is stored.
    m_prompter->type(QStringLiteral("a/b"));
    QVERIFY(!m_manager->saveAsPreset(lines));
    QCOMPARE(m_prompter->lastText(), QStringLiteral("预存名称不能包含\\/:*?\"<>|等字符！"));

    m_prompter->type(QStringLiteral("  前台  "));
    // The surrounding spaces are trimmed, so the preset is stored and loaded under the bare name.
    QVERIFY(m_manager->saveAsPreset(lines));
    QCOMPARE(m_prompter->shown().last().text, QStringLiteral("请输入预存名称"));
    QCOMPARE(m_prompter->shown().last().note, QStringLiteral("预存名称可以是汉字"));
    QCOMPARE(m_manager->presets().load(QStringLiteral("前台")), lines);

    // An existing name: overwritten only after the question.
    m_prompter->type(QStringLiteral("前台"));
    m_prompter->answer(false);
    // Answering no to the overwrite question makes the save return false and keeps the old lines.
    QVERIFY(!m_manager->saveAsPreset({QStringLiteral("9")}));
    QCOMPARE(m_prompter->lastText(), QStringLiteral("该名称已存在, 是否覆盖?"));
    QCOMPARE(m_manager->presets().load(QStringLiteral("前台")), lines);
    m_prompter->type(QStringLiteral("前台"));
    m_prompter->answer(true);
    QVERIFY(m_manager->saveAsPreset({QStringLiteral("9")}));
    QCOMPARE(m_manager->presets().load(QStringLiteral("前台")), QStringList{QStringLiteral("9")});
}

QTEST_GUILESS_MAIN(TestChargesSettlement)
#include "tst_charges_settlement.moc"
