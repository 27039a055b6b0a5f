// The signalling monitor: passwords masked wherever the traffic shows, the switches that
// choose what is logged, the buffer view of the latest 240 characters, saving, and the
// window TfrmUmsgShow offscreen.

#include "LinkRig.h"
#include "ScriptedPrompter.h"
#include "link/MonitorMask.h"
#include "link/SignalMonitor.h"
#include "link/TfrmUmsgShow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QScrollArea>
#include <QSignalSpy>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<unreadable>")};
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

// The file's mode bits (rwx of owner, group, others).
int modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

QString cell(SignalMonitor &monitor, int place)
{
    return monitor.bufferModel()->index(place / 12, place % 12).data().toString();
}

// A log line without its time stamp: the direction, the blank after the time, the groups.
QString withoutTime(const QString &logLine)
{
    return logLine.left(3) + logLine.mid(3 + 12);
}

} // namespace

class TestLinkMonitor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void masks_data();
    void masks();
    void passwordsMaskedOnTheLink();
    void switchesChooseTheLog();
    void bufferKeepsTheLatest240();
    void bufferFollowsTheSwitches();
    void saving();
    void savingFailures();
    void logKeepsTheNewestLines_data();
    void logKeepsTheNewestLines();
    void defaultBound();
    void window();
    void dropCountsShown();
};

void TestLinkMonitor::masks_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    QTest::newRow("extension password answer") << "CC2217000A1234" << "CC2217000A****";
    QTest::newRow("extension password report, a run") << "CC2117000012345678FFFF" << "CC21170000************";
    QTest::newRow("account password answer") << "CC3206001F0815" << "CC3206001F****";
    QTest::newRow("account password report") << "CC310600004711" << "CC31060000****";
    QTest::newRow("noise before the mark") << "xxCC2217000A1234" << "xxCC2217000A****";
    QTest::newRow("other field of 22") << "CC2203000A05" << "CC2203000A05";
    QTest::newRow("field 17 of a read command") << "CC201700000077" << "CC201700000077";
    QTest::newRow("field 06 of trunks") << "CC420600011234" << "CC420600011234";
    QTest::newRow("no value yet") << "CC2217000A" << "CC2217000A";
    QTest::newRow("no mark") << "2217000A1234" << "2217000A1234";
    // A line that lost its end (noise, a cut connection) glued to the next message.
    QTest::newRow("cut message before it") << "CC22CC2217000A1234" << "CC22CC2217000A****";
    QTest::newRow("line end lost") << "CC2203000A05CC3206001F0815" << "CC2203000A05CC3206001F****";
    QTest::newRow("stray C before the mark") << "CCC2217000A1234" << "CCC2217000A****";
}

void TestLinkMonitor::masks()
{
    QFETCH(QString, line);
    QFETCH(QString, shown);
    QCOMPARE(MaskPasswords(line), shown);

    // Character by character, across line ends and with a line before it, the same.
    PasswordMaskStream stream;
    const QString input = QStringLiteral("CC2217000B9999\r\n") + line + QStringLiteral("\r");
    QString output;
    for (QChar c : input)
        output.append(stream.feed(c));
    QCOMPARE(output, QStringLiteral("CC2217000B****\r\n") + shown + QStringLiteral("\r"));
}

void TestLinkMonitor::passwordsMaskedOnTheLink()
{
    for (Transport::Kind kind : {Transport::Kind::Serial, Transport::Kind::Tcp}) {
        LinkRig rig(kind);
        rig.connectUp();
        SignalMonitor monitor;
        monitor.attach(rig.link);
        // The password as the exchange reports it, and as an operator's command sends it.
        rig.receive("CC2217000A1234\r");
        rig.link.sendCommand(QStringLiteral("22*17*000A*4321"));
        rig.drain();
        QCOMPARE(rig.port->sentLines(), QStringList{QStringLiteral("CC2217000A4321")}); // the wire is untouched
        const QString log = monitor.lines().join(QLatin1Char('\n'));
        QVERIFY2(log.contains(QStringLiteral(" CC 22 17 00 0A ** **")), qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("12 34")));
        QVERIFY(!log.contains(QStringLiteral("43 21")));
        QCOMPARE(log.count(QStringLiteral("** **")), 2);
        QString buffered;
        for (int i = 0; i < monitor.buffer().position(); ++i)
            buffered.append(monitor.buffer().at(i));
        QCOMPARE(buffered, QStringLiteral("CC2217000A****\r"));
    }
}

