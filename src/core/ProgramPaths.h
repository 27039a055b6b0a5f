#pragma once

#include <QString>

// Where the program's files live.
//
// The program folder holds ComInit.INI, Data/ (Switch.db, Bill.db), group/, report/ and
// DSP.txt. It is the executable's folder unless --home DIR or KELVAN_HOME names another.
// The template folder empty/ with the spare ComInit.INI, Switch.db and Bill.db is found
// beside the executable, or in the installed share folder, or where KELVAN_TEMPLATE_DIR
// points.
class ProgramPaths
{
public:
    // home: the --home argument, empty when not given.
    static ProgramPaths resolve(const QString &home = QString());
    static ProgramPaths at(const QString &home, const QString &templateDir);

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

private:
    QString m_home;
    QString m_templateDir;
};

// Restores one file: copies source into targetFolder (created when missing) without
// asking. False when the source does not exist or the copy fails.
bool CopyFromTemplate(const QString &source, const QString &targetFolder);
