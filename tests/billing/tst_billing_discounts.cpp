// Discount periods and deposit grades against a real parameter database: the messages
// 77, 78 and 82 through the program's code table, the table row, memory and grid kept in
// step, the edits with their prompts and refusals, the paced write to every row, the
// rights and the link.

#include "ChargingLink.h"
#include "ScriptedPrompter.h"
#include "TestHome.h"
#include "billing/discounts/ChargeEdit.h"
#include "billing/discounts/ChargeTableFamily.h"
#include "core/Database.h"
#include "operators/Operators.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

QString stored(const QString &table, const QString &column, int index)
{
    QSqlQuery q(Db::switchDb());
    // Table and column names cannot be bound as parameters, so they are formatted into the
    // statement; only the row index is bound. Callers pass literals or column names taken from the
    // layout.
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE CsIndex = ?").arg(column, table));
    q.addBindValue(index);
    if (!q.exec() || !q.next())
        return QStringLiteral("<none>");
    return q.value(0).toString();
}

// Runs one statement on the switch database and reports only whether it succeeded. Tests use it to
// seed rows or install triggers, then reload a family so its memory matches the table.
bool execSql(const QString &sql)
{
    QSqlQuery q(Db::switchDb());
    return q.exec(sql);
}

// Gives two uppercase hex digits, zero-padded: 5 gives "05", 50 gives "32", 60 gives "3C". The
// width is a minimum, so values above 255 come out longer than two characters.
QString hex2(int v)
{
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

// The operation log: "lb zt index bezh" per row, oldest first.
QStringList logRows()
{
    QStringList rows;
    QSqlQuery q(Db::switchDb());
    // "index" is quoted because it is an SQL keyword. Ordering by Id gives insertion order, which
    // the log checks rely on when they look at the first and last rows.
    q.exec(QStringLiteral("SELECT lb, zt, \"index\", bezh FROM Log ORDER BY Id"));
    while (q.next())
        rows << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt())
                    .arg(q.value(3).toString());
    return rows;
}

} // namespace

// Each test gets a fresh home, link and pair of families from init. Both families send through the
// same link and register their message handlers on it, so one sent list shows commands from either
// family in order, and one received line reaches whichever family handles its code.
class TestBillingDiscounts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void periodMessages_data();
    void periodMessages();
    void gradeMessages_data();
    void gradeMessages();
    void oneLine77UpdatesTwelvePeriods();
    void line77OfTimesAndTypes();
    void indexesOutsideAreDropped();
    void failedTableUpdateChangesNothing();
    void loadRules();

    void periodEdits_data();
    void periodEdits();
    void gradeEdits_data();
    void gradeEdits();
    void editChangesNothingUntilTheEcho();
    void everyGradeIsPaced();
    void everyPeriodIsPaced();
    void lostLinkEndsThePacedRun();
    void readAll();
    void nothingWhileTheLinkIsDown();
    void rightRefused();

    void confirmedWritesAreLogged_data();
    void confirmedWritesAreLogged();
    void unconfirmedValuesLeaveNoLogRow();
    void everyConfirmedGradeIsLogged();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ChargingLink> m_link;
    std::unique_ptr<ChargeTableFamily> m_periods;
    std::unique_ptr<ChargeTableFamily> m_grades;
};

// Opens the stores and makes operator 0 current; rightRefused switches to operator 2 and expects
// refusals, so the other tests depend on operator 0 being allowed. It then builds the period and
// grade families from their layouts, wires each one to the link in both directions and loads their
// rows. Any failure stops the test before its body runs.
void TestBillingDiscounts::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->openStores());
    OperatorSession::instance().setCurrent(0);
    m_link = std::make_unique<ChargingLink>();
    m_periods = std::make_unique<ChargeTableFamily>(ChargeLayout::periods());
    m_grades = std::make_unique<ChargeTableFamily>(ChargeLayout::grades());
    for (ChargeTableFamily *f : {m_periods.get(), m_grades.get()}) {
        f->setCommandSink(m_link.get());
        f->registerHandlers(*m_link);
        QVERIFY(f->load());
    }
}

// Resets the families before the link they were handed as a raw pointer, and the home last, so
// nothing that points at the link or the databases outlives them.
void TestBillingDiscounts::cleanup()
{
    m_periods.reset();
    m_grades.reset();
    m_link.reset();
    m_home.reset();
}

