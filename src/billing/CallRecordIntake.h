#pragma once

#include "billing/BillRow.h"
#include "billing/DepositSink.h"
#include "billing/TodayCounters.h"
#include "link/LinkTypes.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The remarks of BadBill rows.
namespace IntakeTexts {
inline QString badLength() { return QStringLiteral("长度不正确的话单"); }
inline QString duplicate() { return QStringLiteral("重复的话单"); }
inline QString badFormat() { return QStringLiteral("话单格式错误"); }
inline QString extensionOutOfRange() { return QStringLiteral("分机号超出范围"); }
inline QString accountOutOfRange() { return QStringLiteral("帐号超出范围"); }
} // namespace IntakeTexts

// Turns the call records that the link hands over into rows of Bill.db and copies the
// remaining deposit into the account or extension that paid.
//
// Each storeRecords() call is one transaction on Bill.db: the raw texts (OrginBill and
// LastBill, or BadBill for a rejected record) and the Bill rows are committed together
// before it returns true, and the link acknowledges the records only then. On any database
// error the transaction is rolled back and false returned: nothing was kept, nothing is
// acknowledged, and the exchange sends the records again. A record text is accepted once:
// LastBill keeps every accepted text (unique index), so a copy sent again, with another
// serial, in the same batch or after a restart, lands in BadBill as "重复的话单".
//
// Once committed: today's counters (once for the batch), then in arrival order the relay
// hook, the deposits (parameter database) and the signals. A failure there does not undo
// the stored record.
class CallRecordIntake : public QObject, public CallRecordStore
{
    Q_OBJECT
public:
    // deposits is not owned; nullptr writes the tables directly (TableDepositSink).
    // Reads today's counters from Bill when Bill.db is open.
    explicit CallRecordIntake(DepositSink *deposits = nullptr, QObject *parent = nullptr);
    ~CallRecordIntake() override;

    bool storeRecords(const QList<CallRecordMessage> &records) override;
    // One record; serialText is its two serial characters as received ("07"), read as the
    // dispatcher reads them (SubCodeNumber).
    bool storeRecord(const QString &serialText, const QString &record);

    void setDepositSink(DepositSink *deposits);
    DepositSink &depositSink() const { return *m_deposits; }

    // Called with "T " + record for every record that passed the length and duplicate
    // checks, after it was committed. Unset: nothing is relayed.
    void setRelayHook(std::function<void(const QString &)> hook) { m_relay = std::move(hook); }

    TodayCounters &todayCounters() { return m_counters; }

Q_SIGNALS:
    // A record went to BadBill; reason is its remark there.
    void recordRejected(const QString &reason, const QString &record);
    // A Bill row was added.
    void recordAccepted(const BillRow &row);
    // A storeRecords() call was committed (for one refresh of the monitor per batch).
    void recordsStored(int accepted, int rejected);

private:
    struct Outcome;
    struct Statements;
    bool storeOne(Statements &st, const CallRecordMessage &message, Outcome &out);
    void afterCommit(const Outcome &out);

    std::unique_ptr<TableDepositSink> m_tableSink;
    DepositSink *m_deposits = nullptr;
    std::function<void(const QString &)> m_relay;
    TodayCounters m_counters;
};
