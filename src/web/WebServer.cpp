/*
 * Serves the web view over Qt's HTTP server. Each request is copied into a WebRequest and given a
 * Pending slot in its socket's queue. It is then routed by path and answered through a Reply
 * callback, which serializes the answer and flushes the queue in arrival order. Data requests go
 * through authorized(): it resolves a session cookie or bearer key, then runs the rights check and
 * the page's work as a WebWorkers job on that worker's connections, and passes the result to a
 * callback given this object as context. Login and logout manage the session store and the login
 * throttle, which a one-minute timer prunes while the server listens.
 */
#include "web/WebServer.h"

#include "billing/charges/ChargeDisplay.h"
#include "billing/charges/ChargeExport.h"
#include "core/TimeHelpers.h"
#include "operators/OperatorTable.h"
#include "web/WebAuth.h"
#include "web/WebHtml.h"
#include "web/WebPages.h"
#include "web/WebQueries.h"
#include "web/WebRoomBoard.h"
#include "web/WebStatus.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

// Qt's HTTP server, handing every request to the WebServer.
class WebHttp : public QAbstractHttpServer
{
public:
    // The owner is also the QObject parent, so this server is deleted with it at the latest;
    // stop() deletes it earlier.
    explicit WebHttp(WebServer *owner) : QAbstractHttpServer(owner), m_owner(owner) {}

protected:
    // Every parsed request lands here. handle() always returns true, which tells Qt's server the
    // request was taken, so missingHandler is not reached for it.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        return m_owner->handle(request, socket);
    }
    // Reached only when handleRequest declines a request; the connection is dropped without any
    // answer.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *socket) override
    {
        socket->disconnectFromHost();
    }

private:
    WebServer *m_owner;
};

