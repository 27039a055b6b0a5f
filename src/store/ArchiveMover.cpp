#include "store/ArchiveMover.h"

#include "billing/BillArchives.h"
#include "billing/BillSchema.h"
#include "core/Database.h"
#include "core/TimeHelpers.h"
#include "store/SnapshotCopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlDriver>
#include <QSqlRecord>

#include <sqlite3.h>

#include <atomic>

#include <sys/stat.h>

namespace ArchiveMover {

namespace {

// The columns of the two tables that move, as the archive's schema has them. A Bill.db
// whose Bill has another column is not archived (the column would be lost).
const QStringList &billColumns()
{
    static const QStringList columns{
        QStringLiteral("ID"),       QStringLiteral("BillID"),    QStringLiteral("CsIndex"), QStringLiteral("Caller"),
        QStringLiteral("Acc"),      QStringLiteral("Recver"),    QStringLiteral("Dest"),    QStringLiteral("Inpass"),
        QStringLiteral("StartTime"), QStringLiteral("EndTime"),  QStringLiteral("TimeLen"), QStringLiteral("TShCls"),
        QStringLiteral("TotalFee"), QStringLiteral("Total"),     QStringLiteral("Feeratio"), QStringLiteral("Balance"),
        QStringLiteral("Tag"),      QStringLiteral("Paid"),      QStringLiteral("Inf"),     QStringLiteral("CalledRaw")};
    return columns;
}

const QStringList &rawColumns()
{
    static const QStringList columns{QStringLiteral("Csid"), QStringLiteral("CsIndex"), QStringLiteral("CsDate"),
                                     QStringLiteral("CsBill"), QStringLiteral("CsBezh")};
    return columns;
}

constexpr int BillIdColumn = 0;
constexpr int BillStartColumn = 8;
constexpr int BillPaidColumn = 17;
constexpr int RawIdColumn = 0;
constexpr int RawDateColumn = 2;
constexpr int RawTextColumn = 3;

QString placeholders(int n)
{
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QStringLiteral(", "));
}

QString insertSql(const QString &table, const QStringList &columns)
{
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), placeholders(int(columns.size())));
}

QString errorOf(const QSqlQuery &q)
{
    return q.lastError().text();
}

bool exec(QSqlQuery &q, const QString &sql, const QVariantList &values, QString *error)
{
    if (!q.prepare(sql)) {
        *error = QStringLiteral("%1: %2").arg(sql, errorOf(q));
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        *error = QStringLiteral("%1: %2").arg(sql, errorOf(q));
        return false;
    }
    return true;
}

// The columns the table has, in order.
QStringList columnsOf(const QSqlDatabase &db, const QString &table)
{
    QStringList out;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"));
    q.addBindValue(table);
    if (q.exec()) {
        while (q.next())
            out.append(q.value(0).toString());
    }
    return out;
}

// Bill.db's table has exactly the columns that move (in any order).
bool sameColumns(const QSqlDatabase &live, const QString &table, const QStringList &expected, QString *error)
{
    const QStringList have = columnsOf(live, table);
    const QSet<QString> a(have.begin(), have.end());
    const QSet<QString> b(expected.begin(), expected.end());
    if (a == b)
        return true;
    *error = QStringLiteral("%1 has the columns %2; the archive keeps %3")
                 .arg(table, have.join(QLatin1Char(',')), expected.join(QLatin1Char(',')));
    return false;
}

// The start time a raw record names (its first twelve characters), as stored in Bill;
// empty when they are not a date and time.
QString startOfRaw(const QString &text)
{
    if (text.size() < 12)
        return QString();
    const QDateTime t = QDateTime::fromString(QStringLiteral("20") + text.left(12), QStringLiteral("yyyyMMddHHmmss"));
    return t.isValid() ? DbTime::text(t) : QString();
}

int yearOf(const QString &storedTime)
{
    bool ok = false;
    const int year = storedTime.left(4).toInt(&ok);
    return ok ? year : 0;
}

