/*
 * Runs one WebServer on a dedicated thread and mirrors its address, port and error for the
 * caller's thread. start stops any previous server, fills in this service's status and room board,
 * and starts the thread and its anchor object on first use. It then blocks while the server is
 * built and started there, deleting it on that thread if it fails. stop and the destructor also
 * delete on the server's thread and wait for it.
 */
#include "web/WebService.h"

#include "web/WebRoomBoard.h"

WebService::WebService(QObject *parent)
    : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("WebServer"));
}

WebService::~WebService()
{
    stop();
    if (m_thread.isRunning()) {
        // The anchor lives on m_thread, so it is deleted there, and the call waits for that before
        // quit ends the thread's event loop.
        QMetaObject::invokeMethod(m_anchor, [anchor = m_anchor] { delete anchor; }, Qt::BlockingQueuedConnection);
        m_anchor = nullptr;
        m_thread.quit();
        m_thread.wait();
    }
}

WebServer::StartResult WebService::start(WebServer::Config config)
{
    stop();
    config.status = &m_status;
    config.rooms = m_rooms;
    if (!m_thread.isRunning()) {
        m_thread.start();
        // Calls queued with the anchor as context run on m_thread, where the server is created and
        // deleted.
        m_anchor = new QObject;
        m_anchor->moveToThread(&m_thread);
    }
    WebServer::StartResult result;
    WebServer *server = nullptr;
    QMetaObject::invokeMethod(
        m_anchor,
        [&] {
            auto *s = new WebServer(config);
            result = s->start();
            if (result.ok)
                server = s;
            else
                delete s;
        },
        Qt::BlockingQueuedConnection);
    m_server = server;
    m_url = result.url;
    m_port = result.port;
    m_error = result.error;
    Q_EMIT stateChanged();
    return result;
}

void WebService::stop()
{
    if (!m_server)
        return;
    WebServer *server = m_server;
    m_server = nullptr;
    QMetaObject::invokeMethod(m_anchor, [server] { delete server; }, Qt::BlockingQueuedConnection);
    m_url.clear();
    m_port = 0;
    m_error.clear();
    Q_EMIT stateChanged();
}