void TestBillingDiscounts::periodMessages_data()
{
    // Each row is a raw line: "CC", code 78, a two-digit sub-code, a four-digit hex period index,
    // then the hex value. Index and column name the cell it must reach. In these rows the grid
    // column is the sub-code plus one: 01 gives 2, 04 gives 5, 10 gives 11, 13 gives 14. The
    // adjacent literals are joined by the compiler; the split only marks where the value begins.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expected"); // as stored; empty: ignored
    QTest::addColumn<QString>("shown");

    // Sub-code 01, index 0x0003 = 3, value 02: period 3's type becomes "2". Value 00 turns it off,
    // and 03 is refused.
    QTest::newRow("type 2") << "CC78010003" "02" << 3 << 2 << "2" << "时段2";
    QTest::newRow("type off") << "CC78010003" "00" << 3 << 2 << "0" << "关";
    QTest::newRow("type 3 ignored") << "CC78010003" "03" << 3 << 2 << "" << "";
    // "081E" is hour 0x08 and minute 0x1E = 30, stored and shown as "08:30". The next rows refuse
    // hour 0x18 = 24 and minute 0x3C = 60.
    QTest::newRow("start 08:30") << "CC78020005" "081E" << 5 << 3 << "08:30" << "08:30";
    QTest::newRow("end 23:59") << "CC7803000B" "173B" << 11 << 4 << "23:59" << "23:59";
    QTest::newRow("24:00 ignored") << "CC78020005" "1800" << 5 << 3 << "" << "";
    QTest::newRow("minute 60 ignored") << "CC78030005" "083C" << 5 << 4 << "" << "";
    // 0x32 = 50 is stored as "50" and shown with a percent sign. 0x64 = 100 is accepted and 0x65 =
    // 101 is not, so 100 is the ceiling.
    QTest::newRow("sub-code 04 InnerPercent1") << "CC78040000" "0032" << 0 << 5 << "50" << "50%";
    QTest::newRow("sub-code 10 NationPercent2") << "CC78100001" "0064" << 1 << 11 << "100" << "100%";
    QTest::newRow("sub-code 10: 0065 ignored") << "CC78100001" "0065" << 1 << 11 << "" << "";
    QTest::newRow("sub-code 13 MobilPercent2") << "CC78130002" "0000" << 2 << 14 << "0" << "0%";
    // A value that is not hex, or no value at all, changes nothing.
    QTest::newRow("not hexadecimal") << "CC78050002" "00G1" << 2 << 6 << "" << "";
    QTest::newRow("no value") << "CC78050002" << 2 << 6 << "" << "";
}

// Takes the table and memory values before the line arrives, so the refused rows can show that
// neither moved. An accepted row must agree in three places: the table column, the held stored
// form and the grid's display text.
void TestBillingDiscounts::periodMessages()
{
    QFETCH(QString, line);
    QFETCH(int, index);
    QFETCH(int, column);
    QFETCH(QString, expected);
    QFETCH(QString, shown);
    const ChargeTableModel *model = m_periods->model();
    // The table column comes from the layout entry for the grid column, so the SQL check reads the
    // same cell the handler writes.
    const QString tableColumn = QString::fromLatin1(ChargeLayout::periods().columns[size_t(column)].tableColumn);
    const QString beforeTable = stored(QStringLiteral("PabxTimes"), tableColumn, index);
    const QString beforeHeld = model->held(index, column);
    m_link->receive(line);
    if (expected.isEmpty()) {
        QCOMPARE(stored(QStringLiteral("PabxTimes"), tableColumn, index), beforeTable);
        QCOMPARE(model->held(index, column), beforeHeld);
        return;
    }
    // Table, memory and grid say the same.
    QCOMPARE(stored(QStringLiteral("PabxTimes"), tableColumn, index), expected);
    QCOMPARE(model->held(index, column), expected);
    QCOMPARE(model->data(model->index(index, column)).toString(), shown);
}

// Same line format with code 82, aimed at the Cre table. In these rows the sub-code equals the
// grid column.
void TestBillingDiscounts::gradeMessages_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("shown");

    // 0x0032 = 50 is shown with two decimals as "50.00". Index 0x1F = 31 is the last of 32 grades.
    // 0x270F = 9999 is accepted and 0x2710 = 10000 is refused.
    QTest::newRow("minimum deposit 50") << "CC82010000" "0032" << 0 << 1 << "50" << "50.00";
    QTest::newRow("third deposit 9999") << "CC8209001F" "270F" << 31 << 9 << "9999" << "9999.00";
    QTest::newRow("deposit 10000 ignored") << "CC82030004" "2710" << 4 << 3 << "" << "";
    // The cut-off is a flag: 01 and 00 are stored as "1" and "0" and shown as yes/no words, and 02
    // is refused.
    QTest::newRow("cut: yes") << "CC82020004" "01" << 4 << 2 << "1" << "是";
    QTest::newRow("cut: no") << "CC82020004" "00" << 4 << 2 << "0" << "否";
    QTest::newRow("cut: 02 changes nothing") << "CC82020004" "02" << 4 << 2 << "" << "";
    QTest::newRow("level 8") << "CC82040007" "08" << 7 << 4 << "8" << "8";
    // A level is read from the first two characters of the value only, so "05FF" stores 5. 08 is
    // accepted and 09 is refused.
    QTest::newRow("level from the first two characters") << "CC82110007" "05FF" << 7 << 11 << "5" << "5";
    QTest::newRow("level 9 ignored") << "CC82050007" "09" << 7 << 5 << "" << "";
    // Sub-code 12 maps to a column with no table column in the layout, so nothing may change.
    QTest::newRow("sub-code 12 has no column") << "CC82120007" "01" << 7 << 12 << "" << "";
}

