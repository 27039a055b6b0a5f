// The rooms' pure parts: which extensions are rooms, the bill's totals and its stored
// form, the stays' tables on a Switch.db made before them, the board's filter and the
// charges a stored record adds.

#include "TestHome.h"

#include "core/Database.h"
#include "core/KelvanSettings.h"
#include "params/ExtensionDirectory.h"
#include "rooms/GuestBill.h"
#include "rooms/RoomBoardModel.h"
#include "rooms/RoomSettings.h"
#include "rooms/RoomTables.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

namespace {

// Physical p has flexible number 8001 + p, except that 5 has none and 7 is "8101".
class Numbers : public ExtensionDirectory
{
public:
    // Physical p is valid from 0 to 119. Because 5 has no number and 7 takes 8101, 8006 and 8008
    // belong to no one. Physical 100 also yields 8101.
    QString flexibleNumber(int p) const override
    {
        if (p < 0 || p >= 120 || p == 5)
            return {};
        return p == 7 ? QStringLiteral("8101") : QString::number(8001 + p);
    }
    // The scan returns the first match, so 8101 resolves to 7 and never to 100. An empty number
    // never matches, even though physical 5 returns one.
    int findByFlexible(const QString &f) const override
    {
        for (int p = 0; p < 120; ++p)
            if (!f.isEmpty() && flexibleNumber(p) == f)
                return p;
        return -1;
    }
};

} // namespace

class TestRoomsLogic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roomList_data();
    void roomList();
    void settingsFallBack();
    void billTotals_data();
    void billTotals();
    void billStoredExactly();
    void tablesOnAnOlderSwitchDb();
    void filter_data();
    void filter();
    void chargesAndSnapshot();
};

void TestRoomsLogic::roomList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("equipped");
    QTest::addColumn<QList<int>>("rooms");
    // An empty text means every equipped extension, in order.
    QTest::newRow("empty: all equipped") << QString() << 4 << QList<int>{0, 1, 2, 3};
    // With 200 equipped, the list stops at 120 entries. roomList() checks this row by its size and
    // its last entry rather than by the empty list given here.
    QTest::newRow("at most 120") << QString() << 200 << QList<int>();
    QTest::newRow("single numbers in order") << QStringLiteral("8003, 8001") << 10 << QList<int>{2, 0};
    QTest::newRow("range as numbers") << QStringLiteral("8009-8012") << 20 << QList<int>{8, 9, 10, 11};
    // Here the range 8008-8004 runs 8004 to 8008: 8004 is 3 and 8005 is 4, 8006 has no owner, 8007
    // is 6 and 8008 has no owner. The result comes out ascending, even though the range was
    // written reversed.
    QTest::newRow("range reversed, gap skipped") << QStringLiteral("8008-8004") << 20 << QList<int>{3, 4, 6};
    QTest::newRow("range beyond equipped") << QStringLiteral("8001-8200") << 3 << QList<int>{0, 1, 2};
    // Entries that resolve to nothing or are not numbers are dropped without failing the rest of
    // the text.
    QTest::newRow("unknown and garbage skipped") << QStringLiteral("9999, abc, 80a-80b, 8002") << 10 << QList<int>{1};
    // The first appearance decides the order: 8002 gives 1, the range then adds 0 and 2, and the
    // repeated 8002 adds nothing.
    QTest::newRow("each once") << QStringLiteral("8002; 8001-8003, 8002") << 10 << QList<int>{1, 0, 2};
    // Of 8100-8200, only 8101 maps to an extension within the 10 equipped, namely physical 7. The
    // other numbers map beyond 9 or to nothing.
    QTest::newRow("a number outside a range's digits") << QStringLiteral("8100-8200") << 10 << QList<int>{7};
}

void TestRoomsLogic::roomList()
{
    QFETCH(QString, text);
    QFETCH(int, equipped);
    QFETCH(QList<int>, rooms);
    RoomSettings s;
    s.roomsText = text;
    const QList<int> got = s.rooms(Numbers(), equipped);
    // This row has no fixed expected list, so it is matched by its data tag.
    if (QByteArray(QTest::currentDataTag()) == "at most 120") {
        QCOMPARE(got.size(), 120);
        QCOMPARE(got.last(), 119);
        return;
    }
    QCOMPARE(got, rooms);
}

