// viva-sim's account family: reads answered by "31" messages and the echo, writes answered
// with the value held, deposits refused without deposit mode, the balances shared with the
// record generator, maintenance and the saved state.

#include "SimTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using vivasim::AccountFamily;

namespace {

// The "31" values of a message, split by the sub-code's width.
QStringList valuesOf(const QString &line)
{
    // The sub-code is read as two decimal digits, so "CC3110…" gives sub-code 10 and values eight
    // characters wide. The values start after "CC31", the sub-code and the four hex digits of the
    // first account.
    const int sub = line.mid(4, 2).toInt();
    const int width = AccountFamily::valueWidth(sub);
    QStringList values;
    // Only whole values are taken. A tail shorter than one value is dropped rather than returned
    // cut short.
    for (int at = 10; at + width <= line.size(); at += width)
        values << line.mid(at, width);
    return values;
}

} // namespace

class TestSimAccounts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readEverything();
    void readRange_data();
    void readRange();
    void faultsLeaveItemsAndEchoesOut();
    void writes_data();
    void writes();
    void depositsFollowTheMode();
    void generatorChargesTheSameBalances();
    void maintenanceAndState();
    void badStateIsRefused_data();
    void badStateIsRefused();
};

// Reads every sub-code for every account with one wildcard command. The answer is a run of "31"
// messages, then the echo with its "*" separators removed.
void TestSimAccounts::readEverything()
{
    SimFixture f;
    const QStringList lines = f.feed(QStringLiteral("CC30*FF*FF"));
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.last(), QStringLiteral("CC30FFFF"));

    // Every held sub-code, accounts 0-511 in messages of eight.
    const QList<int> held = {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 13, 14};
    // Twelve held sub-codes times 512 accounts in messages of eight values gives 12 * 64 = 768
    // messages, plus one echo, for 769 lines.
    QCOMPARE(lines.size(), held.size() * 512 / 8 + 1);
    QMap<int, QStringList> bySub;
    for (const QString &line : lines.mid(0, lines.size() - 1)) {
        QVERIFY2(line.startsWith(QLatin1String("CC31")), qPrintable(line));
        const int sub = line.mid(4, 2).toInt();
        QVERIFY2(held.contains(sub), qPrintable(line));
        // Each message's start index must equal the number of values already gathered for its
        // sub-code. So the messages of a sub-code come in rising order with no gap or overlap.
        QCOMPARE(line.mid(6, 4).toInt(nullptr, 16), bySub[sub].size());
        bySub[sub] += valuesOf(line);
    }
    for (int sub : held)
        QCOMPARE(bySub[sub].size(), 512);

    // The initial accounts: 0-31 on, 0-15 with deposits of 100-500, a group and an extension.
    QCOMPARE(bySub[1].at(31), QStringLiteral("01"));
    QCOMPARE(bySub[1].at(32), QStringLiteral("00"));
    QCOMPARE(bySub[7].at(15), QStringLiteral("00"));
    QCOMPARE(bySub[7].at(16), QStringLiteral("FF"));
    QCOMPARE(bySub[10].at(0), QStringLiteral("00006400"));
    QCOMPARE(bySub[10].at(4), QStringLiteral("0001F400"));
    QCOMPARE(bySub[10].at(16), QStringLiteral("00000000"));
    // Roaming reads "FF" plus a group number, or "00" plus an extension number. Account 5 is in
    // group 3 and account 6 has extension 2.
    QCOMPARE(bySub[4].at(5), QStringLiteral("FF03"));
    QCOMPARE(bySub[4].at(6), QStringLiteral("0002"));
    QCOMPARE(bySub[6].at(3), QStringLiteral("1234"));
}

