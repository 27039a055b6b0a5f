#include "billing/BillStore.h"

#include "billing/BillHealth.h"
#include "billing/BillSchema.h"
#include "billing/CallRecordCodec.h"
#include "billing/SqliteStatement.h"
#include "core/Database.h"
#include "core/TimeHelpers.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

#include <atomic>
#include <exception>

namespace {

// The message code of call records.
constexpr int CallRecordCode = 0x65;

// BadBill.CsBill holds at most this much of a rejected text (the declared column width);
// a garbage line of any length still leaves a bounded row.
constexpr int RawTextLimit = 200;

// Switch.db's write-ahead log is copied back after this many stored records.
constexpr int SwitchCheckpointRecords = 200;

QString rawInsertSql(const char *table)
{
    return QStringLiteral("INSERT INTO %1 (CsIndex, CsDate, CsBill, CsBezh) VALUES (?, ?, ?, ?)")
        .arg(QLatin1String(table));
}

QString nextConnectionName(const char *kind)
{
    static std::atomic_int counter{0};
    return QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(++counter);
}

} // namespace

// Every statement of the store, prepared once per connection. The ones that run for every
// call record go straight to SQLite (SqliteStatement); the checkpoint of Switch.db, run
// now and then, is an ordinary query.
struct BillStore::Statements
{
    explicit Statements(const QSqlDatabase &switchDb) : switchCheckpoint(switchDb), destinations(switchDb) {}

    // False, with error set, when one cannot be prepared (a table or column missing).
    bool prepare(sqlite3 *billDb, QString *error)
    {
        const std::pair<SqliteStatement *, QString> all[] = {
            // IMMEDIATE: the write lock is taken at once, so a batch never fails half-way
            // for want of it.
            {&begin, QStringLiteral("BEGIN IMMEDIATE")},
            {&commit, QStringLiteral("COMMIT")},
            {&rollback, QStringLiteral("ROLLBACK")},
            {&duplicate, QStringLiteral("SELECT 1 FROM LastBill WHERE CsBill = ? LIMIT 1")},
            {&orgin, rawInsertSql("OrginBill")},
            {&last, rawInsertSql("LastBill")},
            {&bad, rawInsertSql("BadBill")},
            {&bill, QStringLiteral("INSERT INTO Bill (BillID, CsIndex, Caller, Acc, Recver, Dest, Inpass, StartTime, "
                                   "EndTime, TimeLen, TShCls, TotalFee, Total, Feeratio, Balance, Tag, CalledRaw) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, 0, ?)")},
        };
        for (const auto &[statement, sql] : all) {
            if (!statement->prepare(billDb, sql, error))
                return false;
        }
        // PASSIVE: never waits for the window's thread, which goes on writing meanwhile.
        if (!switchCheckpoint.prepare(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"))) {
            if (error)
                *error = switchCheckpoint.lastError().text();
            return false;
        }
        return true;
    }

    void finish()
    {
        for (SqliteStatement *s : {&begin, &commit, &rollback, &duplicate, &orgin, &last, &bad, &bill})
            s->finalize();
        switchCheckpoint.finish();
        destinations.finish();
    }

    SqliteStatement begin;
    SqliteStatement commit;
    SqliteStatement rollback;
    SqliteStatement duplicate;
    SqliteStatement orgin;
    SqliteStatement last;
    SqliteStatement bad;
    SqliteStatement bill;
    QSqlQuery switchCheckpoint;
    DestinationFinder destinations;
};

BillStore::BillStore() = default;

BillStore::~BillStore()
{
    close();
}

bool BillStore::open(const QString &billPath, const QString &switchPath, QString *error)
{
    close();
    m_billPath = billPath;
    m_billName = nextConnectionName("BillWriter");
    m_switchName = nextConnectionName("BillWriterDest");

    QString why;
    if (!Db::open(m_billName, billPath, true, QStringLiteral("Bill"), &why)) {
        if (error)
            *error = QStringLiteral("Bill.db: %1").arg(why);
        return false;
    }

    // Room for the inner pages of every table and index of a large Bill.db and for the leaves
    // that records keep coming back to (one per caller and account), so that a record reads
    // nothing it read before.
    {
        QSqlQuery pragma(QSqlDatabase::database(m_billName, false));
        if (!pragma.exec(QStringLiteral("PRAGMA cache_size = -16384")))
            qWarning("Call-record store: cache size: %s", qPrintable(pragma.lastError().text()));
    }

    // A Bill.db of an earlier version gets the column and the day summary the statements
    // below and the call-charge queries need, on this connection, before anything is stored.
    if (!upgradeBillDb(QSqlDatabase::database(m_billName, false), &why)) {
        if (error)
            *error = QStringLiteral("Bill.db: upgrade: %1").arg(why);
        close();
        return false;
    }

    // Switch.db: the window's thread writes it; here it is read (destinations) and its
    // write-ahead log is copied back into the file now and then (see tidyUp()).
    {
        QSqlDatabase sw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_switchName);
        sw.setDatabaseName(switchPath);
        sw.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!sw.open())
            why = QStringLiteral("Switch.db: %1").arg(sw.lastError().text());
    }
    if (why.isEmpty()) {
        auto st = std::make_unique<Statements>(QSqlDatabase::database(m_switchName, false));
        if (st->prepare(SqliteHandle(QSqlDatabase::database(m_billName, false)), &why))
            m_st = std::move(st);
    }
    if (m_st)
        return true;
    if (error)
        *error = why;
    close();
    return false;
}