// The write-ahead log of an archive file is copied back once it passes this size.
constexpr qint64 LogKeptBytes = 1024 * 1024;

sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant h = db.driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(h.constData());
    return nullptr;
}

QString nextConnectionName()
{
    static std::atomic_int counter{0};
    return QStringLiteral("Archive-%1").arg(++counter);
}

// One archive file on a connection of the writer's thread, for the length of a job.
class ArchiveFile
{
public:
    ~ArchiveFile() { close(); }

    // Opens the year's file; makes it first (from the template) when create is set.
    bool open(const QString &dataDir, const QString &templateBill, int year, bool create, QString *error)
    {
        const QString path = BillArchives::filePath(dataDir, year);
        if (!QFileInfo(path).isFile()) {
            if (!create) {
                *error = QStringLiteral("missing archive %1").arg(path);
                return false;
            }
            if (!make(path, templateBill, error))
                return false;
        }
        m_path = path;
        m_name = nextConnectionName();
        if (!Db::open(m_name, path, true, QStringLiteral("ArchiveLog"), error)) {
            m_name.clear();
            return false;
        }
        return true;
    }

    // A chunk leaves its write-ahead log for the next one while the log is small (copying
    // it back costs two syncs, which a chunk should not pay each time), and copies it back
    // and cuts it once it passes LogKeptBytes: the next open finds the shared index reset
    // (no connection was left) and rebuilds it by reading the whole log, so a log left to
    // grow would make every chunk slower than the last. Without keepSmallLog the log is
    // copied back on close, as SQLite does for the last connection.
    void close(bool keepSmallLog = false)
    {
        if (m_name.isEmpty())
            return;
        if (keepSmallLog) {
            QSqlDatabase d = db();
            if (QFileInfo(m_path + QStringLiteral("-wal")).size() > LogKeptBytes) {
                QSqlQuery q(d);
                q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            } else if (sqlite3 *h = handleOf(d)) {
                sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            }
        }
        Db::close(m_name);
        m_name.clear();
    }

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    // A new archive: the template's schema brought up to this version's (as Bill.db is at
    // open), the log table, then renamed into place, owner-only (guests' calls).
    static bool make(const QString &path, const QString &templateBill, QString *error)
    {
        if (!QDir().mkpath(QFileInfo(path).path())) {
            *error = QStringLiteral("cannot make %1").arg(QFileInfo(path).path());
            return false;
        }
        const QString part = path + QStringLiteral(".part");
        SnapshotCopy::removeWithJournals(part);
        if (!QFile::copy(templateBill, part)) {
            *error = QStringLiteral("cannot copy the template %1 to %2").arg(templateBill, part);
            return false;
        }
        ::chmod(QFile::encodeName(part).constData(), 0600);
        const QString name = nextConnectionName();
        bool ok = Db::open(name, part, true, QStringLiteral("Bill"), error);
        if (ok) {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            ok = upgradeBillDb(db, error);
            if (ok) {
                QSqlQuery q(db);
                ok = q.exec(logTableSql());
                if (!ok)
                    *error = QStringLiteral("ArchiveLog: %1").arg(errorOf(q));
            }
        }
        Db::close(name);
        if (ok)
            ok = SnapshotCopy::syncFile(part, error) && SnapshotCopy::renameNew(part, path, error);
        if (!ok) {
            SnapshotCopy::removeWithJournals(part);
            return false;
        }
        SnapshotCopy::syncFolder(QFileInfo(path).path());
        return true;
    }

    QString m_name;
    QString m_path;
};

// The cursor's key as a value to bind: the start is the empty text (a null QString would be
// bound as NULL, and nothing compares greater than NULL).
QString keyText(const Cursor &cursor)
{
    return cursor.key.isNull() ? QString::fromLatin1("", 0) : cursor.key;
}

// The rows picked for one chunk.
struct Pick
{
    int year = 0;
    QList<QVariantList> rows;
    bool exhausted = false; // nothing left of this phase
    Cursor next;
};

