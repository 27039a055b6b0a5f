// Prefix numbers: the messages "52", "54" and "51" decoded and applied, the eight lists
// kept in step with HeadNumber, HeadDisplace and CallTrans, the operator's adds, deletes,
// clears and reads, and the page "字头管理".

#include "TestLink.h"
#include "ScriptedPrompter.h"
#include "TestHome.h"
#include "core/Database.h"
#include "operators/Operators.h"
#include "params/prefixes/PrefixCodec.h"
#include "params/prefixes/PrefixFamily.h"
#include "params/prefixes/PrefixesPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// Runs one prepared statement on Db::switchDb(), binding the values positionally in list order. On
// failure it warns with the SQL text and returns false, so callers can wrap it in QVERIFY.
bool execSql(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(Db::switchDb());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning("%s", qPrintable(sql));
        return false;
    }
    return true;
}

// Returns -1 when the count query fails or yields no row, which keeps a failure apart from an
// empty table.
int headNumberRows()
{
    QSqlQuery q(Db::switchDb());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM HeadNumber")) && q.next() ? q.value(0).toInt() : -1;
}

// What the tables hold for a class: the numbers of a list class in CsId order, the
// trimmed text of every position of classes 6 and 7.
QStringList tableNumbers(int cls)
{
    QSqlQuery q(Db::switchDb());
    // Classes 0 to 5 share HeadNumber and are told apart by CsHeadType, which is bound as text;
    // class 3, for example, binds "3".
    if (cls < 6) {
        q.prepare(QStringLiteral("SELECT CsNumber FROM HeadNumber WHERE CsHeadType = ? ORDER BY CsId"));
        q.addBindValue(QString::number(cls));
    } else if (cls == 6) {
        // Class 6 reads HeadDisplace and every higher class reads CallTrans, each ordered by
        // CsIndex so that list index 0 is position 0.
        q.prepare(QStringLiteral("SELECT CsDisplaceNumber FROM HeadDisplace ORDER BY CsIndex"));
    } else {
        q.prepare(QStringLiteral("SELECT CsCallTrans FROM CallTrans ORDER BY CsIndex"));
    }
    QStringList out;
    // A failed query yields a one-entry sentinel list rather than an empty one, so it can never
    // compare equal to an empty class.
    if (!q.exec())
        return {QStringLiteral("<query failed>")};
    while (q.next())
        out.append(cls < 6 ? q.value(0).toString() : q.value(0).toString().trimmed());
    return out;
}

// The lines ListHead must show for numbers held as the table holds them.
QStringList expectedLines(int cls, const QStringList &numbers)
{
    if (cls < 6)
        return numbers;
    QStringList lines{cls == 6 ? QStringLiteral(" 组号  替换号码") : QStringLiteral(" 组号  转移号码"),
                      QStringLiteral("---------------------------------------")};
    for (int p = 0; p < numbers.size(); ++p)
        lines.append(QStringLiteral("  %1    %2").arg(p + 1, 2, 10, QLatin1Char('0')).arg(numbers.at(p)));
    return lines;
}

// Reads the display role of each row of the model's single column, in row order.
QStringList modelLines(const PrefixLists &lists)
{
    QStringList out;
    for (int r = 0; r < lists.rowCount(); ++r)
        out.append(lists.data(lists.index(r)).toString());
    return out;
}

// Empty when table, memory and list agree for every class; else what differs.
QString disagreement(PrefixLists &lists)
{
    // The loop switches the model through every class with ShowHeadList, so the shown class is
    // remembered here and restored afterwards.
    const int shown = lists.shownClass();
    QStringList problems;
    for (int cls = 0; cls < PrefixCodec::ClassCount; ++cls) {
        const QStringList table = tableNumbers(cls);
        // Compares the numbers held in memory with the table rows.
        if (lists.numbers(cls) != table)
            problems.append(QStringLiteral("class %1 memory %2 table %3").arg(cls).arg(lists.numbers(cls).join(','), table.join(',')));
        // Compares the model's lines with what expectedLines derives from the table rows.
        lists.ShowHeadList(cls);
        if (modelLines(lists) != expectedLines(cls, table))
            problems.append(QStringLiteral("class %1 list %2").arg(cls).arg(modelLines(lists).join('|')));
    }
    lists.ShowHeadList(shown);
    return problems.join(QStringLiteral("; "));
}

// "3:0571,021;6:0=114" -> what a class holds: a list class its numbers, a positional
// class its filled positions as position=number.
QString describe(const PrefixLists &lists, int cls)
{
    // Positions are reported 0-based and empty ones are skipped, so class 6 holding only "114" at
    // index 3 describes as "6:3=114". An empty class gives "6:".
    QStringList parts;
    const QStringList numbers = lists.numbers(cls);
    for (int i = 0; i < numbers.size(); ++i) {
        if (cls < 6)
            parts.append(numbers.at(i));
        else if (!numbers.at(i).isEmpty())
            parts.append(QStringLiteral("%1=%2").arg(i).arg(numbers.at(i)));
    }
    return QString::number(cls) + QLatin1Char(':') + parts.join(',');
}

