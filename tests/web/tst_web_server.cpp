// The web view's server in process, on a real program folder, over loopback TCP: logins,
// sessions and their cookie, refusals and the pause, rights per page, escaping and literal
// matching of caller lists, today's totals, the records feed, API keys, the CSV download
// and HTTPS.
#include "WebRig.h"

#include "billing/charges/ChargeDisplay.h"
#include "billing/charges/ChargeExport.h"
#include "core/Database.h"
#include "operators/OperatorTable.h"
#include "web/WebAuth.h"
#include "web/WebHtml.h"
#include "web/WebRoomBoard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The name of operator slot 1, whose password init() sets to AdminPassword.
const QString Admin = QStringLiteral("管理员");
const QString AdminPassword = QStringLiteral("adm1n");

// Parses a reply body as a JSON object; a body that is no object gives an empty object, so the
// later value() checks fail instead of crashing.
QJsonObject json(const HttpAnswer &a)
{
    return QJsonDocument::fromJson(a.body).object();
}

} // namespace

// Runs the real server in process; every test function gets a new WebRig from init() and loses it
// in cleanup().
class TestWebServer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void withoutLoginPagesLeadToLoginAndApiRefuses_data();
    void withoutLoginPagesLeadToLoginAndApiRefuses();
    void loginOpensSessionAndLogoutEndsIt();
    void refusedLogins_data();
    void refusedLogins();
    void fiveWrongPasswordsPauseTheName();
    void rightsGuardEachPage_data();
    void rightsGuardEachPage();
    void deletedOperatorLosesHisSession();
    void roomBoardOnlyWhereRoomsExist();
    void todayShowsTheDaysRecordsAndTotals();
    void callerListIsEscapedAndMatchedLiterally_data();
    void callerListIsEscapedAndMatchedLiterally();
    void feedPagesEveryRecordOnceInOrder();
    void feedRefusesBadValues_data();
    void feedRefusesBadValues();
    void apiKeysActWithTheirOperatorsRights();
    void csvDownloadIsTheProgramsExport();
    void httpsServesAndMarksTheCookieSecure();
    void plainHttpOnOtherAddressIsRefused();

private:
    // Held by pointer so that cleanup() can destroy the rig, and with it the server, after each
    // test function.
    std::unique_ptr<WebRig> m_rig;
};

// Opens the rig, gives slot 1 its password and starts with the default settings. The URL check
// confirms that the default start is plain HTTP on loopback.
void TestWebServer::init()
{
    m_rig = std::make_unique<WebRig>();
    QVERIFY(m_rig->open());
    QVERIFY(WebRig::setPassword(1, AdminPassword));
    const WebServer::StartResult started = m_rig->start();
    QVERIFY2(started.ok, qPrintable(started.error));
    QVERIFY(started.url.startsWith(QLatin1String("http://127.0.0.1:")));
}

void TestWebServer::cleanup()
{
    m_rig.reset();
}

// Every page and every API path gets two rows: one with no cookie, and one with a 64-byte cookie
// of 'f' that has the right length but was never issued.
void TestWebServer::withoutLoginPagesLeadToLoginAndApiRefuses_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("cookie");
    QTest::addColumn<bool>("api");
    const QByteArray none;
    const QByteArray forged(64, 'f');
    for (const char *page : {"/", "/today", "/charges", "/charges?q=1&callers=8001", "/charges.csv?what=records",
                             "/wakeups", "/status"}) {
        QTest::newRow(page) << QString::fromLatin1(page) << none << false;
        QTest::newRow(QByteArray(page) + " forged cookie") << QString::fromLatin1(page) << forged << false;
    }
    for (const char *api : {"/api/records", "/api/records?after=0", "/api/callers", "/api/today", "/api/wakeups",
                            "/api/status"}) {
        QTest::newRow(api) << QString::fromLatin1(api) << none << true;
        QTest::newRow(QByteArray(api) + " forged cookie") << QString::fromLatin1(api) << forged << true;
    }
}

void TestWebServer::withoutLoginPagesLeadToLoginAndApiRefuses()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, cookie);
    QFETCH(bool, api);
    // A caller 8001 exists, so the check below can show that none of its data appears in a refused
    // answer.
    ChargeFixture::insertCaller(QStringLiteral("8001"));
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!cookie.isEmpty())
        headers.append(HttpClient::cookie(cookie));
    const HttpAnswer a = m_rig->client().get(path, headers);
    QVERIFY2(a.error.isEmpty(), qPrintable(a.error));
    // API paths answer 401 with a plain message; pages redirect with 303 to /login.
    if (api) {
        QCOMPARE(a.status, 401);
        QCOMPARE(a.text().trimmed(), QStringLiteral("请先登录"));
    } else {
        QCOMPARE(a.status, 303);
        QCOMPARE(a.header("location"), QByteArray("/login"));
    }
    QVERIFY(!a.text().contains(QLatin1String("8001")));
    // The login page itself needs no login.
    const HttpAnswer login = m_rig->client().get(QStringLiteral("/login"));
    QCOMPARE(login.status, 200);
    QVERIFY(login.text().contains(QLatin1String("name=\"password\"")));
}

