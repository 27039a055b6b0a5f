#pragma once

#include <QString>

// Where the program's files live.
//
// The program folder holds ComInit.INI, Data/ (Switch.db, Bill.db), group/, report/ and
// DSP.txt. --home DIR names it, else KELVAN_HOME; without either it depends on how the
// program is laid out:
//   - in a build folder (the template folder empty/ beside the executable) it is the
//     executable's folder, as scripts/run and the tests expect;
//   - installed (no empty/ beside the executable, the templates in ../share/kelvan/empty,
//     as /usr/bin/kelvan with /usr/share/kelvan/empty) it is the user's own data folder,
//     ~/.local/share/Kelvan (XDG_DATA_HOME/Kelvan), since /usr/bin is not writable and is
//     shared by every user. The service names its folder with --home.
// The template folder is KELVAN_TEMPLATE_DIR when set, else empty/ beside the executable,
// else the installed one. Missing files of the program folder are copied from it at start.
class ProgramPaths
{
public:
    // What resolve() decides from: the command line, the environment and the executable's
    // surroundings. Taken apart so that both layouts can be tried without moving a program.
    struct Inputs
    {
        QString home;           // --home, empty when not given
        QString envHome;        // KELVAN_HOME
        QString envTemplateDir; // KELVAN_TEMPLATE_DIR
        QString executableDir;  // the folder of the running executable
        QString userDataDir;    // the user's data folder (XDG_DATA_HOME, ~/.local/share)
    };

    // home: the --home argument, empty when not given.
    static ProgramPaths resolve(const QString &home = QString());
    static ProgramPaths resolve(const Inputs &inputs);
    static ProgramPaths at(const QString &home, const QString &templateDir);

    // The installed layout: templates in ../share/kelvan/empty and none beside the executable.
    static bool installedLayout(const QString &executableDir);
    // The program folder of an installed program that is given none: userDataDir/Kelvan.
    static QString userProgramFolder(const QString &userDataDir);

    QString home() const { return m_home; }
    QString dataDir() const { return m_home + QStringLiteral("/Data"); }
    QString templateDir() const { return m_templateDir; }

    // The existing file of that name in the folder, whatever its letter case; the folder
    // plus the name when there is none.
    static QString findNoCase(const QString &folder, const QString &name);

    QString comInit() const { return findNoCase(m_home, QStringLiteral("ComInit.INI")); }
    // The program's own settings (made by the first save; not a template).
    QString kelvanIni() const { return findNoCase(m_home, QStringLiteral("Kelvan.ini")); }
    QString switchDb() const { return findNoCase(dataDir(), QStringLiteral("Switch.db")); }
    QString billDb() const { return findNoCase(dataDir(), QStringLiteral("Bill.db")); }
    QString groupDir() const { return m_home + QStringLiteral("/group"); }
    QString reportDir() const { return m_home + QStringLiteral("/report"); }
    QString dspFile() const { return findNoCase(m_home, QStringLiteral("DSP.txt")); }

    QString templateFile(const QString &name) const { return findNoCase(m_templateDir, name); }

    // The program folder this process works on: set when its databases are opened,
    // resolve() until then. Files written where a person chose (OutputTarget) never replace
    // this folder's own files.
    static void setCurrent(const ProgramPaths &paths);
    static ProgramPaths current();

private:
    QString m_home;
    QString m_templateDir;
};

// Restores one file: copies source into targetFolder (created when missing) without
// asking. False when the source does not exist or the copy fails.
bool CopyFromTemplate(const QString &source, const QString &targetFolder);
