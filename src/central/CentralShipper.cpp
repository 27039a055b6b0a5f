/*
 * Runs the shipping loop on its own thread: three timers decide when cycle() calls
 * CentralShipping::shipOnce() and when pollLocal() looks at Bill.db's change log. Failures pass
 * through fail(), which drops the central connection, sets m_retrying and schedules the next cycle
 * by retryDelayMs(). Successes record the shipped log and position that pollLocal() and
 * localWaiting() compare against. Every status passes through setStatus(), which emits
 * statusChanged only on a real change. end() stops the timers and both connections, and m_ended
 * blocks any timer that still fires.
 */
#include "central/CentralShipper.h"

#include "billing/charges/BillReader.h"
#include "central/CentralConnection.h"
#include "central/CentralSchema.h"
#include "central/CentralShipping.h"
#include "central/CentralTexts.h"

#include <QTimer>

CentralShipper::CentralShipper(const CentralSettings &settings, const QString &billPath)
    : m_settings(settings), m_billPath(billPath)
{
    // Registering the type lets statusChanged cross threads through queued connections.
    qRegisterMetaType<CentralStatus>();
    m_next = new QTimer(this);
    m_next->setSingleShot(true);
    connect(m_next, &QTimer::timeout, this, &CentralShipper::cycle);
    m_poll = new QTimer(this);
    m_poll->setInterval(IdlePollMs);
    connect(m_poll, &QTimer::timeout, this, &CentralShipper::pollLocal);
    m_gather = new QTimer(this);
    m_gather->setSingleShot(true);
    // The gather timer and the idle poll both lead to pollLocal(), so wake() only brings the next
    // look forward.
    connect(m_gather, &QTimer::timeout, this, &CentralShipper::pollLocal);
    m_status.kind = CentralStatus::Connecting;
}

CentralShipper::~CentralShipper()
{
    end();
}

// Doubles the pause for each failure after the first and caps it. For example, 1 gives 1000, 2
// gives 2000, 3 gives 4000, and 7 would give 64000, which is cut to 60000. Capping the shift at 10
// keeps the shift within int range (1000 << 10 is 1024000).
int CentralShipper::retryDelayMs(int failures)
{
    if (failures <= 1)
        return FirstRetryMs;
    const int shift = qMin(failures - 1, 10);
    return qMin(FirstRetryMs << shift, LastRetryMs);
}

void CentralShipper::begin()
{
    m_ended = false;
    Q_EMIT statusChanged(m_status);
    scheduleCycle(0);
}

void CentralShipper::end()
{
    // Set first, so a timer event already queued finds the shipper ended and does nothing.
    m_ended = true;
    if (m_next)
        m_next->stop();
    if (m_poll)
        m_poll->stop();
    if (m_gather)
        m_gather->stop();
    m_pg.reset();
    m_bill.reset();
}

void CentralShipper::wake()
{
    // While waiting out a failure, the pause stands; while shipping, the next cycle comes
    // anyway.
    if (m_ended || m_retrying || m_next->isActive() || m_gather->isActive())
        return;
    m_gather->start(GatherMs);
}

void CentralShipper::scheduleCycle(int ms)
{
    if (m_ended)
        return;
    // Stops idle polling while a cycle is pending; cycle() restarts it only when caught up.
    m_poll->stop();
    m_next->start(ms);
}

bool CentralShipper::openLocal(QString *error)
{
    // Keeps an open read-only connection across cycles and opens a new one only when it is missing
    // or closed.
    if (m_bill && m_bill->isOpen())
        return true;
    m_bill = std::make_unique<ReadOnlyConnection>(m_billPath);
    if (m_bill->isOpen())
        return true;
    *error = m_bill->error();
    m_bill.reset();
    return false;
}

qint64 CentralShipper::localWaiting()
{
    QString error;
    // When Bill.db cannot be opened, the last known count stands.
    if (!openLocal(&error))
        return m_status.waiting;
    const CentralShipping::LocalState local = CentralShipping::readLocalState(m_bill->db());
    // A different log id means the recorded position belongs to another log, so every change kept
    // counts as waiting.
    if (local.logId != m_logId)
        return local.waitingAfter(0);
    return local.waitingAfter(m_position);
}

void CentralShipper::setStatus(const CentralStatus &status)
{
    // The waiting count is compared separately because sameState() ignores it.
    const bool changed = !status.sameState(m_status) || status.waiting != m_status.waiting;
    m_status = status;
    if (changed)
        Q_EMIT statusChanged(m_status);
}

void CentralShipper::fail(const QString &reason)
{
    // Dropping the connection makes the next cycle reconnect and check the schema version again.
    m_pg.reset();
    ++m_failures;
    m_retrying = true;
    setStatus(CentralStatus::unreachable(reason, localWaiting()));
    scheduleCycle(retryDelayMs(m_failures));
}

void CentralShipper::cycle()
{
    if (m_ended)
        return;
    // Cleared before any work, so wake() and pollLocal() act again until a new failure sets it.
    m_retrying = false;
    QString error;
    if (!openLocal(&error)) {
        fail(error);
        return;
    }
    if (!m_pg) {
        m_pg = std::make_unique<CentralConnection>();
        if (!m_pg->open(m_settings, &error)) {
            fail(error);
            return;
        }
        const QString schema = CentralSchema::checkVersion(m_pg->db());
        if (!schema.isEmpty()) {
            fail(schema);
            return;
        }
    }
    const CentralShipping::Outcome o = CentralShipping::shipOnce(m_pg->db(), m_bill->db(), m_settings.site);
    switch (o.status) {
    case CentralShipping::Outcome::Refused:
    case CentralShipping::Outcome::Failed:
        fail(o.error);
        return;
    case CentralShipping::Outcome::Shipped:
    case CentralShipping::Outcome::Nothing:
        break;
    }
    m_failures = 0;
    m_logId = o.logId;
    m_position = o.position;
    if (o.status == CentralShipping::Outcome::Shipped)
        Q_EMIT shipped(o.logId, o.position);
    setStatus(CentralStatus::afterShipping(m_status, o.waiting));
    // A full batch may leave more behind, so the next cycle runs at once; otherwise the idle poll
    // takes over.
    if (o.more)
        scheduleCycle(0);
    else
        m_poll->start();
}

void CentralShipper::pollLocal()
{
    if (m_ended || m_retrying)
        return;
    QString error;
    if (!openLocal(&error))
        return;
    const CentralShipping::LocalState local = CentralShipping::readLocalState(m_bill->db());
    if (!local.error.isEmpty())
        return;
    // Same log and nothing past the position means caught up, so the status becomes Ok with zero
    // waiting.
    if (local.logId == m_logId && local.maxSeq <= m_position) {
        setStatus(CentralStatus::afterShipping(m_status, 0));
        return;
    }
    scheduleCycle(0);
}
