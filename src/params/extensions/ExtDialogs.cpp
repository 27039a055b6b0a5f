/*
 * Holds the process-wide ExtDialogs. instance returns the installed one or, when none is
 * installed, a fallback whose every question returns nullopt and whose editors return at once.
 * install swaps the pointer and returns the previous one, so a caller can restore it.
 */
#include "params/extensions/ExtDialogs.h"

namespace {

// Without windows there is nobody to ask: every dialog is cancelled.
class CancellingExtDialogs : public ExtDialogs
{
public:
    std::optional<int> askAttribute() override { return std::nullopt; }
    std::optional<ExtEdit::HotLineChoice> askHotLine(const ExtEdit::HotLineChoice &) override { return std::nullopt; }
    std::optional<ExtEdit::ForwardChoice> askForward(const ExtEdit::ForwardChoice &) override { return std::nullopt; }
    std::optional<DepositEntry> askDeposit(const QString &) override { return std::nullopt; }
    void editCallLimits(CallLimitEditor &) override {}
    void editGroupCalls(GroupCallEditor &) override {}
};

CancellingExtDialogs g_cancelling;
ExtDialogs *g_dialogs = nullptr;

} // namespace

ExtDialogs &ExtDialogs::instance()
{
    return g_dialogs ? *g_dialogs : g_cancelling;
}

ExtDialogs *ExtDialogs::install(ExtDialogs *d)
{
    ExtDialogs *previous = g_dialogs;
    g_dialogs = d;
    return previous;
}
