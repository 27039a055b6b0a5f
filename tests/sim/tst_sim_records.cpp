// The call records viva-sim makes: every field of thousands of them checked against the
// 88-character layout, and the deposits they charge.

#include "SimTestSupport.h"
#include "SimText.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace vivasim;

namespace {

struct Deposits
{
    QList<qint64> extensions;
    QList<qint64> accounts;
};

// Balances are taken before each record so the debit of that one call can be checked.
Deposits snapshot(SimExchange &e)
{
    Deposits d;
    for (int i = 0; i < ExtensionFamily::Capacity; ++i)
        d.extensions.append(e.extensions().balance(i));
    for (int i = 0; i < RecordGenerator::AccountsWithDeposit; ++i)
        d.accounts.append(e.generator().accountBalance(i));
    return d;
}

// value_or(-1) turns a field that is not valid hex into -1, which the >= 0 checks then catch.
qint64 hexAt(const QString &r, int position, int width)
{
    // position counted from 1, as in the layout
    return hexValue(QStringView(r).mid(position - 1, width)).value_or(-1);
}

int decAt(const QString &r, int position, int width)
{
    return decValue(QStringView(r).mid(position - 1, width)).value_or(-1);
}

// The kinds of called numbers, by their digits after an optional marker letter.
const QList<QPair<QString, QRegularExpression>> &numberKinds()
{
    // The patterns do not overlap, so the first match names the kind; a number matching none fails
    // the test.
    static const QList<QPair<QString, QRegularExpression>> kinds = {
        {QStringLiteral("international"), QRegularExpression(QStringLiteral("^00[1-9]\\d{7,12}$"))},
        {QStringLiteral("remote mobile"), QRegularExpression(QStringLiteral("^01[358]\\d{9}$"))},
        {QStringLiteral("domestic"), QRegularExpression(QStringLiteral("^0[2-9]\\d{9,10}$|^010\\d{8}$"))},
        {QStringLiteral("local mobile"), QRegularExpression(QStringLiteral("^1[358]\\d{9}$"))},
        {QStringLiteral("service"), QRegularExpression(QStringLiteral("^1[12]\\d{1,3}$"))},
        {QStringLiteral("local"), QRegularExpression(QStringLiteral("^[2-8]\\d{6,7}$"))},
    };
    return kinds;
}

} // namespace

class TestSimRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void generatedRecordsFollowTheLayout();
    void sameSeedSameRecords();
    void flexibleLengthChangesCallers();
};

