/*
 * Holds one instance of each parameter family, wires them together in the constructor, loads them
 * from the tables, attaches them to an ExchangeLink and writes their state out as text lines that
 * tests compare. The constructor has to run before any load, because it hands each family the
 * system and extension models it is sized and named by, and it gives trunks a board source that
 * asks routing for office codes. snapshot() picks a printer per family. Families kept by record go
 * through recordLine(). Routing prints each route table and its directions. Prefixes print each
 * class's slots. Night, tariffs, periods and grades print only their grid cells through addGrid().
 * loadedRecordLine() reads one table row and passes it through the codecs' load rules, so a test
 * can compare one record in memory with what a reload would give without reloading the whole
 * table.
 */
#include "FamilySet.h"

#include "core/Database.h"
#include "link/ExchangeLink.h"
#include "params/accounts/AccCodec.h"
#include "params/trunks/TrkCodec.h"
#include "params/prefixes/PrefixCodec.h"
#include "params/routing/RoutingCodec.h"
#include "params/system/SysParaLayout.h"
#include "params/trunks/TrkFields.h"

#include <QAbstractItemModel>
#include <QSqlQuery>
#include <algorithm>

namespace {

// Every cell of a grid: display text, then the tick and colour roles the models use.
void addGrid(QStringList &lines, const QString &name, const QAbstractItemModel &model, int skipColumn = -1)
{
    // Each model row becomes one line with its cells joined by tabs. Each cell holds three values
    // separated by '|': display text, UserRole+1 and UserRole+2. For example, a cell showing "12"
    // with tick "1" and no colour prints as "12|1|".
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(); ++c) {
            // The trunk snapshot uses this to drop its type column. The default of -1 matches no
            // column, so every cell is kept.
            if (c == skipColumn)
                continue;
            const QModelIndex i = model.index(r, c);
            cells << model.data(i, Qt::DisplayRole).toString() + QLatin1Char('|')
                         + model.data(i, Qt::UserRole + 1).toString() + QLatin1Char('|')
                         + model.data(i, Qt::UserRole + 2).toString();
        }
        // The row index is part of each line, so when two snapshots differ, the differing line
        // names its row.
        lines << QStringLiteral("%1 grid %2: %3").arg(name).arg(r).arg(cells.join(QLatin1Char('\t')));
    }
}

// Both recordLine() and loadedRecordLine() go through this fixed field order. A record in memory
// and the same record built from its row therefore print identically when their fields match.
QString accountLine(const AccRecord &r)
{
    return QStringList{r.info,
                       QString::number(r.onOff),
                       QString::number(r.dept),
                       QString::number(r.levelA),
                       QString::number(r.levelB),
                       QString::number(r.roam),
                       QString::number(r.keep),
                       QString::number(r.loc),
                       QString::number(r.spe),
                       QString::number(r.trt),
                       r.pass,
                       r.dur,
                       QString::number(r.foreMode),
                       QString::number(r.iniFore),
                       QString::number(r.fore),
                       QString::number(r.rent),
                       QString::number(r.custId)}
        .join(QLatin1Char('\t'));
}

// The group slots are joined with commas into a single field. Slots 3 and 7 print as "3,7" in one
// tab column, so the columns after it do not shift.
QString trunkLine(const TrkRecord &r)
{
    QStringList slotList;
    for (int s : r.groupSlots)
        slotList << QString::number(s);
    // The type is left out: a load does not read it.
    return QStringList{r.info,
                       QString::number(r.onOff),
                       QString::number(r.trkFee),
                       QString::number(r.sendType),
                       r.outNumber,
                       r.outType,
                       QString::number(r.trkWay),
                       QString::number(r.trkGroup),
                       QString::number(r.inside1),
                       QString::number(r.inside2),
                       r.addIP,
                       r.addType,
                       r.groupCall,
                       slotList.join(QLatin1Char(',')),
                       QString::number(r.busyCall),
                       QString::number(r.connectBusyCall),
                       QString::number(r.connect),
                       QString::number(r.linkType),
                       QString::number(r.dayConnect),
                       QString::number(r.nightConnect),
                       QString::number(r.showCall),
                       QString::number(r.inCall),
                       r.eqptCall,
                       r.feeSwitch,
                       r.callKeep,
                       r.autoWay,
                       r.outLinkNumber}
        .join(QLatin1Char('\t'));
}

