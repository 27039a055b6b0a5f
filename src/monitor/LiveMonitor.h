#pragma once

#include "monitor/BillRollModel.h"
#include "monitor/ExtPanelModel.h"
#include "monitor/FocusGridModel.h"
#include "monitor/StatusMessage.h"
#include "monitor/TrunkListModel.h"
#include "monitor/WakeUpRecorder.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>

class CommandSink;
class ExchangeLink;
class ExtensionModel;
class MessageRouter;
class TodayCounters;

// The live monitor without its window: what the exchange is doing now and what it has
// charged today. It owns the models of the window "系统监控" (GridFocus, GridPrimTrk, the
// extension panels, GridBill), the talk timer RxTimerEvStatic, the wake-up records, and
// follows the link:
//   - "91" status messages (sub-code 10, 32 characters) change panels, focus grid and
//     trunk list by the event table in apply(); indexes outside 0-119, beyond the
//     equipped extensions or beyond the 15 trunks touch nothing;
//   - "81" wake-up reports go to the WakeUpRecorder;
//   - monitorClearRequested (handshake answer, end of a batch) runs ClearMon;
//   - linkLost stops the talk timer.
// The rolling list is read again for each committed batch of call records
// (recordsStored) and, with today's counters, by reloadBill(); all of it follows the
// calendar day (dayTick).
class LiveMonitor : public QObject
{
    Q_OBJECT
public:
    explicit LiveMonitor(QObject *parent = nullptr);
    ~LiveMonitor() override;

    // The extension array (not owned): numbers, grades, busy marks, wake-up counts.
    void setExtensions(ExtensionModel *extensions);
    // Today's counters of the call-record intake (not owned).
    void setTodayCounters(TodayCounters *counters);
    TodayCounters *todayCounters() const { return m_counters; }
    // Where "话单暂锁" sends "06*00"/"06*01" (not owned).
    void setCommandSink(CommandSink *sink) { m_sink = sink; }
    // The time used for talk clocks, the day and the wake-up rows (tests set their own).
    void setClock(std::function<QDateTime()> clock);
    QDateTime now() const { return m_clock(); }

    // Registers the handlers of "91" and "81".
    void registerHandlers(MessageRouter &router);
    // registerHandlers, and follows the link's monitorClearRequested and linkLost.
    void connectLink(ExchangeLink &link);

    // Opens the rolling list on its own connection to the call-record file and reads
    // today's wake-up records. False when the file cannot be opened.
    bool open(const QString &billPath, QString *error = nullptr);
    void close();

    // One "91" message as the dispatcher hands it over.
    void handleStatus(int subCode, const QString &text);
    // One status event.
    void apply(const StatusEvent &event);

    // The talk timer RxTimerEvStatic (one second): advances every running talk clock and
    // switches itself off when none runs.
    void tick();
    const QTimer &staticTimer() const { return m_staticTimer; }

    // The day watch: on a new calendar day today's counters are counted again and the
    // rolling list and the wake-up list are read again.
    void dayTick();
    const QTimer &dayTimer() const { return m_dayTimer; }

    // "话单暂锁": the exchange holds (true) or sends again (false) its call records.
    void setBillLock(bool locked);

    ExtPanelModel *panels() { return &m_panels; }
    FocusGridModel *focus() { return &m_focus; }
    TrunkListModel *trunks() { return &m_trunks; }
    BillRollModel *bills() { return &m_bills; }
    WakeUpRecorder *wakeUps() { return &m_wakeUps; }

public Q_SLOTS:
    // ClearMon: every panel to state 0 without text (talk clocks and busy marks end), the
    // trunk list and the focus grid empty.
    void ClearMon();
    // A batch of call records was committed: the new ones join the list, which shows the
    // newest again.
    void recordsStored();
    // The same from the event loop, once for every batch committed until then: how the
    // program follows the intake, so that the link goes on with the lines behind the
    // records (and the writer with the next batch) before the list is read.
    void recordsStoredSoon();
    // Reads the rolling list again (records paid or removed elsewhere) and counts today's
    // records again; shows the newest. Also what opening the combined view does.
    void reloadBill();
    // The link was lost: the talk timer stops.
    void linkLost();

private:
    bool extensionOk(int index) const;
    static bool trunkOk(int index) { return index >= 0 && index < TrunkListModel::Trunks; }
    QString extensionNumber(int index) const;
    void busyExtension(int index);
    void drawStatic(int index, int state, const QString &text);
    void busyTrunk(int index);

    std::function<QDateTime()> m_clock;
    ExtensionModel *m_extensions = nullptr;
    TodayCounters *m_counters = nullptr;
    CommandSink *m_sink = nullptr;
    ExtPanelModel m_panels;
    FocusGridModel m_focus;
    TrunkListModel m_trunks;
    BillRollModel m_bills;
    WakeUpRecorder m_wakeUps;
    QTimer m_staticTimer;
    QTimer m_dayTimer;
    QDate m_day;
    // How long recordsStoredSoon waits to gather a burst's records into one read.
    static constexpr int RefreshDelayMs = 50;
    bool m_refreshPosted = false;
};
