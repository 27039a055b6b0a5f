/*
 * Reads and writes the [Backup] section through KelvanSettings, and judges a chosen backup folder.
 * The folder check resolves the chosen folder and Data/ to canonical paths, even when they do not
 * exist yet. It refuses a folder that is Data/ or lies beneath it.
 */
#include "store/BackupSettings.h"

#include "store/StoreTexts.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The canonical path of a folder that may not exist yet: the nearest existing parent's
// canonical path and the rest, so that links and ".." cannot hide where it is.
QString resolvedFolder(const QString &folder)
{
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList missing;
    // Climbs to the nearest existing ancestor and keeps the missing names in order. For example,
    // /a/link/new/sub with only /a/link existing gives path /a/link and missing [new, sub].
    while (!QFileInfo::exists(path)) {
        const QFileInfo info(path);
        const QString parent = info.path();
        // At the root the parent is the path itself, so the loop ends even when nothing along the
        // path exists.
        if (parent == path)
            break;
        missing.prepend(info.fileName());
        path = parent;
    }
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty when it cannot resolve the path; the cleaned absolute path is
    // used then.
    const QString base = canonical.isEmpty() ? path : canonical;
    return missing.isEmpty() ? base : QDir::cleanPath(base + QLatin1Char('/') + missing.join(QLatin1Char('/')));
}

bool isInside(const QString &path, const QString &folder)
{
    // The added '/' keeps a sibling such as Data2 from matching Data.
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

QString BackupSettings::defaultFolder(const ProgramPaths &paths)
{
    return paths.home() + QStringLiteral("/backup");
}

BackupSettings BackupSettings::read(const KelvanSettings &settings, const ProgramPaths &paths)
{
    BackupSettings b;
    const QString s = section();
    b.folder = settings.text(s, QStringLiteral("Folder")).trimmed();
    if (b.folder.isEmpty())
        b.folder = defaultFolder(paths);
    b.intervalHours = settings.integer(s, QStringLiteral("IntervalHours"), DefaultIntervalHours, 1, MaxIntervalHours);
    b.keep = settings.integer(s, QStringLiteral("Keep"), DefaultKeep, 1, MaxKeep);
    // Only ArchiveMonths may be 0, which turns the archive off; the other two start at 1.
    b.archiveMonths = settings.integer(s, QStringLiteral("ArchiveMonths"), 0, 0, MaxArchiveMonths);
    return b;
}

bool BackupSettings::save(KelvanSettings &settings, QString *error) const
{
    return settings.save(section(),
                         {{QStringLiteral("Folder"), folder},
                          {QStringLiteral("IntervalHours"), intervalHours},
                          {QStringLiteral("Keep"), keep},
                          {QStringLiteral("ArchiveMonths"), archiveMonths}},
                         error);
}

QString backupFolderProblem(const ProgramPaths &paths, const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return StoreTexts::noBackupFolder();
    const QString target = resolvedFolder(folder);
    // Both sides go through the same resolution, so a link to Data/ or a path with ".." is still
    // caught.
    if (isInside(target, resolvedFolder(paths.dataDir())))
        return StoreTexts::backupFolderInData(paths.dataDir());
    return QString();
}
