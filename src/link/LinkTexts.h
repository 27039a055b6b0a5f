#pragma once

#include <QString>

// The link status texts shown in the status-bar panel Panel4. n is the serial port number
// counted from 1; address is the configured TCP address of the exchange.
namespace LinkTexts {
inline QString notConnected() { return QStringLiteral("未连接交换机"); }
inline QString openingPort(int n) { return QStringLiteral("正在初始化串口(com%1)").arg(n); }
inline QString handshaking(int n) { return QStringLiteral("正在进行握手通信(com%1)").arg(n); }
inline QString connectedSerial(int n) { return QStringLiteral("交换机已连接   串口号COM%1").arg(n); }
inline QString connectedTcp(const QString &address) { return QStringLiteral("网络连接  ") + address; }
inline QString lostSerial(int n) { return QStringLiteral("未连接交换机(com%1)").arg(n); }
inline QString lostTcp(const QString &address) { return QStringLiteral("网络断开  ") + address; }
} // namespace LinkTexts
