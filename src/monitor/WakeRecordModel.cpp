/*
 * Reads one day's wake-up records from the switch database into memory and shows them as a
 * read-only table. reload runs the query and builds the rows in a local list, then swaps them in
 * inside a model reset. data derives the display text, a colour, a bold flag and a sort key from
 * each row. markLastAttempt adds ids to a set that survives reloads, so a row that is read again
 * later stays bold. Titles and Keys are indexed by the Column enum, so their order must follow it.
 */
#include "monitor/WakeRecordModel.h"

#include "core/Database.h"
#include "core/TimeHelpers.h"
#include "monitor/MonitorLook.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace {

// Both arrays need exactly ColumnCount entries in Column order, because headerData and columnKey
// index them directly.
constexpr const char16_t *Titles[] = {u"", u"状态", u"记录时间", u"物理地址", u"分机号码", u"叫醒时间", u"备注"};
constexpr const char *Keys[] = {"CsId", "CsWakeType", "CsTime", "CsIndex", "CsCode", "CsWakeTime", "CsInfo"};

} // namespace

WakeRecordModel::WakeRecordModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

QString WakeRecordModel::columnKey(int column)
{
    // Returns the database column name for a view column, or a null string outside 0 to
    // ColumnCount - 1.
    return (column >= 0 && column < ColumnCount) ? QLatin1String(Keys[column]) : QString();
}

bool WakeRecordModel::reload(const QDate &day)
{
    QSqlQuery q(Db::switchDb());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT CsId, CsWakeType, CsTime, CsIndex, CsCode, CsWakeTime, CsInfo FROM WakeRecord "
                             "WHERE CsTime >= ? ORDER BY CsId"));
    // Only a lower bound is bound: every row whose CsTime is at or after midnight of day is read,
    // with no upper limit.
    q.addBindValue(DbTime::text(QDateTime(day, QTime(0, 0))));
    if (!q.exec()) {
        std::fprintf(stderr, "kelvan: wake-up records: %s\n", q.lastError().text().toUtf8().constData());
        // On failure the previous rows and m_day stay as they were.
        return false;
    }
    std::vector<Row> rows;
    while (q.next()) {
        rows.push_back({q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toString(),
                        q.value(4).toString(), q.value(5).toString(), q.value(6).toString()});
    }
    // The vector is filled before the reset begins, so the view never sees a half-built list.
    beginResetModel();
    m_day = day;
    m_rows = std::move(rows);
    endResetModel();
    return true;
}

void WakeRecordModel::markLastAttempt(qint64 id)
{
    // The id is kept even when no shown row has it yet, so a row read by a later reload is bold at
    // once.
    m_lastAttempts.insert(id);
    // Each row with that id is signalled, not only the first one.
    for (size_t r = 0; r < m_rows.size(); ++r) {
        if (m_rows[r].id == id)
            Q_EMIT dataChanged(index(int(r), 0), index(int(r), ColumnCount - 1));
    }
}

QString WakeRecordModel::shown(int row, int column) const
{
    // Uses DisplayRole, so it returns the formatted text, for example "叫醒成功" rather than 1.
    return data(index(row, column)).toString();
}

int WakeRecordModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int WakeRecordModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WakeRecordModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return QVariant();
    const Row &r = m_rows[size_t(index.row())];
    // The colour depends only on the status, the same for every column of the row.
    if (role == TextColorRole)
        return QLatin1String(r.type == 1 ? MonitorLook::Red : MonitorLook::Fuchsia);
    if (role == BoldRole)
        return m_lastAttempts.contains(r.id);
    if (role == SortRole) {
        switch (index.column()) {
        case CsId: return r.id;
        case CsWakeType: return r.type;
        // The physical address is stored as text; toInt makes "10" sort after "9", and non-numeric
        // text sorts as 0.
        case CsIndex: return r.index.toInt();
        case CsWakeTime: {
            // "7:5" before "10:0": by minutes of the day
            const QStringList parts = r.wakeTime.split(QLatin1Char(':'));
            // "6:30" gives 390. A text without exactly one colon, such as an empty one, gives -1
            // and so sorts before every valid time.
            return parts.size() == 2 ? parts[0].toInt() * 60 + parts[1].toInt() : -1;
        }
        default: break; // the texts sort as they are
        }
    } else if (role != Qt::DisplayRole) {
        return QVariant();
    }
    switch (index.column()) {
    case CsId:
        return r.id;
    case CsWakeType:
        // Any status other than 1, including 0, is shown as a failure.
        return r.type == 1 ? QStringLiteral("叫醒成功") : QStringLiteral("叫醒失败");
    case CsTime: {
        const QDateTime t = DbTime::parse(r.time);
        // A time that DbTime cannot parse is shown exactly as stored.
        return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : r.time;
    }
    case CsIndex:
        return r.index;
    case CsCode:
        return r.code;
    case CsWakeTime:
        return r.wakeTime;
    case CsInfo:
        return r.info;
    default:
        return QVariant();
    }
}

QVariant WakeRecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QVariant();
    return QString::fromUtf16(Titles[section]);
}
