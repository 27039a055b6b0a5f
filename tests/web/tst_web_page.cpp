// The page "网页访问": the [Web] settings checked, saved and applied (the web view started
// again), refused without right 94; API keys made for an operator, shown once, stored as
// a hash only, deleted; every change in the operation log.
#include "WebRig.h"

#include "ScriptedPrompter.h"

#include "core/Database.h"
#include "core/KelvanSettings.h"
#include "operators/OperatorTable.h"
#include "operators/Operators.h"
#include "web/WebAccessPage.h"
#include "web/WebAuth.h"
#include "web/WebService.h"
#include "web/WebSetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTest>

// Each test gets a fresh rig, prompter, settings, service and page from init(), and cleanup()
// tears them down.
class TestWebPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void formIsCheckedBeforeSaving_data();
    void formIsCheckedBeforeSaving();
    void saveWritesSettingsAndRestartsTheWebView();
    void keyIsShownOnceAndStoredHashed();
    void withoutRight94NothingChanges();

private:
    // The ini lives in the rig's home folder, so each test starts with its own settings file.
    QString iniPath() const { return m_rig->paths().home() + QStringLiteral("/Kelvan.ini"); }
    QStringList log94() const;
    void setEdit(const char *name, const QString &text);
    void click(const char *name);

    std::unique_ptr<WebRig> m_rig;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<KelvanSettings> m_settings;
    std::unique_ptr<WebService> m_service;
    std::unique_ptr<WebAccessPage> m_page;
    // Counts calls of the restart callback handed to the page, so tests can tell whether a save
    // was applied.
    int m_restarts = 0;
};

void TestWebPage::init()
{
    m_rig = std::make_unique<WebRig>();
    QVERIFY(m_rig->open());
    m_prompter = std::make_unique<ScriptedPrompter>();
    // Tests read the messages the page showed back from m_prompter's texts().
    m_settings = std::make_unique<KelvanSettings>(iniPath());
    m_service = std::make_unique<WebService>();
    m_restarts = 0;
    // What AppCore::restartWeb does, on a free port in place of the saved one.
    auto restart = [this] {
        // Counted before starting, so an attempt that fails still shows up in m_restarts.
        ++m_restarts;
        WebServer::Config config;
        config.settings = WebSettings::read(*m_settings, 0);
        config.billPath = m_rig->paths().billDb();
        config.switchPath = m_rig->paths().switchDb();
        // Settings are read again on each call, so the values just saved are the ones started; the
        // page gets start's ok.
        return m_service->start(config).ok;
    };
    m_page = std::make_unique<WebAccessPage>(*m_settings, *m_service, restart);
    m_page->show();
}

void TestWebPage::cleanup()
{
    // The page was built on the settings and service, so it is destroyed first and the rig, with
    // its databases, last.
    m_page.reset();
    m_service.reset();
    m_settings.reset();
    m_prompter.reset();
    m_rig.reset();
}

QStringList TestWebPage::log94() const
{
    QSqlQuery q(Db::switchDb());
    QStringList out;
    // Same as WebRig::webLog() but without the zt column, so the expected rows name only op and
    // bezh.
    if (!q.exec(QStringLiteral("SELECT op, bezh FROM Log WHERE lb = 94 ORDER BY Id")))
        return {QStringLiteral("<error>")};
    while (q.next())
        out.append(q.value(0).toString() + QLatin1Char('|') + q.value(1).toString());
    return out;
}

void TestWebPage::setEdit(const char *name, const QString &text)
{
    auto *edit = m_page->findChild<QLineEdit *>(QLatin1String(name));
    QVERIFY2(edit, name);
    edit->setText(text);
}

void TestWebPage::click(const char *name)
{
    auto *button = m_page->findChild<QPushButton *>(QLatin1String(name));
    QVERIFY2(button, name);
    button->click();
}