// Prints the first `fields` values of each row, where `fields` is the codec's field count for that
// kind of route table. The grid is printed after the rows only when asked for.
void addRoutes(QStringList &lines, const QString &name, const RouteTableModel &model, int fields, bool grid)
{
    for (int r = 0; r < model.count(); ++r) {
        QStringList values;
        for (int f = 0; f < fields; ++f)
            values << model.value(r, f);
        lines << QStringLiteral("%1 %2: %3").arg(name).arg(r).arg(values.join(QLatin1Char('\t')));
    }
    if (grid)
        addGrid(lines, name, model);
}

} // namespace

// The whole-set snapshot() walks the families in this order. It is the enum's order, which differs
// from the order load() uses.
QList<FamilySet::Family> FamilySet::all()
{
    return {Family::System, Family::Extensions, Family::Accounts, Family::Trunks, Family::Routing,
            Family::Prefixes, Family::Night, Family::Tariffs, Family::Periods, Family::Grades};
}

QString FamilySet::name(Family family)
{
    // Every enumerator has a case here. The empty string after the switch is returned only for a
    // value outside the enum.
    switch (family) {
    case Family::System: return QStringLiteral("system");
    case Family::Extensions: return QStringLiteral("extensions");
    case Family::Accounts: return QStringLiteral("accounts");
    case Family::Trunks: return QStringLiteral("trunks");
    case Family::Routing: return QStringLiteral("routing");
    case Family::Prefixes: return QStringLiteral("prefixes");
    case Family::Night: return QStringLiteral("night");
    case Family::Tariffs: return QStringLiteral("tariffs");
    case Family::Periods: return QStringLiteral("periods");
    case Family::Grades: return QStringLiteral("grades");
    }
    return QString();
}

// System and extensions are cross-linked with each other, and trunks and accounts get both models.
// A load of any of these families reads counts and names through these pointers.
FamilySet::FamilySet()
{
    extensions.setSystemParameters(system.model());
    system.setExtensionDirectory(extensions.model());
    trunks.setSystemParameters(system.model());
    trunks.setExtensions(extensions.model());
    // The lambda captures this and asks routing at call time, so trunks see whatever office codes
    // routing holds at that moment. The set must outlive its trunk model's use of the lambda.
    trunks.model()->setBoardSource([this](int group) { return routing.officeCode(group); });
    accounts.setSystemParameters(system.model());
    accounts.setExtensions(extensions.model());
}

bool FamilySet::load()
{
    // Each load call comes before `&& ok`, so a failure never short-circuits the loads that
    // follow. Every family is tried, and the result is false if any one failed.
    bool ok = system.load();
    ok = night.load() && ok;
    ok = periods.load() && ok;
    ok = grades.load() && ok;
    ok = routing.load() && ok;
    ok = prefixes.load() && ok;
    ok = extensions.load() && ok;
    ok = trunks.load() && ok;
    ok = accounts.load() && ok;
    ok = tariffs.load() && ok;
    return ok;
}

bool FamilySet::load(Family family)
{
    // The system parameters and extensions are loaded for every family because the other families
    // are sized and named by them. Here `&&` does skip the extensions load when the system load
    // fails.
    bool ok = system.load() && extensions.load();
    switch (family) {
    case Family::System:
    case Family::Extensions: break;
    case Family::Accounts: ok = accounts.load() && ok; break;
    // Routing is loaded before trunks because the trunk board source reads routing's office codes.
    // If routing fails, trunks are not loaded.
    case Family::Trunks: ok = routing.load() && trunks.load() && ok; break;
    case Family::Routing: ok = routing.load() && ok; break;
    case Family::Prefixes: ok = prefixes.load() && ok; break;
    case Family::Night: ok = night.load() && ok; break;
    case Family::Tariffs: ok = tariffs.load() && ok; break;
    case Family::Periods: ok = periods.load() && ok; break;
    case Family::Grades: ok = grades.load() && ok; break;
    }
    return ok;
}

