// The tariff table against a real parameter database: the 40-character record both ways,
// the synchronisation states as the grid rules, the operator's buttons and the exchange's
// messages 72 and 74 move them, the grid rules with their messages, and the rights.

#include "ChargingLink.h"
#include "ScriptedPrompter.h"
#include "TestHome.h"
#include "billing/tariffs/TariffCodec.h"
#include "billing/tariffs/TariffFamily.h"
#include "billing/tariffs/TariffTable.h"
#include "core/Database.h"
#include "operators/Operators.h"

#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace TariffColumns;

namespace {

// Runs sql on the switch database with the values bound in order and returns only whether it ran,
// without any error text.
bool execSql(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(Db::switchDb());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

// prefix -> state of every row, in CSindex order ("010:1").
QStringList tableStates()
{
    QStringList out;
    QSqlQuery q(Db::switchDb());
    q.exec(QStringLiteral("SELECT HeadStr, State FROM PabxFee ORDER BY CSindex"));
    while (q.next())
        out.append(q.value(0).toString() + QLatin1Char(':') + q.value(1).toString());
    return out;
}

// Returns the State of the first row found with that prefix, or -1 when there is none.
int stateOf(const QString &prefix)
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT State FROM PabxFee WHERE HeadStr = ?"));
    q.addBindValue(prefix);
    if (!q.exec() || !q.next())
        return -1; // no row
    return q.value(0).toInt();
}

int rowsOf(const QString &prefix)
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("SELECT count(*) FROM PabxFee WHERE HeadStr = ?"));
    q.addBindValue(prefix);
    // Returns 0 when no row has the prefix; -1 means only that the query failed.
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// Inserts a row with fixed values: type '1', 60 s at 0.5 for both the first and the timed step,
// and no fees. Returns the new row id from lastInsertId, or -1 on failure; tests use these ids as
// CSindex values.
int addRow(const QString &prefix, int state, const QString &name = QStringLiteral(""))
{
    QSqlQuery q(Db::switchDb());
    q.prepare(QStringLiteral("INSERT INTO PabxFee (HeadStr, HeadName, headType, FirstTimes, FirstRation, TimeLen, "
                             "TimeRation, HandFee, AddFee, AddPercent, State) VALUES (?, ?, '1', 60, 0.5, 60, 0.5, 0, 0, 0, ?)"));
    q.addBindValue(prefix);
    q.addBindValue(name);
    q.addBindValue(state);
    if (!q.exec())
        return -1;
    return q.lastInsertId().toInt();
}

// The operation log: "lb zt index bezh" per row, oldest first.
QStringList logRows()
{
    QStringList rows;
    QSqlQuery q(Db::switchDb());
    q.exec(QStringLiteral("SELECT lb, zt, \"index\", bezh FROM Log ORDER BY Id"));
    while (q.next())
        rows << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt())
                    .arg(q.value(3).toString());
    return rows;
}

// Every field differs from addRow's values, so an echo of this record can be told from a stored
// row. firstRation 1250 is 12.50 and timeRation 75 is 0.75.
TariffCodec::Record record(const QString &prefix)
{
    TariffCodec::Record r;
    r.prefix = prefix;
    r.type = 1;
    r.firstTimes = 30;
    r.firstRation = 1250;
    r.timeLen = 60;
    r.timeRation = 75;
    r.handFee = 100;
    r.addFee = 5;
    r.addPercent = 10;
    return r;
}

} // namespace

class TestBillingTariffs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void encode_data();
    void encode();
    void decodeFields_data();
    void decodeFields();
    void decodeDrops_data();
    void decodeDrops();
    void moneyText_data();
    void moneyText();

    void stateTransitions_data();
    void stateTransitions();
    void seventeenthRowRefused();
    void duplicatePrefixRefusedAtOnce();
    void emptyPrefixIsNotSaved();
    void fieldLimits_data();
    void fieldLimits();
    void defaultPrefixesAreFixed();
    void message72ForASharedPrefixLeavesOneRow();
    void message72AddsANewPrefix();
    void modelFollowsTheTableAfterEveryMessage();
    void readAllAndWriteAll();
    void nothingSentWhileTheLinkIsDown();
    void databaseErrorSendsNothing();
    void rightRefused();
    void confirmedWritesAreLogged();
    void unencodableRowsAreNamed();

private:
    // Searches the model by prefix and returns a default TariffRow when nothing matches.
    TariffRow modelRow(const QString &prefix) const;

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<TariffFamily> m_family;
    std::unique_ptr<ChargingLink> m_link;
};

void TestBillingTariffs::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->openStores());
    // Operator 0 may use every action tested here; rightRefused switches to operator 2.
    OperatorSession::instance().setCurrent(0);
    m_link = std::make_unique<ChargingLink>();
    m_family = std::make_unique<TariffFamily>();
    // The family sends its commands through the link and handles the link's incoming messages. A
    // line passed to m_link->receive therefore reaches the family, and whatever it sends lands in
    // m_link->sent.
    m_family->setCommandSink(m_link.get());
    m_family->registerHandlers(*m_link);
    QVERIFY(m_family->load());
}

void TestBillingTariffs::cleanup()
{
    // The family is released before the link, which it holds as a raw pointer and on which it
    // registered its handlers.
    m_family.reset();
    m_link.reset();
    m_home.reset();
}

