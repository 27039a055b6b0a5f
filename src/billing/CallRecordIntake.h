#pragma once

#include "billing/BillRow.h"
#include "billing/BillStore.h"
#include "billing/DepositSink.h"
#include "billing/TodayCounters.h"
#include "link/LinkTypes.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class BillWriter;

// Turns the call records that the link hands over into rows of Bill.db and copies the
// remaining deposit into the account or extension that paid.
//
// Each storeRecords() call is one batch for the Bill.db writer (BillWriter, on its own
// thread): the raw texts (OrginBill and LastBill, or BadBill for a rejected record) and the
// Bill rows are committed together, and only then is the link told (report(true)) so that
// it acknowledges the records. On any database error the batch is rolled back and
// report(false) given: nothing was kept, nothing is acknowledged, and the exchange sends the
// records again. A record text is accepted once: a copy sent again, with another serial, in
// the same batch or after a restart, lands in BadBill as "重复的话单".
//
// Once a batch is committed, on the window's thread, right after the report (so before the
// link handles the lines that followed the records): today's counters (once for the batch),
// then in arrival order the relay hook, the deposits (parameter database) and the signals.
// A failure there does not undo the stored records.
//
// A failing store raises a warning state (storeFailing(), storeFailureChanged) that the
// windows show and --headless logs, once when it begins and once when a batch is stored
// again. A damaged Bill.db (BillHealth) raises it too, with its own warning, and holds it
// whatever is stored meanwhile: while damaged, batches that were committed are not
// acknowledged (report(false)); their records are kept and get their deposits and relay,
// and when the exchange sends them again they count as repeated.
class CallRecordIntake : public QObject, public CallRecordStore
{
    Q_OBJECT
public:
    // writer and deposits are not owned. Without a writer every batch fails. deposits
    // nullptr writes the tables directly (TableDepositSink). Reads today's counters from
    // Bill when Bill.db is open.
    explicit CallRecordIntake(BillWriter *writer = nullptr, DepositSink *deposits = nullptr,
                              QObject *parent = nullptr);
    ~CallRecordIntake() override;

    void setWriter(BillWriter *writer) { m_writer = writer; }
    BillWriter *writer() const { return m_writer; }

    // CallRecordStore: report comes from the event loop once the writer has finished.
    void storeRecords(const QList<CallRecordMessage> &records, Report report) override;
    // One record; serialText is its two serial characters as received ("07"), read as the
    // dispatcher reads them (SubCodeNumber).
    void storeRecord(const QString &serialText, const QString &record, Report report = {});

    void setDepositSink(DepositSink *deposits);
    DepositSink &depositSink() const { return *m_deposits; }

    // Called with "T " + record for every record that passed the length and duplicate
    // checks, after it was committed. Unset: nothing is relayed.
    void setRelayHook(std::function<void(const QString &)> hook) { m_relay = std::move(hook); }

    TodayCounters &todayCounters() { return m_counters; }

    // True from a batch that could not be stored until the next one that was, and while
    // Bill.db is damaged.
    bool storeFailing() const { return m_shownFailing; }
    // The warning the windows show while the store fails.
    static QString storeFailureWarning();
    // The warning in force (storeFailureWarning(), the damage notice, or empty).
    QString storeWarning() const { return m_shownWarning; }

Q_SIGNALS:
    // A record went to BadBill; reason is its remark there.
    void recordRejected(const QString &reason, const QString &record);
    // A Bill row was added.
    void recordAccepted(const BillRow &row);
    // A storeRecords() call was committed (for one refresh of the monitor per batch).
    void recordsStored(int accepted, int rejected);
    // The store began to fail (warning: storeFailureWarning(), detail: the database's own
    // text) or works again (both empty).
    void storeFailureChanged(bool failing, const QString &warning, const QString &detail);

private:
    void batchDone(const BatchResult &result, const Report &report);
    void afterCommit(const RecordOutcome &out);
    void setFailing(bool failing, const QString &detail);
    // Announces the warning that the failure and the damage make, when it changed.
    void updateWarning();

    BillWriter *m_writer = nullptr;
    std::unique_ptr<TableDepositSink> m_tableSink;
    DepositSink *m_deposits = nullptr;
    std::function<void(const QString &)> m_relay;
    TodayCounters m_counters;
    bool m_failing = false;
    QString m_failDetail;
    bool m_shownFailing = false;
    QString m_shownWarning;
};
