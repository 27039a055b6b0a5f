/*
 * Decides which folder the program works on and where its templates lie. The choice rests on an
 * explicit folder, two environment variables, and whether the executable sits in an installed
 * layout. setCurrent fixes one result for the process under a mutex; until then, current() works
 * the paths out again on each call. Helpers find a file regardless of letter case and copy a
 * template into a folder.
 */
#include "core/ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <optional>

namespace {

QString cleanFolder(const QString &path)
{
    // A relative folder is taken from the working folder, then "." and ".." are removed as text.
    return QDir::cleanPath(QDir(path).absolutePath());
}

QString besideTemplates(const QString &executableDir)
{
    return executableDir + QStringLiteral("/empty");
}

QString installedTemplates(const QString &executableDir)
{
    return executableDir + QStringLiteral("/../share/kelvan/empty");
}

// Held whenever currentFolder is read or set.
QMutex currentLock;
std::optional<ProgramPaths> currentFolder;

} // namespace

void ProgramPaths::setCurrent(const ProgramPaths &paths)
{
    QMutexLocker lock(&currentLock);
    currentFolder = paths;
}

ProgramPaths ProgramPaths::current()
{
    {
        QMutexLocker lock(&currentLock);
        if (currentFolder)
            return *currentFolder;
    }
    return resolve();
}

// Installed means no template folder beside the executable but one under ../share; a folder beside
// the executable wins when both exist.
bool ProgramPaths::installedLayout(const QString &executableDir)
{
    return !QFileInfo(besideTemplates(executableDir)).isDir() && QFileInfo(installedTemplates(executableDir)).isDir();
}

QString ProgramPaths::userProgramFolder(const QString &userDataDir)
{
    return userDataDir + QStringLiteral("/Kelvan");
}

ProgramPaths ProgramPaths::resolve(const QString &home)
{
    Inputs in;
    in.home = home;
    in.envHome = qEnvironmentVariable("KELVAN_HOME");
    in.envTemplateDir = qEnvironmentVariable("KELVAN_TEMPLATE_DIR");
    in.executableDir = QCoreApplication::applicationDirPath();
    in.userDataDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return resolve(in);
}

ProgramPaths ProgramPaths::resolve(const Inputs &in)
{
    // The folder is the given home if any, then KELVAN_HOME, then the user data folder when
    // installed or the executable's folder otherwise. Templates come from KELVAN_TEMPLATE_DIR, or
    // else follow the layout.
    const bool installed = installedLayout(in.executableDir);
    QString folder = in.home;
    if (folder.isEmpty())
        folder = in.envHome;
    if (folder.isEmpty())
        folder = installed ? userProgramFolder(in.userDataDir) : in.executableDir;

    QString templates = in.envTemplateDir;
    if (templates.isEmpty())
        templates = installed ? installedTemplates(in.executableDir) : besideTemplates(in.executableDir);
    return at(folder, templates);
}

ProgramPaths ProgramPaths::at(const QString &home, const QString &templateDir)
{
    ProgramPaths p;
    p.m_home = cleanFolder(home);
    p.m_templateDir = cleanFolder(templateDir);
    return p;
}

QString ProgramPaths::findNoCase(const QString &folder, const QString &name)
{
    const QString exact = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder + QLatin1Char('/') + entry;
    }
    // When nothing matches, the exact path is returned so the caller can create the file under the
    // name it asked for.
    return exact;
}

bool CopyFromTemplate(const QString &source, const QString &targetFolder)
{
    const QFileInfo src(source);
    if (!src.isFile())
        return false;
    if (!QDir().mkpath(targetFolder))
        return false;
    const QString target = targetFolder + QLatin1Char('/') + src.fileName();
    // QFile::copy does not overwrite, so an older copy is removed first.
    QFile::remove(target);
    if (!QFile::copy(source, target))
        return false;
    // A copied template must be writable even when the installed one is not.
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    return true;
}
