#pragma once

#include "core/Prompter.h"

#include <QMessageBox>
#include <QPointer>

// The Prompter of the windowed program: message boxes and the input dialog. inform() shows
// one box that does not block (not modal): a later notice replaces its text while it stands.
class WidgetPrompter : public Prompter
{
public:
    ~WidgetPrompter() override;

    bool message(const QString &text, const QString &caption, Icon icon, Buttons buttons,
                 bool defaultNo = false) override;
    bool input(const QString &caption, const QString &prompt, const QString &note, QString &value,
               bool password) override;
    void inform(const QString &text, const QString &caption, Icon icon) override;

    // The box of inform() while it stands, else nullptr.
    QMessageBox *informBox() const { return m_informBox; }

private:
    QPointer<QMessageBox> m_informBox;
};
