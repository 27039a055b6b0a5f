#include "SimExchange.h"

#include "ChargeFamilies.h"
#include "NightFamily.h"
#include "PrefixFamily.h"
#include "RoutingFamily.h"
#include "SimOutput.h"
#include "TariffFamily.h"
#include "SimText.h"

#include <QJsonValue>
#include <QtMath>

namespace vivasim {

namespace {

// The output of one command while a protocol fault applies to it: the echo of a read, or
// every line of the answer, is left out.
class FaultyOutput : public SimOutput
{
public:
    FaultyOutput(SimOutput &out, bool dropAll, const QString &echo) : m_out(out), m_dropAll(dropAll), m_echo(echo) {}
    void sendLine(const QString &line) override
    {
        if (m_dropAll || (!m_echo.isEmpty() && line == m_echo))
            m_out.note(QStringLiteral("fault: left out %1").arg(line));
        else
            m_out.sendLine(line);
    }
    bool readyForMore() const override { return m_out.readyForMore(); }
    void note(const QString &text) override { m_out.note(text); }

private:
    SimOutput &m_out;
    bool m_dropAll;
    QString m_echo;
};

// Separate random streams, so that one kind of output does not change another's sequence.
constexpr quint32 RecordStream = 1;
constexpr quint32 LiveStream = 2;
constexpr int StateVersion = 1;
} // namespace

SimExchange::SimExchange(quint64 seed, QObject *parent)
    : QObject(parent),
      m_recordRandom(seed, RecordStream),
      m_liveRandom(seed, LiveStream),
      m_system(m_clock),
      m_extensions(m_system),
      m_generator(m_recordRandom, m_clock, m_system, m_extensions),
      m_live(m_liveRandom, m_system, m_extensions),
      m_wakeUps(m_clock, m_extensions, m_liveRandom)
{
    m_families = {&m_system, &m_extensions};
    for (SimFamily *family : m_families)
        family->setFaults(&m_faults);
    // Ahead of the trunks: "4003FF" reads the smart routes, not a trunk setting.
    addFamily(std::make_unique<RoutingFamily>());
    auto trunks = std::make_unique<TrunkFamily>(m_system);
    m_trunks = trunks.get();
    addFamily(std::move(trunks));
    addFamily(std::make_unique<TariffFamily>());
    addFamily(std::make_unique<PeriodFamily>());
    addFamily(std::make_unique<GradeFamily>());
    addFamily(std::make_unique<PrefixFamily>());
    addFamily(std::make_unique<NightFamily>());
    // The account balances are the record generator's: calls charge them, writes set them.
    auto accounts = std::make_unique<AccountFamily>(m_system, m_generator);
    m_accounts = accounts.get();
    m_generator.setAccountDepositCheck([this](int account) { return m_accounts->hasDeposit(account); });
    addFamily(std::move(accounts));
    m_system.setMaintenanceHandler([this](Maintenance kind) { onMaintenance(kind); });
    m_recordTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_recordTimer, &QTimer::timeout, this, &SimExchange::tickRecords);
    m_liveTimer.setInterval(LiveIntervalMs);
    connect(&m_liveTimer, &QTimer::timeout, this, &SimExchange::tickLive);
}

SimExchange::~SimExchange() = default;

void SimExchange::addFamily(std::unique_ptr<SimFamily> family)
{
    if (!family)
        return;
    family->setFaults(&m_faults);
    m_families.push_back(family.get());
    m_addedFamilies.push_back(std::move(family));
}

SimFamily *SimExchange::family(const QString &name) const
{
    for (SimFamily *f : m_families) {
        if (f->name() == name)
            return f;
    }
    return nullptr;
}

void SimExchange::setOutput(SimOutput *output)
{
    m_output = output;
}

void SimExchange::connectionOpened()
{
    // Until the program has answered the handshake it drops call records without
    // acknowledging them, so nothing unsolicited goes out before it asks for it.
    m_held = true;
    m_liveOn = false;
    m_outbox.resendAll();
}

void SimExchange::connectionClosed()
{
    m_outbox.resendAll();
    m_held = true;
    m_liveOn = false;
}

void SimExchange::note(const QString &text)
{
    if (m_output)
        m_output->note(text);
}