Pick pickBillRows(const QSqlDatabase &live, const Plan &plan, const Cursor &cursor, QString *error)
{
    Pick pick;
    pick.next = cursor;
    QSqlQuery q(live);
    q.setForwardOnly(true);
    // The index on StartTime holds (StartTime, ID): the next rows in its own order.
    if (!exec(q,
              QStringLiteral("SELECT %1 FROM Bill WHERE StartTime < ? AND (StartTime, ID) > (?, ?) ORDER BY StartTime, ID")
                  .arg(billColumns().join(QStringLiteral(", "))),
              {plan.cutoff, keyText(cursor), cursor.id}, error))
        return pick;
    QElapsedTimer clock;
    clock.start();
    const int columns = int(billColumns().size());
    bool stopped = false;
    while (q.next()) {
        const QString start = q.value(BillStartColumn).toString();
        const bool paid = q.value(BillPaidColumn).toInt() == 1;
        // A start time without a year (an odd row of an old file) has no file to go to: it stays.
        const int year = yearOf(start);
        if (paid && year > 0) {
            if (pick.year == 0)
                pick.year = year;
            else if (year != pick.year) {
                stopped = true; // the next year is the next chunk's
                break;
            }
            QVariantList row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i)
                row.append(q.value(i));
            pick.rows.append(row);
        }
        pick.next.key = start;
        pick.next.id = q.value(BillIdColumn).toLongLong();
        if (pick.rows.size() >= plan.rowLimit || clock.elapsed() >= plan.scanBudgetMs) {
            stopped = true;
            break;
        }
    }
    if (q.lastError().isValid()) {
        *error = errorOf(q);
        return pick;
    }
    pick.exhausted = !stopped;
    return pick;
}

Pick pickRawRows(const QSqlDatabase &live, const Plan &plan, const Cursor &cursor, QString *error)
{
    Pick pick;
    pick.next = cursor;
    QSqlQuery q(live);
    q.setForwardOnly(true);
    if (!exec(q,
              QStringLiteral("SELECT %1 FROM OrginBill WHERE CsDate < ? AND (CsDate, Csid) > (?, ?) ORDER BY CsDate, Csid")
                  .arg(rawColumns().join(QStringLiteral(", "))),
              {plan.cutoff, keyText(cursor), cursor.id}, error))
        return pick;
    QSqlQuery stillBilled(live);
    stillBilled.prepare(QStringLiteral("SELECT 1 FROM Bill WHERE StartTime = ? LIMIT 1"));
    QElapsedTimer clock;
    clock.start();
    bool stopped = false;
    while (q.next()) {
        const QString received = q.value(RawDateColumn).toString();
        const QString start = startOfRaw(q.value(RawTextColumn).toString());
        // A raw record stays while its record may still be in Bill.db: one that started at
        // or after the cutoff, or one whose start time a remaining Bill row has.
        bool stays = !start.isEmpty() && start >= plan.cutoff;
        if (!stays && !start.isEmpty()) {
            stillBilled.addBindValue(start);
            if (!stillBilled.exec()) {
                *error = errorOf(stillBilled);
                return pick;
            }
            stays = stillBilled.next();
            stillBilled.finish();
        }
        const int year = yearOf(start.isEmpty() ? received : start);
        if (!stays && year > 0) {
            if (pick.year == 0)
                pick.year = year;
            else if (year != pick.year) {
                stopped = true;
                break;
            }
            QVariantList row;
            for (int i = 0; i < rawColumns().size(); ++i)
                row.append(q.value(i));
            pick.rows.append(row);
        }
        pick.next.key = received;
        pick.next.id = q.value(RawIdColumn).toLongLong();
        if (pick.rows.size() >= plan.rowLimit || clock.elapsed() >= plan.scanBudgetMs) {
            stopped = true;
            break;
        }
    }
    if (q.lastError().isValid()) {
        *error = errorOf(q);
        return pick;
    }
    pick.exhausted = !stopped;
    return pick;
}

