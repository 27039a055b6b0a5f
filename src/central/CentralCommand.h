#pragma once

#include <QString>
#include <QStringList>

class ProgramPaths;

// The command-line work on the central store, with the host settings of the program
// folder's [Central] (Kelvan.ini):
//
//   kelvan [--home DIR] --central-setup --admin-user NAME --admin-password-file FILE
//       makes the central tables once (the group's IT, with a role that may create them),
//       and grants the sites' login role ([Central] User) SELECT, INSERT and UPDATE on
//       them; a role that does not exist yet is made with the password of [Central]
//       PasswordFile. Running it again changes nothing that is there.
//   kelvan [--home DIR] --central-adopt-site
//       this installation takes over [Central] Site from the PC that held it (see
//       CentralAdopt); the program must not be running on the folder.
//
// Neither opens windows or the link.
struct CentralCommand
{
    enum class Action { Setup, Adopt };

    Action action = Action::Setup;
    QString home;
    QString adminUser;
    QString adminPasswordFile;

    static bool requested(const QStringList &arguments);
    // Returns the error message, empty when the command line is good.
    static QString parse(const QStringList &arguments, CentralCommand *command);
    static QString usage();

    // Runs it. out receives the lines for stdout, message the text for stderr when the
    // result is not Ok.
    int run(const ProgramPaths &paths, QStringList *out, QString *message) const;
};

namespace CentralExit {
inline constexpr int Ok = 0;
inline constexpr int BadArguments = 2;
inline constexpr int NotConfigured = 3;
inline constexpr int Failed = 4;
inline constexpr int Running = 5;
} // namespace CentralExit
