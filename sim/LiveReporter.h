#pragma once

#include <QString>
#include <QStringList>

namespace vivasim {

class ExtensionFamily;
class SimRandom;
class SystemFamily;

// The exchange's unsolicited reports of what it is doing: status messages ("91", sub-code
// "10", 32 characters: event, first party, second party, unused, number, unused) that
// follow whole calls step by step, and now and then a wake-up call ("81", "01" answered
// or "02" not answered, extension index, hour and minute) for an extension that has a
// wake-up time; each wake-up call uses up one of its attempts.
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
    QString wakeUp();
    int anyExtension(int except = -1);

    SimRandom &m_random;
    const SystemFamily &m_system;
    ExtensionFamily &m_extensions;
    QStringList m_plan;
};

} // namespace vivasim