TariffRow TestBillingTariffs::modelRow(const QString &prefix) const
{
    const TariffModel *model = m_family->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->row(r).headStr == prefix)
            return model->row(r);
    }
    return {};
}

void TestBillingTariffs::encode_data()
{
    QTest::addColumn<TariffCodec::Record>("record");
    QTest::addColumn<QString>("expected");

    // The 40 characters are the prefix padded with F to 16, followed by two-hex-digit type,
    // AddPercent and FirstTimes, a four-digit FirstRation as whole and hundredths, a two-digit
    // TimeLen, then four-digit TimeRation, HandFee and AddFee: 16 + 2 + 2 + 2 + 4 + 2 + 4 + 4 + 4
    // = 40. Here 1250 cents is 12 = 0x0C and 50 = 0x32, and 60 s is 0x3C.
    TariffCodec::Record r;
    r.prefix = QStringLiteral("010");
    r.type = 1;
    r.addPercent = 0;
    r.firstTimes = 60;
    r.firstRation = 1250;
    r.timeLen = 60;
    r.timeRation = 1250;
    QTest::newRow("12.5 as 0C32, 60 as 3C, 010 and thirteen F")
        << r << QStringLiteral("010FFFFFFFFFFFFF" "01" "00" "3C" "0C32" "3C" "0C32" "0000" "0000");

    r = TariffCodec::Record();
    // The blanks around "A" are trimmed before encoding. Type 11 gives "0B", 100 percent "64", 255
    // s "FF", 10000 cents "6400" and 99 cents "0063".
    r.prefix = QStringLiteral(" A ");
    r.type = 11;
    r.addPercent = 100;
    r.firstTimes = 255;
    r.firstRation = 10000;
    r.timeLen = 0;
    r.timeRation = 99;
    r.handFee = 1;
    r.addFee = 7;
    QTest::newRow("a mark letter, trimmed; the limits")
        << r << QStringLiteral("AFFFFFFFFFFFFFFF" "0B" "64" "FF" "6400" "00" "0063" "0001" "0007");

    r = TariffCodec::Record();
    r.prefix = QStringLiteral("1234567890123456");
    // A default Record encodes FirstTimes and TimeLen as "3C", that is 60 s.
    QTest::newRow("sixteen digits fill the prefix")
        << r << QStringLiteral("1234567890123456" "00" "00" "3C" "0000" "3C" "0000" "0000" "0000");

    // Each of these encodes to an empty string: a prefix over 16 characters, no prefix at all, a
    // letter after digits, and a FirstTimes above 255.
    r.prefix = QStringLiteral("12345678901234567");
    QTest::newRow("seventeen digits cannot be carried") << r << QString();
    r.prefix = QString();
    QTest::newRow("no prefix") << r << QString();
    r.prefix = QStringLiteral("1A");
    QTest::newRow("not a number") << r << QString();
    r.prefix = QStringLiteral("0");
    r.firstTimes = 256;
    QTest::newRow("a step longer than two digits hold") << r << QString();
}

void TestBillingTariffs::encode()
{
    QFETCH(TariffCodec::Record, record);
    QFETCH(QString, expected);
    const QString text = TariffCodec::encode(record);
    QCOMPARE(text, expected);
    if (!expected.isEmpty()) {
        QCOMPARE(text.size(), 40);
        // And back: what the exchange echoes reads as what was sent.
        TariffCodec::Record back = record;
        back.prefix = record.prefix.trimmed();
        QCOMPARE(TariffCodec::decode(text), std::optional<TariffCodec::Record>(back));
    }
}

void TestBillingTariffs::decodeFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::addColumn<qint64>("expected"); // -1: the record is dropped, nothing of it taken

    // Read as: prefix 0755, type 2, FirstRation "0C32" = 1250 cents, and AddFee "0304" = 3 * 100 +
    // 4 = 304 cents.
    const QString good = QStringLiteral("0755FFFFFFFFFFFF" "02" "0A" "1E" "0C32" "14" "0105" "0203" "0304");
    auto with = [&good](int position, const QString &chars) {
        QString t = good;
        t.replace(position - 1, chars.size(), chars);
        return t;
    };
    QTest::newRow("read: type") << good << "type" << qint64(2);
    QTest::newRow("read: first rate") << good << "firstRation" << qint64(1250);
    QTest::newRow("type unreadable") << with(17, QStringLiteral("XX")) << "type" << qint64(-1);
    // Type 0x0C = 12 lies above 11 and drops the record. Hundredths "64" = 100 drop it too, and
    // AddFee "03FF" fails because its hundredths are 255. In call records, by contrast, hundredths
    // above 99 are simply added.
    QTest::newRow("type beyond 11") << with(17, QStringLiteral("0C")) << "type" << qint64(-1);
    QTest::newRow("AddPercent unreadable") << with(19, QStringLiteral("G1")) << "addPercent" << qint64(-1);
    QTest::newRow("FirstTimes unreadable") << with(21, QStringLiteral("  ")) << "firstTimes" << qint64(-1);
    QTest::newRow("FirstRation whole unreadable") << with(23, QStringLiteral("ZZ")) << "firstRation" << qint64(-1);
    QTest::newRow("FirstRation hundredths above 99") << with(25, QStringLiteral("64")) << "firstRation" << qint64(-1);
    QTest::newRow("TimeLen unreadable") << with(27, QStringLiteral("--")) << "timeLen" << qint64(-1);
    QTest::newRow("TimeRation unreadable") << with(29, QStringLiteral("0x05")) << "timeRation" << qint64(-1);
    QTest::newRow("HandFee unreadable") << with(33, QStringLiteral("02G3")) << "handFee" << qint64(-1);
    QTest::newRow("AddFee unreadable") << with(37, QStringLiteral("03FF")) << "addFee" << qint64(-1);
    // Characters past the 40th are ignored, so the record still reads whole.
    QTest::newRow("characters beyond 40 are not read") << good + QStringLiteral("ZZZZ") << "addFee" << qint64(304);
}

