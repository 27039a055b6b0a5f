#include "core/DataStores.h"

#include "core/Database.h"

#include <QFileInfo>

QString startupFailureText(StartupFailure failure)
{
    switch (failure) {
    case StartupFailure::None: return QString();
    case StartupFailure::F1: return QStringLiteral("系统配置文件无法恢复，将无法正常运行！");
    case StartupFailure::F2: return QStringLiteral("数据库文件损坏，无法正常运行，强制退出！");
    case StartupFailure::F3: return QStringLiteral("数据库连接不成功，无法正常运行，强制退出！");
    case StartupFailure::F4: return QStringLiteral("话单数据库文件损坏，将无法正常接收话单，强制退出！");
    case StartupFailure::F5: return QStringLiteral("话单数据库连接不成功，无法正常运行，强制退出！");
    case StartupFailure::F6: return QStringLiteral("出现异常，强制退出！");
    }
    return QString();
}

int startupFailureExitCode(StartupFailure failure)
{
    return failure == StartupFailure::None ? 0 : 10 + int(failure);
}

namespace {

// The file of the program folder, restored from the template when it is missing.
bool ensureFile(const QString &path, const QString &templateFile, const QString &folder)
{
    if (QFileInfo(path).isFile())
        return true;
    return CopyFromTemplate(templateFile, folder);
}

} // namespace

StartupFailure openDataStores(const ProgramPaths &paths, QString *detail)
{
    const QString comInit = QStringLiteral("ComInit.INI");
    if (!ensureFile(paths.comInit(), paths.templateFile(comInit), paths.home())) {
        if (detail)
            *detail = QStringLiteral("cannot restore %1 from %2").arg(comInit, paths.templateDir());
        return StartupFailure::F1;
    }

    if (!ensureFile(paths.switchDb(), paths.templateFile(QStringLiteral("Switch.db")), paths.dataDir())) {
        if (detail)
            *detail = QStringLiteral("cannot restore Switch.db from %1").arg(paths.templateDir());
        return StartupFailure::F2;
    }
    if (!Db::open(QLatin1String(Db::SwitchConnection), paths.switchDb(), false, QStringLiteral("SysPara"), detail))
        return StartupFailure::F3;

    if (!ensureFile(paths.billDb(), paths.templateFile(QStringLiteral("Bill.db")), paths.dataDir())) {
        if (detail)
            *detail = QStringLiteral("cannot restore Bill.db from %1").arg(paths.templateDir());
        return StartupFailure::F4;
    }
    if (!Db::open(QLatin1String(Db::BillConnection), paths.billDb(), true, QStringLiteral("Bill"), detail))
        return StartupFailure::F5;

    return StartupFailure::None;
}

void closeDataStores()
{
    Db::close(QLatin1String(Db::SwitchConnection));
    Db::close(QLatin1String(Db::BillConnection));
}