void TestRoomsLogic::settingsFallBack()
{
    TestHome home;
    KelvanSettings file(home.path() + QStringLiteral("/Kelvan.ini"));
    QVERIFY(file.save(QStringLiteral("Rooms"), {{QStringLiteral("OccupiedGradeA"), 9},
                                                 {QStringLiteral("TaxPercent"), QStringLiteral("6.5")},
                                                 {QStringLiteral("ServicePercent"), -3},
                                                 {QStringLiteral("Title"), QStringLiteral("海景酒店")}}));
    const RoomSettings s = RoomSettings::load(file);
    QCOMPARE(s.occupiedGradeA, 2); // outside 1-7: the default
    // The string "6.5" is read as a number, and the negative service percentage reads back as 0.
    QCOMPARE(s.taxPercent, 6.5);
    QCOMPARE(s.servicePercent, 0.0);
    QCOMPARE(s.title, QStringLiteral("海景酒店"));
    // A copy is changed and saved, then a new load shows the change, so save writes to the same
    // file that load reads.
    RoomSettings changed = s;
    changed.vacantGradeB = 5;
    QVERIFY(changed.save(file));
    QCOMPARE(RoomSettings::load(file).vacantGradeB, 5);
}

void TestRoomsLogic::billTotals_data()
{
    QTest::addColumn<QList<qint64>>("lines");
    QTest::addColumn<double>("service");
    QTest::addColumn<double>("tax");
    QTest::addColumn<qint64>("deposit");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("serviceCents");
    QTest::addColumn<qint64>("taxCents");
    QTest::addColumn<qint64>("balance");
    QTest::newRow("no percentages") << QList<qint64>{120, 250} << 0.0 << 0.0 << qint64(0) << qint64(370) << qint64(0)
                                    << qint64(0) << qint64(370);
    // In "half rounds up", 715 × 10% = 71.5, which rounds to 72, and 715 × 6% = 42.9, which rounds
    // to 43. The balance is 715 + 72 + 43 = 830.
    QTest::newRow("half rounds up") << QList<qint64>{715} << 10.0 << 6.0 << qint64(0) << qint64(715) << qint64(72)
                                    << qint64(43) << qint64(830);
    // The service charge is 100 × 15% = 15, so the balance is 100 + 15 − 20000 = −19885. A deposit
    // larger than the bill gives a negative balance.
    QTest::newRow("deposit refunds") << QList<qint64>{100} << 15.0 << 0.0 << qint64(20000) << qint64(100) << qint64(15)
                                     << qint64(0) << qint64(-19885);
    QTest::newRow("empty bill") << QList<qint64>{} << 10.0 << 6.0 << qint64(5000) << qint64(0) << qint64(0)
                                << qint64(0) << qint64(-5000);
    // Both percentages apply to the 1001 total: 12.5% is 125.125, which gives 125, and 0.5% is
    // 5.005, which gives 5. The balance is 1001 + 125 + 5 = 1131.
    QTest::newRow("fractional percent") << QList<qint64>{1000, 1} << 12.5 << 0.5 << qint64(0) << qint64(1001)
                                        << qint64(125) << qint64(5) << qint64(1131);
}

void TestRoomsLogic::billTotals()
{
    QFETCH(QList<qint64>, lines);
    QFETCH(double, service);
    QFETCH(double, tax);
    QFETCH(qint64, deposit);
    GuestBill b;
    qint64 id = 1;
    // Only the last field, the cents, varies between lines. Each ID is unique, counting from 1.
    for (qint64 c : lines)
        b.lines.append({id++, QStringLiteral("8012"), QString(), QString(), QString(), 60, c});
    b.servicePercent = service;
    b.taxPercent = tax;
    b.depositCents = deposit;
    // total() fills the four derived fields compared below. QTEST reads each expected value from
    // the column with the given name.
    b.total();
    QTEST(b.telephoneCents, "total");
    QTEST(b.serviceCents, "serviceCents");
    QTEST(b.taxCents, "taxCents");
    QTEST(b.balanceCents, "balance");
}