void TestBillingTariffs::decodeFields()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QFETCH(qint64, expected);
    const auto r = TariffCodec::decode(text);
    QCOMPARE(r.has_value(), expected >= 0);
    if (!r)
        return;
    QCOMPARE(r->prefix, QStringLiteral("0755"));
    const QHash<QString, qint64> values = {
        {QStringLiteral("type"), r->type},           {QStringLiteral("addPercent"), r->addPercent},
        {QStringLiteral("firstTimes"), r->firstTimes}, {QStringLiteral("firstRation"), r->firstRation},
        {QStringLiteral("timeLen"), r->timeLen},     {QStringLiteral("timeRation"), r->timeRation},
        {QStringLiteral("handFee"), r->handFee},     {QStringLiteral("addFee"), r->addFee},
    };
    // Only the named field is compared; value returns -1 for a name missing from the hash.
    QCOMPARE(values.value(field, -1), expected);
}

void TestBillingTariffs::decodeDrops_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prefix"); // empty: dropped
    const QString fields = QStringLiteral("0000" "3C0000" "3C0000" "00000000");
    // The prefix ends at the first F. "D" alone is taken as a mark letter but "E" is not. A letter
    // or blank among digits, an all-F prefix, or a record shorter than 40 characters drops the
    // record.
    QTest::newRow("a number") << QStringLiteral("010FFFFFFFFFFFFF") + fields << "010";
    QTest::newRow("a mark letter") << QStringLiteral("DFFFFFFFFFFFFFFF") + fields << "D";
    QTest::newRow("sixteen digits, no F") << QStringLiteral("0123456789012345") + fields << "0123456789012345";
    QTest::newRow("not a number") << QStringLiteral("1E2FFFFFFFFFFFFF") + fields << "";
    QTest::newRow("E is no mark") << QStringLiteral("EFFFFFFFFFFFFFFF") + fields << "";
    QTest::newRow("empty prefix") << QStringLiteral("FFFFFFFFFFFFFFFF") + fields << "";
    QTest::newRow("a blank inside") << QStringLiteral("01 0FFFFFFFFFFFF") + fields << "";
    QTest::newRow("shorter than 40") << QStringLiteral("010FFFFFFFFFFFFF") + fields.left(23) << "";
}

void TestBillingTariffs::decodeDrops()
{
    QFETCH(QString, text);
    QFETCH(QString, prefix);
    const auto r = TariffCodec::decode(text);
    QCOMPARE(r.has_value(), !prefix.isEmpty());
    if (r)
        QCOMPARE(r->prefix, prefix);

    // The family drops it too: the table does not change.
    const QStringList before = tableStates();
    // A dropped record leaves every row's state as it was, while a decoded one, received as
    // message 72, puts its prefix in state 0.
    m_link->receive(QStringLiteral("CC7200") + text);
    if (prefix.isEmpty())
        QCOMPARE(tableStates(), before);
    else
        QCOMPARE(stateOf(prefix), 0);
}

void TestBillingTariffs::moneyText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("cents"); // -1: not money
    // centsOf accepts at most two decimals and no sign or exponent: ".5" is 50 cents, while
    // "1.005" and "1e2" are refused.
    QTest::newRow("12.5") << "12.5" << qint64(1250);
    QTest::newRow("0.07") << "0.07" << qint64(7);
    QTest::newRow("100") << "100" << qint64(10000);
    QTest::newRow(".5") << ".5" << qint64(50);
    QTest::newRow("three decimals") << "1.005" << qint64(-1);
    QTest::newRow("a sign") << "-1" << qint64(-1);
    QTest::newRow("letters") << "1e2" << qint64(-1);
    QTest::newRow("a dot alone") << "." << qint64(-1);
}

void TestBillingTariffs::moneyText()
{
    QFETCH(QString, typed);
    QFETCH(qint64, cents);
    const auto read = TariffCodec::centsOf(typed);
    QCOMPARE(read.value_or(-1), cents);
    if (read)
        QCOMPARE(TariffCodec::centsOf(TariffCodec::moneyText(*read)), read);
}

