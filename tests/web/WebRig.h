#pragma once

#include "ChargeFixture.h"

#include "web/WebServer.h"
#include "web/WebStatus.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

// One answer as a client saw it on the wire.
struct HttpAnswer
{
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case
    QByteArray body;
    QString error; // the client's own failure (no connection, no answer)

    QByteArray header(const QByteArray &lowerName) const;
    QList<QByteArray> headerValues(const QByteArray &lowerName) const;
    QString text() const { return QString::fromUtf8(body); }
    // The value of the session cookie Set-Cookie gave, empty when none.
    QByteArray sessionCookie() const;
};

// A minimal HTTP/1.1 client: one request per connection ("Connection: close"), so that a
// test sees exactly the bytes the server wrote. Runs the event loop while it waits (the
// server may live on the same thread).
class HttpClient
{
public:
    HttpClient(quint16 port, bool tls = false) : m_port(port), m_tls(tls) {}

    HttpAnswer get(const QString &pathAndQuery, const QList<QPair<QByteArray, QByteArray>> &headers = {});
    HttpAnswer post(const QString &path, const QByteArray &form, const QList<QPair<QByteArray, QByteArray>> &headers = {});
    HttpAnswer send(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body,
                    const QList<QPair<QByteArray, QByteArray>> &headers);

    // The form body for name and password.
    static QByteArray loginForm(const QString &name, const QString &password);
    static QPair<QByteArray, QByteArray> cookie(const QByteArray &session);

private:
    quint16 m_port;
    bool m_tls;
};

// A program folder with both databases open (the super user is the desk's operator), the
// web view's server on the test's thread on a free loopback port, and operators with
// passwords and rights as a test sets them.
class WebRig : public ChargeFixture
{
public:
    ~WebRig();
    // Opens the folder; start() listens.
    bool open();
    WebServer::StartResult start(const WebSettings &settings = loopback(),
                                 std::shared_ptr<const WebRoomBoard> rooms = nullptr);
    void stopServer();
    static WebSettings loopback();

    WebServer &server() { return *m_server; }
    WebStatus &status() { return m_status; }
    HttpClient client() const { return HttpClient(m_port, m_tls); }

    // Slot 3+ in use with the name; its password set when given; rights listed granted
    // (every other right row refused).
    static bool addOperator(int slot, const QString &name, const QString &password, const QList<int> &rights);
    static bool setPassword(int slot, const QString &password);
    // Logs in by the form; returns the session cookie's value (empty on failure).
    QByteArray login(const QString &name, const QString &password);

    // Rows of the operation log of the web view (kind 94): "zt|op|bezh", oldest first.
    static QStringList webLog();

private:
    WebStatus m_status;
    std::unique_ptr<WebServer> m_server;
    quint16 m_port = 0;
    bool m_tls = false;
};