void TestWebServer::loginOpensSessionAndLogoutEndsIt()
{
    HttpClient c = m_rig->client();
    const HttpAnswer a = c.post(QStringLiteral("/login"), HttpClient::loginForm(Admin, AdminPassword));
    QCOMPARE(a.status, 303);
    QCOMPARE(a.header("location"), QByteArray("/"));
    // Exactly one Set-Cookie header. Its attributes after the first ';' are split and trimmed so
    // that each flag is matched whole, not as a substring.
    const QList<QByteArray> cookies = a.headerValues("set-cookie");
    QCOMPARE(cookies.size(), 1);
    const QByteArray setCookie = cookies.first();
    const QList<QByteArray> flags = setCookie.split(';');
    QStringList attributes;
    for (int i = 1; i < flags.size(); ++i)
        attributes.append(QString::fromLatin1(flags.at(i).trimmed()));
    QVERIFY2(attributes.contains(QLatin1String("HttpOnly")), setCookie.constData());
    QVERIFY2(attributes.contains(QLatin1String("SameSite=Strict")), setCookie.constData());
    QVERIFY2(attributes.contains(QLatin1String("Path=/")), setCookie.constData());
    QVERIFY2(!attributes.contains(QLatin1String("Secure")), "Secure belongs to HTTPS only");
    const QByteArray session = a.sessionCookie();
    QCOMPARE(session.size(), 64);

    HttpAnswer today = c.get(QStringLiteral("/today"), {HttpClient::cookie(session)});
    QCOMPARE(today.status, 200);
    QVERIFY(today.text().contains(QStringLiteral("<span id=\"operator\">管理员</span>")));
    // Pages carry a policy whose default-src is 'none' and are marked no-store, so an idle browser
    // does not keep operator data.
    QVERIFY(today.header("content-security-policy").contains("default-src 'none'"));
    QCOMPARE(today.header("cache-control"), QByteArray("no-store"));
    // For a logged-in operator the root redirects to /today.
    QCOMPARE(c.get(QStringLiteral("/"), {HttpClient::cookie(session)}).header("location"), QByteArray("/today"));

    // Logging out needs a POST; a GET changes nothing.
    QCOMPARE(c.get(QStringLiteral("/logout"), {HttpClient::cookie(session)}).status, 405);
    QCOMPARE(c.get(QStringLiteral("/today"), {HttpClient::cookie(session)}).status, 200);
    // Logout redirects to /login and overwrites the cookie with Max-Age=0; the old session id is
    // then refused.
    const HttpAnswer out = c.post(QStringLiteral("/logout"), QByteArray(), {HttpClient::cookie(session)});
    QCOMPARE(out.status, 303);
    QCOMPARE(out.header("location"), QByteArray("/login"));
    QVERIFY(out.header("set-cookie").contains("Max-Age=0"));
    today = c.get(QStringLiteral("/today"), {HttpClient::cookie(session)});
    QCOMPARE(today.status, 303);
    QCOMPARE(today.header("location"), QByteArray("/login"));

    // The login is in the operation log, under the operator's name.
    const QStringList log = WebRig::webLog();
    // Only the successful login is logged. Its entry starts with slot, name and the web-login
    // text, and it holds the client address.
    QCOMPARE(log.size(), 1);
    QVERIFY2(log.first().startsWith(QStringLiteral("1|管理员|网页登录（")), qPrintable(log.first()));
    QVERIFY(log.first().contains(QLatin1String("127.0.0.1")));

    // A session ends after 30 minutes without a request.
    const QByteArray again = m_rig->login(Admin, AdminPassword);
    QCOMPARE(c.get(QStringLiteral("/status"), {HttpClient::cookie(again)}).status, 200);
    m_rig->server().advanceClock(WebSessions::IdleLimitMs + 1000);
    QCOMPARE(c.get(QStringLiteral("/status"), {HttpClient::cookie(again)}).status, 303);
}

// Each row gives a name, a password, the status, text the body must hold and the start of the
// single log entry. Every failure is logged under slot 0 whatever the name.
void TestWebServer::refusedLogins_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logged");

    // A wrong password and an unknown name share one message and 401, so replies do not tell which
    // names exist.
    QTest::newRow("wrong password") << Admin << "wrong" << 401 << "操作者名称或密码错误" << "0|管理员|网页登录失败：密码错误";
    QTest::newRow("no such operator") << "经理" << "x" << 401 << "操作者名称或密码错误" << "0|经理|网页登录失败：无此操作者";
    // 操作员 is the default login of the desk and has no password: neither opens the web.
    QTest::newRow("default login without password") << "操作员" << "" << 403 << "尚未设置密码"
                                                    << "0|操作员|网页登录失败：未设置密码";
    QTest::newRow("without password, something typed") << "操作员" << "anything" << 403 << "尚未设置密码"
                                                        << "0|操作员|网页登录失败：未设置密码";
    // In refusedLogins slots 4 and 5 both use this name, so the login is refused with 409
    // whichever password is typed.
    QTest::newRow("name of two slots") << "前台" << "front1" << 409 << "有两个操作者使用这个名称"
                                       << "0|前台|网页登录失败：名称重复";
    // Slot 6 is marked not in use, so its name counts as no such operator.
    QTest::newRow("added slot given up") << "夜班" << "night1" << 401 << "操作者名称或密码错误"
                                         << "0|夜班|网页登录失败：无此操作者";
    // Fifteen characters, the real password three times over, are refused with the same message as
    // any wrong password.
    QTest::newRow("password longer than ten") << Admin << "adm1nadm1nadm1n" << 401 << "操作者名称或密码错误"
                                              << "0|管理员|网页登录失败：密码错误";
}

