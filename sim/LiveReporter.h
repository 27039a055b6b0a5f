#pragma once

#include <QString>
#include <QStringList>

namespace vivasim {

class ExtensionFamily;
class SimRandom;
class SystemFamily;

// The exchange's unsolicited reports of what it is doing: status messages ("91", sub-code
// "10", 32 characters: event, first party, second party, unused, number, unused) that
// follow whole calls step by step (outgoing, internal, incoming with and without the
// caller's number, busy). The wake-up reports ("81", "01" answered or "02" not answered,
// extension index, hour and minute) are made by WakeUpCaller at the wake-up times.
class LiveReporter
{
public:
    LiveReporter(SimRandom &random, const SystemFamily &system, ExtensionFamily &extensions);

    // The next report; one call of the plan per step, a new call planned when the last
    // one has ended.
    QString next();

    static QString statusMessage(const QString &event, int first, int second, const QString &number);
    static QString wakeUpMessage(bool answered, int index, int hour, int minute);

private:
    void planCall();
    int anyExtension(int except = -1);

    SimRandom &m_random;
    const SystemFamily &m_system;
    ExtensionFamily &m_extensions;
    QStringList m_plan;
};

} // namespace vivasim
