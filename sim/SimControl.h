#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace vivasim {

class ProtocolFaults;

// The control lines viva-sim reads on its standard input while it runs: faults set and
// lifted by name ("fault add refuse:22:03", "fault remove refuse:22:03", "fault clear",
// "fault list"), so that a test or an operator can make the exchange misbehave and behave
// again without restarting it. Each line is answered by one line (what it did, or
// "error: ..."). End of input stops the reading; nothing else changes then.
class SimControl : public QObject
{
    Q_OBJECT
public:
    // reply gets each answer line. Reads file descriptor fd (standard input by default).
    SimControl(ProtocolFaults &faults, std::function<void(const QString &)> reply, int fd = 0,
               QObject *parent = nullptr);
    ~SimControl() override;

    // One line, as if it had been read.
    void handleLine(const QString &line);
    // Bytes as if they had been read (lines end with LF; CR is dropped).
    void feed(const QByteArray &bytes);

private:
    void readAvailable();

    ProtocolFaults &m_faults;
    std::function<void(const QString &)> m_reply;
    int m_fd;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_pending;
};

} // namespace vivasim
