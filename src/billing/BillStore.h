#pragma once

#include "billing/BillJob.h"
#include "billing/BillRow.h"
#include "billing/DestinationLookup.h"
#include "link/LinkTypes.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <memory>

// The remarks of BadBill rows.
namespace IntakeTexts {
inline QString badLength() { return QStringLiteral("长度不正确的话单"); }
inline QString duplicate() { return QStringLiteral("重复的话单"); }
inline QString badFormat() { return QStringLiteral("话单格式错误"); }
inline QString extensionOutOfRange() { return QStringLiteral("分机号超出范围"); }
inline QString accountOutOfRange() { return QStringLiteral("帐号超出范围"); }
} // namespace IntakeTexts

// The rows a record may name: an extension or account index at or above these is refused.
struct BatchLimits
{
    int extensions = 120;
    int accounts = 512;
};

// What one record of a committed batch produced; applied after the commit.
struct RecordOutcome
{
    bool relay = false;    // passed the length and duplicate checks
    bool accepted = false; // a Bill row was added
    QString reason;        // BadBill remark when rejected
    QString record;        // the text as received
    BillRow row;           // when accepted
};

struct BatchResult
{
    bool committed = false;
    QString error;                 // why not, for the log
    QList<RecordOutcome> outcomes; // one per record, in order; empty unless committed
};

// The writing side of Bill.db on one thread: its own connection to Bill.db (WAL,
// synchronous=FULL, busy timeout) and one to Switch.db for the destination lookup (and
// nothing else but its checkpoints, see tidyUp()), both opened by open() on the calling
// thread and used only there. Every statement is prepared once, at open().
//
// storeBatch() is one transaction: the raw texts (OrginBill and LastBill, or BadBill for a
// rejected record) and the Bill rows of all records are committed together, or, on any
// database error, rolled back, so that nothing of the batch stays. A record text is
// accepted once: a text that LastBill already holds (from an earlier batch or from earlier
// in this one) lands in BadBill as "重复的话单".
//
// runJob() runs someone else's work on the same connection, in a transaction of its own.
class BillStore
{
public:
    BillStore();
    ~BillStore();
    BillStore(const BillStore &) = delete;
    BillStore &operator=(const BillStore &) = delete;

    // Opens both connections and prepares the statements; false, with error, when a file
    // cannot be opened or a table or column is missing. Opening again closes first.
    bool open(const QString &billPath, const QString &switchPath, QString *error = nullptr);
    void close();
    bool isOpen() const { return bool(m_st); }

    // receivedAt is CsDate of the raw rows (when the records arrived).
    BatchResult storeBatch(const QList<CallRecordMessage> &records, const BatchLimits &limits,
                           const QDateTime &receivedAt = QDateTime::currentDateTime());

    // Runs the job inside a transaction of its own: committed when it returns ok (a failed
    // commit turns the result into a failure), rolled back otherwise. Exceptions from the
    // job count as a failure. Without inTransaction the job runs on the bare connection
    // (statements that cannot run in a transaction, such as VACUUM); nothing is rolled
    // back then. busyNs of the result is the time taken, the commit included.
    BillJobResult runJob(const BillJob &job, const std::shared_ptr<std::atomic_bool> &cancelled,
                         BillJobContext::ProgressSink progress, bool inTransaction = true);

    // PRAGMA quick_check of Bill.db on a connection opened for it (the store's own may hold
    // good copies of damaged pages in its cache). False, with the first problem, when a page
    // is damaged or the file cannot be read.
    bool checkPages(QString *problem = nullptr);

    // The destination lookup of call records.
    Destination destination(const QString &dialled);

    // Housekeeping between batches, off the window's thread: copies Switch.db's write-ahead
    // log back into the file every few hundred stored records, so that the window thread's
    // own writes to Switch.db (the deposits of every record) never have to.
    void tidyUp();

    // The Bill.db connection (for jobs and measurements; never begin or end a transaction
    // on it from outside).
    QSqlDatabase database() const;

private:
    struct Statements;
    bool begin(QString *error);
    bool commit(QString *error);
    void rollback();
    bool storeOne(const CallRecordMessage &message, const BatchLimits &limits, const QString &receivedAt,
                  RecordOutcome &out);

    QString m_billPath;
    QString m_billName;
    QString m_switchName;
    int m_storedSinceSwitchCheckpoint = 0;
    std::unique_ptr<Statements> m_st;
};
