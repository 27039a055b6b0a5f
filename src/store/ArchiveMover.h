#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// Moves settled call records older than a cutoff out of Bill.db into the yearly archives
// Data/Archive/Bill-YYYY.db (see BillArchives), a chunk at a time, inside jobs of the
// Bill.db writer: every function here runs on the writer's thread with the writer's
// connection, inside the job's transaction.
//
// What moves:
//   Bill        rows with Paid = 1 and StartTime before the cutoff, to the file of their
//               StartTime's year (the per-day summary BillDaySum follows by its triggers in
//               both files);
//   OrginBill   raw rows received (CsDate) before the cutoff whose record no longer has a
//               row in Bill.db: the start time their text names is before the cutoff and no
//               Bill row left has it; to the file of that year (or of CsDate when the text
//               names none);
//   LastBill    stays: it refuses repeated records, for ever.
//
// How a chunk moves (one file, one table): the rows are written to the archive and
// committed there (synchronous=FULL) together with a line of its ArchiveLog naming the
// chunk; then they are deleted from Bill.db in the job's transaction, which the writer
// commits. A crash between the two commits leaves the chunk in both files; the next job
// (or the recovery at start) deletes from Bill.db what the archive holds of every chunk
// not yet confirmed, and confirms a chunk (ArchiveLog.Done = 1) only once Bill.db has been
// seen without it. So after any crash a record ends up in exactly one place. Readers never
// see it twice meanwhile (BillArchives counts Bill.db's row), nor in neither (the archive
// commits first).
namespace ArchiveMover {

// The archive file's own table, beside the schema of Bill.db.
QString logTableSql();

// Where the run stands between chunks: the phase and the key of the last row looked at
// (StartTime and ID for Bill, CsDate and Csid for OrginBill).
struct Cursor
{
    enum Phase { BillRows, RawRows, Done };
    Phase phase = BillRows;
    QString key;
    qint64 id = 0;
};

// A chunk known to be committed in Bill.db too (the writer reported the job's commit):
// the next chunk confirms it in its archive without looking.
struct Committed
{
    int year = 0;
    qint64 seq = 0;
};

struct Plan
{
    QString dataDir;       // the program's Data folder
    QString templateBill;  // empty/Bill.db, the schema of a new archive file
    QString cutoff;        // "yyyy-MM-dd HH:mm:ss": records before it move
    int rowLimit = 256;    // rows of one chunk at most
    qint64 scanBudgetMs = 20; // time for looking at rows that stay (unsettled ones)
    Committed committed;   // the previous chunk, known committed (year 0: none)
    // For tests of a crash: called between the archive's commit and the deletion from
    // Bill.db, with the number of the chunk in the run (from 1).
    std::function<void(int chunk)> betweenCommits;
    int chunkNumber = 0;
};

struct ChunkResult
{
    bool ok = false;
    QString error;
    int moved = 0;        // rows moved by this chunk
    int year = 0;         // its archive file
    qint64 seq = 0;       // its ArchiveLog line
    int recovered = 0;    // rows of an unconfirmed chunk deleted from Bill.db
    Cursor next;
};

// One chunk: the next rows from the cursor on, of one year, at most plan.rowLimit, looking
// at unsettled rows for at most scanBudgetMs. next.phase is Done once nothing is left.
ChunkResult chunk(QSqlDatabase live, const Plan &plan, const Cursor &cursor);

struct RecoveryResult
{
    bool ok = true;
    QString error;
    int deleted = 0;   // rows deleted from Bill.db that an archive already held
    int confirmed = 0; // chunks confirmed
    int pending = 0;   // chunks left unconfirmed (their deletion commits with this job)
};

// Looks at every archive file for chunks not yet confirmed: deletes from Bill.db what the
// archive holds of them, or confirms them when Bill.db no longer has any of it.
RecoveryResult recover(QSqlDatabase live, const QString &dataDir);

// The cutoff for "older than months": the start of the day that many months ago.
QString cutoffFor(const QDate &today, int months);

} // namespace ArchiveMover
