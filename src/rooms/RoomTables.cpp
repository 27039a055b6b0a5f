/*
 * Stores rooms and stays in the Room and RoomStay tables and converts between RoomStay values and
 * table rows. A stay's parts go in the Rooms column as a compact JSON array of room, from, to and
 * oldInfo. Money is kept in cents in memory and as REAL units in the table, and settled record ids
 * are stored as comma-separated text. Reads go through stays, which selects the Columns list and
 * maps each row by position in fromQuery. insertStay and updateStay bind the values from
 * stayValues in that same order, so Columns, fromQuery, stayValues and both statements must change
 * together.
 */
#include "rooms/RoomTables.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

QString RoomStay::partsJson() const
{
    QJsonArray a;
    for (const StayPart &p : parts) {
        QJsonObject o;
        o.insert(QStringLiteral("room"), p.physical);
        o.insert(QStringLiteral("from"), p.from);
        o.insert(QStringLiteral("to"), p.to);
        o.insert(QStringLiteral("oldInfo"), p.oldInfo);
        a.append(o);
    }
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

QList<StayPart> RoomStay::partsFromJson(const QString &json)
{
    QList<StayPart> out;
    // Text that is not valid JSON, or not an array, gives an empty array and so a stay with no
    // parts.
    const QJsonArray a = QJsonDocument::fromJson(json.toUtf8()).array();
    for (const QJsonValue &v : a) {
        const QJsonObject o = v.toObject();
        StayPart p;
        // A missing or non-integer "room" gives -1. That part, like any part outside 0 to 119, is
        // dropped by the check below.
        p.physical = o.value(QStringLiteral("room")).toInt(-1);
        p.from = o.value(QStringLiteral("from")).toString();
        p.to = o.value(QStringLiteral("to")).toString();
        p.oldInfo = o.value(QStringLiteral("oldInfo")).toString();
        if (p.physical >= 0 && p.physical < 120)
            out.append(p);
    }
    return out;
}

namespace RoomTables {

namespace {

// The positions matter: fromQuery reads indexes 0 to 14 in this order. ExtIndex, at index 15, is
// selected but not read back.
const char Columns[] = "ID, Guest, Rooms, CheckIn, CheckOut, PayingStay, Deposit, WakeUp, SettledIds, "
                       "Telephone, Service, Tax, Balance, BillText, ChangeID, ExtIndex";

// Binds the values by position in list order. If prepare or exec fails, error receives the query's
// last error text.
bool run(QSqlQuery &q, const QString &sql, const QVariantList &values, QString *error)
{
    if (q.prepare(sql)) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (q.exec())
            return true;
    }
    if (error)
        *error = q.lastError().text();
    return false;
}

double money(qint64 cents)
{
    return double(cents) / 100.0;
}

// Rounds to the nearest cent instead of truncating, so a stored 12.34 that reads back as 12.3399…
// still gives 1234.
qint64 cents(const QVariant &v)
{
    return qint64(std::llround(v.toDouble() * 100.0));
}

QString idsText(const QList<qint64> &ids)
{
    QStringList s;
    for (qint64 id : ids)
        s << QString::number(id);
    // An empty list gives an empty text, which matches the column's default.
    return ids.isEmpty() ? QStringLiteral("") : s.join(QLatin1Char(','));
}

QList<qint64> idsFrom(const QString &text)
{
    QList<qint64> out;
    // Empty pieces and non-numbers are skipped, so "5,,x,7" gives [5, 7].
    for (const QString &s : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = s.toLongLong(&ok);
        if (ok)
            out.append(id);
    }
    return out;
}

RoomStay fromQuery(const QSqlQuery &q)
{
    RoomStay s;
    s.id = q.value(0).toLongLong();
    s.guest = q.value(1).toString();
    s.parts = RoomStay::partsFromJson(q.value(2).toString());
    s.checkIn = q.value(3).toString();
    s.checkOut = q.value(4).toString();
    s.payingStay = q.value(5).toLongLong();
    s.depositCents = cents(q.value(6));
    s.wakeUp = q.value(7).toString();
    s.settledIds = idsFrom(q.value(8).toString());
    s.telephoneCents = cents(q.value(9));
    s.serviceCents = cents(q.value(10));
    s.taxCents = cents(q.value(11));
    s.balanceCents = cents(q.value(12));
    s.billJson = q.value(13).toString();
    // A NULL ChangeID becomes -1, the in-memory value meaning no settlement.
    s.changeId = q.value(14).isNull() ? -1 : q.value(14).toLongLong();
    return s;
}

QList<RoomStay> stays(QSqlDatabase db, const QString &where, const QVariantList &values, QString *error)
{
    QList<RoomStay> out;
    QSqlQuery q(db);
    // Rows are read once, in order, so a forward-only cursor is enough.
    q.setForwardOnly(true);
    if (!run(q, QStringLiteral("SELECT ") + QLatin1String(Columns) + QStringLiteral(" FROM RoomStay ") + where, values,
             error))
        return out;
    while (q.next())
        out.append(fromQuery(q));
    return out;
}

QVariantList stayValues(const RoomStay &s)
{
    // Null strings are replaced by empty ones so the NOT NULL text columns receive text rather
    // than NULL. A negative changeId is bound as a null LongLong, which stores NULL in ChangeID.
    // The last value, s.room(), is the last part's room, or -1 when there are no parts.
    return {s.guest,
            s.partsJson(),
            s.checkIn,
            s.checkOut.isNull() ? QStringLiteral("") : s.checkOut,
            s.payingStay,
            money(s.depositCents),
            s.wakeUp.isNull() ? QStringLiteral("") : s.wakeUp,
            idsText(s.settledIds),
            money(s.telephoneCents),
            money(s.serviceCents),
            money(s.taxCents),
            money(s.balanceCents),
            s.billJson.isNull() ? QStringLiteral("") : s.billJson,
            s.changeId < 0 ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(s.changeId),
            s.room()};
}

} // namespace

// Runs the statements in order and stops at the first failure, leaving any tables already created
// in place.
bool ensure(QSqlDatabase db, QString *error)
{
    QSqlQuery q(db);
    const QStringList statements = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS Room ("
                       " ExtIndex INTEGER PRIMARY KEY,"      // the room's extension (physical number)
                       " State INTEGER NOT NULL DEFAULT 0,"  // 0 vacant, 1 occupied
                       " StayID INTEGER NOT NULL DEFAULT 0)"), // the current stay, 0 for none
        QStringLiteral("CREATE TABLE IF NOT EXISTS RoomStay ("
                       " ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " Guest TEXT NOT NULL DEFAULT '',"
                       " Rooms TEXT NOT NULL DEFAULT '[]',"    // the parts: room, from, to, old user text
                       " CheckIn TEXT NOT NULL,"
                       " CheckOut TEXT NOT NULL DEFAULT '',"   // empty while open
                       " PayingStay INTEGER NOT NULL DEFAULT 0,"
                       " Deposit REAL NOT NULL DEFAULT 0,"
                       " WakeUp TEXT NOT NULL DEFAULT '',"
                       " SettledIds TEXT NOT NULL DEFAULT '',"  // the record IDs settled at check-out
                       " Telephone REAL NOT NULL DEFAULT 0,"
                       " Service REAL NOT NULL DEFAULT 0,"
                       " Tax REAL NOT NULL DEFAULT 0,"
                       " Balance REAL NOT NULL DEFAULT 0,"
                       " BillText TEXT NOT NULL DEFAULT '',"    // the bill as printed
                       " ChangeID INTEGER,"                     // its settlement in Bill.db
                       " ExtIndex INTEGER NOT NULL DEFAULT -1)"), // the last room
        QStringLiteral("CREATE INDEX IF NOT EXISTS RoomStay_CheckOut ON RoomStay (CheckOut)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS RoomStay_PayingStay ON RoomStay (PayingStay)"),
    };
    for (const QString &s : statements) {
        if (!q.exec(s)) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

// Only rows in the Occupied state are read, and physical numbers outside 0 to 119 are ignored.
QHash<int, qint64> occupied(QSqlDatabase db, QString *error)
{
    QHash<int, qint64> out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!run(q, QStringLiteral("SELECT ExtIndex, StayID FROM Room WHERE State = ?"), {int(Occupied)}, error))
        return out;
    while (q.next()) {
        const int p = q.value(0).toInt();
        if (p >= 0 && p < 120)
            out.insert(p, q.value(1).toLongLong());
    }
    return out;
}

// Returns nullopt both when no row has this id and when the query fails. Only error tells the two
// apart.
std::optional<RoomStay> stay(QSqlDatabase db, qint64 id, QString *error)
{
    const QList<RoomStay> s = stays(db, QStringLiteral("WHERE ID = ?"), {id}, error);
    if (s.isEmpty())
        return std::nullopt;
    return s.first();
}

QList<RoomStay> linkedTo(QSqlDatabase db, qint64 payingStay, QString *error)
{
    return stays(db, QStringLiteral("WHERE PayingStay = ? ORDER BY ID"), {payingStay}, error);
}

bool insertStay(QSqlDatabase db, RoomStay &s, QString *error)
{
    QSqlQuery q(db);
    if (!run(q,
             QStringLiteral("INSERT INTO RoomStay (Guest, Rooms, CheckIn, CheckOut, PayingStay, Deposit, WakeUp, "
                            "SettledIds, Telephone, Service, Tax, Balance, BillText, ChangeID, ExtIndex) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             stayValues(s), error))
        return false;
    // The new AUTOINCREMENT ID is written back into the caller's stay.
    s.id = q.lastInsertId().toLongLong();
    return true;
}

bool updateStay(QSqlDatabase db, const RoomStay &s, QString *error)
{
    QSqlQuery q(db);
    QVariantList values = stayValues(s);
    // The id goes last to fill the final placeholder, in WHERE ID = ?.
    values.append(s.id);
    return run(q,
               QStringLiteral("UPDATE RoomStay SET Guest = ?, Rooms = ?, CheckIn = ?, CheckOut = ?, PayingStay = ?, "
                              "Deposit = ?, WakeUp = ?, SettledIds = ?, Telephone = ?, Service = ?, Tax = ?, "
                              "Balance = ?, BillText = ?, ChangeID = ?, ExtIndex = ? WHERE ID = ?"),
               values, error);
}

bool setRoom(QSqlDatabase db, int physical, State state, qint64 stayId, QString *error)
{
    QSqlQuery q(db);
    // INSERT OR REPLACE on the primary key ExtIndex creates the room's row or overwrites its state
    // and stay.
    return run(q, QStringLiteral("INSERT OR REPLACE INTO Room (ExtIndex, State, StayID) VALUES (?, ?, ?)"),
               {physical, int(state), stayId}, error);
}

QList<RoomStay> history(QSqlDatabase db, const HistoryFilter &f, QString *error)
{
    // An empty CheckOut marks an open stay, so only closed stays are listed.
    QString where = QStringLiteral("WHERE CheckOut <> ''");
    QVariantList values;
    if (!f.guest.trimmed().isEmpty()) {
        where += QStringLiteral(" AND instr(Guest, ?) > 0");
        values << f.guest.trimmed();
    }
    if (f.from.isValid()) {
        where += QStringLiteral(" AND CheckOut >= ?");
        // CheckOut is compared as text. A "yyyy-MM-dd" lower bound sorts before every time on that
        // day, so the whole first day is included.
        values << f.from.toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (f.to.isValid()) {
        where += QStringLiteral(" AND CheckOut < ?");
        // The upper bound is the day after to, with "<". A check-out at 23:59:59 on the last day
        // still sorts below the next day's date text and is included.
        values << f.to.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    }
    where += QStringLiteral(" ORDER BY ID DESC");
    QList<RoomStay> all = stays(db, where, values, error);
    // The room filter is applied in memory after the query. A stay is kept when any of its parts,
    // not only the last, was in one of the listed rooms.
    if (f.rooms.isEmpty())
        return all;
    QList<RoomStay> out;
    for (const RoomStay &s : all) {
        for (const StayPart &p : s.parts) {
            if (f.rooms.contains(p.physical)) {
                out.append(s);
                break;
            }
        }
    }
    return out;
}

} // namespace RoomTables
