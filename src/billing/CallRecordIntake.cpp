#include "billing/CallRecordIntake.h"

#include "billing/CallRecordCodec.h"
#include "billing/DestinationLookup.h"
#include "core/Database.h"
#include "core/TimeHelpers.h"
#include "link/Message.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

namespace {

// The tables of Bill.db the intake writes. Names only from here.
constexpr char TableOrgin[] = "OrginBill";
constexpr char TableLast[] = "LastBill";
constexpr char TableBad[] = "BadBill";

// The message code of call records.
constexpr int CallRecordCode = 0x65;

// BadBill.CsBill holds at most this much of a rejected text (the declared column width);
// a garbage line of any length still leaves a bounded row.
constexpr int RawTextLimit = 200;

QString rawInsertSql(const char *table)
{
    return QStringLiteral("INSERT INTO %1 (CsIndex, CsDate, CsBill, CsBezh) VALUES (?, ?, ?, ?)")
        .arg(QLatin1String(table));
}

// Texts bound for NOT NULL columns: a null QString would be bound as SQL NULL.
QString notNull(const QString &text)
{
    return text.isNull() ? QString::fromLatin1("", 0) : text;
}

} // namespace

// What one record produced inside the transaction; applied after the commit.
struct CallRecordIntake::Outcome
{
    bool relay = false;     // passed the length and duplicate checks
    bool accepted = false;  // a Bill row was added
    QString reason;         // BadBill remark when rejected
    QString record;         // the text as received
    BillRow row;
};

// The statements of one transaction, prepared once per storeRecords() call.
struct CallRecordIntake::Statements
{
    explicit Statements(const QSqlDatabase &db)
        : duplicate(db), orgin(db), last(db), bad(db), bill(db)
    {
    }

    // Prepares every statement; false, with error set, when one cannot be prepared (a
    // table or column missing).
    bool prepare()
    {
        duplicate.setForwardOnly(true);
        const std::pair<QSqlQuery *, QString> all[] = {
            {&duplicate, QStringLiteral("SELECT 1 FROM LastBill WHERE CsBill = ? LIMIT 1")},
            {&orgin, rawInsertSql(TableOrgin)},
            {&last, rawInsertSql(TableLast)},
            {&bad, rawInsertSql(TableBad)},
            {&bill, QStringLiteral("INSERT INTO Bill (BillID, CsIndex, Caller, Acc, Recver, Dest, Inpass, StartTime, "
                                   "EndTime, TimeLen, TShCls, TotalFee, Total, Feeratio, Balance, Tag, CalledRaw) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, 0, ?)")},
        };
        for (const auto &[query, sql] : all) {
            if (!query->prepare(sql)) {
                error = query->lastError().text();
                return false;
            }
        }
        return true;
    }

    void finish()
    {
        for (QSqlQuery *q : {&duplicate, &orgin, &last, &bad, &bill})
            q->finish();
    }

    QString error;
    QSqlQuery duplicate;
    QSqlQuery orgin;
    QSqlQuery last;
    QSqlQuery bad;
    QSqlQuery bill;
};

CallRecordIntake::CallRecordIntake(DepositSink *deposits, QObject *parent)
    : QObject(parent)
{
    setDepositSink(deposits);
    if (Db::billDb().isOpen())
        m_counters.recount();
}

CallRecordIntake::~CallRecordIntake() = default;

void CallRecordIntake::setDepositSink(DepositSink *deposits)
{
    if (deposits) {
        m_deposits = deposits;
        return;
    }
    if (!m_tableSink)
        m_tableSink = std::make_unique<TableDepositSink>();
    m_deposits = m_tableSink.get();
}

bool CallRecordIntake::storeRecord(const QString &serialText, const QString &record)
{
    CallRecordMessage m;
    m.serialText = serialText;
    m.serial = SubCodeNumber(CallRecordCode, serialText);
    m.record = record;
    return storeRecords({m});
}

bool CallRecordIntake::storeRecords(const QList<CallRecordMessage> &records)
{
    if (records.isEmpty())
        return true;
    QSqlDatabase db = Db::billDb();
    if (!db.isOpen()) {
        qWarning("Call-record intake: the call-record database is not open");
        return false;
    }

    QList<Outcome> outcomes;
    outcomes.reserve(records.size());
    {
        Statements st(db);
        if (!db.transaction()) {
            qWarning("Call-record intake: cannot begin: %s", qPrintable(db.lastError().text()));
            return false;
        }
        bool ok = st.prepare();
        for (const CallRecordMessage &m : records) {
            if (!ok)
                break;
            Outcome out;
            ok = storeOne(st, m, out);
            outcomes.append(std::move(out));
        }
        st.finish();
        if (ok && !db.commit()) {
            st.error = db.lastError().text();
            ok = false;
        }
        if (!ok) {
            qWarning("Call-record intake: %lld record(s) not stored: %s", qint64(records.size()),
                     qPrintable(st.error));
            if (!db.rollback())
                qWarning("Call-record intake: rollback: %s", qPrintable(db.lastError().text()));
            return false;
        }
    }

    // Today's counters take the batch as a whole: on the first batch of a new day they are
    // read from the table, which already holds every record of it.
    QList<TodayCounters::Charge> charges;
    for (const Outcome &out : outcomes) {
        if (out.accepted)
            charges.append({DbTime::parse(out.row.startTime), out.row.totalCents});
    }
    m_counters.add(charges);

    for (const Outcome &out : outcomes)
        afterCommit(out);
    Q_EMIT recordsStored(int(charges.size()), int(outcomes.size() - charges.size()));
    return true;
}

