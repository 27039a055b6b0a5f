/*
 * Maps the exchange's numeric extension states, call classes and grade texts to the texts and
 * colours the monitor draws. One static table of fifteen rows, indexed by state, holds each
 * state's text and its background and foreground colours. stateLook reads that table after
 * clamping the state and changing an outgoing talk without a number to the outgoing-call look.
 * isTalkState, showsNumber and roomKind classify states by fixed lists of their own. Colours are
 * returned as strings, which the view turns into colours.
 */
#include "monitor/MonitorLook.h"

#include <array>

namespace MonitorLook {

namespace {

struct StateRow
{
    const char16_t *text;
    const char *background;
    const char *foreground;
};

// Built once on the first call and returned by reference. Row i is the look of state i, so the
// rows must stay in the order of the state numbers.
const std::array<StateRow, StateCount> &states()
{
    static const std::array<StateRow, StateCount> rows = {{
        {u"", ButtonFace, Navy},          // 0 idle
        {u"摘机", Green, White},          // 1
        {u"听忙音", Blue, White},         // 2
        {u"呼叫内线", Red, White},        // 3
        {u"呼出", Yellow, Navy},          // 4
        {u"拨号", Yellow, Navy},          // 5
        {u"呼出通话", Teal, White},       // 6 talk
        {u"外线呼入", Yellow, Navy},      // 7
        {u"呼入振铃", Teal, White},       // 8
        {u"呼入通话", Teal, White},       // 9 talk
        {u"", ButtonFace, Navy},          // 10
        {u"内线通话", Fuchsia, Navy},     // 11 talk
        {u"回叫", ButtonFace, Navy},      // 12
        {u"免打扰", ButtonFace, Navy},    // 13
        {u"中继汇接", Teal, Teal},        // 14
    }};
    return rows;
}

} // namespace

StateLook stateLook(int state, const QString &number)
{
    // Example: state 20 or -1 is drawn as row 0.
    if (state < 0 || state >= StateCount)
        state = 0;
    // An outgoing talk without a number has not really reached anyone yet: it keeps the
    // look of the outgoing call.
    if (state == 6 && number.isEmpty())
        state = 4;
    // After the checks above, state lies in 0-14, so the index is always within the table.
    const StateRow &row = states()[size_t(state)];
    return {QString::fromUtf16(row.text), QLatin1String(row.background), QLatin1String(row.foreground)};
}

bool isTalkState(int state)
{
    return state == 6 || state == 9 || state == 11;
}

bool showsNumber(int state)
{
    return state != 0 && state != 2 && state != 10;
}

RoomKind roomKind(int state)
{
    switch (state) {
    // State 14 counts as talking here, although isTalkState leaves it out.
    case 6: case 9: case 11: case 14:
        return RoomKind::Talking;
    case 7: case 8: case 12:
        return RoomKind::Ringing;
    case 1: case 2: case 3: case 4: case 5:
        return RoomKind::OffHook;
    default:
        return RoomKind::Idle;
    }
}

QString classColor(int callClass)
{
    switch (callClass) {
    case 0: case 1: case 10: case 11:
        return QLatin1String(Red);
    case 2: case 3:
        return QLatin1String(Blue);
    case 4:
        return QLatin1String(Fuchsia);
    case 5:
        return QLatin1String(Navy);
    case 12:
        return QLatin1String(Green);
    default: // 6-9, and any class outside 0-12 is drawn as 8
        return QLatin1String(Black);
    }
}

QString gradeMarker(const QString &grade)
{
    bool ok = false;
    const int g = grade.trimmed().toInt(&ok);
    if (!ok || g < 1 || g > 8)
        return QString();
    // Example: " 3 " trims to 3 and gives U+2462, "③". "9", "0" or "abc" give an empty string.
    return QString(QChar(0x2460 + g - 1)); // ① is U+2460
}

} // namespace MonitorLook
