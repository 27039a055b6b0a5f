// Extension parameters against a real parameter database: the load rules, the messages
// 21 and 22 as the dispatcher hands them over, the deposits and their log entries, the
// wake-up count-down, the balance from call records, and the three copies (table row,
// record, grid cell) kept in step.

#include "TestLink.h"
#include "ScriptedPrompter.h"
#include "TestHome.h"
#include "core/Database.h"
#include "operators/Operators.h"
#include "params/extensions/ExtPresentation.h"
#include "params/extensions/ExtensionFamily.h"
#include "params/system/SystemFamily.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

namespace {

// Every case opens fresh stores in init, then start() writes the equipped count into the system
// parameters, loads both families and hooks the extension handlers to a fake link. A case then
// drives the model by feeding wire lines to that link or by calling the model directly. It checks
// the same value three ways: from the in-memory record, from the InsideExt table through stored(),
// and from what the grid gets via shownText, the tick and colour roles and the dataChanged and
// recordChanged signals. Failures are provoked in the database itself, by renaming the table or
// adding an aborting trigger, and the helpers here read the table back without the model. stored()
// returns the marker <no row> when the query fails or finds nothing, so a missing row shows up as
// a plain mismatch.
QString stored(const QString &column, int physical)
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT %1 FROM InsideExt WHERE CsIndex = ?").arg(column));
    q.addBindValue(physical);
    if (!q.exec() || !q.next())
        return QStringLiteral("<no row>");
    return q.value(0).toString();
}

// Binds the values positionally in the given order and returns only whether the statement ran, so
// an UPDATE that matches no row still counts as success.
bool execSql(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(Db::switchDb());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

// Returns -1 when the count cannot be read, a value that can never equal an expected before + 1.
int logRows()
{
    QSqlQuery q(Db::switchDb());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM Log")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// One Log row as lastLog reads it: kind from lb, state from zt, description from bezh, code from
// aCode and amount from aFore; the -1 defaults mark that no row was read.
struct LogRow
{
    int kind = -1;
    int state = -1;
    int index = -1;
    QString description;
    QString code;
    double amount = 0;
};

// Takes the newest row by rowid, which is the entry written by the last logged action; if the
// query fails the defaults come back.
LogRow lastLog()
{
    QSqlQuery q(Db::switchDb());
    LogRow row;
    if (q.exec(QStringLiteral("SELECT lb, zt, \"index\", bezh, aCode, aFore FROM Log ORDER BY rowid DESC LIMIT 1"))
        && q.next())
        row = {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toString(),
               q.value(4).toString(), q.value(5).toDouble()};
    return row;
}

} // namespace

// Each slot loads its own models through start(), which is kept out of init so that a slot can
// first alter InsideExt and have the load see it.
class TestParamsExtensions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void loadRules();
    void loadShowsTheEquippedExtensions();
    void message21Examples_data();
    void message21Examples();
    void message22Examples_data();
    void message22Examples();
    void threeCopiesAgree_data();
    void threeCopiesAgree();
    void failedTableUpdateLeavesRecordUnchanged();
    void valueOfSeveralColumnsIsAllOrNothing();
    void physicalNumbersOutsideTheRecords_data();
    void physicalNumbersOutsideTheRecords();
    void depositModeOffClearsDeposits();
    void setDepositCorrectsCumulativeAndLogs();
    void depositsWhileBusyOrDuringABatch();
    void addDepositLogs();
    void wakeUpCountDown_data();
    void wakeUpCountDown();
    void balanceFromCallRecords();
    void userText();
    void searchByFlexibleNumber();
    void newFlexibleNumberRefreshesTargets();
    void readAllAndEdits();

private:
    void start(int equipped = 120);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<SystemFamily> m_system;
    std::unique_ptr<ExtensionFamily> m_family;
    std::unique_ptr<TestLink> m_link;
};

void TestParamsExtensions::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->openStores());
    // Operator 0 is made current so the permission checks on edits pass; readAllAndEdits switches
    // to -1 to see them refuse.
    OperatorSession::instance().setCurrent(0);
    m_link = std::make_unique<TestLink>();
}

void TestParamsExtensions::cleanup()
{
    // The family holds the system model and the link as its command sink, so it is destroyed
    // before them, and the stores go last.
    m_family.reset();
    m_system.reset();
    m_link.reset();
    m_home.reset();
}

