#pragma once

#include <QString>

// The one way logic asks the user something or tells him something.
// The windows install a Prompter built on message boxes; --headless installs one that
// writes to stderr; tests install a scripted one. Logic never opens a box itself.
class Prompter
{
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    enum class Buttons { Ok, OkCancel, YesNo };

    virtual ~Prompter() = default;

    // Shows text in a box with the given caption, icon and buttons. Returns true for
    // OK or Yes, false for Cancel or No. With defaultNo the negative button is preselected.
    virtual bool message(const QString &text, const QString &caption, Icon icon, Buttons buttons,
                         bool defaultNo = false) = 0;

    // The input dialog: caption, prompt above the edit field, note below it. On OK the
    // value becomes the typed text (not trimmed) and the result is true; on Cancel the
    // value is left as it was. With password the typed text is shown as "*".
    virtual bool input(const QString &caption, const QString &prompt, const QString &note,
                       QString &value, bool password) = 0;

    // Shows text with an OK button without waiting for it: the call returns at once. For
    // what the exchange reports, whose handling must never wait for somebody at the desk
    // (the link dispatches no further line until a handler returns). A notice that comes
    // while an earlier one is still shown replaces its text and caption, so a flood of them
    // leaves one box with the latest text. The default hands it to message(), which suits
    // prompters that never wait (stderr, scripted).
    virtual void inform(const QString &text, const QString &caption, Icon icon);

    // The prompter in use. Until one is installed, a StderrPrompter answers.
    static Prompter &instance();
    // Installs p (not owned) and returns the previous one; nullptr restores the default.
    static Prompter *install(Prompter *p);
};

// Writes every message to stderr, one line each, and answers every question with
// "No"/"Cancel". Used by --headless and as the default before the windows exist.
class StderrPrompter : public Prompter
{
public:
    bool message(const QString &text, const QString &caption, Icon icon, Buttons buttons,
                 bool defaultNo = false) override;
    bool input(const QString &caption, const QString &prompt, const QString &note, QString &value,
               bool password) override;
};
