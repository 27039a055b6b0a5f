#pragma once

#include "SimExchange.h"
#include "SimServer.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class AppCore;
struct LinkIntervals;

// The exchange stand-in running inside the test process, on a free loopback port (and a
// pseudo-terminal when asked), with every line the program sends recorded.
class SimInProcess
{
public:
    explicit SimInProcess(const vivasim::ServerOptions &options = {}, quint64 seed = 1);
    ~SimInProcess();

    // Starts listening; after stop() again on the same port, as a switched-on exchange
    // keeps its address. The exchange keeps its state (and its unacknowledged records).
    bool start();
    // Stops listening and drops the client, as if the exchange were switched off.
    void stop();
    // Faults and transports for the next start().
    void setOptions(const vivasim::ServerOptions &options);

    vivasim::SimExchange &exchange() { return *m_exchange; }
    vivasim::SimServer &server() { return *m_server; }
    quint16 port() const { return m_port; }
    QString ptyPath() const;
    // Every line received from the program, in order ("CC0901", ...).
    const QStringList &received() const { return m_received; }
    // Generated records that are distinct (the duplicate check would reject repeats).
    QStringList distinctRecords(int count);

private:
    vivasim::ServerOptions m_options;
    std::unique_ptr<vivasim::SimExchange> m_exchange;
    std::unique_ptr<vivasim::SimServer> m_server;
    QStringList m_received;
    quint16 m_port = 0;
};

// A program folder for the program logic: ComInit.INI naming the stand-in, the databases
// restored from the templates on start.
class ProgramFolder
{
public:
    ProgramFolder();
    QString path() const { return m_dir.path(); }
    void useTcp(quint16 port);
    void useSerial(const QString &device);
    // Adds the relay of call records over TCP to 127.0.0.1:port (after useTcp/useSerial).
    void relayTcp(quint16 port);

private:
    void write(const QByteArray &ini);
    QTemporaryDir m_dir;
};

// Short link intervals for end-to-end tests that wait for real timers.
LinkIntervals fastIntervals();

// The program logic on the folder, loaded and with its link opened (with the short
// intervals when fast is set; logging to stderr as --headless does when headless is set);
// nullptr when the loading sequence fails.
std::unique_ptr<AppCore> startProgram(const ProgramFolder &folder, bool fast = false, bool headless = false);

// A read-only connection to a database file of a program folder, for checks made while
// (or after) the program writes it.
class DbPeek
{
public:
    explicit DbPeek(const QString &file);
    ~DbPeek();
    qint64 count(const QString &sql);
    QStringList column(const QString &sql);

private:
    QString m_name;
};

// One column of the row of InsideExt for the extension, "<none>" when there is none.
QString insideExt(int physical, const QString &column);

// The extensions' table InsideExt against the exchange: "physical/field: stored != expected"
// for every extension below count and every field listed (all reported fields when empty)
// whose columns do not hold what the program's decoding of the exchange's value gives (the
// cumulative deposit, the PC's own figure, is left out). Empty when they agree.
class ExtensionModel;
QStringList extensionMismatches(vivasim::SimExchange &sim, const ExtensionModel &model, int count,
                                const QList<int> &fields = {});

// The kelvan executable beside the tests.
QString kelvanBinary();
