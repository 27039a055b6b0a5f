/*
 * Keeps the night-service periods in memory and also serves them as the grid's model.
 * LoadAutoTimes resets every entry and refills it from the AutoTimes rows 0-11. DecodeAutoTime
 * applies one received begin or end time to its table row, then to the entry and its grid cell.
 * The accessors and model overrides read straight from m_entries. The UPDATE always runs before
 * the memory change, so a failed table write leaves entry and grid as they were.
 */
#include "params/night/NightModel.h"

#include "core/Database.h"
#include "core/GridSetup.h"
#include "core/PeriodText.h"
#include "core/TextHelpers.h"
#include "core/UpdateField.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

namespace {

const QString kTable = QStringLiteral("AutoTimes");
const QString kKey = QStringLiteral("CsIndex");
const QString kBegin = QStringLiteral("TimeBegin");
const QString kEnd = QStringLiteral("TimeEnd");

// What memory and grid keep of a stored time: the time of day, or nothing.
QString shownTime(const QString &stored)
{
    // Text that IsTimeText rejects comes out empty, so memory and grid show a blank instead of the
    // table's raw filler; an accepted time is cut to its first 8 characters.
    const QString text = stored.trimmed();
    return IsTimeText(text) ? text.left(8) : QString();
}

} // namespace

NightModel::NightModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

bool NightModel::LoadAutoTimes()
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT CsIndex, TimeBegin, TimeEnd, CsInfo FROM AutoTimes "
                             "WHERE CsIndex BETWEEN 0 AND 11 ORDER BY CsIndex"));
    if (!q.exec()) {
        qWarning("LoadAutoTimes: %s", qPrintable(q.lastError().text()));
        return false;
    }
    // The reset brackets the whole refill, so views drop cached cells, and the fill clears every
    // entry: a period with no table row ends empty instead of keeping an older value.
    beginResetModel();
    m_entries.fill(Entry());
    while (q.next()) {
        // The index comes from CsIndex and relies on the query's BETWEEN 0 AND 11 to stay inside
        // m_entries; a duplicate CsIndex simply overwrites the earlier row.
        Entry &e = m_entries[size_t(q.value(0).toInt())];
        e.begin = shownTime(q.value(1).toString());
        e.end = shownTime(q.value(2).toString());
        e.info = q.value(3).toString().left(200);
    }
    endResetModel();
    return true;
}

Decode NightModel::DecodeAutoTime(int which, const QString &text)
{
    // decodeTime yields the period, which of begin or end, and the value; unreadable input is
    // Rejected before anything is touched.
    const auto time = NightCodec::decodeTime(which, text);
    if (!time)
        return Decode::Rejected;
    const bool begin = time->which == NightCodec::Begin;
    // A failed table update returns Ignored here, before the entry changes, so memory never gets
    // ahead of the table.
    if (!UpdateField(begin ? kBegin : kEnd, kTable, time->value, time->period, kKey))
        return Decode::Ignored;
    Entry &e = m_entries[size_t(time->period)];
    (begin ? e.begin : e.end) = shownTime(time->value);
    // Only the one changed cell is signalled; the begin flag picks column 2 or 3 of row period.
    const QModelIndex cell = index(time->period, begin ? BeginColumn : EndColumn);
    Q_EMIT dataChanged(cell, cell);
    return Decode::Stored;
}

NightModel::Entry NightModel::entry(int period) const
{
    // Out-of-range periods, including negative ones, give an empty Entry instead of indexing the
    // array.
    if (period < 0 || period >= NightCodec::PeriodCount)
        return Entry();
    return m_entries[size_t(period)];
}

QString NightModel::time(int period, int column) const
{
    const Entry e = entry(period);
    if (column == BeginColumn)
        return e.begin;
    if (column == EndColumn)
        return e.end;
    return QString();
}

QString NightModel::columnTitle(int column)
{
    return GridSetup::layout(GridSetup::AutoTime)->header(column);
}

int NightModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : NightCodec::PeriodCount;
}

int NightModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant NightModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const int period = index.row();
    const Entry &e = m_entries[size_t(period)];
    switch (index.column()) {
    case PeriodColumn:
    // Both the period and label columns come from the AutoTime grid layout; period + 1 converts
    // model row p to grid row p + 1, because grid row 0 is the title row.
    case LabelColumn: return GridSetup::layout(GridSetup::AutoTime)->rowLabel(period + 1, index.column());
    case BeginColumn: return e.begin;
    case EndColumn: return e.end;
    case InfoColumn: return e.info;
    default: return QVariant();
    }
}

QVariant NightModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Rows are numbered from 1, so section 0 shows "1".
    if (orientation == Qt::Vertical)
        return QString::number(section + 1);
    return columnTitle(section);
}