bool CallRecordIntake::storeOne(Statements &st, const CallRecordMessage &message, Outcome &out)
{
    const QString serial = QString::number(message.serial);
    const QString &record = message.record;
    out.record = record;
    const auto addRaw = [&](QSqlQuery &q, const QString &text, const QString &remark) {
        q.addBindValue(serial);
        q.addBindValue(DbTime::now());
        q.addBindValue(notNull(text));
        q.addBindValue(notNull(remark));
        if (q.exec())
            return true;
        st.error = q.lastError().text();
        return false;
    };
    const auto reject = [&](const QString &reason) {
        out.reason = reason;
        return addRaw(st.bad, record.left(RawTextLimit), reason);
    };

    if (record.size() != CallRecordCodec::RecordLength)
        return reject(IntakeTexts::badLength());

    st.duplicate.addBindValue(record);
    if (!st.duplicate.exec()) {
        st.error = st.duplicate.lastError().text();
        return false;
    }
    const bool seen = st.duplicate.next();
    st.duplicate.finish();
    if (seen)
        return reject(IntakeTexts::duplicate());

    if (!addRaw(st.orgin, record, QString()) || !addRaw(st.last, record, QString()))
        return false;
    out.relay = true;

    // A fresh value for every record: nothing of an earlier one can leak in.
    const CallRecordCodec::Fields f = CallRecordCodec::parse(record);
    if (f.error != CallRecordCodec::FieldError::None)
        return reject(IntakeTexts::badFormat());
    if (f.extension >= m_deposits->extensionCapacity())
        return reject(IntakeTexts::extensionOutOfRange());
    if (f.hasAccount() && f.account >= m_deposits->accountCapacity())
        return reject(IntakeTexts::accountOutOfRange());

    const Destination dest = LookupDestination(f.dialled);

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
    row.startTime = f.startText();
    row.endTime = f.endText();
    row.timeLen = f.timeLen;
    row.callClass = dest.callClass;
    row.totalCents = f.totalCents;
    row.rateCents = f.rateCents;
    row.balanceCents = f.balanceCents;
    row.serialText = message.serialText;
    row.record = record;

    QSqlQuery &q = st.bill;
    q.addBindValue(row.billId);
    q.addBindValue(row.extension);
    q.addBindValue(notNull(row.caller));
    q.addBindValue(notNull(row.acc));
    q.addBindValue(notNull(row.recver));
    q.addBindValue(notNull(row.dest));
    q.addBindValue(notNull(row.inpass));
    q.addBindValue(notNull(row.startTime));
    q.addBindValue(notNull(row.endTime));
    q.addBindValue(row.timeLen);
    q.addBindValue(row.callClass);
    q.addBindValue(double(row.totalCents) / 100.0);
    q.addBindValue(double(row.rateCents) / 100.0);
    q.addBindValue(double(row.balanceCents) / 100.0);
    q.addBindValue(notNull(row.calledRaw));
    if (!q.exec()) {
        st.error = q.lastError().text();
        return false;
    }
    row.id = q.lastInsertId().toLongLong();
    out.accepted = true;
    return true;
}

void CallRecordIntake::afterCommit(const Outcome &out)
{
    // Code outside this class runs from here on; whatever it does, the record is stored
    // and the rest of the batch still gets its deposits and signals.
    if (out.relay && m_relay) {
        try {
            m_relay(QStringLiteral("T ") + out.record);
        } catch (...) {
            qWarning("Call-record intake: the relay failed");
        }
    }

    if (!out.accepted) {
        Q_EMIT recordRejected(out.reason, out.record);
        return;
    }

    const BillRow &row = out.row;
    const QString balance = CallRecordCodec::amountText(row.balanceCents);
    try {
        if (row.account >= 0)
            m_deposits->setAccountBalance(row.account, balance);
        else
            m_deposits->setExtensionBalance(row.extension, balance);
    } catch (...) {
        qWarning("Call-record intake: the deposit of record %lld was not written", row.id);
    }

    Q_EMIT recordAccepted(row);
}