namespace {

// The rights of the three pages that need one, checked through WebAuth::mayUse; the other pages
// pass 0 to authorized().
constexpr int RightMonitor = 9;
constexpr int RightRooms = 12;
constexpr int RightCharges = 46;

// Turns the u"" message literals into QString; the argument must be a NUL-terminated UTF-16
// string, as every u"..." literal is.
QString texts(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// API callers get 401 with a Bearer challenge, so a client can tell that it needs a key; browsers
// get a 303 to the login page.
WebResponse notLoggedIn(bool api)
{
    if (api) {
        WebResponse r = WebResponse::text(401, texts(u"请先登录"));
        r.addHeader("WWW-Authenticate", "Bearer");
        return r;
    }
    return WebResponse::redirect("/login");
}

WebResponse noRight()
{
    return WebResponse::text(403, texts(u"没有本功能的操作权限"));
}

WebResponse failed()
{
    return WebResponse::text(500, texts(u"查询失败，请稍后再试"));
}

// Sixteen bytes from the system generator, filled as four 32-bit words, give 24 base64 characters.
// A fresh value is made per page and handed both to the page context and to WebResponse::html.
QByteArray newNonce()
{
    QByteArray raw(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), raw.size() / 4);
    return raw.toBase64();
}

// A fixed name for the slot wins; otherwise the name row of the operator table is read and
// trimmed, which can leave an empty name.
QString operatorName(const QSqlDatabase &switchDb, int slot)
{
    const QString fixed = OperatorTable::fixedName(slot);
    if (!fixed.isEmpty())
        return fixed;
    return OperatorTable::valueIn(switchDb, OperatorTable::RowName, slot).trimmed();
}

QByteArray jsonBytes(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Keys come from BillField names in field order. Integers stay JSON integers and doubles stay
// numbers; anything else becomes text, and a null value becomes JSON null. A row shorter than
// BillField::Count gives null for the missing fields, because QList::value returns an invalid
// QVariant past the end.
QJsonObject recordObject(const QVariantList &row)
{
    QJsonObject o;
    for (int f = 0; f < BillField::Count; ++f) {
        const QVariant v = row.value(f);
        const QString key = QLatin1String(BillField::name(f));
        switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            o.insert(key, v.toLongLong());
            break;
        case QMetaType::Double:
            o.insert(key, v.toDouble());
            break;
        default:
            o.insert(key, v.isNull() ? QJsonValue() : QJsonValue(v.toString()));
            break;
        }
    }
    return o;
}

// Money is kept as whole cents and shown divided by 100, so 12345 becomes 123.45 in JSON.
double moneyValue(qint64 cents)
{
    return double(cents) / 100.0;
}

// The condition of 话费查询 (page) or of /api/records and /api/callers (api) from a request.
struct ChargesInput
{
    // What the page shows back in its form; filter carries the same choices in the shape
    // buildChargeCondition reads.
    WebPages::ChargesForm form;
    ChargeFilter filter;
    QString error;      // a request that cannot be read (400)
    QString message;    // a request that selects nothing ("找不到符合条件的话单")
};

// The page and the API read the same parameters but default differently: the page fills in today's
// bounds and starts with unpaid records only, while the API leaves absent bounds open and takes
// both paid and unpaid unless one is asked for. An error ends reading at once; a message does not.
ChargesInput readCharges(const WebRequest &req, bool page)
{
    ChargesInput in;
    const QString fmt = QStringLiteral("yyyy-MM-ddTHH:mm");
    const QDate today = QDate::currentDate();
    // q=1 marks a submitted form; without it, the page's paid and unpaid boxes take their opening
    // state whatever else is given.
    const bool submitted = req.param(QStringLiteral("q")) == QLatin1String("1");
    QString from = req.param(QStringLiteral("from")).trimmed();
    QString to = req.param(QStringLiteral("to")).trimmed();
    // Only the page fills in missing bounds. On day D it gets D 00:00 to D+1 00:00 in the same
    // format the form uses.
    if (page) {
        if (from.isEmpty())
            from = QDateTime(today, QTime(0, 0)).toString(fmt);
        if (to.isEmpty())
            to = QDateTime(today.addDays(1), QTime(0, 0)).toString(fmt);
    }
    in.form.from = from;
    in.form.to = to;
    // A period applies when either bound is given. The missing one widens to the earliest or
    // latest date written here, so giving only from= means from that point on.
    in.filter.limitPeriod = !from.isEmpty() || !to.isEmpty();
    if (in.filter.limitPeriod) {
        in.filter.start = from.isEmpty() ? QDateTime(QDate(1, 1, 1), QTime(0, 0)) : WebParams::dateTime(from);
        in.filter.end = to.isEmpty() ? QDateTime(QDate(9999, 12, 31), QTime(0, 0)) : WebParams::dateTime(to);
        // A malformed bound makes the whole request a 400; the callers and flags after it are not
        // read.
        if (!in.filter.start.isValid() || !in.filter.end.isValid()) {
            in.error = texts(u"时间格式错误，应为 yyyy-MM-ddTHH:mm");
            return in;
        }
        // An inverted or empty range is not a 400 here. The page shows the text in place of
        // results, and the API routes answer 400 with it.
        if (in.filter.start >= in.filter.end)
            in.message = texts(u"查询的起始时间必须小于截止时间!");
    }
    const QString callers = req.param(QStringLiteral("callers"));
    // The length is checked before splitting, so an oversized list is never split.
    if (callers.size() > WebParams::MaxListChars) {
        in.error = texts(u"主叫号码列表过长");
        return in;
    }
    in.form.callers = callers;
    // Each line is one caller, and the CR is removed so that CRLF from a browser text box reads
    // the same as LF. Empty lines stay as empty entries.
    for (QString line : callers.split(QLatin1Char('\n')))
        in.filter.callerLines.append(line.remove(QLatin1Char('\r')));
    const bool unpaidGiven = req.param(QStringLiteral("unpaid")) == QLatin1String("1");
    const bool paidGiven = req.param(QStringLiteral("paid")) == QLatin1String("1");
    // With the form unsent, the page shows unpaid only; once sent, it takes exactly the boxes
    // checked.
    if (page) {
        // The window's opening state until the form is sent: unpaid records only.
        in.form.unpaid = submitted ? unpaidGiven : true;
        in.form.paid = submitted ? paidGiven : false;
    } else {
        // The API: both unless one is asked for.
        in.form.unpaid = unpaidGiven || !paidGiven;
        in.form.paid = paidGiven || !unpaidGiven;
    }
    in.form.accounts = req.param(QStringLiteral("accounts")) == QLatin1String("1");
    in.filter.unpaid = in.form.unpaid;
    in.filter.paid = in.form.paid;
    in.filter.accountsOnly = in.form.accounts;
    in.form.caller = req.param(QStringLiteral("caller"));
    // A single caller for the record list is capped at MaxNameChars (64) characters.
    if (in.form.caller.size() > WebParams::MaxNameChars) {
        in.error = texts(u"主叫号码过长");
        return in;
    }
    in.form.allRecords = req.param(QStringLiteral("all")) == QLatin1String("1");
    // With neither paid nor unpaid chosen there is nothing to find. Only the page can reach this,
    // and an earlier period message is kept in its place.
    if (in.message.isEmpty() && !in.filter.unpaid && !in.filter.paid)
        in.message = texts(u"找不到符合条件的话单");
    return in;
}

// after= and snap= of a request; false when given but malformed.
bool readPaging(const WebRequest &req, qint64 *after, qint64 *snap)
{
    *after = 0;
    *snap = -1;
    // after defaults to 0 and snap to -1. A parameter that is present, even if empty, must pass
    // WebParams::count, and any value it rejects fails the whole request.
    const QString a = req.param(QStringLiteral("after"));
    if (!a.isNull()) {
        const auto v = WebParams::count(a);
        if (!v)
            return false;
        *after = *v;
    }
    const QString s = req.param(QStringLiteral("snap"));
    if (!s.isNull()) {
        const auto v = WebParams::count(s);
        if (!v)
            return false;
        *snap = *v;
    }
    return true;
}

// The frame every page shares: the caller's name, the navigation links authorized() chose, and the
// nonce of this answer.
WebPages::Context pageContext(const QString &name, const QList<QPair<QString, QString>> &links, const QByteArray &nonce)
{
    WebPages::Context c;
    c.operatorName = name;
    for (const auto &l : links)
        c.links.append({l.first, l.second});
    c.nonce = nonce;
    return c;
}

} // namespace

// The prune timer is set to one minute here but runs only between a successful start() and stop();
// each tick drops expired sessions and throttle entries as of now().
WebServer::WebServer(const Config &config, QObject *parent)
    : QObject(parent), m_config(config)
{
    m_clock.start();
    m_pruneTimer.setInterval(60 * 1000);
    connect(&m_pruneTimer, &QTimer::timeout, this, [this] {
        m_sessions.prune(now());
        m_throttle.prune(now());
    });
}

// stop() also handles a server that never started: deleting a null m_http and resetting empty
// workers do nothing.
WebServer::~WebServer()
{
    stop();
}

// m_http exists only while listening, because start() keeps it only after listen succeeded and
// every failure path deletes it.
bool WebServer::isListening() const
{
    return m_http != nullptr;
}