void seed(const QString &text)
{
    // The seed text is split into class sections on ';' and into entries on ','. Empty parts are
    // skipped, so an empty seed stores nothing.
    for (const QString &part : text.split(u';', Qt::SkipEmptyParts)) {
        const int cls = part.section(u':', 0, 0).toInt();
        const QString entries = part.section(u':', 1);
        for (const QString &entry : entries.split(u',', Qt::SkipEmptyParts)) {
            // Each list number becomes its own inserted row, so CsId order follows the order of
            // the text.
            if (cls < 6) {
                QVERIFY(execSql(QStringLiteral("INSERT INTO HeadNumber (CsHeadType, CsNumber) VALUES (?, ?)"),
                                {QString::number(cls), entry}));
            } else {
                // Positional entries update an existing row, because CsIndex is 1-based. Entry
                // "3=114" updates CsIndex 4. Where no row matches, the UPDATE still succeeds and
                // stores nothing.
                const int position = entry.section(u'=', 0, 0).toInt();
                const QString sql = cls == 6 ? QStringLiteral("UPDATE HeadDisplace SET CsDisplaceNumber = ? WHERE CsIndex = ?")
                                             : QStringLiteral("UPDATE CallTrans SET CsCallTrans = ? WHERE CsIndex = ?");
                QVERIFY(execSql(sql, {entry.section(u'=', 1), position + 1}));
            }
        }
    }
}

QString F(int n)
{
    // Builds a run of n 'F' characters, the filler used in message payloads and commands.
    return QString(n, QLatin1Char('F'));
}

// A number as the link carries it.
QString wire(const QString &number)
{
    // Pads a number to the fixed 16-character field with F, so "0571" becomes "0571" followed by
    // twelve F.
    return number + F(16 - int(number.size()));
}

// A link that notes, with every command, how many HeadNumber rows there were when it left.
class RecordingLink : public TestLink
{
public:
    QList<int> rowsAtSend;
    void sendCommand(const QString &command) override
    {
        rowsAtSend.append(headNumberRows());
        TestLink::sendCommand(command);
    }
};

QString describeChanges(const QList<PrefixCodec::Change> &changes)
{
    QStringList out;
    for (const PrefixCodec::Change &c : changes) {
        switch (c.kind) {
        case PrefixCodec::Change::Kind::Add: out.append(QStringLiteral("add %1 %2").arg(c.cls).arg(c.number)); break;
        case PrefixCodec::Change::Kind::Remove: out.append(QStringLiteral("remove %1 %2").arg(c.cls).arg(c.number)); break;
        case PrefixCodec::Change::Kind::SetPosition:
            // A SetPosition change with an empty number would end in a space; trimming turns "set
            // 6@2 " into "set 6@2", the form the emptying rows expect.
            out.append(QStringLiteral("set %1@%2 %3").arg(c.cls).arg(c.position).arg(c.number).trimmed());
            break;
        case PrefixCodec::Change::Kind::ClearClass: out.append(QStringLiteral("clear %1").arg(c.cls)); break;
        case PrefixCodec::Change::Kind::ClearAll: out.append(QStringLiteral("clear all")); break;
        }
    }
    return out.join(QLatin1Char('|'));
}

} // namespace

// Each private slot is one Qt Test case. init and cleanup run around every case, so each case
// starts with fresh stores, a fresh family and a fresh link.
class TestParamsPrefixes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void decode_data();
    void decode();
    void commands();

    void scenarios_data();
    void scenarios();
    void addRules_data();
    void addRules();
    void deleteRules_data();
    void deleteRules();

    void failingInsertChangesNothing();
    void clearingAllIsOneTransaction();
    void failedLocalClearSendsNoRead();
    void loadFollowsTheTables();
    void gateAndLink();
    void page();

private:
    void start(const QString &seedText);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<PrefixFamily> m_family;
    std::unique_ptr<RecordingLink> m_link;
};

void TestParamsPrefixes::init()
{
    // Operator 0 is made current so that the gated actions are allowed; gateAndLink switches to -1
    // to check the refusals.
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->openStores());
    OperatorSession::instance().setCurrent(0);
    // The link is created before the family, so that the family's command sink and its registered
    // message handlers both point at the new link.
    m_link = std::make_unique<RecordingLink>();
    m_family = std::make_unique<PrefixFamily>();
    m_family->setCommandSink(m_link.get());
    m_family->registerHandlers(*m_link);
}

void TestParamsPrefixes::cleanup()
{
    // The family is destroyed before the home that opened the stores. m_link is replaced by the
    // next init.
    m_family.reset();
    m_home.reset();
}

void TestParamsPrefixes::start(const QString &seedText)
{
    // Seeds the tables, loads them, and checks that table, memory and list agree before the case
    // acts.
    seed(seedText);
    QVERIFY(m_family->load());
    QCOMPARE(disagreement(*m_family->lists()), QString());
}

