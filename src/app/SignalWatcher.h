#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into a Qt signal delivered on the event loop, so that
// --headless can stop cleanly (closing the link and the databases); on request SIGUSR1
// too, which asks for a report without stopping.
class SignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

    // From now on SIGUSR1 emits reportRequested (without this it keeps its default action).
    void watchReportSignal();

Q_SIGNALS:
    void terminationRequested(int signalNumber);
    void reportRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
    bool m_report = false;
};
