// The room board's refresh after a stored call record, with every room occupied.
//
// 120 extensions, all rooms, all occupied by stays that began a day ago; Bill holds `held`
// records (default 200,000), a part of them the rooms' unpaid calls since check-in. Each
// of `records` (default 5,000) new call records is handed to the room desk as the intake
// hands it (recordStored), with the board's filter attached as the page attaches it, and
// the time until the desk returns (the tile updated, the filter told) is measured.
// Baseline: the same refresh done plainly, by reading the charges of the record's room
// again from Bill (one SQL sum over the stay's period), which a board without its own
// counts would do.
// Goal: the board refresh after a stored record under 5 ms at the 99th percentile (wall
// clock), and its mean under 5 ms (processor time).
//
//   bench_rooms [--held N] [--records N] [--goals]

#include "BenchGoals.h"
#include "TestHome.h"

#include "billing/BillRow.h"
#include "core/Database.h"
#include "params/extensions/ExtensionModel.h"
#include "rooms/RoomDesk.h"
#include "rooms/RoomTables.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

constexpr int Rooms = 120;
constexpr double GoalMs = 5.0;
const QString GoalWall = QStringLiteral("rooms: board refresh after a stored record < 5 ms, 99th percentile (wall clock)");
const QString GoalCpu = QStringLiteral("rooms: board refresh after a stored record < 5 ms, mean (processor time)");

QString stamp(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

bool prefill(qint64 held, const QDateTime &checkIn)
{
    QSqlDatabase db = Db::billDb();
    if (!db.transaction())
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO Bill (BillID, CsIndex, Caller, Recver, Dest, StartTime, EndTime, TimeLen, "
                             "TShCls, Total, Paid) VALUES (?, ?, ?, '12345678', '市话', ?, ?, 90, 5, 1.2, ?)"));
    const QDateTime yearAgo = checkIn.addDays(-365);
    for (qint64 i = 0; i < held; ++i) {
        // Nine in ten records are old and paid; the rest the rooms' calls of the last day.
        const bool recent = i % 10 == 0;
        const QDateTime start = recent ? checkIn.addSecs(60 + (i % 80000)) : yearAgo.addSecs(i % (300 * 86400));
        q.addBindValue(i);
        q.addBindValue(int(i % Rooms));
        q.addBindValue(QString::number(8001 + i % Rooms));
        q.addBindValue(stamp(start));
        q.addBindValue(stamp(start.addSecs(90)));
        q.addBindValue(recent ? 0 : 1);
        if (!q.exec())
            return false;
    }
    return db.commit();
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (BenchGoals::listed(args, {GoalWall, GoalCpu}))
        return 0;
    const qint64 held = BenchGoals::option(args, QStringLiteral("--held"), QStringLiteral("200000")).toLongLong();
    const int records = BenchGoals::option(args, QStringLiteral("--records"), QStringLiteral("5000")).toInt();

    TestHome home;
    if (!home.openStores()) {
        BenchGoals::notRun(GoalWall, QStringLiteral("no program folder"));
        BenchGoals::notRun(GoalCpu, QStringLiteral("no program folder"));
        return 1;
    }
    const QDateTime checkIn = QDateTime::currentDateTime().addDays(-1);
    QElapsedTimer fill;
    fill.start();
    if (!prefill(held, checkIn)) {
        BenchGoals::notRun(GoalWall, QStringLiteral("cannot fill Bill"));
        BenchGoals::notRun(GoalCpu, QStringLiteral("cannot fill Bill"));
        return 1;
    }
    std::printf("Bill: %lld records filled in %.1f s\n", held, fill.elapsed() / 1000.0);

    ExtensionModel extensions;
    extensions.load(Rooms);
    QSqlDatabase sw = Db::switchDb();
    RoomTables::ensure(sw);
    sw.transaction();
    for (int p = 0; p < Rooms; ++p) {
        RoomStay s;
        s.guest = QStringLiteral("客人%1").arg(p);
        s.checkIn = stamp(checkIn);
        s.parts = {StayPart{p, s.checkIn, QString(), QString()}};
        RoomTables::insertStay(sw, s);
        RoomTables::setRoom(sw, p, RoomTables::Occupied, s.id);
    }
    sw.commit();

    RoomDesk desk;
    desk.setExtensions(&extensions);
    QElapsedTimer loading;
    loading.start();
    if (!desk.load() || desk.rooms().size() != Rooms) {
        BenchGoals::notRun(GoalWall, QStringLiteral("the desk did not load"));
        BenchGoals::notRun(GoalCpu, QStringLiteral("the desk did not load"));
        return 1;
    }
    std::printf("board of %d occupied rooms built in %.1f ms\n", Rooms, double(loading.nsecsElapsed()) / 1e6);
    RoomBoardFilter filter;
    filter.setSourceModel(desk.board());
    filter.setShow(RoomBoardFilter::Show::Occupied);
    filter.setSearch(QStringLiteral("客人"));

    qint64 before = 0;
    for (const RoomTile &t : desk.board()->tiles())
        before += t.chargesCents;
    std::vector<double> wall;
    wall.reserve(size_t(records));
    const double cpu0 = cpuMs();
    qint64 sum = 0;
    for (int i = 0; i < records; ++i) {
        BillRow row;
        row.id = held + i + 1;
        row.extension = i % Rooms;
        row.caller = QString::number(8001 + row.extension);
        row.startTime = stamp(checkIn.addSecs(3600 + i));
        row.totalCents = 120 + i % 7;
        sum += row.totalCents;
        QElapsedTimer t;
        t.start();
        desk.recordStored(row);
        wall.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double cpuMean = (cpuMs() - cpu0) / std::max(1, records);
    qint64 shown = 0;
    for (const RoomTile &t : desk.board()->tiles())
        shown += t.chargesCents;

    // Baseline: the room's charges read again from Bill after each record.
    std::vector<double> plain;
    const int plainRuns = std::min(records, 500);
    QSqlQuery q(Db::billDb());
    q.prepare(QStringLiteral("SELECT sum(Total) FROM Bill WHERE StartTime >= ? AND CsIndex = ? AND Acc = '' AND Paid = 0"));
    for (int i = 0; i < plainRuns; ++i) {
        QElapsedTimer t;
        t.start();
        q.addBindValue(stamp(checkIn));
        q.addBindValue(i % Rooms);
        q.exec();
        q.next();
        q.finish();
        plain.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    const double p50 = percentile(wall, 0.5);
    const double p99 = percentile(wall, 0.99);
    const double worst = percentile(wall, 1.0);
    const double plain50 = percentile(plain, 0.5);
    std::printf("refresh after a stored record: median %.4f ms, p99 %.4f ms, worst %.4f ms, mean processor %.4f ms\n",
                p50, p99, worst, cpuMean);
    std::printf("baseline (the room's charges read again): median %.4f ms; ratio baseline/board %.1f\n", plain50,
                p50 > 0 ? plain50 / p50 : 0.0);
    // The board must have counted what was stored, or the figure measures nothing.
    std::printf("charges the board added: %lld, the records' own sum: %lld\n", shown - before, sum);
    if (shown - before != sum) {
        BenchGoals::notRun(GoalWall, QStringLiteral("the board did not count the records"));
        BenchGoals::notRun(GoalCpu, QStringLiteral("the board did not count the records"));
        return 1;
    }
    BenchGoals::report(GoalWall, QStringLiteral("%1 ms").arg(p99, 0, 'f', 4), p99 < GoalMs);
    BenchGoals::report(GoalCpu, QStringLiteral("%1 ms").arg(cpuMean, 0, 'f', 4), cpuMean < GoalMs);
    return 0;
}