void TestWebServer::refusedLogins()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QString, logged);
    // Slots 4 and 5 share one name. Slot 6 is added and then marked not in use through RowInUse.
    QVERIFY(WebRig::addOperator(4, QStringLiteral("前台"), QStringLiteral("front1"), {46}));
    QVERIFY(WebRig::addOperator(5, QStringLiteral("前台"), QStringLiteral("front2"), {46}));
    QVERIFY(WebRig::addOperator(6, QStringLiteral("夜班"), QStringLiteral("night1"), {46}));
    QVERIFY(OperatorTable::setValue(OperatorTable::RowInUse, 6, QStringLiteral("0")));

    const HttpAnswer a = m_rig->client().post(QStringLiteral("/login"), HttpClient::loginForm(name, password));
    QCOMPARE(a.status, status);
    // No refused login sets a cookie.
    QVERIFY(a.headerValues("set-cookie").isEmpty());
    QVERIFY2(a.text().contains(message), qPrintable(a.text().right(600)));
    const QStringList log = WebRig::webLog();
    QCOMPARE(log.size(), 1);
    QVERIFY2(log.first().startsWith(logged), qPrintable(log.first()));
}

void TestWebServer::fiveWrongPasswordsPauseTheName()
{
    // Slot 0 gets a password, so a second name can log in from the same address while Admin is
    // paused.
    QVERIFY(WebRig::setPassword(0, QStringLiteral("root1")));
    HttpClient c = m_rig->client();
    // The first four wrong passwords give 401. The fifth starts the pause and gives 429 with the
    // message to retry later.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(c.post(QStringLiteral("/login"), HttpClient::loginForm(Admin, QStringLiteral("bad"))).status, 401);
    const HttpAnswer fifth = c.post(QStringLiteral("/login"), HttpClient::loginForm(Admin, QStringLiteral("bad")));
    QCOMPARE(fifth.status, 429);
    QVERIFY(fifth.text().contains(QStringLiteral("一分钟后再试")));
    // Paused: even the right password is refused, without a session.
    const HttpAnswer paused = c.post(QStringLiteral("/login"), HttpClient::loginForm(Admin, AdminPassword));
    QCOMPARE(paused.status, 429);
    QVERIFY(paused.sessionCookie().isEmpty());
    QVERIFY(paused.text().contains(QStringLiteral("登录失败次数过多")));
    // Another name from the same address is not paused.
    QVERIFY(!m_rig->login(QStringLiteral("超级用户"), QStringLiteral("root1")).isEmpty());
    // After a minute the name may try again.
    m_rig->server().advanceClock(61 * 1000);
    QVERIFY(!m_rig->login(Admin, AdminPassword).isEmpty());

    const QStringList log = WebRig::webLog();
    // Every attempt is logged: five as wrong password, one as refused while paused, and two
    // entries under slot 1.
    QCOMPARE(log.filter(QStringLiteral("网页登录失败：密码错误")).size(), 5);
    QCOMPARE(log.filter(QStringLiteral("暂停中被拒绝")).size(), 1);
    QCOMPARE(log.filter(QRegularExpression(QStringLiteral("^1\\|"))).size(), 2);
}

// One row for each path and each rights set: none, right 9 only, right 46 only.
void TestWebServer::rightsGuardEachPage_data()
{
    QTest::addColumn<QList<int>>("rights");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");

    const QList<int> none;
    const QList<int> monitor{9};
    const QList<int> charges{46};
    const struct
    {
        const char *path;
        int needs; // 0: a login only
    } pages[] = {
        {"/today", 9},         {"/api/today", 9},     {"/charges", 46},  {"/charges?q=1&unpaid=1", 46},
        {"/charges.csv?what=callers", 46}, {"/api/records", 46}, {"/api/callers", 46},
        {"/wakeups", 0},       {"/api/wakeups", 0},   {"/status", 0},    {"/api/status", 0},
    };
    for (const auto &p : pages) {
        for (const auto &[label, rights] : {std::pair{"none", none}, std::pair{"9", monitor}, std::pair{"46", charges}}) {
            // Expected status: /charges with {9} needs 46 and gets 403, while /status with no
            // rights needs 0 and gets 200.
            const bool granted = p.needs == 0 || rights.contains(p.needs);
            QTest::addRow("%s with %s", p.path, label) << rights << QString::fromLatin1(p.path) << (granted ? 200 : 403);
        }
    }
}

void TestWebServer::rightsGuardEachPage()
{
    QFETCH(QList<int>, rights);
    QFETCH(QString, path);
    QFETCH(int, status);
    // Slot 3 gets the row's rights; the login must succeed even with no rights at all.
    QVERIFY(WebRig::addOperator(3, QStringLiteral("前台"), QStringLiteral("desk99"), rights));
    const QByteArray session = m_rig->login(QStringLiteral("前台"), QStringLiteral("desk99"));
    QVERIFY(!session.isEmpty());
    const HttpAnswer a = m_rig->client().get(path, {HttpClient::cookie(session)});
    QCOMPARE(a.status, status);
    if (status == 403)
        QCOMPARE(a.text().trimmed(), QStringLiteral("没有本功能的操作权限"));
    // The bar offers only the pages the operator may see.
    const HttpAnswer statusPage = m_rig->client().get(QStringLiteral("/status"), {HttpClient::cookie(session)});
    QCOMPARE(statusPage.text().contains(QLatin1String("href=\"/charges\"")), rights.contains(46));
    QCOMPARE(statusPage.text().contains(QLatin1String("href=\"/today\"")), rights.contains(9));
}

