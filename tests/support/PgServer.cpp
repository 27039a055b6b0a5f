/*
 * Runs a temporary PostgreSQL server for tests. init() checks the binaries, makes a temporary
 * folder and runs initdb into it. start() launches postgres on a free local port with its socket
 * in that folder. admin() hands out reusable Qt connections as the admin user. The call order is
 * init(), then start(), then admin(), exec(), value() or createDatabase(). stop() or kill() end
 * the server, and the destructor tries both. Each connection admin() opens is listed in
 * m_connections, so closeConnections() can remove it before a stop, kill or restart. When the
 * tests run as root, the folder and the init password file are given to the postgres user, and
 * every child process switches to that user in a session of its own.
 */
#include "PgServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QThread>

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The user that runs the server when the tests run as root.
bool postgresUser(uid_t *uid, gid_t *gid)
{
    // The lookup returns false when the system has no account named postgres.
    const passwd *pw = ::getpwnam("postgres");
    if (!pw)
        return false;
    *uid = pw->pw_uid;
    *gid = pw->pw_gid;
    return true;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Only the owner may read or write the password files.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return f.write(content) == content.size();
}

// Port 0 lets the system pick a free port, which is released when s goes out of scope. start()
// retries on a new port in case it is taken before postgres binds it.
quint16 freePort()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        return 0;
    return s.serverPort();
}

// Runs the process as postgres (when root) in a process group of its own.
void dropPrivileges(QProcess &p)
{
    uid_t uid = 0;
    gid_t gid = 0;
    const bool asPostgres = ::geteuid() == 0 && postgresUser(&uid, &gid);
    // The modifier runs in the child before exec. setsid makes the child lead a new process group
    // whose id is its own pid, which lets kill() signal every server process through -pid. If
    // switching user fails, the child exits with 126 and never runs the program.
    p.setChildProcessModifier([asPostgres, uid, gid] {
        ::setsid();
        if (asPostgres) {
            ::setgroups(0, nullptr);
            if (::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(126);
        }
    });
}

} // namespace

PgServer::PgServer() = default;

PgServer::~PgServer()
{
    // A fast shutdown gets 20 seconds, and the server is killed only if that does not finish.
    if (isRunning() && !stop(20000))
        kill();
    closeConnections();
}

QString PgServer::binDir()
{
    // KELVAN_PG_BINDIR, when set, replaces the default folder of the server programs.
    const QByteArray env = qgetenv("KELVAN_PG_BINDIR");
    return env.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : QString::fromLocal8Bit(env);
}

bool PgServer::installed(QString *why)
{
    // Both initdb and postgres must be executable under binDir(). Otherwise why names the first
    // one missing.
    for (const char *program : {"initdb", "postgres"}) {
        if (!QFileInfo(binDir() + QLatin1Char('/') + QLatin1String(program)).isExecutable()) {
            if (why)
                *why = QStringLiteral("%1/%2 is missing: the package postgresql-15 is installed by scripts/setup-test")
                           .arg(binDir(), QLatin1String(program));
            return false;
        }
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        if (why)
            *why = QStringLiteral("Qt's PostgreSQL driver is missing: libqt6sql6-psql is installed by scripts/setup");
        return false;
    }
    return true;
}

QString PgServer::folder() const
{
    return m_dir ? m_dir->path() : QString();
}

QString PgServer::adminPasswordFile() const
{
    // The file sits beside the folder rather than inside it: the folder path with "-admin.pw"
    // appended, for example "/tmp/kelvan-pg-abc123-admin.pw".
    return folder() + QStringLiteral("-admin.pw");
}

QString PgServer::log() const
{
    QFile f(folder() + QStringLiteral("/server.log"));
    // Only the last 4000 bytes of the log are returned, so error texts built from it stay short.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().right(4000)) : QString();
}

void PgServer::setOption(const QString &name, const QString &value)
{
    // Options are appended after start()'s fixed arguments as "-c name=value" pairs, so they take
    // effect only when set before start().
    m_options.append(QStringLiteral("-c"));
    m_options.append(name + QLatin1Char('=') + value);
}

