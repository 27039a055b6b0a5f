/*
 * Converts night-service times between wire text and Time values. It also builds the set and clear
 * commands, which share one prefix of message code, sub-code and period.
 */
#include "params/night/NightCodec.h"

#include "core/TextHelpers.h"

namespace NightCodec {

namespace {

QString prefix(int which, int period)
{
    // For example, which 1 and period 10 give "17*01*000A*".
    return QStringLiteral("17*") + Num::dec2(which) + QLatin1Char('*') + Num::hex4(period) + QLatin1Char('*');
}

} // namespace

std::optional<Time> decodeTime(int which, QStringView text)
{
    // Eight characters are needed: four for the period, then two each for the hour and the minute.
    if ((which != Begin && which != End) || text.size() < 8)
        return std::nullopt;
    const auto period = Num::hex(text.left(4));
    const auto hour = Num::hex(text.mid(4, 2));
    const auto minute = Num::hex(text.mid(6, 2));
    if (!period || !hour || !minute || *period < 0 || *period >= PeriodCount)
        return std::nullopt;
    // An hour of 0xFF means not set, whatever the minute digits hold.
    if (*hour == 0xFF)
        return Time{which, int(*period), notSet()};
    const QString value = Num::dec2(*hour) + QLatin1Char(':') + Num::dec2(*minute);
    // For example, "0003081E" gives period 3, hour 8, minute 30 and thus "08:30"; a value
    // IsTimeText refuses gives nullopt.
    if (!IsTimeText(value))
        return std::nullopt;
    return Time{which, int(*period), value};
}

QString setCommand(int which, int period, int hour, int minute)
{
    // For example, End, period 0 and 8:30 give "17*02*0000*081E".
    return prefix(which, period) + Num::hex2(hour) + Num::hex2(minute);
}

QString clearCommand(int which, int period)
{
    return prefix(which, period) + notSet();
}

} // namespace NightCodec
