#pragma once

#include "AccountFamily.h"
#include "ExtensionFamily.h"
#include "LiveReporter.h"
#include "ProtocolFaults.h"
#include "RecordGenerator.h"
#include "RecordOutbox.h"
#include "SimClock.h"
#include "SimRandom.h"
#include "SystemFamily.h"
#include "TrunkFamily.h"
#include "WakeUpCaller.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

namespace vivasim {

class SimOutput;

// The exchange as the program sees it, without any transport: it takes command lines and
// answers through a SimOutput. It keeps the link-level state of the current connection
// (handshake, call-record output held or released, live reports on or off), delivers call
// records with serials and acknowledgements, and hands every other command to its
// families (system block, extensions, and whatever family is added later). Records in
// flight go again, under their serials, after a new connection and after the program has
// held and released the output without acknowledging them.
//
// Time-driven work runs from two QTimers owned here; each step is a public method
// (tickRecords, tickLive) that tests call directly instead of waiting.
class SimExchange : public QObject
{
    Q_OBJECT
public:
    // Stored call records beyond which the rate generator waits (the exchange's memory).
    static constexpr int StoreCapacity = 5000;
    // Interval of the live reports.
    static constexpr int LiveIntervalMs = 2000;

    explicit SimExchange(quint64 seed, QObject *parent = nullptr);
    ~SimExchange() override;

    // Families, in the order commands are offered to them. The exchange owns them.
    void addFamily(std::unique_ptr<SimFamily> family);
    // The family of that state-file name ("tariffs", "periods", ...), nullptr for none.
    SimFamily *family(const QString &name) const;
    SystemFamily &system() { return m_system; }
    ExtensionFamily &extensions() { return m_extensions; }
    AccountFamily &accounts() { return *m_accounts; }
    TrunkFamily &trunks() { return *m_trunks; }
    SimClock &clock() { return m_clock; }
    RecordOutbox &outbox() { return m_outbox; }
    RecordGenerator &generator() { return m_generator; }
    // The protocol faults it makes (none at first); tests and --fault add them by name.
    ProtocolFaults &faults() { return m_faults; }

    // The connected client; nullptr while nobody is connected.
    void setOutput(SimOutput *output);
    SimOutput *output() const { return m_output; }
    // A client connected: call-record output starts held and live reports off until the
    // program releases them; records in flight go again.
    void connectionOpened();
    // The client went away: records in flight will go again on the next connection.
    void connectionClosed();

    // One line from the program (the line end removed). Text before the first "CC" is
    // dropped, "*" is removed; a line without "CC" is ignored.
    void handleLine(const QString &line);

    // Sends call records while output is released and the transport is ready.
    void pump();

    // Records generated per second by the rate timer (0: none).
    void setRecordRate(double perSecond);
    double recordRate() const { return m_rate; }
    // How the rate is paced: records per timer step and the step's interval.
    int recordsPerTick() const { return m_recordsPerTick; }
    int recordIntervalMs() const { return m_recordTimer.interval(); }
    void setLiveReports(bool on) { m_liveWanted = on; }
    // The interval of the live timer (default LiveIntervalMs).
    void setLiveInterval(int ms);
    int liveInterval() const { return m_liveTimer.interval(); }
    // Live reports from a script: exactly these lines, in order, one per live tick while
    // the program has reports on; no random reports and no wake-up calls by the clock.
    // A wake-up report ("81") among them uses up an attempt as a real call would.
    void setLiveScript(const QStringList &lines);
    bool liveScripted() const { return m_liveScripted; }
    // One line for the next live tick, before any other report (in-process tests).
    void queueLive(const QString &line);
    int queuedLive() const { return int(m_liveQueue.size()); }
    WakeUpCaller &wakeUpCaller() { return m_wakeUps; }
    // Starts the timers of the rate and the live reports.
    void start();

    // One step of the rate timer: generates the records due and sends what may go.
    void tickRecords();
    // One step of the live timer, while the program has reports on: the next queued or
    // scripted line; else (with --live) a wake-up call that is due, else a status report.
    void tickLive();

    // Adds n generated records at once (tracked for trackedRecordsDone).
    void addBurst(int n);
    // Adds the given records in order (tracked for trackedRecordsDone).
    void addRecords(const QStringList &records);

    bool isHeld() const { return m_held; }
    bool liveOn() const { return m_liveOn; }

    // The whole state: every family, the stored records and the account deposits.
    QJsonObject saveState() const;
    // Loads a state saved by saveState; nothing changes when any part of it is bad.
    bool loadState(const QJsonObject &state, QString *error);

Q_SIGNALS:
    // Every tracked record (burst or file) has been acknowledged; count is their number.
    void trackedRecordsDone(int count);

private:
    void note(const QString &text);
    void handleLinkCommand(const QString &command, bool *handled);
    void onMaintenance(Maintenance kind);
    void checkDone();
    void sendLive(const QString &line);

    ProtocolFaults m_faults;
    SimClock m_clock;
    SimRandom m_recordRandom;
    SimRandom m_liveRandom;
    SystemFamily m_system;
    ExtensionFamily m_extensions;
    std::vector<std::unique_ptr<SimFamily>> m_addedFamilies;
    std::vector<SimFamily *> m_families; // system, extensions, then the added ones
    AccountFamily *m_accounts = nullptr; // one of the added ones
    TrunkFamily *m_trunks = nullptr;     // owned by m_addedFamilies
    RecordGenerator m_generator;
    RecordOutbox m_outbox;
    LiveReporter m_live;
    WakeUpCaller m_wakeUps;
    QStringList m_liveQueue;
    bool m_liveScripted = false;
    bool m_started = false;

    SimOutput *m_output = nullptr;
    bool m_held = true;
    bool m_liveOn = false;
    bool m_liveWanted = false;
    double m_rate = 0;
    int m_recordsPerTick = 1;
    bool m_pumping = false;
    bool m_doneReported = true; // nothing tracked yet
    QTimer m_recordTimer;
    QTimer m_liveTimer;
};

} // namespace vivasim
