// The front desk against viva-sim over loopback TCP: check-in opens the room at the
// exchange (grades, deposit, wake-up) and names it after the guest; the board counts the
// room's calls as they are stored; check-out lists exactly the room's unpaid calls since
// check-in, settles exactly those by their IDs and bars the room again; the history
// prints the bill again as it was. Also a record arriving while the bill is open, a
// linked room, a room move, and the undo of the call-charge window's last settlement.

#include "E2eRig.h"
#include "ScriptedPrompter.h"

#include "../billing/RecordBuilder.h"

#include "app/AppCore.h"
#include "billing/charges/ChargeManager.h"
#include "core/Database.h"
#include "link/ExchangeLink.h"
#include "operators/Operators.h"
#include "params/batch/WriteLedger.h"
#include "params/extensions/ExtensionModel.h"
#include "rooms/RoomBillDialog.h"
#include "rooms/RoomCheckInDialog.h"
#include "rooms/RoomDesk.h"
#include "rooms/RoomHistoryDialog.h"
#include "rooms/RoomsPage.h"
#include "web/WebRoomBoard.h"
#include "web/WebService.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Physical numbers as the program and its queries use them: 8001 + 11 gives the dialled number
// 8012, and the Bill queries below filter on CsIndex = 11 for the same room.
constexpr int Room8012 = 11; // physical numbers of viva-sim's factory numbering (8001 + p)
constexpr int Room8013 = 12;
constexpr int Room8014 = 13;

// Test rig shared by every room test: one in-process viva-sim, one program folder and one running
// program, plus a scripted prompter and a clock the desk reads. start() must come before any other
// member is used, since desk(), model() and the queries all need the program's core and its open
// databases.
struct Rig
{
    SimInProcess sim;
    ProgramFolder folder;
    // Owned here, so the program shuts down when the rig goes out of scope at the end of each
    // test.
    std::unique_ptr<AppCore> core;
    // Supplies the answers to the program's confirmations and records what was shown; answers
    // queued with answer() are taken in order, and one left unused shows that no confirmation was
    // asked.
    ScriptedPrompter prompter;
    // The desk's notion of "now": tests move time by assigning to it, so check-in, move and
    // check-out times, and which records fall inside a stay, are chosen by the test. It starts at
    // 08:00 today.
    QDateTime clock = QDateTime(QDate::currentDate(), QTime(8, 0, 0));
    // Grows with each record built, so no two records from one rig carry the same called number;
    // identical texts would be set aside as repeated records instead of stored in Bill.
    int records = 0;

    bool start()
    {
        // The simulator must be listening before the folder is pointed at its port and the program
        // starts, or the program would find nothing to connect to.
        if (!sim.start())
            return false;
        folder.useTcp(sim.port());
        core = startProgram(folder, true);
        if (!core)
            return false;
        OperatorSession::instance().setCurrent(0);
        // The desk gets the time as text, in the same "yyyy-MM-dd HH:mm:ss" form the tests use for
        // StartTime and checkIn comparisons, so those string comparisons line up.
        desk().setClock([this] { return clock.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); });
        return true;
    }
    RoomDesk &desk() { return core->rooms(); }
    ExtensionModel &model() { return *core->extensions().model(); }
    vivasim::ExtensionFamily &ext() { return sim.exchange().extensions(); }

    // Service 10 %, tax 6 %, AB grades sent for 8012.
    bool configure()
    {
        QString error;
        // Saves the Rooms settings through the program's own settings store; a failed save returns
        // false with the reason left in error, and the test stops at its QVERIFY.
        if (!core->settings().save(QStringLiteral("Rooms"),
                                   {{QStringLiteral("Title"), QStringLiteral("测试酒店")},
                                    {QStringLiteral("ServicePercent"), 10},
                                    {QStringLiteral("TaxPercent"), 6},
                                    {QStringLiteral("OccupiedGradeA"), 2},
                                    {QStringLiteral("OccupiedGradeB"), 3},
                                    {QStringLiteral("VacantGradeA"), 7},
                                    {QStringLiteral("VacantGradeB"), 6}},
                                   &error))
            return false;
        // Reloaded after saving; the bill figures (10 % service, 6 % tax, title) and the grades
        // written at check-in and check-out rely on these values being in effect.
        desk().reloadSettings();
        return true;
    }

    // A call record of the extension started at the time given, charge in hundredths.
    QString record(int physical, const QDateTime &start, int cents)
    {
        // Builds one record text. For room 11 at 3.45: extension "000B" (the physical number as
        // four upper-case hex digits), caller "8012", called "0755" followed by 2000 plus the
        // running count, and charge "032D" (3 whole as two hex digits, then 45 hundredths as
        // "2D").
        RecordBuilder b;
        b.start = start;
        b.extension = QStringLiteral("%1").arg(physical, 4, 16, QLatin1Char('0')).toUpper();
        b.caller = QString::number(8001 + physical);
        b.called = QStringLiteral("0755%1").arg(2000 + records++);
        b.charge = QStringLiteral("%1%2").arg(cents / 100, 2, 16, QLatin1Char('0')).arg(cents % 100, 2, 16, QLatin1Char('0')).toUpper();
        return b.text();
    }
    // Sends the records and waits until the program has stored them.
    bool deliver(const QStringList &texts)
    {
        // Counts Bill rows before sending, so success means exactly this many new rows, not a
        // total that other records could reach.
        const qint64 before = storedCount();
        sim.exchange().addRecords(texts);
        QElapsedTimer t;
        t.start();
        // Polls every 20 ms for at most 20 s while letting events run, since the program stores
        // records on its own schedule; a stuck count ends the wait without failing here.
        while (storedCount() < before + texts.size() && t.elapsed() < 20000)
            QTest::qWait(20);
        // True only at the exact expected count; a failed count query yields -1 and makes this
        // false.
        return storedCount() == before + texts.size();
    }
    qint64 storedCount()
    {
        // Reads Bill.db through the program's own connection; -1 when the query fails.
        QSqlQuery q(Db::billDb());
        return q.exec(QStringLiteral("SELECT count(*) FROM Bill")) && q.next() ? q.value(0).toLongLong() : -1;
    }
    QList<qint64> ids(const QString &where)
    {
        // IDs of the Bill rows matching a raw SQL condition, in ascending ID order, so lists from
        // two calls can be compared directly when both hold the same rows.
        QList<qint64> out;
        QSqlQuery q(Db::billDb());
        if (q.exec(QStringLiteral("SELECT ID FROM Bill WHERE ") + where + QStringLiteral(" ORDER BY ID")))
            while (q.next())
                out << q.value(0).toLongLong();
        return out;
    }
    qint64 sumCents(const QList<qint64> &list)
    {
        QStringList s;
        for (qint64 id : list)
            s << QString::number(id);
        QSqlQuery q(Db::billDb());
        // Each Total is rounded to whole hundredths before summing, so the result is an exact
        // integer that can be compared with the program's cent figures without floating-point
        // drift; no matching rows gives 0.
        return q.exec(QStringLiteral("SELECT coalesce(sum(CAST(round(Total * 100) AS INTEGER)), 0) FROM Bill WHERE ID IN (")
                      + s.join(QLatin1Char(',')) + QStringLiteral(")"))
                       && q.next()
                   ? q.value(0).toLongLong()
                   : -1;
    }
    // Checks out, answering the confirmation; true when the stay closed.
    bool checkOut(RoomCheckOut &c)
    {
        // The spy is attached before settle() so a finished signal emitted at once is not missed.
        QSignalSpy done(&c, &RoomCheckOut::finished);
        prompter.answer(true);
        // Settles the version the bill currently has; a false return means the check-out was
        // refused before it started.
        if (!c.settle(c.version()))
            return false;
        // The finished signal's first argument tells whether the stay was closed; a timeout after
        // 20 s counts as failure.
        return done.wait(20000) && done.first().first().toBool();
    }
};

