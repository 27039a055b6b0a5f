#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace vivasim {

class ExtensionFamily;
class SimClock;
class SimRandom;

// The exchange's wake-up calls, made by its own clock: an extension whose wake-up is set
// (field 18, HHMMTT) is called at HH:MM, and again every RepeatMinutes while attempts
// remain and it has not answered. Each call is reported as an "81" message, and sending
// that report uses up one attempt ("FF": unlimited, at most UnlimitedTries calls a day). Only times that the
// clock passes between two checks are called, so starting the exchange at 07:31 does not
// call the 07:30 wake-ups; setting its clock forward over a time does.
class WakeUpCaller
{
public:
    static constexpr int RepeatMinutes = 5;
    static constexpr int UnlimitedTries = 5;

    WakeUpCaller(const SimClock &clock, ExtensionFamily &extensions, SimRandom &random);

    // The reports of the calls due since the last check, at most one per extension.
    QStringList due();
    // Moves the check on to now without calling anybody (reports are off).
    void skip();
    // How likely a call is answered (tests use 0 or 1).
    void setAnswerChance(double chance) { m_answerChance = chance; }

private:
    struct Series
    {
        QDate day;
        QString time; // HHMM of the series
        int made = 0;
        bool done = false;
    };

    const SimClock &m_clock;
    ExtensionFamily &m_extensions;
    SimRandom &m_random;
    double m_answerChance = 0.7;
    QDateTime m_last;
    QHash<int, Series> m_series;
};

} // namespace vivasim
