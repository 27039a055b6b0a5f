// The web view's parts that need no server: settings and the start refusal, sessions and
// their idle end, the login throttle, escaping and the request's values.
#include "core/KelvanSettings.h"
#include "web/WebHtml.h"
#include "web/WebRequest.h"
#include "web/WebSessions.h"
#include "web/WebSettings.h"

#include <QTemporaryDir>
#include <QTest>

// Drives each web piece directly, with no socket and no server. Times and inputs are passed in by
// the test, so idle ends and pauses are checked without waiting.
class TestWebParts : public QObject
{
    Q_OBJECT
private slots:
    void refusal_data();
    void refusal();
    void settingsReadAndOverride();
    void sessionsEndWhenIdle();
    void throttlePausesOneNameFromOneAddress();
    void escapeReplacesEveryMarkupCharacter();
    void requestValues();
};

// Each row gives a bind address, the certificate and key paths, the AllowPlainHttp choice and
// whether refusal() must give a reason. Loopback binds and localhost pass without TLS. A
// non-loopback bind needs both files or the plain override. A certificate without its key, or a
// key without its certificate, is refused even on loopback or with plain allowed. A name other
// than localhost is refused.
void TestWebParts::refusal_data()
{
    QTest::addColumn<QString>("bind");
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("allowPlain");
    QTest::addColumn<bool>("refused");

    QTest::newRow("loopback, plain") << "127.0.0.1" << "" << "" << false << false;
    QTest::newRow("other loopback address") << "127.0.0.2" << "" << "" << false << false;
    QTest::newRow("IPv6 loopback") << "::1" << "" << "" << false << false;
    QTest::newRow("localhost") << "localhost" << "" << "" << false << false;
    QTest::newRow("every address, plain") << "0.0.0.0" << "" << "" << false << true;
    QTest::newRow("every IPv6 address, plain") << "::" << "" << "" << false << true;
    QTest::newRow("LAN address, plain") << "192.0.2.10" << "" << "" << false << true;
    QTest::newRow("LAN address, plain allowed") << "192.0.2.10" << "" << "" << true << false;
    QTest::newRow("every address, certificate") << "0.0.0.0" << "/c.pem" << "/k.pem" << false << false;
    QTest::newRow("certificate without key") << "127.0.0.1" << "/c.pem" << "" << false << true;
    QTest::newRow("key without certificate") << "0.0.0.0" << "" << "/k.pem" << true << true;
    QTest::newRow("not an address") << "kelvan.example" << "" << "" << true << true;
}

// Whether the start was refused is judged only by refusal() returning a non-empty reason; the port
// is fixed so only the row's values decide.
void TestWebParts::refusal()
{
    QFETCH(QString, bind);
    QFETCH(QString, certificate);
    QFETCH(QString, key);
    QFETCH(bool, allowPlain);
    QFETCH(bool, refused);
    WebSettings s;
    s.port = 8080;
    s.bind = bind;
    s.certificate = certificate;
    s.key = key;
    s.allowPlainHttp = allowPlain;
    const QString why = s.refusal();
    QCOMPARE(!why.isEmpty(), refused);
    // Only for a plain non-loopback bind with a parsable address and no files does the reason have
    // to name both ways out, the AllowPlainHttp and Certificate settings. Rows refused for half a
    // pair or an unparsable name skip this check.
    if (refused && !allowPlain && certificate.isEmpty() && key.isEmpty() && !s.address().isNull())
        QVERIFY2(why.contains(QLatin1String("AllowPlainHttp")) && why.contains(QLatin1String("Certificate")), qPrintable(why));
}

void TestWebParts::settingsReadAndOverride()
{
    // A fresh INI in a temporary folder, so no Web section exists before the first read.
    QTemporaryDir dir;
    KelvanSettings settings(dir.filePath(QStringLiteral("Kelvan.ini")));
    // No section: off, loopback.
    WebSettings w = WebSettings::read(settings);
    QVERIFY(!w.enabled());
    QCOMPARE(w.bind, QStringLiteral("127.0.0.1"));
    // The command line turns it on for one run.
    QCOMPARE(WebSettings::read(settings, 0).port, 0);
    QVERIFY(WebSettings::read(settings, 0).enabled());

    WebSettings s;
    s.port = 8443;
    s.bind = QStringLiteral("0.0.0.0");
    s.certificate = QStringLiteral("/etc/kelvan/web.pem");
    s.key = QStringLiteral("/etc/kelvan/web.key");
    // Saving and reading back must give every field unchanged. allowPlainHttp was left unset and
    // reads back false, and https() is true once both certificate and key are set.
    QVERIFY(s.save(settings));
    w = WebSettings::read(settings);
    QCOMPARE(w.port, 8443);
    QCOMPARE(w.bind, s.bind);
    QCOMPARE(w.certificate, s.certificate);
    QCOMPARE(w.key, s.key);
    QVERIFY(!w.allowPlainHttp);
    QVERIFY(w.https());
    // A port given as an argument wins over the saved 8443.
    QCOMPARE(WebSettings::read(settings, 9000).port, 9000);

    // A port out of range is no port.
    QVERIFY(settings.save(QStringLiteral("Web"), {{QStringLiteral("Port"), QStringLiteral("70000")}}));
    QVERIFY(!WebSettings::read(settings).enabled());
}

