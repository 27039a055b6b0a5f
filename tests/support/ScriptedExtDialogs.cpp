/*
 * Answers each extension dialog from its own queue, always taking the front entry, and first logs
 * the dialog's name in opened so a test can check order and count. The constructor installs this
 * object and keeps what install returned; the destructor puts that back, so nested instances
 * unwind in reverse order.
 */
#include "ScriptedExtDialogs.h"

ScriptedExtDialogs::ScriptedExtDialogs()
    : m_previous(ExtDialogs::install(this))
{
}

ScriptedExtDialogs::~ScriptedExtDialogs()
{
    ExtDialogs::install(m_previous);
}

std::optional<int> ScriptedExtDialogs::askAttribute()
{
    opened << QStringLiteral("attribute");
    // An empty queue and a scripted nullopt both give nullopt, the cancelled dialog.
    return m_attributes.isEmpty() ? std::nullopt : m_attributes.takeFirst();
}

std::optional<ExtEdit::HotLineChoice> ScriptedExtDialogs::askHotLine(const ExtEdit::HotLineChoice &start)
{
    opened << QStringLiteral("hotline");
    // The starting choice is kept even when no answer is scripted, so a test can check what the
    // dialog was opened on.
    hotLineStarts << start;
    return m_hotLines.isEmpty() ? std::nullopt : m_hotLines.takeFirst();
}

std::optional<ExtEdit::ForwardChoice> ScriptedExtDialogs::askForward(const ExtEdit::ForwardChoice &start)
{
    opened << QStringLiteral("forward");
    forwardStarts << start;
    return m_forwards.isEmpty() ? std::nullopt : m_forwards.takeFirst();
}

std::optional<DepositEntry> ScriptedExtDialogs::askDeposit(const QString &balance)
{
    opened << QStringLiteral("deposit");
    depositStarts << balance;
    return m_deposits.isEmpty() ? std::nullopt : m_deposits.takeFirst();
}

void ScriptedExtDialogs::editCallLimits(CallLimitEditor &editor)
{
    opened << QStringLiteral("calllimits");
    // Without a scripted step the editor is left exactly as it came in.
    if (!m_callLimits.isEmpty())
        m_callLimits.takeFirst()(editor);
}

void ScriptedExtDialogs::editGroupCalls(GroupCallEditor &editor)
{
    opened << QStringLiteral("groupcalls");
    if (!m_groupCalls.isEmpty())
        m_groupCalls.takeFirst()(editor);
}
