/*
 * Keeps four routing tables as hex or digit strings (nine-field groups, three-field smart routes,
 * two-field virtual routes and single-value directions) and serves them over a line protocol.
 * handle picks a handler by command prefix. Each handler either dumps a table as "CC"-prefixed
 * lines, or parses a write with writeOf, checks the value with the matching validator, stores it
 * and echoes the stored value. Fields are numbered from 1 as in the protocol, so element 0 of each
 * row is not used here. saveState and loadState carry the tables to JSON under the same
 * validation.
 */
#include "RoutingFamily.h"

#include "SimOutput.h"
#include "SimText.h"

#include <QJsonArray>

#include <functional>
#include <optional>

namespace vivasim {

namespace {

// Trunks run 0 to 11, so "0B" is the highest accepted and "0C" is refused.
constexpr int MaxTrunk = 11;
// Passed to itemDropped as the code of group reads.
constexpr int GroupReadCode = 0x46;

// Digits followed by "F" up to exactly `width` characters (no digits at all: all "F").
bool isFilledDigits(const QString &value, int width)
{
    // At width 8, "17951FFF" and "FFFFFFFF" pass, while "17951" (too short) and "1795F1FF" (a
    // digit after an F) fail.
    if (value.size() != width)
        return false;
    const QString digits = beforeF(value);
    if (!digits.isEmpty() && !isDigits(digits))
        return false;
    for (qsizetype i = digits.size(); i < value.size(); ++i) {
        if (value.at(i) != u'F')
            return false;
    }
    return true;
}

// A trunk or trunk group 0-11 as two hex digits, or "FF" for none.
bool isTrunkOrNone(const QString &value)
{
    const auto number = hexValue(value);
    return value.size() == 2 && number && (*number <= MaxTrunk || *number == 0xFF);
}

QString allF(int width)
{
    return QString(width, QLatin1Char('F'));
}

// The field, record and value of a write "cc" + ff + rrrr + value.
struct Write
{
    int field = -1;
    int record = -1;
    QString value;
};

std::optional<Write> writeOf(const QString &command)
{
    // Field is two decimal digits and record four hex digits: "4504000117951FFF" gives field 4,
    // record 1, value "17951FFF".
    const auto field = decValue(QStringView(command).mid(2, 2));
    const auto record = hexValue(QStringView(command).mid(4, 4));
    if (command.size() < 8 || !field || !record)
        return std::nullopt;
    return Write{*field, int(*record), command.mid(8)};
}

QJsonArray rowsToJson(const QList<QStringList> &rows)
{
    QJsonArray array;
    for (const QStringList &row : rows)
        array.append(QJsonArray::fromStringList(row));
    return array;
}

} // namespace

RoutingFamily::RoutingFamily()
{
    factoryReset();
}

int RoutingFamily::groupWidth(int field)
{
    if (field < 1 || field > 9)
        return 0;
    // Fields 4 and 8 hold eight characters and the other fields of 1-9 hold two; any other field
    // gives 0, which callers take as no such field.
    return field == 4 || field == 8 ? 8 : 2;
}

int RoutingFamily::smartRouteWidth(int field)
{
    switch (field) {
    case 1:
    case 2: return 8;
    case 3: return 2;
    default: return 0;
    }
}

int RoutingFamily::virtualRouteWidth(int field)
{
    switch (field) {
    case 1: return 16;
    case 2: return 2;
    default: return 0;
    }
}

bool RoutingFamily::isGroupValue(int field, const QString &value)
{
    switch (field) {
    case 1:
    case 4:
    case 8: return isFilledDigits(value, groupWidth(field));
    case 7: return value == QLatin1String("FF") || isFilledDigits(value, 2);
    case 2:
    case 3:
    case 5:
    case 6:
    // These fields take any two hex digits, not only decimal ones.
    case 9: return value.size() == 2 && isHexText(value);
    default: return false;
    }
}

bool RoutingFamily::isSmartRouteValue(int field, const QString &value)
{
    if (field == 3)
        return isTrunkOrNone(value);
    return smartRouteWidth(field) > 0 && isFilledDigits(value, smartRouteWidth(field));
}

bool RoutingFamily::isVirtualRouteValue(int field, const QString &value)
{
    if (field == 2)
        return isTrunkOrNone(value);
    return field == 1 && isFilledDigits(value, virtualRouteWidth(field));
}

bool RoutingFamily::isDirectionValue(const QString &value)
{
    return isFilledDigits(value, DirectionWidth);
}

void RoutingFamily::factoryReset()
{
    for (Group &g : m_groups) {
        for (int f = 1; f <= 9; ++f)
            g[f] = f == 2 || f == 3 || f == 5 || f == 6 || f == 9 ? QStringLiteral("00") : allF(groupWidth(f));
    }
    for (SmartRoute &r : m_smart) {
        for (int f = 1; f <= 3; ++f)
            r[f] = allF(smartRouteWidth(f));
    }
    for (VirtualRoute &r : m_virtual) {
        for (int f = 1; f <= 2; ++f)
            r[f] = allF(virtualRouteWidth(f));
    }
    m_directions.fill(allF(DirectionWidth));
    // Group 0 dials out with office code 9; group 1 puts 17951 in front of every call.
    m_groups[0][1] = QStringLiteral("9F");
    m_groups[1][4] = QStringLiteral("17951FFF");
    m_groups[1][5] = QStringLiteral("01");
    // Direction route 1 for numbers beginning 0571.
    m_directions[2] = QStringLiteral("010571FF");
    // 95555 goes out on trunk 1.
    m_virtual[0][1] = QStringLiteral("95555FFFFFFFFFFF");
    m_virtual[0][2] = QStringLiteral("01");
}

void RoutingFamily::maintenance(Maintenance kind)
{
    // Other maintenance kinds leave the tables untouched.
    if (kind == Maintenance::GeneralInit || kind == Maintenance::FactoryInit)
        factoryReset();
}

QString RoutingFamily::groupValue(int group, int field) const
{
    // An out-of-range group or unknown field gives an empty string instead of indexing the table.
    return group >= 0 && group < GroupCount && groupWidth(field) > 0 ? m_groups[group][field] : QString();
}

QString RoutingFamily::smartRouteValue(int route, int field) const
{
    return route >= 0 && route < SmartRouteCount && smartRouteWidth(field) > 0 ? m_smart[route][field] : QString();
}

QString RoutingFamily::virtualRouteValue(int route, int field) const
{
    return route >= 0 && route < VirtualRouteCount && virtualRouteWidth(field) > 0 ? m_virtual[route][field]
                                                                                      : QString();
}

QString RoutingFamily::direction(int entry) const
{
    return entry >= 0 && entry < DirectionCount ? m_directions[entry] : QString();
}

bool RoutingFamily::setGroupValue(int group, int field, const QString &value)
{
    if (group < 0 || group >= GroupCount || !isGroupValue(field, value))
        return false;
    // Stored only after the whole text passes; on false the old value stays.
    m_groups[group][field] = value;
    return true;
}

bool RoutingFamily::setSmartRouteValue(int route, int field, const QString &value)
{
    if (route < 0 || route >= SmartRouteCount || !isSmartRouteValue(field, value))
        return false;
    m_smart[route][field] = value;
    return true;
}

bool RoutingFamily::setVirtualRouteValue(int route, int field, const QString &value)
{
    if (route < 0 || route >= VirtualRouteCount || !isVirtualRouteValue(field, value))
        return false;
    m_virtual[route][field] = value;
    return true;
}

bool RoutingFamily::setDirection(int entry, const QString &value)
{
    if (entry < 0 || entry >= DirectionCount || !isDirectionValue(value))
        return false;
    m_directions[entry] = value;
    return true;
}

QStringList RoutingFamily::groupMessages(int field, int first, int last) const
{
    QStringList messages;
    if (groupWidth(field) == 0)
        return messages;
    // Clamped to the existing groups, so a read of 0 to FFFF covers 0 to GroupCount-1; first
    // greater than last gives no messages.
    first = qMax(first, 0);
    last = qMin(last, GroupCount - 1);
    // Up to four consecutive groups per message; a group a fault leaves out ends one.
    for (int start = first; start <= last;) {
        if (itemDropped(GroupReadCode, field, start)) {
            ++start;
            continue;
        }
        // "CC44", the field in two decimal digits, the first group in four hex digits, then the
        // values back to back.
        QString line = QStringLiteral("CC44") + dec2(field) + hex4(start);
        int g = start;
        for (; g <= last && g < start + ValuesPerMessage && !itemDropped(GroupReadCode, field, g); ++g)
            line += m_groups[g][field];
        messages.append(line);
        start = g;
    }
    return messages;
}

bool RoutingFamily::handle(const QString &command, SimOutput &out)
{
    // Prefixes are tried in this order; a command none of them matches returns false.
    if (command.startsWith(QLatin1String("44")) || command.startsWith(QLatin1String("45"))
        || command.startsWith(QLatin1String("46")))
        return handleGroups(command, out);
    if (command == QLatin1String("4003FF") || command.startsWith(QLatin1String("48")))
        return handleSmartRoutes(command, out);
    if (command.startsWith(QLatin1String("55")))
        return handleVirtualRoutes(command, out);
    if (command.startsWith(QLatin1String("56")) || command.startsWith(QLatin1String("57")))
        return handleDirections(command, out);
    return false;
}

bool RoutingFamily::handleGroups(const QString &command, SimOutput &out)
{
    // Dumps all nine fields of every group.
    if (command == QLatin1String("4400FF")) {
        for (int f = 1; f <= 9; ++f) {
            for (const QString &line : groupMessages(f, 0, GroupCount - 1))
                out.sendLine(line);
        }
        return true;
    }
    if (command.startsWith(QLatin1String("46"))) {
        const auto field = decValue(QStringView(command).mid(2, 2));
        const auto first = hexValue(QStringView(command).mid(4, 4));
        const auto last = hexValue(QStringView(command).mid(8, 4));
        // A read is exactly "46" + field + first + last, e.g. "460100000009" for field 1 of groups
        // 0-9. A malformed read is still consumed, with a note and no reply.
        if (command.size() != 12 || !field || !first || !last) {
            out.note(QStringLiteral("routing: bad group read %1").arg(command));
            return true;
        }
        // A field that does not exist has no messages, only the echo.
        for (const QString &line : groupMessages(*field, int(*first), int(*last)))
            out.sendLine(line);
        out.sendLine(QStringLiteral("CC") + command);
        return true;
    }
    if (!command.startsWith(QLatin1String("45")))
        return false;
    const auto write = writeOf(command);
    if (!write || groupWidth(write->field) == 0 || write->record >= GroupCount) {
        out.note(QStringLiteral("routing: bad group write %1").arg(command));
        return true;
    }
    // The value is cut to the field width before checking, so trailing characters are ignored.
    if (writeRefused(command) || !setGroupValue(write->record, write->field, write->value.left(groupWidth(write->field))))
        out.note(QStringLiteral("routing: group value refused %1").arg(command));
    // The reply carries the stored value whether or not the write took, so a refused write shows
    // the old value.
    out.sendLine(QStringLiteral("CC45") + dec2(write->field) + hex4(write->record)
                 + m_groups[write->record][write->field]);
    return true;
}

bool RoutingFamily::handleSmartRoutes(const QString &command, SimOutput &out)
{
    if (command == QLatin1String("4003FF")) {
        // In "47" the prefix travels in four characters, the added digits in eight.
        static const int widths[4] = {0, 4, 8, 2};
        for (int f = 1; f <= 3; ++f) {
            for (int start = 0; start < SmartRouteCount; start += ValuesPerMessage) {
                QString line = QStringLiteral("CC47") + dec2(f) + hex4(start);
                // Each line carries ValuesPerMessage consecutive routes from start.
                for (int r = start; r < start + ValuesPerMessage; ++r)
                    line += m_smart[r][f].left(widths[f]);
                out.sendLine(line);
            }
        }
        return true;
    }
    const auto write = writeOf(command);
    if (!write || smartRouteWidth(write->field) == 0 || write->record >= SmartRouteCount) {
        out.note(QStringLiteral("routing: bad smart-route write %1").arg(command));
        return true;
    }
    if (writeRefused(command) || !setSmartRouteValue(write->record, write->field, write->value.left(smartRouteWidth(write->field))))
        out.note(QStringLiteral("routing: smart-route value refused %1").arg(command));
    out.sendLine(QStringLiteral("CC48") + dec2(write->field) + hex4(write->record)
                 + m_smart[write->record][write->field]);
    return true;
}

bool RoutingFamily::handleVirtualRoutes(const QString &command, SimOutput &out)
{
    if (command == QLatin1String("55FF")) {
        for (int f = 1; f <= 2; ++f) {
            // One line per route and field, unlike the grouped lines for groups and smart routes.
            for (int r = 0; r < VirtualRouteCount; ++r)
                out.sendLine(QStringLiteral("CC55") + dec2(f) + hex4(r) + m_virtual[r][f]);
        }
        return true;
    }
    const auto write = writeOf(command);
    if (!write || virtualRouteWidth(write->field) == 0 || write->record >= VirtualRouteCount) {
        out.note(QStringLiteral("routing: bad virtual-route write %1").arg(command));
        return true;
    }
    if (writeRefused(command) || !setVirtualRouteValue(write->record, write->field, write->value.left(virtualRouteWidth(write->field))))
        out.note(QStringLiteral("routing: virtual-route value refused %1").arg(command));
    out.sendLine(QStringLiteral("CC55") + dec2(write->field) + hex4(write->record)
                 + m_virtual[write->record][write->field]);
    return true;
}

bool RoutingFamily::handleDirections(const QString &command, SimOutput &out)
{
    if (command == QLatin1String("57FF")) {
        for (int e = 0; e < DirectionCount; ++e)
            out.sendLine(QStringLiteral("CC56") + hex2(e) + m_directions[e]);
        return true;
    }
    if (command == QLatin1String("56FFFF")) {
        // Empties every direction and answers with a single all-"F" line under entry "FF".
        m_directions.fill(allF(DirectionWidth));
        out.sendLine(QStringLiteral("CC56FF") + allF(DirectionWidth));
        return true;
    }
    if (!command.startsWith(QLatin1String("56")))
        return false;
    const auto entry = hexValue(QStringView(command).mid(2, 2));
    if (command.size() < 4 || !entry || *entry >= DirectionCount) {
        out.note(QStringLiteral("routing: bad direction write %1").arg(command));
        return true;
    }
    // mid takes at most DirectionWidth characters; a shorter value fails the width check, and the
    // entry keeps its text.
    if (writeRefused(command) || !setDirection(int(*entry), command.mid(4, DirectionWidth)))
        out.note(QStringLiteral("routing: direction refused %1").arg(command));
    out.sendLine(QStringLiteral("CC56") + hex2(*entry) + m_directions[*entry]);
    return true;
}

QJsonObject RoutingFamily::saveState() const
{
    QList<QStringList> groups, smart, virt;
    // Skips element 0, so the first text of each JSON row is field 1.
    for (const Group &g : m_groups)
        groups.append(QStringList(g.begin() + 1, g.end()));
    for (const SmartRoute &r : m_smart)
        smart.append(QStringList(r.begin() + 1, r.end()));
    for (const VirtualRoute &r : m_virtual)
        virt.append(QStringList(r.begin() + 1, r.end()));
    QJsonObject state;
    state.insert(QStringLiteral("groups"), rowsToJson(groups));
    state.insert(QStringLiteral("smartRoutes"), rowsToJson(smart));
    state.insert(QStringLiteral("virtualRoutes"), rowsToJson(virt));
    state.insert(QStringLiteral("directions"),
                 QJsonArray::fromStringList(QStringList(m_directions.begin(), m_directions.end())));
    return state;
}

bool RoutingFamily::loadState(const QJsonObject &state, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = QStringLiteral("routing: ") + text;
        return false;
    };
    // Each table: an array of `count` rows of `fields` texts, every one acceptable.
    auto table = [&](const QString &key, int count, int fields, const std::function<bool(int, const QString &)> &ok,
                     QList<QStringList> *rows) {
        const QJsonValue value = state.value(key);
        if (!value.isArray() || value.toArray().size() != count)
            return fail(QStringLiteral("\"%1\" is not an array of %2 rows").arg(key).arg(count));
        for (const QJsonValue &row : value.toArray()) {
            const QJsonArray list = row.toArray();
            if (!row.isArray() || list.size() != fields)
                return fail(QStringLiteral("\"%1\": a row is not %2 texts").arg(key).arg(fields));
            QStringList texts;
            for (int f = 0; f < fields; ++f) {
                const QString text = list.at(f).toString();
                // ok gets f + 1 because index 0 of a JSON row is field 1.
                if (!list.at(f).isString() || !ok(f + 1, text))
                    return fail(QStringLiteral("\"%1\": bad value \"%2\"").arg(key, text));
                texts.append(text);
            }
            rows->append(texts);
        }
        return true;
    };
    QList<QStringList> groups, smart, virt, directions;
    // Tables are parsed into local lists, and members are written only after all four pass, so a
    // failed load changes nothing.
    if (!table(QStringLiteral("groups"), GroupCount, 9, &RoutingFamily::isGroupValue, &groups)
        || !table(QStringLiteral("smartRoutes"), SmartRouteCount, 3, &RoutingFamily::isSmartRouteValue, &smart)
        || !table(QStringLiteral("virtualRoutes"), VirtualRouteCount, 2, &RoutingFamily::isVirtualRouteValue, &virt))
        return false;
    const QJsonValue dirs = state.value(QStringLiteral("directions"));
    if (!dirs.isArray() || dirs.toArray().size() != DirectionCount)
        return fail(QStringLiteral("\"directions\" is not an array of %1 texts").arg(DirectionCount));
    // Directions also go to a local array first, so a bad entry leaves m_directions as it was.
    std::array<QString, DirectionCount> loadedDirections;
    for (int e = 0; e < DirectionCount; ++e) {
        const QJsonValue v = dirs.toArray().at(e);
        if (!v.isString() || !isDirectionValue(v.toString()))
            return fail(QStringLiteral("\"directions\": bad value \"%1\"").arg(v.toString()));
        loadedDirections[e] = v.toString();
    }
    for (int g = 0; g < GroupCount; ++g) {
        for (int f = 1; f <= 9; ++f)
            m_groups[g][f] = groups.at(g).at(f - 1);
    }
    for (int r = 0; r < SmartRouteCount; ++r) {
        for (int f = 1; f <= 3; ++f)
            m_smart[r][f] = smart.at(r).at(f - 1);
    }
    for (int r = 0; r < VirtualRouteCount; ++r) {
        for (int f = 1; f <= 2; ++f)
            m_virtual[r][f] = virt.at(r).at(f - 1);
    }
    m_directions = loadedDirections;
    return true;
}

} // namespace vivasim
