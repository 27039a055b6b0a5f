// Receive throughput of the exchange link: short lines through line assembly and the
// dispatcher, compared in the same run with a plain split of the same bytes.
//
//   build/bin/bench_link [lines]
//
// Prints lines per second for
//   - baseline:   QByteArray::split('\r') of each piece (no line state, no dispatch),
//   - assembler:  LineAssembler alone (lines queued and taken),
//   - link:       ExchangeLink::receiveBytes: assembly, code table, splitting, handlers,
// and the ratios to the baseline. Goal: at least 1,000,000 lines per second through the link
// on one core.

#include "BenchGoals.h"
#include "FakeTransport.h"
#include "link/ExchangeLink.h"
#include "link/LineAssembler.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>

namespace {

// The traffic of a busy exchange in short lines: parameter echoes, live-monitor reports,
// split extension messages, a few lines of other codes.
QByteArray makeTraffic(int lines)
{
    const QList<QByteArray> samples{
        "CC2203001005\r", "CC9101000301\r", "CC120105\r\n", "CC2103001001\r", "CC4201000301\r",
        "CC91020004\r",   "CC3201000A05\r", "CC1701000812\r", "CC2251000B05\r", "CC8101000A\r",
    };
    QByteArray out;
    out.reserve(lines * 13);
    for (int i = 0; i < lines; ++i)
        out += samples.at(i % samples.size());
    return out;
}

// The traffic cut into pieces as a TCP read would deliver them.
QList<QByteArray> pieces(const QByteArray &traffic, int size)
{
    QList<QByteArray> out;
    for (qsizetype at = 0; at < traffic.size(); at += size)
        out.append(traffic.mid(at, size));
    return out;
}

template <typename F>
double bestSeconds(int rounds, F &&run)
{
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        run();
        best = std::min(best, double(t.nsecsElapsed()) / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString goal = QStringLiteral("link: >= 1,000,000 lines/s through the link");
    if (BenchGoals::listed(app.arguments(), {goal}))
        return 0;
    const int lines = argc > 1 ? std::max(1000, atoi(argv[1])) : 500000;
    const int rounds = 5;
    const QByteArray traffic = makeTraffic(lines);
    const QList<QByteArray> chunks = pieces(traffic, 4096);

    // Baseline: split each piece at CR.
    qint64 baselineLines = 0;
    const double baseline = bestSeconds(rounds, [&] {
        baselineLines = 0;
        for (const QByteArray &c : chunks) {
            const QList<QByteArray> parts = c.split('\r');
            baselineLines += parts.size();
        }
    });

    // The assembler alone.
    qint64 assembled = 0;
    const double assembler = bestSeconds(rounds, [&] {
        LineAssembler a;
        assembled = 0;
        for (const QByteArray &c : chunks) {
            a.feed(c);
            while (a.hasLine()) {
                a.takeLine();
                ++assembled;
            }
        }
    });

    // The whole receive path of a connected link.
    qint64 handled = 0;
    const double link = bestSeconds(rounds, [&] {
        ExchangeLink l;
        l.setIntervals(LinkIntervals{3600000, 3600000, 3600000, 3600000, 3600000});
        auto transport = std::make_unique<FakeTransport>(Transport::Kind::Tcp);
        FakeTransport *port = transport.get();
        l.setConnection(std::move(transport), 1, QStringLiteral("127.0.0.1"));
        for (int code : {0x12, 0x17, 0x21, 0x22, 0x32, 0x42, 0x81, 0x91})
            l.setHandler(code, [&handled](int, const QString &text) { handled += text.size() > 0; });
        l.openLink();
        port->receive("CC0901\r");
        handled = 0;
        for (const QByteArray &c : chunks)
            port->receive(c);
    });

    const double baseRate = lines / baseline;
    const double asmRate = assembled / assembler;
    const double linkRate = lines / link;
    std::printf("lines: %d in %lld pieces of 4096 bytes, best of %d rounds\n", lines,
                static_cast<long long>(chunks.size()), rounds);
    std::printf("baseline  QByteArray::split   %12.0f lines/s\n", baseRate);
    std::printf("assembler LineAssembler       %12.0f lines/s   ratio to baseline %.2f\n", asmRate,
                asmRate / baseRate);
    std::printf("link      ExchangeLink        %12.0f lines/s   ratio to baseline %.2f   (%lld handler calls)\n",
                linkRate, linkRate / baseRate, static_cast<long long>(handled));
    BenchGoals::report(goal, QStringLiteral("%1 lines/s").arg(linkRate, 0, 'f', 0), linkRate >= 1e6);
    return assembled == lines ? 0 : 1;
}