void TestParamsPrefixes::decode_data()
{
    // code selects the decoder, sub is the class sub-code, and payload is the text after the
    // sub-code. changes is the expected description, with "" meaning nothing was decoded.
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("sub");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("changes");

    QTest::newRow("52 list") << "52" << 3 << wire("0571") << "add 3 0571";
    // Four digits plus eleven F is 15 characters, one short of the 16-character field, so nothing
    // is decoded.
    QTest::newRow("52 list short") << "52" << 3 << "0571" + F(11) << "";
    QTest::newRow("52 list empty number") << "52" << 3 << F(16) << "";
    QTest::newRow("52 other sub-code") << "52" << 8 << wire("0571") << "";
    QTest::newRow("52 sub-code FF") << "52" << 255 << wire("0571") << "";
    // Positional payloads carry a 4-digit hex position before the number, so "000A" is position
    // 10.
    QTest::newRow("52 class 6") << "52" << 6 << "000A" + wire("123") << "set 6@10 123";
    QTest::newRow("52 class 6 empties") << "52" << 6 << "0002" + F(16) << "set 6@2";
    // "0020" is 32, beyond class 6; "001F" (31) is accepted in the 51 rows below. Class 7 accepts
    // up to 3, as row "52 class 7 position 4" shows.
    QTest::newRow("52 class 6 position 32") << "52" << 6 << "0020" + wire("123") << "";
    QTest::newRow("52 class 6 not a number") << "52" << 6 << "0001" + wire("1A3") << "";
    QTest::newRow("52 class 6 short") << "52" << 6 << "0001123" << "";
    QTest::newRow("52 class 7 not a number") << "52" << 7 << "0003" + wire("1A3") << "";
    QTest::newRow("52 class 7 position 4") << "52" << 7 << "0004" + wire("123") << "";
    QTest::newRow("52 position not hex") << "52" << 7 << "00G1" + wire("123") << "";

    // A payload that starts with FF clears the class, whatever follows it.
    QTest::newRow("54 FF clears class") << "54" << 1 << "FF" << "clear 1";
    QTest::newRow("54 FF and more") << "54" << 1 << "FF0571" << "clear 1";
    QTest::newRow("54 FF clears class 7") << "54" << 7 << "FF" + F(18) << "clear 7";
    // Sub-code 255 with FF clears every class; sub-code 255 with a number decodes to nothing.
    QTest::newRow("54 all") << "54" << 255 << "FF" << "clear all";
    QTest::newRow("54 sub FF without FF") << "54" << 255 << wire("0571") << "";
    QTest::newRow("54 list") << "54" << 4 << wire("0571") << "remove 4 0571";
    QTest::newRow("54 list short") << "54" << 4 << "0571" << "";
    // A positional delete decodes as setting that position empty rather than as a Remove.
    QTest::newRow("54 class 7 position") << "54" << 7 << "0002" + wire("123") << "set 7@2";
    QTest::newRow("54 class 7 not a number") << "54" << 7 << "0002" + wire("1A3") << "";
    QTest::newRow("54 other sub-code") << "54" << 9 << "FF" << "";
    QTest::newRow("54 empty payload") << "54" << 2 << "" << "";

    // A 51 payload is a run of 16-character entries. Decoding stops at the first all-F entry or at
    // a trailing entry shorter than 16. At most eight entries are taken, so ten give eight.
    QTest::newRow("51 three and five empty") << "51" << 2 << wire("110") + wire("119") + wire("120") + F(80)
                                             << "add 2 110|add 2 119|add 2 120";
    QTest::newRow("51 first empty ends") << "51" << 2 << wire("110") + F(16) + wire("120") << "add 2 110";
    QTest::newRow("51 cut entry ends") << "51" << 2 << wire("110") + "120FFFF" << "add 2 110";
    QTest::newRow("51 at most eight") << "51" << 1 << QString(wire("1") + wire("2")).repeated(5)
                                      << "add 1 1|add 1 2|add 1 1|add 1 2|add 1 1|add 1 2|add 1 1|add 1 2";
    // Positional lists fill consecutive positions from the given start. From "001F" (31), only the
    // first of two numbers fits.
    QTest::newRow("51 class 6") << "51" << 6 << "000A" + wire("123") + wire("456") << "set 6@10 123|set 6@11 456";
    QTest::newRow("51 class 6 at the end") << "51" << 6 << "001F" + wire("123") + wire("456") << "set 6@31 123";
    // An entry that is not all digits is skipped but still uses up its position: "1A3" takes
    // position 0 and "555" lands at 1.
    QTest::newRow("51 class 6 skips a non-number") << "51" << 6 << "0000" + wire("1A3") + wire("555") << "set 6@1 555";
    // The class 7 rows pair payload lengths with readings. 132 characters are read with a leading
    // position, 64 and 128 characters as bare entries from position 0, and 22 characters give
    // nothing.
    QTest::newRow("51 class 7 with position") << "51" << 7 << "0001" + wire("8001") + wire("8002") + F(96)
                                              << "set 7@1 8001|set 7@2 8002";
    QTest::newRow("51 class 7 bare") << "51" << 7 << wire("1") + wire("2") + wire("3") + wire("4")
                                     << "set 7@0 1|set 7@1 2|set 7@2 3|set 7@3 4";
    QTest::newRow("51 class 7 bare, padded") << "51" << 7 << wire("1") + wire("2") + F(96) << "set 7@0 1|set 7@1 2";
    QTest::newRow("51 class 7 other length") << "51" << 7 << wire("1") + "123456" << "";
    QTest::newRow("51 sub-code FF") << "51" << 255 << wire("1") << "";
}

void TestParamsPrefixes::decode()
{
    QFETCH(QString, code);
    QFETCH(int, sub);
    QFETCH(QString, payload);
    QFETCH(QString, changes);
    QList<PrefixCodec::Change> decoded;
    // 51 goes to decodeList, which returns a list. 52 and 54 return an optional single change, and
    // an empty one leaves decoded empty, which matches rows expecting "".
    if (code == QLatin1String("51")) {
        decoded = PrefixCodec::decodeList(sub, payload);
    } else {
        const auto one = code == QLatin1String("52") ? PrefixCodec::decodeAdd(sub, payload) : PrefixCodec::decodeDelete(sub, payload);
        if (one)
            decoded.append(*one);
    }
    QCOMPARE(describeChanges(decoded), changes);
}