void TestBillingDiscounts::gradeMessages()
{
    QFETCH(QString, line);
    QFETCH(int, index);
    QFETCH(int, column);
    QFETCH(QString, expected);
    QFETCH(QString, shown);
    const ChargeTableModel *model = m_grades->model();
    // The layout gives a null table column for grade column 12. "CsInfo" is read instead so the
    // unchanged check still has a cell to compare. The refused rows compare display text rather
    // than held values.
    const char *name = ChargeLayout::grades().columns[size_t(column)].tableColumn;
    const QString tableColumn = QString::fromLatin1(name ? name : "CsInfo");
    const QString beforeTable = stored(QStringLiteral("Cre"), tableColumn, index);
    const QString beforeShown = model->data(model->index(index, column)).toString();
    m_link->receive(line);
    if (expected.isEmpty()) {
        QCOMPARE(stored(QStringLiteral("Cre"), tableColumn, index), beforeTable);
        QCOMPARE(model->data(model->index(index, column)).toString(), beforeShown);
        return;
    }
    QCOMPARE(stored(QStringLiteral("Cre"), tableColumn, index), expected);
    QCOMPARE(model->held(index, column), expected);
    QCOMPARE(model->data(model->index(index, column)).toString(), shown);
}

// Message 77 carries one value for each of twelve periods: sub-code 04, start index 0000, then
// twelve two-digit hex values. 50+p gives 0x32 to 0x3D, so period p gets 50+p in InnerPercent1,
// which is grid column 5.
void TestBillingDiscounts::oneLine77UpdatesTwelvePeriods()
{
    QString line = QStringLiteral("CC77040000");
    for (int p = 0; p < 12; ++p)
        line += hex2(50 + p);
    m_link->receive(line);
    const ChargeTableModel *model = m_periods->model();
    for (int p = 0; p < 12; ++p) {
        QCOMPARE(stored(QStringLiteral("PabxTimes"), QStringLiteral("InnerPercent1"), p), QString::number(50 + p));
        QCOMPARE(model->data(model->index(p, 5)).toString(), QString::number(50 + p) + QLatin1Char('%'));
    }
}

void TestBillingDiscounts::line77OfTimesAndTypes()
{
    // Times are four characters wide, types two (the second one counts); a value out of
    // range leaves only its own period as it was.
    QString times = QStringLiteral("CC77020000");
    QString types = QStringLiteral("CC77010000");
    for (int p = 0; p < 12; ++p) {
        // Period 5 gets "1900", hour 0x19 = 25, which is refused. Every other period gets
        // hex2(p)+hex2(p*5); for example p = 11 gives "0B37", which is 11:55.
        times += p == 5 ? QStringLiteral("1900") : hex2(p) + hex2(p * 5);
        // Types go 0, 1, 2 by p % 3. Period 7 gets "09", which is refused.
        types += p == 7 ? QStringLiteral("09") : QStringLiteral("0") + QString::number(p % 3);
    }
    // Period 5's start time is captured first, because its refused value must leave exactly this
    // in place.
    const QString held5 = m_periods->model()->held(5, 3);
    m_link->receive(times);
    m_link->receive(types);
    for (int p = 0; p < 12; ++p) {
        const QString time = QStringLiteral("%1:%2").arg(p, 2, 10, QLatin1Char('0')).arg(p * 5, 2, 10, QLatin1Char('0'));
        QCOMPARE(stored(QStringLiteral("PabxTimes"), QStringLiteral("TimeBegin"), p), p == 5 ? held5 : time);
        if (p != 7)
            QCOMPARE(stored(QStringLiteral("PabxTimes"), QStringLiteral("DayTime"), p), QString::number(p % 3));
    }
    // Period 7's refused "09" leaves the "0" its row already held.
    QCOMPARE(stored(QStringLiteral("PabxTimes"), QStringLiteral("DayTime"), 7), QStringLiteral("0"));
}

void TestBillingDiscounts::indexesOutsideAreDropped()
{
    // A "77" that starts at period 6 reaches periods 6-11 and drops the rest; single
    // values outside the tables are dropped.
    QString line = QStringLiteral("CC77050006");
    for (int p = 0; p < 12; ++p)
        line += QStringLiteral("28"); // 40
    m_link->receive(line);
    for (int p = 0; p < 12; ++p)
        QCOMPARE(stored(QStringLiteral("PabxTimes"), QStringLiteral("NationPercent1"), p), p >= 6 ? "40" : "100");
    // Index 0x000C = 12 is one past the last period. For grades, 0x0020 = 32 and 0xFFFF are past
    // the last grade. None of them may land on grade 0, whose Deposit0 stays "0".
    m_link->receive(QStringLiteral("CC7805000C0028"));
    m_link->receive(QStringLiteral("CC8201002000FF"));
    m_link->receive(QStringLiteral("CC8201FFFF00FF"));
    QCOMPARE(stored(QStringLiteral("Cre"), QStringLiteral("Deposit0"), 0), QStringLiteral("0"));
}

