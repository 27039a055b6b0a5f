// Prefix numbers and night-service periods against viva-sim over loopback TCP: the reads
// of the pages leave the tables equal to the exchange, and an add, a delete and a time
// edit change the program's copies only when the exchange answers.

#include "E2eRig.h"
#include "ScriptedPrompter.h"

#include "app/AppCore.h"
#include "core/Database.h"
#include "operators/Operators.h"
#include "params/night/NightServicePage.h"
#include "params/prefixes/PrefixesPage.h"

#include <QJsonArray>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace {

// What the program's tables hold for a class: list classes their numbers in CsId order,
// classes 6 and 7 the trimmed text of every position.
QStringList tableNumbers(int cls)
{
    QSqlQuery q(Db::switchDb());
    // Classes 0–5 share HeadNumber and are told apart by CsHeadType, written as a decimal string.
    // Class 6 reads HeadDisplace and class 7 reads CallTrans, both ordered by position.
    if (cls < 6) {
        q.prepare(QStringLiteral("SELECT CsNumber FROM HeadNumber WHERE CsHeadType = ? ORDER BY CsId"));
        q.addBindValue(QString::number(cls));
    } else {
        q.prepare(cls == 6 ? QStringLiteral("SELECT CsDisplaceNumber FROM HeadDisplace ORDER BY CsIndex")
                           : QStringLiteral("SELECT CsCallTrans FROM CallTrans ORDER BY CsIndex"));
    }
    QStringList out;
    // A failed query returns a one-item marker rather than an empty list, so it can never pass as
    // an empty class.
    if (!q.exec())
        return {QStringLiteral("<query failed>")};
    while (q.next())
        out.append(cls < 6 ? q.value(0).toString() : q.value(0).toString().trimmed());
    return out;
}

QJsonObject simFamily(vivasim::SimExchange &sim, const QString &name)
{
    // Follows "families" → name in the simulator's saved state. A missing key yields an empty
    // object, and so empty lists further on.
    return sim.saveState().value(QStringLiteral("families")).toObject().value(name).toObject();
}

// What the exchange holds for a class, as the tables would hold it.
QStringList simNumbers(vivasim::SimExchange &sim, int cls)
{
    QStringList out;
    // Takes the cls-th array of "classes"; an index past the end gives an empty list.
    for (const QJsonValue &v : simFamily(sim, QStringLiteral("prefixes")).value(QStringLiteral("classes")).toArray().at(cls).toArray())
        out.append(v.toString());
    return out;
}

// Classes whose table, memory or exchange copy differ.
QStringList prefixMismatches(vivasim::SimExchange &sim, const PrefixLists &lists)
{
    QStringList out;
    for (int cls = 0; cls < 8; ++cls) {
        const QStringList table = tableNumbers(cls);
        // A class is reported when the table differs from the exchange or memory differs from the
        // table. Both checks together mean all three copies must agree.
        if (table != simNumbers(sim, cls) || lists.numbers(cls) != table)
            out.append(QStringLiteral("%1: table %2 memory %3 exchange %4")
                           .arg(cls)
                           .arg(table.join(','), lists.numbers(cls).join(','), simNumbers(sim, cls).join(',')));
    }
    return out;
}

// The exchange's time field as AutoTimes keeps it.
QString storedTime(const QString &field)
{
    // A field beginning "FF" is an unset time, kept as "FFFF".
    if (field.startsWith(QLatin1String("FF")))
        return QStringLiteral("FFFF");
    // Otherwise the first two hex digits are the hour and the next two the minute, each written as
    // two decimal digits: "071E" becomes "07:30".
    return QStringLiteral("%1:%2")
        .arg(field.left(2).toInt(nullptr, 16), 2, 10, QLatin1Char('0'))
        .arg(field.mid(2, 2).toInt(nullptr, 16), 2, 10, QLatin1Char('0'));
}