void TestWebParts::sessionsEndWhenIdle()
{
    // Times are plain milliseconds passed to each call, so expiry is checked against chosen
    // instants.
    WebSessions sessions;
    const qint64 t0 = 1000;
    const QByteArray a = sessions.open(3, QStringLiteral("前台"), t0);
    const QByteArray b = sessions.open(1, QStringLiteral("管理员"), t0);
    // Ids are 64 bytes long, and two sessions opened at the same instant still get different ids.
    QCOMPARE(a.size(), 64);
    QVERIFY(a != b);
    // Use restarts the idle time.
    QVERIFY(sessions.use(a, t0 + WebSessions::IdleLimitMs - 1));
    QCOMPARE(sessions.use(a, t0 + 2 * WebSessions::IdleLimitMs - 2)->slot, 3);
    // b was idle beyond the limit.
    QVERIFY(!sessions.use(b, t0 + WebSessions::IdleLimitMs + 1));
    // A cookie that is not one of ours, or one cut short, names nothing.
    QVERIFY(!sessions.use(QByteArray(64, 'a'), t0));
    QVERIFY(!sessions.use(a.left(63), t0));
    // After close() the id is refused even though the idle limit has not yet passed.
    sessions.close(a);
    QVERIFY(!sessions.use(a, t0 + WebSessions::IdleLimitMs));
}

void TestWebParts::throttlePausesOneNameFromOneAddress()
{
    LoginThrottle t;
    const QString name = QStringLiteral("管理员");
    const QString addr = QStringLiteral("192.0.2.7");
    qint64 now = 5000;
    // Every failure below MaxFailures returns false and leaves pausedFor at 0.
    for (int i = 1; i < LoginThrottle::MaxFailures; ++i) {
        QVERIFY(!t.fail(name, addr, now));
        QCOMPARE(t.pausedFor(name, addr, now), 0);
    }
    QVERIFY(t.fail(name, addr, now)); // the fifth
    // The failure that reaches MaxFailures returns true, and at that same instant the whole
    // PauseMs remains.
    QCOMPARE(t.pausedFor(name, addr, now), LoginThrottle::PauseMs);
    // Only that name from that address.
    QCOMPARE(t.pausedFor(QStringLiteral("超级用户"), addr, now), 0);
    // The pause is keyed on the pair: the same name from another address, or another name from the
    // same address, is not paused.
    QCOMPARE(t.pausedFor(name, QStringLiteral("192.0.2.8"), now), 0);
    // Exactly PauseMs later, pausedFor is back to 0, so the pause ends at its boundary.
    now += LoginThrottle::PauseMs;
    QCOMPARE(t.pausedFor(name, addr, now), 0);
    // After the pause the count starts afresh: one failure does not pause again.
    QVERIFY(!t.fail(name, addr, now));
    QCOMPARE(t.pausedFor(name, addr, now), 0);
    // succeed() clears the count. Without it, the one failure just made plus MaxFailures-1 more
    // would reach MaxFailures, and the loop's last fail() would return true.
    t.succeed(name, addr);
    for (int i = 1; i < LoginThrottle::MaxFailures; ++i)
        QVERIFY(!t.fail(name, addr, now));
}

void TestWebParts::escapeReplacesEveryMarkupCharacter()
{
    // All five markup characters are replaced: < > " & become named entities and the apostrophe
    // becomes &#39;.
    QCOMPARE(WebHtml::esc(QStringLiteral("<script>alert(\"x\")</script> & 'q'")),
             QStringLiteral("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;q&#39;"));
    // Text without markup characters, non-Latin letters included, comes back unchanged.
    QCOMPARE(WebHtml::esc(QStringLiteral("主叫 8001")), QStringLiteral("主叫 8001"));
}

void TestWebParts::requestValues()
{
    WebRequest r;
    // Header names are stored lowercase. cookie() picks a value by name out of the
    // semicolon-separated pairs and gives an empty array for a name that is absent.
    r.headers = {{"cookie", "a=1; kelvan_session=abc; b=2"},
                 {"authorization", "Bearer kvk_token"},
                 {"host", "127.0.0.1:8080"},
                 {"origin", "http://127.0.0.1:8080"}};
    QCOMPARE(r.cookie("kelvan_session"), QByteArray("abc"));
    QCOMPARE(r.cookie("missing"), QByteArray());
    QCOMPARE(r.bearer(), QStringLiteral("kvk_token"));
    // sameOrigin() holds while Origin is http plus the Host value. Replacing the origin entry,
    // index 3, with another host makes it fail.
    QVERIFY(r.sameOrigin());
    r.headers[3].second = "http://evil.example";
    QVERIFY(!r.sameOrigin());
    // Form encoding: %-escapes decode as UTF-8 to the operator name, '+' becomes a space and %2B a
    // literal plus, so the password reads "a b+c".
    r.body = "name=%E7%AE%A1%E7%90%86%E5%91%98&password=a+b%2Bc";
    QCOMPARE(r.form().queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded), QStringLiteral("管理员"));
    QCOMPARE(r.form().queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded), QStringLiteral("a b+c"));

    // dateTime() accepts a date with hours and minutes, or a bare date read as midnight. Any text
    // after the date gives an invalid value rather than a trimmed one.
    QCOMPARE(WebParams::dateTime(QStringLiteral("2024-03-05T08:30")), QDateTime(QDate(2024, 3, 5), QTime(8, 30)));
    QCOMPARE(WebParams::dateTime(QStringLiteral("2024-03-05")), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    QVERIFY(!WebParams::dateTime(QStringLiteral("2024-03-05'; DROP TABLE Bill")).isValid());
    // count() accepts only plain non-negative decimal integers that fit. A sign, an exponent or a
    // 17-digit value gives an empty optional.
    QCOMPARE(WebParams::count(QStringLiteral("2500")).value_or(-1), 2500);
    QVERIFY(!WebParams::count(QStringLiteral("-1")));
    QVERIFY(!WebParams::count(QStringLiteral("1e3")));
    QVERIFY(!WebParams::count(QStringLiteral("99999999999999999")));
}

QTEST_GUILESS_MAIN(TestWebParts)
#include "tst_web_parts.moc"
