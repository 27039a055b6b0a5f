#pragma once

#include <QList>
#include <QString>

// One entry of the login dialog's two lists (names and work numbers, same order).
struct LoginChoice
{
    int slot = -1;
    QString name;
    QString workNumber;
};

// The login dialog as logic sees it. The windows install one built on TFormEditReg;
// tests install a scripted one. Until one is installed every login is cancelled.
class LoginAsker
{
public:
    virtual ~LoginAsker() = default;

    // Shows the choices with `preselected` chosen (-1: none). canChangePassword enables the
    // password-change button. On OK, chosen is the index of the chosen entry (-1 when none)
    // and password the typed text as it stands; the result is true. Cancel gives false.
    virtual bool ask(const QList<LoginChoice> &choices, int preselected, bool canChangePassword, int &chosen,
                     QString &password) = 0;

    static LoginAsker &instance();
    // Installs a (not owned) and returns the previous one; nullptr restores the default.
    static LoginAsker *install(LoginAsker *a);
};