bool confirm(QSqlDatabase arch, qint64 upToSeq, QString *error)
{
    QSqlQuery q(arch);
    return exec(q, QStringLiteral("UPDATE ArchiveLog SET Done = 1 WHERE Seq <= ? AND Done = 0"), {upToSeq}, error);
}

// Writes the picked rows into the archive and logs the chunk, in one transaction there.
bool writeArchive(QSqlDatabase arch, bool rawPhase, const Pick &pick, const Committed &committed, int year,
                  qint64 *seq, QString *error)
{
    QSqlQuery q(arch);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        *error = QStringLiteral("archive begin: %1").arg(errorOf(q));
        return false;
    }
    const auto fail = [&] {
        QSqlQuery(arch).exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    if (committed.year == year && committed.seq > 0 && !confirm(arch, committed.seq, error))
        return fail();

    const QString table = rawPhase ? QStringLiteral("OrginBill") : QStringLiteral("Bill");
    const QStringList &columns = rawPhase ? rawColumns() : billColumns();
    QSqlQuery insert(arch);
    QSqlQuery insertNewKey(arch);
    QSqlQuery drop(arch);
    QSqlQuery find(arch);
    if (!insert.prepare(insertSql(table, columns))
        || !insertNewKey.prepare(insertSql(table, columns.mid(1)))
        || !drop.prepare(QStringLiteral("DELETE FROM Bill WHERE ID = ?"))
        || !find.prepare(QStringLiteral("SELECT CsDate, CsBill FROM OrginBill WHERE Csid = ?"))) {
        *error = QStringLiteral("archive statements: %1").arg(insert.lastError().text() + drop.lastError().text());
        return fail();
    }
    qint64 first = 0, last = 0;
    for (const QVariantList &row : pick.rows) {
        const qint64 key = row.at(0).toLongLong();
        first = first == 0 ? key : qMin(first, key);
        last = qMax(last, key);
        QSqlQuery *target = &insert;
        if (rawPhase) {
            // The raw key is not AUTOINCREMENT: a key of Bill.db may have been given again
            // to a later record. The same record already here is not written twice; another
            // record under that key gets a key of the archive's own.
            find.addBindValue(key);
            if (!find.exec()) {
                *error = errorOf(find);
                return fail();
            }
            if (find.next()) {
                const bool same = find.value(0) == row.at(RawDateColumn) && find.value(1) == row.at(RawTextColumn);
                find.finish();
                if (same)
                    continue;
                target = &insertNewKey;
            }
            find.finish();
        } else {
            // A record the archive has already (kept from before a restore of Bill.db) is
            // replaced by Bill.db's row; the summary's triggers follow the delete.
            drop.addBindValue(key);
            if (!drop.exec()) {
                *error = errorOf(drop);
                return fail();
            }
        }
        for (int i = target == &insert ? 0 : 1; i < row.size(); ++i)
            target->addBindValue(row.at(i));
        if (!target->exec()) {
            *error = QStringLiteral("archive %1: %2").arg(table, errorOf(*target));
            return fail();
        }
    }
    if (!exec(q,
              QStringLiteral("INSERT INTO ArchiveLog (Tbl, FirstKey, LastKey, Rows, MovedAt, Done) VALUES (?, ?, ?, ?, ?, 0)"),
              {table, first, last, qint64(pick.rows.size()), DbTime::text(QDateTime::currentDateTime())}, error))
        return fail();
    *seq = q.lastInsertId().toLongLong();
    insert.finish();
    insertNewKey.finish();
    drop.finish();
    if (!q.exec(QStringLiteral("COMMIT"))) {
        *error = QStringLiteral("archive commit: %1").arg(errorOf(q));
        return fail();
    }
    return true;
}

