/*
 * Runs the front desk's rooms on top of Switch.db and Bill.db. Check-in, room move and check-out
 * each validate in memory, ask once, and store the stay and room rows in one Switch.db
 * transaction. Only after that do they update the in-memory maps, user text, exchange commands,
 * log and board. Two maps hold the open state, m_occupied (room to stay id) and m_open (stay id to
 * stay), and they change together after a commit. Board charges come from one pass over unpaid
 * Bill rows and are then kept current by recordStored, which uses m_watches and each tile's
 * highest counted ID. RoomCheckOut holds one bill, reads it again when a covered record arrives,
 * and settles its record IDs on the writer's thread before closeStay vacates the room.
 */
#include "rooms/RoomDesk.h"

#include "billing/BillRow.h"
#include "billing/BillWriter.h"
#include "billing/charges/ChangeLog.h"
#include "billing/charges/ChargeWrites.h"
#include "core/AppInfo.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/OutputTarget.h"
#include "core/KelvanSettings.h"
#include "link/LinkTypes.h"
#include "operators/OperationLog.h"
#include "operators/Operators.h"
#include "params/extensions/ExtEdit.h"
#include "params/extensions/ExtensionModel.h"
#include "rooms/RoomTexts.h"
#include "rooms/RoomWriteTracker.h"

#include <QDateTime>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

#include <cmath>

namespace {

// Passed as the length argument to every ExtEdit::outcomeFor call in this file.
constexpr int FlexibleLength = 7;

bool noWakeUp(const QString &time)
{
    // No wake-up is set when the text is empty or begins with FFFF; tileFor marks a wake-up only
    // otherwise.
    return time.isEmpty() || time.startsWith(QLatin1String("FFFF"));
}

// "HH:mm" or "HHmm" as "HHmm"; empty when it is not a time of day.
QString wakeUpDigits(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(':'));
    // Only four characters pass once the colon is removed: "7:30" becomes "730" and is refused, so
    // hours need a leading zero.
    if (t.size() != 4)
        return {};
    bool okH = false, okM = false;
    const int h = t.left(2).toInt(&okH);
    const int m = t.mid(2, 2).toInt(&okM);
    // The range check refuses what toInt accepts: "-130" parses its hours as -1 and fails on h <
    // 0, and "2400" fails on h > 23.
    if (!okH || !okM || h < 0 || h > 23 || m < 0 || m > 59)
        return {};
    return t;
}

// Rounds value×100 to the nearest integer, so "12.34" gives 1234 and an unparsable text gives 0;
// *ok is true only when the text parses to a finite number.
qint64 centsOf(const QString &text, bool *ok = nullptr)
{
    bool good = false;
    const double v = text.trimmed().toDouble(&good);
    if (ok)
        *ok = good && std::isfinite(v);
    return good ? qint64(std::llround(v * 100.0)) : 0;
}

} // namespace

RoomDesk::RoomDesk(QObject *parent) : QObject(parent)
{
}

RoomDesk::~RoomDesk() = default;

// Drops every connection from the previous model to this desk before taking the new one. A
// recordChanged for an extension with no tile (rowOf < 0) is ignored.
void RoomDesk::setExtensions(ExtensionModel *extensions)
{
    if (m_extensions)
        disconnect(m_extensions, nullptr, this, nullptr);
    m_extensions = extensions;
    if (m_extensions)
        connect(m_extensions, &ExtensionModel::recordChanged, this, [this](int p) {
            if (m_board.rowOf(p) >= 0)
                refreshTile(p);
        });
}

