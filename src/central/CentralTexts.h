/*
 * Holds the operator-facing Chinese texts for central storage as inline functions returning
 * QStrings. Values are filled in through QString::arg placeholders.
 */
#pragma once

#include <QString>

// The texts the central store shows the operator.
namespace CentralTexts {

// The five status-bar texts share one prefix, and CentralStatus::text() picks among them by kind.
inline QString ok() { return QStringLiteral("集中存储：正常"); }
inline QString behind(qint64 n) { return QStringLiteral("集中存储：落后 %1 条").arg(n); }
inline QString unreachable(const QString &reason) { return QStringLiteral("集中存储：无法连接 (%1)").arg(reason); }
inline QString connecting() { return QStringLiteral("集中存储：正在连接"); }
inline QString off() { return QStringLiteral("集中存储：未启用"); }

// Used by shipOnce() when another installation owns the site row.
inline QString siteTaken() { return QStringLiteral("站点名已被另一台电脑使用"); }
inline QString noSchema()
{
    return QStringLiteral("集中数据库尚未建立，请先运行 kelvan --central-setup");
}
// Fills %1 with the version found and %2 with the version needed, in that order.
inline QString oldSchema(int found, int needed)
{
    return QStringLiteral("集中数据库结构版本 %1 过旧，需要 %2，请运行 kelvan --central-setup").arg(found).arg(needed);
}
// shipOnce() returns this as a failure when the local change log or its identities are missing.
inline QString noLocalLog() { return QStringLiteral("本地话单库尚未准备好"); }

inline QString missingSetting(const QString &key) { return QStringLiteral("设置不完整：缺少 %1").arg(key); }
// The two-argument arg() fills %1 and %2 in one pass, so a % in the key is not substituted again.
inline QString badSetting(const QString &key, const QString &value)
{
    return QStringLiteral("设置 %1 的值无效：%2").arg(key, value);
}
inline QString needsRootCert(const QString &mode)
{
    return QStringLiteral("SslMode=%1 需要 SslRootCert（根证书文件）").arg(mode);
}
inline QString noRootCert(const QString &file) { return QStringLiteral("找不到根证书文件：%1").arg(file); }

inline QString noPasswordFile(const QString &file) { return QStringLiteral("无法读取密码文件：%1").arg(file); }
// Asks the operator to make the password file readable and writable by its owner only.
inline QString passwordFileOpen(const QString &file)
{
    return QStringLiteral("密码文件 %1 只能由其所有者读写（请执行 chmod 600）").arg(file);
}
inline QString passwordFileNotFile(const QString &file)
{
    return QStringLiteral("密码文件 %1 不是普通文件").arg(file);
}
inline QString passwordFileEmpty(const QString &file) { return QStringLiteral("密码文件 %1 是空的").arg(file); }

// The page.
inline QString pageTitle() { return QStringLiteral("集中存储"); }
inline QString saved() { return QStringLiteral("集中存储设置已保存"); }
inline QString saveFailed(const QString &why) { return QStringLiteral("集中存储设置无法保存：%1").arg(why); }
// A confirmation question, warning that changes not yet shipped will no longer be sent.
inline QString askSwitchOff()
{
    return QStringLiteral("停用集中存储后，尚未送出的变更将不再送出。是否停用？");
}
inline QString switchedOff() { return QStringLiteral("集中存储已停用"); }

} // namespace CentralTexts