// The pending queues are cleared before the workers are reset, so an answer that finishes later
// finds no queue in flush() and is not written.
void WebServer::stop()
{
    m_pruneTimer.stop();
    delete m_http;
    m_http = nullptr;
    m_pending.clear();
    m_workers.reset();
}

// It stops first, so a restart with new settings begins with no listener, queues or workers. On
// any failure, result.ok stays false and result.error holds the text to show.
WebServer::StartResult WebServer::start()
{
    stop();
    StartResult result;
    const WebSettings &s = m_config.settings;
    // A server that is not enabled is not an error of the settings; it only reports that nothing
    // was started.
    if (!s.enabled()) {
        result.error = texts(u"网页访问未设置端口，未启动。");
        return result;
    }
    // A non-empty refusal() rejects the settings, and its text is returned unchanged.
    result.error = s.refusal();
    if (!result.error.isEmpty())
        return result;

    QSslCertificate certificate;
    QSslKey key;
    // All certificate and key checks happen before any listener exists, so a bad file leaves
    // nothing running.
    if (s.https()) {
        if (!QSslSocket::supportsSsl()) {
            result.error = texts(u"网页访问未启动：本机缺少 TLS 支持，无法使用 HTTPS。");
            return result;
        }
        QFile certFile(s.certificate);
        QFile keyFile(s.key);
        if (!certFile.open(QIODevice::ReadOnly)) {
            result.error = texts(u"网页访问未启动：无法读取证书文件 ") + s.certificate;
            return result;
        }
        if (!keyFile.open(QIODevice::ReadOnly)) {
            result.error = texts(u"网页访问未启动：无法读取私钥文件 ") + s.key;
            return result;
        }
        const QList<QSslCertificate> certs = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
        const QByteArray keyPem = keyFile.readAll();
        // The PEM text is tried as RSA, then EC, then DSA, and the first key that loads wins. No
        // passphrase is passed, so an encrypted key stays null, which the message below reports as
        // not passwordless.
        for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
            key = QSslKey(keyPem, algorithm, QSsl::Pem, QSsl::PrivateKey);
            if (!key.isNull())
                break;
        }
        // Only the first certificate in the file is set as the local certificate.
        if (certs.isEmpty() || certs.first().isNull()) {
            result.error = texts(u"网页访问未启动：证书文件不是 PEM 格式的证书 ") + s.certificate;
            return result;
        }
        if (key.isNull()) {
            result.error = texts(u"网页访问未启动：私钥文件不是无密码的 PEM 私钥 ") + s.key;
            return result;
        }
        certificate = certs.first();
    }

    m_http = new WebHttp(this);
    if (s.https()) {
        // TLS 1.2 or later is required, and VerifyNone means clients are not asked for a
        // certificate.
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(certificate);
        conf.setPrivateKey(key);
        conf.setProtocol(QSsl::TlsV1_2OrLater);
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_http->sslSetup(conf);
    }
    const QHostAddress address = s.address();
    // listen returns the port actually bound, or 0 on failure. With s.port 0 the system picks one,
    // and that port is what result reports.
    const quint16 port = m_http->listen(address, quint16(s.port));
    if (port == 0) {
        // Qt's server does not say why; a plain listen on the same address does.
        QTcpServer probe;
        // If the probe listen succeeds after all, the reason stays empty; the probe closes when it
        // goes out of scope.
        const QString why = probe.listen(address, quint16(s.port)) ? QString() : probe.errorString();
        delete m_http;
        m_http = nullptr;
        result.error = texts(u"网页访问未启动：无法在 %1 端口 %2 上监听（%3）。").arg(s.bind).arg(s.port).arg(why);
        return result;
    }
    // Workers exist only while listening; they get the bill and switch database paths and the
    // configured count.
    m_workers = std::make_unique<WebWorkers>(m_config.billPath, m_config.switchPath, m_config.workers);
    m_pruneTimer.start();
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                             : address.toString();
    result.ok = true;
    result.port = port;
    result.url = (s.https() ? QStringLiteral("https://") : QStringLiteral("http://")) + host + QLatin1Char(':')
                 + QString::number(port);
    return result;
}

