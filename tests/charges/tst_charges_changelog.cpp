// Changes to stored call records and their operation-log rows across a crash. A child
// process (this program again, with --child) runs the call-charge window's logic on a
// program folder: it settles or marks records and ends where the test says, as a crash
// would. The next start of the program logic then finds in Bill.db what was changed, by
// whom and when, and writes the missing log row once: never none, never two.

#include "ChargeFixture.h"
#include "ScriptedPrompter.h"

#include "app/AppCore.h"
#include "billing/BillChanges.h"
#include "billing/TodayCounters.h"
#include "billing/charges/ChangeLog.h"
#include "billing/charges/ChargeManager.h"
#include "billing/charges/ChargeTexts.h"
#include "core/DataStores.h"
#include "core/TimeHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// The operator who makes the changes in the child: not the one the program logs in by
// default, so that a recovered row shows whose change it was.
constexpr int ChildOperator = 1;
// The child's exit status when it ended itself between the commit and the log row.
constexpr int EndedBeforeTheLog = 42;

// What the child does: "keep" and "delete" settle every unpaid record of all time, "paid"
// marks the first record paid, "reclassify" looks destination and class up again for every
// record (and answers yes to the question); with the hook set it ends itself before the log
// row.
int runChild(const QString &home, const QString &action, bool endBeforeLog)
{
    ScriptedPrompter prompter;
    const ProgramPaths paths = ProgramPaths::resolve(home);
    QString detail;
    if (openDataStores(paths, &detail) != StartupFailure::None) {
        std::fprintf(stderr, "child: stores: %s\n", qPrintable(detail));
        return 2;
    }
    BillWriter writer;
    if (!writer.start(paths.billDb(), paths.switchDb(), BillWriter::Threading::OwnThread, &detail)) {
        std::fprintf(stderr, "child: writer: %s\n", qPrintable(detail));
        return 2;
    }
    OperatorSession::instance().setCurrent(ChildOperator);
    TodayCounters counters;
    ChargeManager manager;
    manager.setPaths(paths);
    manager.setTodayCounters(&counters);
    manager.setBillWriter(&writer);
    if (endBeforeLog)
        ChangeLog::setBeforeWriteHook([] { ::_exit(EndedBeforeTheLog); });

    ChargeFilter filter = ChargeFilter::opening(QDate::currentDate());
    filter.limitPeriod = false;
    QSignalSpy queried(&manager, &ChargeManager::queryFinished);
    if (!manager.query(filter) || !queried.wait(60000)) {
        std::fprintf(stderr, "child: query failed\n");
        return 3;
    }
    QSignalSpy settled(&manager, &ChargeManager::settleFinished);
    QSignalSpy written(&writer, &BillWriter::jobFinished);
    std::printf("changing\n");
    std::fflush(stdout);
    if (action == QLatin1String("paid")) {
        manager.togglePaid(0);
        if (!written.wait(120000))
            return 4;
    } else if (action == QLatin1String("reclassify")) {
        QSignalSpy reclassified(&manager, &ChargeManager::reclassifyFinished);
        prompter.answer(true);
        manager.reclassify();
        if (!reclassified.wait(120000))
            return 4;
    } else {
        manager.settle(action == QLatin1String("delete") ? ChargeWrites::SettleMode::Delete
                                                         : ChargeWrites::SettleMode::Keep);
        if (!settled.wait(120000))
            return 4;
    }
    std::printf("changed\n");
    std::fflush(stdout);
    writer.stop();
    closeDataStores();
    return 0;
}

QString selfBinary()
{
    return QCoreApplication::applicationFilePath();
}

// A read-write connection of its own to a database file, for checks and for filling it.
class Peek
{
public:
    explicit Peek(const QString &file) : m_name(QStringLiteral("peek-") + QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        db.open();
    }
    ~Peek()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    qint64 value(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(db());
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec() || !q.next()) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            return -1;
        }
        return q.value(0).toLongLong();
    }
    QStringList rows(const QString &sql, const QVariantList &values = {})
    {
        QStringList out;
        QSqlQuery q(db());
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec())
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < q.record().count(); ++i)
                fields << q.value(i).toString();
            out << fields.join(QLatin1Char('|'));
        }
        return out;
    }

private:
    QString m_name;
};