// Loads the system parameters (with the given number of extensions) and the extensions,
// as the start-up does, and registers the handlers with the fake link.
void TestParamsExtensions::start(int equipped)
{
    // SysPara row 3 holds the number of equipped extensions; loadShowsTheEquippedExtensions sees
    // the grid's row count follow it.
    QVERIFY(execSql(QStringLiteral("UPDATE SysPara SET CsValue = ? WHERE CsIndex = 3"), {QString::number(equipped)}));
    m_system = std::make_unique<SystemFamily>();
    m_family = std::make_unique<ExtensionFamily>();
    QVERIFY(m_system->load());
    // The two models are cross-linked before the extension load runs; the system side names
    // extensions through this directory, as newFlexibleNumberRefreshesTargets checks.
    m_family->setSystemParameters(m_system->model());
    m_system->setExtensionDirectory(m_family->model());
    QVERIFY(m_family->load());
    // The sink receives what the family sends (readAll, edits), and registerHandlers is what lets
    // TestLink::receive reach the model.
    m_family->setCommandSink(m_link.get());
    m_family->registerHandlers(*m_link);
}

void TestParamsExtensions::loadRules()
{
    // Row 4 gets a value that breaks each load rule: a non-number fee, grade 9, a three-decimal
    // balance, a non-number listen flag, a show-call of 2 and 60 characters of text.
    QVERIFY(execSql(QStringLiteral("UPDATE InsideExt SET CsFee = 'abc', CsGradeA = '9', CsType = '3', CsFore = '12.345', "
                                   "CsListen = 'abc', CsShowCall = '2', CsInfo = ? WHERE CsIndex = 4"),
                    {QString(60, QLatin1Char('x'))}));
    // Fee 0 on row 5 is the unticked counterpart to row 4.
    QVERIFY(execSql(QStringLiteral("UPDATE InsideExt SET CsFee = 0 WHERE CsIndex = 5")));
    start();
    const ExtensionModel *m = m_family->model();
    const ExtRecord &r = m->record(4);
    QCOMPARE(r[Ext::Fee], QStringLiteral("1")); // not a number: charged
    QVERIFY(m->data(m->cell(4, QStringLiteral("Fee")), ExtensionModel::TickRole).toBool());
    QVERIFY(!m->data(m->cell(5, QStringLiteral("Fee")), ExtensionModel::TickRole).toBool());
    // Grade 9 is loaded as 7, 12.345 is rounded to 12.35, the bad flags fall back to 0 and the
    // text is cut from 60 to 50 characters, all only in memory.
    QCOMPARE(r[Ext::GradeA], QStringLiteral("7"));
    QCOMPARE(r[Ext::Type], QStringLiteral("3"));
    QCOMPARE(r[Ext::Fore], QStringLiteral("12.35"));
    QCOMPARE(r[Ext::Listen], QStringLiteral("0"));
    QCOMPARE(r[Ext::ShowCall], QStringLiteral("0"));
    QCOMPARE(r[Ext::Info].size(), 50);
    // Type 3 survives the load and is shown through its display text rather than the raw digit.
    QCOMPARE(m->shownText(4, QStringLiteral("Type")), QStringLiteral("本组禁止"));
    QCOMPARE(m->shownText(4, QStringLiteral("Fore")), QStringLiteral("12.35"));
    // Physical 0 shows 8001; with flexibleNumber(100) = 8101 and flexibleNumber(119) = 8120
    // elsewhere, the defaults run 8001 plus the physical number.
    QCOMPARE(m->shownText(0, QStringLiteral("Code")), QStringLiteral("8001"));
    // The table keeps what it holds.
    QCOMPARE(stored(QStringLiteral("CsGradeA"), 4), QStringLiteral("9"));
}

void TestParamsExtensions::loadShowsTheEquippedExtensions()
{
    start(64);
    // With 64 equipped the grid has 64 rows, while record 100 still answers.
    QCOMPARE(m_family->model()->rowCount(), 64);
    QCOMPARE(m_family->model()->equipped(), 64);
    // Records beyond the equipped extensions are still loaded for the other families.
    QCOMPARE(m_family->model()->flexibleNumber(100), QStringLiteral("8101"));
    m_family->model()->setBusy(3, true);
    QVERIFY(m_family->model()->isBusy(3));
    QVERIFY(m_family->load());
    QVERIFY(!m_family->model()->isBusy(3)); // cleared at load
}

