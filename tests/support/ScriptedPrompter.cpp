/*
 * Records every message and input dialog as a Shown entry, then answers from the front of the
 * answer or input queue. Installing on construction and restoring the previous prompter on
 * destruction work as in ScriptedExtDialogs.
 */
#include "ScriptedPrompter.h"

ScriptedPrompter::ScriptedPrompter()
{
    m_previous = Prompter::install(this);
}

ScriptedPrompter::~ScriptedPrompter()
{
    Prompter::install(m_previous);
}

QStringList ScriptedPrompter::texts() const
{
    QStringList list;
    for (const Shown &s : m_shown)
        list.append(s.text);
    return list;
}

bool ScriptedPrompter::message(const QString &text, const QString &caption, Icon icon, Buttons buttons, bool defaultNo)
{
    // The input-only fields are left empty for a message.
    m_shown.append({text, caption, icon, buttons, false, QString(), false, QString(), defaultNo});
    // A plain OK message has nothing to decide: it returns true and leaves the scripted answers
    // for the next question.
    if (buttons == Buttons::Ok)
        return true;
    return m_answers.isEmpty() ? false : m_answers.takeFirst();
}

bool ScriptedPrompter::input(const QString &caption, const QString &prompt, const QString &note, QString &value,
                             bool password)
{
    // value is recorded as the initial text before any scripted text can overwrite it.
    m_shown.append({prompt, caption, Icon::None, Buttons::OkCancel, true, note, password, value});
    if (m_inputs.isEmpty())
        return false;
    const std::optional<QString> typed = m_inputs.takeFirst();
    if (!typed)
        return false;
    // Only a scripted text replaces value; a cancelled input leaves the caller's text as it was.
    value = *typed;
    return true;
}
