// How long one step of the write ledger holds the window's thread.
//
// The ledger lives on the window's thread: every command sent, every answer decoded, its
// one-second step and every grid cell painted ask it something. Here it holds a batch run
// over every field of every extension (up to 120 x 52 settings), and each kind of step is
// timed one call at a time: queueing the run, each command sent, each answer, the
// one-second step with everything pending, a link loss, the marks of a whole grid, the
// run's counts. The baseline does the same bookkeeping on a plain list searched from the
// front, in the same run. Goals: a command sent or an answer under 1 ms at worst, the
// one-second step and a link loss under 10 ms, the marks of the whole grid under 10 ms,
// queueing the whole run under 100 ms.
//
//   bench_ledger [rounds]

#include "BenchGoals.h"

#include "params/batch/WriteLedger.h"
#include "params/extensions/ExtLedger.h"
#include "params/extensions/ExtFields.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

const QString GoalSent = QStringLiteral("a command sent, worst single call < 1 ms");
const QString GoalAnswer = QStringLiteral("an answer, worst single call < 1 ms");
const QString GoalTick = QStringLiteral("the one-second step with every write pending < 10 ms");
const QString GoalLoss = QStringLiteral("a link loss with every write pending < 10 ms");
const QString GoalGrid = QStringLiteral("the marks of the whole extension grid < 10 ms");
const QString GoalQueue = QStringLiteral("queueing a run over every setting < 100 ms");

struct Command
{
    QString command;
    LedgerItem item;
};

