// The routing tables of the program logic against viva-sim over loopback TCP: the direction
// prefixes read from the exchange and written back, the trunk-group batch reading the
// groups, and the same after the link has dropped and come back.

#include "E2eRig.h"
#include "ScriptedPrompter.h"

#include "app/AppCore.h"
#include "core/Database.h"
#include "operators/Operators.h"
#include "params/routing/RoutingFamily.h"
#include "params/routing/RoutingPage.h"

#include <QJsonArray>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace {

// Runs the program against an in-process simulated exchange over loopback TCP and checks that
// routing data agrees in three places: the exchange's saved JSON state, the program's database
// tables and the in-memory models. Each test builds its own Rig, whose start must succeed first,
// then triggers reads or writes through the routing family or its page. It then waits, with a
// timeout, for the mismatch helpers to return an empty list. The helpers look up each database row
// by CsIndex and reshape the exchange's padded or hex values into the table's form before
// comparing.
struct Rig
{
    SimInProcess sim;
    ProgramFolder folder;
    std::unique_ptr<AppCore> core;

    bool start()
    {
        // The simulator is started first so that its port is known when the program folder is
        // pointed at it.
        if (!sim.start())
            return false;
        folder.useTcp(sim.port());
        core = startProgram(folder, true);
        if (!core)
            return false;
        OperatorSession::instance().setCurrent(0);
        // If the link is not up within 10 s, start returns false, so each test fails at its
        // QVERIFY instead of at a later, less clear step.
        return QTest::qWaitFor([this] { return core->link().isLinkUp(); }, 10000);
    }
};

QJsonObject simRouting(vivasim::SimExchange &sim)
{
    // Missing keys give an empty object, so a caller's array lookups then yield empty strings.
    return sim.saveState().value(QStringLiteral("families")).toObject().value(QStringLiteral("routing")).toObject();
}

QString beforeF(const QString &text)
{
    // The exchange pads values with F, so "010571FF" becomes "010571" and "FFFFFFFF" becomes
    // empty; text with no F is returned whole.
    const qsizetype f = text.indexOf(u'F');
    return f < 0 ? text : text.left(f);
}

QString stored(const QString &table, const QString &column, int index)
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE CsIndex = ?").arg(column, table));
    q.addBindValue(index);
    // A failed query or missing row gives "<no row>", not an empty string, so it cannot match an
    // empty expected value by accident.
    return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
}

// The direction prefixes of table and memory against the exchange's: "entry: table t
// memory m exchange x" for each that differs. Empty when they agree.
QStringList directionMismatches(vivasim::SimExchange &sim, const TrkAutoWayModel &model)
{
    QStringList out;
    const QJsonArray held = simRouting(sim).value(QStringLiteral("directions")).toArray();
    // An entry also counts as a mismatch while its mark is set, so an empty result means every
    // reply has arrived, not only that the texts agree.
    for (int e = 0; e < 32; ++e) {
        const QString expected = beforeF(held.at(e).toString());
        const QString table = stored(QStringLiteral("TrkAutoWay"), QStringLiteral("CsTrkAutoWayStr"), e).trimmed();
        if (table != expected || model.text(e) != expected || !model.markOf(e).isEmpty())
            out.append(QStringLiteral("%1: table %2 memory %3 exchange %4 mark %5")
                           .arg(e).arg(table, model.text(e), expected, model.markOf(e)));
    }
    return out;
}

