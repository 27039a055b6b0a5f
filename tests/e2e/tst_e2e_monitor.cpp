// The live monitor against viva-sim over TCP: a script of live reports (an outgoing call,
// an incoming call and a wake-up) reaches the panels, the focus grid and the trunk list,
// the wake-up is recorded, and the extension's wake-up count in InsideExt agrees with the
// exchange's.

#include "E2eRig.h"
#include "LiveReporter.h"
#include "SimOptions.h"
#include "app/AppCore.h"
#include "core/Database.h"
#include "core/TextHelpers.h"
#include "link/LinkIntervals.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList wakeRecords()
{
    QStringList rows;
    QSqlQuery q(Db::switchDb());
    if (q.exec(QStringLiteral("SELECT CsWakeType, CsIndex, CsCode, CsWakeTime, CsInfo FROM WakeRecord ORDER BY CsId"))) {
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < 5; ++i)
                fields << q.value(i).toString();
            rows << fields.join(QLatin1Char('|'));
        }
    }
    return rows;
}

} // namespace

class TestE2eMonitor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scriptedCallAndWakeUp();
};

void TestE2eMonitor::scriptedCallAndWakeUp()
{
    using vivasim::LiveReporter;
    constexpr int Wake = 12; // the exchange's factory settings wake it at 07:30, three attempts
    QTemporaryDir dir;
    const QString scriptPath = dir.filePath(QStringLiteral("live.txt"));
    {
        QFile file(scriptPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QStringList lines{
            QStringLiteral("# extension 5 calls out over trunk 1"),
            LiveReporter::statusMessage(QStringLiteral("01"), 5, -1, QString()),
            LiveReporter::statusMessage(QStringLiteral("11"), 5, 1, QString()),
            LiveReporter::statusMessage(QStringLiteral("12"), 5, 1, QStringLiteral("0755")),
            LiveReporter::statusMessage(QStringLiteral("13"), 5, 1, QStringLiteral("07551234567")),
            QStringLiteral("# trunk 3 rings extension 7, which answers"),
            LiveReporter::statusMessage(QStringLiteral("22"), 3, -1, QString()),
            LiveReporter::statusMessage(QStringLiteral("23"), 3, 7, QString()),
            LiveReporter::statusMessage(QStringLiteral("24"), 3, 7, QString()),
            QStringLiteral("# the wake-up call of extension 12 is not answered"),
            LiveReporter::wakeUpMessage(false, Wake, 7, 30),
        };
        file.write(lines.join(QLatin1Char('\n')).toLatin1());
    }
    QStringList script;
    QString error;
    QVERIFY2(vivasim::readLiveScript(scriptPath, &script, &error), qPrintable(error));
    QCOMPARE(script.size(), 8);

    SimInProcess sim;
    sim.exchange().setLiveScript(script);
    sim.exchange().setLiveInterval(20);
    QVERIFY(sim.start());
    ProgramFolder folder;
    folder.useTcp(sim.port());
    std::unique_ptr<AppCore> core = startProgram(folder);
    QVERIFY(core);
    // Reports stay off until the program has read the extension's wake-up.
    LinkIntervals intervals = fastIntervals();
    intervals.resumeReportsMs = 3600 * 1000;
    core->link().setIntervals(intervals);
    QTRY_VERIFY_WITH_TIMEOUT(core->link().isLinkUp(), 5000);

    ExtensionModel *extensions = core->extensions().model();
    core->link().sendCommand(QStringLiteral("20*18*000C*000C"));
    QTRY_COMPARE_WITH_TIMEOUT(extensions->record(Wake)[Ext::WakeType], QStringLiteral("03"), 5000);
    QCOMPARE(extensions->record(Wake)[Ext::WakeTime], QStringLiteral("071E"));

    core->link().rxTimerEvent91(); // "CC*91*10*01": the script plays
    LiveMonitor &monitor = core->monitor();
    QTRY_COMPARE_WITH_TIMEOUT(wakeRecords().size(), 1, 5000);

    const QString ext5 = extensions->flexibleNumber(5);
    const QString ext7 = extensions->flexibleNumber(7);
    QCOMPARE(monitor.panels()->state(5), 6);
    QCOMPARE(monitor.panels()->called(5), QStringLiteral("07551234567"));
    QVERIFY(extensions->isBusy(5));
    QCOMPARE(monitor.focus()->shown(0, QStringLiteral("Ext_5")), ext5);
    QCOMPARE(monitor.focus()->shown(0, QStringLiteral("Trk_1")), QStringLiteral("02"));
    QCOMPARE(monitor.trunks()->direction(1), TrunkListModel::Outgoing);
    QCOMPARE(monitor.trunks()->numberText(1), QStringLiteral("07551234567"));
    QCOMPARE(monitor.panels()->state(7), 9);
    QVERIFY(extensions->isBusy(7));
    QCOMPARE(monitor.trunks()->direction(3), TrunkListModel::Incoming);
    QCOMPARE(monitor.trunks()->numberText(3), ext7);
    QVERIFY(monitor.staticTimer().isActive());

    QCOMPARE(wakeRecords(), QStringList{QStringLiteral("2|12|%1|7:30|叫醒").arg(extensions->flexibleNumber(Wake))});
    QCOMPARE(monitor.wakeUps()->model()->rowCount(), 1);
    QCOMPARE(monitor.wakeUps()->model()->shown(0, WakeRecordModel::CsWakeType), QStringLiteral("叫醒失败"));

    // The exchange used up an attempt too: InsideExt holds what the exchange holds.
    const QString held = sim.exchange().extensions().value(Wake, 18);
    QCOMPARE(held, QStringLiteral("071E02"));
    const auto stored = [&] { return insideExt(Wake, QStringLiteral("CsWakeTime")) + insideExt(Wake, QStringLiteral("CsWakeType")); };
    QCOMPARE(stored(), held);
    QCOMPARE(extensions->record(Wake)[Ext::WakeTime] + extensions->record(Wake)[Ext::WakeType], held);
    // Spoil the PC's copy: reading the exchange again brings back the same value.
    QCOMPARE(extensions->decode(18, QStringLiteral("000C071E09")), Decode::Stored);
    QCOMPARE(stored(), QStringLiteral("071E09"));
    core->link().sendCommand(QStringLiteral("20*18*000C*000C"));
    QTRY_COMPARE_WITH_TIMEOUT(stored(), held, 5000);

    // The link drops: the calls in progress are cleared at the next handshake.
    sim.stop();
    QVERIFY(sim.start());
    core->link().watchdogExpired();
    QTRY_VERIFY_WITH_TIMEOUT(core->link().isLinkUp(), 10000);
    QCOMPARE(monitor.panels()->state(5), 0);
    QVERIFY(!extensions->isBusy(5));
    QCOMPARE(monitor.trunks()->direction(1), TrunkListModel::None);
    QCOMPARE(monitor.focus()->shown(0, QStringLiteral("Ext_5")), QString());
}

QTEST_GUILESS_MAIN(TestE2eMonitor)
#include "tst_e2e_monitor.moc"