void TestLinkMonitor::switchesChooseTheLog()
{
    LinkRig rig(Transport::Kind::Serial);
    rig.connectUp();
    SignalMonitor monitor;
    monitor.attach(rig.link);
    const QString sep = SignalMonitor::separator();

    // Received lines and serial sends, each followed by the separator.
    rig.receive("CC2203000A05\r");
    rig.link.sendCommand(QStringLiteral("22*03*000A*06"));
    rig.drain();
    QCOMPARE(monitor.lines().size(), 4);
    QCOMPARE(withoutTime(monitor.lines()[0]), QStringLiteral("<-   CC 22 03 00 0A 05"));
    QCOMPARE(monitor.lines()[1], sep);
    QCOMPARE(withoutTime(monitor.lines()[2]), QStringLiteral("->   CC 22 03 00 0A 06"));
    QCOMPARE(monitor.lines()[3], sep);

    // "显示发送信令" unticked: received lines only.
    monitor.clearLog();
    monitor.setShowSend(false);
    rig.link.sendCommand(QStringLiteral("22*03*000A*07"));
    rig.drain();
    rig.receive("CC2203000A07\r");
    QCOMPARE(monitor.lines().size(), 2);
    QVERIFY(monitor.lines()[0].startsWith(QLatin1String("<- ")));

    // "显示接收信令" unticked: sent lines only.
    monitor.clearLog();
    monitor.setShowSend(true);
    monitor.setShowReceive(false);
    rig.receive("CC2203000A07\r");
    rig.link.sendCommand(QStringLiteral("22*03*000A*08"));
    rig.drain();
    QCOMPARE(monitor.lines().size(), 2);
    QVERIFY(monitor.lines()[0].startsWith(QLatin1String("-> ")));

    // Detached, nothing is logged and the contents stay.
    monitor.detach();
    rig.receive("CC2203000A09\r");
    QCOMPARE(monitor.lines().size(), 2);

    // Over TCP a sent line has no separator after it.
    LinkRig tcp(Transport::Kind::Tcp);
    tcp.connectUp();
    SignalMonitor tcpMonitor;
    tcpMonitor.attach(tcp.link);
    tcp.link.sendCommand(QStringLiteral("22*03*000A*06"));
    QCOMPARE(tcpMonitor.lines().size(), 1);
    QCOMPARE(withoutTime(tcpMonitor.lines()[0]), QStringLiteral("->   CC 22 03 00 0A 06"));

    // Lines with and without separators mixed: the log's rows on screen are the lines, in order.
    tcp.receive("CC2203000A01\r");
    tcp.link.sendCommand(QStringLiteral("22*03*000A*02"));
    tcp.link.sendCommand(QStringLiteral("22*03*000A*03"));
    tcp.receive("CC2203000A04\rCC2203000A05\r");
    tcp.link.sendCommand(QStringLiteral("22*03*000A*06"));
    tcpMonitor.tick();
    const QStringList lines = tcpMonitor.lines();
    QCOMPARE(lines.size(), 1 + 2 + 1 + 1 + 2 + 2 + 1);
    QAbstractItemModel *shown = tcpMonitor.logModel();
    QCOMPARE(shown->rowCount(), lines.size());
    for (int r = 0; r < lines.size(); ++r)
        QCOMPARE(shown->index(r, 0).data().toString(), lines[r]);
    QCOMPARE(withoutTime(lines[7]), QStringLiteral("<-   CC 22 03 00 0A 05"));
    QCOMPARE(lines[8], sep);
    QCOMPARE(withoutTime(lines[9]), QStringLiteral("->   CC 22 03 00 0A 06"));
}