void SimExchange::handleLine(const QString &line)
{
    const qsizetype mark = line.indexOf(QLatin1String("CC"));
    if (mark < 0) {
        note(QStringLiteral("ignored (no CC): %1").arg(line));
        return;
    }
    QString command = line.mid(mark + 2);
    command.remove(u'*');
    command = command.trimmed();

    bool handled = false;
    handleLinkCommand(command, &handled);
    if (handled || !m_output)
        return;
    const bool dropAll = m_faults.dropsAnswer(command);
    const bool dropEcho = m_faults.dropsEcho(command);
    FaultyOutput faulty(*m_output, dropAll, dropEcho ? QStringLiteral("CC") + command : QString());
    SimOutput &out = (dropAll || dropEcho) ? static_cast<SimOutput &>(faulty) : *m_output;
    for (SimFamily *family : m_families) {
        if (family->handle(command, out))
            return;
    }
    note(QStringLiteral("ignored (unknown command): CC%1").arg(command));
}

void SimExchange::handleLinkCommand(const QString &command, bool *handled)
{
    *handled = true;
    if (command == QLatin1String("0901")) {
        if (m_output)
            m_output->sendLine(QStringLiteral("CC0901"));
    } else if (command == QLatin1String("0400")) {
        // End of a parameter check: nothing to do.
    } else if (command == QLatin1String("0600")) {
        // The program holds the output after every handshake, so this is where a session
        // of its begins also on a line without connections to watch (the pseudo-terminal).
        // Records it has not acknowledged by the release, which it may have dropped before
        // its handshake, are sent again then; otherwise they would stay in flight for good.
        m_held = true;
        m_outbox.resendAll();
        if (m_output)
            m_output->sendLine(QStringLiteral("CC0600"));
    } else if (command == QLatin1String("0601")) {
        m_held = false;
        if (m_output)
            m_output->sendLine(QStringLiteral("CC0601"));
        pump();
    } else if (command == QLatin1String("911000")) {
        m_liveOn = false;
    } else if (command == QLatin1String("911001")) {
        m_liveOn = true;
    } else if (command.startsWith(QLatin1String("65"))) {
        const auto serial = decValue(QStringView(command).mid(2));
        if (command.size() != 4 || !serial) {
            note(QStringLiteral("ignored (bad acknowledgement): CC%1").arg(command));
        } else if (!m_outbox.acknowledge(*serial)) {
            note(QStringLiteral("acknowledgement of serial %1, which is not in flight").arg(command.mid(2)));
        } else {
            checkDone();
            pump();
        }
    } else {
        *handled = false;
    }
}

void SimExchange::pump()
{
    // A transport may report progress from inside a write; the loop already running
    // goes on by itself.
    if (!m_output || m_held || m_pumping)
        return;
    m_pumping = true;
    while (m_output && !m_held && m_output->readyForMore()) {
        const auto next = m_outbox.takeNext();
        if (!next)
            break;
        m_output->sendLine(QStringLiteral("CC65") + dec2(next->serial) + next->text);
    }
    m_pumping = false;
}

void SimExchange::setRecordRate(double perSecond)
{
    m_rate = (qIsFinite(perSecond) && perSecond > 0) ? perSecond : 0;
    if (m_rate <= 0) {
        m_recordTimer.stop();
        return;
    }
    // Up to 1000 records per second one per tick; above that several per 1 ms tick.
    m_recordsPerTick = qMax(1, qCeil(m_rate / 1000.0));
    m_recordTimer.setInterval(qMax(1, qRound(1000.0 * m_recordsPerTick / m_rate)));
}

void SimExchange::setLiveInterval(int ms)
{
    m_liveTimer.setInterval(qMax(1, ms));
}

void SimExchange::setLiveScript(const QStringList &lines)
{
    m_liveScripted = true;
    m_liveWanted = true;
    m_liveQueue = lines;
}

void SimExchange::queueLive(const QString &line)
{
    m_liveQueue.append(line);
    if (m_started && !m_liveTimer.isActive())
        m_liveTimer.start();
}

void SimExchange::start()
{
    m_started = true;
    if (m_rate > 0)
        m_recordTimer.start();
    if (m_liveWanted || !m_liveQueue.isEmpty())
        m_liveTimer.start();
}

void SimExchange::tickRecords()
{
    const int due = m_rate > 0 ? m_recordsPerTick : 0;
    for (int i = 0; i < due && m_outbox.pending() < StoreCapacity; ++i)
        m_outbox.add(m_generator.next(), false);
    pump();
}