bool deleteFromLive(const QSqlDatabase &live, bool rawPhase, const QList<qint64> &keys, QString *error)
{
    QSqlQuery q(live);
    if (!q.prepare(rawPhase ? QStringLiteral("DELETE FROM OrginBill WHERE Csid = ?")
                            : QStringLiteral("DELETE FROM Bill WHERE ID = ?"))) {
        *error = errorOf(q);
        return false;
    }
    for (qint64 key : keys) {
        q.addBindValue(key);
        if (!q.exec()) {
            *error = QStringLiteral("delete from Bill.db: %1").arg(errorOf(q));
            return false;
        }
    }
    return true;
}

// The rows of an unconfirmed chunk that Bill.db still has as well.
bool stillLive(const QSqlDatabase &live, QSqlDatabase arch, const QString &table, qint64 first, qint64 last,
               QList<qint64> *keys, QString *error)
{
    if (table == QLatin1String("Bill")) {
        QSqlQuery a(arch);
        a.setForwardOnly(true);
        QSqlQuery l(live);
        if (!exec(a, QStringLiteral("SELECT ID FROM Bill WHERE ID BETWEEN ? AND ?"), {first, last}, error)
            || !l.prepare(QStringLiteral("SELECT 1 FROM Bill WHERE ID = ?")))
            return false;
        while (a.next()) {
            const qint64 id = a.value(0).toLongLong();
            l.addBindValue(id);
            if (!l.exec()) {
                *error = errorOf(l);
                return false;
            }
            if (l.next())
                keys->append(id);
            l.finish();
        }
        return !a.lastError().isValid() || (*error = errorOf(a), false);
    }
    // Raw rows: the same record (received at the same moment, the same text), since their
    // keys may be given again.
    QSqlQuery l(live);
    l.setForwardOnly(true);
    QSqlQuery a(arch);
    if (!exec(l, QStringLiteral("SELECT Csid, CsDate, CsBill FROM OrginBill WHERE Csid BETWEEN ? AND ?"), {first, last},
              error)
        || !a.prepare(QStringLiteral("SELECT 1 FROM OrginBill WHERE CsDate = ? AND CsBill = ? LIMIT 1")))
        return false;
    while (l.next()) {
        a.addBindValue(l.value(1));
        a.addBindValue(l.value(2));
        if (!a.exec()) {
            *error = errorOf(a);
            return false;
        }
        if (a.next())
            keys->append(l.value(0).toLongLong());
        a.finish();
    }
    return !l.lastError().isValid() || (*error = errorOf(l), false);
}

} // namespace

QString logTableSql()
{
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS ArchiveLog ("
        " Seq INTEGER PRIMARY KEY AUTOINCREMENT,"
        " Tbl TEXT NOT NULL,"              // 'Bill' or 'OrginBill'
        " FirstKey INTEGER NOT NULL,"      // lowest and highest key of the chunk in Bill.db
        " LastKey INTEGER NOT NULL,"
        " Rows INTEGER NOT NULL,"
        " MovedAt TEXT NOT NULL,"
        " Done INTEGER NOT NULL DEFAULT 0)"); // 1: Bill.db was seen without the chunk
}

QString cutoffFor(const QDate &today, int months)
{
    return DbTime::text(QDateTime(today.addMonths(-months), QTime(0, 0)));
}