void TestBillingDiscounts::failedTableUpdateChangesNothing()
{
    // The trigger aborts every UPDATE on Cre, so the table write fails. Memory and grid must still
    // show 0 and "0.00": the model changes only after the table does.
    QVERIFY(execSql(QStringLiteral("CREATE TRIGGER no_cre BEFORE UPDATE ON Cre BEGIN SELECT RAISE(ABORT, 'no'); END")));
    m_link->receive(QStringLiteral("CC820100030032"));
    QCOMPARE(m_grades->model()->held(3, 1), QStringLiteral("0"));
    QCOMPARE(m_grades->model()->data(m_grades->model()->index(3, 1)).toString(), QStringLiteral("0.00"));
}

void TestBillingDiscounts::loadRules()
{
    // Seeds values a loader must cope with. "25:00" is not a time of day and loads as empty.
    // "7:05" is kept as written. A type of '2' shows the period-2 word.
    QVERIFY(execSql(QStringLiteral("UPDATE PabxTimes SET TimeBegin = '25:00', TimeEnd = '7:05', DayTime = '2' WHERE CsIndex = 4")));
    // An InsideCut of '7' is neither flag value and shows empty. A deposit of 120 shows "120.00".
    QVERIFY(execSql(QStringLiteral("UPDATE Cre SET InsideCut = '7', Deposit1 = 120 WHERE CsIndex = 9")));
    QVERIFY(m_periods->load());
    QVERIFY(m_grades->load());
    const ChargeTableModel *p = m_periods->model();
    QCOMPARE(p->rowCount(), 12);
    QCOMPARE(p->columnCount(), 16);
    QCOMPARE(p->held(4, 3), QString()); // not a time of day
    QCOMPARE(p->held(4, 4), QStringLiteral("7:05"));
    QCOMPARE(p->data(p->index(4, 2)).toString(), QStringLiteral("时段2"));
    QCOMPARE(p->data(p->index(4, 0)).toString(), QStringLiteral("4"));
    // The first six periods are labelled by number. The next three share one weekday label and the
    // last three share another.
    const QStringList labels = {"1", "2", "3", "4", "5", "6", "周六", "周六", "周六", "周日", "周日", "周日"};
    for (int r = 0; r < 12; ++r)
        QCOMPARE(p->data(p->index(r, 1)).toString(), labels.at(r));
    QCOMPARE(p->data(p->index(0, 15)).toString(), QStringLiteral("折价时段1"));
    // Row 0's column 4 carries a text colour and its column 3 carries none.
    QCOMPARE(p->data(p->index(0, 4), ChargeTableModel::TextColorRole).toString(), QStringLiteral("#C0C0C0"));
    QCOMPARE(p->data(p->index(0, 3), ChargeTableModel::TextColorRole).toString(), QString());
    QCOMPARE(p->headerData(14, Qt::Horizontal).toString(), QStringLiteral("移动折价2"));

    const ChargeTableModel *g = m_grades->model();
    // Grades form a 32 by 13 grid, and column 0 shows the row index.
    QCOMPARE(g->rowCount(), 32);
    QCOMPARE(g->columnCount(), 13);
    QCOMPARE(g->data(g->index(9, 2)).toString(), QString()); // neither 0 nor 1
    QCOMPARE(g->data(g->index(9, 3)).toString(), QStringLiteral("120.00"));
    QCOMPARE(g->data(g->index(31, 0)).toString(), QStringLiteral("31"));
    QCOMPARE(g->headerData(0, Qt::Horizontal).toString(), QStringLiteral("序号"));
}