// Any method other than GET, HEAD and POST becomes "OTHER", which route() answers with 404 or 405.
bool WebServer::handle(const QHttpServerRequest &request, QTcpSocket *socket)
{
    WebRequest req;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: req.method = "GET"; break;
    case QHttpServerRequest::Method::Head: req.method = "HEAD"; break;
    case QHttpServerRequest::Method::Post: req.method = "POST"; break;
    default: req.method = "OTHER"; break;
    }
    const QUrl url = request.url();
    req.path = url.path(QUrl::FullyDecoded);
    // A form writes a blank as "+" (and a "+" as "%2B").
    QString rawQuery = url.query(QUrl::FullyEncoded);
    // A query of name=a+b&x=%2B thus reads as name "a b" and x "+".
    rawQuery.replace(QLatin1Char('+'), QStringLiteral("%20"));
    req.query = QUrlQuery(rawQuery);
    req.body = request.body();
    // Header names are lowered here, so WebRequest lookups compare with lower-case names; values
    // are kept as sent.
    for (const auto &h : request.headers())
        req.headers.append(qMakePair(h.first.toLower(), h.second));
    req.remote = request.remoteAddress();
    // HTTPS is judged by the socket's type; it decides the Secure flag of the session cookie.
    req.https = qobject_cast<QSslSocket *>(socket) != nullptr;

    // Each request takes its place in its socket's queue now, before any work starts. A later
    // pipelined request that finishes first therefore waits in flush() until the earlier ones are
    // done.
    auto pending = std::make_shared<Pending>();
    pending->socket = socket;
    auto it = m_pending.find(socket);
    if (it == m_pending.end()) {
        // The first request on a socket adds its queue and one destroyed hook that removes it;
        // later requests on that socket reuse both.
        it = m_pending.insert(socket, {});
        connect(socket, &QObject::destroyed, this, [this, socket] { m_pending.remove(socket); });
    }
    it->push_back(pending);

    const bool head = req.method == "HEAD";
    const bool close = req.wantsClose();
    // The QPointer makes a reply after the server is gone do nothing; the shared Pending outlives
    // its queue entry.
    const QPointer<WebServer> self(this);
    const Reply reply = [self, pending, head, close](WebResponse response) {
        if (!self)
            return;
        // Either the request's wish to close or the response's own flag closes the connection.
        // serialize(head) leaves the body out for HEAD.
        response.close = response.close || close;
        pending->bytes = response.serialize(head);
        pending->close = response.close;
        pending->done = true;
        if (pending->socket)
            self->flush(pending->socket);
    };
    // The size check comes after queuing, so the 413 keeps its turn among earlier answers; it also
    // closes the connection.
    if (req.body.size() > WebParams::MaxBodyBytes) {
        WebResponse r = WebResponse::text(413, texts(u"请求过大"));
        r.close = true;
        reply(r);
        return true;
    }
    // Always true: every request, even one for an unknown path, is answered through reply.
    route(req, reply);
    return true;
}

// Only finished answers at the front are written, and a later done answer waits behind an
// unfinished one. With requests A and B where B finishes first, nothing is written until A is
// done, and then both go out. After an answer that closes, the loop disconnects and stops, and
// later answers are never written.
void WebServer::flush(QTcpSocket *socket)
{
    auto it = m_pending.find(socket);
    if (it == m_pending.end())
        return;
    while (!it->empty() && it->front()->done) {
        const std::shared_ptr<Pending> p = it->front();
        it->pop_front();
        // An entry whose socket has gone is dropped without writing anything.
        if (!p->socket)
            continue;
        p->socket->write(p->bytes);
        if (p->close) {
            p->socket->disconnectFromHost();
            break;
        }
    }
}

// The cookie is HttpOnly and SameSite=Strict. An empty value with Max-Age=0 is how logout clears
// it, and Secure is added only over HTTPS so the cookie still works over plain HTTP.
QByteArray WebServer::sessionCookie(const QByteArray &value, bool https) const
{
    QByteArray c = QByteArray(CookieName) + '=' + value + "; Path=/; HttpOnly; SameSite=Strict";
    if (value.isEmpty())
        c += "; Max-Age=0";
    if (https)
        c += "; Secure";
    return c;
}