QString RoomDesk::now() const
{
    // An injected clock wins when set. The period checks compare such stamps as strings, which
    // orders them by time only while every stamp keeps this fixed-width layout.
    return m_now ? m_now() : QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString RoomDesk::flexible(int physical) const
{
    // Without a model, the physical number itself is shown: 305 gives "305".
    return m_extensions ? m_extensions->flexibleNumber(physical) : QString::number(physical);
}

bool RoomDesk::load()
{
    QString error;
    // The tables must exist before any read; on failure the previous maps and board are left as
    // they were.
    if (!RoomTables::ensure(Db::switchDb(), &error)) {
        qWarning("Rooms: cannot create the tables: %s", qPrintable(error));
        return false;
    }
    // Without a settings file the defaults are used; without a model no room is listed and the
    // board is empty.
    m_settings = m_settingsFile ? RoomSettings::load(*m_settingsFile) : RoomSettings();
    m_rooms = m_extensions ? m_settings.rooms(*m_extensions, m_extensions->equipped()) : QList<int>();
    m_occupied = RoomTables::occupied(Db::switchDb(), &error);
    m_open.clear();
    // Keeps only rooms whose stay reads back and is still open, so every value in m_occupied is a
    // key of m_open, which tileFor and the commands rely on.
    for (auto it = m_occupied.begin(); it != m_occupied.end();) {
        const auto s = RoomTables::stay(Db::switchDb(), it.value());
        if (s && s->isOpen()) {
            m_open.insert(s->id, *s);
            ++it;
        } else {
            it = m_occupied.erase(it);
        }
    }
    // rebuildBoard also rebuilds the watches and recounts charges, so it must run after both maps
    // are filled.
    rebuildBoard();
    return true;
}

void RoomDesk::reloadSettings()
{
    // Unlike load, the occupied and open maps are kept; an occupied room that leaves the room list
    // simply gets no tile.
    m_settings = m_settingsFile ? RoomSettings::load(*m_settingsFile) : RoomSettings();
    m_rooms = m_extensions ? m_settings.rooms(*m_extensions, m_extensions->equipped()) : QList<int>();
    rebuildBoard();
}

// ---- the board ---------------------------------------------------------------------------

QList<StayPart> RoomDesk::billParts(const RoomStay &stay, QStringList *rooms) const
{
    // Starts with the stay's own parts. A stay that pays for no other (payingStay 0) also takes
    // every part of the stays linked to it, so the paying room's bill and charges cover its linked
    // rooms.
    QList<StayPart> parts = stay.parts;
    if (rooms)
        for (const StayPart &p : stay.parts)
            *rooms << flexible(p.physical);
    if (stay.payingStay == 0) {
        const QList<RoomStay> linked = RoomTables::linkedTo(Db::switchDb(), stay.id);
        for (const RoomStay &l : linked) {
            for (const StayPart &p : l.parts) {
                StayPart part = p;
                // A linked stay still open counts up to now.
                parts.append(part);
                if (rooms && !rooms->contains(flexible(p.physical)))
                    *rooms << flexible(p.physical);
            }
        }
    }
    return parts;
}

qint64 RoomDesk::chargesOf(const RoomStay &stay, qint64 *countedThrough) const
{
    // One read transaction: the sum and the highest ID stored are of the same moment, so a
    // record whose recordStored is still on its way is counted by exactly one of the two.
    QSqlDatabase db = Db::billDb();
    // The sum is still read when no transaction can be opened, only without the shared snapshot;
    // commit runs only for a transaction that was opened.
    const bool snapshot = db.transaction();
    QString error;
    const QList<GuestBillLine> lines =
        unpaidLines(db, billParts(stay, nullptr), [this](int p) { return flexible(p); }, &error);
    qint64 sum = 0;
    for (const GuestBillLine &l : lines)
        sum += l.cents;
    if (countedThrough) {
        // The highest ID in Bill, or 0 for an empty table or a failed query; recordStored adds
        // only rows above it.
        QSqlQuery q(db);
        *countedThrough = q.exec(QStringLiteral("SELECT coalesce(max(ID), 0) FROM Bill")) && q.next()
                              ? q.value(0).toLongLong()
                              : 0;
    }
    if (snapshot)
        db.commit();
    return sum;
}

RoomTile RoomDesk::tileFor(int physical) const
{
    RoomTile t;
    t.physical = physical;
    t.number = flexible(physical);
    if (m_extensions) {
        const ExtRecord &r = m_extensions->record(physical);
        const QString mode = r[Ext::CreType];
        // Deposit mode is any non-empty CreType not starting with 'F', the same test as
        // inDepositMode.
        t.depositMode = !mode.isEmpty() && !mode.startsWith(QLatin1Char('F'));
        t.balanceCents = centsOf(r[Ext::Fore]);
        // The threshold is compared in cents: with lowBalance 50.0 it is 5000, so a balance of
        // 49.99 (4999) is flagged, and only in deposit mode.
        t.lowBalance = t.depositMode && t.balanceCents < qint64(std::llround(m_settings.lowBalance * 100.0));
        t.wakeUp = !noWakeUp(r[Ext::WakeTime]);
        if (t.wakeUp)
            t.wakeTime = m_extensions->shownText(physical, QStringLiteral("WakeTime"));
        t.busy = r.busy;
    }
    // Marked while the ledger reports an unconfirmed write for the room; never marked without a
    // tracker.
    t.unconfirmed = m_tracker && m_tracker->unconfirmed(physical);
    const auto occ = m_occupied.constFind(physical);
    if (occ != m_occupied.constEnd()) {
        // chargesCents is left for the caller to fill. This lookup relies on m_occupied and m_open
        // being kept in step.
        const RoomStay &s = m_open[occ.value()];
        t.occupied = true;
        t.stay = s.id;
        t.guest = s.guest;
        // The paying room's number is shown only while the paying stay is still open.
        if (s.payingStay != 0 && m_open.contains(s.payingStay))
            t.payingRoom = flexible(m_open[s.payingStay].room());
    }
    return t;
}

void RoomDesk::refreshTile(int physical)
{
    const RoomTile *old = m_board.tile(physical);
    // Only rooms that already have a tile are refreshed.
    if (!old)
        return;
    RoomTile t = tileFor(physical);
    // Charges are read from Bill again only when the tile's stay changed; otherwise the running
    // count kept by recordStored is carried over. For example, after check-out the tile is vacant
    // and recount gives 0.
    if (old->stay != t.stay)
        t.chargesCents = recount(t);
    else
        t.chargesCents = old->chargesCents;
    m_board.setTile(t);
}

// Stores the tile's highest seen ID even for a vacant tile, where it stays 0 and no Bill read is
// made.
qint64 RoomDesk::recount(const RoomTile &t)
{
    qint64 through = 0;
    const qint64 cents = t.occupied && m_open.contains(t.stay) ? chargesOf(m_open[t.stay], &through) : 0;
    m_countedThrough.insert(t.physical, through);
    return cents;
}

void RoomDesk::rebuildBoard()
{
    QList<RoomTile> tiles;
    tiles.reserve(m_rooms.size());
    for (int p : m_rooms)
        tiles.append(tileFor(p));
    // Tiles are built without charges. The watches must be rebuilt from m_open before
    // recountCharges, which reads them.
    m_board.setTiles(tiles);
    rebuildWatches();
    recountCharges();
}

void RoomDesk::rebuildWatches()
{
    m_watches.clear();
    // Each part is watched on its own extension and credited to the tile of the stay's current
    // room. A linked stay's part is watched twice, once for its own stay and once through the
    // paying stay's billParts, so one record adds to both tiles.
    for (const RoomStay &s : std::as_const(m_open)) {
        const int tile = s.room();
        for (const StayPart &p : billParts(s, nullptr))
            m_watches[p.physical].append({p.from, p.to, tile});
    }
}

void RoomDesk::recountCharges()
{
    // Every tile at once: one pass over the unpaid records since the earliest period any
    // tile watches, each record given to the tiles whose periods hold it, in one read
    // transaction with the highest ID it could see.
    QHash<int, qint64> charges;
    QString earliest;
    // earliest is the smallest 'from' of any watch. With no watches, no Bill rows are read and
    // every tile gets 0.
    for (const QList<Watch> &list : std::as_const(m_watches))
        for (const Watch &w : list)
            if (earliest.isEmpty() || w.from < earliest)
                earliest = w.from;
    qint64 through = 0;
    QSqlDatabase db = Db::billDb();
    const bool snapshot = db.transaction();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!earliest.isEmpty()) {
        // Acc empty and Paid 0 select the unpaid rows; the per-extension period test is done below
        // against each watch.
        q.prepare(QStringLiteral("SELECT CsIndex, StartTime, Total FROM Bill WHERE StartTime >= ? AND Acc = '' AND Paid = 0"));
        q.addBindValue(earliest);
        if (q.exec()) {
            while (q.next()) {
                const auto it = m_watches.constFind(q.value(0).toInt());
                if (it == m_watches.constEnd())
                    continue;
                const QString start = q.value(1).toString();
                // Each row's Total is rounded to cents separately: 12.5 adds 1250.
                const qint64 cents = qint64(std::llround(q.value(2).toDouble() * 100.0));
                for (const Watch &w : it.value())
                    if (start >= w.from && (w.to.isEmpty() || start < w.to))
                        charges[w.tile] += cents;
            }
        } else {
            qWarning("Rooms: charges: %s", qPrintable(q.lastError().text()));
        }
        q.finish();
    }
    // Read in the same transaction as the sum, so a row stored after the snapshot lies above
    // through and is added later by recordStored.
    if (q.exec(QStringLiteral("SELECT coalesce(max(ID), 0) FROM Bill")) && q.next())
        through = q.value(0).toLongLong();
    q.finish();
    if (snapshot)
        db.commit();
    for (int p : m_rooms) {
        const RoomTile *old = m_board.tile(p);
        if (!old)
            continue;
        RoomTile t = *old;
        // All tiles were counted in this one pass, so each gets the same through; a vacant tile
        // shows 0.
        t.chargesCents = t.occupied ? charges.value(p, 0) : 0;
        m_countedThrough.insert(p, through);
        m_board.setTile(t);
    }
}

