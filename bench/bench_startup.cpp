// The windowed start of the real program (kelvan, offscreen) on a Bill.db of 5,000,000
// call records: how long until the main window is first painted, and the peak memory of
// the whole run (/usr/bin/time -v, "Maximum resident set size").
//
// The Bill.db is the call-charge benchmark's (BillFill.h: two years of records, the older
// ones settled, a few of today's unpaid), copied into a program folder whose link points
// at a loopback port where no exchange listens. Each run starts kelvan there with
// KELVAN_REPORT_FIRST_PAINT set, takes the time from the start of the process to the line
// the program writes at the main window's first paint, leaves it running two more seconds
// (the loading that follows the first paint counts for the memory), then ends it with
// SIGTERM (the clean stop without the exit question).
//
// Goals: first paint < 1 s (the median of the runs); peak RSS < 150 MB (the largest run).
//
//   bench_startup [--records N] [--db FILE] [--runs K] [--goals]
//
// --db keeps the filled database in FILE and uses it again (shared with bench_charges).

#include "BenchGoals.h"
#include "BillFill.h"
#include "TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double PaintLimitMs = 1000;
constexpr double RssLimitMB = 150;
const QString GoalPaint = QStringLiteral("windowed start, large Bill.db: first paint of the main window < 1 s");
const QString GoalRss = QStringLiteral("windowed start, large Bill.db: peak memory < 150 MB");

struct Run
{
    bool ok = false;
    double paintMs = -1;
    qint64 rssKiB = -1; // from /usr/bin/time, else the process's own high-water mark
    QString rssSource;
};

// The process whose parent is `parent` (kelvan under /usr/bin/time); 0 when none.
qint64 childOf(qint64 parent)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(parent));
    if (children.open(QIODevice::ReadOnly)) {
        const qint64 pid = children.readAll().trimmed().split(' ').value(0).toLongLong();
        if (pid > 0)
            return pid;
    }
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // pid (comm) state ppid ...: the name may hold blanks, so count from its end.
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest.at(1).toLongLong() == parent)
            return entry.toLongLong();
    }
    return 0;
}

qint64 highWaterKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

Run runOnce(const QString &program, const QString &home)
{
    Run run;
    const QString time = QStringLiteral("/usr/bin/time");
    const bool timed = QFileInfo(time).isExecutable();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KELVAN_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    env.remove(QStringLiteral("KELVAN_HOME"));
    p.setProcessEnvironment(env);
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    if (timed)
        p.start(time, {QStringLiteral("-v"), program, QStringLiteral("--home"), home});
    else
        p.start(program, {QStringLiteral("--home"), home});
    if (!p.waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        return run;
    }
    while (run.paintMs < 0 && p.state() == QProcess::Running && clock.elapsed() < 60000) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
        if (err.contains("kelvan: first paint of the main window"))
            run.paintMs = clock.nsecsElapsed() / 1e6;
    }
    // What follows the first paint (the monitor's list, the counters) is part of the start.
    QElapsedTimer after;
    after.start();
    while (p.state() == QProcess::Running && after.elapsed() < 2000) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    const qint64 kelvan = timed ? childOf(p.processId()) : p.processId();
    const qint64 hwm = kelvan > 0 ? highWaterKiB(kelvan) : -1;
    if (kelvan > 0)
        ::kill(pid_t(kelvan), SIGTERM);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
    }
    err += p.readAllStandardError();
    const QRegularExpression maxRss(QStringLiteral("Maximum resident set size \\(kbytes\\): (\\d+)"));
    const QRegularExpressionMatch m = maxRss.match(QString::fromLocal8Bit(err));
    if (timed && m.hasMatch()) {
        run.rssKiB = m.captured(1).toLongLong();
        run.rssSource = QStringLiteral("time -v");
    } else {
        run.rssKiB = hwm;
        run.rssSource = QStringLiteral("VmHWM");
    }
    run.ok = run.paintMs >= 0 && run.rssKiB > 0 && p.exitStatus() == QProcess::NormalExit;
    if (!run.ok)
        std::fprintf(stderr, "the start did not complete; its output:\n%s\n", err.constData());
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (BenchGoals::listed(args, {GoalPaint, GoalRss}))
        return 0;
    const qint64 records = BenchGoals::option(args, QStringLiteral("--records"), QStringLiteral("5000000")).toLongLong();
    const QString keep = BenchGoals::option(args, QStringLiteral("--db"));
    const int runs = qMax(1, BenchGoals::option(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt());
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/kelvan");

    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/kelvan-bench-XXXXXX"));
    const QString filled = keep.isEmpty() ? scratch.path() + QStringLiteral("/filled.db") : keep;
    if (!scratch.isValid() || !BillFill::ensureFilled(filled, TestHome::templateDir() + QStringLiteral("/Bill.db"), records))
        return 1;

    // The program folder: the filled Bill.db, everything else from the templates at start.
    const QString home = scratch.path() + QStringLiteral("/home");
    QDir().mkpath(home + QStringLiteral("/Data"));
    QFile ini(home + QStringLiteral("/ComInit.INI"));
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[ConnectMode]\nMode=1\n\n[TCP]\nIPADD=127.0.0.1\nPort=1\n") < 0
        || !QFile::copy(filled, home + QStringLiteral("/Data/Bill.db"))) {
        std::fprintf(stderr, "cannot make the program folder in %s\n", qPrintable(home));
        return 1;
    }
    ini.close();
    QFile::setPermissions(home + QStringLiteral("/Data/Bill.db"), QFile::ReadOwner | QFile::WriteOwner);

    std::printf("windowed start of %s, offscreen, Bill.db of %lld records (%.0f MB), %d runs\n", qPrintable(program),
                records, QFileInfo(filled).size() / 1048576.0, runs);
    std::vector<double> paints;
    qint64 rss = 0;
    QString source;
    for (int r = 0; r < runs; ++r) {
        const Run run = runOnce(program, home);
        if (!run.ok) {
            BenchGoals::notRun(GoalPaint, QStringLiteral("the program did not start"));
            BenchGoals::notRun(GoalRss, QStringLiteral("the program did not start"));
            return 1;
        }
        std::printf("run %d: first paint %.0f ms, peak RSS %lld KiB (%s)\n", r + 1, run.paintMs, run.rssKiB,
                    qPrintable(run.rssSource));
        std::fflush(stdout);
        paints.push_back(run.paintMs);
        rss = std::max(rss, run.rssKiB);
        source = run.rssSource;
    }
    std::sort(paints.begin(), paints.end());
    const double median = paints[paints.size() / 2];
    BenchGoals::report(GoalPaint,
                       QStringLiteral("%1 ms (median of %2 at %3 records; %4-%5 ms)")
                           .arg(median, 0, 'f', 0)
                           .arg(runs)
                           .arg(records)
                           .arg(paints.front(), 0, 'f', 0)
                           .arg(paints.back(), 0, 'f', 0),
                       median < PaintLimitMs);
    // Megabytes of 1,000,000 bytes (time -v counts kilobytes of 1,024).
    const double mb = double(rss) * 1024.0 / 1e6;
    BenchGoals::report(GoalRss, QStringLiteral("%1 MB (largest run at %2 records, %3)").arg(mb, 0, 'f', 1).arg(records).arg(source),
                       mb < RssLimitMB);
    return 0;
}