// The order matters: POST /login and /logout come first, then unknown paths (404), then methods
// (405), and only then the page handlers.
void WebServer::route(const WebRequest &req, const Reply &reply)
{
    const QString &path = req.path;
    const bool get = req.method == "GET" || req.method == "HEAD";
    const bool post = req.method == "POST";
    const bool rooms = m_config.rooms != nullptr;

    if (post && path == QLatin1String("/login"))
        return login(req, reply);
    if (post && path == QLatin1String("/logout"))
        return logout(req, reply);

    static const QStringList known = {
        QStringLiteral("/"), QStringLiteral("/login"), QStringLiteral("/logout"), QStringLiteral("/today"),
        QStringLiteral("/charges"), QStringLiteral("/charges.csv"), QStringLiteral("/wakeups"), QStringLiteral("/status"),
        QStringLiteral("/rooms"), QStringLiteral("/api/records"), QStringLiteral("/api/callers"),
        QStringLiteral("/api/today"), QStringLiteral("/api/wakeups"), QStringLiteral("/api/status"),
        QStringLiteral("/api/rooms"),
    };
    // Without a room board, both /rooms and /api/rooms count as unknown, so they answer 404 rather
    // than 405 or a login prompt.
    const bool isKnown = known.contains(path) && (rooms || !path.endsWith(QLatin1String("/rooms")));
    if (!isKnown)
        return reply(WebResponse::text(404, texts(u"找不到该页面")));
    const bool logoutPath = path == QLatin1String("/logout");
    // Known paths other than the two POST handlers take GET or HEAD only, and /logout takes POST
    // only. The Allow header names the methods each path accepts.
    if (!get || logoutPath) {
        WebResponse r = WebResponse::text(405, texts(u"不支持的请求方法"));
        r.addHeader("Allow", logoutPath ? "POST" : (path == QLatin1String("/login") ? "GET, POST" : "GET"));
        return reply(r);
    }

    // A cookie that m_sessions still accepts sends the browser home; otherwise a blank login form
    // is shown.
    if (path == QLatin1String("/login")) {
        const QByteArray cookie = req.cookie(CookieName);
        if (!cookie.isEmpty() && m_sessions.use(cookie, now()))
            return reply(WebResponse::redirect("/"));
        return reply(WebResponse::html(200, WebPages::login(QString(), QString())));
    }
    // Home has no page of its own: it redirects to the first link the caller may see, or to
    // /status when there is none.
    if (path == QLatin1String("/")) {
        return authorized(req, 0, false, [](WebWorkers::Connections &, const Caller &caller) {
            return WebResponse::redirect(caller.links.isEmpty() ? QByteArray("/status") : caller.links.first().first.toLatin1());
        }, reply);
    }

    if (path == QLatin1String("/today") || path == QLatin1String("/api/today")) {
        const bool api = path.startsWith(QLatin1String("/api/"));
        return authorized(req, RightMonitor, api, [api](WebWorkers::Connections &c, const Caller &caller) {
            // Today's rows are capped at WebPages::TodayRows; the totals come from the same query.
            const WebQueries::Today t = WebQueries::today(c.bill, QDate::currentDate(), WebPages::TodayRows);
            if (!t.error.isEmpty())
                return failed();
            if (!api)
                return WebResponse::html(200, WebPages::today(pageContext(caller.name, caller.links, caller.nonce), t),
                                         caller.nonce);
            // There is one entry per hour of the day, so hourCalls and hourCents must hold at
            // least 24 values.
            QJsonArray hours;
            for (int h = 0; h < 24; ++h)
                hours.append(QJsonObject{{QStringLiteral("hour"), h}, {QStringLiteral("calls"), t.hourCalls.at(h)},
                                         {QStringLiteral("Total"), moneyValue(t.hourCents.at(h))}});
            QJsonArray records;
            for (const QVariantList &row : t.rows)
                records.append(recordObject(row));
            return WebResponse::json(200, jsonBytes({{QStringLiteral("day"), t.day.toString(Qt::ISODate)},
                                                     {QStringLiteral("maxId"), t.maxId},
                                                     {QStringLiteral("cnt"), t.count},
                                                     {QStringLiteral("TimeLen"), t.seconds},
                                                     {QStringLiteral("Total"), moneyValue(t.cents)},
                                                     {QStringLiteral("hours"), hours},
                                                     {QStringLiteral("records"), records}}));
        }, reply);
    }

    // The form and paging are checked on this thread before authorization, so a malformed request
    // gets 400 even without a login.
    if (path == QLatin1String("/charges")) {
        const ChargesInput in = readCharges(req, true);
        qint64 after = 0, snap = -1;
        if (!in.error.isEmpty() || !readPaging(req, &after, &snap))
            return reply(WebResponse::text(400, in.error.isEmpty() ? texts(u"参数错误") : in.error));
        // Everything the job needs is captured by value, because it runs on a worker after this
        // call returns.
        return authorized(req, RightCharges, false, [in, after, snap](WebWorkers::Connections &c, const Caller &caller) {
            const WebPages::Context ctx = pageContext(caller.name, caller.links, caller.nonce);
            WebPages::ChargesResult result;
            result.message = in.message;
            // A message from readCharges shows the form with that text and runs no query.
            if (!in.message.isEmpty())
                return WebResponse::html(200, WebPages::charges(ctx, in.form, result), caller.nonce);
            const ChargeCondition condition = buildChargeCondition(in.filter);
            if (!condition.valid) {
                result.message = texts(u"找不到符合条件的话单");
                return WebResponse::html(200, WebPages::charges(ctx, in.form, result), caller.nonce);
            }
            const ChargeJobs::Stats stats = ChargeJobs::aggregate(c.bill, ChargeSql::Aggregate::PerCaller, condition);
            if (!stats.error.isEmpty())
                return failed();
            // result points at locals of this job; that holds because WebPages::charges reads them
            // before the lambda returns.
            result.condition = &condition;
            result.stats = &stats;
            if (stats.rows.isEmpty())
                result.message = texts(u"找不到符合条件的话单");
            WebQueries::Records records;
            // Records are listed when all=1 or a caller is given. A caller narrows the condition
            // with Caller = ?, and after and snap page through at most ChargeRows rows.
            if (in.form.allRecords || !in.form.caller.isEmpty()) {
                const ChargeCondition rc = in.form.allRecords
                                               ? condition
                                               : condition.with(QStringLiteral("Caller = ?"), {in.form.caller});
                records = WebQueries::records(c.bill, rc, after, snap, WebPages::ChargeRows);
                if (!records.error.isEmpty())
                    return failed();
                result.records = &records;
            }
            return WebResponse::html(200, WebPages::charges(ctx, in.form, result), caller.nonce);
        }, reply);
    }

    // The CSV reads the form in page mode, so it has the same defaults as the page it is linked
    // from; paging parameters play no part.
    if (path == QLatin1String("/charges.csv")) {
        const ChargesInput in = readCharges(req, true);
        const QString what = req.param(QStringLiteral("what"));
        if (!in.error.isEmpty())
            return reply(WebResponse::text(400, in.error));
        if (what != QLatin1String("records") && what != QLatin1String("callers"))
            return reply(WebResponse::text(400, texts(u"参数错误：what")));
        // dspFile is copied out of m_config so the worker never reads m_config.
        const QString dspFile = m_config.dspFile;
        return authorized(req, RightCharges, false, [in, what, dspFile](WebWorkers::Connections &c, const Caller &) {
            if (!in.message.isEmpty())
                return WebResponse::text(400, in.message);
            const ChargeCondition condition = buildChargeCondition(in.filter);
            if (!condition.valid)
                return WebResponse::text(400, texts(u"找不到符合条件的话单"));
            // The program's own CSV export, byte for byte, through a file of our own.
            QTemporaryDir dir;
            // f is declared after dir, so the file is closed before the temporary directory and
            // its file are removed at the end of the job.
            if (!dir.isValid())
                return failed();
            const QString file = dir.filePath(QStringLiteral("export.csv"));
            const bool records = what == QLatin1String("records");
            const ChargeExport::Result r = ChargeExport::write(
                c.bill, condition, records ? ChargeExport::Content::Records : ChargeExport::Content::PerCaller,
                ChargeExport::Format::Csv, file, ChargeDisplay::fieldTitles(dspFile));
            QFile f(file);
            if (!r.error.isEmpty() || !f.open(QIODevice::ReadOnly))
                return failed();
            WebResponse resp;
            resp.contentType = "text/csv; charset=utf-8";
            resp.body = f.readAll();
            resp.addHeader("Content-Disposition", records ? QByteArray("attachment; filename=\"records.csv\"")
                                                                : QByteArray("attachment; filename=\"callers.csv\""));
            return resp;
        }, reply);
    }

    // Any filter parameter that is present, even empty, filters the feed; without one, the feed
    // covers all records. caller= and all= do not count.
    if (path == QLatin1String("/api/records") || path == QLatin1String("/api/callers")) {
        const bool feed = path == QLatin1String("/api/records");
        const bool conditioned = !req.param(QStringLiteral("from")).isNull() || !req.param(QStringLiteral("to")).isNull()
                                 || !req.param(QStringLiteral("callers")).isNull()
                                 || !req.param(QStringLiteral("paid")).isNull()
                                 || !req.param(QStringLiteral("unpaid")).isNull()
                                 || !req.param(QStringLiteral("accounts")).isNull();
        const ChargesInput in = readCharges(req, false);
        if (!in.error.isEmpty())
            return reply(WebResponse::text(400, in.error));
        // The API has no form to show a message in, so an empty selection or an inverted period is
        // a 400.
        if (!in.message.isEmpty())
            return reply(WebResponse::text(400, in.message));
        qint64 after = 0, snap = -1;
        if (!readPaging(req, &after, &snap))
            return reply(WebResponse::text(400, texts(u"参数错误：after")));
        // limit defaults to FeedLimit, larger values are cut to it, and 0 is refused; limit=100000
        // gives FeedLimit.
        int limit = WebQueries::FeedLimit;
        const QString limitText = req.param(QStringLiteral("limit"));
        if (!limitText.isNull()) {
            const auto v = WebParams::count(limitText);
            if (!v || *v < 1)
                return reply(WebResponse::text(400, texts(u"参数错误：limit")));
            limit = int(std::min<qint64>(*v, WebQueries::FeedLimit));
        }
        return authorized(req, RightCharges, true,
                          [in, feed, conditioned, after, limit](WebWorkers::Connections &c, const Caller &) {
            const ChargeCondition condition = buildChargeCondition(in.filter);
            if (feed) {
                // The feed starts after the id given in after=, takes at most limit records, and
                // its next value goes out beside the records.
                const WebQueries::Feed f = WebQueries::feed(c.bill, after, limit, conditioned ? &condition : nullptr);
                if (!f.error.isEmpty())
                    return failed();
                return WebResponse::json(200, jsonBytes({{QStringLiteral("records"), f.records},
                                                         {QStringLiteral("next"), f.next}}));
            }
            // /api/callers ignores after and limit. Its totals are summed here from the per-caller
            // rows.
            const ChargeJobs::Stats stats = ChargeJobs::aggregate(c.bill, ChargeSql::Aggregate::PerCaller, condition);
            if (!stats.error.isEmpty())
                return failed();
            QJsonArray rows;
            qint64 count = 0, seconds = 0, cents = 0;
            for (const ChargeJobs::StatRow &r : stats.rows) {
                rows.append(QJsonObject{{QStringLiteral("Caller"), r.caller}, {QStringLiteral("cnt"), r.count},
                                        {QStringLiteral("TimeLen"), r.seconds}, {QStringLiteral("Total"), moneyValue(r.cents)}});
                count += r.count;
                seconds += r.seconds;
                cents += r.cents;
            }
            return WebResponse::json(200, jsonBytes({{QStringLiteral("callers"), rows},
                                                     {QStringLiteral("cnt"), count},
                                                     {QStringLiteral("TimeLen"), seconds},
                                                     {QStringLiteral("Total"), moneyValue(cents)}}));
        }, reply);
    }

    if (path == QLatin1String("/wakeups") || path == QLatin1String("/api/wakeups")) {
        const bool api = path.startsWith(QLatin1String("/api/"));
        // Wake-ups need no right beyond the login; the day is taken when the worker runs the job.
        return authorized(req, 0, api, [api](WebWorkers::Connections &c, const Caller &caller) {
            const QDate day = QDate::currentDate();
            const WebQueries::WakeUps w = WebQueries::wakeUps(c.switchDb, day);
            if (!w.error.isEmpty())
                return failed();
            if (!api)
                return WebResponse::html(200, WebPages::wakeUps(pageContext(caller.name, caller.links, caller.nonce), day, w),
                                         caller.nonce);
            QJsonArray rows;
            for (const WebQueries::WakeUp &r : w.rows)
                rows.append(QJsonObject{{QStringLiteral("CsId"), r.id}, {QStringLiteral("CsWakeType"), r.type},
                                        {QStringLiteral("CsTime"), r.time}, {QStringLiteral("CsIndex"), r.index},
                                        {QStringLiteral("CsCode"), r.code}, {QStringLiteral("CsWakeTime"), r.wakeTime}});
            return WebResponse::json(200, jsonBytes({{QStringLiteral("day"), day.toString(Qt::ISODate)},
                                                     {QStringLiteral("wakeups"), rows}}));
        }, reply);
    }

    if (path == QLatin1String("/status") || path == QLatin1String("/api/status")) {
        const bool api = path.startsWith(QLatin1String("/api/"));
        // The snapshot is taken on this thread and copied into the job, so the worker never calls
        // m_config.status; without a status source it is empty.
        const WebStatus::Snapshot snapshot = m_config.status ? m_config.status->snapshot() : WebStatus::Snapshot();
        return authorized(req, 0, api, [api, snapshot](WebWorkers::Connections &, const Caller &caller) {
            if (!api)
                return WebResponse::html(200, WebPages::status(pageContext(caller.name, caller.links, caller.nonce), snapshot),
                                         caller.nonce);
            QJsonArray sections;
            for (const WebStatus::Section &s : snapshot.sections) {
                QJsonArray lines;
                for (const WebStatus::Line &l : s.lines)
                    lines.append(QJsonObject{{QStringLiteral("label"), l.label}, {QStringLiteral("text"), l.text},
                                             {QStringLiteral("level"), l.level}});
                sections.append(QJsonObject{{QStringLiteral("key"), s.key}, {QStringLiteral("title"), s.title},
                                            {QStringLiteral("lines"), lines}});
            }
            return WebResponse::json(200, jsonBytes({{QStringLiteral("version"), snapshot.version},
                                                     {QStringLiteral("since"), snapshot.since.toString(Qt::ISODate)},
                                                     {QStringLiteral("sections"), sections}}));
        }, reply);
    }

    if (path == QLatin1String("/rooms") || path == QLatin1String("/api/rooms")) {
        const bool api = path.startsWith(QLatin1String("/api/"));
        // The board is shared into the job, so it stays alive while the job runs on a worker.
        const std::shared_ptr<const WebRoomBoard> board = m_config.rooms;
        return authorized(req, RightRooms, api, [api, board](WebWorkers::Connections &c, const Caller &caller) {
            const WebRoomBoard::Board b = board->read(c.switchDb, c.bill);
            if (!b.error.isEmpty())
                return failed();
            if (!api)
                return WebResponse::html(200, WebPages::rooms(pageContext(caller.name, caller.links, caller.nonce), b),
                                         caller.nonce);
            QJsonArray rows;
            for (const QStringList &r : b.rows) {
                QJsonObject o;
                // Each row becomes an object keyed by column title. Cells beyond the titles are
                // dropped, and a repeated title keeps the later cell, since insert replaces.
                for (int i = 0; i < r.size() && i < b.titles.size(); ++i)
                    o.insert(b.titles.at(i), r.at(i));
                rows.append(o);
            }
            return WebResponse::json(200, jsonBytes({{QStringLiteral("rooms"), rows}}));
        }, reply);
    }

    // Reached only by a known path that no branch above answers.
    reply(WebResponse::text(404, texts(u"找不到该页面")));
}