void RoomDesk::trackerChanged()
{
    // A batch run changes the ledger once per answer: the tiles are read again once per
    // turn of the event loop, not once per change.
    if (m_trackerRefreshPosted)
        return;
    // The flag is cleared at the start of the queued call, so a change arriving during the refresh
    // posts one more pass.
    m_trackerRefreshPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_trackerRefreshPosted = false;
            for (int p : m_rooms)
                refreshTile(p);
        },
        Qt::QueuedConnection);
}

void RoomDesk::recordStored(const BillRow &row)
{
    // Rows with an account are skipped, matching the Acc = '' filter of recountCharges.
    if (!row.acc.isEmpty())
        return;
    const auto it = m_watches.constFind(row.extension);
    if (it == m_watches.constEnd())
        return;
    bool covered = false;
    for (const Watch &w : it.value()) {
        // Uses the same period rule as recountCharges: from inclusive, to exclusive, an empty to
        // open.
        if (row.startTime < w.from || (!w.to.isEmpty() && row.startTime >= w.to))
            continue;
        // Already in the tile's count when it was read from Bill.
        if (row.id <= m_countedThrough.value(w.tile, 0))
            continue;
        m_board.addCharges(w.tile, row.totalCents);
        covered = true;
    }
    // Emitted only when some tile added the row; each open check-out then decides from the
    // extension and start whether the row is its own.
    if (covered)
        Q_EMIT stayRecordStored(row.extension, row.startTime);
}

