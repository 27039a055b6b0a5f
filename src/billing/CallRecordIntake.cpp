#include "billing/CallRecordIntake.h"

#include "billing/BillHealth.h"
#include "billing/BillWriter.h"
#include "billing/CallRecordCodec.h"
#include "core/Database.h"
#include "core/TimeHelpers.h"
#include "link/Message.h"

#include <QPointer>
#include <QtDebug>

namespace {

// The message code of call records.
constexpr int CallRecordCode = 0x65;

} // namespace

CallRecordIntake::CallRecordIntake(BillWriter *writer, DepositSink *deposits, QObject *parent)
    : QObject(parent), m_writer(writer)
{
    setDepositSink(deposits);
    if (Db::billDb().isOpen())
        m_counters.recount();
    connect(&BillHealth::instance(), &BillHealth::damageChanged, this, &CallRecordIntake::updateWarning);
    updateWarning();
}

CallRecordIntake::~CallRecordIntake() = default;

QString CallRecordIntake::storeFailureWarning()
{
    return QStringLiteral("话单保存失败：话单库无法写入，话单暂不确认，由交换机重发");
}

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

void CallRecordIntake::storeRecord(const QString &serialText, const QString &record, Report report)
{
    CallRecordMessage m;
    m.serialText = serialText;
    m.serial = SubCodeNumber(CallRecordCode, serialText);
    m.record = record;
    storeRecords({m}, std::move(report));
}

void CallRecordIntake::storeRecords(const QList<CallRecordMessage> &records, Report report)
{
    if (!m_writer) {
        BatchResult none;
        none.error = QStringLiteral("no call-record writer");
        batchDone(none, report);
        return;
    }
    const BatchLimits limits{m_deposits->extensionCapacity(), m_deposits->accountCapacity()};
    QPointer<CallRecordIntake> self(this);
    m_writer->storeBatch(records, limits, [self, report](const BatchResult &result) {
        if (self)
            self->batchDone(result, report);
        else if (report)
            report(false);
    });
}

void CallRecordIntake::batchDone(const BatchResult &result, const Report &report)
{
    if (!result.committed) {
        setFailing(true, result.error);
        if (report)
            report(false);
        return;
    }
    setFailing(false, QString());
    // Acknowledged at once; the link handles what followed the records only after the rest
    // of this call. Not from a damaged file: the exchange keeps the records.
    if (report)
        report(!BillHealth::instance().isDamaged());

    // Today's counters take the batch as a whole: on the first batch of a new day they are
    // read from the table, which already holds every record of it.
    QList<TodayCounters::Charge> charges;
    for (const RecordOutcome &out : result.outcomes) {
        if (out.accepted)
            charges.append({out.row.startDate, out.row.totalCents});
    }
    m_counters.add(charges);

    for (const RecordOutcome &out : result.outcomes)
        afterCommit(out);
    Q_EMIT recordsStored(int(charges.size()), int(result.outcomes.size() - charges.size()));
}

void CallRecordIntake::setFailing(bool failing, const QString &detail)
{
    if (failing == m_failing)
        return;
    m_failing = failing;
    m_failDetail = failing ? detail : QString();
    updateWarning();
}

void CallRecordIntake::updateWarning()
{
    const BillHealth &health = BillHealth::instance();
    const bool damaged = health.isDamaged();
    const bool failing = damaged || m_failing;
    const QString warning = damaged ? BillHealthTexts::notice() : m_failing ? storeFailureWarning() : QString();
    if (failing == m_shownFailing && warning == m_shownWarning)
        return;
    m_shownFailing = failing;
    m_shownWarning = warning;
    Q_EMIT storeFailureChanged(failing, warning, damaged ? health.detail() : m_failDetail);
}

void CallRecordIntake::afterCommit(const RecordOutcome &out)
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