void TestLinkMonitor::bufferKeepsTheLatest240()
{
    SignalMonitor monitor;
    QSignalSpy changed(monitor.bufferModel(), &QAbstractItemModel::dataChanged);
    // Character n (1-300) is told apart by its code; they come one read at a time.
    const auto character = [](int n) { return QChar(0x4e00 + n); };
    for (int n = 1; n <= 300; ++n)
        monitor.receiveChar(character(n));
    // The view hears of it once, when the publish timer runs.
    QVERIFY(changed.isEmpty());
    QVERIFY(monitor.publishTimer().isActive());
    monitor.tick();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(monitor.buffer().position(), MonitorBufferStore::Size);
    for (int place = 0; place < 240; ++place)
        QCOMPARE(cell(monitor, place), QString(character(61 + place)));
    QCOMPARE(monitor.bufferModel()->rowCount(), 20);
    QCOMPARE(monitor.bufferModel()->columnCount(), 12);
    QCOMPARE(monitor.bufferModel()->headerData(11, Qt::Horizontal).toString(), QStringLiteral("11"));
    QCOMPARE(monitor.bufferModel()->headerData(19, Qt::Vertical).toString(), QStringLiteral("19"));

    // A single read longer than the buffer leaves its last 240 characters.
    QString read;
    for (int n = 1; n <= 500; ++n)
        read.append(character(n));
    monitor.receiveText(read);
    QCOMPARE(cell(monitor, 0), QString(character(261)));
    QCOMPARE(cell(monitor, 239), QString(character(500)));

    // CR and LF show as "#"; clearing empties every cell and starts again at place 0.
    monitor.clearBuffer();
    QCOMPARE(monitor.buffer().position(), 0);
    QCOMPARE(cell(monitor, 239), QString());
    for (QChar c : QStringLiteral("CC\r\n"))
        monitor.receiveChar(c);
    QCOMPARE(cell(monitor, 0) + cell(monitor, 1) + cell(monitor, 2) + cell(monitor, 3), QStringLiteral("CC##"));
    QCOMPARE(cell(monitor, 4), QString());
}

void TestLinkMonitor::bufferFollowsTheSwitches()
{
    LinkRig rig(Transport::Kind::Serial);
    rig.connectUp();
    SignalMonitor monitor;
    monitor.attach(rig.link);
    rig.receive("CC0901\r");
    QCOMPARE(monitor.buffer().position(), 7);

    // "显示缓冲数据" unticked: nothing is stored.
    monitor.setShowBuffer(false);
    rig.receive("CC0901\r");
    QCOMPARE(monitor.buffer().position(), 7);

    // "显示接收信令" unticked: the position goes back to 0, the places keep their text and
    // the next characters overwrite from place 0.
    monitor.setShowBuffer(true);
    monitor.setShowReceive(false);
    rig.receive("X");
    QCOMPARE(monitor.buffer().position(), 0);
    QCOMPARE(cell(monitor, 2), QStringLiteral("0"));
    monitor.setShowReceive(true);
    rig.receive("AB");
    QCOMPARE(cell(monitor, 0) + cell(monitor, 1) + cell(monitor, 2), QStringLiteral("AB0"));

    // Closed, the same: the next opening starts at place 0.
    monitor.detach();
    QCOMPARE(monitor.buffer().position(), 0);
    monitor.attach(rig.link);
    rig.receive("Z");
    QCOMPARE(cell(monitor, 0) + cell(monitor, 1), QStringLiteral("ZB"));
}

void TestLinkMonitor::saving()
{
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    LinkRig rig(Transport::Kind::Serial);
    rig.connectUp();
    SignalMonitor monitor;
    monitor.attach(rig.link);
    rig.receive("CC2217000A1234\r");
    rig.receive("CC2203000A05\r");

    const QString folder = dir.filePath(QStringLiteral("report"));
    const QDateTime when(QDate(2010, 11, 18), QTime(14, 5, 9));
    const MonitorSaveResult result = monitor.saveLog(folder, when);
    QVERIFY(result.ok);
    QCOMPARE(QFileInfo(result.path).fileName(), QStringLiteral("report2010-11-18-140509.txt"));
    QCOMPARE(QFileInfo(result.path).absolutePath(), QFileInfo(folder).absoluteFilePath());
    const QStringList saved = readLines(result.path);
    QCOMPARE(saved.first(), QStringLiteral("命令    内  容"));
    QCOMPARE(saved.mid(1), monitor.lines());
    QVERIFY(saved.join(QLatin1Char('\n')).contains(QStringLiteral("** **")));
    QVERIFY(!saved.join(QLatin1Char('\n')).contains(QStringLiteral("12 34")));
    QCOMPARE(prompter.shown().size(), 1);
    QCOMPARE(prompter.lastText(),
             QStringLiteral("文件保存成功，保存的文件在：\n") + QDir::toNativeSeparators(result.path));
    QCOMPARE(prompter.shown().last().caption, QStringLiteral("保存文件"));

    // Within the same second the same name: the second save replaces the first.
    monitor.clearLog();
    monitor.monitorLine(QStringLiteral("only this"));
    const MonitorSaveResult again = monitor.saveLog(folder, when.addMSecs(400));
    QCOMPARE(again.path, result.path);
    QCOMPARE(readLines(result.path),
             (QStringList{QStringLiteral("命令    内  容"), QStringLiteral("only this"), SignalMonitor::separator()}));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);

    // The file is its owner's only, also when it replaced one that others could read.
    QVERIFY(QFile::setPermissions(result.path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                   | QFile::ReadOther));
    QVERIFY(monitor.saveLog(folder, when).ok);
    QCOMPARE(modeOf(result.path), 0600);
    QVERIFY(monitor.saveLog(folder, when.addSecs(1)).ok);
    QCOMPARE(modeOf(QDir(folder).filePath(QStringLiteral("report2010-11-18-140510.txt"))), 0600);
}

