// The settings window "通信设置": its controls by name, filled from ComInit.ini, the
// enabling rules, and saving through it.

#include "ScriptedPrompter.h"
#include "TestHome.h"
#include "operators/Operators.h"
#include "link/LinkSettings.h"
#include "link/TfrmUcomConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Opens with Truncate so each call replaces the whole file. A failed open makes QVERIFY return
// from this helper only: the calling test is marked failed but keeps running.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare equal.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Searches all descendants, not only direct children, for an object of type T with exactly this
// object name. Returns nullptr when there is no match or the match is of another type.
template<typename T>
T *child(const QWidget &w, const char *name)
{
    return w.findChild<T *>(QLatin1String(name));
}

// The radio button at position i of a radio group.
QRadioButton *radio(const QWidget &w, const char *group, int i)
{
    // Returns nullptr when the group is not found or i is past the last button. Positions follow
    // the order findChildren returns. checkedRadio and listsHoldTheirItems count in the same
    // order, so index 1 means the same button in all three.
    auto *box = child<QGroupBox>(w, group);
    if (!box)
        return nullptr;
    const QList<QRadioButton *> buttons = box->findChildren<QRadioButton *>();
    return i < buttons.size() ? buttons.at(i) : nullptr;
}

int checkedRadio(const QWidget &w, const char *group)
{
    // No null check on the group box, so the group must exist. Returns the position of the first
    // checked button, or -1 when none is checked.
    auto *box = child<QGroupBox>(w, group);
    const QList<QRadioButton *> buttons = box->findChildren<QRadioButton *>();
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons.at(i)->isChecked())
            return i;
    }
    return -1;
}

// Every entry text in index order. An empty combo box gives an empty list, which then fails any
// comparison with the expected items.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controlsByName_data();
    void controlsByName();
    void listsHoldTheirItems();
    void fillsFromTheFile();
    void connectionKindsExcludeEachOther();
    void relayModeEnablesItsGroups_data();
    void relayModeEnablesItsGroups();
    void saveTcpWithReconnection();
    void saveRefusedOrRejectedKeepsTheWindowOpen_data();
    void saveRefusedOrRejectedKeepsTheWindowOpen();
    void saveRelayPage();
    void exitSavesNothing();
};

// One row per control the window must expose: object name, the class it must inherit, and its
// expected title or caption. Controls without a text carry "".
void TestWindow::controlsByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text"); // title or caption where the control has one
    const QList<std::tuple<const char *, const char *, const char *>> controls = {
        {"CheckBoxRS232", "QCheckBox", "RS232串口连接"},
        {"CheckBoxTCP", "QCheckBox", "远程网络TCP/IP连接"},
        {"GroupBox_com", "QGroupBox", "主机联机串口模式设置"},
        {"CB_ComNum", "QComboBox", ""},
        {"CB_Baud", "QComboBox", ""},
        {"CB_Parity", "QComboBox", ""},
        {"CB_DataBits", "QComboBox", ""},
        {"CB_StopBits", "QComboBox", ""},
        {"GroupBox_TCP", "QGroupBox", "网络连接设置"},
        {"AddEdit", "QLineEdit", ""},
        {"PortExit", "QLineEdit", ""},
        {"Rz_Check", "QGroupBox", "参数开机校验方式"},
        {"CheckBox_Restart", "QCheckBox", "保存时同时重新联机"},
        {"Rad_trance", "QGroupBox", "转发方式"},
        {"Rad_Mode", "QGroupBox", "转发模式"},
        {"Grp_TranceCom", "QGroupBox", "串口转发设置"},
        {"CB_ComNum_Trance", "QComboBox", ""},
        {"CB_Baud_Trance", "QComboBox", ""},
        {"CB_Parity_Trance", "QComboBox", ""},
        {"CB_DataBits_trance", "QComboBox", ""},
        {"CB_StopBits_trance", "QComboBox", ""},
        {"Grp_TcpTranc", "QGroupBox", "网络转发设置"},
        {"AddEdit_trance", "QLineEdit", ""},
        {"PortExit_Trance", "QLineEdit", ""},
        {"bint_save", "QPushButton", "保存设置"},
        {"bint_exit", "QPushButton", "退出"},
    };
    // The row tag is the object name. Names and class names are ASCII, so they are read as
    // Latin-1, while the captions are Chinese and are read as UTF-8.
    for (const auto &[name, cls, text] : controls)
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls) << QString::fromUtf8(text);
}