void TestSimAccounts::readRange_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("answer");
    // Balances of accounts 0-3 arrive in one message of four eight-character values: 100.00,
    // 200.00, 300.00 and 400.00 (0x6400, 0xC800, 0x12C00, 0x19000). The echo drops the stars.
    QTest::newRow("balances 0-3")
        << "CC3010*0000*0003" << QStringList{"CC3110000000006400" "0000C80000012C0000019000", "CC301000000003"};
    // Accounts 0-8 need two messages. The first carries eight values and the second starts at 0008
    // with the ninth. Account 1 holds 0x3C (60 s); the others hold "FF".
    QTest::newRow("hold time, nine accounts")
        << "CC300500000008"
        << QStringList{"CC31050000FF3CFFFFFFFFFFFF", "CC31050008FF", "CC300500000008"};
    // The range 0x1FE-0x210 is 510-528, but only accounts 510 and 511 exist. The answer stops at
    // 511.
    QTest::newRow("range beyond the accounts in use is cut")
        << "CC300101FE0210" << QStringList{"CC310101FE0000", "CC300101FE0210"};
    QTest::newRow("cumulative deposit is not held: only the echo")
        << "CC300900000010" << QStringList{"CC300900000010"};
    QTest::newRow("addition is not held: only the echo") << "CC301100000010" << QStringList{"CC301100000010"};
    // A malformed read gets no answer at all, not even an echo.
    QTest::newRow("bad read: nothing") << "CC3001XYZ" << QStringList{};
}

void TestSimAccounts::readRange()
{
    QFETCH(QString, command);
    QFETCH(QStringList, answer);
    SimFixture f;
    QCOMPARE(f.feed(command), answer);
}

void TestSimAccounts::faultsLeaveItemsAndEchoesOut()
{
    SimFixture f;
    // With this fault on a read of accounts 0-5, accounts 2 and 3 are left out. The values after
    // the gap come in a new message that starts at 0004, and the echo still follows.
    f.exchange.faults().add(vivasim::ProtocolFault::missingItems(0x30, 5, 2, 3));
    QCOMPARE(f.feed(QStringLiteral("CC300500000005")),
             (QStringList{"CC31050000FF3C", "CC31050004FFFF", "CC300500000005"}));
    // This fault suppresses the echo line; the "31" message is still sent.
    f.exchange.faults().add(vivasim::ProtocolFault::noEcho(0x30, 1));
    QCOMPARE(f.feed(QStringLiteral("CC300100000001")), QStringList{"CC3101000001" "01"});
}

void TestSimAccounts::writes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("subCode");
    QTest::addColumn<QString>("held");
    // Each answer carries the value the family holds after the write, so a refused write answers
    // with a held value. A switch value of 02 leaves 01, and class 09 leaves 03.
    QTest::newRow("switch off") << "CC32*01*0003*00" << "CC3201000300" << 1 << "00";
    QTest::newRow("switch refused") << "CC32*01*0003*02" << "CC3201000301" << 1 << "01";
    QTest::newRow("class A") << "CC32*02*0003*05" << "CC3202000305" << 2 << "05";
    QTest::newRow("class A refused") << "CC32*02*0003*09" << "CC3202000303" << 2 << "03";
    // Roaming group 16 and extension 0x78 are out of range, and the account is then read back as
    // "FFFF".
    QTest::newRow("roam group 15") << "CC32*04*0003*FF0F" << "CC32040003FF0F" << 4 << "FF0F";
    QTest::newRow("roam group 16 refused") << "CC32*04*0003*FF10" << "CC32040003FFFF" << 4 << "FFFF";
    QTest::newRow("roam extension 31") << "CC32*04*0003*001F" << "CC32040003001F" << 4 << "001F";
    QTest::newRow("roam beyond the extensions") << "CC32*04*0003*0078" << "CC32040003FFFF" << 4 << "FFFF";
    // Hold times are in hex seconds: 0x3C is 60 s, and "FF" is unlimited.
    QTest::newRow("hold time 60 s") << "CC32*05*0003*3C" << "CC320500033C" << 5 << "3C";
    QTest::newRow("hold time 4 s refused") << "CC32*05*0003*04" << "CC32050003FF" << 5 << "FF";
    QTest::newRow("hold time unlimited") << "CC32*05*0001*FF" << "CC32050001FF" << 5 << "FF";
    QTest::newRow("password cleared") << "CC32*06*0003*FFFF" << "CC32060003FFFF" << 6 << "FFFF";
    // A password is kept digit by digit with "FF" padding. A value with hex letters is cleared to
    // "FFFF".
    QTest::newRow("password of two digits") << "CC32*06*0004*12FF" << "CC3206000412FF" << 6 << "12FF";
    QTest::newRow("password not digits") << "CC32*06*0004*1A2B" << "CC32060004FFFF" << 6 << "FFFF";
    QTest::newRow("group 15") << "CC32*08*0003*0F" << "CC320800030F" << 8 << "0F";
    QTest::newRow("local network off") << "CC32*12*0003*00" << "CC3212000300" << 12 << "00";
    QTest::newRow("trunk group 12 refused") << "CC32*14*0003*0C" << "CC3214000300" << 14 << "00";
}

