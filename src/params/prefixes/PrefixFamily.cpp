/*
 * Ties the prefix lists to the link and the operator. Received 0x51, 0x52 and 0x54 messages go to
 * PrefixLists' decoders. Each action checks right 65 through allowed(), gets its outcome from
 * PrefixEdit or PrefixCodec, shows any refusal and passes its commands to the sink. With no sink,
 * commands are dropped. A read first empties the local class and sends only when that succeeds.
 */
#include "params/prefixes/PrefixFamily.h"

#include "core/AppInfo.h"
#include "core/Dialogs.h"
#include "operators/Operators.h"
#include "link/LinkTypes.h"
#include "params/ParamRights.h"
#include "params/prefixes/PrefixEdit.h"

PrefixFamily::PrefixFamily(QObject *parent)
    : QObject(parent)
{
}

void PrefixFamily::registerHandlers(MessageRouter &router)
{
    // Each handler captures this and calls into m_lists, so the family must outlive the router's
    // use of these decoders.
    router.setDecoder(0x51, [this](int subCode, const QString &text) { return m_lists.DecodeHeadList(subCode, text); });
    router.setDecoder(0x52, [this](int subCode, const QString &text) { return m_lists.DecodeHeadAdd(subCode, text); });
    router.setDecoder(0x54, [this](int subCode, const QString &text) { return m_lists.DecodeHeadDelete(subCode, text); });
}

bool PrefixFamily::allowed() const
{
    if (HasRight(ParamRights::Prefixes))
        return true;
    // A refusal shows the gate's own message before false ends the action.
    ShowNoRight();
    return false;
}

bool PrefixFamily::linkUp() const
{
    return m_sink && m_sink->isLinkUp();
}

void PrefixFamily::send(const QString &command)
{
    if (m_sink)
        m_sink->sendCommand(command);
}

namespace {

void show(const EditOutcome &outcome)
{
    // A refusal without its own caption falls back to the application title.
    if (outcome.refuses())
        ShowMessage(outcome.message, outcome.caption.isEmpty() ? AppInfo::title() : outcome.caption, outcome.icon);
}

} // namespace

bool PrefixFamily::addNumber(int cls, const QString &typed, int selectedLine)
{
    if (!allowed())
        return false;
    const EditOutcome outcome = PrefixEdit::addOutcome(cls, typed, selectedLine, m_lists);
    show(outcome);
    // A refusal or nothing carries no commands, so this loop sends only for a real edit.
    for (const QString &command : outcome.commands)
        send(command);
    return outcome.sends();
}

void PrefixFamily::deleteLine(int cls, int line)
{
    if (!allowed())
        return;
    const EditOutcome outcome = PrefixEdit::deleteOutcome(cls, line, m_lists);
    show(outcome);
    for (const QString &command : outcome.commands)
        send(command);
}

std::optional<QString> PrefixFamily::numberForEdit(int cls, int line) const
{
    // Only class 6 position lines load the edit box; list classes and class 7 give nullopt.
    if (cls != PrefixCodec::AbbreviatedClass || PrefixLists::positionOfLine(cls, line) < 0)
        return std::nullopt;
    return m_lists.numberOfLine(cls, line);
}

void PrefixFamily::clearClass(int cls)
{
    // Rights come first, so the gate's message appears even when the link is down.
    if (!allowed() || !linkUp() || !PrefixCodec::isValidClass(cls))
        return;
    if (AskYesNo(QStringLiteral("确认要清除当前字头吗？"), AppInfo::title()))
        send(PrefixCodec::clearClassCommand(cls));
}

void PrefixFamily::clearAll()
{
    if (!allowed() || !linkUp())
        return;
    if (AskYesNo(QStringLiteral("确认要清除全部字头吗？"), AppInfo::title()))
        send(PrefixCodec::clearAllCommand());
}

void PrefixFamily::rereadClass(int cls)
{
    if (!PrefixCodec::isValidClass(cls))
        return;
    reread(cls, PrefixCodec::readClassCommand(cls));
}

void PrefixFamily::rereadAll()
{
    // AllClasses makes ClearHeadClass empty every class before the full read is sent.
    reread(PrefixCodec::AllClasses, PrefixCodec::readAllCommand());
}

void PrefixFamily::reread(int cls, const QString &command)
{
    if (!allowed() || !linkUp())
        return;
    // The answer rebuilds the class from empty. Were the old numbers kept (the tables
    // refused to let them go), numbers the exchange no longer holds would stay, so
    // nothing is asked for.
    if (!m_lists.ClearHeadClass(cls)) {
        // The operator is told and no read command goes out, so the exchange's answer cannot mix
        // with numbers that were left behind.
        ShowMessage(QStringLiteral("本地字头清除失败，未能提取字头。"), AppInfo::title(), Prompter::Icon::Warning);
        return;
    }
    send(command);
}