void TestLinkMonitor::savingFailures()
{
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    SignalMonitor monitor;

    // An empty log saves nothing.
    const QString folder = dir.filePath(QStringLiteral("report"));
    QVERIFY(!monitor.saveLog(folder).ok);
    QCOMPARE(prompter.lastText(), QStringLiteral("文本文件保存失败！"));
    QCOMPARE(prompter.shown().last().caption, QStringLiteral("Warming"));
    QVERIFY(!QDir(folder).exists());

    // A folder that cannot be made (a file stands in its way; root could write anywhere
    // else): the failure, with the reason, and never the success text.
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    monitor.monitorLine(QStringLiteral("a line"));
    prompter.clear();
    const MonitorSaveResult result = monitor.saveLog(blocker.fileName() + QStringLiteral("/report"));
    QVERIFY(!result.ok);
    QCOMPARE(prompter.shown().size(), 1);
    QVERIFY(prompter.lastText().startsWith(QStringLiteral("文本文件保存失败！\n")));
    QCOMPARE(prompter.shown().last().caption, QStringLiteral("Warming"));
}

void TestLinkMonitor::logKeepsTheNewestLines_data()
{
    QTest::addColumn<int>("bound");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("unseparatedEvery"); // every n-th line without a separator (TCP sends); 0 none

    QTest::newRow("within the bound") << 50 << 50 << 0;
    QTest::newRow("one over") << 50 << 51 << 0;
    QTest::newRow("far over, lines without separators among them") << 50 << 1237 << 3;
    QTest::newRow("past a compaction") << 3000 << 20011 << 7;
    QTest::newRow("a bound of one") << 1 << 5 << 2;
}