// ---- commands ------------------------------------------------------------------------------

QStringList RoomDesk::occupiedCommands(int physical, const QString &wakeUp) const
{
    QStringList out;
    if (!m_extensions)
        return out;
    const ExtRecord &r = m_extensions->record(physical);
    // Each key asks ExtEdit for the commands that set that field on this extension; grade B is set
    // only when the record has ABGradeIn on.
    const auto grade = [&](const char *key, int value) {
        out += ExtEdit::outcomeFor(QLatin1String(key), physical, r, QString::number(value), *m_extensions,
                                   FlexibleLength)
                   .commands;
    };
    grade("GradeA", m_settings.occupiedGradeA);
    if (r.isOn(Ext::ABGradeIn))
        grade("GradeB", m_settings.occupiedGradeB);
    const QString digits = wakeUpDigits(wakeUp);
    // The value is the four digits followed by the wake-up count as two digits: "07:30" with a
    // count of 3 gives "073003".
    if (!digits.isEmpty())
        out += ExtEdit::outcomeFor(QStringLiteral("WakeTime"), physical, r,
                                   digits + QStringLiteral("%1").arg(m_settings.wakeUpCount, 2, 10, QLatin1Char('0')),
                                   *m_extensions, FlexibleLength)
                   .commands;
    return out;
}

QStringList RoomDesk::vacantCommands(int physical) const
{
    QStringList out;
    if (!m_extensions)
        return out;
    const ExtRecord &r = m_extensions->record(physical);
    const auto grade = [&](const char *key, int value) {
        out += ExtEdit::outcomeFor(QLatin1String(key), physical, r, QString::number(value), *m_extensions,
                                   FlexibleLength)
                   .commands;
    };
    // Same shape as occupiedCommands, with the vacant grades.
    grade("GradeA", m_settings.vacantGradeA);
    if (r.isOn(Ext::ABGradeIn))
        grade("GradeB", m_settings.vacantGradeB);
    // The wake-up is cleared whatever the PC's copy says: the exchange may hold one the
    // guest set from the phone.
    out += ExtEdit::outcomeFor(QStringLiteral("WakeTime"), physical, r, QString(), *m_extensions, FlexibleLength)
               .commands;
    return out;
}

void RoomDesk::send(const QStringList &commands, const QString &origin)
{
    // Without a sink nothing is sent and the tracker's origin is left alone. Otherwise the origin
    // is set for the loop and reset to empty after it, so it covers exactly these commands.
    if (!m_sink)
        return;
    if (m_tracker)
        m_tracker->setOrigin(origin);
    for (const QString &c : commands)
        m_sink->sendCommand(c);
    if (m_tracker)
        m_tracker->setOrigin(QString());
}

bool RoomDesk::setUserText(int physical, const QString &text)
{
    // False when there is no model or the model refuses; the callers in this file ignore the
    // result.
    return m_extensions && m_extensions->setUserText(physical, text);
}

// ---- check-in ------------------------------------------------------------------------------

bool RoomDesk::inDepositMode(int physical) const
{
    if (!m_extensions)
        return false;
    const QString mode = m_extensions->record(physical)[Ext::CreType];
    return !mode.isEmpty() && !mode.startsWith(QLatin1Char('F'));
}

QString RoomDesk::depositStart(int physical) const
{
    return m_extensions ? ExtEdit::depositStart(m_extensions->record(physical)) : QStringLiteral("0.00");
}