void TestWebServer::deletedOperatorLosesHisSession()
{
    QVERIFY(WebRig::addOperator(3, QStringLiteral("前台"), QStringLiteral("desk99"), {9, 46}));
    const QByteArray session = m_rig->login(QStringLiteral("前台"), QStringLiteral("desk99"));
    QCOMPARE(m_rig->client().get(QStringLiteral("/today"), {HttpClient::cookie(session)}).status, 200);
    // A right taken away counts at the next request.
    QVERIFY(OperatorTable::setValue(9, 3, QStringLiteral("0")));
    QCOMPARE(m_rig->client().get(QStringLiteral("/today"), {HttpClient::cookie(session)}).status, 403);
    // Marking the slot not in use ends the session itself: the next request redirects to /login,
    // and the server holds no session.
    QVERIFY(OperatorTable::setValue(OperatorTable::RowInUse, 3, QStringLiteral("0")));
    const HttpAnswer a = m_rig->client().get(QStringLiteral("/charges"), {HttpClient::cookie(session)});
    QCOMPARE(a.status, 303);
    QCOMPARE(a.header("location"), QByteArray("/login"));
    QCOMPARE(m_rig->server().sessionCount(), 0);
}

namespace {

// A room board as the rooms feature gives one: it reads on the worker's connection.
class FakeRoomBoard : public WebRoomBoard
{
public:
    // Counts the rows of UserRight on the switch connection, so the board shows it was given a
    // working connection; a failed query returns only an error. The second room's name holds
    // markup to test escaping.
    Board read(QSqlDatabase &switchDb, QSqlDatabase &) const override
    {
        Board b;
        b.titles = {QStringLiteral("房间"), QStringLiteral("状态")};
        QSqlQuery q(switchDb);
        if (!q.exec(QStringLiteral("SELECT count(*) FROM UserRight")) || !q.next()) {
            b.error = QStringLiteral("read failed");
            return b;
        }
        b.rows = {{QStringLiteral("101"), QStringLiteral("入住")}, {QStringLiteral("<b>102</b>"), q.value(0).toString()}};
        return b;
    }
};

} // namespace

void TestWebServer::roomBoardOnlyWhereRoomsExist()
{
    QVERIFY(WebRig::addOperator(3, QStringLiteral("客房部"), QStringLiteral("rooms1"), {12}));
    QVERIFY(WebRig::addOperator(4, QStringLiteral("前台"), QStringLiteral("desk99"), {9, 46}));
    // Without rooms: no page, no link.
    QByteArray rooms = m_rig->login(QStringLiteral("客房部"), QStringLiteral("rooms1"));
    // The default start has no board: /rooms and /api/rooms are 404 even for right 12, and the bar
    // has no link.
    QCOMPARE(m_rig->client().get(QStringLiteral("/rooms"), {HttpClient::cookie(rooms)}).status, 404);
    QCOMPARE(m_rig->client().get(QStringLiteral("/api/rooms"), {HttpClient::cookie(rooms)}).status, 404);
    QVERIFY(!m_rig->client().get(QStringLiteral("/status"), {HttpClient::cookie(rooms)}).text().contains(
        QLatin1String("href=\"/rooms\"")));

    // With a board: right 12 sees it, escaped; others get 403 and no link.
    QVERIFY(m_rig->start(WebRig::loopback(), std::make_shared<FakeRoomBoard>()).ok);
    rooms = m_rig->login(QStringLiteral("客房部"), QStringLiteral("rooms1"));
    const HttpAnswer page = m_rig->client().get(QStringLiteral("/rooms"), {HttpClient::cookie(rooms)});
    QCOMPARE(page.status, 200);
    // The page escapes the cell text. The JSON keeps it raw, keyed by the column title, because
    // JSON is not read as markup.
    QVERIFY(page.text().contains(QLatin1String("&lt;b&gt;102&lt;/b&gt;")));
    QVERIFY(!page.text().contains(QLatin1String("<b>102")));
    QVERIFY(page.text().contains(QLatin1String("href=\"/rooms\"")));
    const QJsonObject api = json(m_rig->client().get(QStringLiteral("/api/rooms"), {HttpClient::cookie(rooms)}));
    QCOMPARE(api.value(QStringLiteral("rooms")).toArray().size(), 2);
    QCOMPARE(api.value(QStringLiteral("rooms")).toArray().at(1).toObject().value(QStringLiteral("房间")).toString(),
             QStringLiteral("<b>102</b>"));
    const QByteArray desk = m_rig->login(QStringLiteral("前台"), QStringLiteral("desk99"));
    // An operator with rights 9 and 46 but not 12 gets 403 and no link.
    QCOMPARE(m_rig->client().get(QStringLiteral("/rooms"), {HttpClient::cookie(desk)}).status, 403);
    QVERIFY(!m_rig->client().get(QStringLiteral("/status"), {HttpClient::cookie(desk)}).text().contains(
        QLatin1String("href=\"/rooms\"")));
}