void TestBillingTariffs::stateTransitions_data()
{
    // The life of a row "0755" that the PC holds in state `from`.
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("to"); // -1: the row is gone

    // Adding on the PC gives state 1. Saving a changed rate moves 0 to 1 whatever column is
    // current, while a changed name alone keeps 0, and saves keep states 2 and 3.
    QTest::newRow("added on the PC") << -1 << "add" << 1;
    QTest::newRow("0: name saved") << 0 << "save name" << 0;
    QTest::newRow("0: rate saved") << 0 << "save rate" << 1;
    QTest::newRow("0: rate saved while on the name column") << 0 << "save name and rate" << 1;
    QTest::newRow("3: rate saved keeps 3") << 3 << "save rate" << 3;
    QTest::newRow("2: name saved keeps 2") << 2 << "save name" << 2;
    // From states 0 to 2, reading all gives 3 and a confirmed delete gives 2. From states 1 to 3,
    // message 72 sets 0, message 74 removes the row, and undo resets it to 0.
    for (int s : {0, 1, 2}) {
        QTest::addRow("%d: 费率提取", s) << s << "read all" << 3;
        QTest::addRow("%d: delete confirmed", s) << s << "delete ok" << 2;
    }
    QTest::newRow("1: delete cancelled") << 1 << "delete cancel" << 1;
    for (int s : {1, 2, 3}) {
        QTest::addRow("%d: message 72", s) << s << "72" << 0;
        QTest::addRow("%d: message 74", s) << s << "74" << -1;
        QTest::addRow("%d: 取消操作", s) << s << "undo" << 0;
    }
    QTest::newRow("0: message 74 deletes nothing") << 0 << "74" << 0;
    QTest::newRow("0: 取消操作 changes nothing") << 0 << "undo" << 0;
}

void TestBillingTariffs::stateTransitions()
{
    QFETCH(int, from);
    QFETCH(QString, event);
    QFETCH(int, to);
    const QString prefix = QStringLiteral("0755");
    // For from -1 no row is stored beforehand; the add event creates it.
    if (from >= 0) {
        QVERIFY(addRow(prefix, from) > 0);
        QVERIFY(m_family->load());
    }
    ScriptedPrompter prompter;
    auto rowOf = [&] {
        for (int r = 0; r < m_family->model()->rowCount(); ++r) {
            if (m_family->model()->row(r).headStr == prefix)
                return r;
        }
        return -1;
    };
    // echo is what the exchange sends back for this prefix: the encoded record(prefix), whose
    // values differ from the row's.
    const QString echo = TariffCodec::encode(record(prefix));

    if (event == QLatin1String("add")) {
        m_family->add();
        QVERIFY(m_family->model()->isInserting());
        const int r = m_family->model()->editingRow();
        QVERIFY(m_family->setField(r, HeadStr, prefix));
        m_family->save();
    } else if (event.startsWith(QLatin1String("save"))) {
        const int r = rowOf();
        if (event.contains(QLatin1String("name")))
            QVERIFY(m_family->setField(r, HeadName, QStringLiteral("深圳")));
        if (event.contains(QLatin1String("rate")))
            QVERIFY(m_family->setField(r, TimeRation, QStringLiteral("0.35")));
        // Moving to the name column after the fields are set shows that the state follows what
        // changed, not the current column.
        m_family->edit(r, HeadName); // the current column is the name's
        m_family->save();
    } else if (event == QLatin1String("read all")) {
        m_family->readAll();
    } else if (event.startsWith(QLatin1String("delete"))) {
        // The answer is queued before remove asks for confirmation.
        prompter.answer(event.endsWith(QLatin1String("ok")));
        m_family->remove(rowOf());
        QCOMPARE(prompter.shown().last().text, QStringLiteral("请确定要删除字头0755"));
        QCOMPARE(prompter.shown().last().buttons, Prompter::Buttons::OkCancel);
        QVERIFY(prompter.shown().last().defaultNo); // Cancel preselected
    } else if (event == QLatin1String("72")) {
        m_link->receive(QStringLiteral("CC7200") + echo);
    } else if (event == QLatin1String("74")) {
        m_link->receive(QStringLiteral("CC7400") + echo);
    } else if (event == QLatin1String("undo")) {
        m_family->undo(rowOf());
    }
    // After every event no edit is left open.
    QVERIFY2(!m_family->model()->isEditing(), "the edit was saved");
    QCOMPARE(stateOf(prefix), to);
    // The grid's rows are the table's.
    const int r = rowOf();
    // The grid row shows the same state as the table row; when the row is gone, both sides are -1.
    QCOMPARE(r < 0 ? -1 : m_family->model()->row(r).state, to);
    if (event == QLatin1String("save name"))
        QCOMPARE(m_family->model()->row(r).headName, QStringLiteral("深圳"));
    if (event.contains(QLatin1String("rate")))
        QCOMPARE(m_family->model()->row(r).timeRation, qint64(35));
}

void TestBillingTariffs::seventeenthRowRefused()
{
    ScriptedPrompter prompter;
    // Ten rows on top of the fresh store's rows make 16, the cap, so the fresh store holds six.
    for (int i = 0; i < 10; ++i)
        QVERIFY(addRow(QStringLiteral("07%1").arg(i), 1) > 0);
    QVERIFY(m_family->load());
    QCOMPARE(TariffTable::count(), 16);
    m_family->add();
    // The seventeenth add is refused: no edit starts, one message is shown, and the row count
    // stays 16.
    QVERIFY(!m_family->model()->isEditing());
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("费率字头已满,不能再增加字头!")});
    QCOMPARE(prompter.shown().last().caption, QStringLiteral("提示"));
    QCOMPARE(m_family->model()->rowCount(), 16);

    // With one row fewer the row is added.
    QVERIFY(execSql(QStringLiteral("DELETE FROM PabxFee WHERE HeadStr = '079'")));
    QVERIFY(m_family->load());
    m_family->add();
    // With 15 stored rows the insert opens, and its editing row counts in rowCount, making 16.
    QVERIFY(m_family->model()->isInserting());
    QCOMPARE(m_family->model()->rowCount(), 16);
    QCOMPARE(m_family->model()->editBuffer(), TariffRow::fresh());
}

