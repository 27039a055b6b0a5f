// The write ledger on the real link over a fake transport, with a family of its own whose
// commands are easy to read: what a sent command registers, how answers settle it (a value
// that agrees, a refusal, a report, a block field), the answer time and a link loss, the
// list with "重发" and "忽略", batch runs and the queries the rooms will make.

#include "FamilyRig.h"
#include "core/Database.h"
#include "operators/Operators.h"
#include "params/batch/LedgerListModel.h"
#include "params/batch/WriteLedger.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

namespace {

constexpr int Family = Ledger::System;

// "A1*RR*FF*value": writes value to field FF of row RR; "A2RRFF" reads it; "A3*RR*value"
// writes field 0 of a block of six rows.
class TestSource : public LedgerSource
{
public:
    QList<LedgerItem> itemsOf(const QString &wire) const override
    {
        const int row = wire.mid(2, 2).toInt();
        if (wire.startsWith(QLatin1String("A1")) && wire.size() > 6)
            return {{{Family, row, wire.mid(4, 2).toInt(), QString()}, false, wire.mid(6), 0}};
        if (wire.startsWith(QLatin1String("A2")) && wire.size() == 6)
            return {{{Family, row, wire.mid(4, 2).toInt(), QString()}, true, QString(), 0}};
        if (wire.startsWith(QLatin1String("A3")) && wire.size() > 4)
            return {{{Family, row, 0, QString()}, false, wire.mid(4), 6}};
        return {};
    }
    QString pageText(const LedgerKey &) const override { return QStringLiteral("测试页"); }
    QString rowText(const LedgerKey &key) const override { return QStringLiteral("行%1").arg(key.row); }
    QString fieldText(const LedgerKey &key) const override { return QStringLiteral("项%1").arg(key.field); }
    int right(const LedgerKey &) const override { return 61; }
    QList<int> families() const override { return {Family}; }
};

struct LedgerRig : FamilyRig
{
    LedgerRig() { ledger.addSource(&source); }
    ~LedgerRig() override { ledger.removeSource(&source); }
    // What the fake transport wrote that belongs to the test family.
    QStringList testLines() const
    {
        QStringList out;
        for (const QString &line : link.sent()) {
            if (line.startsWith(QLatin1String("CCA")))
                out.append(line);
        }
        return out;
    }
    TestSource source;
};

LedgerKey key(int row, int field)
{
    return {Family, row, field, QString()};
}

int logRows(const QString &like)
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT count(*) FROM Log WHERE bezh LIKE ?"));
    q.addBindValue(like);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

} // namespace

class TestParamsLedger : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { OperatorSession::instance().setCurrent(0); }
    void answerTime_data();
    void answerTime();
    void answers_data();
    void answers();
    void oldestEntryIsAnsweredFirst();
    void blockFieldWaitsForItsOwnAnswer();
    void linkLossTurnsEveryPendingEntryUnconfirmed();
    void sentWhileDownIsUnconfirmedAtOnce();
    void resendAndDismiss();
    void listShowsWhatNeedsTheOperator();
    void batchRunsAndTheirCounts();
    void roomsQueriesAndOrigin();
    void depositsSentLately();
};

void TestParamsLedger::answerTime_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("waitedMs");
    QTest::addColumn<bool>("unconfirmed");
    QTest::newRow("default, just before") << 0 << 4999 << false;
    QTest::newRow("default, at the answer time") << 0 << 5000 << true;
    QTest::newRow("two seconds set, past them") << 2 << 2500 << true;
    QTest::newRow("a minute set, five seconds on") << 60 << 5000 << false;
}