void TestWebPage::formIsCheckedBeforeSaving_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("bind");
    QTest::addColumn<bool>("plain");
    // An empty message means the form must be saved.
    QTest::addColumn<QString>("message"); // a part of the refusal; empty: saved

    QTest::newRow("port not a number") << "80a" << "127.0.0.1" << false << "端口应为";
    QTest::newRow("port out of range") << "70000" << "127.0.0.1" << false << "端口应为";
    QTest::newRow("every address, plain") << "8080" << "0.0.0.0" << false << "AllowPlainHttp";
    QTest::newRow("bind not an address") << "8080" << "kelvan.example" << true << "kelvan.example";
    QTest::newRow("every address, plain allowed") << "8080" << "0.0.0.0" << true << "";
    // An empty port is accepted and reads back as -1.
    QTest::newRow("off") << "" << "127.0.0.1" << false << "";
}

void TestWebPage::formIsCheckedBeforeSaving()
{
    QFETCH(QString, port);
    QFETCH(QString, bind);
    QFETCH(bool, plain);
    QFETCH(QString, message);
    // What was there before stays when a form is refused.
    QVERIFY(m_settings->save(QStringLiteral("Web"), {{QStringLiteral("Port"), 9123}}));
    m_page->refresh();
    setEdit("EditWebPort", port);
    setEdit("EditWebBind", bind);
    m_page->findChild<QCheckBox *>(QStringLiteral("CheckPlainHttp"))->setChecked(plain);
    // The page's fields are filled, but the check calls WebSetup::save directly with the same
    // values, so the outcome does not rest on the save button.
    WebSetup::Form f;
    f.port = port;
    f.bind = bind;
    f.allowPlainHttp = plain;
    const QString refusal = WebSetup::save(*m_settings, f);
    // A refusal must come exactly when a message is expected.
    QCOMPARE(refusal.isEmpty(), message.isEmpty());
    if (!message.isEmpty()) {
        QVERIFY2(refusal.contains(message), qPrintable(refusal));
        QCOMPARE(WebSettings::read(*m_settings).port, 9123);
        QCOMPARE(m_settings->text(QStringLiteral("Web"), QStringLiteral("Bind"), QStringLiteral("<none>")),
                 QStringLiteral("<none>"));
    } else {
        const WebSettings saved = WebSettings::read(*m_settings);
        QCOMPARE(saved.port, port.isEmpty() ? -1 : port.toInt());
        // Bind and the plain flag are compared only when enabled() holds, which the "off" row,
        // read back as port -1, skips.
        if (saved.enabled()) {
            QCOMPARE(saved.bind, bind);
            QCOMPARE(saved.allowPlainHttp, plain);
        }
    }
}

void TestWebPage::saveWritesSettingsAndRestartsTheWebView()
{
    setEdit("EditWebPort", QStringLiteral("8097"));
    setEdit("EditWebBind", QStringLiteral("127.0.0.1"));
    click("BtnWebSave");
    // No message shown means the form was accepted.
    QCOMPARE(m_prompter->texts(), QStringList());
    QCOMPARE(m_settings->text(QStringLiteral("Web"), QStringLiteral("Port")), QStringLiteral("8097"));
    QCOMPARE(m_settings->text(QStringLiteral("Web"), QStringLiteral("Bind")), QStringLiteral("127.0.0.1"));
    QCOMPARE(m_restarts, 1);
    QVERIFY(m_service->running());
    // The state label shows its prefix followed by the service's own URL.
    QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("LabelWebState"))->text(),
             QStringLiteral("运行中：") + m_service->url());
    // The web view answers where the page says.
    QCOMPARE(HttpClient(m_service->port()).get(QStringLiteral("/login")).status, 200);
    // One save writes one log row naming the operator, the address and the port.
    QCOMPARE(log94(), QStringList{QStringLiteral("超级用户|修改网页访问设置：127.0.0.1 端口 8097")});

    // A refused form is shown, neither saved nor applied.
    setEdit("EditWebBind", QStringLiteral("0.0.0.0"));
    click("BtnWebSave");
    QCOMPARE(m_prompter->texts().size(), 1);
    QVERIFY(m_prompter->texts().first().contains(QLatin1String("AllowPlainHttp")));
    QCOMPARE(m_settings->text(QStringLiteral("Web"), QStringLiteral("Bind")), QStringLiteral("127.0.0.1"));
    // The refused save neither overwrote Bind nor restarted the service.
    QCOMPARE(m_restarts, 1);
}

