#pragma once

#include "params/extensions/ExtDialogs.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// The extension dialogs for tests, as ScriptedPrompter is for messages: answers each dialog
// from a script, in order, and records what each was opened on. A dialog without a scripted
// answer is cancelled. The call-limit and group-call dialogs run a scripted step against
// their editor (double-clicks, "全设", …) as the operator would while they are open.
// Installs itself on construction and restores the previous dialogs when destroyed.
class ScriptedExtDialogs : public ExtDialogs
{
public:
    ScriptedExtDialogs();
    ~ScriptedExtDialogs() override;

    void chooseAttribute(std::optional<int> value) { m_attributes.append(value); }
    void chooseHotLine(std::optional<ExtEdit::HotLineChoice> choice) { m_hotLines.append(choice); }
    void chooseForward(std::optional<ExtEdit::ForwardChoice> choice) { m_forwards.append(choice); }
    void chooseDeposit(std::optional<DepositEntry> entry) { m_deposits.append(entry); }
    void onCallLimits(std::function<void(CallLimitEditor &)> step) { m_callLimits.append(std::move(step)); }
    void onGroupCalls(std::function<void(GroupCallEditor &)> step) { m_groupCalls.append(std::move(step)); }

    // The dialogs opened, in order: "attribute", "hotline", "forward", "deposit", "calllimits",
    // "groupcalls".
    QStringList opened;
    QList<ExtEdit::HotLineChoice> hotLineStarts;
    QList<ExtEdit::ForwardChoice> forwardStarts;
    QStringList depositStarts;
    // Scripted answers nobody asked for.
    int unused() const
    {
        return int(m_attributes.size() + m_hotLines.size() + m_forwards.size() + m_deposits.size() + m_callLimits.size()
                   + m_groupCalls.size());
    }

    std::optional<int> askAttribute() override;
    std::optional<ExtEdit::HotLineChoice> askHotLine(const ExtEdit::HotLineChoice &start) override;
    std::optional<ExtEdit::ForwardChoice> askForward(const ExtEdit::ForwardChoice &start) override;
    std::optional<DepositEntry> askDeposit(const QString &balance) override;
    void editCallLimits(CallLimitEditor &editor) override;
    void editGroupCalls(GroupCallEditor &editor) override;

private:
    ExtDialogs *m_previous = nullptr;
    QList<std::optional<int>> m_attributes;
    QList<std::optional<ExtEdit::HotLineChoice>> m_hotLines;
    QList<std::optional<ExtEdit::ForwardChoice>> m_forwards;
    QList<std::optional<DepositEntry>> m_deposits;
    QList<std::function<void(CallLimitEditor &)>> m_callLimits;
    QList<std::function<void(GroupCallEditor &)>> m_groupCalls;
};
