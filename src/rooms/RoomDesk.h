#pragma once

#include "params/DepositEntry.h"
#include "rooms/GuestBill.h"
#include "rooms/RoomBoardModel.h"
#include "rooms/RoomSettings.h"
#include "rooms/RoomStay.h"
#include "rooms/RoomTables.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BillWriter;
class CommandSink;
class ExtensionModel;
class KelvanSettings;
class RoomWriteTracker;
struct BillRow;
class RoomCheckOut;

// The front desk's rooms: check-in, check-out with the guest's bill, room moves, the room
// board and the stays kept in Switch.db (Room, RoomStay). No widgets; questions and
// messages go through the Prompter.
//
// The exchange is changed only through the extension family's own commands ("22"), sent
// through the link; they are answered like any edit, and the pending-write ledger follows
// them (RoomWriteTracker: the board marks a room while a step is not confirmed, and the
// unconfirmed list offers "重发"). Nothing waits for the exchange: a step it does not
// confirm stays marked, and the other steps are not undone. The user text is the
// program's own and is written at once.
//
// Call records are settled by the Bill.db writer (BillWriter) in its own transaction, by
// the IDs listed on the bill, with the change recorded (BillChanges) and its log row.
class RoomDesk : public QObject
{
    Q_OBJECT
public:
    static constexpr int RightPage = 12;
    static constexpr int RightCheckInOut = 81;
    static constexpr int RightSettle = 86;

    explicit RoomDesk(QObject *parent = nullptr);
    ~RoomDesk() override;

    // Collaborators (not owned). extensions: the extension family's model; sink: the link;
    // writer: the Bill.db writer; settings: Kelvan.ini; tracker: the ledger (may be null).
    void setExtensions(ExtensionModel *extensions);
    void setCommandSink(CommandSink *sink) { m_sink = sink; }
    void setBillWriter(BillWriter *writer) { m_writer = writer; }
    void setSettings(KelvanSettings *settings) { m_settingsFile = settings; }
    void setTracker(RoomWriteTracker *tracker) { m_tracker = tracker; }
    // The time the desk stamps (tests give their own); "yyyy-MM-dd HH:mm:ss".
    void setClock(std::function<QString()> now) { m_now = std::move(now); }

    // Creates the tables when missing, reads the settings, the rooms and their stays, and
    // builds the board. False when Switch.db cannot take the tables.
    bool load();
    // Reads the settings again and rebuilds the board (the room list may have changed).
    void reloadSettings();
    const RoomSettings &settings() const { return m_settings; }
    QList<int> rooms() const { return m_rooms; }
    bool isRoom(int physical) const { return m_rooms.contains(physical); }

    RoomBoardModel *board() { return &m_board; }

    // ---- check-in ------------------------------------------------------------------------
    struct CheckIn
    {
        QString guest;
        std::optional<DepositEntry> deposit; // only in deposit mode
        QString wakeUp;                      // "HH:mm" or "HHmm"; empty for none
        int payingRoom = -1;                 // "费用计入房间": an occupied room (physical), -1 none
    };
    // Whether the room's extension keeps a deposit (deposit mode): the deposit is offered.
    bool inDepositMode(int physical) const;
    // The balance the deposit dialog opens with.
    QString depositStart(int physical) const;
    // "入住": right 81, a vacant room, a guest's name, valid entries; one confirmation; then
    // the stay is stored, the user text becomes the guest's name and the occupied grades,
    // the deposit and the wake-up are sent. False when refused or cancelled (a message was
    // shown where one is due).
    bool checkIn(int physical, const CheckIn &request);

    // ---- check-out -----------------------------------------------------------------------
    // "退房": right 81 and an occupied room; a room in a call is warned about (its last
    // record has not arrived yet) and may go on; a room that pays for linked rooms still
    // occupied is refused. The session holds the bill; nullptr when refused.
    std::unique_ptr<RoomCheckOut> beginCheckOut(int physical);

    // ---- room move -----------------------------------------------------------------------
    // "换房": right 81, an occupied room to a vacant one; one confirmation; the stay goes on
    // in the new room (the check-in settings there), the old room is barred and vacant.
    bool moveRoom(int from, int to);

    // ---- history -------------------------------------------------------------------------
    QList<RoomStay> history(const RoomTables::HistoryFilter &filter) const;
    // The bill of a closed stay exactly as it was printed.
    std::optional<GuestBill> storedBill(qint64 stay) const;