void TestBillingDiscounts::periodEdits_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("held");  // what the period holds first (stored form)
    QTest::addColumn<QString>("typed"); // empty: no input box
    // Sent lists the commands the link must get, written as code*sub-code*index*value with the
    // same hex forms as the incoming lines. Message is the warning expected after the input box,
    // or empty for none.
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("message");

    // A day-type cell toggles without an input box: "2" sends 00 and "0" sends 01.
    QTest::newRow("时段2 → 关") << 2 << 2 << "2" << "" << QStringList{"78*01*0002*00"} << "";
    QTest::newRow("关 → 时段1") << 2 << 2 << "0" << "" << QStringList{"78*01*0002*01"} << "";
    // "0830" is sent as 081E. The surrounding blanks in " 2359 " are ignored, and it is sent as
    // 173B.
    QTest::newRow("start 0830") << 3 << 3 << "22:00" << "0830" << QStringList{"78*02*0003*081E"} << "";
    QTest::newRow("end 2359") << 0 << 4 << "" << " 2359 " << QStringList{"78*03*0000*173B"} << "";
    // Hour 24 or minute 60 is refused with the time warning and nothing is sent. "8:30" is not a
    // number, so nothing is sent and no warning appears.
    QTest::newRow("2460 refused") << 3 << 3 << "" << "2460" << QStringList{} << "时间格式输入错误，请重新输入！";
    QTest::newRow("0860 refused") << 3 << 3 << "" << "0860" << QStringList{} << "时间格式输入错误，请重新输入！";
    QTest::newRow("8:30 is no number") << 3 << 3 << "" << "8:30" << QStringList{} << "";
    // 65 is sent as 0x41. 100 is the largest accepted, 101 gets the percentage warning, and -5 is
    // dropped without a warning.
    QTest::newRow("percentage 65") << 1 << 11 << "100" << "65" << QStringList{"78*10*0001*0041"} << "";
    QTest::newRow("percentage 100") << 1 << 5 << "" << "100" << QStringList{"78*04*0001*0064"} << "";
    QTest::newRow("percentage 101") << 1 << 5 << "" << "101" << QStringList{} << "百分比输入错误，请重新输入！";
    QTest::newRow("percentage -5") << 1 << 5 << "" << "-5" << QStringList{} << "";
    QTest::newRow("the label does nothing") << 1 << 1 << "" << "" << QStringList{} << "";
    QTest::newRow("the note does nothing") << 1 << 15 << "" << "" << QStringList{} << "";
}

// If the column has a table column and the row names a starting value, that value is written
// straight to the table and the family reloads, so memory matches before the edit. A false third
// argument edits only this row.
void TestBillingDiscounts::periodEdits()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, held);
    QFETCH(QString, typed);
    QFETCH(QStringList, sent);
    QFETCH(QString, message);
    const char *name = ChargeLayout::periods().columns[size_t(column)].tableColumn;
    if (name && !held.isEmpty()) {
        QVERIFY(execSql(QStringLiteral("UPDATE PabxTimes SET %1 = '%2' WHERE CsIndex = %3").arg(QLatin1String(name), held).arg(row)));
        QVERIFY(m_periods->load());
    }
    ScriptedPrompter prompter;
    if (!typed.isEmpty())
        prompter.type(typed);
    // The scripted answers must be queued before editCell, which asks for input while it runs.
    m_periods->editCell(row, column, false);
    QCOMPARE(m_link->sent, sent);
    if (!typed.isEmpty()) {
        const ScriptedPrompter::Shown &box = prompter.shown().first();
        QVERIFY(box.isInput);
        // The box text is a fixed prefix plus the column caption. Its note depends on the column:
        // columns up to 4 get the HHMM time hint, and later columns get the 0 to 100 percentage
        // hint.
        QCOMPARE(box.text, QStringLiteral("请输入") + ChargeLayout::caption(ChargeLayout::periods(), column));
        QCOMPARE(box.note, column <= 4 ? QStringLiteral("(时间格式为时时分分HHMM)") : QStringLiteral("(输入0到100的百分比)"));
    } else {
        // A toggle or a dead column shows no input box; any box it does show is not an input.
        QVERIFY(prompter.shown().isEmpty() || !prompter.shown().first().isInput);
    }
    // When a value was typed, the first text is the input box's own, so it is skipped before the
    // warnings are compared.
    const QStringList texts = prompter.texts().mid(typed.isEmpty() ? 0 : 1);
    QCOMPARE(texts, message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        // A warning uses a fixed caption and the Warning icon.
        QCOMPARE(prompter.shown().last().caption, QStringLiteral("Kelvan"));
        QCOMPARE(prompter.shown().last().icon, Prompter::Icon::Warning);
    }
}

// Every edit here is on grade row 4, which is why the sent index is 0004. Prefill is the text the
// input box starts with.
void TestBillingDiscounts::gradeEdits_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("prefill");

    // The held "20" pre-fills as "20", without the display's ".00", and 50 is sent as 0032.
    QTest::newRow("minimum deposit 50") << 1 << "20" << "50" << QStringList{"82*01*0004*0032"} << "" << "20";
    // 10000 gets the deposit warning and nothing is sent. Level 8 is sent as two digits, "08".
    // Level 9 gets the level warning, whose text names the 0 to 8 range. "a" is dropped without a
    // warning.
    QTest::newRow("deposit 10000") << 6 << "" << "10000" << QStringList{} << "押金输入错误，请重新输入！" << "0";
    QTest::newRow("cut 0 → 01") << 2 << "0" << "" << QStringList{"82*02*0004*01"} << "" << "";
    QTest::newRow("cut 1 → 00") << 2 << "1" << "" << QStringList{"82*02*0004*00"} << "" << "";
    QTest::newRow("level 8") << 10 << "" << "8" << QStringList{"82*10*0004*08"} << "" << "0";
    QTest::newRow("level 9") << 11 << "" << "9" << QStringList{} << "等级输入错误，请重新输入（0~8）！" << "0";
    QTest::newRow("level as text") << 4 << "" << "a" << QStringList{} << "" << "0";
    QTest::newRow("the index does nothing") << 0 << "" << "" << QStringList{} << "" << "";
}