bool PgServer::init(QString *error)
{
    QString why;
    if (!installed(&why)) {
        if (error)
            *error = why;
        return false;
    }
    // QTemporaryDir replaces XXXXXX with random characters, so parallel servers get separate
    // folders.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kelvan-pg-XXXXXX"));
    if (!m_dir->isValid()) {
        if (error)
            *error = QStringLiteral("no temporary folder");
        return false;
    }
    uid_t uid = 0;
    gid_t gid = 0;
    const bool root = ::geteuid() == 0;
    if (root) {
        if (!postgresUser(&uid, &gid)) {
            if (error)
                *error = QStringLiteral("running as root, but there is no user postgres to run the server");
            return false;
        }
        // The folder is given to postgres so that initdb, running as that user, can create the
        // data folder in it.
        if (::chown(QFile::encodeName(folder()).constData(), uid, gid) != 0) {
            if (error)
                *error = QStringLiteral("cannot give %1 to postgres").arg(folder());
            return false;
        }
    }
    // initdb reads the password from a file that the server's user can read.
    const QString initPw = folder() + QStringLiteral("/init.pw");
    // The same password goes into two files: init.pw inside the folder for initdb, and the admin
    // file outside it that tests read.
    if (!writeFile(initPw, adminPassword().toUtf8() + '\n') || !writeFile(adminPasswordFile(), adminPassword().toUtf8() + '\n')
        || (root && ::chown(QFile::encodeName(initPw).constData(), uid, gid) != 0)) {
        if (error)
            *error = QStringLiteral("cannot write the password files");
        return false;
    }
    QProcess initdb;
    dropPrivileges(initdb);
    initdb.setProcessChannelMode(QProcess::MergedChannels);
    // Socket connections need no password (trust), which waitReady() and admin() rely on since
    // they set none. TCP connections need scram-sha-256.
    initdb.start(binDir() + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), folder() + QStringLiteral("/data"), QStringLiteral("-U"), adminUser(),
                  QStringLiteral("--pwfile=") + initPw, QStringLiteral("--auth-local=trust"),
                  QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("--no-sync"), QStringLiteral("-E"),
                  QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")});
    const bool done = initdb.waitForFinished(180000);
    // The init password file is removed whether or not initdb succeeded.
    QFile::remove(initPw);
    if (!done || initdb.exitStatus() != QProcess::NormalExit || initdb.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("initdb failed: %1").arg(QString::fromLocal8Bit(initdb.readAll()));
        return false;
    }
    return true;
}

bool PgServer::start(QString *error, int timeoutMs)
{
    if (isRunning())
        return true;
    closeConnections();
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The first attempt reuses the port of an earlier start, if there was one. Each retry
        // picks a new port.
        if (m_port == 0 || attempt > 0)
            m_port = freePort();
        m_process = std::make_unique<QProcess>();
        dropPrivileges(*m_process);
        // Both output streams append to server.log, which log() reads back.
        m_process->setStandardOutputFile(folder() + QStringLiteral("/server.log"), QIODevice::Append);
        m_process->setStandardErrorFile(folder() + QStringLiteral("/server.log"), QIODevice::Append);
        // -k puts the Unix socket in folder(), the same path admin() and waitReady() pass as host
        // name, so connections go over the socket.
        QStringList args{QStringLiteral("-D"), folder() + QStringLiteral("/data"), QStringLiteral("-p"),
                         QString::number(m_port), QStringLiteral("-k"), folder(), QStringLiteral("-c"),
                         QStringLiteral("listen_addresses=127.0.0.1"), QStringLiteral("-c"), QStringLiteral("fsync=off"),
                         QStringLiteral("-c"), QStringLiteral("max_connections=50")};
        args += m_options;
        m_process->start(binDir() + QStringLiteral("/postgres"), args);
        if (!m_process->waitForStarted(10000)) {
            if (error)
                *error = m_process->errorString();
            return false;
        }
        // The pid is kept for the signals sent in stop() and kill().
        m_pid = m_process->processId();
        QString why;
        if (waitReady(timeoutMs, &why))
            return true;
        // The port may have been taken meanwhile: once more on another one.
        if (error)
            *error = why + QStringLiteral("\n") + log();
        // The failed server and its process group are gone before the next attempt starts.
        kill();
    }
    return false;
}

