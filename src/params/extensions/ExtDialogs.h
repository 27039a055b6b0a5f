#pragma once

#include "params/extensions/ExtEdit.h"

#include <optional>

class CallLimitEditor;
class GroupCallEditor;

// The dialogs of the extension editing as logic sees them, like Prompter: the windows
// install one built on TFormEditAttr, TfrmUextCall, TfrmUSelectACaller, TfrmUlimitCall and
// TfrmUgroupCaller and the deposit dialog TFormEditCre; tests install a scripted one. Until one is installed every dialog is
// cancelled at once (--headless has nobody to ask).
class ExtDialogs
{
public:
    virtual ~ExtDialogs() = default;

    // "分机属性": the value of the button pressed, 0-5; nullopt for "取消操作".
    virtual std::optional<int> askAttribute() = 0;
    // "请输入设置方式": opens on start; nullopt when closed without "确认".
    virtual std::optional<ExtEdit::HotLineChoice> askHotLine(const ExtEdit::HotLineChoice &start) = 0;
    // "选择模式": opens on start; nullopt for "取消".
    virtual std::optional<ExtEdit::ForwardChoice> askForward(const ExtEdit::ForwardChoice &start) = 0;
    // "押金设置" (TFormEditCre), opened with the balance: what was typed and chosen;
    // nullopt for "取消 ESC".
    virtual std::optional<DepositEntry> askDeposit(const QString &balance) = 0;
    // "通话限时", modal: the editor shows the eight slots, sends the operator's changes and
    // tells the dialog when the exchange's answer changed them. Returns when it is closed.
    virtual void editCallLimits(CallLimitEditor &editor) = 0;
    // "群呼分机", modal, the same way for the group call of one trunk.
    virtual void editGroupCalls(GroupCallEditor &editor) = 0;

    static ExtDialogs &instance();
    // Installs d (not owned) and returns the previous one; nullptr restores the default.
    static ExtDialogs *install(ExtDialogs *d);
};