void TestParamsPrefixes::commands()
{
    // Fields are separated by '*', the class is two digits and numbers are padded with F to 16.
    // Set-position joins the hex position to the class ("06000A"), while delete-position gives it
    // its own field ("07*0003*"). Clear and read commands end in FF, and FF in the class field
    // means every class.
    QCOMPARE(PrefixCodec::addCommand(3, QStringLiteral("0571")), QStringLiteral("52*03*0571FFFFFFFFFFFF"));
    QCOMPARE(PrefixCodec::setPositionCommand(6, 10, QStringLiteral("123")), QStringLiteral("52*06000A*123FFFFFFFFFFFFF"));
    QCOMPARE(PrefixCodec::deleteCommand(0, QStringLiteral("2")), QStringLiteral("54*00*2FFFFFFFFFFFFFFF"));
    QCOMPARE(PrefixCodec::deletePositionCommand(7, 3, QStringLiteral("8001")), QStringLiteral("54*07*0003*8001FFFFFFFFFFFF"));
    QCOMPARE(PrefixCodec::clearClassCommand(5), QStringLiteral("54*05*FF"));
    QCOMPARE(PrefixCodec::clearAllCommand(), QStringLiteral("54*FF*FF"));
    QCOMPARE(PrefixCodec::readClassCommand(4), QStringLiteral("51*04*FF"));
    QCOMPARE(PrefixCodec::readAllCommand(), QStringLiteral("51*FF*FF"));
}

void TestParamsPrefixes::scenarios_data()
{
    QTest::addColumn<QString>("seed");     // class:numbers;... (positional classes: position=number)
    QTest::addColumn<QString>("actions");  // separated by " ; "
    QTest::addColumn<QString>("sent");     // commands, separated by "|"
    QTest::addColumn<QString>("shown");    // message texts, separated by "|"
    QTest::addColumn<QString>("after");    // what the named classes hold afterwards
    QTest::addColumn<QString>("rowsAtSend"); // HeadNumber rows when each command left; "-" not checked

    // Eight numbers fill class 0, so the ninth add is refused with the full message.
    const QString full0 = QStringLiteral("0:1,2,3,4,5,6,7,8");
    // The edge cases of the lists.
    QTest::newRow("ninth number in class 0") << full0 << "add 0 9 -1" << "" << "字头已满" << full0 << "-";
    QTest::newRow("0571 already first in class 3") << "3:0571" << "add 3 0571 -1" << "" << "字头已存在" << "3:0571" << "-";
    // An operator add only sends the command; memory and table stay unchanged until the exchange's
    // own 52 arrives.
    QTest::newRow("adding 0571 sends, changes nothing") << "3:010" << "add 3 0571 -1" << "52*03*0571FFFFFFFFFFFF" << ""
                                                       << "3:010" << "-";
    // Received text is "CC", then the code, then the two-digit sub-code, then the payload.
    QTest::newRow("52 adds 0571 and one row") << "3:010" << "recv CC52030571FFFFFFFFFFFF" << "" << "" << "3:010,0571" << "-";
    QTest::newRow("54 FF empties class 1") << "1:168,169;2:110" << "recv CC5401FF0571" << "" << "" << "1:;2:110" << "-";
    QTest::newRow("54 FF FF empties every class") << "0:2;3:0;6:0=114;7:1=139" << "recv CC54FFFFFFFFFF" << "" << ""
                                                  << "0:;3:;6:;7:" << "-";
    QTest::newRow("51 02 three numbers") << "" << "recv CC5102" + wire("110") + wire("119") + wire("120") + F(80) << ""
                                         << "" << "2:110,119,120" << "-";
    QTest::newRow("51 06 000A two numbers") << "6:0=114" << "recv CC5106000A" + wire("123") + wire("456") << "" << ""
                                            << "6:0=114,10=123,11=456" << "-";
    QTest::newRow("header lines of class 6") << "6:0=114" << "del 6 0 ; del 6 1" << "" << "" << "6:0=114" << "-";
    QTest::newRow("header lines of class 7") << "7:0=139" << "del 7 0 ; del 7 1" << "" << "" << "7:0=139" << "-";
    // The reread deletes class 4's three rows before sending, so one row is left (class 5's "9")
    // when 51*04*FF leaves.
    QTest::newRow("reread class 4 deletes its rows first") << "4:1,2,3;5:9" << "reread 4" << "51*04*FF" << "" << "4:;5:9" << "1";

    // Faults of the lists.
    QTest::newRow("a number behind a gap is held") << "3:010,021,0571"
                                                   << "recv CC5403" + wire("021") + " ; add 3 0571 -1 ; recv CC5203" + wire("0571")
                                                   << "" << "字头已存在" << "3:010,0571" << "-";
    // Numbers containing quotes are not all digits, so neither the 52 adds nor the 54 delete
    // changes class 5.
    QTest::newRow("quoted numbers are refused and delete nothing")
        << "5:123,12"
        << "recv CC5205" + wire("1' OR '1'='1") + " ; recv CC5205" + wire("1' OR '1'='1") + " ; recv CC5205" + wire("1'2")
               + " ; recv CC5405" + wire("1' OR '1'='1")
        << "" << "" << "5:123,12" << "-";
    QTest::newRow("52 held already adds nothing") << "3:0571" << "recv CC5203" + wire("0571") << "" << "" << "3:0571" << "-";
    QTest::newRow("52 into a full list adds nothing") << full0 << "recv CC5200" + wire("9") << "" << "" << full0 << "-";
    // A delete closes up the list in table order and a later add appends at the end, giving 2,4,5.
    QTest::newRow("54 closes up in table order") << "0:2,3,4" << "recv CC5400" + wire("3") + " ; recv CC5200" + wire("5") << ""
                                                 << "" << "0:2,4,5" << "-";
    QTest::newRow("54 of a number not held") << "0:2" << "recv CC5400" + wire("3") << "" << "" << "0:2" << "-";
    // The 52 sets position 3 to 12; the 54 at position 0 blanks 114 there.
    QTest::newRow("52 and 54 of class 6") << "6:0=114" << "recv CC52060003" + wire("12") + " ; recv CC54060000" + wire("114") << ""
                                          << "" << "6:3=12" << "-";
    QTest::newRow("51 07 with a first position") << "" << "recv CC51070001" + wire("8001") + wire("8002") + F(96) << "" << ""
                                                 << "7:1=8001,2=8002" << "-";
    QTest::newRow("51 07 bare numbers") << "" << "recv CC5107" + wire("1") + wire("2") + wire("3") + wire("4") << "" << ""
                                        << "7:0=1,1=2,2=3,3=4" << "-";
    // A 51 for a class that already holds 110 appends only 119, without duplicating 110.
    QTest::newRow("51 of a class already held") << "2:110" << "recv CC5102" + wire("119") + wire("110") + F(96) << "" << ""
                                                << "2:110,119" << "-";
    // The all-classes reread empties every table locally before sending, so zero HeadNumber rows
    // remain when 51*FF*FF leaves.
    QTest::newRow("reread all") << "0:2;3:0;6:0=114;7:1=139" << "rereadall" << "51*FF*FF" << "" << "0:;3:;6:;7:" << "0";
    // Yes sends the clear but leaves memory unchanged until the answer arrives; No shows the same
    // question and sends nothing.
    QTest::newRow("clear class, Yes") << "3:0" << "clear 3 yes" << "54*03*FF" << "确认要清除当前字头吗？" << "3:0" << "-";
    QTest::newRow("clear class, No") << "3:0" << "clear 3 no" << "" << "确认要清除当前字头吗？" << "3:0" << "-";
    QTest::newRow("clear all, Yes") << "3:0" << "clearall yes" << "54*FF*FF" << "确认要清除全部字头吗？" << "3:0" << "-";
    QTest::newRow("delete from a list") << "3:010,0571" << "del 3 1" << "54*03*0571FFFFFFFFFFFF" << "" << "3:010,0571" << "-";
    QTest::newRow("delete a position") << "6:3=114" << "del 6 5" << "54*06*0003*114FFFFFFFFFFFFF" << "" << "6:3=114" << "-";
}

