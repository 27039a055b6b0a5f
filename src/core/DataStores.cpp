#include "core/DataStores.h"

#include "core/Database.h"

#include <QSqlDatabase>

#include <QFile>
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
    case StartupFailure::F7: return QStringLiteral("程序文件夹和数据文件夹都不能写入，无法确保只运行一个程序，强制退出！");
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

// A database restored from its template is readable by its owner only: it will hold
// password hashes and guests' call data. (SQLite gives its -wal and -shm files the same
// mode.)
bool ensureDatabase(const QString &path, const QString &templateFile, const QString &folder)
{
    if (QFileInfo(path).isFile())
        return true;
    if (!CopyFromTemplate(templateFile, folder))
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

// The start-up checks of an open database: it must take a write (an acknowledged call
// record or an operator's change must not be lost to a file that cannot be written), and a
// small one also has its pages checked.
bool checkDatabase(const char *connection, bool pages, QString *detail)
{
    const QSqlDatabase db = QSqlDatabase::database(QLatin1String(connection), false);
    QString why;
    if (!Db::checkWritable(db, &why) || (pages && !Db::quickCheck(db, &why))) {
        if (detail)
            *detail = QStringLiteral("%1: %2").arg(QFileInfo(db.databaseName()).fileName(), why);
        return false;
    }
    return true;
}

} // namespace

StartupFailure openDataStores(const ProgramPaths &paths, QString *detail)
{
    ProgramPaths::setCurrent(paths);
    const QString comInit = QStringLiteral("ComInit.INI");
    if (!ensureFile(paths.comInit(), paths.templateFile(comInit), paths.home())) {
        if (detail)
            *detail = QStringLiteral("cannot restore %1 from %2").arg(comInit, paths.templateDir());
        return StartupFailure::F1;
    }

    if (!ensureDatabase(paths.switchDb(), paths.templateFile(QStringLiteral("Switch.db")), paths.dataDir())) {
        if (detail)
            *detail = QStringLiteral("cannot restore Switch.db from %1").arg(paths.templateDir());
        return StartupFailure::F2;
    }
    if (!Db::open(QLatin1String(Db::SwitchConnection), paths.switchDb(), false, QStringLiteral("SysPara"), detail)
        || !checkDatabase(Db::SwitchConnection, true, detail))
        return StartupFailure::F3;

    if (!ensureDatabase(paths.billDb(), paths.templateFile(QStringLiteral("Bill.db")), paths.dataDir())) {
        if (detail)
            *detail = QStringLiteral("cannot restore Bill.db from %1").arg(paths.templateDir());
        return StartupFailure::F4;
    }
    // Bill.db may hold years of records: its pages are not read through at every start.
    if (!Db::open(QLatin1String(Db::BillConnection), paths.billDb(), true, QStringLiteral("Bill"), detail)
        || !checkDatabase(Db::BillConnection, false, detail))
        return StartupFailure::F5;

    return StartupFailure::None;
}

void closeDataStores()
{
    Db::close(QLatin1String(Db::SwitchConnection));
    Db::close(QLatin1String(Db::BillConnection));
}