QString autoTime(int period, const QString &column)
{
    QSqlQuery q(Db::switchDb());
    // The column name is formatted into the text rather than bound. Callers pass only TimeBegin or
    // TimeEnd.
    q.prepare(QStringLiteral("SELECT %1 FROM AutoTimes WHERE CsIndex = ?").arg(column));
    q.addBindValue(period);
    return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

QStringList nightMismatches(vivasim::SimExchange &sim, const NightModel &model)
{
    QStringList out;
    const QJsonObject night = simFamily(sim, QStringLiteral("night"));
    // Twelve periods, each with a begin and an end, make 24 comparisons.
    for (int p = 0; p < 12; ++p) {
        for (const QString &kind : {QStringLiteral("begin"), QStringLiteral("end")}) {
            const QString expected = storedTime(night.value(kind).toArray().at(p).toString());
            const QString table = autoTime(p, kind == QLatin1String("begin") ? QStringLiteral("TimeBegin") : QStringLiteral("TimeEnd"));
            const QString memory = model.time(p, kind == QLatin1String("begin") ? NightModel::BeginColumn : NightModel::EndColumn);
            // Memory holds an empty string where the table and exchange hold "FFFF".
            if (table != expected || memory != (expected == QLatin1String("FFFF") ? QString() : expected))
                out.append(QStringLiteral("%1 %2: table %3 memory %4 exchange %5").arg(p).arg(kind, table, memory, expected));
        }
    }
    return out;
}

struct Rig
{
    SimInProcess sim;
    ProgramFolder folder;
    std::unique_ptr<AppCore> core;

    bool start(bool fast = false)
    {
        if (!sim.start())
            return false;
        folder.useTcp(sim.port());
        // `fast` is passed on to `startProgram`; only `afterTheLinkDrops` sets it.
        core = startProgram(folder, fast);
        if (!core)
            return false;
        OperatorSession::instance().setCurrent(0);
        // `start` succeeds only if the link comes up within 5 s.
        return QTest::qWaitFor([this] { return core->link().isLinkUp(); }, 5000);
    }
};

} // namespace

class TestE2ePrefixesNight : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readAllPrefixes();
    void prefixEditsChangeCopiesOnlyOnTheAnswer();
    void readAllNightTimes();
    void nightEditChangesCopiesOnlyOnTheAnswer();
    void afterTheLinkDrops();
};

void TestE2ePrefixesNight::readAllPrefixes()
{
    Rig rig;
    QVERIFY(rig.start());
    const PrefixLists &lists = *rig.core->prefixes().lists();
    // A new program folder holds no prefixes; the exchange does.
    QCOMPARE(prefixMismatches(rig.sim.exchange(), lists).size(), 6);

    PrefixesPage page(&rig.core->prefixes());
    auto *button = page.findChild<QPushButton *>(QStringLiteral("ButtonRereadAll"));
    QVERIFY(button);
    button->click();
    // "CC51FFFF" is the request for every prefix class.
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.received().contains(QStringLiteral("CC51FFFF")), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(prefixMismatches(rig.sim.exchange(), lists), QStringList(), 10000);
    // Position 5 of class 6 holds the simulator's "114" after the read.
    QCOMPARE(lists.numbers(6).at(5), QStringLiteral("114"));
}