void TestParamsPrefixes::scenarios()
{
    QFETCH(QString, seed);
    QFETCH(QString, actions);
    QFETCH(QString, sent);
    QFETCH(QString, shown);
    QFETCH(QString, after);
    QFETCH(QString, rowsAtSend);
    start(seed);
    ScriptedPrompter prompter;

    // Actions are split on " ; " and each into words, with the verb first. Every action is
    // followed by a full consistency check, so the three views must agree after each step, not
    // only at the end.
    for (const QString &action : actions.split(QStringLiteral(" ; "))) {
        const QStringList w = action.split(u' ');
        const QString verb = w.value(0);
        if (verb == QLatin1String("add")) {
            m_family->addNumber(w.at(1).toInt(), w.at(2), w.at(3).toInt());
        } else if (verb == QLatin1String("del")) {
            m_family->deleteLine(w.at(1).toInt(), w.at(2).toInt());
        } else if (verb == QLatin1String("recv")) {
            // Drops the "recv " prefix and feeds the rest to the link as an incoming message.
            m_link->receive(action.mid(5));
        } else if (verb == QLatin1String("reread")) {
            m_family->rereadClass(w.at(1).toInt());
        } else if (verb == QLatin1String("rereadall")) {
            m_family->rereadAll();
        } else if (verb == QLatin1String("clear")) {
            // The answer is queued before the call because clearClass asks for confirmation before
            // sending.
            prompter.answer(w.at(2) == QLatin1String("yes"));
            m_family->clearClass(w.at(1).toInt());
        } else if (verb == QLatin1String("clearall")) {
            prompter.answer(w.at(1) == QLatin1String("yes"));
            m_family->clearAll();
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown action ") + action));
        }
        QCOMPARE(disagreement(*m_family->lists()), QString());
    }

    QCOMPARE(m_link->commands.join(u'|'), sent);
    QCOMPARE(prompter.texts().join(u'|'), shown);
    // Every queued answer must have been consumed, including a No.
    QCOMPARE(prompter.unusedAnswers(), 0);
    for (const QString &part : after.split(u';')) {
        const int cls = part.section(u':', 0, 0).toInt();
        QCOMPARE(describe(*m_family->lists(), cls), part);
    }
    // "-" marks rows whose row counts are not checked.
    if (rowsAtSend != QLatin1String("-")) {
        QStringList rows;
        for (int n : m_link->rowsAtSend)
            rows.append(QString::number(n));
        QCOMPARE(rows.join(u'|'), rowsAtSend);
    }
}