void FamilySet::attach(ExchangeLink &link)
{
    // Each family gets the link twice: as the sink for the commands it sends and as the source of
    // the handlers for the messages it takes. Periods and grades share one type, so a single loop
    // serves both.
    system.setCommandSink(&link);
    system.registerHandlers(link);
    extensions.setCommandSink(&link);
    extensions.registerHandlers(link);
    trunks.setCommandSink(&link);
    trunks.registerHandlers(link);
    accounts.setCommandSink(&link);
    accounts.registerHandlers(link);
    for (ChargeTableFamily *family : {&periods, &grades}) {
        family->setCommandSink(&link);
        family->registerHandlers(link);
    }
    tariffs.setCommandSink(&link);
    tariffs.registerHandlers(link);
    prefixes.setCommandSink(&link);
    prefixes.registerHandlers(link);
    night.setCommandSink(&link);
    night.registerHandlers(link);
    routing.setCommandSink(&link);
    routing.registerHandlers(link);
}

QStringList FamilySet::snapshot(Family family, bool grid) const
{
    QStringList lines;
    const QString n = name(family);
    switch (family) {
    case Family::System:
        // The system family prints one value per layout entry, indexed by row. Its grid follows
        // only when grid is true.
        for (int row = 0; row < SysParaLayout::EntryCount; ++row)
            lines << QStringLiteral("system %1: %2").arg(row).arg(system.model()->value(row));
        if (grid)
            addGrid(lines, n, *system.model());
        break;
    case Family::Extensions:
        for (int p = 0; p < Ext::Records; ++p)
            lines << recordLine(family, p);
        if (grid)
            addGrid(lines, n, *extensions.model());
        break;
    case Family::Accounts:
        for (int i = 0; i < Acc::Records; ++i)
            lines << recordLine(family, i);
        if (grid)
            addGrid(lines, n, *accounts.model());
        break;
    case Family::Trunks:
        // Trunks print every record. In the grid, the column keyed "TrkType" is skipped for the
        // same reason trunkLine leaves the type out.
        for (int t = 0; t < Trk::Records; ++t)
            lines << recordLine(family, t);
        if (grid)
            addGrid(lines, n, *trunks.model(), TrkGrid::columnOfKey(QStringLiteral("TrkType")));
        break;
    case Family::Routing:
        // Each route table prints under its own label. The directions follow, one line per index,
        // and their grid prints under the label "direction".
        addRoutes(lines, QStringLiteral("group"), *routing.groups(), RoutingCodec::GroupFieldCount, grid);
        addRoutes(lines, QStringLiteral("smart route"), *routing.smartRoutes(), RoutingCodec::SmartRouteFieldCount, grid);
        addRoutes(lines, QStringLiteral("virtual route"), *routing.virtualRoutes(), RoutingCodec::VirtualRouteFieldCount,
                  grid);
        for (int e = 0; e < RoutingCodec::DirectionCount; ++e)
            lines << QStringLiteral("direction %1: %2").arg(e).arg(routing.directions()->text(e));
        if (grid)
            addGrid(lines, QStringLiteral("direction"), *routing.directions());
        break;
    case Family::Prefixes:
        for (int cls = 0; cls < PrefixCodec::ClassCount; ++cls) {
            QStringList slotList = prefixes.lists()->slotTexts(cls);
            // A list class keeps its numbers in the order of the table's rows once loaded,
            // and in the first free slot while running.
            if (!PrefixCodec::isPositional(cls)) {
                // Dropping empty slots and sorting makes a list class compare equal whichever slot
                // each number landed in. For example, slots "", "20", "10" print as "10,20".
                // Positional classes keep their slot order, blanks included.
                slotList.removeAll(QString());
                std::sort(slotList.begin(), slotList.end());
            }
            lines << QStringLiteral("prefix class %1: %2").arg(cls).arg(slotList.join(QLatin1Char(',')));
        }
        break;
    case Family::Night:
        // These four families have no array beside the grid, so their grid is printed whatever the
        // grid argument says.
        addGrid(lines, n, *night.model());
        break;
    case Family::Tariffs:
        addGrid(lines, n, *tariffs.model());
        break;
    case Family::Periods:
        addGrid(lines, n, *periods.model());
        break;
    case Family::Grades:
        addGrid(lines, n, *grades.model());
        break;
    }
    return lines;
}