void BillStore::close()
{
    if (m_st) {
        m_st->finish();
        m_st.reset();
    }
    if (!m_billName.isEmpty())
        Db::close(m_billName);
    if (!m_switchName.isEmpty())
        Db::close(m_switchName);
    m_billName.clear();
    m_switchName.clear();
}

QSqlDatabase BillStore::database() const
{
    return m_billName.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(m_billName, false);
}

void BillStore::tidyUp()
{
    // Every stored record changes a deposit in Switch.db on the window's thread (a page or
    // two of its write-ahead log). Left to itself, that connection copies the log back into
    // the file once it reaches 1,000 pages, and waits there for the disk; done here after a
    // few hundred records, it never has to. (The log file keeps its size once it has grown,
    // so its size does not tell how much of it is in use.)
    if (!m_st || m_storedSinceSwitchCheckpoint < SwitchCheckpointRecords)
        return;
    m_storedSinceSwitchCheckpoint = 0;
    if (!m_st->switchCheckpoint.exec())
        qDebug("Call-record store: Switch.db checkpoint: %s", qPrintable(m_st->switchCheckpoint.lastError().text()));
    m_st->switchCheckpoint.finish();
}

Destination BillStore::destination(const QString &dialled)
{
    return m_st ? m_st->destinations.find(dialled) : LocalDestination();
}

