/*
 * Holds the room board's tiles for the GUI thread and keeps a lock-protected copy for readers on
 * other threads. Every change to m_tiles is followed by publish() before views are told. m_rowOf
 * maps a physical extension to its row, so setTile, tile and addCharges find a room in one lookup.
 * RoomBoardFilter reads the model's tiles directly and applies the show mode and the search.
 */
#include "rooms/RoomBoardModel.h"

#include "rooms/GuestBill.h"

#include <QBrush>
#include <QColor>
#include <QMutexLocker>

RoomBoardModel::RoomBoardModel(QObject *parent) : QAbstractListModel(parent)
{
}

// Resets the whole model and rebuilds the row index; if two tiles share a physical number, the
// later row wins in m_rowOf.
void RoomBoardModel::setTiles(const QList<RoomTile> &tiles)
{
    beginResetModel();
    m_tiles = tiles;
    m_rowOf.clear();
    for (int i = 0; i < m_tiles.size(); ++i)
        m_rowOf.insert(m_tiles[i].physical, i);
    endResetModel();
    publish();
}

bool RoomBoardModel::setTile(const RoomTile &tile)
{
    const int row = rowOf(tile.physical);
    if (row < 0)
        return false;
    // An identical tile returns true without publishing or signalling, so views do not repaint
    // when nothing changed.
    if (m_tiles[row] == tile)
        return true;
    m_tiles[row] = tile;
    publish();
    const QModelIndex i = index(row);
    // No roles are given, so every role of the row counts as changed.
    Q_EMIT dataChanged(i, i);
    return true;
}

const RoomTile *RoomBoardModel::tile(int physical) const
{
    const int row = rowOf(physical);
    return row < 0 ? nullptr : &m_tiles[row];
}

void RoomBoardModel::addCharges(int physical, qint64 cents)
{
    const int row = rowOf(physical);
    // Unknown extensions and zero amounts change nothing and emit nothing; a negative amount
    // lowers the charges.
    if (row < 0 || cents == 0)
        return;
    m_tiles[row].chargesCents += cents;
    publish();
    const QModelIndex i = index(row);
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole, ChargesRole, TileRole});
}

QList<RoomTile> RoomBoardModel::snapshot() const
{
    QMutexLocker lock(&m_lock);
    return m_published;
}

void RoomBoardModel::publish()
{
    // The list is implicitly shared: the copy is a reference count until the next change
    // detaches m_tiles.
    QMutexLocker lock(&m_lock);
    m_published = m_tiles;
}

// Example: an occupied room 8101 with a wake-up at 07:00 and charges of 1250 reads "8101  ⏰07:00",
// then the guest's name, then "话费 ￥12.50"; a deposit-mode tile adds its balance line.
QString RoomBoardModel::tileText(const RoomTile &t)
{
    QStringList lines;
    lines << t.number + (t.wakeUp ? QStringLiteral("  ⏰") + t.wakeTime : QString())
                 + (t.unconfirmed ? QStringLiteral("  ⚠") : QString());
    if (t.occupied) {
        lines << t.guest;
        lines << QStringLiteral("话费 ￥") + GuestBill::money(t.chargesCents);
        if (!t.payingRoom.isEmpty())
            lines << QStringLiteral("计入 ") + t.payingRoom;
    } else {
        lines << QStringLiteral("空房");
    }
    if (t.depositMode)
        lines << QStringLiteral("余额 ￥") + GuestBill::money(t.balanceCents);
    if (t.unconfirmed)
        lines << QStringLiteral("交换机未确认");
    return lines.join(QLatin1Char('\n'));
}

int RoomBoardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tiles.size());
}

QVariant RoomBoardModel::data(const QModelIndex &index, int role) const
{
    // Out-of-range rows give an empty QVariant rather than indexing m_tiles.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_tiles.size())
        return {};
    const RoomTile &t = m_tiles[index.row()];
    switch (role) {
    // The number names the tile; the page's delegate draws the whole tile (tileText).
    case Qt::DisplayRole: return t.number;
    case Qt::AccessibleTextRole: return tileText(t);
    case Qt::ToolTipRole:
        return t.unconfirmed ? QStringLiteral("有未被交换机确认的设置，电话可能仍然开通") : QVariant();
    case Qt::BackgroundRole:
        // An unconfirmed tile takes the warning colour whatever its occupancy.
        if (t.unconfirmed)
            return QBrush(QColor(0xff, 0xe0, 0x80));
        return QBrush(t.occupied ? QColor(0xc8, 0xe6, 0xc9) : QColor(0xf0, 0xf0, 0xf0));
    case Qt::ForegroundRole:
        return t.lowBalance ? QBrush(QColor(0xc0, 0x00, 0x00)) : QVariant();
    case PhysicalRole: return t.physical;
    case NumberRole: return t.number;
    case GuestRole: return t.guest;
    case OccupiedRole: return t.occupied;
    case ChargesRole: return t.chargesCents;
    case LowBalanceRole: return t.lowBalance;
    case WakeUpRole: return t.wakeUp;
    case UnconfirmedRole: return t.unconfirmed;
    case TileRole: return QVariant::fromValue(t);
    default: return {};
    }
}

RoomBoardFilter::RoomBoardFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
}

void RoomBoardFilter::setShow(Show show)
{
    m_show = show;
    invalidateFilter();
}

void RoomBoardFilter::setSearch(const QString &text)
{
    m_search = text.trimmed();
    invalidateFilter();
}

bool RoomBoardFilter::accepts(const RoomTile &t, Show show, const QString &search)
{
    switch (show) {
    case Show::All: break;
    case Show::Occupied:
        if (!t.occupied)
            return false;
        break;
    case Show::Vacant:
        if (t.occupied)
            return false;
        break;
    case Show::LowBalance:
        if (!t.lowBalance)
            return false;
        break;
    }
    // setSearch has already trimmed the text; an empty search passes every tile that passed the
    // show mode.
    if (search.isEmpty())
        return true;
    // The room number is matched case-sensitively, the guest name case-insensitively, and either
    // may match on a part.
    return t.number.contains(search) || t.guest.contains(search, Qt::CaseInsensitive);
}

bool RoomBoardFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const auto *board = qobject_cast<const RoomBoardModel *>(sourceModel());
    // A source other than a RoomBoardModel, any child index and any row outside the tiles are
    // rejected.
    if (!board || sourceParent.isValid() || sourceRow < 0 || sourceRow >= board->tiles().size())
        return false;
    return accepts(board->tiles()[sourceRow], m_show, m_search);
}