void TestSimAccounts::writes()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QFETCH(int, subCode);
    QFETCH(QString, held);
    SimFixture f;
    QCOMPARE(f.feed(command), QStringList{answer});
    // The account is taken from characters 8-11 of the starred command: "0003" in
    // "CC32*01*0003*00".
    const int index = command.mid(8, 4).toInt(nullptr, 16);
    QCOMPARE(f.exchange.accounts().value(index, subCode), held);
}

void TestSimAccounts::depositsFollowTheMode()
{
    SimFixture f;
    AccountFamily &a = f.exchange.accounts();
    // Account 3 keeps a deposit of 400.00: set 12.05, add 5.00.
    QCOMPARE(f.feed(QStringLiteral("CC32*10*0003*00*000C*05")), QStringList{"CC3210000300000C05"});
    QCOMPARE(f.exchange.generator().accountBalance(3), 1205);
    // Sub-code 11 adds to the balance: 12.05 + 5.00 = 17.05. The family stores this as 0x11 whole
    // and 0x05 hundredths.
    QCOMPARE(f.feed(QStringLiteral("CC32*11*0003*00*0005*00")), QStringList{"CC3211000300000500"});
    QCOMPARE(a.value(3, 10), QStringLiteral("00001105"));
    // A negative balance.
    QCOMPARE(f.feed(QStringLiteral("CC32*10*0003*01*0002*32")), QStringList{"CC3210000301000232"});
    QCOMPARE(f.exchange.generator().accountBalance(3), -250);

    // Leaving deposit mode zeroes the balance; deposits are refused then.
    QCOMPARE(f.feed(QStringLiteral("CC32*07*0003*FF")), QStringList{"CC32070003FF"});
    QCOMPARE(f.exchange.generator().accountBalance(3), 0);
    QVERIFY(!a.hasDeposit(3));
    // Outside deposit mode, both the set and the add are answered with a zero balance and change
    // nothing.
    QCOMPARE(f.feed(QStringLiteral("CC32*10*0003*00*0064*00")), QStringList{"CC3210000300000000"});
    QCOMPARE(f.feed(QStringLiteral("CC32*11*0003*00*0064*00")), QStringList{"CC3211000300000000"});
    QCOMPARE(f.exchange.generator().accountBalance(3), 0);

    // Back in deposit mode the balance can be set again; hundredths above 99 are refused.
    QCOMPARE(f.feed(QStringLiteral("CC32*07*0003*00")), QStringList{"CC3207000300"});
    // 0x64 hundredths is 100, which is refused, so the answer repeats the zero balance. 0x63 is
    // 99, so the next write gives 1.99, or 199.
    QCOMPARE(f.feed(QStringLiteral("CC32*10*0003*00*0001*64")), QStringList{"CC3210000300000000"});
    QCOMPARE(f.feed(QStringLiteral("CC32*10*0003*00*0001*63")), QStringList{"CC3210000300000163"});
    QCOMPARE(f.exchange.generator().accountBalance(3), 199);
}

void TestSimAccounts::generatorChargesTheSameBalances()
{
    SimFixture f;
    // Account 2 leaves deposit mode; calls through it are no longer charged to it.
    f.feed(QStringLiteral("CC32*07*0002*FF"));
    const qint64 before = f.exchange.generator().accountBalance(5);
    QMap<int, int> seen;
    qint64 charged5 = 0;
    for (int n = 0; n < 600; ++n) {
        const QString r = f.exchange.generator().next();
        // Only records with "01" at characters 26-27 are checked. Their account, charge and
        // sign-and-magnitude balance sit at fixed hex offsets.
        if (r.mid(26, 2) != QLatin1String("01"))
            continue;
        const int account = r.mid(28, 4).toInt(nullptr, 16);
        const qint64 balance = (r.mid(74, 2) == QLatin1String("01") ? -1 : 1)
                               * (r.mid(76, 4).toLongLong(nullptr, 16) * 100 + r.mid(80, 2).toLongLong(nullptr, 16));
        const qint64 charge = r.mid(62, 2).toLongLong(nullptr, 16) * 100 + r.mid(64, 2).toLongLong(nullptr, 16);
        ++seen[account];
        if (account == 5)
            charged5 += charge;
        // The record reports the balance the family holds after the call; a read of the
        // family answers the same.
        QCOMPARE(f.exchange.accounts().value(account, 10).mid(2).toLongLong(nullptr, 16),
                 (balance < 0 ? -balance : balance) / 100 * 256 + (balance < 0 ? -balance : balance) % 100);
        if (account == 2)
            QCOMPARE(balance, 0);
    }
    QVERIFY2(seen.size() >= 4 && seen.contains(5), "600 calls go through several accounts");
    QVERIFY(charged5 > 0);
    // Account 5's balance falls by exactly the sum of the charges its records show. So each call
    // is deducted once, in the same store the family reads.
    QCOMPARE(f.exchange.generator().accountBalance(5), before - charged5);
    QCOMPARE(f.exchange.generator().accountBalance(2), 0);
}

