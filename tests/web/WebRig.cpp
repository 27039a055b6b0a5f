#include "WebRig.h"

#include "core/Database.h"
#include "operators/LoginFlow.h"
#include "operators/OperatorTable.h"
#include "operators/PasswordHash.h"
#include "web/WebAuth.h"

#include <QEventLoop>
#include <QSqlQuery>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

// Returns the first header with this name, or an empty array when there is none, which looks the
// same as a header whose value is empty.
QByteArray HttpAnswer::header(const QByteArray &lowerName) const
{
    for (const auto &h : headers) {
        if (h.first == lowerName)
            return h.second;
    }
    return QByteArray();
}

// Collects every value of the name in the order received, for headers that may repeat, such as
// several Set-Cookie lines.
QList<QByteArray> HttpAnswer::headerValues(const QByteArray &lowerName) const
{
    QList<QByteArray> out;
    for (const auto &h : headers) {
        if (h.first == lowerName)
            out.append(h.second);
    }
    return out;
}

QByteArray HttpAnswer::sessionCookie() const
{
    // Takes the first Set-Cookie that begins with the cookie name and '='. The value runs up to
    // the first ';'. When there is no ';', indexOf gives -1, the length passed to mid is negative,
    // and the rest of the line is taken.
    for (const QByteArray &c : headerValues("set-cookie")) {
        const QByteArray prefix = QByteArray(WebServer::CookieName) + '=';
        if (c.startsWith(prefix))
            return c.mid(prefix.size(), c.indexOf(';') - prefix.size());
    }
    return QByteArray();
}

HttpAnswer HttpClient::get(const QString &pathAndQuery, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    return send("GET", pathAndQuery, QByteArray(), headers);
}

HttpAnswer HttpClient::post(const QString &path, const QByteArray &form, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QList<QPair<QByteArray, QByteArray>> h = headers;
    // Appended after the caller's headers, so every POST is sent as a urlencoded form.
    h.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
    return send("POST", path, form, h);
}

QByteArray HttpClient::loginForm(const QString &name, const QString &password)
{
    // Percent-encoding keeps a '&' or '=' inside a name or password from splitting the form, e.g.
    // "a&b" is sent as "a%26b".
    return "name=" + QUrl::toPercentEncoding(name) + "&password=" + QUrl::toPercentEncoding(password);
}

QPair<QByteArray, QByteArray> HttpClient::cookie(const QByteArray &session)
{
    // A header pair to pass in the headers list of get() or post() to present an earlier session.
    return {"Cookie", QByteArray(WebServer::CookieName) + '=' + session};
}

HttpAnswer HttpClient::send(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body,
                            const QList<QPair<QByteArray, QByteArray>> &headers)
{
    HttpAnswer answer;
    std::unique_ptr<QTcpSocket> socket;
    if (m_tls) {
        auto *ssl = new QSslSocket;
        // With VerifyNone here and ignoreSslErrors below, the handshake goes on whatever
        // certificate the server presents.
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.reset(ssl);
    } else {
        socket = std::make_unique<QTcpSocket>();
    }
    // The Host line always names the loopback address with this client's port.
    QByteArray request = method + ' ' + pathAndQuery.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1:"
                         + QByteArray::number(m_port) + "\r\nConnection: close\r\n";
    for (const auto &h : headers)
        request += h.first + ": " + h.second + "\r\n";
    // An empty POST still carries "Content-Length: 0"; a GET with no body carries none.
    if (!body.isEmpty() || method == "POST")
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "\r\n" + body;

    QByteArray received;
    // The loop ends on disconnect, on the 30-second timeout, or on any socket error except the
    // remote close, which is expected after "Connection: close".
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(socket.get(), &QTcpSocket::readyRead, &loop, [&] { received += socket->readAll(); });
    QObject::connect(socket.get(), &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::RemoteHostClosedError)
            loop.quit();
    });
    if (m_tls) {
        auto *ssl = static_cast<QSslSocket *>(socket.get());
        QObject::connect(ssl, &QSslSocket::sslErrors, ssl, [ssl] { ssl->ignoreSslErrors(); });
        // The request is captured by value and written only once the handshake has finished.
        QObject::connect(ssl, &QSslSocket::encrypted, ssl, [ssl, request] { ssl->write(request); });
        ssl->connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_port);
    } else {
        // Captures by reference; this is sound because the loop runs and ends inside this call.
        QObject::connect(socket.get(), &QTcpSocket::connected, socket.get(), [&] { socket->write(request); });
        socket->connectToHost(QHostAddress::LocalHost, m_port);
    }
    timeout.start(30000);
    loop.exec();
    // Picks up bytes that arrived after the last readyRead the loop handled.
    received += socket->readAll();

    // The head ends at the first blank line. Without one there is no usable answer, and error
    // records the socket's message and the byte count.
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0) {
        answer.error = QStringLiteral("no answer (%1; %2 bytes)").arg(socket->errorString()).arg(received.size());
        return answer;
    }
    // Lines are split on '\n' and then trimmed, which drops the '\r'. The status is the second
    // word: "HTTP/1.1 200 OK" gives 200, and a missing or non-numeric word gives 0.
    const QList<QByteArray> lines = received.left(end).split('\n');
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    answer.status = statusLine.value(1).toInt();
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        // colon > 0 skips lines with no name. Names are stored lower-cased to match header().
        if (colon > 0)
            answer.headers.append(qMakePair(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()));
    }
    // The body is every byte after the four-byte "\r\n\r\n", taken raw without reading
    // Content-Length.
    answer.body = received.mid(end + 4);
    return answer;
}