ChunkResult chunk(QSqlDatabase live, const Plan &plan, const Cursor &cursor)
{
    ChunkResult r;
    r.next = cursor;
    if (cursor.phase == Cursor::Done) {
        r.ok = true;
        return r;
    }
    const bool rawPhase = cursor.phase == Cursor::RawRows;
    if (!sameColumns(live, rawPhase ? QStringLiteral("OrginBill") : QStringLiteral("Bill"),
                     rawPhase ? rawColumns() : billColumns(), &r.error))
        return r;

    const Pick pick = rawPhase ? pickRawRows(live, plan, cursor, &r.error) : pickBillRows(live, plan, cursor, &r.error);
    if (!r.error.isEmpty())
        return r;
    r.next = pick.next;
    if (pick.exhausted) {
        r.next.phase = rawPhase ? Cursor::Done : Cursor::RawRows;
        r.next.key.clear();
        r.next.id = 0;
    }
    if (pick.rows.isEmpty()) {
        r.ok = true;
        return r;
    }
    // At a year's boundary the steps that touch a second file each take a chunk of their
    // own, moving nothing (the same rows are picked again next time): the writer is then
    // never held for two files' commits, or for making a file, on top of a full chunk.
    // A chunk committed earlier in another year's file is confirmed there on its own.
    if (plan.committed.year > 0 && plan.committed.year != pick.year) {
        ArchiveFile other;
        if (other.open(plan.dataDir, plan.templateBill, plan.committed.year, false, &r.error))
            confirm(other.db(), plan.committed.seq, &r.error);
        other.close(true);
        r.error.clear(); // the next recovery confirms it otherwise
        r.next = cursor;
        r.ok = true;
        return r;
    }
    // A year's file made from the template.
    if (!QFileInfo(BillArchives::filePath(plan.dataDir, pick.year)).isFile()) {
        ArchiveFile made;
        if (!made.open(plan.dataDir, plan.templateBill, pick.year, true, &r.error))
            return r;
        made.close();
        r.next = cursor;
        r.ok = true;
        return r;
    }

    ArchiveFile file;
    if (!file.open(plan.dataDir, plan.templateBill, pick.year, true, &r.error))
        return r;
    qint64 seq = 0;
    if (!writeArchive(file.db(), rawPhase, pick, plan.committed, pick.year, &seq, &r.error))
        return r;
    file.close(true);
    if (plan.betweenCommits)
        plan.betweenCommits(plan.chunkNumber);

    QList<qint64> keys;
    keys.reserve(pick.rows.size());
    for (const QVariantList &row : pick.rows)
        keys.append(row.at(0).toLongLong());
    if (!deleteFromLive(live, rawPhase, keys, &r.error))
        return r; // the job rolls back: the chunk is in the archive, and recovery finishes it
    r.ok = true;
    r.moved = int(pick.rows.size());
    r.year = pick.year;
    r.seq = seq;
    return r;
}

RecoveryResult recover(QSqlDatabase live, const QString &dataDir)
{
    RecoveryResult r;
    for (int year : BillArchives::years(dataDir)) {
        ArchiveFile file;
        QString error;
        if (!file.open(dataDir, QString(), year, false, &error)) {
            r.ok = false;
            r.error = error;
            continue;
        }
        struct Pending
        {
            qint64 seq;
            QString table;
            qint64 first, last;
        };
        QList<Pending> pending;
        {
            QSqlQuery q(file.db());
            if (!exec(q, QStringLiteral("SELECT Seq, Tbl, FirstKey, LastKey FROM ArchiveLog WHERE Done = 0 ORDER BY Seq"),
                      {}, &error)) {
                r.ok = false;
                r.error = error;
                continue;
            }
            while (q.next())
                pending.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong(),
                                q.value(3).toLongLong()});
        }
        for (const Pending &p : std::as_const(pending)) {
            if (p.table != QLatin1String("Bill") && p.table != QLatin1String("OrginBill"))
                continue;
            QList<qint64> keys;
            if (!stillLive(live, file.db(), p.table, p.first, p.last, &keys, &error)) {
                r.ok = false;
                r.error = error;
                break;
            }
            if (keys.isEmpty()) {
                QSqlQuery q(file.db());
                if (exec(q, QStringLiteral("UPDATE ArchiveLog SET Done = 1 WHERE Seq = ?"), {p.seq}, &error))
                    ++r.confirmed;
                continue;
            }
            // Their deletion commits with this job; the chunk is confirmed by a later look.
            if (!deleteFromLive(live, p.table == QLatin1String("OrginBill"), keys, &error)) {
                r.ok = false;
                r.error = error;
                break;
            }
            r.deleted += int(keys.size());
            ++r.pending;
        }
        file.close(); // copies the archive's log back into the file
    }
    return r;
}

} // namespace ArchiveMover