void TestWindow::controlsByName()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, text);
    LinkSettings settings;
    // A default-constructed LinkSettings is enough to build the window; no settings file is read
    // here.
    TfrmUcomConfig window(settings);
    QCOMPARE(window.windowTitle(), QStringLiteral("通信设置"));
    QWidget *w = window.findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    // inherits() walks the meta-object chain, so a subclass of the expected class also passes.
    QVERIFY(w->inherits(className.toLatin1().constData()));
    // Only group boxes (title) and buttons (caption) are compared. QCheckBox and QPushButton both
    // cast to QAbstractButton. Combo boxes and line edits skip both checks, which is why their
    // rows carry "".
    if (auto *box = qobject_cast<QGroupBox *>(w))
        QCOMPARE(box->title(), text);
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        QCOMPARE(button->text(), text);
}

void TestWindow::listsHoldTheirItems()
{
    LinkSettings settings;
    TfrmUcomConfig window(settings);
    auto *pages = window.findChild<QTabWidget *>();
    QVERIFY(pages);
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->tabText(0), QStringLiteral("通信参数"));
    QCOMPARE(pages->tabText(1), QStringLiteral("转发设置"));

    // The expected port list, built as Com1 through Com16.
    QStringList ports;
    for (int n = 1; n <= 16; ++n)
        ports << QStringLiteral("Com%1").arg(n);
    const QStringList bauds = {"150", "300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
    const QStringList parities = {"pEven", "pMark", "pNone", "pOdd", "pSpace"};
    // The link page and the relay page share the same port, baud and parity lists. The suffix
    // builds the relay names, e.g. "CB_Baud" + "_Trance". The data-bits and stop-bits boxes use a
    // lowercase "_trance", so they get their own loops below.
    for (const char *suffix : {"", "_Trance"}) {
        QCOMPARE(items(child<QComboBox>(window, (QByteArray("CB_ComNum") + suffix).constData())), ports);
        QCOMPARE(items(child<QComboBox>(window, (QByteArray("CB_Baud") + suffix).constData())), bauds);
        QCOMPARE(items(child<QComboBox>(window, (QByteArray("CB_Parity") + suffix).constData())), parities);
    }
    for (const char *name : {"CB_DataBits", "CB_DataBits_trance"})
        QCOMPARE(items(child<QComboBox>(window, name)), (QStringList{"5", "6", "7", "8"}));
    for (const char *name : {"CB_StopBits", "CB_StopBits_trance"})
        QCOMPARE(items(child<QComboBox>(window, name)), (QStringList{"1", "2"}));
    // Both port fields cap input at 8 characters.
    QCOMPARE(child<QLineEdit>(window, "PortExit")->maxLength(), 8);
    QCOMPARE(child<QLineEdit>(window, "PortExit_Trance")->maxLength(), 8);

    // The hardware list is shown but cannot be changed.
    bool foundHardware = false;
    // The hardware-control box is identified only by holding the single item "无硬件控制", not by name.
    // Every such box must be disabled, and at least one must exist.
    for (QComboBox *box : window.findChildren<QComboBox *>()) {
        if (items(box) == QStringList{"无硬件控制"}) {
            foundHardware = true;
            QVERIFY(!box->isEnabled());
        }
    }
    QVERIFY(foundHardware);

    // The radio captions must appear in this order, which ties position 0, 1 and 2 to the values
    // the file stores.
    for (auto [group, texts] : {std::pair{"Rz_Check", QStringList{"从不校验", "启动时联机校验一次", "每次联机时自动校验"}},
                                std::pair{"Rad_trance", QStringList{"不转发", "串口转发", "网络转发"}},
                                std::pair{"Rad_Mode", QStringList{"转发原始话单", "转发已计算话单"}}}) {
        QStringList shown;
        for (QRadioButton *b : child<QGroupBox>(window, group)->findChildren<QRadioButton *>())
            shown << b->text();
        QCOMPARE(shown, texts);
    }
}

