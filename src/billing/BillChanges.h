#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

// The record of operators' changes to stored call records, kept in Bill.db itself.
//
// Tables (created from data/bill_changes.sql: in the template Bill.db, and added to an older
// Bill.db at start by upgradeBillDb()):
//
//   BillChange      one row per change, in the order made
//     ID        INTEGER PRIMARY KEY AUTOINCREMENT: never given twice in one Bill.db
//     ChTime    TEXT, local time 'yyyy-MM-dd HH:mm:ss' (DbTime::text) when it was committed
//     Operator  TEXT, the operator logged in then ('' when nobody was)
//     Kind      INTEGER, a value of Kind below; the numbers are stored and never change
//     Records   INTEGER, the records changed
//     Amount    REAL, their charges (Bill.Total) together, in yuan
//     CondText  TEXT, what was chosen: the query's condition with its values
//               (conditionText()), or for a paid mark the record
//
//   BillChangeRec   the records a change covered, for the kinds listsRecords() names
//     ChangeID  INTEGER, BillChange.ID
//     RecID     INTEGER, Bill.ID of the record (PRIMARY KEY (ChangeID, RecID), WITHOUT ROWID)
//
// The records of one settlement are therefore
//   SELECT RecID FROM BillChangeRec WHERE ChangeID = ?
// For "结算并保留" (Kind 1) these are the records whose Paid the settlement set to 1 (records
// of the query already paid are not listed: it did not change them); they stay in Bill. For
// "结算并删除" (Kind 2) they are every record of the query, now gone from Bill (Bill.ID is
// AUTOINCREMENT, so such an ID never names another record later). For a paid mark (Kinds 3
// and 4) it is the one record. The IDs are read inside the change's transaction just before
// the change is made: exactly the records it changed, and Records equals their count. A
// re-classification (Kind 5) lists no records, only their count.
//
// Rules for code that uses these tables:
// - Only the writer thread (BillWriter's jobs) writes them, and only through record(),
//   called inside the transaction of the change itself, so that a change and its record
//   are committed together or not at all. Rows are never updated after that transaction
//   nor deleted.
// - The operation-log row that reports a change follows in Switch.db on the window's
//   thread and is tied to it by Switch.db's BillChangeLog (ChangeID, ChTime, LogID);
//   ChangeLog writes it, and at the next start writes any row that a crash left unwritten.
namespace BillChanges {


enum class Kind {
    SettledKept = 1,    // "结算并保留": the records marked paid
    SettledDeleted = 2, // "结算并删除": the records deleted
    MarkedPaid = 3,     // the paid mark of one record set
    MarkedUnpaid = 4,   // the paid mark of one record cleared
    Reclassified = 5,   // destination and class looked up again
    SettledStay = 6,    // "退房结账": the records of a guest's bill marked paid, by their IDs
    Undone = 7,         // "撤销结算": the records of an earlier settlement marked unpaid again
};

// Whether the records of a change of this kind are listed in BillChangeRec.
bool listsRecords(Kind kind);

// Who makes a change and of what, handed to the job by the window's thread.
struct Stamp
{
    QString operatorName;
    QString condition; // the query's condition, or the record
};

struct Change
{
    qint64 id = -1;           // -1: nothing was recorded (nothing changed)
    QDateTime time;
    QString operatorName;
    Kind kind = Kind::SettledKept;
    qint64 records = 0;
    qint64 amountCents = 0;   // Total of the records, together
    QString condition;
    qint64 recordId = -1;     // the record of a paid mark
};

// The records a change covers, as a SELECT of their IDs (first column) and its values.
struct Selection
{
    QString idSql;
    QVariantList values;
};

// Records the change in the caller's transaction: its row with the time now, and for the
// kinds that list records, the IDs of what selection finds (read before the change is
// made), with their count and charges. Returns the change (its id set), or one with id -1
// and error set on a database error (the caller rolls back). selection may be empty for
// kinds that list nothing; then records and amountCents are taken as given.
Change record(QSqlDatabase db, Kind kind, const Stamp &stamp, const Selection &selection, QString *error,
              qint64 records = 0, qint64 amountCents = 0);

// Every recorded change with an id above afterId, oldest first (the record of a paid mark
// filled in). error is set on a database error.
QList<Change> since(QSqlDatabase db, qint64 afterId, QString *error = nullptr);

// The text of a condition with its values, for the record: "where [v1, v2, ...]".
QString conditionText(const QString &where, const QVariantList &values);

} // namespace BillChanges
