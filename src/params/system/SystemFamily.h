#pragma once

#include "params/system/SysParaCodec.h"
#include "params/system/SysParaModel.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QTime>

class CommandSink;
class ExtensionDirectory;
class MessageRouter;

// The system-parameter family: the array and grid model, the exchange clock, the message
// handlers and the operator's actions of the page "综合参数", without any window.
//
// Every action asks the permission gate for right 61 first; a refusal shows the gate's
// message and ends it. The reads, the clock commands and the maintenance commands end
// silently while the link is down; parameter edits are handed to the link regardless.
// Questions and messages go through the Prompter.
class SystemFamily : public QObject
{
    Q_OBJECT
public:
    explicit SystemFamily(QObject *parent = nullptr);

    SysParaModel *model() { return &m_model; }
    const SysParaModel *model() const { return &m_model; }
    ExchangeClock *clock() { return m_model.clock(); }

    // Where commands go (not owned; nullptr sends nothing).
    void setCommandSink(CommandSink *sink) { m_sink = sink; }
    // Registers the handlers of messages 0x12, 0x16, 0x38 and 0x39.
    void registerHandlers(MessageRouter &router);
    void setExtensionDirectory(const ExtensionDirectory *directory) { m_model.setExtensionDirectory(directory); }

    // LoadSysPara at start-up.
    bool load() { return m_model.LoadSysPara(); }

    // Double-click or Enter on grid row 1-50: asks for the value where the row takes one
    // and sends "12*nn*value", or shows why not.
    void editGridRow(int gridRow);
    // "主机日期时间读取": "11*01*01" and "11*02*02".
    void readExchangeClock();
    // "日期校准" / "时间校准": asks, then sends the date or time command.
    void setExchangeDate(const QDate &date);
    void setExchangeTime(const QTime &time);
    // "用计算机的时间日期校准": asks, then sends the date and the time of `pcNow`.
    void setExchangeClockFromPc(const QDateTime &pcNow);
    // The five maintenance buttons: asks the button's question, then sends its command.
    void runMaintenance(SysParaCodec::Maintenance kind);
    // "参数提取": marks the cells "待收" and sends "16*FF*FF".
    void readAllParameters();

    // Message 0x38 or 0x39: the information box for the exchange's answer, shown without
    // waiting for OK (Prompter::inform).
    static void showMaintenanceAnswer(int code, int subCode);

private:
    bool allowed() const;
    bool linkUp() const;
    void send(const QString &command);

    SysParaModel m_model;
    CommandSink *m_sink = nullptr;
};
