/*
 * Parses and runs the two central-store commands. parse turns the command line into a
 * CentralCommand, and run carries out setup or adopt with the [Central] settings read from
 * Kelvan.ini. Setup connects as the named administrator role and has CentralSchema build the
 * tables and grant the sites' role. Adopt opens Bill.db locally under a fixed connection name,
 * upgrades it, connects as the site's role, checks the central schema version and hands both
 * connections to CentralAdopt::adopt. run returns a CentralExit code, with stdout lines in out and
 * the stderr text in message.
 */
#include "central/CentralCommand.h"

#include "billing/BillSchema.h"
#include "central/CentralAdopt.h"
#include "central/CentralConnection.h"
#include "central/CentralSchema.h"
#include "central/CentralSettings.h"
#include "core/Database.h"
#include "core/KelvanSettings.h"
#include "core/ProgramPaths.h"

#include <QFileInfo>

namespace {

// Fills out from the text after '=' or from the next argument. In the second case it advances i
// past the value it used, so the caller's loop skips it. An empty value is an error either way:
// "--home=" and a final "--home" with nothing after it both fail.
QString takeValue(const QStringList &args, int &i, const QString &arg, bool inlineValue, const QString &value,
                  QString *out)
{
    if (inlineValue) {
        *out = value;
    } else {
        if (i + 1 >= args.size())
            return QStringLiteral("参数 %1 缺少取值").arg(arg);
        *out = args.at(++i);
    }
    if (out->isEmpty())
        return QStringLiteral("参数 %1 缺少取值").arg(arg);
    return QString();
}

} // namespace

// Only detects whether either action flag is present. The full check, including conflicting or
// unknown arguments, is left to parse.
bool CentralCommand::requested(const QStringList &arguments)
{
    return arguments.contains(QStringLiteral("--central-setup"))
           || arguments.contains(QStringLiteral("--central-adopt-site"));
}

QString CentralCommand::usage()
{
    return QStringLiteral(
        "  --central-setup --admin-user NAME --admin-password-file FILE\n"
        "               make the tables of the group's central PostgreSQL named by\n"
        "               [Central] of Kelvan.ini, and grant its User (the sites' role)\n"
        "               SELECT, INSERT and UPDATE on them; FILE holds the password of the\n"
        "               administrator's role NAME and must be readable by its owner only\n"
        "  --central-adopt-site\n"
        "               this PC takes over the [Central] Site from the PC that held it\n"
        "               (with the program stopped)\n");
}

QString CentralCommand::parse(const QStringList &arguments, CentralCommand *command)
{
    CentralCommand c;
    bool setup = false;
    bool adopt = false;
    for (int i = 0; i < arguments.size(); ++i) {
        QString arg = arguments.at(i);
        QString value;
        bool inlineValue = false;
        // Splits "--name=value" into name and value. eq > 2 needs at least one character after the
        // dashes, so "--=x" stays whole and ends as an unknown argument. For example,
        // "--home=/srv/k" gives arg "--home" and value "/srv/k".
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (arg.startsWith(QLatin1String("--")) && eq > 2) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            inlineValue = true;
        }
        QString error;
        if (arg == QLatin1String("--home")) {
            error = takeValue(arguments, i, arg, inlineValue, value, &c.home);
        } else if (arg == QLatin1String("--central-setup") && !inlineValue) {
            setup = true;
        } else if (arg == QLatin1String("--central-adopt-site") && !inlineValue) {
            adopt = true;
        } else if (arg == QLatin1String("--admin-user")) {
            error = takeValue(arguments, i, arg, inlineValue, value, &c.adminUser);
        } else if (arg == QLatin1String("--admin-password-file")) {
            error = takeValue(arguments, i, arg, inlineValue, value, &c.adminPasswordFile);
        } else {
            return QStringLiteral("未知的参数：%1").arg(arguments.at(i));
        }
        if (!error.isEmpty())
            return error;
    }
    // Exactly one action must be chosen: giving neither and giving both are refused alike.
    if (setup == adopt)
        return QStringLiteral("只能选择 --central-setup 或 --central-adopt-site 之一");
    if (setup) {
        c.action = Action::Setup;
        if (c.adminUser.isEmpty())
            return QStringLiteral("缺少 --admin-user NAME");
        if (c.adminPasswordFile.isEmpty())
            return QStringLiteral("缺少 --admin-password-file FILE");
    } else {
        c.action = Action::Adopt;
        // Adopt runs as the site's own role, so any administrator option is an error rather than
        // being ignored.
        if (!c.adminUser.isEmpty() || !c.adminPasswordFile.isEmpty())
            return QStringLiteral("--central-adopt-site 不需要管理员角色");
    }
    *command = c;
    // command is written only when every check has passed; on any error it keeps its previous
    // contents.
    return QString();
}

