// viva-sim: a stand-in for the Vesk-VivA exchange, for trying and testing Kelvan without one.

#include "SimControl.h"
#include "SimExchange.h"
#include "SimOptions.h"
#include "SimServer.h"
#include "SimSignals.h"
#include "StateFile.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>

using namespace vivasim;

namespace {

void printOut(const QString &text)
{
    // Flushed at once, so a program reading the pipe sees each line, such as "port N", as soon as
    // it is printed.
    std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

void printErr(const QString &text)
{
    std::fprintf(stderr, "viva-sim: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

// Exit codes: 2 for bad options, 0 after help, 3 when the state, live-script or record file cannot
// be read, 4 when the server does not start.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("viva-sim"));

    const SimOptions options = SimOptions::parse(app.arguments().mid(1));
    if (!options.error.isEmpty()) {
        printErr(options.error);
        std::fprintf(stderr, "%s", SimOptions::usage().toLocal8Bit().constData());
        return 2;
    }
    if (options.help) {
        std::fprintf(stdout, "%s", SimOptions::usage().toLocal8Bit().constData());
        return 0;
    }

    // A given seed repeats a run; otherwise a random seed is drawn, which is printed only when
    // verbose.
    const quint64 seed = options.seedGiven ? options.seed : QRandomGenerator::system()->generate64();
    SimExchange exchange(seed);

    if (!options.stateFile.isEmpty()) {
        bool found = false;
        QString error;
        // A state file that does not exist yet is not an error: found stays false and factory
        // values remain.
        if (!StateFile::load(options.stateFile, exchange, &found, &error)) {
            printErr(error);
            return 3;
        }
        if (options.server.verbose)
            printErr(found ? QStringLiteral("state loaded from %1").arg(options.stateFile)
                           : QStringLiteral("no state in %1 yet; starting from factory values").arg(options.stateFile));
    }

    QStringList liveScript;
    if (!options.liveScript.isEmpty()) {
        QString error;
        if (!readLiveScript(options.liveScript, &liveScript, &error)) {
            printErr(error);
            return 3;
        }
    }

    QStringList fileRecords;
    if (!options.recordsFile.isEmpty()) {
        QStringList warnings;
        QString error;
        if (!readRecordFile(options.recordsFile, &fileRecords, &warnings, &error)) {
            printErr(error);
            return 3;
        }
        for (const QString &w : warnings)
            printErr(w);
    }

    // The server is started only after the state and both files have been read, so a read failure
    // exits before any port opens.
    SimServer server(exchange, options.server, seed);
    QString error;
    if (!server.start(&error)) {
        printErr(error);
        return 4;
    }

    QObject::connect(&exchange, &SimExchange::trackedRecordsDone, &app,
                     [](int count) { printOut(QStringLiteral("done %1").arg(count)); });

    // Runs only after the event loop ends; a failed save is printed but does not change the exit
    // code.
    auto saveState = [&] {
        if (options.stateFile.isEmpty())
            return;
        QString why;
        if (!StateFile::save(options.stateFile, exchange, &why))
            printErr(why);
    };
    SimSignals signalWatcher;
    QObject::connect(&signalWatcher, &SimSignals::terminationRequested, &app, [&](int sig) {
        if (options.server.verbose)
            printErr(QStringLiteral("signal %1, stopping").arg(sig));
        // Quitting the loop, rather than exiting, lets the state still be saved below.
        app.quit();
    });

    // Printed after the server has started, so the port shown is the one in use.
    printOut(QStringLiteral("port %1").arg(server.port()));
    if (options.server.pty)
        printOut(QStringLiteral("pty %1").arg(server.ptyPath()));
    if (options.server.verbose)
        printErr(QStringLiteral("seed %1").arg(seed));

    // Faults from the options are added before the exchange starts, so they apply from the first
    // command.
    for (const ProtocolFault &fault : options.faults)
        exchange.faults().add(fault);
    // Faults set and lifted while it runs: lines on standard input.
    SimControl control(exchange.faults(), [](const QString &line) { printOut(line); });
    exchange.setRecordRate(options.recordsPerSecond);
    exchange.setLiveReports(options.live);
    if (options.liveIntervalMs > 0)
        exchange.setLiveInterval(options.liveIntervalMs);
    if (!options.liveScript.isEmpty())
        exchange.setLiveScript(liveScript);
    // Records from the file come first, in their order, followed by the generated burst.
    if (options.burst > 0 || !options.recordsFile.isEmpty()) {
        // File records first, in their order, then the burst.
        QStringList tracked = fileRecords;
        for (int i = 0; i < options.burst; ++i)
            tracked.append(exchange.generator().next());
        exchange.addRecords(tracked);
    }
    // Started last, once rates, live reports and tracked records are all set.
    exchange.start();

    const int rc = app.exec();
    saveState();
    return rc;
}
