#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Night-service times as they travel on the link. A time field is four hexadecimal
// digits, the hour and the minute (08:30 is "081E"); an hour of "FF" means "not set".
// Message "17" carries one time (sub-code 01 begin, 02 end; payload period "%4.4X" +
// field); message "18" all twelve of one kind, which the code table hands over one by
// one as (sub-code + 1, period + field). Pure functions.
namespace NightCodec {

inline constexpr int PeriodCount = 12;
inline constexpr int Begin = 1;
inline constexpr int End = 2;

// What the table keeps for a time that is not set.
inline QString notSet() { return QStringLiteral("FFFF"); }

struct Time
{
    int which = Begin; // Begin or End
    int period = 0;    // 0-11
    QString value;     // "hh:mm", or notSet()
    bool operator==(const Time &other) const = default;
};

// One received time: which must be Begin or End, the text at least eight characters
// (period and field) in hexadecimal, the period 0-11, and the time either "not set" or a
// time of day. nullopt for anything else.
std::optional<Time> decodeTime(int which, QStringView text);

// "17*0w*pppp*" + hour "%2.2X" + minute "%2.2X".
QString setCommand(int which, int period, int hour, int minute);
// "17*0w*pppp*FFFF".
QString clearCommand(int which, int period);
// "18*FF": the exchange answers with every begin and every end time.
inline QString readAllCommand() { return QStringLiteral("18*FF"); }

} // namespace NightCodec