void SimExchange::tickLive()
{
    const bool clockCalls = m_liveWanted && !m_liveScripted;
    if (!m_liveOn) {
        // Reports off: the exchange makes no wake-up calls it could not report.
        if (clockCalls)
            m_wakeUps.skip();
        return;
    }
    if (!m_output || !m_output->readyForMore())
        return;
    if (clockCalls)
        m_liveQueue.append(m_wakeUps.due());
    if (!m_liveQueue.isEmpty())
        sendLive(m_liveQueue.takeFirst());
    else if (clockCalls)
        m_output->sendLine(m_live.next());
}

void SimExchange::sendLive(const QString &line)
{
    // Every wake-up report stands for a call the exchange made and uses up an attempt,
    // so that the count it holds stays what the program is told.
    const qsizetype mark = line.indexOf(QLatin1String("CC"));
    if (mark >= 0 && QStringView(line).mid(mark + 2, 2) == QLatin1String("81")) {
        const QStringView outcome = QStringView(line).mid(mark + 4, 2);
        const auto index = hexValue(QStringView(line).mid(mark + 6, 4));
        if ((outcome == QLatin1String("01") || outcome == QLatin1String("02")) && index
            && QStringView(line).mid(mark + 6, 4).size() == 4)
            m_extensions.wakeUpAttempted(int(*index));
    }
    m_output->sendLine(line);
}

void SimExchange::addBurst(int n)
{
    for (int i = 0; i < n; ++i)
        m_outbox.add(m_generator.next(), true);
    m_doneReported = false;
    checkDone();
    pump();
}

void SimExchange::addRecords(const QStringList &records)
{
    for (const QString &record : records)
        m_outbox.add(record, true);
    m_doneReported = false;
    checkDone();
    pump();
}

void SimExchange::checkDone()
{
    if (!m_doneReported && m_outbox.trackedOutstanding() == 0) {
        m_doneReported = true;
        Q_EMIT trackedRecordsDone(m_outbox.trackedTotal());
    }
}

void SimExchange::onMaintenance(Maintenance kind)
{
    for (SimFamily *family : m_families)
        family->maintenance(kind);
    if (kind == Maintenance::ClearRecords || kind == Maintenance::FactoryInit) {
        m_outbox.clear();
        checkDone();
    }
    if (kind == Maintenance::FactoryInit)
        m_generator.factoryReset();
}

QJsonObject SimExchange::saveState() const
{
    QJsonObject families;
    for (const SimFamily *family : m_families)
        families.insert(family->name(), family->saveState());
    QJsonObject records = m_outbox.saveState();
    const QJsonObject deposits = m_generator.saveState();
    for (auto it = deposits.begin(); it != deposits.end(); ++it)
        records.insert(it.key(), it.value());
    QJsonObject state;
    state.insert(QStringLiteral("version"), StateVersion);
    state.insert(QStringLiteral("families"), families);
    state.insert(QStringLiteral("records"), records);
    return state;
}

bool SimExchange::loadState(const QJsonObject &state, QString *error)
{
    if (state.value(QStringLiteral("version")).toInt() != StateVersion) {
        if (error)
            *error = QStringLiteral("unknown state version (expected %1)").arg(StateVersion);
        return false;
    }
    const QJsonValue familiesValue = state.value(QStringLiteral("families"));
    const QJsonValue recordsValue = state.value(QStringLiteral("records"));
    if ((!familiesValue.isUndefined() && !familiesValue.isObject()) || (!recordsValue.isUndefined() && !recordsValue.isObject())) {
        if (error)
            *error = QStringLiteral("\"families\" and \"records\" must be objects");
        return false;
    }
    // Load part by part; on the first bad part everything goes back to where it was.
    const QJsonObject before = saveState();
    const RecordOutbox outboxBefore = m_outbox;
    const QJsonObject families = familiesValue.toObject();
    bool ok = true;
    for (SimFamily *family : m_families) {
        if (families.contains(family->name()))
            ok = family->loadState(families.value(family->name()).toObject(), error);
        if (!ok)
            break;
    }
    if (ok && recordsValue.isObject()) {
        const QJsonObject records = recordsValue.toObject();
        ok = m_outbox.loadState(records, error) && m_generator.loadState(records, error);
    }
    if (!ok) {
        const QJsonObject beforeFamilies = before.value(QStringLiteral("families")).toObject();
        for (SimFamily *family : m_families)
            family->loadState(beforeFamilies.value(family->name()).toObject(), nullptr);
        m_outbox = outboxBefore;
        m_generator.loadState(before.value(QStringLiteral("records")).toObject(), nullptr);
        return false;
    }
    m_doneReported = true; // tracking starts again with the next burst
    return true;
}

} // namespace vivasim