// Fields 01, 04, 05, 07 and 09 of the twelve groups in TrkGroup against the exchange's.
QStringList groupMismatches(vivasim::SimExchange &sim)
{
    struct Field
    {
        int number;
        const char *column;
    };
    // Field numbers are 1-based positions in each group's exchange array, hence the lookup at
    // number - 1.
    static const Field fields[] = {{1, "OutNumber"}, {4, "AddIP"}, {5, "AddType"}, {7, "OutType"}, {9, "CsEqptCall"}};
    QStringList out;
    const QJsonArray groups = simRouting(sim).value(QStringLiteral("groups")).toArray();
    for (int g = 0; g < 12; ++g) {
        for (const Field &f : fields) {
            const QString value = groups.at(g).toArray().at(f.number - 1).toString();
            QString expected;
            // Fields 5 and 9 are hex on the exchange and decimal in the table, e.g. "0A" becomes
            // "10". A field 7 value beginning with F is stored as "FF", where beforeF would leave
            // it empty.
            if (f.number == 5 || f.number == 9)
                expected = QString::number(value.toInt(nullptr, 16));
            else if (f.number == 7 && value.startsWith(u'F'))
                expected = QStringLiteral("FF");
            else
                expected = beforeF(value);
            const QString table = stored(QStringLiteral("TrkGroup"), QLatin1String(f.column), g);
            if (table != expected)
                out.append(QStringLiteral("%1.%2: table %3 exchange %4").arg(g).arg(f.column, table, expected));
        }
    }
    return out;
}

} // namespace

class TestE2eRouting : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readDirectionsFromTheExchange();
    void groupBatchReadsTheGroups();
    void replaceAfterOneEdit();
    void afterTheLinkDrops();
};

void TestE2eRouting::readDirectionsFromTheExchange()
{
    Rig rig;
    QVERIFY(rig.start());
    RoutingFamily &family = rig.core->routing();
    const TrkAutoWayModel &model = *family.directions();
    // A new program folder holds no direction prefix; the exchange holds entry 2.
    QCOMPARE(directionMismatches(rig.sim.exchange(), model).size(), 1);

    DirectionPrefixPage page(&family);
    // Button6 is looked up by object name on the page, so renaming that button breaks this test.
    auto *read = page.findChild<QPushButton *>(QStringLiteral("Button6"));
    QVERIFY(read);
    read->click();
    // The mark is set as soon as the button is clicked, before any reply from the exchange.
    QCOMPARE(model.markOf(0), QStringLiteral("待收"));
    QTRY_COMPARE_WITH_TIMEOUT(directionMismatches(rig.sim.exchange(), model), QStringList(), 10000);
    // Entry 2 appears in the grid split into route "1" and prefix "0571"; its full text is
    // "010571", as the replace test also checks.
    QCOMPARE(model.data(model.index(2, TrkAutoWayModel::RouteColumn)).toString(), QStringLiteral("1"));
    QCOMPARE(model.data(model.index(2, TrkAutoWayModel::PrefixColumn)).toString(), QStringLiteral("0571"));
}

void TestE2eRouting::groupBatchReadsTheGroups()
{
    Rig rig;
    QVERIFY(rig.start());
    ScriptedPrompter prompter;
    RoutingFamily &family = rig.core->routing();
    QVERIFY(!groupMismatches(rig.sim.exchange()).isEmpty()); // office code 9, 17951 and its method

    TrkGroupBatch::Selection s;
    s.mode = TrkGroupBatch::Mode::Read;
    s.first = 0;
    s.last = 11;
    // Ticks exactly the five fields that groupMismatches compares, indexed by field number.
    for (int f : {1, 4, 5, 7, 9})
        s.fields[size_t(f)].ticked = true;
    const BatchPlan plan = family.runGroupBatch(s);
    // One command per ticked field.
    QCOMPARE(plan.commands.size(), 5);
    // The batch is already in its reading state when runGroupBatch returns; the next line waits up
    // to 20 s for it to finish.
    QCOMPARE(rig.core->batch().state(), BatchState::TrunkGroupsReading);
    QTRY_COMPARE_WITH_TIMEOUT(rig.core->batch().state(), BatchState::None, 20000);
    QCOMPARE(groupMismatches(rig.sim.exchange()), QStringList());
    QCOMPARE(family.groups()->value(0, RoutingCodec::OutNumber), QStringLiteral("9"));
    QCOMPARE(family.groups()->value(1, RoutingCodec::AddIP), QStringLiteral("17951"));
    QCOMPARE(family.officeCode(0), QStringLiteral("9"));
    QVERIFY(rig.sim.received().contains(QStringLiteral("CC0400")));
    // A successful batch read shows no prompt.
    QCOMPARE(prompter.shown().size(), 0);
}