void TestWebServer::todayShowsTheDaysRecordsAndTotals()
{
    const QDate today = QDate::currentDate();
    QList<qint64> ids;
    const struct
    {
        int hour;
        double total;
        int paid;
    } rows[] = {{0, 0.35, 0}, {9, 1.20, 0}, {9, 2.05, 1}, {10, 12.50, 0}, {23, 0.01, 0}};
    for (const auto &r : rows) {
        ChargeFixture::Row row;
        row.start = QDateTime(today, QTime(r.hour, 30));
        row.total = r.total;
        row.paid = r.paid;
        // Caller is 80 plus the two-digit hour, e.g. hour 9 gives 8009.
        row.caller = QStringLiteral("80%1").arg(r.hour, 2, 10, QLatin1Char('0'));
        ids.append(ChargeFixture::insert(row));
    }
    ChargeFixture::Row yesterday;
    // Yesterday at 23:59 with 99: had it been counted, the total would read 115.11 instead of
    // 16.11.
    yesterday.start = QDateTime(today.addDays(-1), QTime(23, 59));
    yesterday.total = 99;
    const qint64 old = ChargeFixture::insert(yesterday);

    const QByteArray session = m_rig->login(Admin, AdminPassword);
    const HttpAnswer page = m_rig->client().get(QStringLiteral("/today"), {HttpClient::cookie(session)});
    QCOMPARE(page.status, 200);
    const QString html = page.text();
    // The expected total comes from SQL: the sum is rounded to whole cents before dividing by 100
    // and printing two decimals, so float sums compare as text.
    const QString sqlSum = QString::number(
        ChargeFixture::count(QStringLiteral("SELECT CAST(round(sum(Total) * 100) AS INTEGER) FROM Bill WHERE StartTime >= ?"),
                             {today.toString(Qt::ISODate)})
            / 100.0,
        'f', 2);
    QCOMPARE(sqlSum, QStringLiteral("16.11"));
    QVERIFY2(html.contains(QStringLiteral("<b id=\"total-amount\">%1</b>").arg(sqlSum)), qPrintable(html.right(3000)));
    QVERIFY(html.contains(QLatin1String("<b id=\"total-count\">5</b>")));
    for (qint64 id : ids)
        QVERIFY(html.contains(QStringLiteral("data-id=\"%1\"").arg(id)));
    QVERIFY(!html.contains(QStringLiteral("data-id=\"%1\"").arg(old)));
    // Newest first.
    QVERIFY(html.indexOf(QStringLiteral("data-id=\"%1\"").arg(ids.last()))
            < html.indexOf(QStringLiteral("data-id=\"%1\"").arg(ids.first())));
    // The chart: two calls at 9 o'clock worth 3.25.
    QVERIFY(html.contains(QLatin1String("<svg id=\"hour-chart\"")));
    // Hour 9 holds two calls, and the amount is in cents: 1.20+2.05=3.25 gives 325. Hour 11 has no
    // call and is still drawn, with 0.
    QVERIFY(html.contains(QLatin1String("class=\"calls\" data-hour=\"9\" data-value=\"2\"")));
    QVERIFY(html.contains(QLatin1String("class=\"amount\" data-hour=\"9\" data-value=\"325\"")));
    QVERIFY(html.contains(QLatin1String("class=\"calls\" data-hour=\"11\" data-value=\"0\"")));
    // The page refreshes itself every ten seconds with its own script only.
    QVERIFY(html.contains(QLatin1String("setTimeout(tick, 10000)")));
    const QByteArray csp = page.header("content-security-policy");
    // The nonce taken from the policy header must match the script tag's nonce attribute, so only
    // the page's own script may run.
    const QRegularExpressionMatch nonce = QRegularExpression(QStringLiteral("'nonce-([^']+)'")).match(QString::fromLatin1(csp));
    QVERIFY(nonce.hasMatch());
    QVERIFY(html.contains(QStringLiteral("<script nonce=\"%1\">").arg(nonce.captured(1))));

    const QJsonObject api = json(m_rig->client().get(QStringLiteral("/api/today"), {HttpClient::cookie(session)}));
    // The API gives the same count and total as the page, and its first record is the newest.
    QCOMPARE(api.value(QStringLiteral("cnt")).toInteger(), 5);
    QCOMPARE(QString::number(api.value(QStringLiteral("Total")).toDouble(), 'f', 2), sqlSum);
    QCOMPARE(api.value(QStringLiteral("records")).toArray().size(), 5);
    QCOMPARE(api.value(QStringLiteral("records")).toArray().first().toObject().value(QStringLiteral("ID")).toInteger(),
             ids.last());
}

// Each caller holds markup, quotes or SQL text.
void TestWebServer::callerListIsEscapedAndMatchedLiterally_data()
{
    QTest::addColumn<QString>("caller");
    QTest::newRow("script") << QStringLiteral("<script>alert(1)</script>");
    QTest::newRow("quotes") << QStringLiteral("8'0\"1");
    QTest::newRow("SQL") << QStringLiteral("' OR '1'='1");
    QTest::newRow("SQL comment") << QStringLiteral("8001\"); DELETE FROM Bill; /*");
    QTest::newRow("markup in attribute") << QStringLiteral("\" onmouseover=\"alert(1)");
}