void TestParamsLedger::answerTime()
{
    QFETCH(int, seconds);
    QFETCH(int, waitedMs);
    QFETCH(bool, unconfirmed);
    LedgerRig rig;
    QVERIFY(rig.isReady());
    if (seconds > 0)
        rig.ledger.setAnswerSeconds(seconds);
    QSignalSpy changed(&rig.ledger, &WriteLedger::changed);

    rig.link.sendCommand(QStringLiteral("A1*03*07*12"));
    QCOMPARE(rig.ledger.cell(key(3, 7)).mark, WriteLedger::Mark::Sent);
    QVERIFY(!rig.ledger.cell(key(3, 7)).unconfirmed);
    QCOMPARE(rig.ledger.attentionCount(), 0);
    QVERIFY(!changed.isEmpty());

    rig.advance(waitedMs);
    QCOMPARE(rig.ledger.cell(key(3, 7)).unconfirmed, unconfirmed);
    QCOMPARE(rig.ledger.attentionCount(), unconfirmed ? 1 : 0);
    // The mark stays either way until an answer comes; one timer a second checks the time.
    QCOMPARE(rig.ledger.cell(key(3, 7)).mark, WriteLedger::Mark::Sent);
    QVERIFY(rig.ledger.timer().isActive());
    QCOMPARE(rig.ledger.timer().interval(), WriteLedger::TickMs);
    // Nothing is sent again by itself.
    QCOMPARE(rig.testLines(), QStringList{"CCA1030712"});
    // A late answer still settles it.
    rig.ledger.answered(key(3, 7), QStringLiteral("12"), Ledger::Source::Answer);
    QCOMPARE(rig.ledger.cell(key(3, 7)).mark, WriteLedger::Mark::None);
    QCOMPARE(rig.ledger.attentionCount(), 0);
}

void TestParamsLedger::answers_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("report");
    QTest::addColumn<int>("mark");       // WriteLedger::Mark after the answer
    QTest::addColumn<QString>("refusal"); // the text told, empty for none

    const int none = int(WriteLedger::Mark::None);
    QTest::newRow("write answered with its value") << "A1*02*05*7" << "7" << false << none << QString();
    QTest::newRow("write answered with another value")
        << "A1*02*05*7" << "3" << false << none << QStringLiteral("交换机未接受：行2 项5 7 → 3");
    QTest::newRow("write meets a report of a read") << "A1*02*05*7" << "3" << true << int(WriteLedger::Mark::Sent) << QString();
    QTest::newRow("read answered by a report") << "A2*02*05" << "3" << true << none << QString();
    QTest::newRow("read answered by an answer") << "A2*02*05" << "9" << false << none << QString();
}

void TestParamsLedger::answers()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QFETCH(bool, report);
    QFETCH(int, mark);
    QFETCH(QString, refusal);
    LedgerRig rig;
    QSignalSpy refused(&rig.ledger, &WriteLedger::refused);
    rig.link.sendCommand(command);
    QVERIFY(rig.ledger.cell(key(2, 5)).mark != WriteLedger::Mark::None);

    rig.ledger.answered(key(2, 5), answer, report ? Ledger::Source::Report : Ledger::Source::Answer);
    QCOMPARE(int(rig.ledger.cell(key(2, 5)).mark), mark);
    QCOMPARE(refused.size(), refusal.isEmpty() ? 0 : 1);
    if (!refusal.isEmpty()) {
        QCOMPARE(refused.first().at(1).toString(), refusal);
        // The refused write stays in the list, with the value the exchange kept.
        const QList<WriteLedger::Entry> listed = rig.ledger.attentionEntries();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().state, WriteLedger::State::Refused);
        QCOMPARE(listed.first().kept, answer);
    }
    // Another setting's answer never settles it.
    rig.link.sendCommand(QStringLiteral("A1*04*05*1"));
    rig.ledger.answered(key(2, 5), QStringLiteral("1"), Ledger::Source::Answer);
    QCOMPARE(rig.ledger.cell(key(4, 5)).mark, WriteLedger::Mark::Sent);
}

void TestParamsLedger::oldestEntryIsAnsweredFirst()
{
    // Two values sent quickly: the exchange answers them in order, neither is a refusal.
    LedgerRig rig;
    QSignalSpy refused(&rig.ledger, &WriteLedger::refused);
    rig.link.sendCommand(QStringLiteral("A1*01*03*3"));
    rig.link.sendCommand(QStringLiteral("A1*01*03*5"));
    rig.ledger.answered(key(1, 3), QStringLiteral("3"), Ledger::Source::Answer);
    QCOMPARE(rig.ledger.cell(key(1, 3)).mark, WriteLedger::Mark::Sent);
    rig.ledger.answered(key(1, 3), QStringLiteral("5"), Ledger::Source::Answer);
    QCOMPARE(rig.ledger.cell(key(1, 3)).mark, WriteLedger::Mark::None);
    QCOMPARE(refused.size(), 0);
    QCOMPARE(rig.ledger.openCount(), 0);
}

