/*
 * Routes the link's status and wake-up messages into the owned models and drives two timers: the
 * one-second talk timer, started by drawStatic when a talk state appears and stopped by tick once
 * no clock runs, and a day check. Status messages are parsed into events, and apply() checks each
 * event's first and second index against the extension and trunk ranges before changing panels,
 * focus grid and trunk list. Stored call records refresh the rolling list, either directly or
 * through one posted delay, and a change of calendar day reloads the list, today's counters and
 * the wake-up list. One clock function is shared with the rolling list and the wake-up records, so
 * all of them count the same day.
 */
#include "monitor/LiveMonitor.h"

#include "billing/TodayCounters.h"
#include "link/ExchangeLink.h"
#include "link/LinkTypes.h"
#include "params/extensions/ExtensionModel.h"

namespace {
constexpr int StaticIntervalMs = 1000;
// A new day is noticed at most 30 seconds after midnight.
constexpr int DayCheckMs = 30 * 1000;
} // namespace

LiveMonitor::LiveMonitor(QObject *parent)
    : QObject(parent), m_clock([] { return QDateTime::currentDateTime(); })
{
    m_staticTimer.setInterval(StaticIntervalMs);
    connect(&m_staticTimer, &QTimer::timeout, this, &LiveMonitor::tick);
    m_dayTimer.setInterval(DayCheckMs);
    connect(&m_dayTimer, &QTimer::timeout, this, &LiveMonitor::dayTick);
}

LiveMonitor::~LiveMonitor()
{
    close();
}

void LiveMonitor::setExtensions(ExtensionModel *extensions)
{
    m_extensions = extensions;
    m_panels.setExtensions(extensions);
    m_wakeUps.setExtensions(extensions);
}

void LiveMonitor::setTodayCounters(TodayCounters *counters)
{
    m_counters = counters;
}

void LiveMonitor::setClock(std::function<QDateTime()> clock)
{
    // The panels have no clock of their own; they get the current time from m_clock on each call.
    // The clock is moved only after the two copies are made.
    m_clock = clock;
    m_bills.setClock(clock);
    m_wakeUps.setClock(std::move(clock));
}

void LiveMonitor::registerHandlers(MessageRouter &router)
{
    router.setHandler(0x91, [this](int subCode, const QString &text) { handleStatus(subCode, text); });
    router.setHandler(0x81, [this](int subCode, const QString &text) { m_wakeUps.handle(subCode, text); });
}

void LiveMonitor::connectLink(ExchangeLink &link)
{
    registerHandlers(link);
    // UniqueConnection keeps a second connectLink on the same link from running ClearMon twice.
    connect(&link, &ExchangeLink::monitorClearRequested, this, &LiveMonitor::ClearMon, Qt::UniqueConnection);
    connect(&link, &ExchangeLink::linkLost, this, &LiveMonitor::linkLost, Qt::UniqueConnection);
}

bool LiveMonitor::open(const QString &billPath, QString *error)
{
    // The day is taken before the day timer starts, so the first dayTick compares against it. The
    // wake-up list and the day timer start even when opening the file fails.
    m_day = m_clock().date();
    m_wakeUps.reloadList();
    m_dayTimer.start();
    return m_bills.open(billPath, error);
}

void LiveMonitor::close()
{
    m_staticTimer.stop();
    m_dayTimer.stop();
    m_bills.close();
}

bool LiveMonitor::extensionOk(int index) const
{
    const int equipped = m_extensions ? m_extensions->equipped() : ExtPanelModel::Panels;
    // qMin keeps an equipped count above 120 from reaching past the panels.
    return index >= 0 && index < qMin(equipped, int(ExtPanelModel::Panels));
}

QString LiveMonitor::extensionNumber(int index) const
{
    // Empty when the index is not a usable extension or no array is attached.
    return (extensionOk(index) && m_extensions) ? m_extensions->flexibleNumber(index) : QString();
}

void LiveMonitor::busyExtension(int index)
{
    if (extensionOk(index))
        m_focus.setExtension(index, extensionNumber(index));
}

void LiveMonitor::busyTrunk(int index)
{
    m_focus.setTrunkBusy(index);
}

void LiveMonitor::drawStatic(int index, int state, const QString &text)
{
    if (!extensionOk(index))
        return;
    m_panels.DrawStatic(index, state, text, m_clock());
    // Only a talk state starts the timer; tick stops it once every clock has stopped.
    if (MonitorLook::isTalkState(state) && !m_staticTimer.isActive())
        m_staticTimer.start();
}

void LiveMonitor::handleStatus(int subCode, const QString &text)
{
    // A message that does not parse is dropped.
    if (const auto event = StatusMessage::parse(subCode, text))
        apply(*event);
}

