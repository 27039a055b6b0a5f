#pragma once

#include "SimExchange.h"
#include "SimOutput.h"

#include <QDateTime>
#include <QStringList>

// What the simulated exchange sends, recorded for the tests.
class CaptureOutput : public vivasim::SimOutput
{
public:
    void sendLine(const QString &line) override { lines.append(line); }
    bool readyForMore() const override { return ready; }
    void note(const QString &text) override { notes.append(text); }

    // The lines sent since the last call, and forgets them.
    QStringList take()
    {
        const QStringList taken = lines;
        lines.clear();
        return taken;
    }
    // Only the call-record messages among the lines.
    static QStringList records(const QStringList &lines)
    {
        QStringList r;
        for (const QString &l : lines) {
            if (l.startsWith(QLatin1String("CC65")))
                r.append(l);
        }
        return r;
    }

    QStringList lines;
    QStringList notes;
    bool ready = true;
};

// An exchange with a fixed clock and a connected, recording client.
struct SimFixture
{
    explicit SimFixture(quint64 seed = 7)
        : exchange(seed)
    {
        exchange.clock().setSource([this] { return now; });
        exchange.setOutput(&out);
        exchange.connectionOpened();
    }
    // Feeds one line and returns what the exchange answered.
    QStringList feed(const QString &line)
    {
        out.take();
        exchange.handleLine(line);
        return out.take();
    }

    QDateTime now{QDate(2005, 12, 25), QTime(14, 5, 9)}; // a Sunday
    CaptureOutput out;
    vivasim::SimExchange exchange;
};