int CentralCommand::run(const ProgramPaths &paths, QStringList *out, QString *message) const
{
    // An unconfigured [Central] stops both actions before any connection is tried.
    const KelvanSettings ini(paths.kelvanIni());
    const CentralSettings settings = CentralSettings::read(ini);
    if (!settings.configured) {
        *message = QStringLiteral("%1 没有 [Central] 设置").arg(paths.kelvanIni());
        return CentralExit::NotConfigured;
    }

    if (action == Action::Setup) {
        CentralConnection admin;
        QString error;
        if (!admin.openAs(settings, adminUser, adminPasswordFile, &error)) {
            *message = QStringLiteral("无法连接集中数据库：%1").arg(error);
            return CentralExit::Failed;
        }
        // The sites' password makes the role when it is missing; without a readable
        // file an existing role is still granted its rights.
        QString sitePassword;
        // A site password file that cannot be read leaves sitePassword empty, and setup goes ahead
        // with it instead of failing. The local copy is overwritten with zeros as soon as setup
        // has used it.
        if (!settings.passwordFile.isEmpty() && !readPasswordFile(settings.passwordFile, &sitePassword).isEmpty())
            sitePassword.clear();
        error = CentralSchema::setup(admin.db(), settings.user, sitePassword);
        sitePassword.fill(QLatin1Char('\0'));
        if (!error.isEmpty()) {
            *message = QStringLiteral("集中数据库无法建立：%1").arg(error);
            return CentralExit::Failed;
        }
        out->append(QStringLiteral("集中数据库 %1 已建立（结构版本 %2）；站点登录角色 %3 可读取、添加和修改 sites 与 bill")
                        .arg(settings.database)
                        .arg(CentralSchema::Version)
                        .arg(settings.user));
        return CentralExit::Ok;
    }

    // Adopt: Bill.db as the program would open it (restored from the template when this
    // PC has none yet, brought up to date).
    if (!QFileInfo::exists(paths.billDb()) && !CopyFromTemplate(paths.templateFile(QStringLiteral("Bill.db")),
                                                                paths.dataDir())) {
        *message = QStringLiteral("找不到话单数据库：%1").arg(paths.billDb());
        return CentralExit::Failed;
    }
    const QString name = QStringLiteral("CentralAdopt");
    // The fixed connection name must be closed at the end whatever happens, so every later failure
    // sets rc instead of returning early.
    QString error;
    if (!Db::open(name, paths.billDb(), true, QStringLiteral("Bill"), &error)) {
        *message = QStringLiteral("话单数据库无法打开：%1").arg(error);
        return CentralExit::Failed;
    }
    int rc = CentralExit::Ok;
    {
        QSqlDatabase bill = QSqlDatabase::database(name, false);
        CentralConnection pg;
        // The local database is upgraded before any central connection is made, so a local failure
        // never reaches the server. A non-empty text from checkVersion stops the command, with
        // that text as the message, before adopt runs.
        if (!upgradeBillDb(bill, &error)) {
            *message = QStringLiteral("话单数据库无法升级：%1").arg(error);
            rc = CentralExit::Failed;
        } else if (!pg.open(settings, &error)) {
            *message = QStringLiteral("无法连接集中数据库：%1").arg(error);
            rc = CentralExit::Failed;
        } else if (const QString schema = CentralSchema::checkVersion(pg.db()); !schema.isEmpty()) {
            *message = schema;
            rc = CentralExit::Failed;
        } else {
            const CentralAdopt::Result r = CentralAdopt::adopt(bill, pg.db(), settings.site);
            if (!r.error.isEmpty()) {
                *message = QStringLiteral("无法接管站点 %1：%2").arg(settings.site, r.error);
                rc = CentralExit::Failed;
            } else {
                // tookOver adds its note only when the site was held by another installation.
                // renumbered and nextId are reported exactly as adopt returned them.
                out->append(QStringLiteral("站点 %1 已由本机接管%2；%3 条本机话单换了新流水号，下一条话单的流水号为 %4")
                                .arg(settings.site)
                                .arg(r.tookOver ? QStringLiteral("（原属另一台电脑）") : QString())
                                .arg(r.renumbered)
                                .arg(r.nextId));
            }
        }
    }
    Db::close(name);
    return rc;
}
