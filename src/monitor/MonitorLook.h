#pragma once

#include <QString>

// How the live monitor shows things: the fifteen extension states of the static view with
// their texts and colours, the colours of the call classes in the rolling list, and the
// grade marker of a panel. Colours are "#RRGGBB"; ButtonFace stands for the window
// system's button colour, which the view substitutes.
namespace MonitorLook {

inline constexpr char ButtonFace[] = "buttonface";
inline constexpr char Navy[] = "#000080";
inline constexpr char White[] = "#FFFFFF";
inline constexpr char Green[] = "#008000";
inline constexpr char Blue[] = "#0000FF";
inline constexpr char Red[] = "#FF0000";
inline constexpr char Yellow[] = "#FFFF00";
inline constexpr char Teal[] = "#008080";
inline constexpr char Fuchsia[] = "#FF00FF";
inline constexpr char Black[] = "#000000";

inline constexpr int StateCount = 15; // states 0-14

struct StateLook
{
    QString text;       // the state text, empty for the idle states
    QString background;
    QString foreground;
};

// The look of a state as shown with the given called number: state 6 without a number
// shows "呼出" in the colours of state 4. A state outside 0-14 looks like state 0.
StateLook stateLook(int state, const QString &number = QStringLiteral("x"));

// States 6, 9 and 11: the panel's talk clock runs.
bool isTalkState(int state);
// States 0, 2 and 10 show no called number.
bool showsNumber(int state);

// What the room counts over the static view put a state under.
enum class RoomKind { Idle, OffHook, Ringing, Talking };
RoomKind roomKind(int state);

// The colour of a call class in the rolling list; a class outside 0-12 is drawn as 8.
QString classColor(int callClass);

// "①" for grade 1 ... "⑧" for 8; empty for any other text.
QString gradeMarker(const QString &grade);

} // namespace MonitorLook