void TestWebPage::keyIsShownOnceAndStoredHashed()
{
    // Slot 3 gets no password and only right 46, and still has to be offered as the key's owner.
    QVERIFY(WebRig::addOperator(3, QStringLiteral("物业接口"), QString(), {46}));
    m_page->refresh();
    auto *who = m_page->findChild<QComboBox *>(QStringLiteral("ComboKeyOperator"));
    // The combo's item data holds the operator slot.
    const int index = who->findData(3);
    QVERIFY(index >= 0);
    QCOMPARE(who->itemText(index), QStringLiteral("物业接口"));
    who->setCurrentIndex(index);
    click("BtnKeyMake");
    auto *shown = m_page->findChild<QLineEdit *>(QStringLiteral("EditNewKey"));
    const QString key = shown->text();
    QVERIFY2(WebKeys::wellFormed(key), qPrintable(key));
    // The shown key maps back to slot 3.
    QCOMPARE(WebKeys::slotOf(Db::switchDb(), key), 3);

    // Switch.db holds no form of the key that works as one.
    QSqlQuery q(Db::switchDb());
    QVERIFY(q.exec(QStringLiteral("SELECT * FROM WebKey")));
    QVERIFY(q.next());
    for (int i = 0; i < q.record().count(); ++i)
        QVERIFY2(!q.value(i).toString().contains(key.mid(4, 20)), qPrintable(q.value(i).toString()));
    auto *grid = m_page->findChild<QTableWidget *>(QStringLiteral("GridKeys"));
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("物业接口"));
    // The grid shows a short prefix of the key; its last character is chopped before the
    // comparison, and the whole cell stays under 16 characters.
    QVERIFY(key.startsWith(grid->item(0, 1)->text().chopped(1)));
    QVERIFY(grid->item(0, 1)->text().size() < 16);

    // Shown once: the page shown again no longer holds it.
    m_page->hide();
    m_page->show();
    QCOMPARE(shown->text(), QString());
    for (QLineEdit *edit : m_page->findChildren<QLineEdit *>())
        QVERIFY(!edit->text().contains(key));

    // Deleted after the question: the key opens nothing.
    grid->setCurrentCell(0, 0);
    // The scripted yes accepts the delete question that the button asks.
    m_prompter->answer(true);
    click("BtnKeyDelete");
    QCOMPARE(grid->rowCount(), 0);
    // After deletion the key maps to no slot (-1).
    QCOMPARE(WebKeys::slotOf(Db::switchDb(), key), -1);
    const QStringList log = log94();
    // One row for making the key and one for deleting it, oldest first.
    QCOMPARE(log.size(), 2);
    QVERIFY2(log.at(0).startsWith(QStringLiteral("超级用户|生成网页API密钥")), qPrintable(log.at(0)));
    QVERIFY2(log.at(1).startsWith(QStringLiteral("超级用户|删除网页API密钥")), qPrintable(log.at(1)));
}

void TestWebPage::withoutRight94NothingChanges()
{
    // Rights 9 and 46 are granted, but not 94.
    QVERIFY(WebRig::addOperator(3, QStringLiteral("前台"), QStringLiteral("x"), {9, 46}));
    // Makes slot 3 the current operator, so the page's right checks apply to it.
    OperatorSession::instance().setCurrent(3);
    QVERIFY(!HasRight(94));
    m_page->refresh();
    setEdit("EditWebPort", QStringLiteral("8098"));
    click("BtnWebSave");
    click("BtnKeyMake");
    // Both buttons refuse with the same message, once each.
    QCOMPARE(m_prompter->texts(),
             (QStringList{QStringLiteral("没有本功能的操作权限"), QStringLiteral("没有本功能的操作权限")}));
    // Nothing was written to the ini: no Web section exists.
    QVERIFY(!m_settings->hasSection(QStringLiteral("Web")));
    QCOMPARE(m_restarts, 0);
    QVERIFY(WebKeys::list(Db::switchDb()).isEmpty());
    QCOMPARE(m_page->findChild<QLineEdit *>(QStringLiteral("EditNewKey"))->text(), QString());
    QVERIFY(log94().isEmpty());
}

QTEST_MAIN(TestWebPage)
#include "tst_web_page.moc"