// One write of every field of every extension that the ledger tracks.
QList<Command> everySetting()
{
    QList<Command> out;
    for (int field = 0; field < Ext::FieldNumbers; ++field) {
        for (int p = 0; p < Ext::Records; ++p) {
            const QString command = QStringLiteral("22*%1*%2*01")
                                        .arg(field, 2, 10, QLatin1Char('0'))
                                        .arg(p, 4, 16, QLatin1Char('0'))
                                        .toUpper();
            QString wire = command;
            wire.remove(QLatin1Char('*'));
            const QList<LedgerItem> items = ExtLedger::commandItems(wire);
            if (items.size() == 1)
                out.append({command, items.first()});
        }
    }
    return out;
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

struct Figures
{
    double queueMs = 0;
    double worstSentMs = 0;
    double worstAnswerMs = 0;
    double tickMs = 0;
    double lossMs = 0;
    double gridMs = 0;
};

Figures runLedger(const QList<Command> &commands)
{
    Figures f;
    WriteLedger ledger;
    ExtLedger source;
    ledger.addSource(&source);
    qint64 clock = 1000000;
    ledger.setClock([&clock] { return clock; });
    QStringList texts;
    for (const Command &c : commands)
        texts.append(c.command);
    QElapsedTimer t;

    t.start();
    const int run = ledger.queueRun(texts, QStringLiteral("批处理"));
    f.queueMs = ms(t.nsecsElapsed());
    for (const Command &c : commands) {
        t.start();
        ledger.commandSent(c.command);
        f.worstSentMs = std::max(f.worstSentMs, ms(t.nsecsElapsed()));
    }
    // A whole grid painted: every cell asks its mark.
    t.start();
    int marked = 0;
    for (int p = 0; p < Ext::Records; ++p) {
        for (int field = 0; field < Ext::FieldNumbers; ++field)
            marked += ledger.cell(Ledger::Extensions, p, field).mark != WriteLedger::Mark::None ? 1 : 0;
    }
    f.gridMs = ms(t.nsecsElapsed());
    // The answer time passes with everything pending, then the answers come late.
    clock += 60000;
    t.start();
    ledger.tick();
    f.tickMs = ms(t.nsecsElapsed());
    for (const Command &c : commands) {
        t.start();
        ledger.answered(c.item.key, c.item.value, Ledger::Source::Answer);
        f.worstAnswerMs = std::max(f.worstAnswerMs, ms(t.nsecsElapsed()));
    }
    const WriteLedger::RunCounts counts = ledger.runCounts(run);
    if (marked != commands.size() || counts.confirmed != commands.size() || ledger.openCount() != 0)
        std::fprintf(stderr, "ledger bookkeeping is off: %d marked, %d confirmed of %d\n", marked, counts.confirmed,
                     int(commands.size()));
    // Everything pending again, and the link goes.
    for (const Command &c : commands)
        ledger.commandSent(c.command);
    t.start();
    ledger.linkLost();
    f.lossMs = ms(t.nsecsElapsed());
    ledger.removeSource(&source);
    return f;
}

// The same bookkeeping on a plain list searched from the front.
Figures runBaseline(const QList<Command> &commands)
{
    struct Plain
    {
        LedgerKey key;
        QString value;
        qint64 sentMs = 0;
        bool unconfirmed = false;
    };
    Figures f;
    QList<Plain> list;
    QElapsedTimer t;
    t.start();
    for (const Command &c : commands)
        list.append({c.item.key, c.item.value, 0, false});
    f.queueMs = ms(t.nsecsElapsed());
    for (const Command &c : commands) {
        t.start();
        for (Plain &e : list) {
            if (e.key == c.item.key && e.sentMs == 0) {
                e.sentMs = 1;
                break;
            }
        }
        f.worstSentMs = std::max(f.worstSentMs, ms(t.nsecsElapsed()));
    }
    t.start();
    int marked = 0;
    for (int p = 0; p < Ext::Records; ++p) {
        for (int field = 0; field < Ext::FieldNumbers; ++field) {
            for (const Plain &e : list) {
                if (e.key.row == p && e.key.field == field) {
                    ++marked;
                    break;
                }
            }
        }
    }
    f.gridMs = ms(t.nsecsElapsed());
    t.start();
    for (Plain &e : list)
        e.unconfirmed = true;
    f.tickMs = ms(t.nsecsElapsed());
    f.lossMs = f.tickMs;
    for (const Command &c : commands) {
        t.start();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i).key == c.item.key) {
                list.removeAt(i);
                break;
            }
        }
        f.worstAnswerMs = std::max(f.worstAnswerMs, ms(t.nsecsElapsed()));
    }
    if (marked != commands.size())
        std::fprintf(stderr, "baseline bookkeeping is off\n");
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (BenchGoals::listed(args, {GoalSent, GoalAnswer, GoalTick, GoalLoss, GoalGrid, GoalQueue}))
        return 0;
    const int rounds = std::max(1, args.size() > 1 ? args.at(1).toInt() : 5);
    const QList<Command> commands = everySetting();
    std::printf("settings tracked: %d, rounds: %d\n", int(commands.size()), rounds);

    // The worst of every round: the goals are about the worst call.
    Figures worst;
    Figures base;
    for (int r = 0; r < rounds; ++r) {
        const Figures f = runLedger(commands);
        const Figures b = runBaseline(commands);
        worst.queueMs = std::max(worst.queueMs, f.queueMs);
        worst.worstSentMs = std::max(worst.worstSentMs, f.worstSentMs);
        worst.worstAnswerMs = std::max(worst.worstAnswerMs, f.worstAnswerMs);
        worst.tickMs = std::max(worst.tickMs, f.tickMs);
        worst.lossMs = std::max(worst.lossMs, f.lossMs);
        worst.gridMs = std::max(worst.gridMs, f.gridMs);
        base.queueMs = std::max(base.queueMs, b.queueMs);
        base.worstSentMs = std::max(base.worstSentMs, b.worstSentMs);
        base.worstAnswerMs = std::max(base.worstAnswerMs, b.worstAnswerMs);
        base.tickMs = std::max(base.tickMs, b.tickMs);
        base.lossMs = std::max(base.lossMs, b.lossMs);
        base.gridMs = std::max(base.gridMs, b.gridMs);
    }
    const auto line = [](const char *what, double ledger, double baseline) {
        std::printf("%-34s ledger %9.3f ms   plain list %9.3f ms\n", what, ledger, baseline);
    };
    line("queue the run", worst.queueMs, base.queueMs);
    line("a command sent (worst)", worst.worstSentMs, base.worstSentMs);
    line("an answer (worst)", worst.worstAnswerMs, base.worstAnswerMs);
    line("one-second step", worst.tickMs, base.tickMs);
    line("link loss", worst.lossMs, base.lossMs);
    line("marks of the whole grid", worst.gridMs, base.gridMs);

    const auto figure = [](double v) { return QStringLiteral("%1 ms").arg(v, 0, 'f', 3); };
    BenchGoals::report(GoalSent, figure(worst.worstSentMs), worst.worstSentMs < 1.0);
    BenchGoals::report(GoalAnswer, figure(worst.worstAnswerMs), worst.worstAnswerMs < 1.0);
    BenchGoals::report(GoalTick, figure(worst.tickMs), worst.tickMs < 10.0);
    BenchGoals::report(GoalLoss, figure(worst.lossMs), worst.lossMs < 10.0);
    BenchGoals::report(GoalGrid, figure(worst.gridMs), worst.gridMs < 10.0);
    BenchGoals::report(GoalQueue, figure(worst.queueMs), worst.queueMs < 100.0);
    return 0;
}