// A live session cookie wins, and the bearer key is read only without one. With neither, the
// answer is given at once and no worker is used.
void WebServer::authorized(const WebRequest &req, int right, bool api, Work work, const Reply &reply)
{
    int slot = -1;
    QString name;
    const QByteArray cookie = req.cookie(CookieName);
    if (!cookie.isEmpty()) {
        if (const auto session = m_sessions.use(cookie, now())) {
            slot = session->slot;
            name = session->name;
        }
    }
    const QString bearer = slot < 0 ? req.bearer() : QString();
    if (slot < 0 && bearer.isEmpty())
        return reply(notLoggedIn(api));

    struct Outcome
    {
        WebResponse response;
        bool dropSession = false;
    };
    const bool rooms = m_config.rooms != nullptr;
    // Only pages get a nonce; JSON answers carry none.
    const QByteArray nonce = api ? QByteArray() : newNonce();
    // Runs on a worker with that worker's connections. A bearer key is turned into a slot and name
    // there. An unknown key gets 401 with invalid_token, and a session is never dropped for that.
    auto job = [slot, name, bearer, right, api, rooms, nonce, work](WebWorkers::Connections &c) -> Outcome {
        Caller caller;
        caller.slot = slot;
        caller.name = name;
        caller.nonce = nonce;
        if (!bearer.isEmpty()) {
            caller.slot = WebKeys::slotOf(c.switchDb, bearer);
            if (caller.slot < 0) {
                WebResponse r = WebResponse::text(401, texts(u"API密钥无效"));
                r.addHeader("WWW-Authenticate", "Bearer error=\"invalid_token\"");
                return {r, false};
            }
            caller.name = operatorName(c.switchDb, caller.slot);
        }
        // An operator deleted (or a slot given up) since the login: his session ends.
        if (!WebAuth::mayUse(c.switchDb, caller.slot, 0))
            return {notLoggedIn(api), bearer.isEmpty()};
        // The login check comes before the page's own right, so a removed operator is sent to log
        // in again rather than told he lacks a right.
        if (!WebAuth::mayUse(c.switchDb, caller.slot, right))
            return {noRight(), false};
        struct PageRight
        {
            const char *href;
            const char16_t *text;
            int right;
        };
        // These navigation links are shown when allowed: right 0 always, the rooms link only with
        // a board, and the others when mayUse grants their right.
        static const PageRight pages[] = {
            {"/today", u"今日话单", RightMonitor}, {"/charges", u"话费查询", RightCharges},
            {"/wakeups", u"叫醒记录", 0},         {"/status", u"系统状态", 0},
            {"/rooms", u"客房状态", RightRooms},
        };
        for (const PageRight &p : pages) {
            if (p.right == RightRooms && !rooms)
                continue;
            if (p.right == 0 || WebAuth::mayUse(c.switchDb, caller.slot, p.right))
                caller.links.append({QLatin1String(p.href), QString::fromUtf16(p.text)});
        }
        return {work(c, caller), false};
    };
    const QPointer<WebServer> self(this);
    // The session is closed only while the server exists. reply is called either way, and Reply
    // itself does nothing once the server is gone.
    const bool queued = m_workers->run<Outcome>(job, this, [self, cookie, reply](Outcome o) {
        if (self && o.dropSession)
            self->m_sessions.close(cookie);
        reply(o.response);
    });
    // When the workers do not take the job, the answer is 503 at once.
    if (!queued)
        reply(WebResponse::text(503, texts(u"服务器忙，请稍后再试")));
}

