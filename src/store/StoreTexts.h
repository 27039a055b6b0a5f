/*
 * Holds the operator-facing texts for backups, restore, archiving, compaction and the disk watch
 * as inline functions that fill numbers, times and reasons into fixed strings, plus the right
 * number of the backup page.
 */
#pragma once

#include <QDateTime>
#include <QString>

// The texts of backups, restore, the archive and the watch on the data's disk, as the
// operator sees them (status bar, notice list, the "数据备份" page, message boxes).
namespace StoreTexts {

inline QString pageTitle() { return QStringLiteral("数据备份"); }

inline QString lastBackup(const QDateTime &when)
{
    // The time is shown to the minute, in the fixed yyyy-MM-dd HH:mm form.
    return QStringLiteral("上次备份 ") + when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}
inline QString noBackupYet() { return QStringLiteral("尚无备份"); }
inline QString backupFailed(const QString &reason) { return QStringLiteral("数据备份失败：") + reason; }
inline QString backupOverdue(qint64 hours)
{
    return QStringLiteral("已有%1小时没有成功的数据备份").arg(hours);
}
inline QString backupRunning() { return QStringLiteral("正在备份…"); }
inline QString backupDone(const QString &files) { return QStringLiteral("备份完成：") + files; }
inline QString noBackupFolder() { return QStringLiteral("没有设置备份文件夹"); }
inline QString backupFolderInData(const QString &data)
{
    return QStringLiteral("备份文件夹不能位于数据文件夹 %1 之内").arg(data);
}
inline QString settingsSaved() { return QStringLiteral("设置已保存"); }
inline QString settingsNotSaved(const QString &why) { return QStringLiteral("设置无法保存：") + why; }

inline QString walTooLarge() { return QStringLiteral("话单库日志文件过大，可能有其他程序正在读取"); }
inline QString diskLow(qint64 freeMb, double days)
{
    // A negative days value means no daily rate is known, so only the free megabytes are shown.
    if (days < 0)
        return QStringLiteral("数据盘剩余空间不足：剩余%1 MB").arg(freeMb);
    // Days are shown with one decimal.
    return QStringLiteral("数据盘剩余空间不足：剩余%1 MB，约够%2天的话单").arg(freeMb).arg(days, 0, 'f', 1);
}

inline QString archiveFailed(const QString &reason) { return QStringLiteral("话单归档失败：") + reason; }
inline QString archiveDone(qint64 records, qint64 freeMb)
{
    return QStringLiteral("话单归档完成：%1条话单移入归档，压缩话单库可释放约%2 MB").arg(records).arg(freeMb);
}
inline QString archiveRunning() { return QStringLiteral("正在归档…"); }
inline QString vacuumAsk(qint64 freeMb)
{
    return QStringLiteral("压缩话单库可释放约%1 MB。压缩期间暂停接收话单（交换机保留未确认的话单，之后重发）。是否现在压缩？")
        .arg(freeMb);
}
inline QString vacuumDone(qint64 freedMb) { return QStringLiteral("话单库压缩完毕，释放%1 MB").arg(freedMb); }
inline QString vacuumFailed(const QString &reason) { return QStringLiteral("话单库压缩失败：") + reason; }
inline QString vacuumNoRoom(qint64 needMb)
{
    return QStringLiteral("数据盘空间不足，压缩话单库至少需要%1 MB").arg(needMb);
}
inline QString freeable(qint64 mb) { return QStringLiteral("可释放约%1 MB").arg(mb); }

} // namespace StoreTexts

// The right of the page and of its changes.
namespace StoreRights {
// The right number checked for the page and for changes made on it.
inline constexpr int Backup = 92; // 数据备份, under 90 系统设置
} // namespace StoreRights