bool RoomDesk::checkIn(int physical, const CheckIn &request)
{
    // Checks run in this order and the first failing one shows its message: right, room, vacancy,
    // guest, deposit, wake-up, paying room.
    if (!HasRight(RightCheckInOut)) {
        ShowNoRight();
        return false;
    }
    if (!isRoom(physical) || !m_extensions) {
        ShowText(RoomTexts::notARoom());
        return false;
    }
    const QString room = flexible(physical);
    if (m_occupied.contains(physical)) {
        ShowText(RoomTexts::notVacant(room));
        return false;
    }
    // The name is trimmed and cut to 50 characters before the empty check, so a name made only of
    // spaces is refused.
    const QString guest = request.guest.trimmed().left(50);
    if (guest.isEmpty()) {
        ShowText(RoomTexts::guestMissing());
        return false;
    }
    QStringList depositCommands;
    qint64 depositCents = 0;
    if (request.deposit) {
        if (!inDepositMode(physical)) {
            ShowText(RoomTexts::noDepositMode(room));
            return false;
        }
        // The deposit edit is checked against the current record before anything is stored; its
        // commands are sent only after the stay is committed.
        const EditOutcome o = ExtEdit::depositOutcome(physical, m_extensions->record(physical), *request.deposit);
        if (o.refuses()) {
            ShowMessage(o.message, AppInfo::title(), o.icon);
            return false;
        }
        depositCommands = o.commands;
        // The stay keeps the entered deposit in cents: "200" gives 20000.
        depositCents = centsOf(request.deposit->text);
    }
    // An empty wake-up is allowed; a non-empty one must parse, so "7:30" is refused here.
    if (!request.wakeUp.trimmed().isEmpty() && wakeUpDigits(request.wakeUp).isEmpty()) {
        ShowText(RoomTexts::wakeUpWrong());
        return false;
    }
    qint64 payingStay = 0;
    // The paying room must be another occupied room whose stay does not itself pay elsewhere, so
    // links are one level deep.
    if (request.payingRoom >= 0) {
        const auto payer = m_occupied.constFind(request.payingRoom);
        if (request.payingRoom == physical || payer == m_occupied.constEnd()
            || m_open[payer.value()].payingStay != 0) {
            ShowText(RoomTexts::payingRoomWrong());
            return false;
        }
        payingStay = payer.value();
    }
    const QString wake = wakeUpDigits(request.wakeUp);
    // wakeShown is always HH:mm, e.g. "0730" becomes "07:30". It is stored on the stay and sent
    // again by moveRoom.
    const QString wakeShown = wake.isEmpty() ? QString() : wake.left(2) + QLatin1Char(':') + wake.mid(2);
    QString ask = QStringLiteral("为房间 %1 办理入住？\n客人：%2").arg(room, guest);
    if (request.deposit)
        ask += QStringLiteral("\n押金：￥%1").arg(GuestBill::money(depositCents));
    if (!wakeShown.isEmpty())
        ask += QStringLiteral("\n叫醒：%1").arg(wakeShown);
    if (payingStay)
        ask += QStringLiteral("\n费用计入房间：%1").arg(flexible(request.payingRoom));
    // Cancelling here leaves nothing changed.
    if (!AskOkCancel(ask))
        return false;

    RoomStay stay;
    stay.guest = guest;
    stay.checkIn = now();
    // The first part opens now with no end. The room's Info is saved so that check-out or a move
    // can restore the user text.
    stay.parts = {StayPart{physical, stay.checkIn, QString(), m_extensions->record(physical)[Ext::Info]}};
    stay.payingStay = payingStay;
    stay.depositCents = depositCents;
    stay.wakeUp = wakeShown;
    QSqlDatabase db = Db::switchDb();
    QString error;
    // Inserting the stay and marking the room occupied commit together; on any failure the
    // rollback leaves neither row changed.
    if (!db.transaction() || !RoomTables::insertStay(db, stay, &error)
        || !RoomTables::setRoom(db, physical, RoomTables::Occupied, stay.id, &error) || !db.commit()) {
        db.rollback();
        qWarning("Rooms: check-in of %s: %s", qPrintable(room), qPrintable(error));
        ShowText(RoomTexts::storeFailed());
        return false;
    }
    // Memory, user text, commands and board change only after the commit, so a storage failure
    // leaves them as they were.
    m_open.insert(stay.id, stay);
    m_occupied.insert(physical, stay.id);
    setUserText(physical, guest);
    // The occupied grades and the wake-up go before the deposit commands, all under one origin.
    send(occupiedCommands(physical, wakeShown) + depositCommands, RoomTexts::originCheckIn(room));
    WriteLog(RightCheckInOut, 0, 1, double(depositCents) / 100.0, room, QString(),
             QStringLiteral("房间 %1 入住：%2").arg(room, guest), physical);
    // The new part must be watched before the tile is read. The paying room's tile is refreshed
    // too, since its bill now covers this room.
    rebuildWatches();
    refreshTile(physical);
    if (payingStay)
        refreshTile(request.payingRoom);
    Q_EMIT staysChanged();
    return true;
}

