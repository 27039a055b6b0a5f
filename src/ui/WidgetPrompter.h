#pragma once

#include "core/Prompter.h"

// The Prompter of the windowed program: message boxes and the input dialog.
class WidgetPrompter : public Prompter
{
public:
    bool message(const QString &text, const QString &caption, Icon icon, Buttons buttons,
                 bool defaultNo = false) override;
    bool input(const QString &caption, const QString &prompt, const QString &note, QString &value,
               bool password) override;
};
