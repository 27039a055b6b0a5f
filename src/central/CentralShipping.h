#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// One step of shipping, as pure work on two connections (the site's Bill.db, read only, and
// the central PostgreSQL), so that the shipper's thread only has to call it again and again
// and tests can call it directly.
//
// The contract of shipOnce(): one central transaction that
//   1. registers the site for this installation (first shipment) or finds it, and locks
//      its row: a site that another installation holds is refused, nothing shipped;
//   2. reads the position from that row (the site's change log and how far it is in) and
//      starts the numbering afresh when the log is not the one the position belongs to (a
//      log made anew, a Bill.db restored from an older copy, a site taken over): its
//      changes then get numbers above every earlier one, and what the log holds up to then
//      is sent as the records are now, new or not, so that the central rows become what
//      the site has (changes made while shipping was off included);
//   3. reads up to `limit` changes after the position from Bill.db, with the records as
//      they are now (a deleted record as the log kept it);
//   4. writes them: a new record with INSERT ... ON CONFLICT DO NOTHING, a changed or
//      deleted one only over an older change (change_seq), so that a change sent again
//      after a crash or an outage changes nothing and an older one never undoes a newer;
//   5. moves the position past them and commits.
// The position lives in the central database and moves in the same transaction as the
// rows, so a transaction cut anywhere (server killed, network gone, the program killed)
// leaves either all of it or none, and the next attempt resumes from what is there.
namespace CentralShipping {

// One row of the central table bill.
struct Row
{
    qint64 id = 0;
    qint64 billId = 0;
    qint64 csIndex = 0;
    QString caller;
    QString acc;
    QString recver;
    QString dest;
    QString inpass;
    QString startTime; // as Bill.db stores it; sent as null when not a valid time
    QString endTime;
    qint64 timeLen = 0;
    int callClass = 0;
    double totalFee = 0;
    double total = 0;
    double feeRatio = 0;
    double balance = 0;
    double tag = 0;
    bool paid = false;
    QString inf;
    QString calledRaw;
    bool deleted = false;
    qint64 seq = 0; // central sequence number of the change it carries
};

// What Bill.db says about its change log.
struct LocalState
{
    bool installed = false;
    QString installationId;
    QString logId;
    qint64 highWater = 0; // the highest change number the log ever gave
    qint64 minSeq = 0;    // the oldest change kept (0: none)
    qint64 maxSeq = 0;    // the newest change kept (0: none)
    QString error;

    // Changes kept after position.
    qint64 waitingAfter(qint64 position) const;
};
LocalState readLocalState(const QSqlDatabase &bill);

// Changes read from the log after a position, one row per record (its last change wins).
struct LocalBatch
{
    QList<Row> inserts; // new records
    QList<Row> changes; // changed or deleted records
    qint64 lastSeq = 0; // the last change read (local number)
    int entries = 0;    // changes read
    QString error;
};
// Changes up to resyncTo are sent as the records are now even when they were stored then.
LocalBatch readLocal(const QSqlDatabase &bill, qint64 after, int limit, qint64 seqBase, qint64 resyncTo = 0);

// The rows as the JSON text the central statements take apart (json_to_recordset).
QByteArray rowsJson(const QList<Row> &rows);

// Writes rows to bill for site: inserts never replace, changes replace only an older change.
bool writeRows(QSqlDatabase pg, const QString &site, const QList<Row> &inserts, const QList<Row> &changes,
               QString *error);

struct Outcome
{
    enum Status {
        Shipped, // rows committed
        Nothing, // nothing waited (the registration, if new, is committed)
        Refused, // the site belongs to another installation
        Failed,  // a database error (connection, statement): retry later
    };
    Status status = Failed;
    QString error;         // why, for Refused and Failed
    qint64 position = 0;   // the local change number shipped up to, after this step
    QString logId;         // the log that position belongs to
    int entries = 0;       // changes shipped
    int rows = 0;          // rows written
    bool more = false;     // a full batch went: more may be waiting
    qint64 waiting = 0;    // changes still waiting after this step (as far as known)
};

inline constexpr int BatchLimit = 1000;

Outcome shipOnce(QSqlDatabase pg, const QSqlDatabase &bill, const QString &site, int limit = BatchLimit);

} // namespace CentralShipping