void TestE2ePrefixesNight::prefixEditsChangeCopiesOnlyOnTheAnswer()
{
    Rig rig;
    QVERIFY(rig.start());
    PrefixFamily &family = rig.core->prefixes();
    family.rereadAll();
    QTRY_COMPARE_WITH_TIMEOUT(prefixMismatches(rig.sim.exchange(), *family.lists()), QStringList(), 10000);

    // An add: sent, but nothing changes until the exchange answers.
    ScriptedPrompter prompter;
    // Position -1 is passed for a list class, and true means the add was sent.
    QVERIFY(family.addNumber(3, QStringLiteral("0571"), -1));
    // Right after sending, class 3 still holds only "0", both in the table and in memory.
    QCOMPARE(tableNumbers(3), QStringList{QStringLiteral("0")});
    QCOMPARE(family.lists()->numbers(3), QStringList{QStringLiteral("0")});
    QTRY_COMPARE_WITH_TIMEOUT(tableNumbers(3), (QStringList{QStringLiteral("0"), QStringLiteral("0571")}), 5000);
    // The frame is "CC5203" and the number padded with F to sixteen digits.
    QVERIFY(rig.sim.received().contains(QStringLiteral("CC52030571FFFFFFFFFFFF")));
    QCOMPARE(prefixMismatches(rig.sim.exchange(), *family.lists()), QStringList());

    // A delete of the second special-service number.
    family.deleteLine(2, 1);
    // All three rows remain until the exchange answers.
    QCOMPARE(tableNumbers(2).size(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(tableNumbers(2), (QStringList{QStringLiteral("110"), QStringLiteral("120")}), 5000);
    QCOMPARE(prefixMismatches(rig.sim.exchange(), *family.lists()), QStringList());

    // An abbreviated number set at position 3.
    QVERIFY(family.addNumber(6, QStringLiteral("95555"), 5));
    // Position 3 stays empty until the answer arrives.
    QCOMPARE(family.lists()->numberAt(6, 3), QString());
    QTRY_COMPARE_WITH_TIMEOUT(family.lists()->numberAt(6, 3), QStringLiteral("95555"), 5000);
    QCOMPARE(prefixMismatches(rig.sim.exchange(), *family.lists()), QStringList());
    // None of these edits showed a prompt.
    QVERIFY(prompter.shown().isEmpty());
}

void TestE2ePrefixesNight::readAllNightTimes()
{
    Rig rig;
    QVERIFY(rig.start());
    const NightModel &model = *rig.core->night().model();
    // Eight of the 24 period times differ on a new folder.
    QCOMPARE(nightMismatches(rig.sim.exchange(), model).size(), 8);

    NightServicePage page(&rig.core->night());
    auto *button = page.findChild<QPushButton *>(QStringLiteral("BitBtn_AutoTime"));
    QVERIFY(button);
    button->click();
    // "CC18FF" is the request for every night period.
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.received().contains(QStringLiteral("CC18FF")), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(nightMismatches(rig.sim.exchange(), model), QStringList(), 10000);
    // Values taken from the simulator's periods, now in the table.
    QCOMPARE(autoTime(0, QStringLiteral("TimeBegin")), QStringLiteral("18:00"));
    QCOMPARE(autoTime(9, QStringLiteral("TimeEnd")), QStringLiteral("23:59"));
}

void TestE2ePrefixesNight::nightEditChangesCopiesOnlyOnTheAnswer()
{
    Rig rig;
    QVERIFY(rig.start());
    NightFamily &family = rig.core->night();
    ScriptedPrompter prompter;

    // Queued answer for the time prompt; the checks below show the edit lands on period 2's begin
    // time.
    prompter.type(QStringLiteral("0730"));
    family.editCell(3, 2); // period 2
    // Unchanged until the answer; the period starts out unset.
    QCOMPARE(autoTime(2, QStringLiteral("TimeBegin")), QStringLiteral("FFFF"));
    QCOMPARE(family.model()->time(2, NightModel::BeginColumn), QString());
    QTRY_COMPARE_WITH_TIMEOUT(autoTime(2, QStringLiteral("TimeBegin")), QStringLiteral("07:30"), 5000);
    // The frame carries period 2 as "0002" and 07:30 as hex "071E".
    QVERIFY(rig.sim.received().contains(QStringLiteral("CC17010002071E")));
    QCOMPARE(family.model()->time(2, NightModel::BeginColumn), QStringLiteral("07:30"));

    // Emptied: both times of the period are cleared by the exchange's answers.
    prompter.type(QString());
    family.editCell(3, 3);
    // The clearing frame sends "FFFF" as the time for period 2.
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.received().contains(QStringLiteral("CC17020002FFFF")), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(autoTime(2, QStringLiteral("TimeBegin")), QStringLiteral("FFFF"), 5000);
    QCOMPARE(family.model()->time(2, NightModel::BeginColumn), QString());
    // Both queued answers were consumed.
    QCOMPARE(prompter.unusedAnswers(), 0);
}

void TestE2ePrefixesNight::afterTheLinkDrops()
{
    Rig rig;
    QVERIFY(rig.start(true));
    PrefixFamily &prefixes = rig.core->prefixes();
    prefixes.rereadAll();
    QTRY_COMPARE_WITH_TIMEOUT(prefixMismatches(rig.sim.exchange(), *prefixes.lists()), QStringList(), 10000);

    // The exchange goes away: the reads neither send nor empty the lists.
    ScriptedPrompter prompter;
    rig.sim.stop();
    // Waits until the link itself notices the lost exchange; only then do the reads count as
    // attempted while down.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.core->link().isLinkUp(), 5000);
    prefixes.rereadAll();
    rig.core->night().readAll();
    // The failed reads leave class 2 with its three numbers, in the table and in memory.
    QCOMPARE(tableNumbers(2), (QStringList{QStringLiteral("110"), QStringLiteral("119"), QStringLiteral("120")}));
    QCOMPARE(prefixes.lists()->numbers(2).size(), 3);
    // Only the link's own report of the lost connection, if any, was shown.
    QCOMPARE(prompter.texts().filter(QStringLiteral("连接")), prompter.texts());

    // Back again: the link recovers and the family works as before.
    QVERIFY(rig.sim.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 15000);
    // Queues a yes for any confirmation `clearClass` asks for.
    prompter.answer(true);
    prefixes.clearClass(2);
    QTRY_COMPARE_WITH_TIMEOUT(tableNumbers(2), QStringList(), 5000);
    QVERIFY(simNumbers(rig.sim.exchange(), 2).isEmpty());
    prefixes.rereadAll();
    // Exactly two read-all requests are expected: the one after the first reread and this one,
    // since the read while down sent nothing.
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.received().count(QStringLiteral("CC51FFFF")) == 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(prefixMismatches(rig.sim.exchange(), *prefixes.lists()), QStringList(), 10000);
}

QTEST_MAIN(TestE2ePrefixesNight)
#include "tst_e2e_prefixes_night.moc"
