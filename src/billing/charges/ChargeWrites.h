#pragma once

#include "billing/BillChanges.h"
#include "billing/DestinationLookup.h"
#include "billing/charges/ChargeCondition.h"

#include <QList>
#include <QSqlDatabase>
#include <QMetaType>
#include <QString>

#include <functional>

// The changes the call-charge window makes to Bill.db. Each runs its statements on the
// connection it is given, inside a transaction that the caller owns (the Bill.db writer's
// job transaction): a failure returns ok = false and the caller rolls everything back.
// Each that changes anything also records the change (BillChanges) in that transaction,
// with who made it (stamp): the change and its record are committed together.
namespace ChargeWrites {

struct Outcome
{
    bool ok = false;
    QString error;
    qint64 rows = 0; // records changed
    bool cancelled = false;
    BillChanges::Change change; // its record; id -1 when nothing changed
};

enum class SettleMode { Keep, Delete };

// Marks paid (Keep) or deletes (Delete) the records of c within its snapshot (c.maxId must
// be set: a record stored after the query is never touched). The change is recorded, its
// records listed, even when it finds none.
Outcome settle(QSqlDatabase db, const ChargeCondition &c, SettleMode mode, const BillChanges::Stamp &stamp = {});

// Marks paid exactly the records of ids (a guest's bill), recorded as SettledStay with
// those IDs. Every one must still be there and unpaid: otherwise nothing changes and the
// error says so (the bill was overtaken; it is read again).
Outcome settleIds(QSqlDatabase db, const QList<qint64> &ids, const BillChanges::Stamp &stamp = {});

// Sets the records of the recorded settlement `change` (kept, of the call-charge window)
// back to unpaid, by the IDs recorded with it, recorded as Undone. Refused (ok false,
// refusal set) when the change is not a kept settlement, or when a newer settlement or
// undo has been recorded since.
enum class UndoRefusal { None, NotKept, Newer, Missing };
struct UndoOutcome
{
    Outcome outcome;
    UndoRefusal refusal = UndoRefusal::None;
};
UndoOutcome undoSettlement(QSqlDatabase db, qint64 change, const BillChanges::Stamp &stamp = {});

// Sets the paid mark of one record; rows is 0 when the record is gone or already had it
// (and then nothing is recorded).
Outcome setPaid(QSqlDatabase db, qint64 id, bool paid, const BillChanges::Stamp &stamp = {});

// One record whose destination and class the destination table now names differently.
struct ClassChange
{
    qint64 id = 0;
    QString oldDest;
    int oldClass = 0;
    QString dest;
    int callClass = 0;
};

using Progress = std::function<void(qint64 done, qint64 total)>;
using Lookup = std::function<Destination(const QString &dialled)>;

// The records of c (within its snapshot) whose Dest or TShCls differ from what lookup now
// gives for the called number as sent (CalledRaw; Recver for records stored before it
// was kept). Reads only. error is set on a database error; cancelled stops early.
QList<ClassChange> classChanges(QSqlDatabase db, const ChargeCondition &c, const Lookup &lookup,
                                const std::function<bool()> &cancelled, QString *error,
                                const Progress &progress = {});

// Writes the changes, each only while the record still holds its old values (a record
// changed or deleted meanwhile is left alone). rows counts the records written; the change
// is recorded with that count.
Outcome applyClassChanges(QSqlDatabase db, const QList<ClassChange> &changes, const Progress &progress = {},
                          const std::function<bool()> &cancelled = {}, const BillChanges::Stamp &stamp = {});

} // namespace ChargeWrites

Q_DECLARE_METATYPE(ChargeWrites::Outcome)
