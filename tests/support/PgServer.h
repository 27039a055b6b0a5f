#pragma once

#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A PostgreSQL 15 server of the test's own, from Debian's packages (postgresql-15, whose
// programs live in /usr/lib/postgresql/15/bin, not on the PATH):
//   - init() makes a cluster with initdb in a temporary folder (given to the user postgres
//     when the test runs as root, since the server refuses to run as root), with the
//     administrator role kadmin; connections over the socket (in that folder) are trusted,
//     over TCP they need a password (scram-sha-256);
//   - start() runs the server on a free loopback port in a process group of its own, and
//     waits until it takes connections; stop() shuts it down (fast: open transactions are
//     rolled back); kill() sends SIGKILL to the server and every process of it, as a
//     crash of the server's machine would end them;
//   - the destructor stops it and removes the folder.
// fsync is off: the tests kill processes, never the machine, so what a process wrote is in
// the system's cache either way, and the tests run faster.
class PgServer
{
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    static QString binDir();
    // False, with the reason, when the server's programs are not installed.
    static bool installed(QString *why = nullptr);

    bool init(QString *error = nullptr);
    bool start(QString *error = nullptr, int timeoutMs = 60000);
    bool stop(int timeoutMs = 30000);
    void kill();
    bool isRunning() const;

    // Server settings for the next start() (name=value, as postgres -c takes them).
    void setOption(const QString &name, const QString &value);

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    QString folder() const;
    QString adminUser() const { return QStringLiteral("kadmin"); }
    QString adminPassword() const { return QStringLiteral("kadmin-pw"); }
    // A file holding the administrator's password, readable by its owner only.
    QString adminPasswordFile() const;

    // The administrator's connection to a database over the socket, one per database and
    // thread; reopened when the server was restarted.
    QSqlDatabase admin(const QString &database = QStringLiteral("postgres"));
    bool exec(const QString &database, const QString &sql, QString *error = nullptr);
    // The first column of the first row as a number (-1 on an error).
    qint64 value(const QString &database, const QString &sql);
    bool createDatabase(const QString &name, QString *error = nullptr);

    // The server's log so far (for failure messages).
    QString log() const;

private:
    bool waitReady(int timeoutMs, QString *error);
    void closeConnections();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    qint64 m_pid = 0;
    quint16 m_port = 0;
    QStringList m_options;
    QStringList m_connections;
};