void TestRoomsLogic::billStoredExactly()
{
    GuestBill b;
    b.title = QStringLiteral("测试 <酒店> & 公寓");
    b.rooms = {QStringLiteral("8012"), QStringLiteral("8014")};
    b.guest = QStringLiteral("张三");
    b.checkIn = QStringLiteral("2026-12-13 08:00:00");
    b.checkOut = QStringLiteral("2026-12-14 11:00:00");
    b.servicePercent = 10;
    b.taxPercent = 6;
    b.depositCents = 20000;
    b.lines = {{7, QStringLiteral("8012"), QStringLiteral("2026-12-13 09:00:00"), QStringLiteral("075512345678"),
                QStringLiteral("深圳"), 95, 333},
               {9007199254740993LL, QStringLiteral("8014"), QStringLiteral("2026-12-13 10:00:00"),
                QStringLiteral("110"), QString(), 3, 1}};
    b.total();
    bool ok = false;
    const GuestBill back = GuestBill::fromJson(b.toJson(), &ok);
    QVERIFY(ok);
    QCOMPARE(back, b); // an ID beyond double precision survives too
    QCOMPARE(back.html(), b.html());
    QVERIFY(b.html().contains(QStringLiteral("测试 &lt;酒店&gt; &amp; 公寓")));
    // The first line's 95 appears as 00:01:35, since 95 = 60 + 35.
    QVERIFY(b.html().contains(QStringLiteral("00:01:35")));
    // Malformed JSON must clear ok, whatever the returned bill holds.
    GuestBill::fromJson(QStringLiteral("{not json"), &ok);
    QVERIFY(!ok);
}

void TestRoomsLogic::tablesOnAnOlderSwitchDb()
{
    TestHome home;
    QVERIFY(home.openStores());
    QSqlDatabase db = Db::switchDb();
    QVERIFY(RoomTables::ensure(db));
    QVERIFY(RoomTables::ensure(db)); // twice is harmless
    RoomStay s;
    s.guest = QStringLiteral("李四");
    s.checkIn = QStringLiteral("2026-12-13 08:00:00");
    // The stay moves from room 11 to room 13. The second part has no end, so room() reports 13 and
    // the stay counts as open.
    s.parts = {{11, s.checkIn, QStringLiteral("2026-12-13 09:00:00"), QStringLiteral("旧")},
               {13, QStringLiteral("2026-12-13 09:00:00"), QString(), QString()}};
    s.depositCents = 12345;
    s.wakeUp = QStringLiteral("07:30");
    // A successful insert assigns the stay's id, which setRoom and stay() use below.
    QVERIFY(RoomTables::insertStay(db, s));
    QVERIFY(s.id > 0);
    QVERIFY(RoomTables::setRoom(db, 13, RoomTables::Occupied, s.id));
    QCOMPARE(RoomTables::occupied(db), (QHash<int, qint64>{{13, s.id}}));
    auto back = RoomTables::stay(db, s.id);
    QVERIFY(back);
    QCOMPARE(back->parts, s.parts);
    QCOMPARE(back->depositCents, qint64(12345));
    QCOMPARE(back->room(), 13);
    QVERIFY(back->isOpen());
    // Not in the history while open; in it once closed, found by guest, room and day.
    QVERIFY(RoomTables::history(db, {}).isEmpty());
    back->checkOut = QStringLiteral("2026-12-14 10:00:00");
    back->settledIds = {5, 6, 9};
    QVERIFY(RoomTables::updateStay(db, *back));
    QVERIFY(RoomTables::setRoom(db, 13, RoomTables::Vacant, 0));
    QVERIFY(RoomTables::occupied(db).isEmpty());
    RoomTables::HistoryFilter f;
    // The room filter matches room 11, which the stay left, so an earlier part counts as well as
    // the last one.
    f.rooms = {11};
    QCOMPARE(RoomTables::history(db, f).size(), 1);
    QCOMPARE(RoomTables::history(db, f).first().settledIds, (QList<qint64>{5, 6, 9}));
    f.rooms = {12};
    QVERIFY(RoomTables::history(db, f).isEmpty());
    f = {};
    f.guest = QStringLiteral("王");
    QVERIFY(RoomTables::history(db, f).isEmpty());
    f = {};
    // A day range of 14 to 14 finds the stay checked out that day, while "from 15" with no end
    // finds nothing.
    f.from = QDate(2026, 12, 14);
    f.to = QDate(2026, 12, 14);
    QCOMPARE(RoomTables::history(db, f).size(), 1);
    f.from = QDate(2026, 12, 15);
    f.to = QDate();
    QVERIFY(RoomTables::history(db, f).isEmpty());
    // A guest name with a quote is a value, not SQL.
    f = {};
    f.guest = QStringLiteral("' OR 1=1 --");
    QVERIFY(RoomTables::history(db, f).isEmpty());
}