// ---- check-out -----------------------------------------------------------------------------

std::optional<RoomStay> RoomDesk::currentStay(int physical) const
{
    // Empty for a room with no open stay.
    const auto it = m_occupied.constFind(physical);
    if (it == m_occupied.constEnd())
        return std::nullopt;
    return m_open.value(it.value());
}

GuestBill RoomDesk::billOf(const RoomStay &stay, QString *error) const
{
    GuestBill b;
    b.title = m_settings.title;
    b.guest = stay.guest;
    b.checkIn = stay.checkIn;
    b.checkOut = now();
    b.servicePercent = m_settings.servicePercent;
    b.taxPercent = m_settings.taxPercent;
    b.depositCents = stay.depositCents;
    // The check-out time is now, so every refresh moves it. Lines come from unpaid Bill rows over
    // the same parts the board watches, and b.rooms collects the room numbers.
    b.lines = unpaidLines(Db::billDb(), billParts(stay, &b.rooms), [this](int p) { return flexible(p); }, error);
    b.total();
    return b;
}

std::unique_ptr<RoomCheckOut> RoomDesk::beginCheckOut(int physical)
{
    if (!HasRight(RightCheckInOut)) {
        ShowNoRight();
        return nullptr;
    }
    const QString room = flexible(physical);
    const auto stay = currentStay(physical);
    if (!stay) {
        ShowText(RoomTexts::notOccupied(room));
        return nullptr;
    }
    // A paying room cannot check out while any stay linked to it is open, because its bill settles
    // their records.
    QStringList stillIn;
    for (const RoomStay &s : std::as_const(m_open))
        if (s.payingStay == stay->id)
            stillIn << flexible(s.room());
    if (!stillIn.isEmpty()) {
        ShowText(RoomTexts::linkedStillIn(stillIn.join(QStringLiteral(", "))));
        return nullptr;
    }
    // A busy extension is still in a call whose record is not yet on the bill; the operator may go
    // on after the warning.
    if (m_extensions && m_extensions->isBusy(physical)
        && !AskYesNo(RoomTexts::inCall(room), AppInfo::title(), Prompter::Icon::Warning))
        return nullptr;
    // The session keeps its own copy of the stay.
    return std::make_unique<RoomCheckOut>(*this, *stay);
}

bool RoomDesk::closeStay(RoomStay stay, const GuestBill &bill, qint64 changeId)
{
    const int physical = stay.room();
    const QString room = flexible(physical);
    // The last part closes at the bill's check-out time, the time the operator saw, not the time
    // of storing.
    stay.checkOut = bill.checkOut;
    if (!stay.parts.isEmpty())
        stay.parts.last().to = bill.checkOut;
    // A linked stay records no settled IDs, because its records were on the paying room's bill.
    stay.settledIds = stay.payingStay ? QList<qint64>() : bill.ids();
    stay.telephoneCents = bill.telephoneCents;
    stay.serviceCents = bill.serviceCents;
    stay.taxCents = bill.taxCents;
    stay.balanceCents = bill.balanceCents;
    stay.billJson = bill.toJson();
    stay.changeId = changeId;
    QSqlDatabase db = Db::switchDb();
    QString error;
    // Closing the stay and vacating the room commit together.
    const bool stored = db.transaction() && RoomTables::updateStay(db, stay, &error)
                        && RoomTables::setRoom(db, physical, RoomTables::Vacant, 0, &error) && db.commit();
    if (!stored) {
        db.rollback();
        // The records are settled (and recorded in Bill.db); the room stays occupied on the
        // board so that the operator sees that the check-out did not finish.
        qWarning("Rooms: check-out of %s: %s", qPrintable(room), qPrintable(error));
        ShowText(RoomTexts::storeFailed());
        return false;
    }
    // Both maps drop the stay before the watches are rebuilt, so later records for this room count
    // towards no tile until the next check-in.
    m_open.remove(stay.id);
    m_occupied.remove(physical);
    // The user text goes back to the Info saved when the room's last part began.
    setUserText(physical, stay.parts.isEmpty() ? QString() : stay.parts.last().oldInfo);
    send(vacantCommands(physical), RoomTexts::originCheckOut(room));
    WriteLog(RightCheckInOut, 0, 1, double(bill.balanceCents) / 100.0, room, QString(),
             QStringLiteral("房间 %1 退房：%2").arg(room, stay.guest), physical);
    rebuildWatches();
    refreshTile(physical);
    // The paying room's tile is refreshed, but its stay did not change, so its charges are carried
    // over.
    if (stay.payingStay && m_open.contains(stay.payingStay))
        refreshTile(m_open[stay.payingStay].room());
    Q_EMIT staysChanged();
    return true;
}