// The name is trimmed and the password is not. An empty or overlong name and an overlong password
// get the same 401 text as a wrong password, with the echoed name cut to MaxNameChars.
void WebServer::login(const WebRequest &req, const Reply &reply)
{
    if (!req.sameOrigin())
        return reply(WebResponse::text(403, texts(u"请求来源不符")));
    const QUrlQuery form = req.form();
    const QString name = form.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded).trimmed();
    const QString password = form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
    const QString address = req.remote.toString();
    if (name.isEmpty() || name.size() > WebParams::MaxNameChars || password.size() > WebParams::MaxPasswordChars)
        return reply(WebResponse::html(401, WebPages::login(texts(u"操作者名称或密码错误"), name.left(WebParams::MaxNameChars))));

    struct Outcome
    {
        WebAuth::LoginCheck check;
        bool logged = false;
    };
    // The throttle is keyed by name and address. Milliseconds are rounded up to seconds: 1500
    // gives 2, and 1000 gives 1.
    const qint64 paused = m_throttle.pausedFor(name, address, now());
    if (paused > 0) {
        const QString text = texts(u"登录失败次数过多，请 %1 秒后再试").arg((paused + 999) / 1000);
        // The refusal is logged too, on a worker.
        m_workers->post([name, address](WebWorkers::Connections &c) {
            WebAuth::log(c.switchWriter(), name, -1, false, texts(u"网页登录暂停中被拒绝（%1）").arg(address));
        });
        return reply(WebResponse::html(429, WebPages::login(text, name)));
    }

    const QPointer<WebServer> self(this);
    const bool https = req.https;
    // Every outcome is written to the operator log, and o.logged records whether that write
    // succeeded.
    auto job = [name, password, address](WebWorkers::Connections &c) -> Outcome {
        Outcome o;
        o.check = WebAuth::checkLogin(c.switchDb, name, password);
        const bool ok = o.check.outcome == WebAuth::LoginOutcome::Ok;
        QString why;
        switch (o.check.outcome) {
        case WebAuth::LoginOutcome::Ok: why = texts(u"网页登录（%1）"); break;
        case WebAuth::LoginOutcome::UnknownName: why = texts(u"网页登录失败：无此操作者（%1）"); break;
        case WebAuth::LoginOutcome::AmbiguousName: why = texts(u"网页登录失败：名称重复（%1）"); break;
        case WebAuth::LoginOutcome::NoPassword: why = texts(u"网页登录失败：未设置密码（%1）"); break;
        case WebAuth::LoginOutcome::WrongPassword: why = texts(u"网页登录失败：密码错误（%1）"); break;
        }
        // The name found by checkLogin is logged when there is one, otherwise the name as typed.
        const QString who = o.check.name.isEmpty() ? name : o.check.name;
        o.logged = WebAuth::log(c.switchWriter(), who, ok ? o.check.slot : -1, ok, why.arg(address));
        return o;
    };
    const bool queued = m_workers->run<Outcome>(job, this, [self, name, address, https, reply](Outcome o) {
        if (!self)
            return;
        WebServer &s = *self;
        // A success counts only once the log is written; otherwise there is a 500 and no session.
        // After that, the throttle is cleared for this name and address, a session opens, and its
        // cookie rides on the 303 home.
        if (o.check.outcome == WebAuth::LoginOutcome::Ok) {
            if (!o.logged)
                return reply(WebResponse::text(500, texts(u"无法写入操作日志，登录未完成")));
            s.m_throttle.succeed(name, address);
            const QByteArray cookie = s.m_sessions.open(o.check.slot, o.check.name, s.now());
            WebResponse r = WebResponse::redirect("/");
            r.addHeader("Set-Cookie", s.sessionCookie(cookie, https));
            return reply(r);
        }
        // Each failure counts toward the pause. The status is 409 for an ambiguous name, 403 for
        // no password and 401 otherwise, and 429 when this failure starts a pause.
        const bool paused = s.m_throttle.fail(name, address, s.now());
        QString text = WebAuth::loginMessage(o.check.outcome);
        int status = 401;
        if (o.check.outcome == WebAuth::LoginOutcome::AmbiguousName)
            status = 409;
        else if (o.check.outcome == WebAuth::LoginOutcome::NoPassword)
            status = 403;
        if (paused) {
            text += texts(u"。失败次数过多，请一分钟后再试");
            status = 429;
        }
        reply(WebResponse::html(status, WebPages::login(text, name)));
    });
    if (!queued)
        reply(WebResponse::text(503, texts(u"服务器忙，请稍后再试")));
}

// After the origin check, any session named by the cookie is closed. The cookie is cleared and the
// browser sent to /login even when there was none.
void WebServer::logout(const WebRequest &req, const Reply &reply)
{
    if (!req.sameOrigin())
        return reply(WebResponse::text(403, texts(u"请求来源不符")));
    const QByteArray cookie = req.cookie(CookieName);
    if (!cookie.isEmpty())
        m_sessions.close(cookie);
    WebResponse r = WebResponse::redirect("/login");
    r.addHeader("Set-Cookie", sessionCookie(QByteArray(), req.https));
    reply(r);
}