void TestBillingDiscounts::gradeEdits()
{
    QFETCH(int, column);
    QFETCH(QString, held);
    QFETCH(QString, typed);
    QFETCH(QStringList, sent);
    QFETCH(QString, message);
    QFETCH(QString, prefill);
    // A value is seeded only for columns that have a table column, and always on row 4.
    const char *name = ChargeLayout::grades().columns[size_t(column)].tableColumn;
    if (name && !held.isEmpty()) {
        QVERIFY(execSql(QStringLiteral("UPDATE Cre SET %1 = '%2' WHERE CsIndex = 4").arg(QLatin1String(name), held)));
        QVERIFY(m_grades->load());
    }
    // What the box starts with is the cell without ".00".
    QCOMPARE(ChargeEdit::requestFor(ChargeLayout::grades(), column, m_grades->model()->held(4, column)).initial, prefill);
    ScriptedPrompter prompter;
    if (!typed.isEmpty())
        prompter.type(typed);
    m_grades->editCell(4, column, false);
    QCOMPARE(m_link->sent, sent);
    const QStringList texts = prompter.texts().mid(typed.isEmpty() ? 0 : 1);
    QCOMPARE(texts, message.isEmpty() ? QStringList() : QStringList{message});
}

// The edit only sends a command; the table and memory keep row 3's "00:00" until the exchange's
// answer comes back through the same handler as any incoming 78.
void TestBillingDiscounts::editChangesNothingUntilTheEcho()
{
    ScriptedPrompter prompter;
    prompter.type(QStringLiteral("0830"));
    m_periods->editCell(3, 3, false);
    QCOMPARE(m_link->sent, QStringList{QStringLiteral("78*02*0003*081E")});
    QCOMPARE(stored(QStringLiteral("PabxTimes"), QStringLiteral("TimeBegin"), 3), QStringLiteral("00:00"));
    QCOMPARE(m_periods->model()->held(3, 3), QStringLiteral("00:00"));
    // The exchange answers with the value it now holds.
    m_link->receive(QStringLiteral("CC78020003081E"));
    QCOMPARE(stored(QStringLiteral("PabxTimes"), QStringLiteral("TimeBegin"), 3), QStringLiteral("08:30"));
    QCOMPARE(m_periods->model()->data(m_periods->model()->index(3, 3)).toString(), QStringLiteral("08:30"));

    // The toggle starts from what memory holds: still "0" until the echo of "01" arrives.
    m_link->sent.clear();
    m_grades->editCell(0, 2, false);
    m_grades->editCell(0, 2, false);
    QCOMPARE(m_link->sent, QStringList(2, QStringLiteral("82*02*0000*01")));
    // The echo sets the held flag to 1, so the third toggle now flips it to 00.
    m_link->receive(QStringLiteral("CC8202000001"));
    m_link->sent.clear();
    m_grades->editCell(0, 2, false);
    QCOMPARE(m_link->sent, QStringList{QStringLiteral("82*02*0000*00")});
}

// A true third argument writes the typed value to all 32 grades. The first command is sent at once
// and each later one on a pacer tick; the grade pacer's interval is 50 ms. The test calls tick
// directly instead of waiting on the timer. The edit was on row 4, but the run starts at grade
// 0000.
void TestBillingDiscounts::everyGradeIsPaced()
{
    ScriptedPrompter prompter;
    prompter.type(QStringLiteral("50"));
    m_grades->editCell(4, 1, true);
    PacedCommands *pacer = m_grades->pacer();
    QCOMPARE(pacer->timer().interval(), 50);
    QVERIFY(pacer->timer().isActive());
    QCOMPARE(m_link->sent, QStringList{QStringLiteral("82*01*0000*0032")}); // the first at once
    for (int tick = 1; tick < 32; ++tick) {
        m_grades->tick();
        QCOMPARE(m_link->sent.size(), tick + 1);
    }
    QStringList expected;
    for (int g = 0; g < 32; ++g)
        expected.append(QStringLiteral("82*01*%1*0032").arg(g, 4, 16, QLatin1Char('0')).toUpper());
    QCOMPARE(m_link->sent, expected);
    // After the 32nd command the pacer stops and so does its timer. One more tick sends nothing.
    QVERIFY(!pacer->isRunning());
    QVERIFY(!pacer->timer().isActive());
    m_grades->tick();
    QCOMPARE(m_link->sent.size(), 32);
}