bool BillStore::checkPages(QString *problem)
{
    const QString name = nextConnectionName("BillCheck");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_billPath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        QString why;
        if (!db.open())
            why = db.lastError().text();
        else
            ok = Db::quickCheck(db, &why);
        if (!ok && problem)
            *problem = why;
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool BillStore::begin(QString *error)
{
    if (m_st->begin.run())
        return true;
    BillHealth::instance().noteCode(m_st->begin.errorCode(), m_st->begin.errorText());
    *error = QStringLiteral("begin: %1").arg(m_st->begin.errorText());
    return false;
}

bool BillStore::commit(QString *error)
{
    if (m_st->commit.run())
        return true;
    BillHealth::instance().noteCode(m_st->commit.errorCode(), m_st->commit.errorText());
    *error = QStringLiteral("commit: %1").arg(m_st->commit.errorText());
    return false;
}

void BillStore::rollback()
{
    // After some failures SQLite has already rolled back; then there is nothing to end.
    if (!m_st->rollback.run())
        qDebug("Call-record store: rollback: %s", qPrintable(m_st->rollback.errorText()));
}

BatchResult BillStore::storeBatch(const QList<CallRecordMessage> &records, const BatchLimits &limits,
                                  const QDateTime &receivedAt)
{
    BatchResult result;
    if (!m_st) {
        result.error = QStringLiteral("the call-record database is not open");
        return result;
    }
    if (records.isEmpty()) {
        result.committed = true;
        return result;
    }
    if (!begin(&result.error))
        return result;

    const QString received = DbTime::text(receivedAt);
    result.outcomes.reserve(records.size());
    bool ok = true;
    for (const CallRecordMessage &m : records) {
        RecordOutcome out;
        ok = storeOne(m, limits, received, out);
        if (!ok) {
            // The statement that failed names the reason.
            for (const SqliteStatement *s : {&m_st->duplicate, &m_st->orgin, &m_st->last, &m_st->bad, &m_st->bill}) {
                if (s->failed()) {
                    result.error = s->errorText();
                    BillHealth::instance().noteCode(s->errorCode(), s->errorText());
                    break;
                }
            }
            break;
        }
        result.outcomes.append(std::move(out));
    }
    if (ok)
        ok = commit(&result.error);
    if (!ok) {
        rollback();
        result.outcomes.clear();
        return result;
    }
    result.committed = true;
    m_storedSinceSwitchCheckpoint += int(result.outcomes.size());
    return result;
}

bool BillStore::storeOne(const CallRecordMessage &message, const BatchLimits &limits, const QString &receivedAt,
                         RecordOutcome &out)
{
    const QString serial = QString::number(message.serial);
    const QString &record = message.record;
    out.record = record;
    const auto addRaw = [&](SqliteStatement &s, const QString &text, const QString &remark) {
        s.bind(1, serial);
        s.bind(2, receivedAt);
        s.bind(3, text);
        s.bind(4, remark);
        return s.run();
    };
    const auto reject = [&](const QString &reason) {
        out.reason = reason;
        return addRaw(m_st->bad, record.left(RawTextLimit), reason);
    };

    if (record.size() != CallRecordCodec::RecordLength)
        return reject(IntakeTexts::badLength());

    SqliteStatement &dup = m_st->duplicate;
    dup.bind(1, record);
    const bool seen = dup.firstRow();
    dup.reset();
    if (dup.failed())
        return false;
    if (seen)
        return reject(IntakeTexts::duplicate());

    if (!addRaw(m_st->orgin, record, QString()) || !addRaw(m_st->last, record, QString()))
        return false;
    out.relay = true;

    // A fresh value for every record: nothing of an earlier one can leak in.
    const CallRecordCodec::Fields f = CallRecordCodec::parse(record);
    if (f.error != CallRecordCodec::FieldError::None)
        return reject(IntakeTexts::badFormat());
    if (f.extension >= limits.extensions)
        return reject(IntakeTexts::extensionOutOfRange());
    if (f.hasAccount() && f.account >= limits.accounts)
        return reject(IntakeTexts::accountOutOfRange());

    const Destination dest = m_st->destinations.find(f.dialled);

    BillRow &row = out.row;
    row.billId = CallRecordCodec::billIdFromSerial(message.serial);
    row.extension = f.extension;
    row.caller = f.caller;
    row.acc = f.accText();
    row.account = f.account;
    row.recver = f.recver;
    row.calledRaw = f.dialled;
    row.dest = dest.name;
    row.inpass = f.inpass;
    row.startDate = f.startDate;
    row.startTime = f.startText();
    row.endTime = f.endText();
    row.timeLen = f.timeLen;
    row.callClass = dest.callClass;
    row.totalCents = f.totalCents;
    row.rateCents = f.rateCents;
    row.balanceCents = f.balanceCents;
    row.serialText = message.serialText;
    row.record = record;

    SqliteStatement &s = m_st->bill;
    int i = 1;
    s.bind(i++, row.billId);
    s.bind(i++, row.extension);
    s.bind(i++, row.caller);
    s.bind(i++, row.acc);
    s.bind(i++, row.recver);
    s.bind(i++, row.dest);
    s.bind(i++, row.inpass);
    s.bind(i++, row.startTime);
    s.bind(i++, row.endTime);
    s.bind(i++, row.timeLen);
    s.bind(i++, row.callClass);
    s.bind(i++, double(row.totalCents) / 100.0);
    s.bind(i++, double(row.rateCents) / 100.0);
    s.bind(i++, double(row.balanceCents) / 100.0);
    s.bind(i++, row.calledRaw);
    if (!s.run())
        return false;
    row.id = s.lastInsertId();
    out.accepted = true;
    return true;
}

BillJobResult BillStore::runJob(const BillJob &job, const std::shared_ptr<std::atomic_bool> &cancelled,
                                BillJobContext::ProgressSink progress, bool inTransaction)
{
    QElapsedTimer clock;
    clock.start();
    if (!m_st)
        return BillJobResult::failure(QStringLiteral("the call-record database is not open"));
    if (cancelled && cancelled->load()) {
        BillJobResult r;
        r.cancelled = true;
        return r;
    }
    QString error;
    if (inTransaction && !begin(&error))
        return BillJobResult::failure(error);

    BillJobContext context(database(), [this](const QString &dialled) { return destination(dialled); }, cancelled,
                           std::move(progress));
    BillJobResult result;
    try {
        result = job ? job(context) : BillJobResult::failure(QStringLiteral("no job"));
    } catch (const std::exception &e) {
        result = BillJobResult::failure(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        result = BillJobResult::failure(QStringLiteral("the job failed"));
    }
    if (context.isCancelled()) {
        result.ok = false;
        result.cancelled = true;
    }
    if (inTransaction) {
        if (result.ok && !commit(&error)) {
            result.ok = false;
            result.error = error;
        }
        if (!result.ok)
            rollback();
    }
    result.busyNs = clock.nsecsElapsed();
    return result;
}