bool PgServer::waitReady(int timeoutMs, QString *error)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        // The wait gives up at once if the server process has ended.
        if (!m_process || m_process->state() == QProcess::NotRunning) {
            *error = QStringLiteral("the server ended");
            return false;
        }
        const QString name = QStringLiteral("pg-ready-%1").arg(quintptr(this));
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            // A host name that is a folder path makes the driver connect through the socket in
            // that folder.
            db.setHostName(folder());
            db.setPort(m_port);
            db.setDatabaseName(QStringLiteral("postgres"));
            db.setUserName(adminUser());
            ok = db.open();
            db.close();
        }
        // removeDatabase runs after the block has released its handle, so no QSqlDatabase still
        // refers to the name.
        QSqlDatabase::removeDatabase(name);
        if (ok)
            return true;
        QThread::msleep(100);
    }
    *error = QStringLiteral("the server did not take connections within %1 ms").arg(timeoutMs);
    return false;
}

bool PgServer::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

bool PgServer::stop(int timeoutMs)
{
    closeConnections();
    if (!isRunning())
        return true;
    ::kill(pid_t(m_pid), SIGINT); // fast shutdown
    if (!m_process->waitForFinished(timeoutMs))
        return false;
    // On a timeout the process object is kept, so isRunning() stays true and the destructor falls
    // back to kill().
    m_process.reset();
    return true;
}

void PgServer::kill()
{
    closeConnections();
    if (!m_process)
        return;
    if (m_pid > 0)
        ::kill(-pid_t(m_pid), SIGKILL);
    m_process->waitForFinished(10000);
    // The server's other processes go with their group; wait until none is left, since a
    // new server will not start while one of them still holds the old shared memory.
    QElapsedTimer t;
    t.start();
    // Signal 0 only tests whether any process of the group still exists. The loop polls every 20
    // ms for up to 10 seconds.
    while (m_pid > 0 && ::kill(-pid_t(m_pid), 0) == 0 && t.elapsed() < 10000)
        QThread::msleep(20);
    m_process.reset();
}

QSqlDatabase PgServer::admin(const QString &database)
{
    // The name combines server, database and thread, so each thread gets its own connection to
    // each database. Qt connections may be used only in the thread that made them.
    const QString name = QStringLiteral("pg-admin-%1-%2-%3")
                             .arg(quintptr(this))
                             .arg(database)
                             .arg(quintptr(QThread::currentThreadId()));
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        // A cached connection is reused if it still answers SELECT 1. Otherwise it is reopened
        // once and returned.
        if (db.isOpen() && QSqlQuery(db).exec(QStringLiteral("SELECT 1")))
            return db;
        db.close();
        db.open();
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(folder());
    db.setPort(m_port);
    db.setDatabaseName(database);
    db.setUserName(adminUser());
    db.open();
    // Notices below warning level are suppressed on this connection.
    QSqlQuery(db).exec(QStringLiteral("SET client_min_messages = warning"));
    // The name is recorded so closeConnections() removes the connection before the server stops.
    m_connections.append(name);
    return db;
}

void PgServer::closeConnections()
{
    for (const QString &name : std::as_const(m_connections)) {
        {
            // The handle lives in its own block so that it is released before removeDatabase.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    m_connections.clear();
}

bool PgServer::exec(const QString &database, const QString &sql, QString *error)
{
    QSqlQuery q(admin(database));
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

qint64 PgServer::value(const QString &database, const QString &sql)
{
    QSqlQuery q(admin(database));
    // -1 is returned when the query fails or returns no row.
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

bool PgServer::createDatabase(const QString &name, QString *error)
{
    // Names come from the tests themselves (letters and digits).
    return exec(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1").arg(name), error);
}
