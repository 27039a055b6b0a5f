// The windowed program against viva-sim over TCP while a page of Bill.db is overwritten
// under it: once a reader meets the damage, no call record is acknowledged any more, the
// status bar shows the damage notice, and it stays after later commits succeed.

#include "E2eRig.h"
#include "PageDamage.h"
#include "ScriptedPrompter.h"
#include "app/AppCore.h"
#include "billing/BillHealth.h"
#include "ui/TfrmUOroMain.h"
#include "ui/TfrmUmain.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

int acknowledgements(const SimInProcess &sim)
{
    int n = 0;
    for (const QString &line : sim.received()) {
        if (line.startsWith(QLatin1String("CC65")))
            ++n;
    }
    return n;
}

} // namespace

class TestE2eDamage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void damagedPageStopsAcknowledgements();
};

void TestE2eDamage::damagedPageStopsAcknowledgements()
{
    SimInProcess sim({}, 73);
    QVERIFY(sim.start());
    ProgramFolder folder;
    folder.useTcp(sim.port());
    const auto program = startProgram(folder, true);
    QVERIFY(program);
    AppCore &core = *program;
    ScriptedPrompter prompter;
    TfrmUmain window(core);
    window.show();
    auto *notice = window.findChild<QLabel *>(QStringLiteral("PanelNotice"));
    QVERIFY(notice);
    QVERIFY(!notice->isVisible());

    QTRY_VERIFY_WITH_TIMEOUT(core.link().isLinkUp(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!sim.exchange().isHeld(), 15000);
    const QStringList records = sim.distinctRecords(400);

    // Enough records for the table Bill to span many pages, all acknowledged.
    QSignalSpy done(&sim.exchange(), &vivasim::SimExchange::trackedRecordsDone);
    sim.exchange().addRecords(records.mid(0, 300));
    QVERIFY(done.wait(60000));
    QCOMPARE(acknowledgements(sim), 300);

    // A page of the oldest records is overwritten; records keep arriving.
    QString error;
    QVERIFY2(damageOldestBillPage(core.paths().billDb(), &error) > 0, qPrintable(error));
    QSignalSpy batches(&core.billWriter(), &BillWriter::batchFinished);
    QSignalSpy checks(&core.billWriter(), &BillWriter::pagesChecked);
    sim.exchange().addRecords(records.mid(300, 20));

    // A reader meets the damage: today's counters, read again from the table.
    QTRY_VERIFY_WITH_TIMEOUT(!batches.isEmpty(), 20000);
    core.intake().todayCounters().recount();
    QVERIFY(BillHealth::instance().isDamaged());
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 5000);
    QCOMPARE(notice->text(), BillHealthTexts::notice());
    QCOMPARE(core.notices().top()->level, NoticeBoard::Level::Critical);
    // Whatever the writer had in hand when the damage was met is reported by now.
    QTRY_VERIFY_WITH_TIMEOUT(core.billWriter().pending() == 0, 20000);
    const int acknowledgedAtDamage = acknowledgements(sim);

    // The writer's page check confirms the damage.
    QTRY_VERIFY_WITH_TIMEOUT(!checks.isEmpty(), 30000);
    QCOMPARE(checks.last().at(0).toBool(), false);

    // More records arrive and are committed, but none is acknowledged.
    batches.clear();
    sim.exchange().addRecords(records.mid(320, 20));
    QTRY_VERIFY_WITH_TIMEOUT(batches.count() > 0 && batches.last().at(0).toBool(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(core.billWriter().pending() == 0, 20000);
    QTest::qWait(500); // room for an acknowledgement that should not come
    QCOMPARE(acknowledgements(sim), acknowledgedAtDamage);
    QVERIFY(sim.exchange().outbox().trackedOutstanding() > 0);

    // The notice stays after a commit that succeeded.
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), BillHealthTexts::notice());
    QVERIFY(BillHealth::instance().isDamaged());

    prompter.answer(true);
    window.hide();
    core.shutdown();
    BillHealth::instance().clear();
}

QTEST_MAIN(TestE2eDamage)
#include "tst_e2e_damage.moc"
