#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSortFilterProxyModel>
#include <QString>

// One tile of the room board.
struct RoomTile
{
    int physical = -1;
    QString number;          // the flexible number
    QString guest;           // empty while vacant
    bool occupied = false;
    qint64 stay = 0;         // the current stay, 0 while vacant
    QString payingRoom;      // the flexible number of the room that pays, empty for none
    qint64 chargesCents = 0; // unpaid charges since check-in (its own and its linked rooms')
    bool depositMode = false;
    qint64 balanceCents = 0; // the deposit balance (deposit mode only)
    bool lowBalance = false; // deposit mode and balance below the threshold
    bool wakeUp = false;     // a wake-up is set
    QString wakeTime;        // "hh:mm"
    bool unconfirmed = false; // a check-in or check-out step not yet confirmed by the exchange
    bool busy = false;        // in a call

    bool operator==(const RoomTile &) const = default;
};

// The room board as data: one row per room, kept by the room desk (RoomDesk), which
// changes a tile and tells the model; the page shows it through RoomBoardFilter.
//
// Other threads (the web view) read snapshot(): a copy of every tile as it was after the
// last change, taken under a lock that is held only to copy an implicitly shared list.
class RoomBoardModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        PhysicalRole = Qt::UserRole + 1,
        NumberRole,
        GuestRole,
        OccupiedRole,
        ChargesRole,     // qint64 hundredths
        LowBalanceRole,
        WakeUpRole,
        UnconfirmedRole,
        TileRole,        // the RoomTile as QVariant
    };

    explicit RoomBoardModel(QObject *parent = nullptr);

    // All tiles anew (rooms changed, loading).
    void setTiles(const QList<RoomTile> &tiles);
    // One tile changed (found by physical number); false when it is no room.
    bool setTile(const RoomTile &tile);
    const QList<RoomTile> &tiles() const { return m_tiles; }
    // The row of a room, -1 when the extension is no room.
    int rowOf(int physical) const { return m_rowOf.value(physical, -1); }
    const RoomTile *tile(int physical) const;

    // Adds to a tile's charges (a stored call record); the only change on each record.
    void addCharges(int physical, qint64 cents);

    // Thread-safe copy for readers on other threads.
    QList<RoomTile> snapshot() const;

    // The text of a tile as the board shows it.
    static QString tileText(const RoomTile &t);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void publish();

    QList<RoomTile> m_tiles;
    QHash<int, int> m_rowOf;
    mutable QMutex m_lock;
    QList<RoomTile> m_published;
};

Q_DECLARE_METATYPE(RoomTile)

// The board's filter ("全部", "已入住", "空房", "余额不足") and search (room number or guest,
// a part of either).
class RoomBoardFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    enum class Show { All, Occupied, Vacant, LowBalance };
    explicit RoomBoardFilter(QObject *parent = nullptr);
    void setShow(Show show);
    Show show() const { return m_show; }
    void setSearch(const QString &text);
    QString search() const { return m_search; }
    // Whether a tile passes the filter and the search (what filterAcceptsRow asks).
    static bool accepts(const RoomTile &t, Show show, const QString &search);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    Show m_show = Show::All;
    QString m_search;
};