// The file stores list positions, not texts. Traced through the lists: ComNum=4 is Com5, Baud=10
// is the eleventh entry, 115200, Parity=3 is pOdd, DataBits=1 is "6" and StopBits=1 is "2". On the
// relay side, ComNum=6 is Com7, Baud=2 is 600 and DataBits=2 is "7". [ConnectMode] Mode=1 ticks
// TCP, [CHECK] Mode=2 checks the third Rz_Check button, and [TrancCom] TrancMode=1 checks the
// second Rad_Mode button.
void TestWindow::fillsFromTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ComInit.INI"));
    writeFile(path, "[parameter]\nComNum=4\nBaud=10\nParity=3\nDataBits=1\nStopBits=1\n[CHECK]\nMode=2\n"
                    "[ConnectMode]\nMode=1\n[TCP]\nIPADD=10.1.2.3\nPort=4001\n"
                    "[TrancMode]\nMode=1\n[TrancCom]\nTrancMode=1\nComNum=6\nBaud=2\nParity=0\nDataBits=2\n"
                    "StopBits=1\n[TrantTCP]\nIPADD=10.9.8.7\nPort=5001\n");
    // read() must run before the window is built, since the window takes its values from the
    // settings object and not from the file.
    LinkSettings settings(path);
    settings.read();
    TfrmUcomConfig window(settings);
    window.show();

    QVERIFY(!child<QCheckBox>(window, "CheckBoxRS232")->isChecked());
    QVERIFY(child<QCheckBox>(window, "CheckBoxTCP")->isChecked());
    QCOMPARE(child<QComboBox>(window, "CB_ComNum")->currentText(), QStringLiteral("Com5"));
    QCOMPARE(child<QComboBox>(window, "CB_Baud")->currentText(), QStringLiteral("115200"));
    QCOMPARE(child<QComboBox>(window, "CB_Parity")->currentText(), QStringLiteral("pOdd"));
    QCOMPARE(child<QComboBox>(window, "CB_DataBits")->currentText(), QStringLiteral("6"));
    QCOMPARE(child<QComboBox>(window, "CB_StopBits")->currentText(), QStringLiteral("2"));
    QCOMPARE(child<QLineEdit>(window, "AddEdit")->text(), QStringLiteral("10.1.2.3"));
    QCOMPARE(child<QLineEdit>(window, "PortExit")->text(), QStringLiteral("4001"));
    QCOMPARE(checkedRadio(window, "Rz_Check"), 2);
    QVERIFY(!child<QGroupBox>(window, "GroupBox_com")->isEnabled());
    QVERIFY(child<QGroupBox>(window, "GroupBox_TCP")->isEnabled());

    QCOMPARE(checkedRadio(window, "Rad_trance"), 1);
    QCOMPARE(checkedRadio(window, "Rad_Mode"), 1);
    QCOMPARE(child<QComboBox>(window, "CB_ComNum_Trance")->currentText(), QStringLiteral("Com7"));
    QCOMPARE(child<QComboBox>(window, "CB_Baud_Trance")->currentText(), QStringLiteral("600"));
    QCOMPARE(child<QComboBox>(window, "CB_Parity_Trance")->currentText(), QStringLiteral("pEven"));
    QCOMPARE(child<QComboBox>(window, "CB_DataBits_trance")->currentText(), QStringLiteral("7"));
    QCOMPARE(child<QComboBox>(window, "CB_StopBits_trance")->currentText(), QStringLiteral("2"));
    QCOMPARE(child<QLineEdit>(window, "AddEdit_trance")->text(), QStringLiteral("10.9.8.7"));
    QCOMPARE(child<QLineEdit>(window, "PortExit_Trance")->text(), QStringLiteral("5001"));

    // Shown again: page 0, and what the operator changed without saving is gone.
    auto *pages = window.findChild<QTabWidget *>();
    // Leaves page 1 current and an unsaved edit behind, so the second show() can prove it resets
    // both the tab and the field from the settings.
    pages->setCurrentIndex(1);
    child<QLineEdit>(window, "AddEdit")->setText(QStringLiteral("typed"));
    window.hide();
    window.show();
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(child<QLineEdit>(window, "AddEdit")->text(), QStringLiteral("10.1.2.3"));
}