// A program folder from the templates, its Bill.db holding count unpaid records of today.
bool makeFolder(const QString &home, int count)
{
    QDir().mkpath(home + QStringLiteral("/Data"));
    const QString templates = TestHome::templateDir();
    for (const char *name : {"Switch.db", "Bill.db"}) {
        const QString target = home + QStringLiteral("/Data/") + QLatin1String(name);
        if (!QFile::copy(templates + QLatin1Char('/') + QLatin1String(name), target))
            return false;
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    QFile ini(home + QStringLiteral("/ComInit.INI"));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    // An exchange address where nobody listens.
    ini.write("[ConnectMode]\nMode=1\n\n[TCP]\nIPADD=127.0.0.1\nPort=9\n");
    ini.close();
    Peek bill(home + QStringLiteral("/Data/Bill.db"));
    QSqlDatabase db = bill.db();
    if (!db.transaction())
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO Bill (Caller, Recver, Dest, StartTime, EndTime, TimeLen, TShCls, Total) "
                             "VALUES (?, '12345678', '市话', ?, ?, 60, 5, ?)"));
    const QDateTime start(QDate::currentDate(), QTime(0, 0, 1));
    for (int i = 0; i < count; ++i) {
        q.addBindValue(QString::number(8000 + i % 120));
        q.addBindValue(DbTime::text(start.addSecs(i % 80000)));
        q.addBindValue(DbTime::text(start.addSecs(i % 80000 + 60)));
        q.addBindValue(double(1 + i % 7) / 2.0);
        if (!q.exec()) {
            qWarning("fill: %s", qPrintable(q.lastError().text()));
            return false;
        }
    }
    return db.commit();
}

// The program logic started on the folder and stopped again: the start-up recovery ran.
bool startAndStop(const QString &home)
{
    AppOptions options;
    options.home = home;
    AppCore core(options);
    const StartupFailure failure = core.initMain();
    if (failure != StartupFailure::None) {
        qWarning("start: %s", qPrintable(core.failureDetail()));
        return false;
    }
    core.shutdown();
    OperatorSession::instance().setCurrent(-1);
    return true;
}

// The log rows of changes to call records under the right that guards them (settlements and
// paid marks, or re-classifications): "op|indate|bezh".
QStringList changeLogRows(const QString &home, int right = ChargeRights::Settle)
{
    Peek sw(home + QStringLiteral("/Data/Switch.db"));
    return sw.rows(QStringLiteral("SELECT op, indate, bezh FROM Log WHERE lb = ? ORDER BY Id"), {right});
}

} // namespace

class TestChargesChangeLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void endedBeforeTheLogRow_data();
    void endedBeforeTheLogRow();
    void killedDuringALargeSettlement_data();
    void killedDuringALargeSettlement();
    void olderBillDbGetsTheTables();

private:
    QTemporaryDir m_dir;
    QString m_large; // a folder with many records, copied for each kill
    qint64 m_settleMs = 0;
    static constexpr int LargeCount = 150000;
};

void TestChargesChangeLog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_large = m_dir.filePath(QStringLiteral("large"));
    QVERIFY(makeFolder(m_large, LargeCount));

    // How long one settlement of the large folder takes, uninterrupted, on a copy.
    const QString home = m_dir.filePath(QStringLiteral("measured"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/Data")));
    for (const char *name : {"ComInit.INI", "Data/Switch.db", "Data/Bill.db"})
        QVERIFY(QFile::copy(m_large + QLatin1Char('/') + QLatin1String(name), home + QLatin1Char('/') + QLatin1String(name)));
    QProcess child;
    child.start(selfBinary(), {QStringLiteral("--child"), home, QStringLiteral("keep")});
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("changing"), 120000);
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("changed"), 120000);
    m_settleMs = clock.elapsed();
    // It may have ended already while the output was read.
    QVERIFY(child.state() == QProcess::NotRunning || child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
}

void TestChargesChangeLog::endedBeforeTheLogRow_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("changed");

    QTest::newRow("settled and kept") << "keep" << int(BillChanges::Kind::SettledKept) << ChargeTexts::keepLog() << 500;
    QTest::newRow("settled and deleted") << "delete" << int(BillChanges::Kind::SettledDeleted) << ChargeTexts::deleteLog()
                                         << 500;
    QTest::newRow("paid mark") << "paid" << int(BillChanges::Kind::MarkedPaid) << ChargeTexts::markedPaid(1) << 1;
    QTest::newRow("re-classified") << "reclassify" << int(BillChanges::Kind::Reclassified)
                                   << ChargeTexts::reclassifyLog(500) << 500;
}