void TestWebServer::callerListIsEscapedAndMatchedLiterally()
{
    QFETCH(QString, caller);
    ChargeFixture::insertCaller(QStringLiteral("8001"));
    ChargeFixture::insertCaller(QStringLiteral("8002"));
    // strange is the ID of the record inserted with the odd caller.
    const qint64 strange = ChargeFixture::insertCaller(caller);
    const QByteArray session = m_rig->login(Admin, AdminPassword);
    // The caller is percent-encoded into callers=, so the server receives it exactly as inserted.
    const QString query = QStringLiteral("/charges?q=1&unpaid=1&callers=")
                          + QString::fromLatin1(QUrl::toPercentEncoding(caller));
    const HttpAnswer a = m_rig->client().get(query, {HttpClient::cookie(session)});
    QCOMPARE(a.status, 200);
    const QString html = a.text();
    const QString escaped = WebHtml::esc(caller);
    // Shown escaped in the list field and in the totals; never as markup.
    QVERIFY2(html.contains(QStringLiteral(">%1</textarea>").arg(escaped)), qPrintable(html.right(2500)));
    QVERIFY(html.contains(QStringLiteral(">%1</a>").arg(escaped)));
    QVERIFY(!html.contains(caller));
    QVERIFY(!html.contains(QLatin1String("<script>alert")));
    // Matched literally: that caller only.
    const int start = int(html.indexOf(QLatin1String("id=\"callers-table\"")));
    const QString callers = html.mid(start, html.indexOf(QLatin1String("</table>"), start) - start);
    QCOMPARE(callers.count(QLatin1String("<a href=")), 1);
    QVERIFY(!callers.contains(QLatin1String(">8001<")));

    // Its records, through the caller's link, are exactly the one.
    const QString records = QStringLiteral("/charges?q=1&unpaid=1&callers=%1&caller=%1")
                                .arg(QString::fromLatin1(QUrl::toPercentEncoding(caller)));
    const QString recordsHtml = m_rig->client().get(records, {HttpClient::cookie(session)}).text();
    QCOMPARE(recordsHtml.count(QLatin1String("data-id=")), 1);
    QVERIFY(recordsHtml.contains(QStringLiteral("data-id=\"%1\"").arg(strange)));

    // The API matches the same way, and Bill is untouched.
    const QJsonObject api = json(m_rig->client().get(
        QStringLiteral("/api/callers?callers=") + QString::fromLatin1(QUrl::toPercentEncoding(caller)),
        {HttpClient::cookie(session)}));
    QCOMPARE(api.value(QStringLiteral("callers")).toArray().size(), 1);
    QCOMPARE(api.value(QStringLiteral("callers")).toArray().first().toObject().value(QStringLiteral("Caller")).toString(),
             caller);
    // The three inserted rows are still there, so none of the SQL in the caller values ran.
    QCOMPARE(ChargeFixture::count(QStringLiteral("SELECT count(*) FROM Bill")), 3);
}

void TestWebServer::feedPagesEveryRecordOnceInOrder()
{
    // 2500 rows are inserted in one transaction and committed before any reading.
    QSqlDatabase db = Db::billDb();
    QVERIFY(db.transaction());
    for (int i = 0; i < 2500; ++i) {
        ChargeFixture::Row r;
        // Fifty callers, starts spread over 40 days and kept apart by i seconds, totals up to
        // 2.99, and every seventh row paid.
        r.caller = QString::number(8000 + i % 50);
        r.start = QDateTime(QDate::currentDate().addDays(-(i % 40)), QTime(8, 0)).addSecs(i);
        r.total = 0.01 * (i % 300);
        r.paid = i % 7 == 0;
        QVERIFY(ChargeFixture::insert(r) > 0);
    }
    QVERIFY(db.commit());
    const QStringList expected = ChargeFixture::column(QStringLiteral("SELECT ID FROM Bill ORDER BY ID"));
    QCOMPARE(expected.size(), 2500);

    const QByteArray session = m_rig->login(Admin, AdminPassword);
    QStringList seen;
    // after=0 starts before the first ID. Each page's next is its last ID and is fed back as
    // after.
    qint64 after = 0;
    int calls = 0;
    for (;;) {
        const HttpAnswer a =
            m_rig->client().get(QStringLiteral("/api/records?after=%1").arg(after), {HttpClient::cookie(session)});
        QCOMPARE(a.status, 200);
        QCOMPARE(a.header("content-type"), QByteArray("application/json"));
        const QJsonObject o = json(a);
        const QJsonArray records = o.value(QStringLiteral("records")).toArray();
        QVERIFY(records.size() <= 1000);
        ++calls;
        // An empty page ends the feed, and its next stays equal to the after that was sent.
        if (records.isEmpty()) {
            QCOMPARE(o.value(QStringLiteral("next")).toInteger(), after);
            break;
        }
        for (const QJsonValue &v : records) {
            const QJsonObject rec = v.toObject();
            seen.append(QString::number(rec.value(QStringLiteral("ID")).toInteger()));
            // Keyed by Bill's column names, with their stored values.
            for (const char *key : {"ID", "BillID", "Caller", "Acc", "Recver", "Dest", "StartTime", "TimeLen", "TShCls",
                                    "Total", "Paid", "CalledRaw"})
                QVERIFY2(rec.contains(QLatin1String(key)), key);
        }
        QCOMPARE(o.value(QStringLiteral("next")).toInteger(), records.last().toObject().value(QStringLiteral("ID")).toInteger());
        after = o.value(QStringLiteral("next")).toInteger();
        // Stops a feed that never ends from looping forever.
        QVERIFY(calls < 10);
    }
    QCOMPARE(calls, 4); // 1000 + 1000 + 500, then an empty page
    QCOMPARE(seen, expected);

    // A smaller page by limit, a larger one capped at 1000.
    const QJsonObject small = json(m_rig->client().get(QStringLiteral("/api/records?after=0&limit=7"), {HttpClient::cookie(session)}));
    QCOMPARE(small.value(QStringLiteral("records")).toArray().size(), 7);
    QCOMPARE(small.value(QStringLiteral("next")).toInteger(), expected.at(6).toLongLong());
    const QJsonObject big = json(m_rig->client().get(QStringLiteral("/api/records?limit=5000"), {HttpClient::cookie(session)}));
    QCOMPARE(big.value(QStringLiteral("records")).toArray().size(), 1000);

    // With a condition: the records it selects, in ID order.
    const QJsonObject unpaid8001 = json(m_rig->client().get(
        QStringLiteral("/api/records?callers=8001&unpaid=1&after=0"), {HttpClient::cookie(session)}));
    // The expected IDs are selected in SQL with caller 8001, Paid 0 and an empty Acc, in ID order.
    const QStringList want = ChargeFixture::column(
        QStringLiteral("SELECT ID FROM Bill WHERE Caller = '8001' AND Paid = 0 AND Acc = '' ORDER BY ID"));
    QStringList got;
    for (const QJsonValue &v : unpaid8001.value(QStringLiteral("records")).toArray())
        got.append(QString::number(v.toObject().value(QStringLiteral("ID")).toInteger()));
    QCOMPARE(got, want);
}