void TestWindow::connectionKindsExcludeEachOther()
{
    // With serial chosen, only GroupBox_com is enabled; the TCP group follows the other box.
    LinkSettings settings; // serial by default
    TfrmUcomConfig window(settings);
    window.show();
    auto *rs232 = child<QCheckBox>(window, "CheckBoxRS232");
    auto *tcp = child<QCheckBox>(window, "CheckBoxTCP");
    auto *com = child<QGroupBox>(window, "GroupBox_com");
    auto *net = child<QGroupBox>(window, "GroupBox_TCP");
    QVERIFY(rs232->isChecked() && !tcp->isChecked());
    QVERIFY(com->isEnabled() && !net->isEnabled());

    // click() toggles the box and emits clicked as a user click does, so the window's own handlers
    // run.
    tcp->click(); // ticking TCP unticks RS232
    QVERIFY(!rs232->isChecked() && tcp->isChecked());
    QVERIFY(!com->isEnabled() && net->isEnabled());

    rs232->click(); // and back
    QVERIFY(rs232->isChecked() && !tcp->isChecked());
    QVERIFY(com->isEnabled() && !net->isEnabled());

    rs232->click(); // unticking one ticks the other: one kind is always chosen
    QVERIFY(!rs232->isChecked() && tcp->isChecked());
    QVERIFY(!com->isEnabled() && net->isEnabled());
}

// For each relay mode: whether the serial-relay group, the Rad_Mode content group and the
// network-relay group are enabled. Only "不转发" disables Rad_Mode.
void TestWindow::relayModeEnablesItsGroups_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("serialGroup");
    QTest::addColumn<bool>("content");
    QTest::addColumn<bool>("tcpGroup");
    QTest::newRow("不转发") << 0 << false << false << false;
    QTest::newRow("串口转发") << 1 << true << true << false;
    QTest::newRow("网络转发") << 2 << false << true << true;
}

void TestWindow::relayModeEnablesItsGroups()
{
    QFETCH(int, mode);
    QFETCH(bool, serialGroup);
    QFETCH(bool, content);
    QFETCH(bool, tcpGroup);
    // Starting from every stored mode covers each transition into the row's mode, including a
    // click on the button already checked, which stays checked.
    for (const int start : {0, 1, 2}) {
        LinkSettings settings;
        // The mode is set on the settings before the window is built, so the window starts with
        // that button checked.
        settings.relay().mode = start;
        TfrmUcomConfig window(settings);
        window.show();
        radio(window, "Rad_trance", mode)->click();
        QCOMPARE(checkedRadio(window, "Rad_trance"), mode);
        QCOMPARE(child<QGroupBox>(window, "Grp_TranceCom")->isEnabled(), serialGroup);
        QCOMPARE(child<QGroupBox>(window, "Rad_Mode")->isEnabled(), content);
        QCOMPARE(child<QGroupBox>(window, "Grp_TcpTranc")->isEnabled(), tcpGroup);
    }
}

