#pragma once

// The goal lines of the benchmarks, one format for all, read by bench/run.sh (its closing
// table) and by the benchmarks' smoke test:
//
//     goal | <what is asked> | <figure> | met          (or "not met", or "did not run")
//
// A benchmark started with --goals prints the goals it reports, as "goal | <what>", and
// nothing else, so that a goal whose line never came is seen as one that did not run.
// Each goal's verdict comes from that goal's own figure.

#include <QString>
#include <QStringList>

#include <cstdio>

namespace BenchGoals {

inline void print(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// True (after listing them) when the arguments ask for the list of goals.
inline bool listed(const QStringList &args, const QStringList &goals)
{
    if (!args.contains(QStringLiteral("--goals")))
        return false;
    for (const QString &g : goals)
        print(QStringLiteral("goal | ") + g);
    return true;
}

inline void report(const QString &goal, const QString &figure, bool met)
{
    print(QStringLiteral("goal | %1 | %2 | %3").arg(goal, figure, met ? QStringLiteral("met") : QStringLiteral("not met")));
}

// A goal that could not be measured in this run, with the reason in place of a figure.
inline void notRun(const QString &goal, const QString &why)
{
    print(QStringLiteral("goal | %1 | %2 | did not run").arg(goal, why));
}

// The value of "--name value" in the arguments, or fallback.
inline QString option(const QStringList &args, const QString &name, const QString &fallback = QString())
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
}

} // namespace BenchGoals