// The row of a room on the web view's room board, as the program gave it the board.
QStringList webRow(AppCore &core, const QString &room)
{
    // Finds the room's row on the web view's board by its first cell, the room number. Returns a
    // one-cell marker row when the program has no board, so comparisons fail visibly, and an empty
    // list when the room is not on it.
    const auto board = core.web().roomBoard();
    if (!board)
        return {QStringLiteral("no room board")};
    // Both database arguments are default, invalid handles; this read is served from the board
    // itself.
    QSqlDatabase none;
    for (const QStringList &row : board->read(none, none).rows)
        if (!row.isEmpty() && row.first() == room)
            return row;
    return {};
}

// Runs act on the first visible top-level widget of type W as soon as it shows.
template <class W>
void whenShown(std::function<void(W *)> act)
{
    // Heap-allocated and polled every 20 ms, because the dialog opens only after the test triggers
    // the click; armed first, the timer fires from the event loop that runs while the dialog is
    // open. It stops and deletes itself only once a match is found.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<W *>(w); d && d->isVisible()) {
                timer->stop();
                timer->deleteLater();
                // The timer is stopped before act runs, so a dialog opened by act cannot make this
                // same timer fire a second time.
                act(d);
                return;
            }
        }
    });
    timer->start();
}

// Sets compare ID lists without regard to order, for lists gathered by different queries.
QSet<qint64> asSet(const QList<qint64> &l)
{
    return QSet<qint64>(l.begin(), l.end());
}

} // namespace

class TestE2eRooms : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checkInBillCheckOutHistory();
    void checkInRefused_data();
    void checkInRefused();
    void checkOutWhileTheLinkIsDown();
    void recordWhileTheBillIsOpen();
    void linkedRoomOnThePayersBill();
    void roomMoveBillsBothRooms();
    void undoLastSettlement();
    void thePage();
};