void TestWindow::saveTcpWithReconnection()
{
    // TestHome supplies a working directory with its stores and a ComInit file. The current
    // operator must be set before saving because saving checks rights.
    TestHome home;
    QVERIFY(home.openStores());
    OperatorSession::instance().setCurrent(0);
    // The prompter records each message the window shows, and the test compares those records
    // afterwards.
    ScriptedPrompter prompter;
    LinkSettings settings(home.paths().comInit());
    settings.read();
    TfrmUcomConfig window(settings);
    // The spies count what saving emits. Page 0 with CheckBox_Restart ticked must emit
    // reconnectRequested exactly once and relayReopenRequested never.
    QSignalSpy reconnect(&window, &TfrmUcomConfig::reconnectRequested);
    QSignalSpy relay(&window, &TfrmUcomConfig::relayReopenRequested);
    window.show();

    child<QCheckBox>(window, "CheckBoxTCP")->click();
    child<QLineEdit>(window, "AddEdit")->setText(QStringLiteral("10.0.0.8"));
    child<QLineEdit>(window, "PortExit")->setText(QStringLiteral("4001"));
    // Rz_Check position 1 is stored as checkMode 1.
    radio(window, "Rz_Check", 1)->click();
    child<QCheckBox>(window, "CheckBox_Restart")->setChecked(true);
    // A real mouse click on the save button, unlike the click() calls in the other tests.
    QTest::mouseClick(child<QPushButton>(window, "bint_save"), Qt::LeftButton);

    QCOMPARE(prompter.texts(), QStringList{"保存完毕！"});
    QCOMPARE(prompter.shown().at(0).caption, QStringLiteral("Kelvan"));
    QCOMPARE(reconnect.count(), 1);
    QCOMPARE(relay.count(), 0);
    // A successful save both hides the window and leaves it Accepted. The settings object and the
    // file on disk are then checked separately.
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QCOMPARE(settings.link().mode, 1);
    QCOMPARE(settings.link().checkMode, 1);
    const QByteArray file = readFile(home.paths().comInit());
    QVERIFY(file.contains("[ConnectMode]\nMode=1\n"));
    QVERIFY(file.contains("IPADD=10.0.0.8\nPort=4001\n"));
    // The operator session is a process-wide singleton. Resetting it to -1 keeps this test's login
    // from leaking into the next one.
    OperatorSession::instance().setCurrent(-1);
    home.closeStores();
}

void TestWindow::saveRefusedOrRejectedKeepsTheWindowOpen_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");
    // Slot 2 lacks right 91 and is refused with the rights message. 70000 is above the highest TCP
    // port, 65535. "10 01" has a space inside the digits. Compare the " 9100 " of saveRelayPage,
    // which is accepted after trimming.
    QTest::newRow("operator without right 91") << 2 << "4001" << "没有本功能的操作权限";
    QTest::newRow("port out of range") << 0 << "70000" << LinkSettingsTexts::badPort();
    QTest::newRow("port not a number") << 0 << "10 01" << LinkSettingsTexts::badPort();
}

void TestWindow::saveRefusedOrRejectedKeepsTheWindowOpen()
{
    QFETCH(int, slot);
    QFETCH(QString, port);
    QFETCH(QString, message);
    TestHome home;
    QVERIFY(home.openStores());
    OperatorSession::instance().setCurrent(slot);
    ScriptedPrompter prompter;
    LinkSettings settings(home.paths().comInit());
    settings.read();
    // A byte-for-byte snapshot, so the final check proves a refused save wrote nothing to the
    // file.
    const QByteArray before = readFile(home.paths().comInit());
    TfrmUcomConfig window(settings);
    QSignalSpy reconnect(&window, &TfrmUcomConfig::reconnectRequested);
    window.show();

    child<QCheckBox>(window, "CheckBoxTCP")->click();
    child<QLineEdit>(window, "PortExit")->setText(port);
    child<QCheckBox>(window, "CheckBox_Restart")->setChecked(true);
    child<QPushButton>(window, "bint_save")->click();

    // Exactly one message: the refusal or the port complaint, and no "saved" notice after it.
    QCOMPARE(prompter.texts(), QStringList{message});
    QVERIFY(window.isVisible());
    QCOMPARE(reconnect.count(), 0);
    // Ticking TCP in the window does not reach the settings object: the stored mode stays 0 when
    // the save fails.
    QCOMPARE(settings.link().mode, 0);
    QCOMPARE(readFile(home.paths().comInit()), before);
    OperatorSession::instance().setCurrent(-1);
    home.closeStores();
}

