/*
 * Checks what the operator types into the smart-route, virtual-route and direction grids, and
 * turns it into the command to send or a warning that refuses it. Each grid has an editable check,
 * a prompt builder and an outcome function. The outcome function repeats the editable check, so a
 * call for a read-only cell sends nothing. Grid row r maps to record r - 1, and values go out in
 * the widths the codec's decoders read back.
 */
#include "params/routing/RoutingEdit.h"

#include "core/TextHelpers.h"
#include "params/routing/RoutingCodec.h"
#include "params/routing/TrkAutoWayModel.h"

#include <optional>

using namespace RoutingCodec;

namespace RoutingEdit {

namespace {

const QString kPrompt = QStringLiteral("请输入");

QString smartRouteTitle(int column)
{
    switch (column) {
    case 1: return QStringLiteral("智能路由字头");
    case 2: return QStringLiteral("加发字头");
    case 3: return QStringLiteral("指定中继组");
    default: return QString();
    }
}

QString virtualRouteTitle(int column)
{
    switch (column) {
    case 1: return QStringLiteral("虚拟号码");
    case 2: return QStringLiteral("中继");
    default: return QString();
    }
}

// A whole number 0-11 typed as digits ("%2.2x"), "FF" for an empty text, nullopt for
// anything else.
std::optional<QString> groupOrTrunk(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("FF");
    if (!isDigits(text, 2))
        return std::nullopt;
    const int number = text.toInt();
    // isDigits has already bounded the input to two digits, so only 12-99 remain to refuse. For
    // example, "7" is sent as the hex2 form of 7, and "12" is refused.
    if (number > 11)
        return std::nullopt;
    return Num::hex2(number);
}

EditOutcome warning(const QString &text)
{
    return EditOutcome::refuse(text, Prompter::Icon::Warning);
}

} // namespace

bool smartRouteEditable(int gridRow, int column)
{
    if (gridRow < 1 || gridRow > SmartRouteCount)
        return false;
    // In column 1, rows 1-4 stay read-only; columns 2 and 3 are editable on every row 1-32.
    if (column == 1)
        return gridRow > 4;
    return column == 2 || column == 3;
}

Prompt smartRoutePrompt(int column, const QString &current)
{
    const QString note = column == 3 ? QStringLiteral("(0~11)") : QStringLiteral("(0~9数字)");
    return {kPrompt + smartRouteTitle(column), note, current};
}

EditOutcome smartRouteOutcome(int gridRow, int column, const QString &input)
{
    if (!smartRouteEditable(gridRow, column))
        return EditOutcome::nothing();
    // Grid rows count from 1 and records from 0.
    const int route = gridRow - 1;
    const QString text = input.trimmed();
    if (column == 3) {
        const auto value = groupOrTrunk(text);
        if (!value)
            return warning(QStringLiteral("中继组等级输入错误，请重新输入！"));
        return EditOutcome::send(smartRouteCommand(column, route, *value));
    }
    // An empty text fails isDigits, so columns 1 and 2 cannot be emptied here. For example, "123"
    // is sent as "123FFFFF".
    if (!isDigits(text, RoutePrefixWidth))
        return warning(smartRouteTitle(column) + QStringLiteral("输入错误，请重新输入！"));
    return EditOutcome::send(smartRouteCommand(column, route, fillF(text, RoutePrefixWidth)));
}

bool virtualRouteEditable(int gridRow, int column)
{
    return gridRow >= 1 && gridRow <= VirtualRouteCount && (column == 1 || column == 2);
}

Prompt virtualRoutePrompt(int column, const QString &current)
{
    const QString note = column == 1 ? QStringLiteral("(虚拟号码最大可以设置16位)") : QStringLiteral("(指定中继号0~11)");
    return {kPrompt + virtualRouteTitle(column), note, current};
}

EditOutcome virtualRouteOutcome(int gridRow, int column, const QString &input)
{
    if (!virtualRouteEditable(gridRow, column))
        return EditOutcome::nothing();
    const int route = gridRow - 1;
    const QString text = input.trimmed();
    if (column == 1) {
        // Unlike the smart-route digits, an empty text is accepted here, and fillF turns it into
        // sixteen "F" characters.
        if (!text.isEmpty() && !isDigits(text, VirtualNumberWidth))
            return warning(QStringLiteral("虚拟号码输入错误，请重新输入！"));
        return EditOutcome::send(virtualRouteCommand(column, route, fillF(text, VirtualNumberWidth)));
    }
    const auto value = groupOrTrunk(text);
    if (!value)
        return warning(QStringLiteral("中继号输入错误，请重新输入！"));
    return EditOutcome::send(virtualRouteCommand(column, route, *value));
}

bool directionEditable(int gridRow, int column)
{
    return TrkAutoWayModel::entryOfGridRow(gridRow) >= 0
        && (column == TrkAutoWayModel::RouteColumn || column == TrkAutoWayModel::PrefixColumn);
}

Prompt directionPrompt(int gridRow, const TrkAutoWayModel &model)
{
    return {kPrompt + QStringLiteral("局向字头号码"), QStringLiteral("(格式：局向号+局向字头)"),
            model.routeAndPrefix(TrkAutoWayModel::entryOfGridRow(gridRow))};
}

EditOutcome directionOutcome(int gridRow, const QString &input)
{
    const int entry = TrkAutoWayModel::entryOfGridRow(gridRow);
    if (entry < 0)
        return EditOutcome::nothing();
    const QString text = input.trimmed();
    QString value;
    if (!text.isEmpty()) {
        const QChar route = text.front();
        // "21234" passes, with route digit 2 followed by digits, and becomes "021234", sent as
        // "021234FF". Input such as "41", or anything longer than six characters, is refused.
        const bool good = text.size() <= DirectionPrefixLength && route >= QLatin1Char('0') && route <= QLatin1Char('3')
                       && (text.size() == 1 || isDigits(text.mid(1)));
        if (!good)
            return warning(QStringLiteral("局向路由字头输入错误，请重新输入！"));
        // The leading "0" makes the route two characters, the form showDirection reads back.
        value = QLatin1Char('0') + text;
    }
    return EditOutcome::send(directionCommand(entry, fillF(value, DirectionWidth)));
}

QStringList replaceAllCommands(const TrkAutoWayModel &model)
{
    QStringList commands;
    // One command per entry 0-31, built from the texts held in memory; an empty entry goes out as
    // eight "F" characters.
    for (int e = 0; e < DirectionCount; ++e)
        commands.append(directionCommand(e, fillF(model.text(e), DirectionWidth)));
    return commands;
}

} // namespace RoutingEdit
