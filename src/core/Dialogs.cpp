/*
 * Thin wrappers that fix the buttons, icon and caption of Prompter::instance() calls. All but
 * ShowMessageNoWait go through message() or input(); ShowMessageNoWait uses inform().
 */
#include "core/Dialogs.h"

#include "core/AppInfo.h"

void ShowText(const QString &text)
{
    // The answer of message() is dropped here: with only an OK button there is nothing to choose.
    Prompter::instance().message(text, AppInfo::title(), Prompter::Icon::None, Prompter::Buttons::Ok);
}

bool AskOkCancel(const QString &text)
{
    return Prompter::instance().message(text, AppInfo::title(), Prompter::Icon::Question,
                                        Prompter::Buttons::OkCancel);
}

bool AskYesNo(const QString &text, const QString &caption, Prompter::Icon icon)
{
    return Prompter::instance().message(text, caption, icon, Prompter::Buttons::YesNo);
}

void ShowMessage(const QString &text, const QString &caption, Prompter::Icon icon)
{
    Prompter::instance().message(text, caption, icon, Prompter::Buttons::Ok);
}

void ShowMessageNoWait(const QString &text, const QString &caption, Prompter::Icon icon)
{
    Prompter::instance().inform(text, caption, icon);
}

bool InputText(const QString &caption, const QString &prompt, const QString &note, QString &value)
{
    // The last argument false shows the text as typed; InputPassword passes true to mask it.
    return Prompter::instance().input(caption, prompt, note, value, false);
}

bool InputPassword(const QString &caption, const QString &prompt, const QString &note, QString &value)
{
    return Prompter::instance().input(caption, prompt, note, value, true);
}