void TestBillingDiscounts::everyPeriodIsPaced()
{
    ScriptedPrompter prompter;
    // Row 5's type is set to 1, so toggling it gives type 2, and that is written to all twelve
    // periods from 0000 to 000B. The period pacer ticks every 100 ms.
    QVERIFY(execSql(QStringLiteral("UPDATE PabxTimes SET DayTime = '1' WHERE CsIndex = 5")));
    QVERIFY(m_periods->load());
    m_periods->editCell(5, 2, true); // every period gets 时段2
    QCOMPARE(m_periods->pacer()->timer().interval(), 100);
    while (m_periods->pacer()->isRunning())
        m_periods->tick();
    QCOMPARE(m_link->sent.size(), 12);
    QCOMPARE(m_link->sent.first(), QStringLiteral("78*01*0000*02"));
    QCOMPARE(m_link->sent.last(), QStringLiteral("78*01*000B*02"));
    // A single edit made while a run goes out waits behind it.
    m_link->sent.clear();
    prompter.type(QStringLiteral("70"));
    prompter.type(QStringLiteral("60"));
    // A run of 70 for column 5 starts, then a single edit of 60 for column 6 is made while the run
    // is still going. Only the run's first command goes out at once. After the run's twelve
    // commands the queued single edit comes last: sub-code 05, value 0x3C = 60.
    m_periods->editCell(0, 5, true);
    m_periods->editCell(0, 6, false);
    QCOMPARE(m_link->sent.size(), 1);
    while (m_periods->pacer()->isRunning())
        m_periods->tick();
    QCOMPARE(m_link->sent.size(), 13);
    QCOMPARE(m_link->sent.last(), QStringLiteral("78*05*0000*003C"));
}

// A level-7 run over all grades sends three commands, one at once and two on ticks. The next tick
// after the link goes down ends the run: finished is emitted once with false, and both pacer and
// timer stop. With the link back up a tick sends nothing, so the other 29 are not resent.
void TestBillingDiscounts::lostLinkEndsThePacedRun()
{
    ScriptedPrompter prompter;
    prompter.type(QStringLiteral("7"));
    m_grades->editCell(0, 4, true);
    m_grades->tick();
    m_grades->tick();
    QCOMPARE(m_link->sent.size(), 3);
    QSignalSpy finished(m_grades->pacer(), &PacedCommands::finished);
    m_link->up = false;
    m_grades->tick();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(!m_grades->pacer()->isRunning());
    QVERIFY(!m_grades->pacer()->timer().isActive());
    m_link->up = true;
    m_grades->tick();
    QCOMPARE(m_link->sent.size(), 3); // the rest was dropped
}

// Each family's read-all sends one command: 76*FF for periods and 80*FF for grades.
void TestBillingDiscounts::readAll()
{
    m_periods->readAll();
    m_grades->readAll();
    QCOMPARE(m_link->sent, (QStringList{QStringLiteral("76*FF"), QStringLiteral("80*FF")}));
}

// While the link is down, no command goes out and no prompt is even shown: the link is checked
// before any input is asked for.
void TestBillingDiscounts::nothingWhileTheLinkIsDown()
{
    ScriptedPrompter prompter;
    prompter.type(QStringLiteral("50"));
    m_link->up = false;
    m_periods->readAll();
    m_grades->readAll();
    m_grades->editCell(1, 1, true);
    m_periods->editCell(1, 2, false);
    QVERIFY(m_link->sent.isEmpty());
    QVERIFY(prompter.shown().isEmpty()); // nothing is even asked
}

// Each of the four actions gets its own refusal text. Because texts holds only those four, no
// input box is shown, so the right is checked before asking for a value.
void TestBillingDiscounts::rightRefused()
{
    ScriptedPrompter prompter;
    prompter.type(QStringLiteral("50"));
    OperatorSession::instance().setCurrent(2); // the front desk: neither 66 nor 68
    m_periods->readAll();
    m_periods->editCell(1, 2, false);
    m_grades->readAll();
    m_grades->editCell(1, 1, false);
    QCOMPARE(prompter.texts(), QStringList(4, QStringLiteral("没有本功能的操作权限")));
    QVERIFY(m_link->sent.isEmpty());
    // The exchange's messages still count.
    m_link->receive(QStringLiteral("CC820100010032"));
    QCOMPARE(stored(QStringLiteral("Cre"), QStringLiteral("Deposit0"), 1), QStringLiteral("50"));
}