// Walks one stay end to end: check-in writes grades, deposit and wake-up to the exchange, stored
// calls build up on the board, check-out bills and settles exactly the stay's calls and restores
// the vacant state, and the history gives the same bill back.
void TestE2eRooms::checkInBillCheckOutHistory()
{
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    QVERIFY(rig.configure());
    // 8012 keeps a deposit and uses AB grades; the PC reads the exchange's copy.
    QVERIFY(rig.ext().setValue(Room8012, 43, QStringLiteral("00")));
    QVERIFY(rig.ext().setValue(Room8012, 2, QStringLiteral("01")));
    rig.core->extensions().readAll();
    QTRY_VERIFY_WITH_TIMEOUT(rig.desk().inDepositMode(Room8012) && rig.model().record(Room8012).isOn(Ext::ABGradeIn),
                             10000);
    // A user text set before check-in; the guest's name replaces it during the stay and it must
    // come back after check-out.
    QVERIFY(rig.model().setUserText(Room8012, QStringLiteral("前台备注")));
    RoomDesk &desk = rig.desk();
    QVERIFY(desk.isRoom(Room8012));
    QVERIFY(!desk.board()->tile(Room8012)->occupied);

    // One yes is queued, and exactly one confirmation may use it.
    rig.prompter.answer(true);
    RoomDesk::CheckIn in;
    in.guest = QStringLiteral("张三");
    in.deposit = DepositEntry{DepositEntry::Action::Set, QStringLiteral("200")};
    in.wakeUp = QStringLiteral("07:30");
    QVERIFY(desk.checkIn(Room8012, in));
    QCOMPARE(rig.prompter.shown().size(), 1); // one confirmation
    // Field 3 and field 4 take the occupied grades 2 and 3 from configure(); at check-out they
    // return to the vacant grades 7 and 6.
    QTRY_COMPARE_WITH_TIMEOUT(rig.ext().value(Room8012, 3), QStringLiteral("02"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.ext().value(Room8012, 4), QStringLiteral("03"), 5000);
    // The deposit "200" reaches the exchange as 20000 hundredths.
    QTRY_COMPARE_WITH_TIMEOUT(rig.ext().balance(Room8012), qint64(20000), 5000);
    // The wake-up 07:30 appears as hex hour 07 and hex minute 1E (30), followed by 01; after
    // check-out the field reads FFFFFF.
    QTRY_COMPARE_WITH_TIMEOUT(rig.ext().value(Room8012, 18), QStringLiteral("071E01"), 5000);
    QCOMPARE(rig.model().record(Room8012)[Ext::Info], QStringLiteral("张三"));
    const RoomTile *tile = desk.board()->tile(Room8012);
    QVERIFY(tile->occupied);
    QCOMPARE(tile->guest, QStringLiteral("张三"));
    QTRY_VERIFY_WITH_TIMEOUT(desk.board()->tile(Room8012)->wakeUp, 5000);
    // The web view's page "客房状态" reads the same board.
    QCOMPARE(webRow(*rig.core, QStringLiteral("8012")).mid(0, 3),
             (QStringList{QStringLiteral("8012"), QStringLiteral("入住"), QStringLiteral("张三")}));

    // Three calls of 8012 after check-in, one of 8013, one of 8012 before check-in.
    const QDateTime t0 = rig.clock;
    // Five records: 9.99 for 8012 ten minutes before check-in, three 8012 calls after it (1.20,
    // 2.50, 3.45), and 5.00 for 8013 in between; only the three 8012 calls after check-in belong
    // to the stay.
    QVERIFY(rig.deliver({rig.record(Room8012, t0.addSecs(-600), 999), rig.record(Room8012, t0.addSecs(60), 120),
                         rig.record(Room8013, t0.addSecs(90), 500), rig.record(Room8012, t0.addSecs(120), 250),
                         rig.record(Room8012, t0.addSecs(180), 345)}));
    // The stay's calls found independently by SQL: room 11 with StartTime at or after check-in,
    // compared as text in the same format.
    const QList<qint64> mine = rig.ids(QStringLiteral("CsIndex = 11 AND StartTime >= '")
                                       + t0.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("'"));
    QCOMPARE(mine.size(), 3);
    // 120 + 250 + 345 = 715 hundredths on the tile; 8013 is not checked in and its tile stays at
    // 0.
    QTRY_COMPARE_WITH_TIMEOUT(desk.board()->tile(Room8012)->chargesCents, qint64(120 + 250 + 345), 5000);
    QCOMPARE(desk.board()->tile(Room8012)->chargesCents, rig.sumCents(mine));
    QCOMPARE(desk.board()->tile(Room8013)->chargesCents, qint64(0));

    // Check-out: the bill lists exactly those three.
    rig.clock = t0.addSecs(3600);
    // Opening the check-out builds the bill without settling anything yet; settlement happens in
    // checkOut().
    auto out = desk.beginCheckOut(Room8012);
    QVERIFY(out);
    const GuestBill bill = out->bill();
    QCOMPARE(asSet(bill.ids()), asSet(mine));
    QCOMPARE(bill.title, QStringLiteral("测试酒店"));
    QCOMPARE(bill.guest, QStringLiteral("张三"));
    QCOMPARE(bill.rooms, QStringList{QStringLiteral("8012")});
    QCOMPARE(bill.checkIn, t0.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    QCOMPARE(bill.telephoneCents, qint64(715));
    QCOMPARE(bill.serviceCents, qint64(72)); // 10 % of 7.15, rounded
    QCOMPARE(bill.taxCents, qint64(43));     // 6 % of 7.15, rounded
    QCOMPARE(bill.depositCents, qint64(20000));
    // 715 + 72 + 43 - 20000 = -19170: the deposit exceeds the charges, so the balance is negative.
    QCOMPARE(bill.balanceCents, qint64(715 + 72 + 43 - 20000));
    // The PDF's totals are the SQL sum over the same records.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("bill.pdf"));
    QCOMPARE(out->writePdf(pdf), QString());
    QVERIFY(QFileInfo(pdf).size() > 0);
    QCOMPARE(bill.telephoneCents, rig.sumCents(bill.ids()));

    // Settles the bill as seen; the checks that follow read Paid straight from Bill.
    QVERIFY(rig.checkOut(*out));
    QCOMPARE(asSet(rig.ids(QStringLiteral("Paid = 1"))), asSet(mine));
    // The two left unpaid are 8012's call from before check-in and 8013's call.
    QCOMPARE(rig.ids(QStringLiteral("Paid = 0")).size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(rig.ext().value(Room8012, 3), QStringLiteral("07"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.ext().value(Room8012, 4), QStringLiteral("06"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.ext().value(Room8012, 18), QStringLiteral("FFFFFF"), 5000);
    QCOMPARE(rig.model().record(Room8012)[Ext::Info], QStringLiteral("前台备注"));
    QVERIFY(!desk.board()->tile(Room8012)->occupied);
    QCOMPARE(desk.board()->tile(Room8012)->chargesCents, qint64(0));
    QTRY_VERIFY_WITH_TIMEOUT(!desk.board()->tile(Room8012)->wakeUp, 5000);
    QVERIFY(!desk.currentStay(Room8012));
    // The web row now shows the vacant status and an empty guest cell.
    QCOMPARE(webRow(*rig.core, QStringLiteral("8012")).mid(0, 3),
             (QStringList{QStringLiteral("8012"), QStringLiteral("空房"), QString()}));

    // In the history, and printed again exactly as it was.
    RoomTables::HistoryFilter f;
    f.guest = QStringLiteral("张");
    // The filter matches by part of the guest's name, "张" of "张三".
    const QList<RoomStay> past = desk.history(f);
    QCOMPARE(past.size(), 1);
    QCOMPARE(asSet(past.first().settledIds), asSet(mine));
    const auto again = desk.storedBill(past.first().id);
    QVERIFY(again);
    // The stored bill must equal the one shown at check-out in every field and render the same
    // HTML, though the stay is closed and its calls are now paid.
    QCOMPARE(*again, bill);
    QCOMPARE(again->html(), bill.html());
    f = RoomTables::HistoryFilter();
    // 8013 never had a stay, so a history filtered on it is empty.
    f.rooms = {Room8013};
    QVERIFY(desk.history(f).isEmpty());
}

void TestE2eRooms::checkInRefused_data()
{
    // One row per refused check-in; each gives the room, the check-in fields, whether the
    // confirmation is answered yes, and the message expected.
    QTest::addColumn<int>("room");
    QTest::addColumn<QString>("guest");
    QTest::addColumn<QString>("deposit"); // empty: none
    QTest::addColumn<QString>("wakeUp");
    // -1 means the room pays for itself; any other value is the physical number of the room paying
    // for it.
    QTest::addColumn<int>("paying");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("message"); // empty: no message (cancelled)
    const QString name = QStringLiteral("张三");
    QTest::newRow("no name") << Room8012 << QStringLiteral("  ") << QString() << QString() << -1 << true
                             << QStringLiteral("请输入客人姓名");
    QTest::newRow("wake-up hour") << Room8012 << name << QString() << QStringLiteral("24:00") << -1 << true
                                  << QStringLiteral("叫醒时间输入错误，请重新输入！");
    QTest::newRow("wake-up minute") << Room8012 << name << QString() << QStringLiteral("0760") << -1 << true
                                    << QStringLiteral("叫醒时间输入错误，请重新输入！");
    QTest::newRow("deposit over 999") << Room8012 << name << QStringLiteral("1000") << QString() << -1 << true
                                      << QStringLiteral("押金金额不能低于或超过999，请重新输入！");
    QTest::newRow("deposit without deposit mode") << Room8014 << name << QStringLiteral("100") << QString() << -1
                                                  << true << QStringLiteral("房间 8014 不是押金方式，不能收押金");
    QTest::newRow("occupied") << Room8013 << name << QString() << QString() << -1 << true
                              << QStringLiteral("房间 8013 已有客人入住");
    QTest::newRow("pays to a vacant room") << Room8012 << name << QString() << QString() << Room8014 << true
                                           << QStringLiteral("费用计入的房间必须是另一间已入住、且自行付费的客房");
    QTest::newRow("pays to itself") << Room8012 << name << QString() << QString() << Room8012 << true
                                    << QStringLiteral("费用计入的房间必须是另一间已入住、且自行付费的客房");
    // Every field here is valid and 8013 is an occupied room paying for itself, so the only reason
    // for refusal is the Cancel answer.
    QTest::newRow("not confirmed") << Room8012 << name << QString() << QStringLiteral("07:30") << Room8013 << false
                                   << QString();
}

void TestE2eRooms::checkInRefused()
{
    QFETCH(int, room);
    QFETCH(QString, guest);
    QFETCH(QString, deposit);
    QFETCH(QString, wakeUp);
    QFETCH(int, paying);
    QFETCH(bool, confirm);
    QFETCH(QString, message);
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    // 8012 is put in deposit mode and 8014 out of it; the rows for a deposit without deposit mode
    // and the deposit limit depend on this.
    QVERIFY(rig.ext().setValue(Room8012, 43, QStringLiteral("00")));
    QVERIFY(rig.ext().setValue(Room8014, 43, QStringLiteral("FF")));
    rig.core->extensions().readAll();
    QTRY_VERIFY_WITH_TIMEOUT(rig.desk().inDepositMode(Room8012) && !rig.desk().inDepositMode(Room8014), 10000);
    RoomDesk &desk = rig.desk();
    rig.prompter.answer(true);
    // 8013 is occupied first, so the "occupied" row has a guest to hit and the "pays to" rows have
    // an occupied, self-paying room.
    QVERIFY(desk.checkIn(Room8013, {QStringLiteral("先到"), std::nullopt, QString(), -1}));
    QVERIFY(rig.model().setUserText(room, QStringLiteral("原文")));
    QTest::qWait(300); // the check-in's answers
    rig.prompter.clear();
    // Lines containing CC22 that the simulator has received so far; a refused check-in must not
    // add any.
    const qsizetype sent = rig.sim.received().filter(QStringLiteral("CC22")).size();
    // The room's stay before the attempt, so the test can show the refusal neither opens nor
    // closes one.
    const auto before = desk.currentStay(room);

    // No deposit by default; one is set only when the row gives an amount.
    RoomDesk::CheckIn in{guest, std::nullopt, wakeUp, paying};
    if (!deposit.isEmpty())
        in.deposit = DepositEntry{DepositEntry::Action::Set, deposit};
    rig.prompter.answer(confirm);
    QVERIFY(!desk.checkIn(room, in));
    // With no message expected, the refusal came from the Cancel answer, so exactly one prompt was
    // shown.
    if (message.isEmpty()) {
        QCOMPARE(rig.prompter.shown().size(), 1); // the confirmation, answered Cancel
    } else {
        QCOMPARE(rig.prompter.lastText(), message);
        // Validation failed before the confirmation, so the queued answer is still waiting.
        QCOMPARE(rig.prompter.unusedAnswers(), 1); // never asked to confirm
    }
    // Leaves time for any command the refused check-in might have sent to reach the simulator
    // before counting.
    QTest::qWait(200);
    QCOMPARE(rig.sim.received().filter(QStringLiteral("CC22")).size(), sent);
    QCOMPARE(desk.currentStay(room).has_value(), before.has_value());
    // The user text set for the room is untouched, so the guest's name was never written.
    QCOMPARE(rig.model().record(room)[Ext::Info], QStringLiteral("原文"));
}

// The exchange is away at check-out: the bill prints and its records are settled; the
// steps for the exchange wait in the ledger as unconfirmed (named after the check-out) and
// the tile says the phone may still be open, until "重发" after the link returns.
void TestE2eRooms::checkOutWhileTheLinkIsDown()
{
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    QVERIFY(rig.configure());
    RoomDesk &desk = rig.desk();
    WriteLedger &ledger = rig.core->ledger();

    rig.prompter.answer(true);
    RoomDesk::CheckIn in;
    in.guest = QStringLiteral("李四");
    in.wakeUp = QStringLiteral("07:30");
    QVERIFY(desk.checkIn(Room8012, in));
    QTRY_COMPARE_WITH_TIMEOUT(rig.ext().value(Room8012, 3), QStringLiteral("02"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.ext().value(Room8012, 18), QStringLiteral("071E01"), 5000);
    // Every check-in step answered: nothing open, the tile unmarked.
    QTRY_VERIFY_WITH_TIMEOUT(ledger.entriesOf(Ledger::Extensions, Room8012).isEmpty(), 10000);
    QVERIFY(!desk.board()->tile(Room8012)->unconfirmed);
    QVERIFY(rig.deliver({rig.record(Room8012, rig.clock.addSecs(60), 300)}));
    // All of 8012's records; only the single 3.00 call exists for it.
    const QList<qint64> mine = rig.ids(QStringLiteral("CsIndex = 11"));
    QCOMPARE(mine.size(), 1);

    QSignalSpy lost(&rig.core->link(), &ExchangeLink::linkLost);
    // Stopping the simulator drops the connection; check-out proceeds only after the program has
    // reported the loss.
    rig.sim.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!lost.isEmpty(), 10000);

    // Check-out an hour later, with the link down.
    rig.clock = rig.clock.addSecs(3600);
    auto out = desk.beginCheckOut(Room8012);
    QVERIFY(out);
    QCOMPARE(out->bill().ids(), mine);
    QTemporaryDir dir;
    QCOMPARE(out->writePdf(dir.filePath(QStringLiteral("bill.pdf"))), QString());
    QVERIFY(rig.checkOut(*out));
    QCOMPARE(rig.ids(QStringLiteral("Paid = 1")), mine);
    QVERIFY(!desk.currentStay(Room8012));

    // The exchange's steps: listed, unconfirmed, named after the check-out.
    QList<WriteLedger::Entry> open = ledger.entriesOf(Ledger::Extensions, Room8012);
    // Check-out has left at least one exchange step open for this room.
    QVERIFY(!open.isEmpty());
    for (const WriteLedger::Entry &e : open) {
        QCOMPARE(e.state, WriteLedger::State::Unconfirmed);
        QCOMPARE(e.origin, QStringLiteral("退房 8012"));
    }
    // The ledger's attention count covers at least these open entries.
    QVERIFY(ledger.attentionCount() >= open.size());
    QTRY_VERIFY_WITH_TIMEOUT(desk.board()->tile(Room8012)->unconfirmed, 5000);
    QVERIFY(!desk.board()->tile(Room8012)->occupied);

    // The link returns. The TCP link holds what was written while it was down and sends it
    // once connected; here the exchange carries those commands out without answering, so
    // nothing confirms them: the list and the mark stay until "重发" is answered.
    rig.sim.exchange().faults().add(vivasim::ProtocolFault::noAnswer(0x22));
    // The no-answer fault is added before the simulator restarts, so the commands sent on
    // reconnection are carried out but never answered.
    QVERIFY(rig.sim.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 20000);
    // Gives the held commands time to be sent and, lacking answers, to stay unconfirmed before the
    // ledger is checked.
    QTest::qWait(1500);
    QCOMPARE(ledger.entriesOf(Ledger::Extensions, Room8012).size(), open.size());
    QVERIFY(desk.board()->tile(Room8012)->unconfirmed);
    // Faults are cleared before resending, so the resent commands are answered and confirm their
    // entries.
    rig.sim.exchange().faults().clear();
    QSet<QString> commands;
    for (const WriteLedger::Entry &e : open) {
        if (commands.contains(e.command))
            continue; // one command may carry several settings
        commands.insert(e.command);
        // Resending one entry per distinct command is enough to clear every entry that shares it.
        QVERIFY2(ledger.resend(e.id), qPrintable(e.command));
    }
    QTRY_COMPARE_WITH_TIMEOUT(rig.ext().value(Room8012, 3), QStringLiteral("07"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.ext().value(Room8012, 18), QStringLiteral("FFFFFF"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(ledger.entriesOf(Ledger::Extensions, Room8012).isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!desk.board()->tile(Room8012)->unconfirmed, 5000);
}

void TestE2eRooms::recordWhileTheBillIsOpen()
{
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    QVERIFY(rig.configure());
    RoomDesk &desk = rig.desk();
    rig.prompter.answer(true);
    QVERIFY(desk.checkIn(Room8012, {QStringLiteral("李四"), std::nullopt, QString(), -1}));
    const QDateTime t0 = rig.clock;
    QVERIFY(rig.deliver({rig.record(Room8012, t0.addSecs(60), 100)}));
    auto out = desk.beginCheckOut(Room8012);
    QVERIFY(out);
    QCOMPARE(out->bill().lines.size(), 1);
    // The bill's version as first shown, before the second record arrives.
    const int seen = out->version();

    // The last call's record arrives while the bill is shown: the bill shows it first.
    QSignalSpy changed(out.get(), &RoomCheckOut::billChanged);
    // The second record is stored while the check-out is open; the bill must pick it up without
    // being reopened.
    QVERIFY(rig.deliver({rig.record(Room8012, t0.addSecs(300), 230)}));
    QTRY_COMPARE_WITH_TIMEOUT(out->bill().lines.size(), 2, 5000);
    QVERIFY(changed.size() >= 1);
    // 100 + 230 = 330 hundredths.
    QCOMPARE(out->bill().telephoneCents, qint64(330));
    // "结账" on the bill as it was before is refused: nothing is settled unseen.
    QVERIFY(!out->settle(seen));
    // A settle for an older version is refused with this message and settles nothing.
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("账单已有新的话单，请核对后再结账"));
    QVERIFY(rig.ids(QStringLiteral("Paid = 1")).isEmpty());
    // checkOut() settles the current version, which now lists both records.
    QVERIFY(rig.checkOut(*out));
    QCOMPARE(asSet(rig.ids(QStringLiteral("Paid = 1"))), asSet(out->bill().ids()));
    QCOMPARE(rig.ids(QStringLiteral("Paid = 1")).size(), 2);
}

void TestE2eRooms::linkedRoomOnThePayersBill()
{
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    QVERIFY(rig.configure());
    RoomDesk &desk = rig.desk();
    rig.prompter.answer(true);
    QVERIFY(desk.checkIn(Room8012, {QStringLiteral("王五"), std::nullopt, QString(), -1}));
    rig.prompter.answer(true);
    // 8013 is checked in paying to 8012, a room that is occupied and pays for itself.
    QVERIFY(desk.checkIn(Room8013, {QStringLiteral("王五家属"), std::nullopt, QString(), Room8012}));
    QCOMPARE(desk.board()->tile(Room8013)->payingRoom, QStringLiteral("8012"));
    // A room linked to a linked room is refused.
    rig.prompter.clear();
    // 8013 itself pays elsewhere, so it cannot take another room's charges.
    QVERIFY(!desk.checkIn(Room8014, {QStringLiteral("x"), std::nullopt, QString(), Room8013}));
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("费用计入的房间必须是另一间已入住、且自行付费的客房"));

    const QDateTime t0 = rig.clock;
    QVERIFY(rig.deliver({rig.record(Room8012, t0.addSecs(60), 100), rig.record(Room8013, t0.addSecs(70), 200),
                         rig.record(Room8014, t0.addSecs(80), 400)}));
    // The payer's tile counts its own 1.00 plus 8013's 2.00; 8014's 4.00 is not part of either
    // stay.
    QTRY_COMPARE_WITH_TIMEOUT(desk.board()->tile(Room8012)->chargesCents, qint64(300), 5000);

    // The paying room cannot leave before its linked room.
    rig.prompter.clear();
    // Refused while a room still charges to 8012; no check-out is opened.
    QVERIFY(!desk.beginCheckOut(Room8012));
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("房间 8013 的费用计入本房间，请先为其办理退房"));
    // The linked room leaves: nothing settled, its calls wait for the paying room.
    rig.clock = t0.addSecs(3600);
    auto linked = desk.beginCheckOut(Room8013);
    // The linked room's check-out carries no charges of its own, so it closes its stay without
    // settling any record.
    QVERIFY(linked && linked->paidElsewhere());
    QVERIFY(rig.checkOut(*linked));
    QVERIFY(rig.ids(QStringLiteral("Paid = 1")).isEmpty());
    QVERIFY(!desk.board()->tile(Room8013)->occupied);
    // A call 8013 started before it left, arriving late, still goes to the paying room.
    QVERIFY(rig.deliver({rig.record(Room8013, t0.addSecs(90), 50)}));

    rig.clock = t0.addSecs(7200);
    auto out = desk.beginCheckOut(Room8012);
    QVERIFY(out);
    // The payer's bill lists 8012's call and both of 8013's, the late one included: 100 + 200 + 50
    // = 350.
    QCOMPARE(out->bill().lines.size(), 3);
    QCOMPARE(out->bill().telephoneCents, qint64(350));
    QCOMPARE(out->bill().rooms, (QStringList{QStringLiteral("8012"), QStringLiteral("8013")}));
    const QList<qint64> listed = out->bill().ids();
    QVERIFY(rig.checkOut(*out));
    QCOMPARE(asSet(rig.ids(QStringLiteral("Paid = 1"))), asSet(listed));
    // Only 8014's record stays unpaid, as it belonged to no stay.
    QCOMPARE(rig.ids(QStringLiteral("Paid = 0")).size(), 1); // 8014's
}

void TestE2eRooms::roomMoveBillsBothRooms()
{
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    QVERIFY(rig.configure());
    RoomDesk &desk = rig.desk();
    QVERIFY(rig.model().setUserText(Room8014, QStringLiteral("8014原文")));
    rig.prompter.answer(true);
    QVERIFY(desk.checkIn(Room8012, {QStringLiteral("赵六"), std::nullopt, QStringLiteral("0645"), -1}));
    const QDateTime t0 = rig.clock;
    QVERIFY(rig.deliver({rig.record(Room8012, t0.addSecs(60), 100)}));

    rig.clock = t0.addSecs(3600);
    rig.prompter.answer(true);
    // The move happens an hour after check-in; records are assigned to the stay by room and by
    // which side of this time they started.
    QVERIFY(desk.moveRoom(Room8012, Room8014));
    QVERIFY(!desk.board()->tile(Room8012)->occupied);
    QCOMPARE(desk.board()->tile(Room8014)->guest, QStringLiteral("赵六"));
    // The stay's 1.00 moves with the guest to 8014's tile.
    QCOMPARE(desk.board()->tile(Room8014)->chargesCents, qint64(100));
    QTRY_COMPARE_WITH_TIMEOUT(rig.ext().value(Room8014, 3), QStringLiteral("02"), 5000);
    // The wake-up 06:45 is written to the new room as hex 06 and 2D (45) plus 01; the old room's
    // field clears to FFFFFF.
    QTRY_COMPARE_WITH_TIMEOUT(rig.ext().value(Room8014, 18), QStringLiteral("062D01"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.ext().value(Room8012, 3), QStringLiteral("07"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.ext().value(Room8012, 18), QStringLiteral("FFFFFF"), 5000);
    QCOMPARE(rig.model().record(Room8014)[Ext::Info], QStringLiteral("赵六"));
    // 8012's own text was never set, so it is empty after the guest leaves it.
    QCOMPARE(rig.model().record(Room8012)[Ext::Info], QString());

    // 8012 before the move (late record) and 8014 after: on the bill; 8012 after the move
    // and 8014 before it: not.
    QVERIFY(rig.deliver({rig.record(Room8014, t0.addSecs(3700), 200), rig.record(Room8012, t0.addSecs(3000), 300),
                         rig.record(Room8012, t0.addSecs(3800), 400), rig.record(Room8014, t0.addSecs(1800), 800)}));
    // 8014's tile counts 100 + 300 + 200 = 600: the original call, 8012's late call from before
    // the move, and 8014's call after it; 8012's 4.00 after the move and 8014's 8.00 from before
    // it are excluded.
    QTRY_COMPARE_WITH_TIMEOUT(desk.board()->tile(Room8014)->chargesCents, qint64(600), 5000);
    rig.clock = t0.addSecs(7200);
    auto out = desk.beginCheckOut(Room8014);
    QVERIFY(out);
    QCOMPARE(out->bill().rooms, (QStringList{QStringLiteral("8012"), QStringLiteral("8014")}));
    QList<qint64> cents;
    for (const GuestBillLine &l : out->bill().lines)
        cents << l.cents;
    // The expected lines follow start times: 60 s, 3000 s and 3700 s after check-in.
    QCOMPARE(cents, (QList<qint64>{100, 300, 200}));
    QVERIFY(rig.checkOut(*out));
    // 8014's own user text, replaced by the guest's name on the move, is restored at check-out.
    QCOMPARE(rig.model().record(Room8014)[Ext::Info], QStringLiteral("8014原文"));
    QCOMPARE(rig.ids(QStringLiteral("Paid = 1")).size(), 3);
}

void TestE2eRooms::undoLastSettlement()
{
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    const QDateTime day(QDate::currentDate(), QTime(9, 0, 0));
    // Three records at 09:00 today for physical 3, 4 and 5, whose callers are 8004, 8005 and 8006.
    QVERIFY(rig.deliver({rig.record(3, day, 100), rig.record(4, day.addSecs(10), 200), rig.record(5, day.addSecs(20), 300)}));
    ChargeManager &charges = rig.core->charges();
    // Runs a call-charge query for today's opening filter limited to the given caller lines and
    // waits for it to finish; settle and undo act on the last query's records.
    const auto query = [&](const QStringList &callers) {
        ChargeFilter f = ChargeFilter::opening(QDate::currentDate());
        f.callerLines = callers;
        QSignalSpy done(&charges, &ChargeManager::queryFinished);
        return charges.query(f) && done.wait(20000);
    };
    const auto settle = [&] {
        QSignalSpy done(&charges, &ChargeManager::settleFinished);
        // Keep mode marks the queried records paid and leaves them in Bill.
        charges.settle(ChargeWrites::SettleMode::Keep);
        return done.wait(20000) && done.first().first().toBool();
    };
    const auto undo = [&] {
        QSignalSpy done(&charges, &ChargeManager::undoFinished);
        // The undo asks for confirmation; one yes is queued for it.
        rig.prompter.answer(true);
        charges.undoLastSettlement();
        return done.wait(20000) && done.first().first().toBool();
    };
    // The confirmation's figures: what each choice would settle, as SQL counts it.
    ChargeFilter both = ChargeFilter::opening(QDate::currentDate());
    both.paid = true; // paid and unpaid records alike
    {
        QSignalSpy done(&charges, &ChargeManager::queryFinished);
        QVERIFY(charges.query(both) && done.wait(20000));
    }
    ChargeManager::SettlePreview preview;
    bool previewed = false;
    // The preview is delivered to the callback later, so the test waits on the flag it sets.
    charges.previewSettlement([&](const ChargeManager::SettlePreview &p) {
        preview = p;
        previewed = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(previewed, 20000);
    QCOMPARE(preview.unpaidCount, qint64(3));
    // The preview's unpaid amount matches the SQL sum over the unpaid rows.
    QCOMPARE(preview.unpaidCents, rig.sumCents(rig.ids(QStringLiteral("Paid = 0"))));
    QCOMPARE(preview.allCount, qint64(3));

    // One paid before: the undo must leave it paid.
    QVERIFY(query({QStringLiteral("8004")}));
    // The first settlement pays 8004's record alone.
    QVERIFY(settle());
    const QList<qint64> before = rig.ids(QStringLiteral("Paid = 1"));
    QCOMPARE(before.size(), 1);
    // The second settlement pays 8005's and 8006's records; it is the one the undo must reverse.
    QVERIFY(query({QStringLiteral("8005, 8006")}));
    QVERIFY(settle());
    QCOMPARE(rig.ids(QStringLiteral("Paid = 1")).size(), 3);
    QVERIFY(query({QStringLiteral("8004, 8005, 8006")}));
    previewed = false;
    charges.previewSettlement([&](const ChargeManager::SettlePreview &p) {
        preview = p;
        previewed = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(previewed, 20000);
    QCOMPARE(preview.unpaidCount, qint64(0)); // the query holds unpaid records only
    QVERIFY(undo());
    // Only the last settlement is reversed: exactly the earlier paid set remains.
    QCOMPARE(rig.ids(QStringLiteral("Paid = 1")), before);
    // The message gives the 2 records restored to unpaid.
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("已撤销结算，2 条话单恢复为未结算"));
    // Logged with its right.
    QSqlQuery q(Db::switchDb());
    // Exactly one Log row with lb = 87 is written for the undo.
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM Log WHERE lb = 87")) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);

    // Settled again, then a newer settlement (a guest's check-out): the undo is refused.
    QVERIFY(query({QStringLiteral("8005, 8006")}));
    QVERIFY(settle());
    rig.prompter.answer(true);
    // A guest stay is checked in, billed and checked out, so a check-out settlement now follows
    // the call-charge window's last one.
    QVERIFY(rig.desk().checkIn(Room8012, {QStringLiteral("钱七"), std::nullopt, QString(), -1}));
    QVERIFY(rig.deliver({rig.record(Room8012, rig.clock.addSecs(60), 100)}));
    auto out = rig.desk().beginCheckOut(Room8012);
    QVERIFY(out);
    QVERIFY(rig.checkOut(*out));
    const QList<qint64> paid = rig.ids(QStringLiteral("Paid = 1"));
    QCOMPARE(paid.size(), 4);
    // Refused because another settlement came after; nothing changes in Paid.
    QVERIFY(!undo());
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("上次结算之后已有新的结算，无法撤销"));
    QCOMPARE(rig.ids(QStringLiteral("Paid = 1")), paid);

    // A settlement that deleted its records is never undone.
    both.callerLines = {QStringLiteral("8004")};
    {
        QSignalSpy done(&charges, &ChargeManager::queryFinished);
        QVERIFY(charges.query(both) && done.wait(20000));
    }
    {
        QSignalSpy done(&charges, &ChargeManager::settleFinished);
        // Delete mode removes the settled records from Bill.
        charges.settle(ChargeWrites::SettleMode::Delete);
        QVERIFY(done.wait(20000) && done.first().first().toBool());
    }
    const qint64 left = rig.storedCount();
    rig.prompter.clear();
    // No confirmation answer is queued; the refusal message is shown and the Bill count is
    // unchanged.
    charges.undoLastSettlement();
    QCOMPARE(rig.prompter.lastText(), QStringLiteral("上次结算已删除话单，无法撤销"));
    QCOMPARE(rig.storedCount(), left);
}

void TestE2eRooms::thePage()
{
    Rig rig;
    QVERIFY(rig.start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.core->link().isLinkUp(), 5000);
    QVERIFY(rig.configure());
    // The page works on the rig's desk, so check-ins through its dialogs show in the desk's tiles
    // and the simulator.
    RoomsPage page(rig.desk());
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QListView *board = page.board();
    // Unfiltered, the board lists every room the desk knows.
    QCOMPARE(board->model()->rowCount(), rig.desk().rooms().size());

    // 入住 through the dialog: name and wake-up typed, one confirmation.
    QVERIFY(page.selectRoom(Room8012));
    // Armed before the click that opens the check-in dialog; it fills the fields and accepts, and
    // the queued yes answers the confirmation that follows.
    whenShown<RoomCheckInDialog>([](RoomCheckInDialog *d) {
        d->guestEdit()->setText(QStringLiteral("孙八"));
        d->wakeUpEdit()->setText(QStringLiteral("06:15"));
        d->accept();
    });
    rig.prompter.answer(true);
    // The stay exists right after click() returns, so the dialog and its confirmation have been
    // handled by then.
    page.findChild<QPushButton *>(QStringLiteral("ButtonCheckIn"))->click();
    QVERIFY(rig.desk().currentStay(Room8012));
    // 06:15 reaches the exchange as hex 06 and 0F (15) plus 01.
    QTRY_COMPARE_WITH_TIMEOUT(rig.ext().value(Room8012, 18), QStringLiteral("060F01"), 5000);

    // Filter and search.
    auto *show = page.findChild<QComboBox *>(QStringLiteral("ComboShow"));
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("EditSearch"));
    show->setCurrentIndex(1); // 已入住
    QCOMPARE(board->model()->rowCount(), 1);
    // The single occupied room is the one just checked in.
    QCOMPARE(board->model()->index(0, 0).data(RoomBoardModel::GuestRole).toString(), QStringLiteral("孙八"));
    show->setCurrentIndex(2); // 空房
    QCOMPARE(board->model()->rowCount(), rig.desk().rooms().size() - 1);
    show->setCurrentIndex(0);
    search->setText(QStringLiteral("孙"));
    QCOMPARE(board->model()->rowCount(), 1);
    search->setText(QStringLiteral("8013"));
    QCOMPARE(board->model()->rowCount(), 1);
    // A search by room number finds 8013, physical number 12.
    QCOMPARE(board->model()->index(0, 0).data(RoomBoardModel::PhysicalRole).toInt(), Room8013);
    search->clear();

    // A call, then 退房: the bill shows it; 结账 settles it and the dialog closes.
    QVERIFY(rig.deliver({rig.record(Room8012, rig.clock.addSecs(60), 180)}));
    QTRY_COMPARE_WITH_TIMEOUT(rig.desk().board()->tile(Room8012)->chargesCents, qint64(180), 5000);
    QVERIFY(page.selectRoom(Room8012));
    QString shownBill;
    // Reads the bill as shown, then answers yes and clicks settle; the dialog closes once the bill
    // is settled.
    whenShown<RoomBillDialog>([&shownBill, &rig](RoomBillDialog *d) {
        shownBill = d->view()->toPlainText();
        rig.prompter.answer(true);
        d->settleButton()->click();
    });
    page.findChild<QPushButton *>(QStringLiteral("ButtonCheckOut"))->click();
    QVERIFY(shownBill.contains(QStringLiteral("孙八")));
    // The 1.80 call appears with two decimals.
    QVERIFY(shownBill.contains(QStringLiteral("1.80")));
    QVERIFY(!rig.desk().currentStay(Room8012));
    QCOMPARE(rig.ids(QStringLiteral("Paid = 1")).size(), 1);

    // 历史账单: found by the room, its bill shown again as it was.
    QString again;
    // Searches the history by room; with the single stay found, it captures the reopened bill's
    // text and closes both dialogs. If the search finds other than one row, again stays empty and
    // the final comparison fails.
    whenShown<RoomHistoryDialog>([&again](RoomHistoryDialog *h) {
        h->roomEdit()->setText(QStringLiteral("8012"));
        h->search();
        if (h->table()->rowCount() == 1) {
            whenShown<RoomBillDialog>([&again](RoomBillDialog *d) {
                again = d->view()->toPlainText();
                d->reject();
            });
            h->openBill(0);
        }
        h->reject();
    });
    page.findChild<QPushButton *>(QStringLiteral("ButtonHistory"))->click();
    // The reprinted bill's text must match what was shown at check-out.
    QCOMPARE(again, shownBill);
}

// A full QApplication, since this test shows widgets and dialogs.
QTEST_MAIN(TestE2eRooms)
#include "tst_e2e_rooms.moc"