void TestSimRecords::generatedRecordsFollowTheLayout()
{
    SimFixture f(20240601);
    SimExchange &e = f.exchange;
    // Small deposits, so that balances run below zero and the sign shows.
    for (int i = 0; i < ExtensionFamily::Capacity; ++i) {
        if (e.extensions().hasDeposit(i))
            e.extensions().setBalance(i, 100);
    }
    for (int i = 0; i < RecordGenerator::AccountsWithDeposit; ++i)
        e.generator().setAccountBalance(i, 100);

    const int count = 5000;
    QSet<QString> kindsSeen;
    QSet<QChar> markersSeen;
    int accountCalls = 0;
    int negative = 0;
    int charged = 0;
    for (int n = 0; n < count; ++n) {
        const Deposits before = snapshot(e);
        const QString r = e.generator().next();
        const QByteArray what = QStringLiteral("record %1: %2").arg(n).arg(r).toLatin1();
        const char *w = what.constData();

        QVERIFY2(r.size() == 88, w);
        for (QChar c : r)
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() <= 0x7E, w);

        // 1-12: start of the call, decimal; the call ended at the exchange's time now.
        const QDate date(2000 + decAt(r, 1, 2), decAt(r, 3, 2), decAt(r, 5, 2));
        const QTime time(decAt(r, 7, 2), decAt(r, 9, 2), decAt(r, 11, 2));
        QVERIFY2(date.isValid() && time.isValid(), w);
        // The duration is hex hours, minutes and seconds at 57-62.
        const qint64 hours = hexAt(r, 57, 2), minutes = hexAt(r, 59, 2), seconds = hexAt(r, 61, 2);
        QVERIFY2(hours >= 0 && minutes >= 0 && minutes < 60 && seconds >= 0 && seconds < 60, w);
        const qint64 duration = hours * 3600 + minutes * 60 + seconds;
        QVERIFY2(duration > 0, w);
        // The fixture clock f.now is the end of every call.
        QCOMPARE(QDateTime(date, time).addSecs(duration), f.now);

        // 13-14: trunk; 15-18: extension; 19-26: its flexible number.
        QVERIFY2(hexAt(r, 13, 2) >= 0 && hexAt(r, 13, 2) < e.system().trunkCount(), w);
        const qint64 ext = hexAt(r, 15, 4);
        QVERIFY2(ext >= 0 && ext < e.extensions().count(), w);
        QVERIFY2(e.extensions().value(int(ext), 5) != QLatin1String("04"), w); // closed extensions do not call
        const QString caller = e.extensions().flexibleNumber(int(ext));
        QVERIFY2(!caller.isEmpty(), w);
        QCOMPARE(r.mid(18, 8), padF(caller, 8));

        // 27-32: account mark and index go together.
        const QString mark = r.mid(26, 2);
        const QString account = r.mid(28, 4);
        const bool byAccount = mark == QLatin1String("01");
        QVERIFY2(byAccount || mark == QLatin1String("FF"), w);
        if (byAccount) {
            ++accountCalls;
            QVERIFY2(hexAt(r, 29, 4) >= 0 && hexAt(r, 29, 4) < RecordGenerator::AccountsWithDeposit, w);
        } else {
            QVERIFY2(account == QLatin1String("FFFF"), w);
        }

        // 33-56: digits with at most one leading letter, then "F" to the end.
        const QString calledField = r.mid(32, 24);
        // An optional A, B or C marker, at least three digits, then only 'F'.
        static const QRegularExpression calledShape(QStringLiteral("^([ABC]?)(\\d{3,})F*$"));
        const QRegularExpressionMatch m = calledShape.match(calledField);
        QVERIFY2(m.hasMatch(), w);
        if (!m.captured(1).isEmpty())
            markersSeen.insert(m.captured(1).at(0));
        QString kind;
        for (const auto &k : numberKinds()) {
            if (k.second.match(m.captured(2)).hasMatch()) {
                kind = k.first;
                break;
            }
        }
        QVERIFY2(!kind.isEmpty(), w);
        kindsSeen.insert(kind);

        // 63-66 charge, 71-74 rate: whole + hundredths; the charge is the rate per
        // started minute when the extension is charged.
        const qint64 chargeWhole = hexAt(r, 63, 2), chargeCents = hexAt(r, 65, 2);
        const qint64 rateWhole = hexAt(r, 71, 2), rateCents = hexAt(r, 73, 2);
        QVERIFY2(chargeWhole >= 0 && chargeCents >= 0 && chargeCents < 100, w);
        QVERIFY2(rateWhole >= 0 && rateCents >= 0 && rateCents < 100, w);
        QVERIFY2(hexAt(r, 67, 4) >= 0 && hexAt(r, 83, 6) >= 0, w); // unused, still readable
        const qint64 charge = chargeWhole * 100 + chargeCents;
        const qint64 rate = rateWhole * 100 + rateCents;
        // Started minutes round up: 61 s at a rate of 150 hundredths gives (61 + 59) / 60 = 2
        // minutes, a charge of 300, written as whole 03 and cents 00.
        const qint64 expectedCharge = e.extensions().isCharged(int(ext)) ? rate * ((duration + 59) / 60) : 0;
        QCOMPARE(charge, expectedCharge);
        if (charge > 0)
            ++charged;
        if (kind == QLatin1String("service"))
            QCOMPARE(rate, 0);

        // 75-82: signed balance, the deposit after this call.
        const QString sign = r.mid(74, 2);
        QVERIFY2(sign == QLatin1String("00") || sign == QLatin1String("01"), w);
        const qint64 balanceWhole = hexAt(r, 77, 4), balanceCents = hexAt(r, 81, 2);
        QVERIFY2(balanceWhole >= 0 && balanceCents >= 0 && balanceCents < 100, w);
        // Sign 01 means negative; the magnitude is the hex whole part times 100 plus cents.
        const qint64 balance = (sign == QLatin1String("01") ? -1 : 1) * (balanceWhole * 100 + balanceCents);
        if (balance < 0)
            ++negative;
        // An account call debits the account and a deposit extension debits the extension; any
        // other call reports the extension's balance unchanged.
        if (byAccount) {
            const int a = int(hexAt(r, 29, 4));
            QCOMPARE(balance, before.accounts.at(a) - charge);
            QCOMPARE(e.generator().accountBalance(a), balance);
        } else if (e.extensions().hasDeposit(int(ext))) {
            QCOMPARE(balance, before.extensions.at(int(ext)) - charge);
            QCOMPARE(e.extensions().balance(int(ext)), balance);
        } else {
            QCOMPARE(balance, before.extensions.at(int(ext)));
        }
    }

    // The variety a demo and the program's tests rely on.
    QCOMPARE(kindsSeen.size(), numberKinds().size());
    QCOMPARE(markersSeen, (QSet<QChar>{u'A', u'B', u'C'}));
    // More than 2% of the calls must go by account and more than half must carry a charge.
    QVERIFY(accountCalls > count / 50);
    QVERIFY(negative > 0);
    QVERIFY(charged > count / 2);
}

void TestSimRecords::sameSeedSameRecords()
{
    // Same seed, same records; a different seed must give different records.
    SimFixture a(5), b(5), c(6);
    QStringList fromA, fromB, fromC;
    for (int i = 0; i < 100; ++i) {
        fromA.append(a.exchange.generator().next());
        fromB.append(b.exchange.generator().next());
        fromC.append(c.exchange.generator().next());
    }
    QCOMPARE(fromA, fromB);
    QVERIFY(fromA != fromC);
}

void TestSimRecords::flexibleLengthChangesCallers()
{
    SimFixture f(11);
    f.feed(QStringLiteral("CC120703"));
    // Extension k is then called as 801 + k, so extension 0x0005 must show 806 padded with 'F' to
    // eight characters.
    f.feed(QStringLiteral("CC3803")); // factory numbers for three digits: 801-920
    for (int i = 0; i < 200; ++i) {
        const QString r = f.exchange.generator().next();
        const int ext = int(hexAt(r, 15, 4));
        QCOMPARE(r.mid(18, 8), padF(QString::number(801 + ext), 8));
    }
}

QTEST_GUILESS_MAIN(TestSimRecords)
#include "tst_sim_records.moc"
