/*
 * Builds the room desk's messages and command origins as inline functions. Each returns a new
 * QString, and those taking room text substitute it for the %1 (and %2) placeholders through
 * QString::arg. The origin texts label the commands sent for a check-in, a check-out or a room
 * move.
 */
#pragma once

#include <QString>

// The room desk's own texts.
namespace RoomTexts {
inline QString notARoom() { return QStringLiteral("该分机不是客房"); }
inline QString notVacant(const QString &room) { return QStringLiteral("房间 %1 已有客人入住").arg(room); }
inline QString notOccupied(const QString &room) { return QStringLiteral("房间 %1 没有客人入住").arg(room); }
inline QString guestMissing() { return QStringLiteral("请输入客人姓名"); }
inline QString wakeUpWrong() { return QStringLiteral("叫醒时间输入错误，请重新输入！"); }
inline QString noDepositMode(const QString &room) { return QStringLiteral("房间 %1 不是押金方式，不能收押金").arg(room); }
inline QString payingRoomWrong() { return QStringLiteral("费用计入的房间必须是另一间已入住、且自行付费的客房"); }
inline QString storeFailed() { return QStringLiteral("客房数据保存失败"); }
inline QString inCall(const QString &room)
{
    return QStringLiteral("房间 %1 正在通话，最后一张话单尚未到达。是否继续退房？").arg(room);
}
inline QString linkedStillIn(const QString &rooms)
{
    return QStringLiteral("房间 %1 的费用计入本房间，请先为其办理退房").arg(rooms);
}
inline QString billChanged() { return QStringLiteral("账单已有新的话单，请核对后再结账"); }
inline QString settleFailed() { return QStringLiteral("结账失败"); }
inline QString moveTargetWrong() { return QStringLiteral("只能换到另一间空房"); }
inline QString originCheckIn(const QString &room) { return QStringLiteral("入住 %1").arg(room); }
inline QString originCheckOut(const QString &room) { return QStringLiteral("退房 %1").arg(room); }
// arg(from, to) fills %1 with from and %2 with to.
inline QString originMove(const QString &from, const QString &to) { return QStringLiteral("换房 %1→%2").arg(from, to); }
} // namespace RoomTexts