void TestParamsLedger::blockFieldWaitsForItsOwnAnswer()
{
    // Rows 1 and 2 of one block get different values: the answer to row 1 sets the whole
    // block, so row 2 sees row 1's value first. Not a refusal; row 2's own answer settles it.
    LedgerRig rig;
    QSignalSpy refused(&rig.ledger, &WriteLedger::refused);
    rig.link.sendCommand(QStringLiteral("A3*01*01"));
    rig.link.sendCommand(QStringLiteral("A3*02*02"));
    for (int row = 0; row < 6; ++row)
        rig.ledger.answered(key(row, 0), QStringLiteral("01"), Ledger::Source::Answer);
    QCOMPARE(rig.ledger.cell(key(1, 0)).mark, WriteLedger::Mark::None);
    QCOMPARE(rig.ledger.cell(key(2, 0)).mark, WriteLedger::Mark::Sent);
    QCOMPARE(refused.size(), 0);
    for (int row = 0; row < 6; ++row)
        rig.ledger.answered(key(row, 0), QStringLiteral("02"), Ledger::Source::Answer);
    QCOMPARE(rig.ledger.openCount(), 0);
    QCOMPARE(refused.size(), 0);

    // A block write that only ever sees another value is refused at the answer time.
    rig.link.sendCommand(QStringLiteral("A3*03*05"));
    rig.ledger.answered(key(3, 0), QStringLiteral("02"), Ledger::Source::Answer);
    QCOMPARE(refused.size(), 0);
    rig.advance(5000);
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.first().at(1).toString(), QStringLiteral("交换机未接受：行3 项0 05 → 02"));
}

void TestParamsLedger::linkLossTurnsEveryPendingEntryUnconfirmed()
{
    LedgerRig rig;
    for (int row = 1; row <= 3; ++row)
        rig.link.sendCommand(QStringLiteral("A1*%1*02*1").arg(row, 2, 10, QLatin1Char('0')));
    QCOMPARE(rig.ledger.openCount(), 3);
    QCOMPARE(rig.ledger.attentionCount(), 0);

    rig.link.loseLink();
    QCOMPARE(rig.ledger.attentionCount(), 3);
    for (int row = 1; row <= 3; ++row)
        QVERIFY(rig.ledger.cell(key(row, 2)).unconfirmed);

    // The link comes back: nothing goes again by itself, the list stays.
    rig.link.takeSent();
    rig.link.connectUp();
    rig.advance(60000);
    QCOMPARE(rig.testLines(), QStringList());
    QCOMPARE(rig.ledger.attentionCount(), 3);
}

void TestParamsLedger::sentWhileDownIsUnconfirmedAtOnce()
{
    LedgerRig rig;
    rig.link.loseLink();
    rig.link.sendCommand(QStringLiteral("A1*05*01*4"));
    QVERIFY(rig.ledger.cell(key(5, 1)).unconfirmed);
    QCOMPARE(rig.ledger.attentionCount(), 1);
}

void TestParamsLedger::resendAndDismiss()
{
    LedgerRig rig;
    rig.link.sendCommand(QStringLiteral("A1*06*01*4"));
    rig.link.sendCommand(QStringLiteral("A1*07*01*8"));
    rig.advance(5000);
    QList<WriteLedger::Entry> listed = rig.ledger.attentionEntries();
    QCOMPARE(listed.size(), 2);
    const quint64 first = listed.at(0).id;
    const quint64 second = listed.at(1).id;

    // Without the right nothing goes and the gate says so.
    rig.link.takeSent();
    OperatorSession::instance().setCurrent(-1);
    QVERIFY(!rig.ledger.resend(first));
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("没有本功能的操作权限"));
    QCOMPARE(rig.testLines(), QStringList());

    // With it the command goes again, pending once more; its answer clears it.
    OperatorSession::instance().setCurrent(0);
    QVERIFY(rig.ledger.resend(first));
    QCOMPARE(rig.testLines(), QStringList{"CCA106014"});
    QCOMPARE(rig.ledger.entry(first)->state, WriteLedger::State::Pending);
    QCOMPARE(rig.ledger.attentionCount(), 1);
    rig.ledger.answered(key(6, 1), QStringLiteral("4"), Ledger::Source::Answer);
    QVERIFY(!rig.ledger.entry(first));

    // "忽略": the entry goes, with a row in the log.
    const int before = logRows(QStringLiteral("%行7%"));
    QVERIFY(rig.ledger.dismiss(second));
    QCOMPARE(rig.ledger.attentionCount(), 0);
    QCOMPARE(rig.ledger.cell(key(7, 1)).mark, WriteLedger::Mark::None);
    QCOMPARE(logRows(QStringLiteral("%行7%")), before + 1);

    // While the link is down nothing is sent again.
    rig.link.sendCommand(QStringLiteral("A1*08*01*2"));
    rig.link.loseLink();
    rig.link.takeSent();
    QVERIFY(!rig.ledger.resend(rig.ledger.attentionEntries().first().id));
    QCOMPARE(rig.testLines(), QStringList());
}

