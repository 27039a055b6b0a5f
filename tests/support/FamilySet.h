#pragma once

#include "billing/discounts/ChargeTableFamily.h"
#include "billing/tariffs/TariffFamily.h"
#include "params/accounts/AccountFamily.h"
#include "params/extensions/ExtensionFamily.h"
#include "params/night/NightFamily.h"
#include "params/prefixes/PrefixFamily.h"
#include "params/routing/RoutingFamily.h"
#include "params/system/SystemFamily.h"
#include "params/trunks/TrunkFamily.h"

#include <QList>
#include <QString>
#include <QStringList>

class ExchangeLink;

// Every parameter family of the program on the open Switch.db, wired to each other and to
// a link as AppCore wires them, for tests and fuzz targets that send the exchange's
// messages through the real code table and then look at what the families keep.
//
// snapshot() writes out what a family holds in memory and shows in its grid, one line per
// row: every array field the family keeps and every cell of its grids (display text, tick
// and colour). Two sets loaded from the same table give the same snapshot; a set that
// took messages and a set loaded afterwards give the same one when every stored value
// reads back unchanged. Left out are the differences the load makes by design: the trunk
// type (unknown after a load until the exchange reports it) and the order of the list
// classes of the prefixes (a new number takes the first free slot in memory and the end
// of the table).
class FamilySet
{
public:
    enum class Family { System, Extensions, Accounts, Trunks, Routing, Prefixes, Night, Tariffs, Periods, Grades };
    static QList<Family> all();
    static QString name(Family family);

    FamilySet();
    FamilySet(const FamilySet &) = delete;
    FamilySet &operator=(const FamilySet &) = delete;

    // Loads every family from the tables, in the program's order. False when one fails.
    bool load();
    // Loads one family and what it is sized and named by (the system parameters, the
    // extensions).
    bool load(Family family);
    // Sends through the link and takes its messages.
    void attach(ExchangeLink &link);

    // grid false leaves out the grids of the families that keep an array beside them
    // (system, extensions, accounts, trunks, routing): the array alone, and quicker.
    QStringList snapshot(Family family, bool grid = true) const;
    QStringList snapshot() const;
    // One record of the families kept by record (extensions, accounts, trunks) as its
    // snapshot line shows it; empty for the others.
    QString recordLine(Family family, int index) const;
    // The same record as a load makes it from its table row now (the load's own rules,
    // without loading the whole table).
    QString loadedRecordLine(Family family, int index) const;

    SystemFamily system;
    ExtensionFamily extensions;
    AccountFamily accounts;
    TrunkFamily trunks;
    RoutingFamily routing;
    PrefixFamily prefixes;
    NightFamily night;
    TariffFamily tariffs;
    ChargeTableFamily periods{ChargeLayout::periods()};
    ChargeTableFamily grades{ChargeLayout::grades()};
};

// What a fresh set loaded from the tables shows of a family: the snapshot a set that took
// messages must still give.
QStringList ReloadedSnapshot(FamilySet::Family family);
