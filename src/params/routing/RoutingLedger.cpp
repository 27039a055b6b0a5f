/*
 * Turns a command string sent to the exchange into ledger items, one per (table, record, field)
 * setting it touches, and names those settings for the ledger's page, row, field and right.
 * commandItems reads a two-character code and a two-digit decimal sub-code, then branches on the
 * code. Field writes ("45", "48", "55") go through RoutingCodec's decoders and give at most one
 * item carrying the decoded text. Reads ("46" over a range, "57FF") give items flagged true with
 * no value. The texts look up the tables given to the constructor, any of which may be null.
 */
#include "params/routing/RoutingLedger.h"

#include "core/TextHelpers.h"
#include "params/ParamRights.h"
#include "params/routing/RouteTableModel.h"
#include "params/routing/RoutingCodec.h"

using namespace RoutingCodec;

namespace {

// Adds one write item only when the decoder accepted the text; a refused value leaves the command
// with no item.
void append(QList<LedgerItem> &items, int family, const std::optional<Value> &value)
{
    if (value)
        items.append({{family, value->record, value->field, QString()}, false, value->text, 0});
}

} // namespace

QList<LedgerItem> RoutingLedger::commandItems(const QString &wire)
{
    QList<LedgerItem> items;
    // Too short to hold the code and sub-code, so nothing can be read from it.
    if (wire.size() < 4)
        return items;
    const QStringView code = QStringView(wire).left(2);
    // A sub-code that is not a decimal number leaves sub empty, and then every branch except "56"
    // adds nothing.
    const auto sub = Num::dec(QStringView(wire).mid(2, 2));
    const QStringView rest = QStringView(wire).mid(4);
    if (code == u"45" && sub) {
        append(items, Ledger::TrunkGroups, decodeGroupField(int(*sub), rest));
    } else if (code == u"46" && sub && wire.size() == 12) {
        const int field = groupFieldOfSubCode(int(*sub));
        const auto first = Num::hex(QStringView(wire).mid(4, 4));
        const auto last = Num::hex(QStringView(wire).mid(8, 4));
        if (field >= 0 && first && last) {
            // The range is clamped to 0..GroupCount-1, so a last of "FFFF" stops at the last
            // group; a first above the last gives no items.
            for (qint64 g = qMax<qint64>(0, *first); g <= qMin<qint64>(*last, GroupCount - 1); ++g)
                items.append({{Ledger::TrunkGroups, int(g), field, QString()}, true, QString(), 0});
        }
    } else if (code == u"48" && sub) {
        append(items, Ledger::SmartRoutes, decodeSmartRouteField(int(*sub), rest));
    } else if (code == u"55" && sub) {
        append(items, Ledger::VirtualRoutes, decodeVirtualRouteField(int(*sub), rest));
    } else if (code == u"57" && wire == QLatin1String("57FF")) {
        for (int e = 0; e < DirectionCount; ++e)
            items.append({{Ledger::Directions, e, 0, QString()}, true, QString(), 0});
    } else if (code == u"56") {
        const auto change = decodeDirection(QStringView(wire).mid(2));
        if (!change)
            return items;
        if (change->kind == DirectionChange::Kind::ClearAll) {
            for (int e = 0; e < DirectionCount; ++e)
                items.append({{Ledger::Directions, e, 0, QString()}, false, QString(""), 0});
        } else if (change->entry >= 0 && change->entry < DirectionCount) {
            // A null text becomes an empty string for the same reason; an entry outside
            // 0..DirectionCount-1 adds nothing.
            items.append({{Ledger::Directions, change->entry, 0, QString()}, false,
                          change->text.isNull() ? QString("") : change->text, 0});
        }
    }
    return items;
}

// Directions have no RouteTableModel, so they, unknown families and tables not given all yield
// null.
const RouteTableModel *RoutingLedger::table(int family) const
{
    switch (family) {
    case Ledger::TrunkGroups: return m_groups;
    case Ledger::SmartRoutes: return m_smart;
    case Ledger::VirtualRoutes: return m_virtual;
    default: return nullptr;
    }
}

QString RoutingLedger::pageText(const LedgerKey &key) const
{
    switch (key.family) {
    case Ledger::TrunkGroups: return QStringLiteral("中继组参数");
    case Ledger::SmartRoutes: return QStringLiteral("智能路由");
    case Ledger::VirtualRoutes: return QStringLiteral("虚拟路由");
    // Every family not listed, Directions included, falls here.
    default: return QStringLiteral("局向字头");
    }
}

QString RoutingLedger::rowText(const LedgerKey &key) const
{
    switch (key.family) {
    // Trunk groups keep their record number as is; direction prefixes and the other tables show
    // the record plus one.
    case Ledger::TrunkGroups: return QStringLiteral("中继组%1").arg(key.row);
    case Ledger::Directions: return QStringLiteral("局向%1").arg(key.row + 1);
    default: return QString::number(key.row + 1);
    }
}

QString RoutingLedger::fieldText(const LedgerKey &key) const
{
    if (key.family == Ledger::Directions)
        return QStringLiteral("局向字头");
    const RouteTableModel *t = table(key.family);
    // Without a table (direction prefixes are handled above) the field number itself is shown.
    return t ? t->columnTitle(key.field + 1) : QString::number(key.field);
}

int RoutingLedger::right(const LedgerKey &key) const
{
    switch (key.family) {
    case Ledger::TrunkGroups:
    case Ledger::SmartRoutes: return ParamRights::Trunks;
    // Direction prefixes fall to the default and are checked against the VirtualRoutes right.
    default: return ParamRights::VirtualRoutes;
    }
}