    // The current stay of a room.
    std::optional<RoomStay> currentStay(int physical) const;
    // The bill of an open stay as it stands (own parts and linked rooms' parts).
    GuestBill billOf(const RoomStay &stay, QString *error = nullptr) const;

    QString flexible(int physical) const;
    QString now() const;

    // ---- feeding ---------------------------------------------------------------------------
    // A call record was stored (the intake's recordAccepted): the board's charges, and open
    // bills that cover it.
    void recordStored(const BillRow &row);
    // Paid marks changed elsewhere (the call-charge window): charges are read again.
    void recountCharges();
    // The ledger changed: the tiles' marks are read again (soon, once for many changes).
    void trackerChanged();

Q_SIGNALS:
    // A record for an open stay arrived (extension, its start).
    void stayRecordStored(int physical, const QString &start);
    // A stay began, ended or moved.
    void staysChanged();
    // Records were settled by a check-out (the rolling list and counters reload).
    void recordsSettled();

private:
    friend class RoomCheckOut;
    void rebuildBoard();
    RoomTile tileFor(int physical) const;
    void refreshTile(int physical);
    void rebuildWatches();
    // The unpaid charges of the stay's bill; countedThrough gets the highest record ID the
    // sum could see (records up to it are not added again when their recordStored comes).
    qint64 chargesOf(const RoomStay &stay, qint64 *countedThrough = nullptr) const;
    qint64 recount(const RoomTile &tile);
    QList<StayPart> billParts(const RoomStay &stay, QStringList *rooms) const;

    // The commands that open a room for its guest and that bar it again.
    QStringList occupiedCommands(int physical, const QString &wakeUp) const;
    QStringList vacantCommands(int physical) const;
    void send(const QStringList &commands, const QString &origin);
    bool setUserText(int physical, const QString &text);
    // Finishes a check-out once its records are settled: the stay closed with its bill,
    // the room vacant, the user text back, the vacant commands sent.
    bool closeStay(RoomStay stay, const GuestBill &bill, qint64 changeId);

    ExtensionModel *m_extensions = nullptr;
    CommandSink *m_sink = nullptr;
    BillWriter *m_writer = nullptr;
    KelvanSettings *m_settingsFile = nullptr;
    RoomWriteTracker *m_tracker = nullptr;
    bool m_trackerRefreshPosted = false;
    std::function<QString()> m_now;

    RoomSettings m_settings;
    QList<int> m_rooms;
    QHash<int, qint64> m_occupied;         // room -> its open stay
    QHash<qint64, RoomStay> m_open;         // open stays, by id
    // What a stored record counts towards: for each extension, the periods and the tile
    // (room) whose charges they add to.
    struct Watch
    {
        QString from;
        QString to;
        int tile;
    };
    QHash<int, QList<Watch>> m_watches;
    QHash<int, qint64> m_countedThrough;   // tile -> highest record ID in its charges
    RoomBoardModel m_board;
};

// One check-out in progress: the bill as it stands, read again whenever a record for it
// arrives (billChanged), and "结账".
class RoomCheckOut : public QObject
{
    Q_OBJECT
public:
    RoomCheckOut(RoomDesk &desk, const RoomStay &stay);

    const GuestBill &bill() const { return m_bill; }
    const RoomStay &stay() const { return m_stay; }
    int room() const { return m_stay.room(); }
    // A linked room's bill is paid by its paying room: nothing is settled here.
    bool paidElsewhere() const { return m_stay.payingStay != 0; }
    QString payingRoom() const { return m_payingRoom; }
    // Reads the bill again (the records and the check-out time now).
    void refresh();
    // Which reading of the bill is shown; "结账" is refused for an older one.
    int version() const { return m_version; }

    // "结账": right 86 (unless paid elsewhere); one confirmation; the listed records are
    // settled by their IDs on the writer's thread, then the room is vacated. seenVersion is
    // the version of the bill the operator saw: a newer one (a record arrived) is shown
    // first and nothing is settled. Returns false when refused or cancelled at once;
    // finished() tells the outcome of one that started.
    bool settle(int seenVersion);
    bool isSettling() const { return m_settling; }

    // Writes the bill as a PDF (the path a person chose); an error text, empty on success.
    QString writePdf(const OutputRequest &output) const;

Q_SIGNALS:
    void billChanged();
    void finished(bool ok);

private:
    QPointer<RoomDesk> m_desk;
    RoomStay m_stay;
    GuestBill m_bill;
    QString m_payingRoom;
    int m_version = 0;
    bool m_settling = false;
};