void TestChargesChangeLog::endedBeforeTheLogRow()
{
    QFETCH(QString, action);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(int, changed);

    const QString home = m_dir.filePath(QStringLiteral("ended-") + action);
    QVERIFY(makeFolder(home, 500));
    const bool reclassify = action == QLatin1String("reclassify");
    if (reclassify) {
        // Destination and class that no lookup gives: every record is changed.
        Peek bill(home + QStringLiteral("/Data/Bill.db"));
        QSqlQuery q(bill.db());
        QVERIFY(q.exec(QStringLiteral("UPDATE Bill SET Dest = 'nowhere', TShCls = 9")));
    }
    QProcess child;
    child.start(selfBinary(), {QStringLiteral("--child"), home, action, QStringLiteral("end-before-log")});
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitCode(), EndedBeforeTheLog);

    // The change is committed with its record; the log row is missing.
    QStringList recorded;
    {
        Peek bill(home + QStringLiteral("/Data/Bill.db"));
        recorded = bill.rows(QStringLiteral("SELECT ID, ChTime, Operator, Kind, Records FROM BillChange"));
        QCOMPARE(recorded.size(), 1);
        const QStringList fields = recorded.first().split(QLatin1Char('|'));
        QCOMPARE(fields.at(2), OperatorSession::nameOf(ChildOperator));
        QCOMPARE(fields.at(3).toInt(), kind);
        QCOMPARE(fields.at(4).toInt(), changed);
        // A re-classification lists no records, only their count.
        QCOMPARE(bill.value(QStringLiteral("SELECT count(*) FROM BillChangeRec")), qint64(reclassify ? 0 : changed));
        if (reclassify)
            QCOMPARE(bill.value(QStringLiteral("SELECT count(*) FROM Bill WHERE Dest = 'nowhere'")), qint64(0));
        else if (action == QLatin1String("delete"))
            QCOMPARE(bill.value(QStringLiteral("SELECT count(*) FROM Bill")), qint64(0));
        else
            QCOMPARE(bill.value(QStringLiteral("SELECT count(*) FROM Bill WHERE Paid = 1")), qint64(changed));
    }
    const int right = ChangeLog::kindRight(BillChanges::Kind(kind));
    QCOMPARE(changeLogRows(home, right), QStringList());

    // The next start writes it, with the operator and time of the change; the start after
    // that writes nothing more.
    const QStringList fields = recorded.first().split(QLatin1Char('|'));
    const QStringList expected{fields.at(2) + QLatin1Char('|') + fields.at(1) + QLatin1Char('|')
                               + ChangeLog::recoveredMark() + text};
    QVERIFY(startAndStop(home));
    QCOMPARE(changeLogRows(home, right), expected);
    QVERIFY(startAndStop(home));
    QCOMPARE(changeLogRows(home, right), expected);
}

void TestChargesChangeLog::killedDuringALargeSettlement_data()
{
    // Delays as parts of the time a whole settlement took here (measured once, below), so
    // that the kill falls before, into and after its commit however fast the machine is.
    QTest::addColumn<int>("percent");
    for (int percent : {0, 20, 50, 80, 90, 95, 100, 105, 110, 125, 150, 200})
        QTest::newRow(qPrintable(QStringLiteral("%1 %").arg(percent))) << percent;
}