void TestParamsPrefixes::addRules_data()
{
    QTest::addColumn<int>("cls");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("caption");

    const QString noPosition = QStringLiteral("请选择一个缩位字头的物理位置！");
    QTest::newRow("add") << 3 << "010" << -1 << "52*03*010FFFFFFFFFFFFF" << "" << "";
    // Typed text is trimmed before checking, so " 010 " sends the same command as "010".
    QTest::newRow("trimmed") << 3 << " 010 " << -1 << "52*03*010FFFFFFFFFFFFF" << "" << "";
    QTest::newRow("16 digits") << 3 << "1234567890123456" << -1 << "52*03*1234567890123456" << "" << "";
    // Seventeen digits exceed the 16-character field. Empty or non-digit input is refused without
    // any message.
    QTest::newRow("17 digits") << 3 << "12345678901234567" << -1 << "" << "" << "";
    QTest::newRow("empty") << 3 << "" << -1 << "" << "" << "";
    QTest::newRow("not a number") << 3 << "12a" << -1 << "" << "" << "";
    QTest::newRow("held") << 3 << "0571" << -1 << "" << "字头已存在" << "Kelvan";
    QTest::newRow("full") << 0 << "9" << -1 << "" << "字头已满" << "Kelvan";
    // When a number is both held and the list is full, the held message wins.
    QTest::newRow("held in a full list") << 0 << "1" << -1 << "" << "字头已存在" << "Kelvan";
    QTest::newRow("class 6 without position") << 6 << "123" << -1 << "" << noPosition << "Kelvan";
    QTest::newRow("class 6 on a header line") << 6 << "123" << 1 << "" << noPosition << "Kelvan";
    QTest::newRow("class 6 beyond the positions") << 6 << "123" << 34 << "" << noPosition << "Kelvan";
    QTest::newRow("class 6 held at another position") << 6 << "114" << 2 << "" << "字头已存在" << "Kelvan";
    QTest::newRow("class 6 same position again") << 6 << "114" << 5 << "52*060003*114FFFFFFFFFFFFF" << "" << "";
    QTest::newRow("class 6 last position") << 6 << "999" << 33 << "52*06001F*999FFFFFFFFFFFFF" << "" << "";
    // An empty entry on a class 6 line sends an all-F number that empties position 2. On class 7
    // an empty entry sends nothing.
    QTest::newRow("class 6 empty empties") << 6 << "" << 4 << "52*060002*FFFFFFFFFFFFFFFF" << "" << "";
    QTest::newRow("class 7") << 7 << "8001" << 5 << "52*070003*8001FFFFFFFFFFFF" << "" << "";
    QTest::newRow("class 7 empty") << 7 << "" << 5 << "" << "" << "";
    QTest::newRow("class 7 header line") << 7 << "8001" << 0 << "" << noPosition << "Kelvan";
    QTest::newRow("class 7 beyond the positions") << 7 << "8001" << 6 << "" << noPosition << "Kelvan";
}

void TestParamsPrefixes::addRules()
{
    QFETCH(int, cls);
    QFETCH(QString, typed);
    QFETCH(int, line);
    QFETCH(QString, sent);
    QFETCH(QString, shown);
    QFETCH(QString, caption);
    start(QStringLiteral("0:1,2,3,4,5,6,7,8;3:0571,021;6:3=114"));
    ScriptedPrompter prompter;
    const bool sends = m_family->addNumber(cls, typed, line);
    // addNumber returns true exactly when a command went out.
    QCOMPARE(sends, !sent.isEmpty());
    QCOMPARE(m_link->commands.join(u'|'), sent);
    QCOMPARE(prompter.texts().join(u'|'), shown);
    if (!shown.isEmpty())
        QCOMPARE(prompter.shown().first().caption, caption);
    // Nothing changes until the exchange answers.
    QCOMPARE(describe(*m_family->lists(), 3), QStringLiteral("3:0571,021"));
    QCOMPARE(describe(*m_family->lists(), 6), QStringLiteral("6:3=114"));
}

void TestParamsPrefixes::deleteRules_data()
{
    QTest::addColumn<int>("cls");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("sent");
    QTest::newRow("first line") << 3 << 0 << "54*03*0571FFFFFFFFFFFF";
    QTest::newRow("beyond the list") << 3 << 2 << "";
    QTest::newRow("no line") << 3 << -1 << "";
    QTest::newRow("empty class") << 4 << 0 << "";
    QTest::newRow("class 6 position 3") << 6 << 5 << "54*06*0003*114FFFFFFFFFFFFF";
    // Empty positions and header lines send nothing, and no delete case ever shows a message.
    QTest::newRow("class 6 empty position") << 6 << 2 << "";
    QTest::newRow("class 6 header") << 6 << 0 << "";
    QTest::newRow("class 7 header") << 7 << 1 << "";
    QTest::newRow("class 7 position 3") << 7 << 5 << "54*07*0003*8001FFFFFFFFFFFF";
}

void TestParamsPrefixes::deleteRules()
{
    QFETCH(int, cls);
    QFETCH(int, line);
    QFETCH(QString, sent);
    start(QStringLiteral("3:0571,021;6:3=114;7:3=8001"));
    ScriptedPrompter prompter;
    m_family->deleteLine(cls, line);
    QCOMPARE(m_link->commands.join(u'|'), sent);
    QVERIFY(prompter.shown().isEmpty());
}