void TestBillingDiscounts::confirmedWritesAreLogged_data()
{
    // The logged form is "lb zt index bezh". Lb is 68 for periods and 66 for grades, the two
    // rights missing in rightRefused. Bezh names the row, the column caption and the shown value:
    // a period row adds its column-1 label in parentheses, so row 7 gets its weekday label and row
    // 2 gets "3", and a deposit is logged as "50.00".
    QTest::addColumn<bool>("grades");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed"); // empty: a toggle
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("logged");

    QTest::newRow("period percentage") << false << 2 << 11 << "80" << "CC78100002" "0050"
                                       << "68 1 2 设置折价时段2(3)的国内折价2=>80%";
    QTest::newRow("period start time") << false << 7 << 3 << "0830" << "CC78020007" "081E"
                                       << "68 1 7 设置折价时段7(周六)的开始时间=>08:30";
    QTest::newRow("period day type") << false << 0 << 2 << "" << "CC78010000" "01" << "68 1 0 设置折价时段0(1)的时段类型=>时段1";
    QTest::newRow("grade deposit") << true << 4 << 1 << "50" << "CC82010004" "0032" << "66 1 4 设置押金策略4的最低押金=>50.00";
    QTest::newRow("grade level") << true << 4 << 10 << "3" << "CC82100004" "03" << "66 1 4 设置押金策略4的第3押金的升级=>3";
    QTest::newRow("grade cut-off") << true << 31 << 2 << "" << "CC8202001F" "01" << "66 1 31 设置押金策略31的立即挂断=>是";
}

// A write is logged only when its matching answer arrives. A second identical answer adds no row,
// so the awaited write is used up by its first confirmation.
void TestBillingDiscounts::confirmedWritesAreLogged()
{
    QFETCH(bool, grades);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(QString, logged);
    ChargeTableFamily *family = grades ? m_grades.get() : m_periods.get();
    ScriptedPrompter prompter;
    if (!typed.isEmpty())
        prompter.type(typed);

    family->editCell(row, column, false);
    QCOMPARE(m_link->sent.size(), 1);
    QVERIFY(logRows().isEmpty()); // sent, not yet confirmed

    m_link->receive(answer);
    QCOMPARE(logRows(), QStringList{logged});
    // The same answer again confirms nothing more.
    m_link->receive(answer);
    QCOMPARE(logRows().size(), 1);
}

void TestBillingDiscounts::unconfirmedValuesLeaveNoLogRow()
{
    ScriptedPrompter prompter;
    qint64 now = 0;
    // Both families' awaited writes read this injected clock, so the test moves time by changing
    // now instead of sleeping.
    m_grades->awaitedWrites().setClock([&now] { return now; });
    m_periods->awaitedWrites().setClock([&now] { return now; });

    // A value nobody wrote: the answer to a read, a change made at the exchange.
    m_link->receive(QStringLiteral("CC82010004" "0032"));
    // Message 77 with sub-code 10 from index 0 gives periods 0 to 11 the values 1 to 12. Nobody
    // wrote them, so nothing is logged.
    m_link->receive(QStringLiteral("CC7710" "0000" "0102030405060708090A0B0C"));
    // A write the exchange answers with another value (it kept its own).
    prompter.type(QStringLiteral("50"));
    m_grades->editCell(5, 1, false);
    // 50 was written but the answer carries 0x0064 = 100. An answer with a different value does
    // not confirm the write.
    m_link->receive(QStringLiteral("CC82010005" "0064"));
    // The read's report of the written value for periods ("77"), not its answer.
    prompter.type(QStringLiteral("80"));
    m_periods->editCell(2, 11, false);
    // 0x50 = 80 for every period comes in a 77. The written 80 arrives by 77, not as the 78
    // answer, so nothing is logged.
    m_link->receive(QStringLiteral("CC7710" "0000") + QStringLiteral("50").repeated(12));
    QVERIFY(logRows().isEmpty());
    // An answer later than the answer time confirms nothing either.
    now += AwaitedWrites::DefaultAnswerMs + 1;
    m_link->receive(QStringLiteral("CC82010005" "0032"));
    m_link->receive(QStringLiteral("CC78100002" "0050"));
    QVERIFY(logRows().isEmpty());
    // Stored all the same: the copies follow the exchange.
    QCOMPARE(m_grades->model()->held(5, 1), QStringLiteral("50"));
    QCOMPARE(m_periods->model()->held(2, 11), QStringLiteral("80"));
}

void TestBillingDiscounts::everyConfirmedGradeIsLogged()
{
    ScriptedPrompter prompter;
    prompter.type(QStringLiteral("50"));
    // A run writes 50 to grade column 3 for all 32 grades. Its answers arrive in reverse order, 31
    // down to 0, and each one confirms its own write, so the log follows answer order: grade 31
    // first, grade 0 last.
    m_grades->editCell(0, 3, true);
    while (m_grades->pacer()->isRunning())
        m_grades->tick();
    QCOMPARE(m_link->sent.size(), 32);
    for (int g = 31; g >= 0; --g)
        m_link->receive(QStringLiteral("CC8203") + QStringLiteral("%1").arg(g, 4, 16, QLatin1Char('0')).toUpper()
                        + QStringLiteral("0032"));
    const QStringList rows = logRows();
    QCOMPARE(rows.size(), 32);
    QCOMPARE(rows.first(), QStringLiteral("66 1 31 设置押金策略31的第1押金=>50.00"));
    QCOMPARE(rows.last(), QStringLiteral("66 1 0 设置押金策略0的第1押金=>50.00"));
}

QTEST_MAIN(TestBillingDiscounts)
#include "tst_billing_discounts.moc"
