#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

class CommandSink;

// Commands that go out one per interval, in order (a value written to every period or
// grade). The first goes at once, each tick of the timer sends the next. The window stays
// live meanwhile; a run that finds the link down at a tick ends, and the rest is dropped.
// Commands added while a run goes on join its end.
class PacedCommands : public QObject
{
    Q_OBJECT
public:
    explicit PacedCommands(int intervalMs, QObject *parent = nullptr);

    void setSink(CommandSink *sink) { m_sink = sink; }

    void start(const QStringList &commands);
    // One step of the timer: sends the next command.
    void tick();
    // Drops what has not gone yet.
    void stop();

    bool isRunning() const { return !m_queue.isEmpty(); }
    int pending() const { return int(m_queue.size()); }
    const QTimer &timer() const { return m_timer; }

Q_SIGNALS:
    // The run ended: every command went (true), or the link was lost (false).
    void finished(bool complete);

private:
    bool sendNext();

    CommandSink *m_sink = nullptr;
    QStringList m_queue;
    QTimer m_timer;
};