// ---- room move -----------------------------------------------------------------------------

bool RoomDesk::moveRoom(int from, int to)
{
    if (!HasRight(RightCheckInOut)) {
        ShowNoRight();
        return false;
    }
    const auto current = currentStay(from);
    if (!current) {
        ShowText(RoomTexts::notOccupied(flexible(from)));
        return false;
    }
    // The target must be a listed room, different from the source, and vacant.
    if (!isRoom(to) || to == from || m_occupied.contains(to)) {
        ShowText(RoomTexts::moveTargetWrong());
        return false;
    }
    const QString a = flexible(from);
    const QString b = flexible(to);
    if (!AskOkCancel(QStringLiteral("客人 %1 从房间 %2 换到房间 %3？").arg(current->guest, a, b)))
        return false;
    RoomStay stay = *current;
    const QString t = now();
    // The old part ends and the new one starts at the same stamp t; with to exclusive, a record
    // starting exactly at t counts only to the new room.
    stay.parts.last().to = t;
    stay.parts.append(StayPart{to, t, QString(), m_extensions->record(to)[Ext::Info]});
    QSqlDatabase db = Db::switchDb();
    QString error;
    // Updating the stay, vacating the old room and occupying the new one commit as one.
    if (!db.transaction() || !RoomTables::updateStay(db, stay, &error)
        || !RoomTables::setRoom(db, from, RoomTables::Vacant, 0, &error)
        || !RoomTables::setRoom(db, to, RoomTables::Occupied, stay.id, &error) || !db.commit()) {
        db.rollback();
        qWarning("Rooms: move %s to %s: %s", qPrintable(a), qPrintable(b), qPrintable(error));
        ShowText(RoomTexts::storeFailed());
        return false;
    }
    // Taken from current, the copy made before the move, whose last part is the room being left.
    const QString oldInfo = current->parts.last().oldInfo;
    m_open.insert(stay.id, stay);
    m_occupied.remove(from);
    m_occupied.insert(to, stay.id);
    setUserText(to, stay.guest);
    // The old room gets back the Info saved when the guest entered it.
    setUserText(from, oldInfo);
    const QString origin = RoomTexts::originMove(a, b);
    // The new room is opened with the wake-up stored at check-in, and the old one is barred.
    send(occupiedCommands(to, stay.wakeUp), origin);
    send(vacantCommands(from), origin);
    WriteLog(RightCheckInOut, 0, 1, 0.0, b, QString(), QStringLiteral("客人 %1 从房间 %2 换到 %3").arg(stay.guest, a, b),
             to);
    rebuildWatches();
    // The old room's tile lost its stay, so refreshTile recounts it to 0.
    refreshTile(from);
    // The charges go with the guest: read again over the stay's parts.
    RoomTile moved = tileFor(to);
    moved.chargesCents = recount(moved);
    m_board.setTile(moved);
    // Tiles of stays linked to this one are refreshed so they show the paying room's new number.
    for (const RoomStay &s : std::as_const(m_open))
        if (s.payingStay == stay.id)
            refreshTile(s.room());
    Q_EMIT staysChanged();
    return true;
}

// ---- history -------------------------------------------------------------------------------

QList<RoomStay> RoomDesk::history(const RoomTables::HistoryFilter &filter) const
{
    return RoomTables::history(Db::switchDb(), filter);
}

std::optional<GuestBill> RoomDesk::storedBill(qint64 stay) const
{
    const auto s = RoomTables::stay(Db::switchDb(), stay);
    // Empty for an unknown stay, for one with no stored bill, or for JSON that does not parse.
    if (!s || s->billJson.isEmpty())
        return std::nullopt;
    bool ok = false;
    GuestBill b = GuestBill::fromJson(s->billJson, &ok);
    if (!ok)
        return std::nullopt;
    return b;
}

// ---- RoomCheckOut --------------------------------------------------------------------------

RoomCheckOut::RoomCheckOut(RoomDesk &desk, const RoomStay &stay) : m_desk(&desk), m_stay(stay)
{
    // The paying room is read from Switch.db, not from the desk's open map.
    if (stay.payingStay) {
        if (const auto payer = RoomTables::stay(Db::switchDb(), stay.payingStay))
            m_payingRoom = desk.flexible(payer->room());
    }
    // The bill is read once before the connection exists, so the first reading does not depend on
    // an arriving record.
    refresh();
    // Every room whose records this bill lists: a record for one of them, within the
    // bill's periods, reads the bill again.
    connect(&desk, &RoomDesk::stayRecordStored, this, [this](int physical, const QString &start) {
        // No rereads while a settlement runs, so the bill that gets closed is the one the operator
        // confirmed.
        if (m_settling || !m_desk)
            return;
        // billParts is asked each time, so stays linked after the session began are included.
        for (const StayPart &p : m_desk->billParts(m_stay, nullptr)) {
            if (p.physical == physical && start >= p.from && (p.to.isEmpty() || start < p.to)) {
                refresh();
                return;
            }
        }
    });
}

