/*
 * Connects the system-parameter model to the message router and to the operator's actions.
 * Incoming 0x12 and 0x16 messages are decoded into the model, and 0x38 and 0x39 answers become an
 * information box. Each action passes allowed() first, most also pass linkUp(), and then the
 * action sends through the command sink. With no sink, nothing is sent and the link counts as
 * down.
 */
#include "params/system/SystemFamily.h"

#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "operators/Operators.h"
#include "link/LinkTypes.h"
#include "params/ParamEdit.h"
#include "params/ParamRights.h"
#include "params/system/SysParaEdit.h"

SystemFamily::SystemFamily(QObject *parent)
    : QObject(parent)
{
}

void SystemFamily::registerHandlers(MessageRouter &router)
{
    // The sub-code of a 0x12 message is taken as the parameter number.
    router.setDecoder(0x12, [this](int subCode, const QString &text) { return m_model.DecodeSysParaField(subCode, text); });
    router.setDecoder(0x16, [this](int subCode, const QString &text) { return m_model.DecodeSysParaBlock(subCode, text); });
    router.setHandler(0x38, [](int subCode, const QString &) { showMaintenanceAnswer(0x38, subCode); });
    router.setHandler(0x39, [](int subCode, const QString &) { showMaintenanceAnswer(0x39, subCode); });
}

bool SystemFamily::allowed() const
{
    if (HasRight(ParamRights::System))
        return true;
    ShowNoRight();
    return false;
}

bool SystemFamily::linkUp() const
{
    return m_sink && m_sink->isLinkUp();
}

void SystemFamily::send(const QString &command)
{
    if (m_sink)
        m_sink->sendCommand(command);
}

void SystemFamily::editGridRow(int gridRow)
{
    if (!allowed())
        return;
    // Grid rows outside 1-50 end the edit here.
    const int row = SysParaLayout::tableRowOfGridRow(gridRow);
    if (row < 0)
        return;
    // The stored value, not a "待收" mark, is what the edit starts from.
    const QString name = m_model.name(row);
    const QString value = m_model.value(row);
    const ExtensionDirectory *extensions = m_model.extensionDirectory();
    // The lambda captures gridRow, name, value and extensions by reference, so runEdit must use it
    // before editGridRow returns.
    runEdit(SysParaEdit::requestFor(gridRow, name, value),
            [&](const QString &input) { return SysParaEdit::outcomeFor(gridRow, name, value, input, extensions); }, m_sink);
}

void SystemFamily::readExchangeClock()
{
    if (!allowed() || !linkUp())
        return;
    send(SysParaCodec::readDateCommand());
    send(SysParaCodec::readTimeCommand());
}

void SystemFamily::setExchangeDate(const QDate &date)
{
    if (!allowed() || !linkUp() || !date.isValid())
        return;
    // Only a yes sends the command; a no ends the action silently.
    if (AskYesNo(QStringLiteral("是否确认更改交换机日期？"), AppInfo::title()))
        send(SysParaCodec::dateCommand(date));
}

void SystemFamily::setExchangeTime(const QTime &time)
{
    if (!allowed() || !linkUp() || !time.isValid())
        return;
    if (AskYesNo(QStringLiteral("是否确认更改交换机时间？"), AppInfo::title()))
        send(SysParaCodec::timeCommand(time));
}

void SystemFamily::setExchangeClockFromPc(const QDateTime &pcNow)
{
    if (!allowed() || !linkUp() || !pcNow.isValid())
        return;
    if (AskYesNo(QStringLiteral("确认用计算机的日期时间校准交换机吗？"), AppInfo::title())) {
        // The date and the time both come from the one pcNow, so the two commands describe the
        // same instant.
        send(SysParaCodec::dateCommand(pcNow.date()));
        send(SysParaCodec::timeCommand(pcNow.time()));
    }
}

void SystemFamily::runMaintenance(SysParaCodec::Maintenance kind)
{
    if (!allowed() || !linkUp())
        return;
    const SysParaCodec::MaintenanceInfo info = SysParaCodec::maintenanceInfo(kind);
    if (AskYesNo(info.question, AppInfo::title(), info.critical ? Prompter::Icon::Critical : Prompter::Icon::Question))
        send(info.command);
}

void SystemFamily::readAllParameters()
{
    if (!allowed() || !linkUp())
        return;
    // The marks are set before the read goes out. Each stored answer then clears its row's mark
    // through DecodeSysParaField.
    m_model.markReadRequested();
    send(SysParaCodec::readAllCommand());
}

void SystemFamily::showMaintenanceAnswer(int code, int subCode)
{
    // An empty answer text shows nothing.
    const QString text = SysParaCodec::maintenanceAnswer(code, subCode);
    // Shown without waiting: the lines behind this answer (call records among them) are
    // handled while the box stands.
    if (!text.isEmpty())
        ShowMessageNoWait(text, AppInfo::title(), Prompter::Icon::Information);
}