void TestBillingTariffs::duplicatePrefixRefusedAtOnce()
{
    ScriptedPrompter prompter;
    QVERIFY(addRow(QStringLiteral("010"), 0) > 0);
    QVERIFY(m_family->load());
    m_family->add();
    const int r = m_family->model()->editingRow();
    // " 010 " is trimmed before the duplicate check, matches the stored "010" and is refused as
    // soon as it is typed. The buffer keeps its empty prefix and the table still has one row.
    QVERIFY(!m_family->setField(r, HeadStr, QStringLiteral(" 010 ")));
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("您设置的费率字头与已有字头重复，请重新输入！")});
    QCOMPARE(prompter.shown().last().caption, QStringLiteral("Kelvan"));
    QCOMPARE(m_family->model()->editBuffer().headStr, QString());
    QCOMPARE(rowsOf(QStringLiteral("010")), 1); // refused before any saving

    // Typing the row's own prefix again is no duplicate.
    QVERIFY(m_family->setField(r, HeadStr, QStringLiteral("0108")));
    m_family->save();
    // The saved row is found again through the CSindex of the model's last row, which is the new
    // one.
    const int saved = m_family->model()->rowOfIndex(m_family->model()->row(m_family->model()->rowCount() - 1).csIndex);
    prompter.clear();
    // Setting a row's own prefix on that row does not count as a duplicate and shows no message.
    QVERIFY(m_family->setField(saved, HeadStr, QStringLiteral("0108")));
    QVERIFY(prompter.texts().isEmpty());
}

void TestBillingTariffs::emptyPrefixIsNotSaved()
{
    ScriptedPrompter prompter;
    const int before = TariffTable::count();
    m_family->add();
    // Only a name is typed. Saving with an empty prefix shows a message and abandons the edit, so
    // the count is unchanged.
    QVERIFY(m_family->setField(m_family->model()->editingRow(), HeadName, QStringLiteral("无字头")));
    m_family->save();
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("您不能保存空的字头")});
    QCOMPARE(prompter.shown().last().caption, QStringLiteral("提示"));
    QVERIFY(!m_family->model()->isEditing()); // the edit is abandoned
    QCOMPARE(TariffTable::count(), before);
}

void TestBillingTariffs::fieldLimits_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    // Seconds are capped at 255, money at 100 (100.01 is refused) and the percentage at 100, where
    // a trailing % is accepted. A sign, letters in a prefix, 17 digits and an unknown type are
    // refused without a message, while a type may be typed as its shown name.
    QTest::addColumn<QString>("message"); // empty: taken, "-": refused without a message
    QTest::newRow("FirstTimes 255") << int(FirstTimes) << "255" << "";
    QTest::newRow("FirstTimes 256") << int(FirstTimes) << "256" << "首次时长不能设置大于255秒！";
    QTest::newRow("TimeLen 300") << int(TimeLen) << "300" << "计次时长不能设置大于255秒！";
    QTest::newRow("FirstRation 100") << int(FirstRation) << "100" << "";
    QTest::newRow("FirstRation 100.01") << int(FirstRation) << "100.01" << "费率不能设置大于100！";
    QTest::newRow("TimeRation 101") << int(TimeRation) << "101" << "费率不能设置大于100！";
    QTest::newRow("HandFee 200") << int(HandFee) << "200" << "费率不能设置大于100！";
    QTest::newRow("AddFee 100.5") << int(AddFee) << "100.5" << "费率不能设置大于100！";
    QTest::newRow("AddPercent 100%") << int(AddPercent) << "100%" << "";
    QTest::newRow("AddPercent 101") << int(AddPercent) << "101" << "附加百分比不能设置大于100%！";
    QTest::newRow("a minus sign") << int(FirstRation) << "-1" << "-";
    QTest::newRow("letters in the prefix") << int(HeadStr) << "01A" << "-";
    QTest::newRow("seventeen digits") << int(HeadStr) << "01234567890123456" << "-";
    QTest::newRow("an unknown type") << int(HeadType) << "12" << "-";
    QTest::newRow("a type by name") << int(HeadType) << "移动2" << "";
}

void TestBillingTariffs::fieldLimits()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    ScriptedPrompter prompter;
    QVERIFY(addRow(QStringLiteral("0755"), 0) > 0);
    QVERIFY(m_family->load());
    const int r = m_family->model()->rowOfIndex(modelRow(QStringLiteral("0755")).csIndex);
    const TariffRow before = m_family->model()->row(r);
    const bool taken = m_family->setField(r, column, typed);
    QCOMPARE(taken, message.isEmpty());
    if (message == QLatin1String("-") || message.isEmpty()) {
        QVERIFY(prompter.texts().isEmpty());
    } else {
        QCOMPARE(prompter.texts(), QStringList{message});
        QCOMPARE(prompter.shown().last().caption, QStringLiteral("Kelvan"));
    }
    // A refused value leaves the whole row as it was, and an accepted type is shown exactly as
    // typed.
    if (!taken)
        QCOMPARE(m_family->model()->row(r), before); // the change is abandoned
    else if (column == HeadType)
        QCOMPARE(m_family->model()->data(m_family->model()->index(r, HeadType)).toString(), typed);
}