// A trigger aborts every insert into HeadNumber. The received 52 must then leave memory and lines
// unchanged, with no modelReset emitted.
void TestParamsPrefixes::failingInsertChangesNothing()
{
    start(QStringLiteral("3:010"));
    PrefixLists *lists = m_family->lists();
    lists->ShowHeadList(3);
    QVERIFY(execSql(QStringLiteral("CREATE TRIGGER refuse_head BEFORE INSERT ON HeadNumber "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    QSignalSpy reset(lists, &QAbstractItemModel::modelReset);
    m_link->receive(QStringLiteral("CC5203") + wire(QStringLiteral("0571")));
    QCOMPARE(describe(*lists, 3), QStringLiteral("3:010"));
    QCOMPARE(modelLines(*lists), QStringList{QStringLiteral("010")});
    QVERIFY(reset.isEmpty());
    QCOMPARE(disagreement(*lists), QString());

    // The next message goes through once the table takes rows again.
    QVERIFY(execSql(QStringLiteral("DROP TRIGGER refuse_head")));
    // Once the trigger is dropped the same message is applied, so a failed insert leaves nothing
    // that blocks a later one.
    m_link->receive(QStringLiteral("CC5203") + wire(QStringLiteral("0571")));
    QCOMPARE(describe(*lists, 3), QStringLiteral("3:010,0571"));
    QCOMPARE(disagreement(*lists), QString());
}

void TestParamsPrefixes::clearingAllIsOneTransaction()
{
    start(QStringLiteral("0:2;6:0=114;7:1=139"));
    // The last of the three statements fails: the two updates before it are undone.
    QVERIFY(execSql(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON HeadNumber "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    m_link->receive(QStringLiteral("CC54FFFF"));
    // Position 0 of class 6 and position 1 of class 7 still hold their values after the failed
    // clear.
    QCOMPARE(tableNumbers(6).first(), QStringLiteral("114"));
    QCOMPARE(tableNumbers(7).at(1), QStringLiteral("139"));
    QCOMPARE(describe(*m_family->lists(), 0), QStringLiteral("0:2"));
    QCOMPARE(describe(*m_family->lists(), 6), QStringLiteral("6:0=114"));
    QCOMPARE(disagreement(*m_family->lists()), QString());

    QVERIFY(execSql(QStringLiteral("DROP TRIGGER refuse_delete")));
    // Without the trigger the same message empties every class and leaves zero HeadNumber rows.
    m_link->receive(QStringLiteral("CC54FFFF"));
    QCOMPARE(describe(*m_family->lists(), 6), QStringLiteral("6:"));
    QCOMPARE(headNumberRows(), 0);
    QCOMPARE(disagreement(*m_family->lists()), QString());
}

// rereadClass clears locally before reading. When that delete is refused, no 51 is sent, one
// message is shown and class 4 keeps 1,2.
void TestParamsPrefixes::failedLocalClearSendsNoRead()
{
    start(QStringLiteral("4:1,2"));
    QVERIFY(execSql(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON HeadNumber "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    ScriptedPrompter prompter;
    m_family->rereadClass(4);
    QVERIFY(m_link->commands.isEmpty());
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("本地字头清除失败，未能提取字头。")});
    QCOMPARE(describe(*m_family->lists(), 4), QStringLiteral("4:1,2"));
    QCOMPARE(disagreement(*m_family->lists()), QString());
}

// Class 0 is seeded with nine numbers starting with 9, so the eighth entry from CsId order ends
// the class and 8 is dropped. In class 2, " 110 " is trimmed and the blank row is left out.
// CsIndex 32 maps to position 31 and CsIndex 4 to position 3.
void TestParamsPrefixes::loadFollowsTheTables()
{
    // Rows in CsId order, blanks trimmed, blank rows and rows beyond the capacity left out.
    seed(QStringLiteral("0:9,1,2,3,4,5,6,7,8;2: 110 "));
    QVERIFY(execSql(QStringLiteral("INSERT INTO HeadNumber (CsHeadType, CsNumber) VALUES ('2', ' ')")));
    QVERIFY(execSql(QStringLiteral("INSERT INTO HeadNumber (CsHeadType, CsNumber) VALUES ('2', '119')")));
    QVERIFY(execSql(QStringLiteral("UPDATE HeadDisplace SET CsDisplaceNumber = ' 114 ' WHERE CsIndex = 32")));
    QVERIFY(execSql(QStringLiteral("UPDATE CallTrans SET CsCallTrans = '8001' WHERE CsIndex = 4")));
    QVERIFY(m_family->load());
    const PrefixLists *lists = m_family->lists();
    QCOMPARE(describe(*lists, 0), QStringLiteral("0:9,1,2,3,4,5,6,7"));
    QCOMPARE(describe(*lists, 2), QStringLiteral("2:110,119"));
    QCOMPARE(describe(*lists, 6), QStringLiteral("6:31=114"));
    QCOMPARE(describe(*lists, 7), QStringLiteral("7:3=8001"));

    // A table that cannot be read leaves its class empty; the others load.
    QVERIFY(execSql(QStringLiteral("ALTER TABLE CallTrans RENAME TO CallTransGone")));
    QVERIFY(!m_family->load());
    QCOMPARE(describe(*lists, 7), QStringLiteral("7:"));
    QCOMPARE(describe(*lists, 2), QStringLiteral("2:110,119"));
}

void TestParamsPrefixes::gateAndLink()
{
    start(QStringLiteral("3:0571;6:0=114"));
    ScriptedPrompter prompter;
    // With operator -1 current, each of the six actions shows the no-right message once and sends
    // nothing.
    OperatorSession::instance().setCurrent(-1);
    QVERIFY(!m_family->addNumber(3, QStringLiteral("010"), -1));
    m_family->deleteLine(3, 0);
    m_family->clearClass(3);
    m_family->clearAll();
    m_family->rereadClass(3);
    m_family->rereadAll();
    QVERIFY(m_link->commands.isEmpty());
    QCOMPARE(prompter.texts(), QStringList(6, QStringLiteral("没有本功能的操作权限")));
    QCOMPARE(describe(*m_family->lists(), 3), QStringLiteral("3:0571"));
    // Showing a class and the click that fills the edit box need no right.
    QCOMPARE(m_family->numberForEdit(6, 2), std::optional<QString>(QStringLiteral("114")));
    QCOMPARE(m_family->numberForEdit(7, 2), std::nullopt);
    QCOMPARE(m_family->numberForEdit(6, 1), std::nullopt);

    // With the right but without the link, the buttons do nothing and ask nothing; adds
    // and deletes are handed to the link.
    OperatorSession::instance().setCurrent(0);
    prompter.clear();
    m_link->loseLink();
    m_family->clearClass(3);
    m_family->clearAll();
    m_family->rereadClass(3);
    m_family->rereadAll();
    QVERIFY(m_link->commands.isEmpty());
    QVERIFY(prompter.shown().isEmpty());
    QCOMPARE(describe(*m_family->lists(), 3), QStringLiteral("3:0571"));
    // Both commands are recorded even after loseLink.
    m_family->addNumber(3, QStringLiteral("010"), -1);
    m_family->deleteLine(3, 0);
    QCOMPARE(m_link->commands, (QStringList{QStringLiteral("52*03*010FFFFFFFFFFFFF"), QStringLiteral("54*03*0571FFFFFFFFFFFF")}));
}

void TestParamsPrefixes::page()
{
    start(QStringLiteral("3:0571,021;6:3=114"));
    ScriptedPrompter prompter;
    PrefixesPage page(m_family.get());
    page.show();
    QCOMPARE(page.objectName(), QStringLiteral("TabNumber"));
    // Widgets are looked up by object name, and QVERIFY stops the case if any is missing.
    auto *tree = page.findChild<QTreeWidget *>(QStringLiteral("TVClass"));
    auto *list = page.findChild<QListView *>(QStringLiteral("ListHead"));
    auto *edit = page.findChild<QLineEdit *>(QStringLiteral("EditAddHead"));
    QVERIFY(tree && list && edit);
    QStringList classes;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        classes.append(tree->topLevelItem(i)->text(0));
    // Top-level tree items appear in class order 0 to 7, so item 3 is class 3 and item 6 is class
    // 6.
    QCOMPARE(classes, (QStringList{"本地网字头", "绝对限拨字头", "特服字头", "长途特许字头", "一般特许字头", "非限制号码",
                                   "缩位字头", "呼叫转移字头"}));
    const QStringList buttons{"ButtonRereadHead", "ButtonRereadAll", "ButtonClearHead", "ButtonClearAll"};
    const QStringList texts{"提取当前字头", "提取全部字头", "清除当前字头", "清除全部字头"};
    for (int i = 0; i < buttons.size(); ++i) {
        auto *b = page.findChild<QPushButton *>(buttons.at(i));
        QVERIFY(b);
        QCOMPARE(b->text(), texts.at(i));
    }
    QStringList labels;
    for (const QLabel *l : page.findChildren<QLabel *>())
        labels.append(l->text());
    QVERIFY(labels.contains(QStringLiteral("增加：在下面的编辑框中，\r\n      键入字头，回车。")));
    QVERIFY(labels.contains(QStringLiteral("删除：双击选中的字头。")));

    // The edit box takes digits only, at most 16.
    QTest::keyClicks(edit, QStringLiteral("12a34567890123456789"));
    QCOMPARE(edit->text(), QStringLiteral("1234567890123456"));
    edit->clear();

    // Class 3: Enter adds, the edit box empties; the list changes with the answer.
    tree->setCurrentItem(tree->topLevelItem(3));
    QCOMPARE(m_family->lists()->shownClass(), 3);
    // Class 3 shows two rows. The count stays at two after Enter and grows only when the 52 is
    // received, which places 010 at row 2.
    QCOMPARE(list->model()->rowCount(), 2);
    QTest::keyClicks(edit, QStringLiteral("010"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(m_link->lastCommand(), QStringLiteral("52*03*010FFFFFFFFFFFFF"));
    QVERIFY(edit->text().isEmpty());
    QCOMPARE(list->model()->rowCount(), 2);
    m_link->receive(QStringLiteral("CC5203") + wire(QStringLiteral("010")));
    QCOMPARE(list->model()->data(list->model()->index(2, 0)).toString(), QStringLiteral("010"));

    // A refused add keeps the text.
    QTest::keyClicks(edit, QStringLiteral("0571"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(prompter.lastText(), QStringLiteral("字头已存在"));
    QCOMPARE(edit->text(), QStringLiteral("0571"));
    edit->clear();

    // Double-click deletes the line's number.
    const QModelIndex second = list->model()->index(1, 0);
    list->scrollTo(second);
    // A single click selects the line before the double-click, which then deletes row 1 (021).
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(second).center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(second).center());
    QCOMPARE(m_link->lastCommand(), QStringLiteral("54*03*021FFFFFFFFFFFFF"));

    // Class 6: a click copies the position's number; Enter sets that position.
    tree->setCurrentItem(tree->topLevelItem(6));
    // Two header lines plus 32 positions give 34 rows.
    QCOMPARE(list->model()->rowCount(), 34);
    QCOMPARE(list->model()->data(list->model()->index(0, 0)).toString(), QStringLiteral(" 组号  替换号码"));
    QCOMPARE(list->model()->data(list->model()->index(5, 0)).toString(), QStringLiteral("  04    114"));
    const QModelIndex line5 = list->model()->index(5, 0);
    list->scrollTo(line5);
    // Clicking a position line copies that position's number into the edit box.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(line5).center());
    QCOMPARE(edit->text(), QStringLiteral("114"));
    edit->setText(QStringLiteral("115"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(m_link->lastCommand(), QStringLiteral("52*060003*115FFFFFFFFFFFFF"));
    // The answer changes the line and leaves the selection where it was.
    m_link->receive(QStringLiteral("CC52060003") + wire(QStringLiteral("115")));
    QCOMPARE(list->model()->data(line5).toString(), QStringLiteral("  04    115"));
    QCOMPARE(list->currentIndex().row(), 5);

    // The buttons act on the class shown.
    prompter.answer(true);
    page.findChild<QPushButton *>(QStringLiteral("ButtonClearHead"))->click();
    QCOMPARE(m_link->lastCommand(), QStringLiteral("54*06*FF"));
    page.findChild<QPushButton *>(QStringLiteral("ButtonRereadHead"))->click();
    QCOMPARE(m_link->lastCommand(), QStringLiteral("51*06*FF"));
    QCOMPARE(describe(*m_family->lists(), 6), QStringLiteral("6:"));
    QCOMPARE(list->model()->data(line5).toString(), QStringLiteral("  04    "));
}

QTEST_MAIN(TestParamsPrefixes)
#include "tst_params_prefixes.moc"
