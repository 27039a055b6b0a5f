#pragma once

#include "params/extensions/ExtDialogs.h"

// The extension dialogs of the windowed program: each question of ExtDialogs opens its
// window modally (TFormEditAttr, TfrmUextCall, TfrmUSelectACaller, TfrmUlimitCall,
// TfrmUgroupCaller, TFormEditCre) over the active window.
class ExtEditDialog : public ExtDialogs
{
public:
    std::optional<int> askAttribute() override;
    std::optional<ExtEdit::HotLineChoice> askHotLine(const ExtEdit::HotLineChoice &start) override;
    std::optional<ExtEdit::ForwardChoice> askForward(const ExtEdit::ForwardChoice &start) override;
    std::optional<DepositEntry> askDeposit(const QString &balance) override;
    void editCallLimits(CallLimitEditor &editor) override;
    void editGroupCalls(GroupCallEditor &editor) override;

    // Makes the extension editing use these windows (called once by the windowed program).
    static void install();
};