void TestBillingTariffs::defaultPrefixesAreFixed()
{
    ScriptedPrompter prompter;
    TariffModel *model = m_family->model();
    // "A" and "0" are rows that the fresh store already holds.
    const int a = model->rowOfIndex(modelRow(QStringLiteral("A")).csIndex);
    QVERIFY(a >= 0);
    // Editing the name or the type of a default row is refused with one message each, and no edit
    // is left open.
    m_family->edit(a, HeadName);
    m_family->edit(a, HeadType);
    QCOMPARE(prompter.texts(), QStringList(2, QStringLiteral("不允许修改默认费率字头")));
    QCOMPARE(prompter.shown().last().caption, QStringLiteral("提示"));
    QVERIFY(!model->isEditing());
    // The prefix, name and type take no typed text; the numbers do.
    QVERIFY(!(model->flags(model->index(a, HeadStr)) & Qt::ItemIsEditable));
    QVERIFY(!(model->flags(model->index(a, HeadType)) & Qt::ItemIsEditable));
    QVERIFY(model->flags(model->index(a, TimeRation)) & Qt::ItemIsEditable);
    QVERIFY(!model->setData(model->index(a, HeadName), QStringLiteral("x")));
    // The rate columns of a default row stay editable, and saving a rate marks the row 1 like any
    // other rate change.
    QVERIFY(model->setData(model->index(a, TimeRation), QStringLiteral("0.4")));
    m_family->save();
    QCOMPARE(stateOf(QStringLiteral("A")), 1);

    prompter.clear();
    const int zero = model->rowOfIndex(modelRow(QStringLiteral("0")).csIndex);
    // Removing a default row is refused with a message and its state stays 0.
    m_family->remove(zero);
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("不允许删除默认费率字头")});
    QCOMPARE(stateOf(QStringLiteral("0")), 0);
}

void TestBillingTariffs::message72ForASharedPrefixLeavesOneRow()
{
    // Two rows share 0755, the second with the higher CSindex. A 72 for 0755 leaves only the
    // first, which keeps its name and takes state 0 and the message's values.
    const int first = addRow(QStringLiteral("0755"), 1, QStringLiteral("深圳"));
    QVERIFY(addRow(QStringLiteral("0755"), 2, QStringLiteral("又一个")) > first);
    QVERIFY(m_family->load());
    m_link->receive(QStringLiteral("CC7201") + TariffCodec::encode(record(QStringLiteral("0755"))));
    QCOMPARE(rowsOf(QStringLiteral("0755")), 1);
    const TariffRow row = modelRow(QStringLiteral("0755"));
    QCOMPARE(row.csIndex, first);
    QCOMPARE(row.headName, QStringLiteral("深圳"));
    QCOMPARE(row.state, 0);
    QCOMPARE(row.record(), record(QStringLiteral("0755")));
}

void TestBillingTariffs::message72AddsANewPrefix()
{
    const int rows = m_family->model()->rowCount();
    // A 72 for an unknown prefix adds a row in state 0, with no name and the type "1" carried by
    // record().
    m_link->receive(QStringLiteral("CC7200") + TariffCodec::encode(record(QStringLiteral("17951"))));
    QCOMPARE(m_family->model()->rowCount(), rows + 1);
    const TariffRow row = modelRow(QStringLiteral("17951"));
    QCOMPARE(row.state, 0);
    QCOMPARE(row.headName, QString());
    QCOMPARE(row.headType, QStringLiteral("1"));
    QCOMPARE(row.record(), record(QStringLiteral("17951")));
}

void TestBillingTariffs::modelFollowsTheTableAfterEveryMessage()
{
    // After each message every grid row shows exactly what its table row holds.
    QVERIFY(addRow(QStringLiteral("020"), 2) > 0);
    QVERIFY(m_family->load());
    // In order: 021 is added, default A is updated, 020 in state 2 is removed, and 021, now in
    // state 0, is left by 74.
    const QStringList lines = {
        QStringLiteral("CC7200") + TariffCodec::encode(record(QStringLiteral("021"))),
        QStringLiteral("CC7200") + TariffCodec::encode(record(QStringLiteral("A"))),
        QStringLiteral("CC7400") + TariffCodec::encode(record(QStringLiteral("020"))),
        QStringLiteral("CC7400") + TariffCodec::encode(record(QStringLiteral("021"))),
    };
    for (const QString &line : lines) {
        m_link->receive(line);
        // The table is reloaded on its own, independent of the model, after each message.
        const auto table = TariffTable::load();
        QVERIFY(table);
        QCOMPARE(m_family->model()->rowCount(), int(table->size()));
        for (int r = 0; r < table->size(); ++r) {
            QCOMPARE(m_family->model()->row(r), table->at(r));
            for (int c = 0; c < Count; ++c)
                QCOMPARE(m_family->model()->data(m_family->model()->index(r, c)).toString(),
                         TariffModel::shownText(table->at(r), c));
        }
    }
    QCOMPARE(rowsOf(QStringLiteral("020")), 0);
    QCOMPARE(stateOf(QStringLiteral("021")), 0); // in step: 74 leaves it
    QCOMPARE(modelRow(QStringLiteral("A")).firstRation, qint64(1250));
}