void TestE2eRouting::replaceAfterOneEdit()
{
    Rig rig;
    QVERIFY(rig.start());
    ScriptedPrompter prompter;
    RoutingFamily &family = rig.core->routing();
    const TrkAutoWayModel &model = *family.directions();
    // Reads the directions first so that the model mirrors the exchange before the edit.
    family.Button6Click();
    QTRY_COMPARE_WITH_TIMEOUT(directionMismatches(rig.sim.exchange(), model), QStringList(), 10000);

    // One edit, answered by the exchange.
    prompter.type(QStringLiteral("20755"));
    family.GridAutoWayDblClick(6, 1);
    QTRY_COMPARE_WITH_TIMEOUT(model.text(5), QStringLiteral("020755"), 5000);
    QCOMPARE(directionMismatches(rig.sim.exchange(), model), QStringList());

    // Snapshot of the PC's texts, taken before the exchange is altered behind the program's back.
    QStringList pcTexts;
    for (int e = 0; e < 32; ++e)
        pcTexts.append(model.text(e));

    // The exchange's entries change behind the program's back (a state loaded, nothing sent).
    vivasim::SimExchange &sim = rig.sim.exchange();
    QJsonObject state = sim.saveState();
    QJsonObject families = state.value(QStringLiteral("families")).toObject();
    QJsonObject routing = families.value(QStringLiteral("routing")).toObject();
    QJsonArray other;
    for (int e = 0; e < 32; ++e)
        other.append(QStringLiteral("031234FF"));
    routing.insert(QStringLiteral("directions"), other);
    families.insert(QStringLiteral("routing"), routing);
    state.insert(QStringLiteral("families"), families);
    QString error;
    QVERIFY2(sim.loadState(state, &error), qPrintable(error));
    // Every one of the 32 entries now differs from the PC's.
    QCOMPARE(directionMismatches(sim, model).size(), 32);

    // "用电脑数据替换": the exchange holds the PC's 32 entries again.
    prompter.answer(true);
    family.Button8Click();
    // The last entry is marked as soon as the click returns, before the exchange has answered.
    QCOMPARE(model.markOf(31), QStringLiteral("→"));
    QTRY_COMPARE_WITH_TIMEOUT(directionMismatches(sim, model), QStringList(), 10000);
    const QJsonArray held = simRouting(sim).value(QStringLiteral("directions")).toArray();
    for (int e = 0; e < 32; ++e)
        QCOMPARE(held.at(e).toString(), pcTexts.at(e).leftJustified(8, u'F'));
    QCOMPARE(pcTexts.at(2), QStringLiteral("010571"));
}

void TestE2eRouting::afterTheLinkDrops()
{
    Rig rig;
    QVERIFY(rig.start());
    ScriptedPrompter prompter;
    RoutingFamily &family = rig.core->routing();
    const TrkAutoWayModel &model = *family.directions();

    rig.sim.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.core->link().isLinkUp(), 10000);
    prompter.clear(); // the link's own message about the lost connection
    // Needing the link, these do nothing while it is down.
    const int received = int(rig.sim.received().size());
    family.Button8Click();
    family.BintRouterClick();
    QCOMPARE(prompter.shown().size(), 0);

    QVERIFY(rig.sim.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 20000);
    // CC55FF must not appear in the traffic received since the drop, including what follows the
    // reconnect.
    QVERIFY(!rig.sim.received().mid(received).contains(QStringLiteral("CC55FF")));
    family.BintRouterClick();
    // Every route's number comes first, then every route's trunk.
    QTRY_COMPARE_WITH_TIMEOUT(family.virtualRoutes()->value(0, RoutingCodec::VirtualTrunk), QStringLiteral("1"), 10000);
    QCOMPARE(family.virtualRoutes()->value(0, RoutingCodec::VirtualNumber), QStringLiteral("95555"));
    family.Button6Click();
    // The direction read still completes after the reconnect.
    QTRY_COMPARE_WITH_TIMEOUT(directionMismatches(rig.sim.exchange(), model), QStringList(), 10000);
}

QTEST_MAIN(TestE2eRouting)
#include "tst_e2e_routing.moc"