void TestWindow::saveRelayPage()
{
    TestHome home;
    QVERIFY(home.openStores());
    // Slot 1 is allowed to save here.
    OperatorSession::instance().setCurrent(1);
    ScriptedPrompter prompter;
    LinkSettings settings(home.paths().comInit());
    settings.read();
    TfrmUcomConfig window(settings);
    QSignalSpy reconnect(&window, &TfrmUcomConfig::reconnectRequested);
    QSignalSpy relay(&window, &TfrmUcomConfig::relayReopenRequested);
    window.show();

    // Page 1 is current, so saving stores only the relay page.
    window.findChild<QTabWidget *>()->setCurrentIndex(1);
    radio(window, "Rad_trance", 2)->click();
    radio(window, "Rad_Mode", 1)->click();
    child<QLineEdit>(window, "AddEdit_trance")->setText(QStringLiteral("relay-pc"));
    // Surrounding spaces are trimmed: the file gets Port=9100.
    child<QLineEdit>(window, "PortExit_Trance")->setText(QStringLiteral(" 9100 "));
    child<QCheckBox>(window, "CheckBox_Restart")->setChecked(true); // belongs to page 0
    // Although CheckBox_Restart is ticked, saving the relay page emits only relayReopenRequested
    // and no reconnect.
    child<QPushButton>(window, "bint_save")->click();

    QCOMPARE(prompter.texts(), QStringList{"保存完毕！"});
    QCOMPARE(relay.count(), 1);
    QCOMPARE(reconnect.count(), 0);
    QVERIFY(!window.isVisible());
    QCOMPARE(settings.relay().mode, 2);
    // Rad_Mode position 1 lands in relay().autoCheck and in the file's [TrancCom] TrancMode=1.
    // That line is written even though the relay now goes over the network.
    QCOMPARE(settings.relay().autoCheck, 1);
    const QByteArray file = readFile(home.paths().comInit());
    QVERIFY(file.contains("[TrancMode]\nMode=2\n"));
    QVERIFY(file.contains("[TrantTCP]\nIPADD=relay-pc\nPort=9100\n"));
    QVERIFY(file.contains("[TrancCom]\nTrancMode=1\n"));
    QVERIFY(file.contains("[ConnectMode]\nMode=0\n")); // the link page was not saved
    OperatorSession::instance().setCurrent(-1);
    home.closeStores();
}

// Exit discards the change to CB_Baud. The window is Rejected, no message is shown, the stored
// baud stays 6 and the file is unchanged.
void TestWindow::exitSavesNothing()
{
    TestHome home;
    QVERIFY(home.openStores());
    OperatorSession::instance().setCurrent(0);
    ScriptedPrompter prompter;
    LinkSettings settings(home.paths().comInit());
    settings.read();
    const QByteArray before = readFile(home.paths().comInit());
    TfrmUcomConfig window(settings);
    window.show();
    // Index 10 is 115200, a value different from the stored 6, so a leak into the settings would
    // show.
    child<QComboBox>(window, "CB_Baud")->setCurrentIndex(10);
    child<QPushButton>(window, "bint_exit")->click();
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Rejected));
    QCOMPARE(prompter.shown().size(), 0);
    QCOMPARE(settings.link().baud, 6);
    QCOMPARE(readFile(home.paths().comInit()), before);
    OperatorSession::instance().setCurrent(-1);
    home.closeStores();
}

QTEST_MAIN(TestWindow)
#include "tst_transport_window.moc"