// Bad values get 400 and unknown paths 404; either way the answer is plain UTF-8 text with a
// non-empty reason.
void TestWebServer::feedRefusesBadValues_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("negative after") << "/api/records?after=-1" << 400;
    QTest::newRow("text after") << "/api/records?after=1%20OR%201=1" << 400;
    QTest::newRow("zero limit") << "/api/records?limit=0" << 400;
    QTest::newRow("bad time") << "/api/records?from=yesterday" << 400;
    QTest::newRow("time with SQL") << "/api/callers?from=2024-01-01'--" << 400;
    // 20001 digits go beyond the length the caller list may have.
    QTest::newRow("list too long") << QStringLiteral("/api/callers?callers=") + QString(20001, QLatin1Char('8')) << 400;
    QTest::newRow("unknown path") << "/api/bill" << 404;
    // A path climbing with .. reaches no file and is answered as unknown.
    QTest::newRow("path outside") << "/../Data/Bill.db" << 404;
}

void TestWebServer::feedRefusesBadValues()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    const QByteArray session = m_rig->login(Admin, AdminPassword);
    const HttpAnswer a = m_rig->client().get(path, {HttpClient::cookie(session)});
    QCOMPARE(a.status, status);
    QCOMPARE(a.header("content-type"), QByteArray("text/plain; charset=utf-8"));
    QVERIFY(!a.text().trimmed().isEmpty());
}

void TestWebServer::apiKeysActWithTheirOperatorsRights()
{
    // Slots 3 and 4 have no password; their keys work without any web login.
    QVERIFY(WebRig::addOperator(3, QStringLiteral("物业接口"), QString(), {46}));
    QVERIFY(WebRig::addOperator(4, QStringLiteral("前台"), QString(), {9}));
    ChargeFixture::insertCaller(QStringLiteral("8001"));
    QString error;
    // make() returns the new key and puts a reason in error when it fails.
    const QString feedKey = WebKeys::make(Db::switchDb(), 3, &error);
    const QString deskKey = WebKeys::make(Db::switchDb(), 4, &error);
    QVERIFY2(WebKeys::wellFormed(feedKey), qPrintable(error));
    // Only the hash is stored.
    QCOMPARE(ChargeFixture::count(QStringLiteral("SELECT count(*) FROM WebKey")), 0); // Bill.db has no such table
    QSqlQuery q(Db::switchDb());
    QVERIFY(q.exec(QStringLiteral("SELECT Hash FROM WebKey")));
    // No stored hash may hold the key's text after its first four characters.
    while (q.next())
        QVERIFY(!q.value(0).toString().contains(feedKey.mid(4)));

    // Builds the Authorization header sending the key as a bearer token.
    const auto bearer = [](const QString &key) { return qMakePair(QByteArray("Authorization"), "Bearer " + key.toLatin1()); };
    HttpAnswer a = m_rig->client().get(QStringLiteral("/api/records?after=0"), {bearer(feedKey)});
    QCOMPARE(a.status, 200);
    QCOMPARE(json(a).value(QStringLiteral("records")).toArray().size(), 1);
    // A key acts with its slot's rights: slot 4 holds right 9 only, so records give 403 and today
    // gives 200.
    QCOMPARE(m_rig->client().get(QStringLiteral("/api/records"), {bearer(deskKey)}).status, 403);
    QCOMPARE(m_rig->client().get(QStringLiteral("/api/today"), {bearer(deskKey)}).status, 200);
    // A key changed by one character, or deleted, opens nothing.
    QString forged = feedKey;
    // Character 10 becomes 'A', or 'B' if it was 'A', so the forged key always differs from the
    // real one by exactly one character.
    forged[10] = forged[10] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QCOMPARE(m_rig->client().get(QStringLiteral("/api/records"), {bearer(forged)}).status, 401);
    const QList<WebKeys::KeyInfo> keys = WebKeys::list(Db::switchDb());
    QCOMPARE(keys.size(), 2);
    // After the first listed key is removed, the feed key is refused with 401.
    QVERIFY(WebKeys::remove(Db::switchDb(), keys.first().id));
    QCOMPARE(m_rig->client().get(QStringLiteral("/api/records"), {bearer(feedKey)}).status, 401);
}

