/*
 * Adds a fixed list of UserRight rows to the given database inside one transaction. ensure
 * prepares a single INSERT OR IGNORE, binds and runs it once for each entry of Rows, and stops at
 * the first failure. It then rolls back and passes the driver's error text through the optional
 * out-parameter.
 */
#include "operators/AddedRights.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// One UserRight row: key, Chinese and English names, group and whether slot 2 gets it.
struct AddedRight
{
    int key;
    const char *name;
    const char *nameEng;
    const char *group;
    bool operatorHolds; // the operator (slot 2) holds it; super user and administrator always
};

// Kept in step with data/switch_seed.sql, which gives new program folders the same rows.
constexpr AddedRight Rows[] = {
    {12, "客房管理", "RoomPage", "1", true},
    {80, "客房管理", "Rooms", "Z", false},
    {81, "入住/退房", "CheckInOut", "1", true},
    {87, "撤销结算", "UndoSettlement", "4", false},
    {92, "数据备份", "Backup", "6", false},
    {93, "集中存储", "CentralStore", "6", false},
    {94, "网页访问", "WebAccess", "6", false},
};

} // namespace

namespace AddedRights {

bool ensure(const QSqlDatabase &db, QString *error)
{
    // A non-const copy of the handle is needed for transaction, commit and rollback.
    QSqlDatabase conn = db;
    QSqlQuery q(conn);
    if (!conn.transaction()) {
        if (error)
            *error = conn.lastError().text();
        return false;
    }
    // INSERT OR IGNORE leaves any row that conflicts with an existing unique key exactly as
    // stored. U0 and U1 are always '1', and U2 follows operatorHolds.
    bool ok = q.prepare(QStringLiteral("INSERT OR IGNORE INTO UserRight (UserKey, RightName, RightNameEng, RightGrp, "
                                       "U0, U1, U2) VALUES (?, ?, ?, ?, '1', '1', ?)"));
    for (const AddedRight &r : Rows) {
        // A failed prepare skips the loop and goes straight to the rollback.
        if (!ok)
            break;
        q.addBindValue(r.key);
        q.addBindValue(QString::fromUtf8(r.name));
        q.addBindValue(QString::fromUtf8(r.nameEng));
        q.addBindValue(QString::fromUtf8(r.group));
        q.addBindValue(r.operatorHolds ? QStringLiteral("1") : QStringLiteral("0"));
        ok = q.exec();
    }
    if (!ok) {
        if (error)
            *error = q.lastError().text();
        // Undoes the rows already inserted by earlier passes of the loop.
        conn.rollback();
        return false;
    }
    if (!conn.commit()) {
        if (error)
            *error = conn.lastError().text();
        // A failed commit is also rolled back, so nothing stays half-added.
        conn.rollback();
        return false;
    }
    return true;
}

} // namespace AddedRights
