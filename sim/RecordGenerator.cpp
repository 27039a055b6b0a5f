/*
 * Builds one fixed-layout call record per next() call from random draws. pickCaller chooses an
 * extension, calledNumber a destination kind with its tariff and duration cap, and duration a
 * length. The charge is then taken from an account or from the extension's deposit before the
 * record is assembled field by field. Account deposits live here in m_accounts and go through
 * saveState and loadState; extension deposits belong to the ExtensionFamily passed in.
 */
#include "RecordGenerator.h"

#include "ExtensionFamily.h"
#include "SimClock.h"
#include "SimRandom.h"
#include "SimText.h"
#include "SystemFamily.h"

#include <QJsonArray>

namespace vivasim {

namespace {

constexpr int MaxAccounts = 512;
// 255 * 100 + 99 = 25599, the largest charge whose whole part still fits hex2 as "FF", with 99
// hundredths beside it.
constexpr qint64 MaxChargeCents = 255 * 100 + 99; // two hex digits of whole units

const char *const AreaCodes[] = {"10", "20", "21", "22", "23", "24", "25", "27", "28", "29", "311", "351",
                                 "371", "431", "451", "531", "551", "571", "591", "731", "755", "871", "898"};
const char *const Countries[] = {"1", "44", "49", "33", "81", "82", "61", "65", "852", "853", "886"};
const char *const ServiceNumbers[] = {"110", "112", "114", "119", "120", "122", "12315", "12345", "12110"};

template <std::size_t N>
QString pick(SimRandom &random, const char *const (&list)[N])
{
    // Uniform index 0 to N-1 into the given list.
    return QString::fromLatin1(list[random.between(0, int(N) - 1)]);
}

} // namespace

RecordGenerator::RecordGenerator(SimRandom &random, const SimClock &clock, const SystemFamily &system,
                                 ExtensionFamily &extensions)
    : m_random(random), m_clock(clock), m_system(system), m_extensions(extensions)
{
    factoryReset();
}

void RecordGenerator::factoryReset()
{
    // Every account starts at zero; only the first AccountsWithDeposit get money, cycling 100.00,
    // 200.00 up to 500.00, so account 5 has 100.00 again.
    m_accounts.assign(MaxAccounts, 0);
    for (int i = 0; i < AccountsWithDeposit; ++i)
        m_accounts[i] = 10000 * (1 + i % 5); // 100.00 to 500.00
}

qint64 RecordGenerator::accountBalance(int account) const
{
    // Accounts outside 0-511 read as zero, and setAccountBalance ignores them.
    return account >= 0 && account < MaxAccounts ? m_accounts[account] : 0;
}

void RecordGenerator::setAccountBalance(int account, qint64 cents)
{
    if (account >= 0 && account < MaxAccounts)
        m_accounts[account] = qBound(-MaxAmountCents, cents, MaxAmountCents);
}

RecordGenerator::Called RecordGenerator::calledNumber()
{
    Called c;
    // Picks one of six destination kinds by these weights; international calls and service numbers
    // are the rarest.
    switch (m_random.weighted({34, 24, 8, 17, 5, 5})) {
    case 0: // local, 7 or 8 digits; "A" marks the local network beyond the city
        // A first digit 2-8 plus 7 or 6 more gives 8 digits 60% of the time and 7 otherwise.
        c.number = QString::number(m_random.between(2, 8)) + m_random.digits(m_random.chance(0.6) ? 7 : 6);
        c.centsPerMinute = 20;
        if (m_random.chance(0.15)) {
            c.number.prepend(u'A');
            c.centsPerMinute = 30;
        }
        c.maxSeconds = 5400;
        break;
    case 1: // local mobile 13x, 15x, 18x; "B" marks it now and then
        // "1", then one of 3, 5 or 8, then nine digits: 11 digits in all, such as 158 followed by
        // nine.
        c.number = QStringLiteral("1") + QString::fromLatin1("358").at(m_random.between(0, 2)) + m_random.digits(9);
        c.centsPerMinute = 20;
        if (m_random.chance(0.15))
            c.number.prepend(u'B');
        c.maxSeconds = 5400;
        break;
    case 2: // mobile of another area: 0 + 13x, 15x, 18x
        c.number = QStringLiteral("01") + QString::fromLatin1("358").at(m_random.between(0, 2)) + m_random.digits(9);
        c.centsPerMinute = 70;
        c.maxSeconds = 5400;
        break;
    case 3: { // domestic long distance: 0 + area code + subscriber; "C" for IP calls
        const QString area = pick(m_random, AreaCodes);
        // Two-digit area codes always get 8 subscriber digits; three-digit ones get 7 or 8.
        c.number = QStringLiteral("0") + area + m_random.digits(area.size() == 2 ? 8 : m_random.between(7, 8));
        c.centsPerMinute = 70;
        if (m_random.chance(0.1)) {
            c.number.prepend(u'C');
            c.centsPerMinute = 30;
        }
        c.maxSeconds = 5400;
        break;
    }
    case 4: { // international: 00 + country + number
        const QString country = pick(m_random, Countries);
        c.number = QStringLiteral("00") + country + m_random.digits(m_random.between(7, 10));
        c.centsPerMinute = country.size() == 3 ? 200 : 800; // Hong Kong, Macao, Taiwan cheaper
        if (m_random.chance(0.1)) {
            c.number.prepend(u'C');
            c.centsPerMinute = 300;
        }
        // At 800 per minute, 1800 s is 30 minutes, giving 24000 cents = 240.00, under 255.99.
        c.maxSeconds = 1800; // keeps the charge within two hex digits of whole units
        break;
    }
    default: // service numbers, free
        c.number = pick(m_random, ServiceNumbers);
        c.centsPerMinute = 0;
        c.maxSeconds = 300;
        break;
    }
    return c;
}

int RecordGenerator::pickCaller()
{
    // A closed extension ("04") and one without a number make no calls.
    const int n = m_extensions.count();
    // Makes twenty random tries for an open extension with a number. If every try misses, the scan
    // below takes the first extension with a number even if it is closed, and index 0 when none
    // has one.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int i = m_random.between(0, n - 1);
        if (m_extensions.value(i, 5) != QLatin1String("04") && !m_extensions.flexibleNumber(i).isEmpty())
            return i;
    }
    for (int i = 0; i < n; ++i) {
        if (!m_extensions.flexibleNumber(i).isEmpty())
            return i;
    }
    return 0;
}