void TestBillingTariffs::readAllAndWriteAll()
{
    QVERIFY(addRow(QStringLiteral("0755"), 1) > 0);
    QVERIFY(addRow(QStringLiteral("020"), 2) > 0);
    QVERIFY(addRow(QStringLiteral("021"), 0) > 0);
    QVERIFY(m_family->load());

    // writeAll sends 72 for rows in state 1 and 74 for rows in state 2, each as the number, "*00*"
    // and the encoded record. 021 in state 0 and the default rows are not sent.
    m_family->writeAll();
    const QString r0755 = TariffCodec::encode(modelRow(QStringLiteral("0755")).record());
    const QString r020 = TariffCodec::encode(modelRow(QStringLiteral("020")).record());
    QCOMPARE(m_link->sent, (QStringList{QStringLiteral("72*00*") + r0755, QStringLiteral("74*00*") + r020}));
    // Nothing changes until the exchange answers.
    QCOMPARE(stateOf(QStringLiteral("0755")), 1);
    QCOMPARE(stateOf(QStringLiteral("020")), 2);

    m_link->sent.clear();
    m_family->readAll();
    // readAll sends a single "70*00*FF" request and sets every table row to 3 before any answer
    // arrives.
    QCOMPARE(m_link->sent, QStringList{QStringLiteral("70*00*FF")});
    const auto marked = TariffTable::load();
    QVERIFY(marked);
    for (const TariffRow &row : *marked)
        QCOMPARE(row.state, 3);
    // The exchange reports what it holds; a row it does not report stays grey, and the
    // next write sends it.
    m_link->receive(QStringLiteral("CC7200") + TariffCodec::encode(record(QStringLiteral("00"))));
    // The reported prefix "00" ends in state 0, while 021, not reported, stays at 3 and is shown
    // with the colour checked next.
    QCOMPARE(stateOf(QStringLiteral("00")), 0);
    QCOMPARE(stateOf(QStringLiteral("021")), 3);
    QCOMPARE(m_family->model()->data(m_family->model()->index(m_family->model()->rowOfIndex(modelRow(QStringLiteral("021")).csIndex), 0),
                                     TariffModel::TextColorRole)
                 .toString(),
             QStringLiteral("#D4D0C8"));
    m_link->sent.clear();
    m_family->writeAll();
    // Rows in state 3 are written as 72; "00", now in state 0, is not sent.
    QVERIFY(m_link->sent.contains(QStringLiteral("72*00*") + TariffCodec::encode(modelRow(QStringLiteral("021")).record())));
    QVERIFY(!m_link->sent.contains(QStringLiteral("72*00*") + TariffCodec::encode(record(QStringLiteral("00")))));
}

void TestBillingTariffs::nothingSentWhileTheLinkIsDown()
{
    QVERIFY(addRow(QStringLiteral("0755"), 1) > 0);
    // With the link down neither action sends anything, yet readAll still sets the row added here
    // to 3, even without a load.
    m_link->up = false;
    m_family->writeAll();
    m_family->readAll();
    QVERIFY(m_link->sent.isEmpty());
    // The read still marks every row as unconfirmed.
    QCOMPARE(stateOf(QStringLiteral("0755")), 3);
}

void TestBillingTariffs::databaseErrorSendsNothing()
{
    ScriptedPrompter prompter;
    // The trigger aborts every update of State, so marking rows fails in the database.
    QVERIFY(execSql(QStringLiteral("CREATE TRIGGER no_state BEFORE UPDATE OF State ON PabxFee BEGIN "
                                   "SELECT RAISE(ABORT, 'refused'); END")));
    // After the failed marking readAll shows the error message and sends nothing.
    m_family->readAll();
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("操作出现异常！")});
    QCOMPARE(prompter.shown().last().caption, QStringLiteral("Kelvan"));
    QVERIFY(m_link->sent.isEmpty());

    prompter.clear();
    const int r = m_family->model()->rowOfIndex(modelRow(QStringLiteral("A")).csIndex);
    QVERIFY(addRow(QStringLiteral("0755"), 0) > 0);
    QVERIFY(m_family->load());
    prompter.answer(true);
    // The confirmed delete hits the same trigger: the error message is shown and the state stays
    // 0.
    m_family->remove(m_family->model()->rowOfIndex(modelRow(QStringLiteral("0755")).csIndex));
    QCOMPARE(prompter.texts().last(), QStringLiteral("操作出现异常！"));
    QCOMPARE(stateOf(QStringLiteral("0755")), 0);
    Q_UNUSED(r);
}

