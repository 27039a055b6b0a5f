/*
 * Turns the room board's snapshot into the web table, one row of seven text columns per tile with
 * money in yuan; without a board only the titles and an error are returned.
 */
#include "app/RoomWebBoard.h"

#include "rooms/RoomBoardModel.h"

namespace {

QString yuan(qint64 cents)
{
    // The sign is split off so the magnitude formats alone: -1205 gives "-12.05", and 7 gives
    // "0.07" through the two-digit zero pad.
    const qint64 a = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

WebRoomBoard::Board RoomWebBoard::read(QSqlDatabase &, QSqlDatabase &) const
{
    Board board;
    board.titles = {QStringLiteral("房间"), QStringLiteral("状态"), QStringLiteral("客人"), QStringLiteral("未结话费"),
                    QStringLiteral("押金余额"), QStringLiteral("叫醒"), QStringLiteral("交换机确认")};
    if (!m_board) {
        board.error = QStringLiteral("客房状态不可用");
        return board;
    }
    for (const RoomTile &t : m_board->snapshot()) {
        QString state = t.occupied ? QStringLiteral("入住") : QStringLiteral("空房");
        if (t.busy)
            state += QStringLiteral("（通话中）");
        QString balance;
        if (t.depositMode)
            balance = yuan(t.balanceCents) + (t.lowBalance ? QStringLiteral("（余额不足）") : QString());
        // Charges show only for occupied rooms, the wake time only when a wake-up is set.
        board.rows.append({t.number, state, t.guest, t.occupied ? yuan(t.chargesCents) : QString(), balance,
                           t.wakeUp ? t.wakeTime : QString(),
                           t.unconfirmed ? QStringLiteral("未确认") : QStringLiteral("已确认")});
    }
    return board;
}