void TestParamsLedger::listShowsWhatNeedsTheOperator()
{
    LedgerRig rig;
    LedgerListModel list(&rig.ledger);
    rig.link.sendCommand(QStringLiteral("A1*09*02*5"));
    rig.link.sendCommand(QStringLiteral("A1*10*02*6"));
    list.refresh();
    QCOMPARE(list.rowCount(), 0); // pending writes need nobody yet
    rig.ledger.answered(key(10, 2), QStringLiteral("1"), Ledger::Source::Answer);
    rig.advance(5000);
    QTRY_COMPARE(list.rowCount(), 2); // follows the ledger by itself
    const auto text = [&list](int row, int column) { return list.index(row, column).data().toString(); };
    QCOMPARE(text(0, LedgerListModel::PageColumn), QStringLiteral("测试页"));
    QCOMPARE(text(0, LedgerListModel::RowColumn), QStringLiteral("行9"));
    QCOMPARE(text(0, LedgerListModel::FieldColumn), QStringLiteral("项2"));
    QCOMPARE(text(0, LedgerListModel::ValueColumn), QStringLiteral("5"));
    QCOMPARE(text(0, LedgerListModel::StateColumn), QStringLiteral("交换机未应答"));
    QCOMPARE(text(0, LedgerListModel::TimeColumn),
             QDateTime::fromMSecsSinceEpoch(rig.clockMs - 5000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    QCOMPARE(text(1, LedgerListModel::StateColumn), QStringLiteral("未接受（交换机值 1）"));
    QCOMPARE(WriteLedger::noticeText(rig.ledger.attentionCount()), QStringLiteral("2 项设置未被交换机确认"));
}

void TestParamsLedger::batchRunsAndTheirCounts()
{
    LedgerRig rig;
    const QStringList commands{"A1*01*04*1", "A1*02*04*2", "A1*03*04*3", "A1*04*04*4"};
    const int run = rig.ledger.queueRun(commands, QStringLiteral("批处理"));
    // Queued: marked at once, not timed.
    for (int row = 1; row <= 4; ++row)
        QCOMPARE(rig.ledger.cell(key(row, 4)).mark, WriteLedger::Mark::Sent);
    rig.advance(60000);
    QCOMPARE(rig.ledger.attentionCount(), 0);
    WriteLedger::RunCounts n = rig.ledger.runCounts(run);
    QCOMPARE(n.commands, 4);
    QCOMPARE(n.sent, 0);
    QVERIFY(!n.settled);

    // Three go out; one is answered, one refused, one not; the fourth never goes.
    for (int i = 0; i < 3; ++i)
        rig.link.sendCommand(commands.at(i));
    rig.ledger.answered(key(1, 4), QStringLiteral("1"), Ledger::Source::Answer);
    rig.ledger.answered(key(2, 4), QStringLiteral("9"), Ledger::Source::Answer);
    n = rig.ledger.runCounts(run);
    QCOMPARE(n.sent, 3);
    QCOMPARE(n.confirmed, 1);
    QCOMPARE(n.refused, 1);
    QCOMPARE(n.unanswered, 1);
    QCOMPARE(n.sent, n.confirmed + n.refused + n.unanswered);
    QCOMPARE(rig.ledger.openCommands(run), (QStringList{"A1*03*04*3", "A1*04*04*4"}));
    QCOMPARE(rig.ledger.entries().first().origin, QStringLiteral("批处理"));

    // Queued again, they wait for the same commands; the answers settle the run.
    QCOMPARE(rig.ledger.requeueOpen(run), (QStringList{"A1*03*04*3", "A1*04*04*4"}));
    rig.link.sendCommand(QStringLiteral("A1*03*04*3"));
    rig.link.sendCommand(QStringLiteral("A1*04*04*4"));
    rig.ledger.answered(key(3, 4), QStringLiteral("3"), Ledger::Source::Answer);
    rig.ledger.answered(key(4, 4), QStringLiteral("4"), Ledger::Source::Answer);
    n = rig.ledger.runCounts(run);
    QCOMPARE(n.sent, 4);
    QCOMPARE(n.confirmed, 3);
    QCOMPARE(n.refused, 1);
    QCOMPARE(n.unanswered, 0);
    QVERIFY(n.settled);
    QVERIFY(rig.ledger.openCommands(run).isEmpty());

    // A stopped run's commands that never went keep their marks, unconfirmed and listed
    // as not sent; the one that went waits for its answer.
    const int stopped = rig.ledger.queueRun({"A1*05*04*5", "A1*06*04*6"}, QStringLiteral("批处理"));
    rig.link.sendCommand(QStringLiteral("A1*05*04*5"));
    rig.ledger.abandonQueued(stopped);
    QVERIFY(!rig.ledger.cell(key(5, 4)).unconfirmed);
    QCOMPARE(rig.ledger.cell(key(6, 4)).mark, WriteLedger::Mark::Sent);
    QVERIFY(rig.ledger.cell(key(6, 4)).unconfirmed);
    QCOMPARE(WriteLedger::stateText(rig.ledger.attentionEntries().last()), QStringLiteral("未发送"));
    QCOMPARE(rig.ledger.openCommands(stopped), (QStringList{"A1*05*04*5", "A1*06*04*6"}));
}

void TestParamsLedger::roomsQueriesAndOrigin()
{
    LedgerRig rig;
    QVERIFY(!rig.ledger.hasOpen(Family, 12));
    {
        LedgerOrigin origin(&rig.ledger, QStringLiteral("入住 8012"));
        rig.link.sendCommand(QStringLiteral("A1*12*03*2"));
    }
    rig.link.sendCommand(QStringLiteral("A1*13*03*2"));
    QVERIFY(rig.ledger.hasOpen(Family, 12));
    QVERIFY(!rig.ledger.hasUnconfirmed(Family, 12));
    QVERIFY(!rig.ledger.hasOpen(Family, 14));
    rig.advance(5000);
    QVERIFY(rig.ledger.hasUnconfirmed(Family, 12));
    const QList<WriteLedger::Entry> listed = rig.ledger.attentionEntries();
    QCOMPARE(listed.at(0).origin, QStringLiteral("入住 8012"));
    QCOMPARE(listed.at(1).origin, QString());
    // What is pending for one row: its own entries only, with field, value and origin.
    const QList<WriteLedger::Entry> row12 = rig.ledger.entriesOf(Family, 12);
    QCOMPARE(row12.size(), 1);
    QCOMPARE(row12.first().key, key(12, 3));
    QCOMPARE(row12.first().value, QStringLiteral("2"));
    QCOMPARE(row12.first().origin, QStringLiteral("入住 8012"));
    QCOMPARE(row12.first().state, WriteLedger::State::Unconfirmed);
    QVERIFY(rig.ledger.entriesOf(Family, 14).isEmpty());
    rig.ledger.answered(key(12, 3), QStringLiteral("2"), Ledger::Source::Answer);
    QVERIFY(!rig.ledger.hasOpen(Family, 12));
    QVERIFY(!rig.ledger.hasUnconfirmed(Family, 12));
    QVERIFY(rig.ledger.entriesOf(Family, 12).isEmpty());
    QCOMPARE(rig.ledger.entriesOf(Family, 13).size(), 1);
}

void TestParamsLedger::depositsSentLately()
{
    LedgerRig rig;
    rig.link.sendCommand(QStringLiteral("A1*20*45*100"));
    QVERIFY(rig.ledger.sentRecently(key(20, 45), QStringLiteral("100"), 10000));
    QVERIFY(!rig.ledger.sentRecently(key(20, 45), QStringLiteral("50"), 10000));
    QVERIFY(!rig.ledger.sentRecently(key(21, 45), QStringLiteral("100"), 10000));
    // Still known once answered, until the time has passed.
    rig.ledger.answered(key(20, 45), QStringLiteral("100"), Ledger::Source::Answer);
    rig.advance(9000);
    QVERIFY(rig.ledger.sentRecently(key(20, 45), QStringLiteral("100"), 10000));
    rig.advance(2000);
    QVERIFY(!rig.ledger.sentRecently(key(20, 45), QStringLiteral("100"), 10000));
}

QTEST_GUILESS_MAIN(TestParamsLedger)
#include "tst_params_ledger.moc"
