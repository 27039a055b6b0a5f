#pragma once

#include "core/Prompter.h"

#include <QString>

// The shared message and input helpers. All of them go through Prompter::instance().

// Message box with the program's title as caption and an OK button.
void ShowText(const QString &text);
// The same box with OK and Cancel; true for OK.
bool AskOkCancel(const QString &text);
// A Yes/No question; true for Yes.
bool AskYesNo(const QString &text, const QString &caption, Prompter::Icon icon = Prompter::Icon::Question);
// A box with an OK button, a caption and an icon of the caller's choice.
void ShowMessage(const QString &text, const QString &caption, Prompter::Icon icon = Prompter::Icon::None);
// The same box without waiting for OK (Prompter::inform): for handlers of what the
// exchange sends, which must return at once.
void ShowMessageNoWait(const QString &text, const QString &caption, Prompter::Icon icon = Prompter::Icon::None);
// The input dialog; value in/out; true on OK.
bool InputText(const QString &caption, const QString &prompt, const QString &note, QString &value);
// The input dialog with the typed text shown as "*".
bool InputPassword(const QString &caption, const QString &prompt, const QString &note, QString &value);