void TestLinkMonitor::logKeepsTheNewestLines()
{
    QFETCH(int, bound);
    QFETCH(int, count);
    QFETCH(int, unseparatedEvery);

    QTemporaryDir dir;
    ScriptedPrompter prompter;
    SignalMonitor monitor;
    monitor.setMaxLines(bound);
    QStringList expected; // the rows of every line, oldest first
    QList<int> rowsOfLine;
    for (int i = 0; i < count; ++i) {
        const QString line = QStringLiteral("line %1").arg(i);
        const bool separated = unseparatedEvery == 0 || i % unseparatedEvery != 0;
        monitor.sendLine(line, separated);
        expected << line;
        if (separated)
            expected << SignalMonitor::separator();
        rowsOfLine << (separated ? 2 : 1);
        // The view follows along, now and then, as the publish timer would have it.
        if (i % 97 == 0)
            monitor.tick();
    }
    monitor.tick();

    const int dropped = qMax(0, count - bound);
    int droppedRows = 0;
    for (int i = 0; i < dropped; ++i)
        droppedRows += rowsOfLine.at(i);
    QStringList kept = expected.mid(droppedRows);
    if (dropped > 0)
        kept.prepend(MonitorLog::droppedText(dropped));
    QCOMPARE(monitor.log().lines(), qsizetype(qMin(count, bound)));
    QCOMPARE(monitor.log().droppedLines(), qsizetype(dropped));
    QCOMPARE(monitor.lines().size(), kept.size());
    QCOMPARE(monitor.lines(), kept);
    QCOMPARE(monitor.lineCount(), qsizetype(kept.size()));
    for (int r : {0, 1, int(kept.size()) / 2, int(kept.size()) - 1})
        QCOMPARE(monitor.log().row(r), kept.at(r));

    // The view shows what the log keeps, the dropped-lines row first.
    MonitorLogModel *model = monitor.logModel();
    QCOMPARE(model->rowCount(), int(kept.size()));
    QStringList shown;
    for (int r = 0; r < model->rowCount(); ++r)
        shown << model->index(r).data().toString();
    QCOMPARE(shown, kept);

    // "保存" writes what is kept.
    const MonitorSaveResult saved = monitor.saveLog(dir.path(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    QVERIFY(saved.ok);
    QCOMPARE(readLines(saved.path).mid(1), kept);
    QCOMPARE(modeOf(saved.path), 0600);

    // Emptied, the count starts again.
    monitor.clearLog();
    QCOMPARE(monitor.log().droppedLines(), qsizetype(0));
    QCOMPARE(model->rowCount(), 0);
    monitor.monitorLine(QStringLiteral("fresh"));
    monitor.tick();
    QCOMPARE(monitor.lines(), (QStringList{QStringLiteral("fresh"), SignalMonitor::separator()}));
    QCOMPARE(model->rowCount(), 2);
}

void TestLinkMonitor::defaultBound()
{
    // At the bound the program ships with, a monitor left open under load.
    SignalMonitor monitor;
    QCOMPARE(monitor.log().maxLines(), qsizetype(200000));
    const int count = 200000 + 25;
    for (int i = 0; i < count; ++i)
        monitor.monitorLine(QStringLiteral("CC 65 %1").arg(i));
    QCOMPARE(monitor.log().lines(), qsizetype(200000));
    const QStringList lines = monitor.lines();
    QCOMPARE(lines.size(), 1 + 2 * 200000);
    QCOMPARE(lines.first(), MonitorLog::droppedText(25));
    QCOMPARE(lines.at(1), QStringLiteral("CC 65 25"));
    QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("CC 65 %1").arg(count - 1));
}

void TestLinkMonitor::window()
{
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    LinkRig rig(Transport::Kind::Serial);
    rig.connectUp();
    TfrmUmsgShow window(rig.link, dir.filePath(QStringLiteral("report")));
    QCOMPARE(window.windowTitle(), QStringLiteral("信令监控"));
    QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint || window.windowFlags() & Qt::Window);

    const QList<QStringList> actions{{"N1", "退出"},           {"N_ShowReSend", "显示接收信令"},
                                     {"N_ShowSend", "显示发送信令"}, {"N_showVc", "显示缓冲数据"},
                                     {"N4", "清除信令显示"},    {"N5", "清除缓冲数据"},
                                     {"N3", "保存"},            {"N_Pause", "暂停显示"}};
    for (const QStringList &a : actions) {
        auto *action = window.findChild<QAction *>(a[0]);
        QVERIFY2(action, qPrintable(a[0]));
        QCOMPARE(action->text(), a[1]);
    }
    for (const char *name : {"N_ShowReSend", "N_ShowSend", "N_showVc"})
        QVERIFY(window.findChild<QAction *>(QLatin1String(name))->isChecked());
    QVERIFY(!window.findChild<QAction *>(QStringLiteral("N_Pause"))->isChecked());

    auto *memo = window.findChild<QTableView *>(QStringLiteral("Memo_Show"));
    QVERIFY(memo);
    QCOMPARE(memo->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!memo->wordWrap());
    auto *box = window.findChild<QScrollArea *>(QStringLiteral("ScrollBox_vist"));
    QVERIFY(box);
    QCOMPARE(box->width(), 283);
    auto *grid = box->findChild<QTableView *>(QStringLiteral("GridVoc"));
    QVERIFY(grid);
    QCOMPARE(grid->model()->rowCount(), 20);
    QCOMPARE(grid->model()->columnCount(), 12);
    QCOMPARE(grid->columnWidth(0), 20);
    QCOMPARE(grid->rowHeight(19), 20);
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("0"));

    // Linked only while open.
    rig.receive("CC0901\r");
    QVERIFY(window.monitor().lines().isEmpty());
    window.openMonitor();
    QVERIFY(window.isVisible());
    QVERIFY(window.monitor().isAttached());
    rig.receive("CC2203000A05\r");
    QCOMPARE(memo->model()->rowCount(), 0); // shown when the publish timer runs
    QTRY_COMPARE(memo->model()->rowCount(), 2);
    QVERIFY(memo->model()->index(0, 0).data().toString().endsWith(QStringLiteral(" CC 22 03 00 0A 05")));
    QCOMPARE(memo->model()->index(1, 0).data().toString(), SignalMonitor::separator());

    // "暂停显示": the text holds still while the lines keep coming; released, it catches up.
    window.findChild<QAction *>(QStringLiteral("N_Pause"))->trigger();
    rig.receive("CC2203000A06\r");
    window.monitor().tick();
    QCOMPARE(memo->model()->rowCount(), 2);
    QCOMPARE(window.monitor().lines().size(), 4);
    window.findChild<QAction *>(QStringLiteral("N_Pause"))->trigger();
    QCOMPARE(memo->model()->rowCount(), 4);

    // The switches reach the monitor; the buffer panel hides with its switch.
    window.findChild<QAction *>(QStringLiteral("N_ShowSend"))->trigger();
    QVERIFY(!window.monitor().showSend());
    window.findChild<QAction *>(QStringLiteral("N_showVc"))->trigger();
    QVERIFY(!window.monitor().showBuffer());
    QVERIFY(box->isHidden());
    window.findChild<QAction *>(QStringLiteral("N_showVc"))->trigger();
    QVERIFY(!box->isHidden());
    QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("C"));
    window.findChild<QAction *>(QStringLiteral("N5"))->trigger();
    QCOMPARE(grid->model()->index(0, 0).data().toString(), QString());

    // Ctrl+C copies the chosen lines.
    memo->selectionModel()->select(memo->model()->index(0, 0), QItemSelectionModel::Select);
    memo->selectionModel()->select(memo->model()->index(2, 0), QItemSelectionModel::Select);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             window.monitor().lines().at(0) + QLatin1Char('\n') + window.monitor().lines().at(2));

    // "保存" writes into the folder given.
    window.findChild<QAction *>(QStringLiteral("N3"))->trigger();
    QCOMPARE(prompter.shown().last().caption, QStringLiteral("保存文件"));
    QCOMPARE(QDir(dir.filePath(QStringLiteral("report"))).entryList(QDir::Files).size(), 1);

    // Closing detaches and keeps the contents; "清除信令显示" empties the text.
    window.findChild<QAction *>(QStringLiteral("N1"))->trigger();
    QVERIFY(!window.isVisible());
    QVERIFY(!window.monitor().isAttached());
    rig.receive("CC2203000A07\r");
    QCOMPARE(window.monitor().lines().size(), 4);
    window.openMonitor();
    QCOMPARE(memo->model()->rowCount(), 4);
    window.findChild<QAction *>(QStringLiteral("N4"))->trigger();
    QCOMPARE(memo->model()->rowCount(), 0);
    QVERIFY(window.monitor().lines().isEmpty());
}

void TestLinkMonitor::dropCountsShown()
{
    QTemporaryDir dir;
    LinkRig rig(Transport::Kind::Tcp);
    rig.link.setDecoder(0x22, [](int, const QString &) { return Decode::Rejected; });
    rig.connectUp();
    TfrmUmsgShow window(rig.link, dir.filePath(QStringLiteral("report")));
    auto *drops = window.findChild<QLabel *>(QStringLiteral("DropCounts"));
    QVERIFY(drops);
    window.openMonitor();

    // What the link dropped shows in the status line, refreshed as lines come.
    rig.receive("CC2203000A05\rCC2203000A06\rnoise\r");
    QTRY_VERIFY(drops->text().endsWith(QStringLiteral("值不合格 2")));
    QVERIFY(drops->text().contains(QStringLiteral("无CC行 1")));
    // Also with the receive log switched off.
    window.findChild<QAction *>(QStringLiteral("N_ShowReSend"))->trigger();
    rig.receive("CC2203000A07\r");
    QTRY_VERIFY(drops->text().endsWith(QStringLiteral("值不合格 3")));
}

QTEST_MAIN(TestLinkMonitor)
#include "tst_link_monitor.moc"
