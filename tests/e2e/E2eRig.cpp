#include "E2eRig.h"

#include "app/AppCore.h"
#include "link/LinkIntervals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QUuid>

SimInProcess::SimInProcess(const vivasim::ServerOptions &options, quint64 seed)
    : m_options(options)
{
    m_options.port = 0;
    m_exchange = std::make_unique<vivasim::SimExchange>(seed);
}

SimInProcess::~SimInProcess() = default;

bool SimInProcess::start()
{
    QString error;
    m_options.port = m_port;
    m_server = std::make_unique<vivasim::SimServer>(*m_exchange, m_options, 1);
    QObject::connect(m_server.get(), &vivasim::SimServer::lineReceived,
                     [this](const QString &line) { m_received.append(line); });
    if (!m_server->start(&error)) {
        qWarning("viva-sim in process: %s", qPrintable(error));
        return false;
    }
    m_port = m_server->port();
    m_exchange->start();
    return true;
}

void SimInProcess::stop()
{
    m_server.reset();
}

void SimInProcess::setOptions(const vivasim::ServerOptions &options)
{
    m_options = options;
}

QString SimInProcess::ptyPath() const
{
    return m_server ? m_server->ptyPath() : QString();
}

QStringList SimInProcess::distinctRecords(int count)
{
    QStringList records;
    QSet<QString> seen;
    while (records.size() < count) {
        const QString r = m_exchange->generator().next();
        if (!seen.contains(r)) {
            seen.insert(r);
            records.append(r);
        }
    }
    return records;
}

ProgramFolder::ProgramFolder() = default;

void ProgramFolder::write(const QByteArray &ini)
{
    QFile f(m_dir.path() + QStringLiteral("/ComInit.INI"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(ini);
}

void ProgramFolder::useTcp(quint16 port)
{
    write("[ConnectMode]\nMode=1\n\n[TCP]\nIPADD=127.0.0.1\nPort=" + QByteArray::number(port) + "\n");
}

void ProgramFolder::useSerial(const QString &device)
{
    write("[parameter]\nComNum=0\nBaud=6\nParity=2\nDataBits=3\nStopBits=0\n\n[ConnectMode]\nMode=0\n\n"
          "[Devices]\nCOM1=" + device.toUtf8() + "\n");
}

LinkIntervals fastIntervals()
{
    LinkIntervals i;
    i.sendMs = 1;
    i.handshakeRepeatMs = 1000;
    i.watchdogMs = 3000;
    i.clockMs = 1000;
    i.resumeReportsMs = 200;
    return i;
}

std::unique_ptr<AppCore> startProgram(const ProgramFolder &folder, bool fast, bool headless)
{
    AppOptions options;
    options.home = folder.path();
    options.headless = headless;
    auto core = std::make_unique<AppCore>(options);
    if (fast)
        core->link().setIntervals(fastIntervals());
    const StartupFailure failure = core->initMain();
    if (failure != StartupFailure::None) {
        qWarning("loading failed: %s", qPrintable(core->failureDetail()));
        return nullptr;
    }
    return core;
}

DbPeek::DbPeek(const QString &file)
    : m_name(QStringLiteral("peek-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    db.open();
}

DbPeek::~DbPeek()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

qint64 DbPeek::count(const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

QStringList DbPeek::column(const QString &sql)
{
    QStringList values;
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    if (q.exec(sql)) {
        while (q.next())
            values.append(q.value(0).toString());
    }
    return values;
}

QString kelvanBinary()
{
    const QString dir = qEnvironmentVariable("KELVAN_BIN_DIR", QCoreApplication::applicationDirPath());
    return dir + QStringLiteral("/kelvan");
}
