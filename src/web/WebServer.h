#pragma once

#include "web/WebRequest.h"
#include "web/WebSessions.h"
#include "web/WebSettings.h"
#include "web/WebWorkers.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

class QHttpServerRequest;
class QTcpSocket;
class WebHttp;
class WebRoomBoard;
class WebStatus;

// The web view's HTTP(S) server: pages for people (今日话单, 话费查询, 叫醒记录, 系统状态,
// the room board where rooms exist) and JSON under /api/ for machines, read-only.
//
// The server object answers on the thread it lives on (Qt's HTTP server parses and writes
// on one thread); WebService gives it a thread of its own, away from the window's. It
// never queries a database itself: every request that needs one becomes a job of the
// WebWorkers, and the answer is written when the job is done, in request order per
// connection. Sessions and the login throttle live here, on the server's thread.
//
// Who may see what: a session (cookie after /login) or an API key (Authorization: Bearer)
// names an operator slot; each request checks, on a worker, that the slot is still in use
// and holds the page's right (今日话单 9, 话费查询 and the records feed 46, the room board
// 12; 叫醒记录 and 系统状态 a login only). Pages without a login lead to /login; the API
// answers 401.
class WebServer : public QObject
{
    Q_OBJECT
public:
    struct Config
    {
        WebSettings settings;
        QString billPath;
        QString switchPath;
        QString dspFile;          // DSP.txt: titles of the CSV download
        int workers = 3;
        WebStatus *status = nullptr;                 // not owned; may be null
        std::shared_ptr<const WebRoomBoard> rooms;   // null: no room board
    };

    struct StartResult
    {
        bool ok = false;
        QString url;    // "https://127.0.0.1:8443"
        quint16 port = 0;
        QString error;  // why it did not start (Chinese, for people)
    };

    explicit WebServer(const Config &config, QObject *parent = nullptr);
    ~WebServer() override;

    // Listens by the settings (call on the server's thread). A second call restarts.
    StartResult start();
    void stop();
    bool isListening() const;

    // For tests: moves the sessions' and the throttle's clock forward.
    void advanceClock(qint64 ms) { m_clockOffset += ms; }
    int sessionCount() const { return m_sessions.count(); }

    // The name of the session cookie.
    static constexpr char CookieName[] = "kelvan_session";

private:
    friend class WebHttp;
    using Reply = std::function<void(WebResponse)>;

    struct Pending
    {
        QPointer<QTcpSocket> socket;
        bool done = false;
        QByteArray bytes;
        bool close = false;
    };

    bool handle(const QHttpServerRequest &request, QTcpSocket *socket);
    void route(const WebRequest &req, const Reply &reply);
    void flush(QTcpSocket *socket);
    qint64 now() const { return m_clock.elapsed() + m_clockOffset; }

    // The caller of a request as a worker sees him.
    struct Caller
    {
        int slot = -1;
        QString name;
        QList<QPair<QString, QString>> links; // href, text: the pages he may see
        QByteArray nonce;
    };
    using Work = std::function<WebResponse(WebWorkers::Connections &, const Caller &)>;
    // Checks the request's session or key and the right on a worker, then runs work there.
    void authorized(const WebRequest &req, int right, bool api, Work work, const Reply &reply);

    void login(const WebRequest &req, const Reply &reply);
    void logout(const WebRequest &req, const Reply &reply);
    QByteArray sessionCookie(const QByteArray &value, bool https) const;

    Config m_config;
    WebHttp *m_http = nullptr;
    std::unique_ptr<WebWorkers> m_workers;
    WebSessions m_sessions;
    LoginThrottle m_throttle;
    QElapsedTimer m_clock;
    qint64 m_clockOffset = 0;
    QTimer m_pruneTimer;
    QHash<QTcpSocket *, std::deque<std::shared_ptr<Pending>>> m_pending;
};