void TestParamsExtensions::message21Examples_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QList<int>>("physicals");
    QTest::addColumn<QStringList>("values"); // what the records and the table hold afterwards

    // The two blanks stop the run: physicals 0 to 4 take 1 to 5, and physical 5 keeps its loaded
    // 7, so the 06 after the blank is never applied.
    QTest::newRow("grades stop at the blank value")
        << "CC210300000102030405  06" << "CsGradeA" << QList<int>{0, 1, 2, 3, 4, 5}
        << QStringList{"1", "2", "3", "4", "5", "7"};
    // Physicals 4 and 5 take 801 and 802 with the F padding dropped; 3 and 6 are the neighbours
    // and keep their defaults 8004 and 8007.
    QTest::newRow("flexible numbers") << "CC21000004801FFFFF0802FFFF" << "CsCode" << QList<int>{3, 4, 5, 6}
                                      << QStringList{"8004", "801", "802", "8007"};
    // A call-limit value is 16 characters, two per slot; slot 2 writes the third pair (characters
    // 4 and 5) of physicals 16 and 17, and 18, past the run, stays zero.
    QTest::newRow("call limits of slot 2") << "CC2114020010050A" << "CsCallLimit" << QList<int>{16, 17, 18}
                                           << QStringList{"0000050000000000", "00000A0000000000", "0000000000000000"};
    QTest::newRow("wake-up times") << "CC21180020071E02FFFFFF" << "CsWakeTime" << QList<int>{32, 33}
                                   << QStringList{"071E", "FFFF"};
    // 0G is not a hex digit, so physical 49 keeps 0 while 48 and 50 still take 1 and 2.
    QTest::newRow("bad value skipped, others kept") << "CC21060030010G02" << "CsDept" << QList<int>{48, 49, 50}
                                                    << QStringList{"1", "0", "2"};
}

void TestParamsExtensions::message21Examples()
{
    QFETCH(QString, line);
    QFETCH(QString, column);
    QFETCH(QList<int>, physicals);
    QFETCH(QStringList, values);
    start();
    m_link->receive(line);
    // Characters 4 and 5 name the field, e.g. "03" in the first row, and fieldInfo maps it to the
    // record column to compare.
    const int field = line.mid(4, 2).toInt();
    const Ext::Column c = Ext::fieldInfo(field)->column;
    for (int k = 0; k < physicals.size(); ++k) {
        const int p = physicals[k];
        QCOMPARE(m_family->model()->record(p)[c], values[k]);
        QCOMPARE(stored(column, p), values[k]);
    }
}

void TestParamsExtensions::message22Examples_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QList<int>>("physicals");
    QTest::addColumn<QStringList>("values");

    // Physicals 8 and 15, the ends of the block, become 1, while 7 and 16 just outside it stay 0.
    QTest::newRow("51 marks a block of eight") << "CC2251000B01" << "CsExtPoleSwitch" << QList<int>{7, 8, 15, 16}
                                               << QStringList{"0", "1", "1", "0"};
    // Slot 3 lands in the fourth pair of physical 5 and physical 4 stays zero; with slot 2 in
    // message 21 this shows slot n writes pair n counted from zero, so slot 8 is past the eight
    // pairs and changes nothing.
    QTest::newRow("14 slot 3 of extension 5") << "CC22140300051E" << "CsCallLimit" << QList<int>{5, 4}
                                              << QStringList{"0000001E00000000", "0000000000000000"};
    QTest::newRow("14 slot 8 changes nothing") << "CC22140800051E" << "CsCallLimit" << QList<int>{5}
                                               << QStringList{"0000000000000000"};
    // 10 is refused for this field and 0 stays, while 0F in the next row is read as hex and stored
    // as 15.
    QTest::newRow("06 value 10 ignored") << "CC2206000510" << "CsDept" << QList<int>{5} << QStringList{"0"};
    QTest::newRow("06 value 0F") << "CC220600050F" << "CsDept" << QList<int>{5} << QStringList{"15"};
    QTest::newRow("03 grade") << "CC2203001005" << "CsGradeA" << QList<int>{16} << QStringList{"5"};
    QTest::newRow("23 outside group") << "CC22230005B001" << "CsBusyCall" << QList<int>{5} << QStringList{"B2"};
}

void TestParamsExtensions::message22Examples()
{
    QFETCH(QString, line);
    QFETCH(QString, column);
    QFETCH(QList<int>, physicals);
    QFETCH(QStringList, values);
    start();
    m_link->receive(line);
    const Ext::Column c = Ext::fieldInfo(line.mid(4, 2).toInt())->column;
    for (int k = 0; k < physicals.size(); ++k) {
        QCOMPARE(m_family->model()->record(physicals[k])[c], values[k]);
        QCOMPARE(stored(column, physicals[k]), values[k]);
    }
}

