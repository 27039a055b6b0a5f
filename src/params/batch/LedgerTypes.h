#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

// The vocabulary of the write ledger (WriteLedger): which family a setting belongs to, how
// a setting is named, and what a command sent to the exchange writes or reads.
namespace Ledger {

// The families that talk to the exchange. Numbers are stable: they key the ledger.
enum Family : int {
    System = 1,
    Extensions,
    Accounts,
    Trunks,
    TrunkGroups,
    SmartRoutes,
    VirtualRoutes,
    Directions,
    Prefixes,
    Night,
    Tariffs,
    Periods,
    Grades,
};

// Where a decoded value comes from: the exchange's report (the answer to a read, which
// settles reads only) or its answer to a write (which settles the reads and the oldest
// write of the setting, compared with the value sent).
enum class Source { Report, Answer };

} // namespace Ledger

// One setting of the exchange: a family, the family's record index, the family's own field
// id, and for rows that are keyed by a text (a tariff's prefix, a number of a prefix list)
// that text.
struct LedgerKey
{
    int family = 0;
    int row = 0;
    int field = 0;
    QString item;

    bool operator==(const LedgerKey &other) const = default;
};

inline size_t qHash(const LedgerKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.family, key.row, key.field, key.item);
}

// What one command writes or reads, as the family that owns the command reads it. A
// command may cover several settings (a read over a range, a block of call limits).
struct LedgerItem
{
    LedgerKey key;
    bool read = false;
    // A write: the value sent, in the form the family's decoder gives for the answer, so
    // that the two compare as decoded values.
    QString value;
    // The exchange sets this field for a block of rows at once (a trunk type for the six
    // trunks of a board): an answer that differs may be another row's write, so a
    // difference is a refusal only when no answer with the value sent came by the answer
    // time.
    int blockSize = 0;
};

// A family as the ledger sees it: what its commands write or read, and the names the list
// of unconfirmed writes shows. A family registers one with WriteLedger::addSource().
class LedgerSource
{
public:
    virtual ~LedgerSource() = default;
    // The settings a command covers. wire is the command as it travels, without "CC" and
    // without "*" ("2203000507"). Empty when the command is not the family's, or is a read
    // of everything (whose answers the family takes whenever they come).
    virtual QList<LedgerItem> itemsOf(const QString &wire) const = 0;
    // The page ("分机参数"), the row ("8001"), the field ("等级A") of a setting.
    virtual QString pageText(const LedgerKey &key) const = 0;
    virtual QString rowText(const LedgerKey &key) const = 0;
    virtual QString fieldText(const LedgerKey &key) const = 0;
    // A value of the setting as the operator reads it (by default the value itself).
    virtual QString valueText(const LedgerKey &key, const QString &value) const
    {
        Q_UNUSED(key);
        return value;
    }
    // The right that guards writing the setting ("重发" asks it).
    virtual int right(const LedgerKey &key) const = 0;
    // The families this source answers for (one, or several for the routing tables).
    virtual QList<int> families() const = 0;
};