void TestSimAccounts::maintenanceAndState()
{
    SimFixture f;
    f.feed(QStringLiteral("CC32*05*0007*3C"));
    f.feed(QStringLiteral("CC32*04*0007*FF02"));
    // The balance is set to 0x10 whole, which is 16.00 and is held as "00001000".
    f.feed(QStringLiteral("CC32*10*0007*00*0010*00"));
    const QJsonObject saved = f.exchange.saveState();
    QVERIFY(saved.value("families").toObject().contains("accounts"));

    // A fixture with a different seed must come out identical after loading. The second saveState
    // matching the first shows the round trip loses nothing.
    SimFixture g(99);
    QString error;
    QVERIFY2(g.exchange.loadState(saved, &error), qPrintable(error));
    QCOMPARE(g.exchange.saveState(), saved);
    QCOMPARE(g.exchange.accounts().value(7, 5), QStringLiteral("3C"));
    QCOMPARE(g.exchange.accounts().value(7, 4), QStringLiteral("FF02"));
    QCOMPARE(g.exchange.accounts().value(7, 10), QStringLiteral("00001000"));

    // The general initialisation brings the settings back; the balances are the records'.
    g.feed(QStringLiteral("CC3804"));
    QCOMPARE(g.exchange.accounts().value(7, 5), QStringLiteral("FF"));
    QCOMPARE(g.exchange.accounts().value(7, 4), QStringLiteral("FFFF"));
    // After this order, account 7 reads 300.00 (0x12C00), no longer the 16.00 that was loaded.
    g.feed(QStringLiteral("CC3901"));
    QCOMPARE(g.exchange.accounts().value(7, 10), QStringLiteral("00012C00"));
}

void TestSimAccounts::badStateIsRefused_data()
{
    QTest::addColumn<QString>("json");
    QTest::newRow("not a list") << R"({"list": 3})";
    // The accounts state is a "list" of per-account objects keyed by two-digit sub-code. A balance
    // under "10" is refused there.
    QTest::newRow("balance is not kept here") << R"({"list": [{"10": "00000100"}]})";
    QTest::newRow("unknown sub-code") << R"({"list": [{"09": "00"}]})";
    // These are the same limits that writes enforce: group 16 and a deposit mode other than "00"
    // or "FF".
    QTest::newRow("bad roaming range") << R"({"list": [{"04": "FF10"}]})";
    QTest::newRow("bad deposit mode") << R"({"list": [{"07": "01"}]})";
    // 512 copies of "{}," plus a final "{}" make 513 entries, one more than the 512 accounts.
    QTest::newRow("too many accounts") << QString(R"({"list": [%1{}]})").arg(QString("{},").repeated(512));
}

void TestSimAccounts::badStateIsRefused()
{
    QFETCH(QString, json);
    SimFixture f;
    // Changing account 2 first makes the state differ from the defaults. The last comparison then
    // shows that a refused load keeps the current state and does not reset it.
    f.feed(QStringLiteral("CC32*05*0002*3C"));
    const QJsonObject before = f.exchange.saveState();
    QJsonObject state = before;
    QJsonObject families = state.value("families").toObject();
    families.insert("accounts", QJsonDocument::fromJson(json.toUtf8()).object());
    state.insert("families", families);
    QString error;
    QVERIFY(!f.exchange.loadState(state, &error));
    QVERIFY(error.startsWith(QLatin1String("accounts:")));
    QCOMPARE(f.exchange.saveState(), before);
}

QTEST_GUILESS_MAIN(TestSimAccounts)
#include "tst_sim_accounts.moc"