void TestParamsExtensions::threeCopiesAgree_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("tableText");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("tick");

    // Each row sets one field of physical 7 and gives the table text, the shown text and the tick
    // that must follow; switch and boolean fields show no text and use the tick instead.
    QTest::newRow("grade") << "CC2204000703" << "CsGradeB" << "GradeB" << "3" << "3" << false;
    QTest::newRow("attribute") << "CC2205000700" << "CsType" << "Type" << "0" << "特权分机" << false;
    QTest::newRow("switch") << "CC2207000701" << "CsShowCall" << "ShowCall" << "1" << "" << true;
    QTest::newRow("boolean") << "CC2248000701" << "CsListen" << "Listen" << "1" << "" << true;
    QTest::newRow("wake-up") << "CC2218000708000A" << "CsWakeTime" << "WakeTime" << "0800" << "08:00" << false;
    QTest::newRow("hot line") << "CC22220007A005" << "CsHotType" << "HotType" << "A005" << "8006" << false;
    QTest::newRow("rent") << "CC2241000714" << "CsRent" << "Rent" << "20" << "20.00" << false;
    QTest::newRow("no disturb") << "CC2228000701" << "CsNoFaze" << "NoFaze" << "01" << "内线" << false;
}

void TestParamsExtensions::threeCopiesAgree()
{
    QFETCH(QString, line);
    QFETCH(QString, column);
    QFETCH(QString, key);
    QFETCH(QString, tableText);
    QFETCH(QString, shown);
    QFETCH(bool, tick);
    start();
    ExtensionModel *m = m_family->model();
    // The spy exists before the message, so every dataChanged the message causes is caught.
    QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
    m_link->receive(line);
    QCOMPARE(stored(column, 7), tableText);
    QCOMPARE(m->record(7)[Ext::fieldInfo(line.mid(4, 2).toInt())->column], tableText);
    QCOMPARE(m->shownText(7, key), shown);
    QCOMPARE(m->data(m->cell(7, key), ExtensionModel::TickRole).toBool(), tick);
    // The grid was told about the row.
    QVERIFY(!changed.isEmpty());
    const QModelIndex cell = m->cell(7, key);
    bool covered = false;
    // Some emission must span both row 7 and the cell's column; one for another row or a narrower
    // column range does not count.
    for (const QList<QVariant> &args : changed) {
        const QModelIndex from = args.at(0).toModelIndex();
        const QModelIndex to = args.at(1).toModelIndex();
        covered = covered || (from.row() <= 7 && to.row() >= 7 && from.column() <= cell.column() && to.column() >= cell.column());
    }
    QVERIFY(covered);
}

void TestParamsExtensions::failedTableUpdateLeavesRecordUnchanged()
{
    start();
    ExtensionModel *m = m_family->model();
    // Renaming the table makes every later UPDATE on InsideExt fail while the model still holds
    // its records.
    QVERIFY(execSql(QStringLiteral("ALTER TABLE InsideExt RENAME TO InsideExtGone")));
    QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
    QSignalSpy records(m, &ExtensionModel::recordChanged);
    // Field 3 on physical 5 would set grade 3; with the table gone the model reports Ignored
    // instead of storing.
    QCOMPARE(m->decode(3, QStringLiteral("000503")), Decode::Ignored);
    QVERIFY(!m->setBalance(5, QStringLiteral("12.5")));
    QCOMPARE(m->record(5)[Ext::GradeA], QStringLiteral("7"));
    QCOMPARE(m->record(5)[Ext::Fore], QStringLiteral("0"));
    QCOMPARE(m->shownText(5, QStringLiteral("GradeA")), QStringLiteral("7"));
    // Neither signal fires, so neither the grid nor any listener sees a value the table lacks.
    QVERIFY(changed.isEmpty());
    QVERIFY(records.isEmpty());
    QVERIFY(execSql(QStringLiteral("ALTER TABLE InsideExtGone RENAME TO InsideExt")));
    // Once the table is back the same decode is stored and shown, so the earlier refusal came only
    // from the failed update.
    QCOMPARE(m->decode(3, QStringLiteral("000503")), Decode::Stored);
    QCOMPARE(m->shownText(5, QStringLiteral("GradeA")), QStringLiteral("3"));
}