QString FamilySet::recordLine(Family family, int index) const
{
    switch (family) {
    case Family::Extensions: {
        // The extension record's text array is printed in column order, joined by tabs.
        const ExtRecord &r = extensions.model()->record(index);
        return QStringLiteral("extension %1: %2").arg(index).arg(QStringList(r.text.begin(), r.text.end()).join(QLatin1Char('\t')));
    }
    case Family::Accounts:
        return QStringLiteral("account %1: %2").arg(index).arg(accountLine(accounts.model()->record(index)));
    case Family::Trunks:
        return QStringLiteral("trunk %1: %2").arg(index).arg(trunkLine(trunks.model()->record(index)));
    default:
        // Families that are not kept by record give an empty string.
        return QString();
    }
}

QString FamilySet::loadedRecordLine(Family family, int index) const
{
    // The first switch picks the table and its column names in codec order, so q.value(c) in the
    // second switch lines up with column c.
    QStringList columns;
    QString table;
    int count = 0;
    switch (family) {
    case Family::Extensions:
        table = QLatin1String(Ext::Table);
        count = Ext::ColumnCount;
        for (int c = 0; c < count; ++c)
            columns << Ext::columnName(Ext::Column(c));
        break;
    case Family::Accounts:
        table = QLatin1String(Acc::Table);
        count = Acc::FieldCount;
        for (int c = 0; c < count; ++c)
            columns << Acc::columnName(Acc::Field(c));
        break;
    case Family::Trunks:
        table = QLatin1String(Trk::Table);
        count = Trk::ColumnCount;
        for (int c = 0; c < count; ++c)
            columns << Trk::columnName(Trk::Column(c));
        break;
    default:
        return QString();
    }
    QSqlQuery q(Db::switchDb());
    // Column and table names come from the codecs and only the index is bound. A failed query or a
    // missing row yields "<no row N>" instead of a record line.
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE CsIndex = ?").arg(columns.join(QStringLiteral(", ")), table));
    q.addBindValue(index);
    if (!q.exec() || !q.next())
        return QStringLiteral("<no row %1>").arg(index);
    switch (family) {
    case Family::Extensions: {
        ExtRecord r;
        for (int c = 0; c < count; ++c)
            r.text[size_t(c)] = ExtCodec::loadedText(Ext::Column(c), q.value(c).toString());
        return QStringLiteral("extension %1: %2").arg(index).arg(QStringList(r.text.begin(), r.text.end()).join(QLatin1Char('\t')));
    }
    case Family::Accounts: {
        std::array<QVariant, Acc::FieldCount> values;
        for (int c = 0; c < count; ++c)
            values[size_t(c)] = q.value(c);
        // The account row is decoded with the system model's current extension count.
        return QStringLiteral("account %1: %2").arg(index).arg(accountLine(AccCodec::loadedRecord(values, system.model()->extensionCount())));
    }
    case Family::Trunks: {
        std::array<QString, Trk::ColumnCount> values;
        for (int c = 0; c < count; ++c)
            values[size_t(c)] = q.value(c).toString();
        // The trunk row is decoded with the trunk model's extension count and then printed by the
        // same trunkLine as the in-memory record.
        return QStringLiteral("trunk %1: %2").arg(index).arg(trunkLine(TrkCodec::loadRecord(values, trunks.model()->extensionCount())));
    }
    default:
        return QString();
    }
}

QStringList FamilySet::snapshot() const
{
    QStringList lines;
    // The snapshots of every family are concatenated in all() order, each with its grids.
    for (Family f : all())
        lines << snapshot(f);
    return lines;
}

QStringList ReloadedSnapshot(FamilySet::Family family)
{
    // A separate set is built and loaded so the set under test is left untouched. Only the
    // snapshot is returned; the result of load() is not passed on.
    FamilySet fresh;
    fresh.load(family);
    return fresh.snapshot(family);
}
