#pragma once

#include "SimFamily.h"

#include <QStringList>

#include <array>

namespace vivasim {

// The four routing tables, each value held as the text the link carries: twelve trunk
// groups (fields 01-09: 01 office code, digits filled with "F" to 2; 02 number length,
// 03 grade, 05 prefix method, 06 interval, 09 equal-position dialling, two hex digits
// each; 04 prefix digits and 08 withheld digits, filled with "F" to 8; 07 outgoing method,
// "FF" for a direct office or a digit and "F"), 32 smart routes (01 prefix and 02 added
// digits, filled to 8; 03 trunk group, two hex digits, "FF" none), 256 virtual routes (01
// the number filled to 16; 02 the trunk, "FF" none) and 32 direction prefixes (route as two
// digits and prefix, filled to 8; all "F" when empty).
//
// Commands:
//   "4400FF"                         every group field 01-09 as "44" messages of four groups
//   "46" + ff + first + last         the "44" messages of field ff over the groups, then
//                                    the command echoed back
//   "45" + ff + gggg + value         a group field; answered "45" + ff + gggg + the value held
//   "4003FF"                         the smart routes as "47" messages of four routes; field
//                                    01 travels in four characters there
//   "48" + ff + rrrr + value         a smart-route field; answered with the value held
//   "55FF"                           "55" for every virtual route and field
//   "55" + ff + rrrr + value         a virtual-route field; answered with the value held
//   "57FF"                           32 "56" messages, one per direction prefix
//   "56" + ee + value                a direction prefix; answered "56" + ee + the value held
//   "56FFFF"                         every direction prefix emptied; answered "56FF" + eight "F"
// A value the exchange would not hold leaves the field as it was; the answer still carries
// what is held (a longer value is read by its first characters).
class RoutingFamily : public SimFamily
{
public:
    static constexpr int GroupCount = 12;
    static constexpr int SmartRouteCount = 32;
    static constexpr int VirtualRouteCount = 256;
    static constexpr int DirectionCount = 32;
    static constexpr int ValuesPerMessage = 4;

    RoutingFamily();

    QString name() const override { return QStringLiteral("routing"); }
    bool handle(const QString &command, SimOutput &out) override;
    void maintenance(Maintenance kind) override;
    QJsonObject saveState() const override;
    bool loadState(const QJsonObject &state, QString *error) override;

    // Characters of a field on the link; 0 for a field that does not exist.
    static int groupWidth(int field);       // 01-09
    static int smartRouteWidth(int field);  // 01-03
    static int virtualRouteWidth(int field); // 01-02
    static constexpr int DirectionWidth = 8;

    // Whether the exchange would hold a value (of exactly the field's width).
    static bool isGroupValue(int field, const QString &value);
    static bool isSmartRouteValue(int field, const QString &value);
    static bool isVirtualRouteValue(int field, const QString &value);
    static bool isDirectionValue(const QString &value);

    // Values as held (empty outside the tables).
    QString groupValue(int group, int field) const;
    QString smartRouteValue(int route, int field) const;
    QString virtualRouteValue(int route, int field) const;
    QString direction(int entry) const;
    // Stores an acceptable value; false, and nothing changes, otherwise.
    bool setGroupValue(int group, int field, const QString &value);
    bool setSmartRouteValue(int route, int field, const QString &value);
    bool setVirtualRouteValue(int route, int field, const QString &value);
    bool setDirection(int entry, const QString &value);

    // The "44" messages of one field over a range of groups.
    QStringList groupMessages(int field, int first, int last) const;

    void factoryReset();

private:
    using Group = std::array<QString, 10>;      // indexed by field, 0 unused
    using SmartRoute = std::array<QString, 4>;  // indexed by field, 0 unused
    using VirtualRoute = std::array<QString, 3>; // indexed by field, 0 unused

    bool handleGroups(const QString &command, SimOutput &out);
    bool handleSmartRoutes(const QString &command, SimOutput &out);
    bool handleVirtualRoutes(const QString &command, SimOutput &out);
    bool handleDirections(const QString &command, SimOutput &out);

    std::array<Group, GroupCount> m_groups;
    std::array<SmartRoute, SmartRouteCount> m_smart;
    std::array<VirtualRoute, VirtualRouteCount> m_virtual;
    std::array<QString, DirectionCount> m_directions;
};

} // namespace vivasim