void TestBillingTariffs::rightRefused()
{
    ScriptedPrompter prompter;
    QVERIFY(addRow(QStringLiteral("0755"), 1) > 0);
    QVERIFY(m_family->load());
    const QStringList before = tableStates();
    // Each of the nine calls that follow, readAll, writeAll, add, edit, setField, save, cancel,
    // remove and undo, shows the refusal message once. No state changes, nothing is sent and no
    // edit stays open.
    OperatorSession::instance().setCurrent(2); // the front desk: no right 76
    const int r = m_family->model()->rowOfIndex(modelRow(QStringLiteral("0755")).csIndex);
    prompter.answer(true);
    m_family->readAll();
    m_family->writeAll();
    m_family->add();
    m_family->edit(r, TimeRation);
    QVERIFY(!m_family->setField(r, TimeRation, QStringLiteral("1")));
    m_family->save();
    m_family->cancel();
    m_family->remove(r);
    m_family->undo(r);
    QCOMPARE(prompter.texts(), QStringList(9, QStringLiteral("没有本功能的操作权限")));
    QCOMPARE(tableStates(), before);
    QVERIFY(m_link->sent.isEmpty());
    QVERIFY(!m_family->model()->isEditing());
    // The exchange's messages still count.
    m_link->receive(QStringLiteral("CC7200") + TariffCodec::encode(record(QStringLiteral("0755"))));
    QCOMPARE(stateOf(QStringLiteral("0755")), 0);
}

void TestBillingTariffs::confirmedWritesAreLogged()
{
    QVERIFY(addRow(QStringLiteral("0755"), 1) > 0);
    QVERIFY(addRow(QStringLiteral("020"), 2) > 0);
    QVERIFY(addRow(QStringLiteral("021"), 0) > 0);
    QVERIFY(m_family->load());
    m_family->writeAll();
    const TariffCodec::Record written = modelRow(QStringLiteral("0755")).record();
    const QString r020 = TariffCodec::encode(modelRow(QStringLiteral("020")).record());
    // Two commands go out: 72 for 0755 and 74 for 020.
    QCOMPARE(m_link->sent.size(), 2);

    // The exchange reports a prefix nobody wrote (a read), and the written one with other
    // values (it kept its own): nothing confirmed.
    m_link->receive(QStringLiteral("CC7200") + TariffCodec::encode(record(QStringLiteral("00"))));
    TariffCodec::Record other = written;
    other.timeRation += 1;
    m_link->receive(QStringLiteral("CC7200") + TariffCodec::encode(other));
    QVERIFY(logRows().isEmpty());

    // The answers that carry what was sent: one row each.
    m_link->receive(QStringLiteral("CC7200") + TariffCodec::encode(written));
    m_link->receive(QStringLiteral("CC7400") + r020);
    // One log row for each confirmed command, built from the values that were sent: 60 s and 0.50
    // from addRow. Both rows use 76 and 1000, with a second number of 1 for the write and 3 for
    // the delete.
    QCOMPARE(logRows(),
             (QStringList{QStringLiteral("76 1 1000 费率下传=>字头0755：国内长途1，首次60秒0.50，计次60秒0.50，"
                                         "手续费0.00，附加费0.00，附加0%"),
                          QStringLiteral("76 3 1000 删除费率字头=>020")}));
    QCOMPARE(stateOf(QStringLiteral("0755")), 0);
    QCOMPARE(rowsOf(QStringLiteral("020")), 0);
    // Reported again later (a read): no second row.
    m_link->receive(QStringLiteral("CC7200") + TariffCodec::encode(written));
    // An answer for an already confirmed write adds no second log row.
    QCOMPARE(logRows().size(), 2);
}

void TestBillingTariffs::unencodableRowsAreNamed()
{
    ScriptedPrompter prompter;
    QVERIFY(addRow(QStringLiteral("0755"), 1) > 0);
    QVERIFY(addRow(QStringLiteral("0756"), 1) > 0);
    QVERIFY(addRow(QStringLiteral("12A"), 3, QStringLiteral("深圳")) > 0);
    // FirstRation 300 lies beyond 255.99, the most its two-hex-digit whole part can carry; 12A has
    // a letter after its digits.
    QVERIFY(execSql(QStringLiteral("UPDATE PabxFee SET FirstRation = 300 WHERE HeadStr = '0756'")));
    QVERIFY(m_family->load());

    m_family->writeAll();

    // The rows that can go, went; the others are named, each with its reason.
    QCOMPARE(m_link->sent, QStringList{QStringLiteral("72*00*") + TariffCodec::encode(modelRow(QStringLiteral("0755")).record())});
    QCOMPARE(prompter.shown().size(), 1);
    // One message lists every unsendable row with its reason, adding the name in brackets where
    // one is set.
    QCOMPARE(prompter.lastText(), QStringLiteral("以下费率字头不能下传，请修改后再下传：\n"
                                                 "字头0756：首次费率超出0.00～255.99\n"
                                                 "字头12A（深圳）：字头只能是数字，或字母A、B、C、D之一"));
    QCOMPARE(prompter.shown().last().caption, QStringLiteral("Kelvan"));
    QCOMPARE(prompter.shown().last().icon, Prompter::Icon::Warning);
    // They stay to be written once mended.
    QCOMPARE(stateOf(QStringLiteral("0756")), 1);
    QCOMPARE(stateOf(QStringLiteral("12A")), 3);
}

QTEST_MAIN(TestBillingTariffs)
#include "tst_billing_tariffs.moc"