void TestChargesChangeLog::killedDuringALargeSettlement()
{
    QFETCH(int, percent);
    const int delayMs = int(m_settleMs * percent / 100);

    const QString home = m_dir.filePath(QStringLiteral("killed-%1").arg(delayMs));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/Data")));
    for (const char *name : {"ComInit.INI", "Data/Switch.db", "Data/Bill.db"})
        QVERIFY(QFile::copy(m_large + QLatin1Char('/') + QLatin1String(name), home + QLatin1Char('/') + QLatin1String(name)));

    QProcess child;
    child.start(selfBinary(), {QStringLiteral("--child"), home, QStringLiteral("keep")});
    QVERIFY(child.waitForStarted(10000));
    QByteArray said; // kept, as the check is read more than once
    QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("changing")
                                 || child.state() != QProcess::Running,
                             120000);
    QCOMPARE(child.state(), QProcess::Running);
    QTest::qWait(delayMs);
    const qint64 pid = child.processId();
    if (child.state() == QProcess::Running && pid > 0)
        ::kill(pid_t(pid), SIGKILL);
    QVERIFY(child.state() == QProcess::NotRunning || child.waitForFinished(20000));

    qint64 changes = 0;
    {
        Peek bill(home + QStringLiteral("/Data/Bill.db"));
        changes = bill.value(QStringLiteral("SELECT count(*) FROM BillChange"));
        const qint64 paid = bill.value(QStringLiteral("SELECT count(*) FROM Bill WHERE Paid = 1"));
        // All or nothing: every record with its record of the change, or none of either.
        QVERIFY2((changes == 0 && paid == 0) || (changes == 1 && paid == LargeCount),
                 qPrintable(QStringLiteral("%1 changes, %2 records paid").arg(changes).arg(paid)));
        if (changes == 1) {
            QCOMPARE(bill.value(QStringLiteral("SELECT Records FROM BillChange")), qint64(LargeCount));
            QCOMPARE(bill.value(QStringLiteral("SELECT count(*) FROM BillChangeRec")), qint64(LargeCount));
        }
        // The per-day summary agrees with Bill either way.
        QCOMPARE(bill.value(QStringLiteral("SELECT coalesce(sum(Cnt), 0) FROM BillDaySum WHERE Paid = 1")), paid);
    }
    // The log row, if the child got that far, or none yet.
    const int logged = int(changeLogRows(home).size());
    QVERIFY(logged <= int(changes));
    qInfo("killed %d ms into a settlement of about %lld ms: %s", delayMs, m_settleMs,
          changes == 0 ? "nothing changed" : logged ? "changed and logged" : "changed, log row missing");

    // After the next start: the change and exactly one log row, or neither.
    QVERIFY(startAndStop(home));
    const QStringList rows = changeLogRows(home);
    QCOMPARE(rows.size(), int(changes));
    if (changes == 1) {
        QVERIFY2(rows.first().endsWith(ChargeTexts::keepLog()), qPrintable(rows.first()));
        QVERIFY(rows.first().startsWith(OperatorSession::nameOf(ChildOperator) + QLatin1Char('|')));
    }
}

void TestChargesChangeLog::olderBillDbGetsTheTables()
{
    // A Bill.db of the earlier layout, without the change tables: the writer adds them when
    // it opens the file, and a settlement is recorded there.
    const QString home = m_dir.filePath(QStringLiteral("older"));
    QVERIFY(makeFolder(home, 20));
    {
        Peek bill(home + QStringLiteral("/Data/Bill.db"));
        QSqlQuery q(bill.db());
        QVERIFY(q.exec(QStringLiteral("DROP TABLE BillChangeRec")));
        QVERIFY(q.exec(QStringLiteral("DROP TABLE BillChange")));
    }
    {
        Peek sw(home + QStringLiteral("/Data/Switch.db"));
        QSqlQuery q(sw.db());
        QVERIFY(q.exec(QStringLiteral("DROP TABLE BillChangeLog")));
    }
    QVERIFY(startAndStop(home));
    {
        Peek bill(home + QStringLiteral("/Data/Bill.db"));
        QCOMPARE(bill.value(QStringLiteral("SELECT count(*) FROM BillChange")), qint64(0));
        QCOMPARE(bill.value(QStringLiteral("SELECT count(*) FROM BillChangeRec")), qint64(0));
    }
    QProcess child;
    child.start(selfBinary(), {QStringLiteral("--child"), home, QStringLiteral("keep")});
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitCode(), 0);
    const QStringList rows = changeLogRows(home);
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows.first().endsWith(QLatin1Char('|') + ChargeTexts::keepLog()));
    Peek bill(home + QStringLiteral("/Data/Bill.db"));
    QCOMPARE(bill.value(QStringLiteral("SELECT Records FROM BillChange")), qint64(20));
    // Logged at once: the next start adds nothing.
    QVERIFY(startAndStop(home));
    QCOMPARE(changeLogRows(home), rows);
}

int main(int argc, char **argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                        argc >= 5 && qstrcmp(argv[4], "end-before-log") == 0);
    }
    QCoreApplication app(argc, argv);
    TestChargesChangeLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_charges_changelog.moc"
