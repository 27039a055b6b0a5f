// Receive throughput of the exchange link with the signalling monitor closed and open, in
// one run: the monitor must not slow the link down by more than half.
//
//   QT_QPA_PLATFORM=offscreen build/bin/bench_signalling [lines]
//
// The same traffic (short lines of a busy exchange, in pieces as TCP reads deliver them)
// goes through ExchangeLink::receiveBytes; after each piece the event loop runs, as it does
// between two reads of the program, so the monitor's window draws what arrived. Prints
// lines per second for
//   - closed: nobody listens to the monitor signals (the baseline),
//   - open:   TfrmUmsgShow shown and attached (log, buffer view, drawing),
// and the ratio open / closed. Goal: the ratio is at least 0.5.

#include "BenchGoals.h"
#include "FakeTransport.h"
#include "link/ExchangeLink.h"
#include "link/TfrmUmsgShow.h"

#include <QApplication>
#include <QAction>
#include <QElapsedTimer>
#include <QAbstractItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

QByteArray makeTraffic(int lines)
{
    const QList<QByteArray> samples{
        "CC2203001005\r", "CC9101000301\r", "CC120105\r\n", "CC2117000012341234\r", "CC4201000301\r",
        "CC91020004\r",   "CC3201000A05\r", "CC1701000812\r", "CC2251000B05\r",     "CC8101000A\r",
    };
    QByteArray out;
    for (int i = 0; i < lines; ++i)
        out += samples.at(i % samples.size());
    return out;
}

QList<QByteArray> pieces(const QByteArray &traffic, int size)
{
    QList<QByteArray> out;
    for (qsizetype at = 0; at < traffic.size(); at += size)
        out.append(traffic.mid(at, size));
    return out;
}

struct Link
{
    Link()
    {
        link.setIntervals(LinkIntervals{3600000, 3600000, 3600000, 3600000, 3600000});
        auto transport = std::make_unique<FakeTransport>(Transport::Kind::Tcp);
        port = transport.get();
        link.setConnection(std::move(transport), 1, QStringLiteral("127.0.0.1"));
        for (int code : {0x12, 0x17, 0x21, 0x22, 0x32, 0x42, 0x81, 0x91})
            link.setHandler(code, [](int, const QString &) {});
        link.openLink();
        port->receive("CC0901\r");
    }
    ExchangeLink link;
    FakeTransport *port = nullptr;
};

double run(const QList<QByteArray> &chunks, Link &l)
{
    QElapsedTimer t;
    t.start();
    for (const QByteArray &c : chunks) {
        l.port->receive(c);
        QCoreApplication::processEvents();
    }
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString goal = QStringLiteral("signalling monitor: open >= 0.5 x the throughput with it closed");
    if (BenchGoals::listed(app.arguments(), {goal}))
        return 0;
    const int lines = argc > 1 ? std::max(1000, atoi(argv[1])) : 200000;
    const int rounds = 3;
    const QList<QByteArray> chunks = pieces(makeTraffic(lines), 1024);
    QTemporaryDir dir;

    double closed = 1e30;
    double open = 1e30;
    qsizetype logged = 0;
    for (int r = 0; r < rounds; ++r) {
        {
            Link l;
            TfrmUmsgShow window(l.link, dir.path());
            closed = std::min(closed, run(chunks, l));
        }
        {
            Link l;
            TfrmUmsgShow window(l.link, dir.path());
            window.openMonitor();
            QCoreApplication::processEvents();
            open = std::min(open, run(chunks, l));
            window.monitor().tick();
            logged = window.memo()->model()->rowCount();
        }
    }
    const double closedRate = lines / closed;
    const double openRate = lines / open;
    const double ratio = openRate / closedRate;
    std::printf("lines: %d in %lld pieces of 1024 bytes, best of %d rounds\n", lines,
                static_cast<long long>(chunks.size()), rounds);
    std::printf("closed  monitor not listening  %12.0f lines/s\n", closedRate);
    std::printf("open    TfrmUmsgShow attached  %12.0f lines/s   ratio to closed %.2f   (%lld log lines shown)\n",
                openRate, ratio, static_cast<long long>(logged));
    BenchGoals::report(goal, QStringLiteral("%1").arg(ratio, 0, 'f', 3), ratio >= 0.5);
    return 0;
}
