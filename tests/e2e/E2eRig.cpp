/*
 * Helpers for end-to-end tests: a simulated exchange served inside the test process, a temporary
 * program folder whose ComInit.INI picks a TCP or serial link, a starter that builds an AppCore on
 * that folder, read-only peeks into a database file, and a comparison of the exchange's extension
 * values with what InsideExt holds. The SimExchange lives as long as its SimInProcess, while stop
 * drops only the server, so a later start serves the same exchange state again. A run usually
 * starts the simulator, writes the folder for its port, calls startProgram, and then checks the
 * stored data with DbPeek, insideExt or extensionMismatches.
 */
#include "E2eRig.h"

#include "app/AppCore.h"
#include "core/Database.h"
#include "core/TextHelpers.h"
#include "link/LinkIntervals.h"
#include "params/extensions/ExtCodec.h"
#include "params/extensions/ExtensionModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QUuid>

SimInProcess::SimInProcess(const vivasim::ServerOptions &options, quint64 seed)
    : m_options(options)
{
    // The port given in options is discarded here; start always takes the port from m_port
    // instead.
    m_options.port = 0;
    m_exchange = std::make_unique<vivasim::SimExchange>(seed);
}

SimInProcess::~SimInProcess() = default;

// Each start builds a fresh server from m_options on the port kept from the previous run, so the
// program can reconnect to the same address after stop and start. Received lines keep being
// appended to m_received across restarts. The exchange is started only after the server has
// started listening.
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
    // Remembers the port the server really bound, which later starts reuse.
    m_port = m_server->port();
    m_exchange->start();
    return true;
}

void SimInProcess::stop()
{
    m_server.reset();
}

// Takes effect at the next start, where its port field is replaced by the remembered port.
void SimInProcess::setOptions(const vivasim::ServerOptions &options)
{
    m_options = options;
}

QString SimInProcess::ptyPath() const
{
    return m_server ? m_server->ptyPath() : QString();
}

// Draws records from the exchange's generator until count different ones are collected, keeping
// first-seen order. Repeats are dropped, so more than count records may be drawn. A count of zero
// or less returns an empty list at once.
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
    // Replaces the whole file, so any earlier sections are lost.
    write("[ConnectMode]\nMode=1\n\n[TCP]\nIPADD=127.0.0.1\nPort=" + QByteArray::number(port) + "\n");
}

void ProgramFolder::useSerial(const QString &device)
{
    write("[parameter]\nComNum=0\nBaud=6\nParity=2\nDataBits=3\nStopBits=0\n\n[ConnectMode]\nMode=0\n\n"
          "[Devices]\nCOM1=" + device.toUtf8() + "\n");
}

// Appends to the file, so it must follow useTcp or useSerial, which truncate it.
void ProgramFolder::relayTcp(quint16 port)
{
    QFile f(m_dir.path() + QStringLiteral("/ComInit.INI"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write("\n[TrancMode]\nMode=2\n\n[TrantTCP]\nIPADD=127.0.0.1\nPort=" + QByteArray::number(port) + "\n");
}

// Values are in milliseconds. They shorten the waits of the link so that tests finish quickly.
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

// The intervals are set before initMain so that the start already uses them. Any start-up failure
// is logged with its detail and gives nullptr.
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

// Uses its own uniquely named connection, opened read-only with a 5000 ms busy timeout, so it can
// read the file while the program writes it.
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
        // The handle is scoped so that it is released before removeDatabase drops the connection.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

// Returns -1 when the statement fails or yields no row.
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

QString insideExt(int physical, const QString &column)
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT \"%1\" FROM InsideExt WHERE CsIndex = ?").arg(column));
    q.addBindValue(physical);
    if (!q.exec() || !q.next())
        return QStringLiteral("<none>");
    return q.value(0).toString();
}

namespace {

// What InsideExt must hold after the exchange reported its value of a field, as a list of
// "column=text" (the program's own decoding of the exchange's value).
QStringList expectedColumns(vivasim::SimExchange &sim, int physical, int field, const ExtRecord &record)
{
    const QString value = sim.extensions().value(physical, field);
    QStringList out;
    // Field 14 is compared as the raw value, without going through ExtCodec.
    if (field == 14) { // the whole call-limit text
        out.append(QStringLiteral("CsCallLimit=") + value);
        return out;
    }
    const auto decoded = ExtCodec::decode(field, Num::hex4(physical) + value, record, false);
    if (!decoded)
        return out;
    for (const ExtCodec::Change &c : decoded->changes) {
        const bool deposit = c.column == Ext::Fore || c.column == Ext::IniFore;
        // The deposit columns are skipped, except Fore for field 45.
        if (deposit && !(field == 45 && c.column == Ext::Fore))
            continue; // the cumulative deposit is the PC's own figure
        out.append(Ext::columnName(c.column) + QLatin1Char('=') + c.table);
    }
    return out;
}

QStringList storedColumns(int physical, const QStringList &expected)
{
    QStringList out;
    for (const QString &e : expected) {
        const QString column = e.section(QLatin1Char('='), 0, 0);
        out.append(column + QLatin1Char('=') + insideExt(physical, column));
    }
    return out;
}

} // namespace

// Checks the first count extensions against every reported field, or only against the listed
// fields when that list is not empty. Each mismatch, or field that decodes to nothing, adds
// "physical/field: stored != expected".
QStringList extensionMismatches(vivasim::SimExchange &sim, const ExtensionModel &model, int count, const QList<int> &fields)
{
    QStringList out;
    for (int p = 0; p < count; ++p) {
        for (int f = 0; f < vivasim::ExtensionFamily::FieldCount; ++f) {
            if (!vivasim::ExtensionFamily::isReported(f) || (!fields.isEmpty() && !fields.contains(f)))
                continue;
            const QStringList expected = expectedColumns(sim, p, f, model.record(p));
            const QStringList stored = storedColumns(p, expected);
            if (expected.isEmpty() || stored != expected)
                out.append(QStringLiteral("%1/%2: %3 != %4").arg(p).arg(f).arg(stored.join(','), expected.join(',')));
        }
    }
    return out;
}
