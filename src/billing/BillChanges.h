#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

// The record of operators' changes to stored call records, kept in Bill.db itself
// (BillChange, and BillChangeRec for the records of a settlement or a paid mark).
//
// The writer's jobs call record() inside the transaction of the change, so that the change
// and its record are committed together or not at all. The operation-log row that follows
// in Switch.db names the change (ChangeLog); one missing after a crash is written at the
// next start from what is recorded here.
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