void TestRoomsLogic::filter_data()
{
    QTest::addColumn<int>("show");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("all") << int(RoomBoardFilter::Show::All) << QString()
                         << QStringList{QStringLiteral("8001"), QStringLiteral("8002"), QStringLiteral("8003")};
    QTest::newRow("occupied") << int(RoomBoardFilter::Show::Occupied) << QString()
                              << QStringList{QStringLiteral("8001"), QStringLiteral("8003")};
    QTest::newRow("vacant") << int(RoomBoardFilter::Show::Vacant) << QString() << QStringList{QStringLiteral("8002")};
    QTest::newRow("low balance") << int(RoomBoardFilter::Show::LowBalance) << QString()
                                 << QStringList{QStringLiteral("8003")};
    QTest::newRow("guest, any case") << int(RoomBoardFilter::Show::All) << QStringLiteral("smith")
                                     << QStringList{QStringLiteral("8003")};
    QTest::newRow("room part") << int(RoomBoardFilter::Show::All) << QStringLiteral("02")
                               << QStringList{QStringLiteral("8002")};
    // The search applies on top of the show filter: 张 matches only 8001, which is occupied, so the
    // vacant view shows nothing.
    QTest::newRow("search within filter") << int(RoomBoardFilter::Show::Vacant) << QStringLiteral("张")
                                          << QStringList();
}

void TestRoomsLogic::filter()
{
    QFETCH(int, show);
    QFETCH(QString, search);
    RoomBoardModel board;
    // Tile a is occupied and c is occupied with deposit mode and a low balance. Tile b sets only
    // its number, which leaves it vacant.
    RoomTile a{0, QStringLiteral("8001"), QStringLiteral("张三"), true, 1};
    RoomTile b{1, QStringLiteral("8002")};
    RoomTile c{2, QStringLiteral("8003"), QStringLiteral("John Smith"), true, 2};
    c.depositMode = true;
    c.lowBalance = true;
    board.setTiles({a, b, c});
    RoomBoardFilter f;
    f.setSourceModel(&board);
    f.setShow(RoomBoardFilter::Show(show));
    f.setSearch(search);
    QStringList shown;
    // Rows are read through the proxy, so the list reflects both the show setting and the search.
    for (int r = 0; r < f.rowCount(); ++r)
        shown << f.index(r, 0).data(RoomBoardModel::NumberRole).toString();
    QTEST(shown, "shown");
}

void TestRoomsLogic::chargesAndSnapshot()
{
    RoomBoardModel board;
    board.setTiles({RoomTile{4, QStringLiteral("8005"), QStringLiteral("A"), true, 1},
                    RoomTile{9, QStringLiteral("8010")}});
    QSignalSpy changed(&board, &RoomBoardModel::dataChanged);
    board.addCharges(9, 250);
    board.addCharges(9, 120);
    // Physical 50 has no tile, so it adds nothing and emits no signal. The spy therefore counts
    // only the two earlier calls.
    board.addCharges(50, 999); // no room: nothing
    QCOMPARE(board.tile(9)->chargesCents, qint64(370));
    QCOMPARE(board.tile(4)->chargesCents, qint64(0));
    QCOMPARE(changed.size(), 2);
    // Physical 9 is the second tile, so the change is reported at row 1 and not at row 9.
    QCOMPARE(changed.first().first().toModelIndex().row(), 1);
    const QList<RoomTile> snap = board.snapshot();
    QCOMPARE(snap.size(), 2);
    QCOMPARE(snap[1].chargesCents, qint64(370));
    board.addCharges(9, 1);
    // snapshot() returns copies, so later charges do not change a list that was already taken.
    QCOMPARE(snap[1].chargesCents, qint64(370)); // a snapshot does not move
    QCOMPARE(board.snapshot()[1].chargesCents, qint64(371));
    // Tile 9 was built without a guest or occupancy, so its text marks it as a vacant room.
    QVERIFY(RoomBoardModel::tileText(*board.tile(9)).contains(QStringLiteral("空房")));
}

QTEST_MAIN(TestRoomsLogic)
#include "tst_rooms_logic.moc"