void RoomCheckOut::refresh()
{
    if (!m_desk)
        return;
    QString error;
    // Errors are only logged; the bill is kept as it was read.
    m_bill = m_desk->billOf(m_stay, &error);
    if (!error.isEmpty())
        qWarning("Rooms: the bill of %s: %s", qPrintable(m_desk->flexible(room())), qPrintable(error));
    // Each reading bumps the version even when nothing changed, so a settle with an older seen
    // version is refused.
    ++m_version;
    Q_EMIT billChanged();
}

QString RoomCheckOut::writePdf(const OutputRequest &output) const
{
    return m_bill.writePdf(output);
}

bool RoomCheckOut::settle(int seenVersion)
{
    if (!m_desk || m_settling)
        return false;
    // Right 81 is always needed; right 86 is needed too, unless the bill is paid elsewhere.
    if (!HasRight(RoomDesk::RightCheckInOut) || (!paidElsewhere() && !HasRight(RoomDesk::RightSettle))) {
        ShowNoRight();
        return false;
    }
    // The operator must have seen the latest reading; otherwise the message is shown and nothing
    // is settled.
    if (seenVersion != m_version) {
        ShowText(RoomTexts::billChanged());
        return false;
    }
    const QString room = m_desk->flexible(this->room());
    QString ask = paidElsewhere()
                      ? QStringLiteral("房间 %1 退房？话费计入房间 %2。").arg(room, m_payingRoom)
                      : QStringLiteral("房间 %1 结账退房？\n%2 条话单，应%3 ￥%4")
                            .arg(room)
                            .arg(m_bill.lines.size())
                            .arg(m_bill.balanceCents >= 0 ? QStringLiteral("付") : QStringLiteral("退"))
                            .arg(GuestBill::money(std::abs(m_bill.balanceCents)));
    if (!AskOkCancel(ask))
        return false;
    const QList<qint64> ids = m_bill.ids();
    // Handles the cases with nothing for the writer: a linked stay, an empty bill, or no writer.
    // With no writer, a bill with lines is refused; the other cases close the stay at once with
    // change id -1.
    if (paidElsewhere() || ids.isEmpty() || !m_desk->m_writer) {
        if (!paidElsewhere() && !ids.isEmpty()) {
            ShowText(RoomTexts::settleFailed());
            return false;
        }
        const bool ok = m_desk->closeStay(m_stay, m_bill, -1);
        // finished is queued, so it arrives after settle has returned true, as it does on the
        // writer path.
        QMetaObject::invokeMethod(this, [this, ok] { Q_EMIT finished(ok); }, Qt::QueuedConnection);
        return true;
    }
    // m_settling blocks rereads and a second settle until the writer answers.
    m_settling = true;
    const BillChanges::Stamp stamp{OperatorSession::instance().currentName(),
                                   QStringLiteral("退房 %1 %2").arg(room, m_stay.guest)};
    // The job captures only the ids and stamp by value; the session and the desk are touched only
    // in the result callback.
    m_desk->m_writer->postJob(
        [ids, stamp](BillJobContext &ctx) {
            const ChargeWrites::Outcome o = ChargeWrites::settleIds(ctx.database(), ids, stamp);
            return o.ok ? BillJobResult::success(QVariant::fromValue(o)) : BillJobResult::failure(o.error);
        },
        this, [this](const BillJobResult &r) {
            m_settling = false;
            // The desk may be gone by the time the writer answers; the QPointer turns that into a
            // failure.
            if (!m_desk) {
                Q_EMIT finished(false);
                return;
            }
            if (!r.ok) {
                qWarning("Rooms: settlement: %s", qPrintable(r.error));
                ShowText(RoomTexts::settleFailed());
                // After a failed settlement the bill is read again, so the operator sees it as it
                // now stands.
                refresh();
                Q_EMIT finished(false);
                return;
            }
            const ChargeWrites::Outcome o = r.value.value<ChargeWrites::Outcome>();
            // The change is logged and recordsSettled is emitted before the stay is closed with
            // the change's id. If closeStay then fails, the records stay settled and the room
            // stays occupied.
            ChangeLog::write(o.change);
            Q_EMIT m_desk->recordsSettled();
            const bool ok = m_desk->closeStay(m_stay, m_bill, o.change.id);
            Q_EMIT finished(ok);
        });
    return true;
}