void LiveMonitor::apply(const StatusEvent &e)
{
    // o is the event's first index and r its second; whether each is an extension or a trunk is
    // decided by the event code.
    const int o = e.first;
    const int r = e.second;
    const bool oExt = extensionOk(o);
    const bool rExt = extensionOk(r);
    const bool oTrk = trunkOk(o);
    switch (e.event) {
    case 0x00:
        if (oExt) {
            m_focus.clearExtension(o);
            drawStatic(o, 0, e.number);
        }
        break;
    case 0x01:
        if (oExt) {
            busyExtension(o);
            drawStatic(o, 1, QString());
        }
        break;
    case 0x02:
        if (oExt) {
            busyExtension(o);
            drawStatic(o, 2, e.number);
        }
        break;
    case 0x03:
        if (oExt) {
            busyExtension(o);
            drawStatic(o, 3, extensionNumber(r));
        }
        if (rExt)
            drawStatic(r, 8, extensionNumber(o));
        break;
    case 0x04:
        if (oExt) {
            busyExtension(o);
            drawStatic(o, 11, extensionNumber(r));
        }
        if (rExt) {
            // Both ends of an internal call are marked busy and show state 11 with each other's
            // number.
            busyExtension(r);
            drawStatic(r, 11, extensionNumber(o));
        }
        break;
    case 0x05:
        if (oExt) {
            busyExtension(o);
            drawStatic(o, 3, e.number);
        }
        break;
    case 0x11:
    case 0x12:
    case 0x13:
        if (oExt) {
            busyExtension(o);
            // 0x11 maps to state 4, 0x12 to 5 and 0x13 to 6. Only 0x13 gives the trunk state 2
            // with the number; the other two give state 1.
            drawStatic(o, e.event == 0x11 ? 4 : e.event == 0x12 ? 5 : 6, e.number);
        }
        if (trunkOk(r)) {
            busyTrunk(r);
            if (e.event == 0x13)
                m_trunks.SetGridPrimTrk(r, 2, e.number);
            else
                m_trunks.SetGridPrimTrk(r, 1, QString());
        }
        break;
    case 0x20:
        // Trunk events use o as the trunk index.
        if (oTrk) {
            m_focus.clearTrunk(o);
            m_trunks.SetGridPrimTrk(o, 0, QString());
        }
        break;
    case 0x21:
    case 0x22:
        if (oTrk) {
            busyTrunk(o);
            m_trunks.SetGridPrimTrk(o, 3, e.number);
        }
        break;
    case 0x23:
        if (oTrk) {
            busyTrunk(o);
            if (rExt)
                drawStatic(r, 8, e.number);
            // extensionNumber is empty when r is not an extension, so the trunk then shows no
            // party.
            m_trunks.SetGridPrimTrk(o, 4, extensionNumber(r));
        }
        break;
    case 0x24:
        if (oTrk) {
            busyTrunk(o);
            if (rExt) {
                busyExtension(r);
                drawStatic(r, 9, e.number);
            }
            m_trunks.SetGridPrimTrk(o, 4, extensionNumber(r));
        }
        break;
    default:
        break; // other events are not shown
    }
}

void LiveMonitor::tick()
{
    // tickClocks returns false once no panel clock runs.
    if (!m_panels.tickClocks(m_clock()))
        m_staticTimer.stop();
}

void LiveMonitor::linkLost()
{
    // Panel clocks keep their running flag but no longer advance; the next talk state starts the
    // timer again.
    m_staticTimer.stop();
}

void LiveMonitor::ClearMon()
{
    m_staticTimer.stop();
    m_panels.clearAll();
    m_trunks.clear();
    // Calls cut off by a link loss never report their end: the focus grid starts empty too.
    m_focus.clear();
}

void LiveMonitor::recordsStored()
{
    // A read error leaves the list as it was.
    m_bills.refreshNew();
}

void LiveMonitor::recordsStoredSoon()
{
    // Example: 100 batches within 10 ms cause a single read, 50 ms after the first.
    if (m_refreshPosted)
        return;
    m_refreshPosted = true;
    // A short delay gathers a burst's records into one read of the list (at most one read
    // per RefreshDelayMs however fast they come); a person sees no difference.
    QTimer::singleShot(RefreshDelayMs, this, [this] {
        // The flag is cleared before the read, so any batch stored after this point posts a new
        // delay.
        m_refreshPosted = false;
        recordsStored();
    });
}

void LiveMonitor::reloadBill()
{
    m_bills.reload();
    // Counts for the calendar date of the shared clock.
    if (m_counters)
        m_counters->recount(m_clock().date());
}

void LiveMonitor::dayTick()
{
    const QDate today = m_clock().date();
    // Compared by calendar date only; a clock going from 23:59:50 to 00:00:20 of the next day
    // triggers one reload.
    if (today == m_day)
        return;
    m_day = today;
    reloadBill();
    m_wakeUps.reloadList();
}

void LiveMonitor::setBillLock(bool locked)
{
    // "06*00" holds the records and "06*01" releases them; without a sink nothing is sent.
    if (m_sink)
        m_sink->sendCommand(locked ? QStringLiteral("06*00") : QStringLiteral("06*01"));
}
