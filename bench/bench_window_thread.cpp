// How long the window's thread is blocked while call records arrive.
//
// viva-sim runs as its own process and sends a burst of 2,000 call records over loopback
// TCP to the program logic (AppCore, as `kelvan` runs it). A 1 ms timer on the window's
// thread notes how late it fires: the longest delay is the longest time the event loop was
// blocked. The same run is made with the Bill.db writer on its own thread (the program) and
// on the window's thread (the baseline), taking turns. Goal: with the writer thread the
// worst delay stays under 20 ms.
//
//   bench_window_thread [records] [runs-per-kind]

#include "BenchGoals.h"

#include "app/AppCore.h"
#include "app/DemoSimulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

struct Run
{
    bool ok = false;
    double worstMs = 0;    // longest gap between two timer calls, less the 1 ms interval
    double p99Ms = 0;
    double recordsPerSecond = 0;
};

Run runOnce(BillWriter::Threading threading, int records)
{
    Run run;
    QTemporaryDir home(QStringLiteral("/tmp/kelvan-bench-XXXXXX"));
    DemoSimulator sim;
    if (!home.isValid() || !sim.start({QStringLiteral("--burst"), QString::number(records)})) {
        std::fprintf(stderr, "cannot start viva-sim: %s\n", qPrintable(sim.errorText()));
        return run;
    }
    {
        QFile ini(home.path() + QStringLiteral("/ComInit.INI"));
        if (!ini.open(QIODevice::WriteOnly))
            return run;
        ini.write("[ConnectMode]\nMode=1\n\n[TCP]\nIPADD=127.0.0.1\nPort=" + QByteArray::number(sim.port()) + "\n");
    }

    AppOptions options;
    options.home = home.path();
    AppCore core(options);
    core.setBillWriterThreading(threading);
    if (core.initMain() != StartupFailure::None) {
        std::fprintf(stderr, "loading failed: %s\n", qPrintable(core.failureDetail()));
        return run;
    }

    // The timer measures from the first stored record to the last.
    QList<qint64> gaps;
    QElapsedTimer clock;
    qint64 last = -1;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            gaps.append(now - last);
        last = now;
    });
    int stored = 0;
    QElapsedTimer span;
    QObject::connect(&core.intake(), &CallRecordIntake::recordsStored, [&](int accepted, int) {
        if (stored == 0) {
            span.start();
            clock.start();
            tick.start();
        }
        stored += accepted;
        if (stored >= records)
            QCoreApplication::quit();
    });
    QTimer::singleShot(120000, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    tick.stop();
    const double seconds = span.isValid() ? span.nsecsElapsed() / 1e9 : 0;
    core.shutdown();
    sim.stop();

    if (stored < records || gaps.isEmpty()) {
        std::fprintf(stderr, "only %d of %d records stored\n", stored, records);
        return run;
    }
    std::sort(gaps.begin(), gaps.end());
    const auto delayMs = [](qint64 gapNs) { return std::max(0.0, gapNs / 1e6 - 1.0); };
    run.ok = true;
    run.worstMs = delayMs(gaps.last());
    run.p99Ms = delayMs(gaps.at(qsizetype(gaps.size() * 0.99)));
    run.recordsPerSecond = seconds > 0 ? stored / seconds : 0;
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString goal = QStringLiteral("window's thread: worst delay < 20 ms with the writer thread");
    if (BenchGoals::listed(args, {goal}))
        return 0;
    const int records = args.size() > 1 ? args.at(1).toInt() : 2000;
    const int runs = args.size() > 2 ? args.at(2).toInt() : 3;

    std::printf("window's thread while %d call records arrive from viva-sim over TCP; worst and 99th-percentile "
                "delay of a 1 ms timer\n", records);
    std::printf("%-36s %10s %10s %10s\n", "", "worst ms", "p99 ms", "records/s");
    double worstOwn = 0, worstBaseline = 0;
    bool ok = true;
    for (int r = 0; r < runs && ok; ++r) {
        // Taking turns, each kind first in every other run.
        for (int k = 0; k < 2 && ok; ++k) {
            const bool own = (r + k) % 2 == 0;
            const Run result =
                runOnce(own ? BillWriter::Threading::OwnThread : BillWriter::Threading::CallerThread, records);
            ok = result.ok;
            std::printf("%-36s %10.1f %10.1f %10.0f\n",
                        own ? "writer on its own thread" : "writer on the window's thread", result.worstMs,
                        result.p99Ms, result.recordsPerSecond);
            std::fflush(stdout);
            double &worst = own ? worstOwn : worstBaseline;
            worst = std::max(worst, result.worstMs);
        }
    }
    if (!ok)
        return 1;
    std::printf("worst delay: %.1f ms with the writer thread, %.1f ms with the writer on the window's thread "
                "(ratio %.2f)\n", worstOwn, worstBaseline, worstBaseline > 0 ? worstOwn / worstBaseline : 0.0);
    BenchGoals::report(goal, QStringLiteral("%1 ms").arg(worstOwn, 0, 'f', 1), worstOwn < 20);
    return 0;
}
