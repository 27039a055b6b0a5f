#pragma once

#include "core/Prompter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A Prompter for tests: records everything shown and answers from a script.
// Installs itself on construction and restores the previous prompter when destroyed.
class ScriptedPrompter : public Prompter
{
public:
    struct Shown
    {
        QString text;    // message text, or the prompt of an input
        QString caption;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        bool isInput = false;
        QString note;
        bool password = false;
        QString initial; // an input: the text the dialog started with
        bool defaultNo = false; // a question: the negative button was preselected
    };

    ScriptedPrompter();
    ~ScriptedPrompter() override;

    // Answers for the next questions (OK/Cancel, Yes/No), in order. Without a scripted
    // answer a question gets false.
    void answer(bool yes) { m_answers.append(yes); }
    // Text for the next input dialog; cancelInput() makes the next one be cancelled.
    // Without a scripted input, an input dialog is cancelled.
    void type(const QString &text) { m_inputs.append(text); }
    void cancelInput() { m_inputs.append(std::nullopt); }

    const QList<Shown> &shown() const { return m_shown; }
    // The texts of everything shown, in order.
    QStringList texts() const;
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    void clear() { m_shown.clear(); }
    // Scripted answers and inputs that nobody asked for.
    int unusedAnswers() const { return int(m_answers.size() + m_inputs.size()); }

    bool message(const QString &text, const QString &caption, Icon icon, Buttons buttons,
                 bool defaultNo = false) override;
    bool input(const QString &caption, const QString &prompt, const QString &note, QString &value,
               bool password) override;

private:
    Prompter *m_previous = nullptr;
    QList<Shown> m_shown;
    QList<bool> m_answers;
    QList<std::optional<QString>> m_inputs;
};