void TestParamsExtensions::valueOfSeveralColumnsIsAllOrNothing()
{
    // The wake-up time and count are one value: when the count cannot be stored the time
    // is not stored either, and the record keeps both.
    start();
    // RAISE(ABORT) fails any UPDATE touching CsWakeType as a whole statement.
    QVERIFY(execSql(QStringLiteral("CREATE TRIGGER refuse_count BEFORE UPDATE OF CsWakeType ON InsideExt "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    ExtensionModel *m = m_family->model();
    QCOMPARE(m->decode(18, QStringLiteral("0005071E03")), Decode::Ignored);
    // The time column, which the trigger does not guard, still reads FFFF.
    QCOMPARE(stored(QStringLiteral("CsWakeTime"), 5), QStringLiteral("FFFF"));
    QCOMPARE(m->record(5)[Ext::WakeTime], QStringLiteral("FFFF"));
    QVERIFY(execSql(QStringLiteral("DROP TRIGGER refuse_count")));
    QCOMPARE(m->decode(18, QStringLiteral("0005071E03")), Decode::Stored);
    QCOMPARE(stored(QStringLiteral("CsWakeTime"), 5), QStringLiteral("071E"));
    QCOMPARE(stored(QStringLiteral("CsWakeType"), 5), QStringLiteral("03"));
}

void TestParamsExtensions::physicalNumbersOutsideTheRecords_data()
{
    QTest::addColumn<int>("equipped");
    QTest::addColumn<QString>("line");
    // Each line aims at a physical number with no equipped record: past the last record, far out,
    // past a smaller equipped count, a balance, a bulk run reaching past 119, and a block of eight
    // starting past the equipped.
    QTest::newRow("beyond 119") << 120 << "CC2203007801";
    QTest::newRow("far beyond") << 120 << "CC2203FFF001";
    QTest::newRow("beyond the equipped") << 64 << "CC2203004001";
    QTest::newRow("balance beyond the equipped") << 64 << "CC2245004000006432";
    QTest::newRow("bulk running past 119") << 120 << "CC210300770102";
    QTest::newRow("block of eight past the equipped") << 64 << "CC2251004001";
}

void TestParamsExtensions::physicalNumbersOutsideTheRecords()
{
    QFETCH(int, equipped);
    QFETCH(QString, line);
    start(equipped);
    const ExtensionModel *m = m_family->model();
    // Everything from the first extension that is not equipped on, in memory and in the table.
    const auto snapshot = [&] {
        QStringList texts;
        for (int p = equipped; p < Ext::Records; ++p)
            texts << QStringList(m->record(p).text.begin(), m->record(p).text.end()).join(QLatin1Char('|'));
        QSqlQuery q(Db::switchDb());
        q.prepare(QStringLiteral("SELECT * FROM InsideExt WHERE CsIndex >= ? ORDER BY CsIndex"));
        q.addBindValue(equipped);
        // If the query fails only the in-memory part is compared.
        if (q.exec()) {
            while (q.next()) {
                for (int c = 0; c < q.record().count(); ++c)
                    texts << q.value(c).toString();
            }
        }
        return texts;
    };
    const QStringList before = snapshot();
    QSignalSpy records(m, &ExtensionModel::recordChanged);
    m_link->receive(line);
    // Any recordChanged that does fire must name an equipped row, so a bulk run may still apply
    // the part that lies in range.
    for (const QList<QVariant> &args : records)
        QVERIFY(args.at(0).toInt() < equipped);
    // Balances are refused at the first non-equipped number and below zero.
    QVERIFY(!m_family->model()->setBalance(equipped, QStringLiteral("1")));
    QVERIFY(!m_family->model()->setBalance(-1, QStringLiteral("1")));
    QCOMPARE(snapshot(), before);
}

void TestParamsExtensions::depositModeOffClearsDeposits()
{
    start();
    ExtensionModel *m = m_family->model();
    m_link->receive(QStringLiteral("CC2243000500")); // deposit mode on
    QCOMPARE(m->shownText(5, QStringLiteral("CreType")), QStringLiteral("押  金"));
    QVERIFY(m->setBalance(5, QStringLiteral("20")));
    // CsIniFore is changed in the table alone and reloaded, so the record picks up 50 without any
    // message.
    QVERIFY(execSql(QStringLiteral("UPDATE InsideExt SET CsIniFore = '50' WHERE CsIndex = 5")));
    QVERIFY(m_family->load());
    QCOMPARE(m->record(5)[Ext::IniFore], QStringLiteral("50"));

    // FF turns deposit mode off, which clears both the balance and the cumulative deposit in the
    // record and the table.
    m_link->receive(QStringLiteral("CC22430005FF"));
    QCOMPARE(m->record(5)[Ext::Fore], QStringLiteral("0"));
    QCOMPARE(m->record(5)[Ext::IniFore], QStringLiteral("0"));
    QCOMPARE(m->record(5)[Ext::CreType], QStringLiteral("FF"));
    QCOMPARE(stored(QStringLiteral("CsFore"), 5), QStringLiteral("0"));
    QCOMPARE(stored(QStringLiteral("CsIniFore"), 5), QStringLiteral("0"));
    QCOMPARE(stored(QStringLiteral("CsCreType"), 5), QStringLiteral("FF"));
    QCOMPARE(m->shownText(5, QStringLiteral("CreType")), QStringLiteral("非押金"));
    QCOMPARE(m->shownText(5, QStringLiteral("Fore")), QStringLiteral("0.00"));
}

void TestParamsExtensions::setDepositCorrectsCumulativeAndLogs()
{
    // Physical 5 starts with balance 20, cumulative 50 and deposit type 1.
    QVERIFY(execSql(QStringLiteral("UPDATE InsideExt SET CsFore = '20', CsIniFore = '50', CsCreType = '1' WHERE CsIndex = 5")));
    start();
    ExtensionModel *m = m_family->model();
    const int before = logRows();
    m_link->receive(QStringLiteral("CC2245000500006432"));
    // Setting the deposit to 100.5 moves the cumulative by the difference: 50 + (100.5 − 20) =
    // 130.5.
    QCOMPARE(m->record(5)[Ext::Fore], QStringLiteral("100.5"));
    QCOMPARE(m->record(5)[Ext::IniFore], QStringLiteral("130.5"));
    QCOMPARE(stored(QStringLiteral("CsFore"), 5), QStringLiteral("100.5"));
    QCOMPARE(stored(QStringLiteral("CsIniFore"), 5), QStringLiteral("130.5"));
    QCOMPARE(m->shownText(5, QStringLiteral("Fore")), QStringLiteral("100.50"));
    QCOMPARE(m->shownText(5, QStringLiteral("IniFore")), QStringLiteral("130.50"));
    // The set balance is drawn in ExtPresentation's fuchsia.
    QCOMPARE(m->data(m->cell(5, QStringLiteral("Fore")), ExtensionModel::TextColorRole).toString(),
             QLatin1String(ExtPresentation::Fuchsia));
    // Exactly one Log row is written, and its amount is the new balance, not the difference.
    QCOMPARE(logRows(), before + 1);
    const LogRow row = lastLog();
    QCOMPARE(row.kind, 62);
    QCOMPARE(row.state, 1);
    QCOMPARE(row.index, 5);
    QCOMPARE(row.description, QStringLiteral("设置分机押金=>8006为￥100.50"));
    QCOMPARE(row.code, QStringLiteral("8006"));
    QCOMPARE(row.amount, 100.5);
}

void TestParamsExtensions::depositsWhileBusyOrDuringABatch()
{
    QVERIFY(execSql(QStringLiteral("UPDATE InsideExt SET CsFore = '20', CsIniFore = '50', CsCreType = '1' WHERE CsIndex = 5")));
    start();
    ExtensionModel *m = m_family->model();
    const int before = logRows();
    // A busy extension takes neither the set deposit (45) nor the add (46): balance and cumulative
    // stay 20 and 50, and the table and the log do not change.
    m->setBusy(5, true);
    m_link->receive(QStringLiteral("CC2245000500006432"));
    m_link->receive(QStringLiteral("CC2246000500000A00"));
    QCOMPARE(m->record(5)[Ext::Fore], QStringLiteral("20"));
    QCOMPARE(m->record(5)[Ext::IniFore], QStringLiteral("50"));
    QCOMPARE(stored(QStringLiteral("CsFore"), 5), QStringLiteral("20"));
    QCOMPARE(logRows(), before);

    // While a batch session runs a set deposit only sets the balance.
    m->setBusy(5, false);
    bool batch = true;
    // The lambda reads batch by reference, so flipping the flag below takes effect without
    // installing a new check.
    m->setBatchRunningCheck([&batch] { return batch; });
    m_link->receive(QStringLiteral("CC2245000500006432"));
    // In a batch the balance moves to 100.5, but the cumulative stays 50 and no log entry is
    // written.
    QCOMPARE(m->record(5)[Ext::Fore], QStringLiteral("100.5"));
    QCOMPARE(m->record(5)[Ext::IniFore], QStringLiteral("50"));
    QCOMPARE(logRows(), before);
    batch = false;
    m_link->receive(QStringLiteral("CC2245000500007800"));
    QCOMPARE(m->record(5)[Ext::IniFore], QStringLiteral("69.5")); // 50 + 120 - 100.5
    // Only the deposit made outside the batch is logged.
    QCOMPARE(logRows(), before + 1);
}

void TestParamsExtensions::addDepositLogs()
{
    QVERIFY(execSql(QStringLiteral("UPDATE InsideExt SET CsFore = '20', CsIniFore = '50', CsCreType = '1' WHERE CsIndex = 9")));
    start();
    // The add message changes physical 9 by −5.5: balance 20 − 5.5 = 14.5 and cumulative 50 − 5.5
    // = 44.5.
    m_link->receive(QStringLiteral("CC2246000901000532"));
    QCOMPARE(m_family->model()->record(9)[Ext::Fore], QStringLiteral("14.5"));
    QCOMPARE(m_family->model()->record(9)[Ext::IniFore], QStringLiteral("44.5"));
    const LogRow row = lastLog();
    QCOMPARE(row.kind, 62);
    QCOMPARE(row.description, QStringLiteral("增加分机押金=>8010为￥-5.50"));
    // An add logs the change, −5.5, where a set logs the new balance.
    QCOMPARE(row.amount, -5.5);
    QCOMPARE(row.index, 9);
}

void TestParamsExtensions::wakeUpCountDown_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("countAfter");
    // The count is hex, so 0A counts down to 09; FF is never decremented, and the last attempt at
    // 01 also clears the time to FFFF and the count to 0.
    QTest::newRow("last attempt clears") << "01" << "FFFF" << "0";
    QTest::newRow("three become two") << "03" << "071E" << "02";
    QTest::newRow("ten become nine") << "0A" << "071E" << "09";
    QTest::newRow("unlimited stays") << "FF" << "071E" << "FF";
}

void TestParamsExtensions::wakeUpCountDown()
{
    QFETCH(QString, count);
    QFETCH(QString, time);
    QFETCH(QString, countAfter);
    start();
    ExtensionModel *m = m_family->model();
    // Field 18 on physical 7 sets the time and the count together; the count is checked as stored
    // before the attempt.
    m_link->receive(QStringLiteral("CC22180007071E") + count);
    QCOMPARE(m->record(7)[Ext::WakeType], count);
    // The attempt names the same physical and time as the message payload did.
    m->wakeUpAttempt(QStringLiteral("0007071E"));
    QCOMPARE(m->record(7)[Ext::WakeTime], time);
    QCOMPARE(m->record(7)[Ext::WakeType], countAfter);
    QCOMPARE(stored(QStringLiteral("CsWakeTime"), 7), time);
    QCOMPARE(stored(QStringLiteral("CsWakeType"), 7), countAfter);
}

void TestParamsExtensions::balanceFromCallRecords()
{
    start();
    ExtensionModel *m = m_family->model();
    QSignalSpy records(m, &ExtensionModel::recordChanged);
    // "-5.50" is stored as -5.5 and shown with two decimals, and exactly one recordChanged fires.
    QVERIFY(m->setBalance(12, QStringLiteral("-5.50")));
    QCOMPARE(m->record(12)[Ext::Fore], QStringLiteral("-5.5"));
    QCOMPARE(stored(QStringLiteral("CsFore"), 12), QStringLiteral("-5.5"));
    QCOMPARE(m->shownText(12, QStringLiteral("Fore")), QStringLiteral("-5.50"));
    QCOMPARE(records.count(), 1);
    // A non-number is refused and the balance stays.
    QVERIFY(!m->setBalance(12, QStringLiteral("abc")));
    QCOMPARE(m->record(12)[Ext::Fore], QStringLiteral("-5.5"));
}

void TestParamsExtensions::userText()
{
    start();
    ExtensionModel *m = m_family->model();
    // The surrounding spaces are trimmed before storing.
    QVERIFY(m->setUserText(3, QStringLiteral("  8楼前台  ")));
    QCOMPARE(m->record(3)[Ext::Info], QStringLiteral("8楼前台"));
    QCOMPARE(stored(QStringLiteral("CsInfo"), 3), QStringLiteral("8楼前台"));
    QCOMPARE(m->shownText(3, QStringLiteral("Info")), QStringLiteral("8楼前台"));
    // Quotes are stored as they stand.
    QVERIFY(m->setUserText(3, QStringLiteral("O'Brien\"; DROP TABLE InsideExt;--")));
    // The text comes back unchanged and the table still answers, so the value was bound rather
    // than spliced into the SQL.
    QCOMPARE(stored(QStringLiteral("CsInfo"), 3), QStringLiteral("O'Brien\"; DROP TABLE InsideExt;--"));
}

void TestParamsExtensions::searchByFlexibleNumber()
{
    // Physical 40 is given 8003, the default of physical 2, so two records share one number.
    QVERIFY(execSql(QStringLiteral("UPDATE InsideExt SET CsCode = '8003' WHERE CsIndex = 40")));
    start();
    const ExtensionModel *m = m_family->model();
    QCOMPARE(m->findByFlexible(QStringLiteral("8006")), 5);
    QCOMPARE(m->findByFlexible(QStringLiteral("8003")), 2); // the first of two
    // Only whole numbers match: 800 is a prefix of many numbers and finds nothing, and an empty
    // search also gives -1.
    QCOMPARE(m->findByFlexible(QStringLiteral("800")), -1);
    QCOMPARE(m->findByFlexible(QString()), -1);
    QCOMPARE(m->flexibleNumber(119), QStringLiteral("8120"));
    // Physical 120 has no record and gives an empty number.
    QCOMPARE(m->flexibleNumber(120), QString());
}

void TestParamsExtensions::newFlexibleNumberRefreshesTargets()
{
    start();
    ExtensionModel *m = m_family->model();
    // Physical 6's busy-call target is shown through physical 5's flexible number, 8006.
    m_link->receive(QStringLiteral("CC22230006A005"));
    QCOMPARE(m->shownText(6, QStringLiteral("BusyCall")), QStringLiteral("内线-8006"));
    QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
    // Renumbering physical 5 to 801 changes no field of physical 6, yet its shown target follows,
    // with one dataChanged covering row 6.
    m_link->receive(QStringLiteral("CC22000005801FFFFF"));
    QCOMPARE(m->shownText(6, QStringLiteral("BusyCall")), QStringLiteral("内线-801"));
    QCOMPARE(changed.count(), 1);
    const QModelIndex from = changed.first().at(0).toModelIndex();
    const QModelIndex to = changed.first().at(1).toModelIndex();
    QVERIFY(from.row() <= 6 && to.row() >= 6);

    // The system parameters name extensions by their flexible numbers too.
    TestLink sysLink;
    m_system->registerHandlers(sysLink);
    sysLink.receive(QStringLiteral("CC123305"));
    // System value 36 shows 801, the renumbered extension, through the directory set in start().
    QCOMPARE(m_system->model()->value(36), QStringLiteral("801"));
}

void TestParamsExtensions::readAllAndEdits()
{
    ScriptedPrompter prompter;
    start();
    // readAll sends one read-everything command.
    m_family->readAll();
    QCOMPARE(m_link->sent(), TestLink::wire(QStringList{QStringLiteral("20*FF*FFFF*FFFF")}));
    m_link->loseLink();
    // With the link down readAll sends nothing.
    m_family->readAll();
    QCOMPARE(m_link->sent().size(), 1);
    m_link->connectUp();

    // Edits only send; the record changes with the exchange's answer.
    prompter.type(QStringLiteral("3"));
    // The typed 3 becomes a field-3 command for physical 5; the record keeps 7 until the exchange
    // echoes it back.
    m_family->editCell(5, QStringLiteral("GradeA"));
    QCOMPARE(m_link->lastSent(), TestLink::wire(QStringLiteral("22*03*0005*03")));
    QCOMPARE(prompter.shown().last().text, QStringLiteral("请输入等级A"));
    QCOMPARE(prompter.shown().last().note, QStringLiteral("(等级为1-7)"));
    QCOMPARE(m_family->model()->record(5)[Ext::GradeA], QStringLiteral("7"));
    m_link->receive(QStringLiteral("CC2203000503"));
    QCOMPARE(m_family->model()->record(5)[Ext::GradeA], QStringLiteral("3"));

    // A refused entry, a question answered No, and the gate.
    prompter.type(QStringLiteral("9"));
    // 9 is outside 1-7, so an error is shown and no command is sent.
    m_family->editCell(5, QStringLiteral("GradeA"));
    QCOMPARE(prompter.lastText(), QStringLiteral("等级输入错误，请重新输入！"));
    QCOMPARE(prompter.shown().last().caption, QStringLiteral("Kelvan"));
    // Field 17 first gives physical 5 a password, so there is something to clear.
    m_link->receive(QStringLiteral("CC22170005") + QStringLiteral("1234"));
    prompter.answer(false);
    m_family->editCell(5, QStringLiteral("Pass"));
    QCOMPARE(prompter.lastText(), QStringLiteral("确认要清除密码？"));
    // The No answer sends nothing, so the count stays where the GradeA edit left it.
    QCOMPARE(m_link->sent().size(), 1);
    prompter.answer(true);
    m_family->editCell(5, QStringLiteral("Pass"));
    // Clearing sends FFFF in place of the password.
    QCOMPARE(m_link->lastSent(), TestLink::wire(QStringLiteral("22*17*0005*FFFF")));

    // Operator -1 lacks the permission, so both the edit and readAll only show the refusal text.
    OperatorSession::instance().setCurrent(-1);
    m_family->editCell(5, QStringLiteral("ShowCall"));
    m_family->readAll();
    QCOMPARE(m_link->sent().size(), 2);
    QCOMPARE(prompter.texts().mid(prompter.texts().size() - 2),
             QStringList(2, QStringLiteral("没有本功能的操作权限")));
    // Every scripted answer was used, so no prompt was skipped.
    QCOMPARE(prompter.unusedAnswers(), 0);
}

QTEST_GUILESS_MAIN(TestParamsExtensions)
#include "tst_params_extensions.moc"