void TestWebServer::csvDownloadIsTheProgramsExport()
{
    // The list below matches 8001, 8005 to 8010 and "=1+2" but not 8003 or 8011. Every row's Dest
    // looks like a formula to test the guard.
    for (const char *caller : {"8001", "8005", "8007", "8010", "8011", "8003", "=1+2", "8006"}) {
        ChargeFixture::Row r;
        r.caller = QString::fromLatin1(caller);
        r.dest = QStringLiteral("=HYPERLINK(\"x\")");
        ChargeFixture::insert(r);
    }
    const QByteArray session = m_rig->login(Admin, AdminPassword);
    const QDate today = QDate::currentDate();
    // One caller, one range and a formula-like caller on its own line.
    const QString list = QStringLiteral("8001, 8005-8010\n=1+2");
    const QString query = QStringLiteral("/charges.csv?q=1&unpaid=1&from=%1T00:00&to=%2T00:00&callers=%3")
                              .arg(today.toString(Qt::ISODate), today.addDays(1).toString(Qt::ISODate),
                                   QString::fromLatin1(QUrl::toPercentEncoding(list)));
    // Each what value maps to the export content that the program's own export would write.
    for (const auto &[what, content] : {std::pair{"records", ChargeExport::Content::Records},
                                        std::pair{"callers", ChargeExport::Content::PerCaller}}) {
        const HttpAnswer a = m_rig->client().get(query + QStringLiteral("&what=") + QLatin1String(what),
                                                 {HttpClient::cookie(session)});
        QCOMPARE(a.status, 200);
        QCOMPARE(a.header("content-type"), QByteArray("text/csv; charset=utf-8"));
        QVERIFY(a.header("content-disposition").startsWith("attachment;"));

        // Builds the same filter in process from today's opening filter and the list lines, writes
        // it with ChargeExport to a temporary file, and requires the download to equal that file
        // byte for byte.
        ChargeFilter f = ChargeFilter::opening(today);
        f.callerLines = list.split(QLatin1Char('\n'));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("x.csv"));
        QSqlDatabase bill = Db::billDb();
        QVERIFY(ChargeExport::write(bill, buildChargeCondition(f), content, ChargeExport::Format::Csv, file,
                                    ChargeDisplay::fieldTitles(m_rig->paths().dspFile()))
                    .error.isEmpty());
        QFile expected(file);
        QVERIFY(expected.open(QIODevice::ReadOnly));
        QCOMPARE(a.body, expected.readAll());
        // The program's formula guard: no cell a spreadsheet would run.
        QVERIFY2(a.body.contains("'=1+2"), a.body.constData());
        for (const QByteArray &line : a.body.split('\n')) {
            for (const QByteArray &cell : line.split(','))
                QVERIFY2(!cell.startsWith('=') && !cell.startsWith("\"="), line.constData());
        }
    }
}

void TestWebServer::httpsServesAndMarksTheCookieSecure()
{
    // Without openssl on the path the test is skipped rather than failed.
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        QSKIP("openssl is not installed (scripts/setup-test installs it)");
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("web.pem"));
    const QString key = dir.filePath(QStringLiteral("web.key"));
    QProcess p;
    p.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                      QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                      QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);

    WebSettings s = WebRig::loopback();
    s.certificate = cert;
    s.key = key;
    const WebServer::StartResult started = m_rig->start(s);
    QVERIFY2(started.ok, qPrintable(started.error));
    QVERIFY(started.url.startsWith(QLatin1String("https://127.0.0.1:")));

    HttpClient tls = m_rig->client();
    const HttpAnswer login = tls.post(QStringLiteral("/login"), HttpClient::loginForm(Admin, AdminPassword));
    QVERIFY2(login.error.isEmpty(), qPrintable(login.error));
    QCOMPARE(login.status, 303);
    const QByteArray setCookie = login.header("set-cookie");
    // Over HTTPS the cookie gains Secure and keeps HttpOnly and SameSite=Strict.
    QVERIFY2(setCookie.contains("; Secure") && setCookie.contains("HttpOnly") && setCookie.contains("SameSite=Strict"),
             setCookie.constData());
    QCOMPARE(tls.get(QStringLiteral("/today"), {HttpClient::cookie(login.sessionCookie())}).status, 200);

    // Plain HTTP to the HTTPS port gets no page.
    const HttpAnswer plain = HttpClient(started.port, false).get(QStringLiteral("/login"));
    QVERIFY(plain.status != 200);

    // A key file that is no key refuses the start with its reason.
    QFile bad(dir.filePath(QStringLiteral("bad.key")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a key\n");
    bad.close();
    s.key = bad.fileName();
    const WebServer::StartResult refused = m_rig->start(s);
    QVERIFY(!refused.ok);
    QVERIFY2(refused.error.contains(QStringLiteral("私钥")), qPrintable(refused.error));
}

void TestWebServer::plainHttpOnOtherAddressIsRefused()
{
    // Binding every address with neither certificate nor plain override: the start is refused,
    // nothing listens, and the reason names AllowPlainHttp.
    WebSettings s = WebRig::loopback();
    s.bind = QStringLiteral("0.0.0.0");
    const WebServer::StartResult refused = m_rig->start(s);
    QVERIFY(!refused.ok);
    QVERIFY(!m_rig->server().isListening());
    QVERIFY2(refused.error.contains(QLatin1String("AllowPlainHttp")), qPrintable(refused.error));
}

QTEST_GUILESS_MAIN(TestWebServer)
#include "tst_web_server.moc"