int RecordGenerator::duration(int maxSeconds)
{
    int seconds;
    // About 60% short calls, 30% medium and 10% long, then cut to the kind's cap, so a 3000 s
    // international draw becomes 1800 s.
    switch (m_random.weighted({60, 30, 10})) {
    case 0: seconds = m_random.between(5, 180); break;
    case 1: seconds = m_random.between(181, 1200); break;
    default: seconds = m_random.between(1201, 5400); break;
    }
    return qMin(seconds, maxSeconds);
}

QString RecordGenerator::next()
{
    const int ext = pickCaller();
    const bool account = m_random.chance(0.08);
    const int accountIndex = account ? m_random.between(0, qMin(AccountsWithDeposit, m_system.accountCount()) - 1) : -1;
    const Called called = calledNumber();
    const int seconds = duration(called.maxSeconds);
    // Every started minute is billed whole: 61 s counts as 2 minutes, so a 61 s long-distance call
    // at 70 costs 140 cents.
    const int minutes = (seconds + 59) / 60;
    const qint64 charge = m_extensions.isCharged(ext) ? qMin<qint64>(qint64(called.centsPerMinute) * minutes, MaxChargeCents) : 0;

    qint64 balance;
    if (account) {
        // Without a check every account is charged. With one, an account it rejects keeps its
        // balance, which the record still reports.
        if (!m_accountDeposit || m_accountDeposit(accountIndex))
            setAccountBalance(accountIndex, accountBalance(accountIndex) - charge);
        balance = accountBalance(accountIndex);
    } else if (m_extensions.hasDeposit(ext)) {
        m_extensions.setBalance(ext, m_extensions.balance(ext) - charge);
        balance = m_extensions.balance(ext);
    } else {
        balance = m_extensions.balance(ext);
    }
    // The sign has its own field, so only the magnitude is encoded, capped at MaxAmountCents.
    const qint64 magnitude = qMin(balance < 0 ? -balance : balance, MaxAmountCents);

    const QDateTime end = m_clock.now();
    // The clock gives the end of the call; the record carries its start, this many seconds
    // earlier.
    const QDateTime start = end.addSecs(-seconds);
    QString r;
    r.reserve(RecordLength);
    r += start.toString(QStringLiteral("yyMMddHHmmss"));
    r += hex2(m_random.between(0, m_system.trunkCount() - 1));
    r += hex4(ext);
    r += padF(m_extensions.flexibleNumber(ext), 8);
    r += account ? QStringLiteral("01") : QStringLiteral("FF");
    r += account ? hex4(accountIndex) : QStringLiteral("FFFF");
    r += padF(called.number, 24);
    // Each part is written in hex: 3725 s is 1 h 2 min 5 s, giving "010205".
    r += hex2(seconds / 3600) + hex2(seconds / 60 % 60) + hex2(seconds % 60);
    // 1410 cents gives "0E" and then "0A".
    r += hex2(charge / 100) + hex2(charge % 100);
    r += QStringLiteral("0000");
    r += hex2(called.centsPerMinute / 100) + hex2(called.centsPerMinute % 100);
    r += balance < 0 ? QStringLiteral("01") : QStringLiteral("00");
    r += hex4(magnitude / 100) + hex2(magnitude % 100);
    r += QStringLiteral("000000");
    return r;
}

QJsonObject RecordGenerator::saveState() const
{
    QJsonArray accounts;
    for (qint64 cents : m_accounts)
        accounts.append(double(cents));
    QJsonObject state;
    state.insert(QStringLiteral("accountBalances"), accounts);
    return state;
}

bool RecordGenerator::loadState(const QJsonObject &state, QString *error)
{
    const QJsonValue value = state.value(QStringLiteral("accountBalances"));
    // A state without the key keeps the current balances.
    if (value.isUndefined())
        return true;
    const QJsonArray list = value.toArray();
    if (!value.isArray() || list.size() > MaxAccounts) {
        if (error)
            *error = QStringLiteral("records: \"accountBalances\" is not a list of at most %1 numbers").arg(MaxAccounts);
        return false;
    }
    // A shorter list leaves the remaining accounts at zero, and m_accounts is replaced only after
    // every entry passes.
    std::vector<qint64> loaded(MaxAccounts, 0);
    for (int i = 0; i < list.size(); ++i) {
        // 1.5 fails the whole-number test, values beyond MaxAmountCents fail the range test, and a
        // non-number fails isDouble.
        const double cents = list.at(i).toDouble(1e18);
        if (!list.at(i).isDouble() || cents != qint64(cents) || cents > MaxAmountCents || cents < -MaxAmountCents) {
            if (error)
                *error = QStringLiteral("records: account balance %1 is not a whole number of hundredths in range").arg(i);
            return false;
        }
        loaded[i] = qint64(cents);
    }
    m_accounts = loaded;
    return true;
}

} // namespace vivasim