WebRig::~WebRig()
{
    // The server goes before the fixture closes the databases it was given paths to.
    stopServer();
    close();
}

bool WebRig::open()
{
    if (!ChargeFixture::open())
        return false;
    QString error;
    // Also makes sure the WebKeys table exists in the switch database; the error text is dropped
    // and only the result is returned.
    return WebKeys::ensureTable(Db::switchDb(), &error);
}

WebSettings WebRig::loopback()
{
    WebSettings s;
    s.port = 0;
    s.bind = QStringLiteral("127.0.0.1");
    return s;
}

WebServer::StartResult WebRig::start(const WebSettings &settings, std::shared_ptr<const WebRoomBoard> rooms)
{
    // Any earlier server is destroyed first, so only one listens at a time and m_port always
    // belongs to the newest one.
    stopServer();
    WebServer::Config config;
    config.settings = settings;
    config.billPath = paths().billDb();
    config.switchPath = paths().switchDb();
    config.dspFile = paths().dspFile();
    config.workers = 2;
    // Points at m_status, which outlives every server this rig starts.
    config.status = &m_status;
    config.rooms = std::move(rooms);
    m_server = std::make_unique<WebServer>(config);
    const WebServer::StartResult result = m_server->start();
    // Saved so client() connects to the port actually bound, which matters when settings ask for
    // port 0.
    m_port = result.port;
    m_tls = settings.https();
    return result;
}

void WebRig::stopServer()
{
    m_server.reset();
}

bool WebRig::addOperator(int slot, const QString &name, const QString &password, const QList<int> &rights)
{
    // Each step is joined with &&, so after the first failure the later writes are skipped.
    bool ok = OperatorTable::setValue(OperatorTable::RowName, slot, name)
              && OperatorTable::setValue(OperatorTable::RowInUse, slot, QStringLiteral("1"));
    QSqlQuery q(Db::switchDb());
    // Refuses this slot's column in every UserRight row with UserKey above 5, before the listed
    // rights are granted. Rows 1 to 5 are left as they were.
    ok = ok && q.exec(QStringLiteral("UPDATE UserRight SET %1 = '0' WHERE UserKey > 5").arg(OperatorTable::column(slot)));
    for (int right : rights)
        ok = ok && OperatorTable::setValue(right, slot, QStringLiteral("1"));
    // An empty password leaves the stored password row unchanged.
    if (!password.isEmpty())
        ok = ok && setPassword(slot, password);
    return ok;
}

bool WebRig::setPassword(int slot, const QString &password)
{
    // The stored hash names its own iteration count; a small one keeps the many logins of
    // these tests quick and checks the same code.
    return OperatorTable::setValue(OperatorTable::RowPassword, slot, PasswordHash::make(password, 1000));
}

QByteArray WebRig::login(const QString &name, const QString &password)
{
    // Empty when the client got no answer or the answer set no session cookie.
    return client().post(QStringLiteral("/login"), HttpClient::loginForm(name, password)).sessionCookie();
}

QStringList WebRig::webLog()
{
    QSqlQuery q(Db::switchDb());
    QStringList out;
    // A failed query yields the single row "<error>", so a test's comparison fails and shows it.
    if (!q.exec(QStringLiteral("SELECT zt, op, bezh FROM Log WHERE lb = 94 ORDER BY Id")))
        return {QStringLiteral("<error>")};
    while (q.next())
        out.append(q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|')
                   + q.value(2).toString());
    return out;
}
