#include "core/ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace {

QString cleanFolder(const QString &path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

QString findTemplateDir()
{
    const QString fromEnv = qEnvironmentVariable("KELVAN_TEMPLATE_DIR");
    if (!fromEnv.isEmpty())
        return cleanFolder(fromEnv);
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QString beside = exeDir + QStringLiteral("/empty");
    if (QFileInfo(beside).isDir())
        return cleanFolder(beside);
    const QString installed = exeDir + QStringLiteral("/../share/kelvan/empty");
    if (QFileInfo(installed).isDir())
        return cleanFolder(installed);
    return cleanFolder(beside);
}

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

ProgramPaths ProgramPaths::resolve(const QString &home)
{
    QString folder = home;
    if (folder.isEmpty())
        folder = qEnvironmentVariable("KELVAN_HOME");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    return at(folder, findTemplateDir());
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
    QFile::remove(target);
    if (!QFile::copy(source, target))
        return false;
    // A copied template must be writable even when the installed one is not.
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    return true;
}
