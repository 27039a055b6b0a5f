#pragma once

#include <QObject>

class QSocketNotifier;

namespace vivasim {

// Turns SIGINT and SIGTERM into a Qt signal delivered on the event loop, so that the
// simulator can save its state before it ends.
class SimSignals : public QObject
{
    Q_OBJECT
public:
    explicit SimSignals(QObject *parent = nullptr);
    ~SimSignals() override;

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace vivasim
