/*
 * Keeps the change log in Bill.db and the shipper in step with [Central]. apply() rereads the
 * settings and posts a writer job that drops the log when the section is absent, or installs it
 * and, once that job succeeds, starts the shipper on its own thread. m_generation rises on each
 * apply() and stop(), and results that arrive from writer jobs or from a shipper that has since
 * been stopped are dropped when their captured generation no longer matches. Shipped positions
 * lead to throttled trim jobs on the writer, and every status goes to the notice board and to
 * stderr.
 */
#include "central/CentralService.h"

#include "billing/BillWriter.h"
#include "billing/CentralChangeLog.h"
#include "central/CentralShipper.h"
#include "core/KelvanSettings.h"
#include "core/NoticeBoard.h"

#include <QThread>

#include <cstdio>

namespace {

void logLine(const QString &text)
{
    std::fprintf(stderr, "kelvan: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

// Behind and Unreachable are warnings; every other kind is posted as information.
NoticeBoard::Level levelOf(const CentralStatus &s)
{
    switch (s.kind) {
    case CentralStatus::Behind:
    case CentralStatus::Unreachable:
        return NoticeBoard::Level::Warning;
    default:
        return NoticeBoard::Level::Info;
    }
}

} // namespace

CentralService::CentralService(const ProgramPaths &paths, KelvanSettings *settings, NoticeBoard *notices,
                               BillWriter *writer, QObject *parent)
    : QObject(parent), m_paths(paths), m_settings(settings), m_notices(notices), m_writer(writer)
{
    // CentralStatus travels by queued connection from the shipper's thread, so Qt must know the
    // type.
    qRegisterMetaType<CentralStatus>();
}

CentralService::~CentralService()
{
    // Joins the shipper's thread before the object goes away.
    stop();
}

void CentralService::start()
{
    m_started = true;
    apply();
}

void CentralService::reload()
{
    if (m_started)
        apply();
}

void CentralService::stop()
{
    m_started = false;
    // Raising the generation makes install and trim results that are still pending drop themselves
    // when they arrive.
    ++m_generation;
    stopShipper();
}

void CentralService::apply()
{
    // The old shipper is stopped before the settings are reread, so it never runs under a newer
    // configuration than it was built with.
    stopShipper();
    const quint64 generation = ++m_generation;
    m_config = CentralSettings::read(*m_settings);
    // Without a running writer no job can be posted: the settings are read but the log and the
    // status stay as they were.
    if (!m_writer || !m_writer->isRunning())
        return;

    if (!m_config.configured) {
        setStatus(CentralStatus{});
        // The log exists only while shipping is configured.
        m_writer->postJob(
            [](BillJobContext &ctx) {
                QString error;
                // Uninstall runs only when the log is actually there.
                if (CentralChangeLog::isInstalled(ctx.database()) && !CentralChangeLog::uninstall(ctx.database(), &error))
                    return BillJobResult::failure(error);
                return BillJobResult::success();
            },
            this,
            [this](const BillJobResult &r) {
                if (!r.ok)
                    logLine(QStringLiteral("cannot remove the central change log from Bill.db: %1").arg(r.error));
                Q_EMIT logReady(false);
            });
        return;
    }

    CentralStatus connecting;
    connecting.kind = CentralStatus::Connecting;
    setStatus(connecting);
    // The log first (with every record held so far, when it is new), in the writer's order:
    // every record stored after this job is logged by its trigger.
    m_writer->postJob(
        [](BillJobContext &ctx) {
            QString error;
            if (!CentralChangeLog::install(ctx.database(), &error))
                return BillJobResult::failure(error);
            return BillJobResult::success();
        },
        this,
        [this, generation](const BillJobResult &r) {
            // A result from an earlier apply() is ignored; the newer call has posted its own job.
            if (generation != m_generation)
                return;
            if (!r.ok) {
                setStatus(CentralStatus::unreachable(QStringLiteral("本地变更记录无法建立：%1").arg(r.error), 0));
                Q_EMIT logReady(false);
                return;
            }
            Q_EMIT logReady(true);
            startShipper();
        });
}

void CentralService::startShipper()
{
    if (m_shipper)
        return;
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("CentralShipper"));
    // Created without a parent, which moveToThread() requires; stopShipper() deletes it.
    m_shipper = new CentralShipper(m_config, m_paths.billDb());
    m_shipper->moveToThread(m_thread);
    // What the shipper said before it was stopped may still be on its way through the event
    // queue: only the current one's word counts.
    const quint64 generation = m_generation;
    connect(m_shipper, &CentralShipper::statusChanged, this, [this, generation](const CentralStatus &status) {
        if (generation == m_generation)
            setStatus(status);
    });
    connect(m_shipper, &CentralShipper::shipped, this, [this, generation](const QString &logId, qint64 position) {
        if (generation == m_generation)
            onShipped(logId, position);
    });
    // Whatever the writer committed may be a change to ship.
    connect(m_writer, &BillWriter::batchFinished, m_shipper, &CentralShipper::wake);
    connect(m_writer, &BillWriter::jobFinished, m_shipper, &CentralShipper::wake);
    m_thread->start();
    // Queued, so begin() runs on the shipper's thread once its event loop has started.
    QMetaObject::invokeMethod(m_shipper, &CentralShipper::begin, Qt::QueuedConnection);
    m_sinceTrim.start();
}

void CentralService::stopShipper()
{
    if (!m_shipper)
        return;
    // Cut first, so no wake or status reaches the shipper or this object while it is being ended.
    disconnect(m_writer, nullptr, m_shipper, nullptr);
    disconnect(m_shipper, nullptr, this, nullptr);
    // Its connections belong to its thread: they are closed there.
    QMetaObject::invokeMethod(m_shipper, &CentralShipper::end, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_shipper;
    m_shipper = nullptr;
    delete m_thread;
    m_thread = nullptr;
    // A trim still in flight has its result dropped through the generation, so the flag is cleared
    // here.
    m_trimPending = false;
}

void CentralService::setStatus(const CentralStatus &status)
{
    // A change in the waiting count alone updates the notice and emits statusChanged, but writes
    // no stderr line.
    const bool newState = !status.sameState(m_status);
    const bool changed = newState || status.waiting != m_status.waiting;
    m_status = status;
    // Off is logged only while started, so the Off state at stop() or before start() stays silent.
    if (newState && (status.kind != CentralStatus::Off || m_started))
        logLine(status.text());
    if (m_notices) {
        if (status.kind == CentralStatus::Off) {
            m_notices->withdraw(noticeKey());
        } else {
            // For site A, host db, port 5432 and database bills, the first arg fills %1 and %2 and
            // the next two fill %3 and %4, giving 站点 A，服务器 db:5432/bills.
            QString detail = QStringLiteral("站点 %1，服务器 %2:%3/%4")
                                 .arg(m_config.site, m_config.host)
                                 .arg(m_config.port)
                                 .arg(m_config.database);
            if (status.waiting > 0)
                detail += QStringLiteral("；尚有 %1 条变更未送出").arg(status.waiting);
            m_notices->post(noticeKey(), NoticeBoard::CentralRank, levelOf(status), status.text(), detail);
        }
    }
    if (changed)
        Q_EMIT statusChanged(m_status);
}

void CentralService::onShipped(const QString &logId, qint64 position)
{
    // A new log id means a fresh numbering, so the trimmed position starts again from 0.
    if (logId != m_trimmedLog) {
        m_trimmedLog = logId;
        m_trimmedTo = 0;
    }
    if (m_trimPending || position <= m_trimmedTo)
        return;
    // Starting from m_trimmedTo 0, position 3000 within 10 s waits, while 5000 trims at once. Once
    // 10 s have passed, any advance trims, and so does the first call if the timer was never
    // started. Only one trim is in flight at a time.
    if (position - m_trimmedTo < TrimEvery && m_sinceTrim.isValid() && m_sinceTrim.elapsed() < TrimAfterMs)
        return;
    m_trimPending = true;
    const quint64 generation = m_generation;
    m_writer->postJob(
        [logId, position](BillJobContext &ctx) {
            QString error;
            const qint64 removed = CentralChangeLog::trim(ctx.database(), logId, position, &error);
            if (removed < 0)
                return BillJobResult::failure(error);
            return BillJobResult::success(removed);
        },
        this,
        [this, generation, logId, position](const BillJobResult &r) {
            if (generation != m_generation)
                return;
            m_trimPending = false;
            // The timer restarts even after a failed trim; m_trimmedTo moves only on success for
            // the same log.
            m_sinceTrim.restart();
            if (r.ok && logId == m_trimmedLog)
                m_trimmedTo = position;
        });
}
