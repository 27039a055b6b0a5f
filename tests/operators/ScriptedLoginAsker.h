#pragma once

#include "operators/LoginAsker.h"

#include <QList>
#include <QString>

#include <optional>

// A login dialog for tests: answers from a script, records what it was shown.
// Installs itself on construction and restores the previous asker when destroyed.
class ScriptedLoginAsker : public LoginAsker
{
public:
    struct Shown
    {
        QList<LoginChoice> choices;
        int preselected = -1;
        bool canChangePassword = false;
    };

    ScriptedLoginAsker() { m_previous = LoginAsker::install(this); }
    ~ScriptedLoginAsker() override { LoginAsker::install(m_previous); }

    // The next dialog chooses the entry of `slot` and types password.
    void choose(int slot, const QString &password) { m_script.append(std::pair{slot, password}); }
    // The next dialog is cancelled. Without a script every dialog is cancelled.
    void cancel() { m_script.append(std::nullopt); }

    const QList<Shown> &shown() const { return m_shown; }
    int unused() const { return int(m_script.size()); }

    bool ask(const QList<LoginChoice> &choices, int preselected, bool canChangePassword, int &chosen,
             QString &password) override
    {
        m_shown.append({choices, preselected, canChangePassword});
        if (m_script.isEmpty())
            return false;
        const auto step = m_script.takeFirst();
        if (!step)
            return false;
        chosen = -1;
        for (int i = 0; i < choices.size(); ++i) {
            if (choices.at(i).slot == step->first)
                chosen = i;
        }
        password = step->second;
        return true;
    }

private:
    LoginAsker *m_previous = nullptr;
    QList<Shown> m_shown;
    QList<std::optional<std::pair<int, QString>>> m_script;
};
