/*
 * Holds the text of every held field for each of the Capacity accounts in m_acc, starting from
 * factoryFields, and answers link commands that arrive through handle. "30" reads become "CC31"
 * lines built by readMessages and end with the echoed command. "32" writes are checked with
 * isAcceptable, stored by setValue and echoed with the value now held, even when they are refused.
 * The balance, sub-code 10, is never kept here: its reads and the "10" and "11" writes go to the
 * RecordGenerator's account balance, so the two share one state. saveState and loadState carry
 * every held field except 10 as JSON.
 */
#include "AccountFamily.h"

#include "ExtensionFamily.h"
#include "RecordGenerator.h"
#include "SimOutput.h"
#include "SimText.h"
#include "SystemFamily.h"

#include <QJsonArray>

namespace vivasim {

namespace {

// Only some sub-codes get names; 2, 3, 8, 9 and 12 to 14 appear as plain numbers below.
constexpr int OnOff = 1;
constexpr int Roam = 4;
constexpr int Keep = 5;
constexpr int Password = 6;
constexpr int DepositMode = 7;
constexpr int SetDeposit = 10;
constexpr int AddDeposit = 11;

// True only for exactly two hex characters whose value lies in [low, high]; for Keep, "F0" (240)
// passes and "F1" (241) fails.
bool hex2InRange(const QString &value, int low, int high)
{
    if (value.size() != 2)
        return false;
    const auto v = hexValue(value);
    return v && *v >= low && *v <= high;
}

bool isSwitch(const QString &value)
{
    return value == QLatin1String("00") || value == QLatin1String("01");
}

// 0-4 digits followed by "F" to four characters.
bool isPassword(const QString &value)
{
    // Four characters: an optional run of digits, then only 'F' up to the end, so "1234", "57FF"
    // and "FFFF" all pass.
    if (value.size() != 4)
        return false;
    const QString digits = beforeF(value);
    if (!digits.isEmpty() && !isDigits(digits))
        return false;
    for (int i = int(digits.size()); i < 4; ++i) {
        if (value.at(i) != u'F')
            return false;
    }
    return true;
}

// Accepts "FFFF", the group band "FF00" to "FF0F", or an extension index below
// ExtensionFamily::Capacity; "FF03" is 0xFF03, which falls in the band.
bool isRoam(const QString &value)
{
    if (value.size() != 4)
        return false;
    const auto v = hexValue(value);
    if (!v)
        return false;
    return *v == 0xFFFF || (*v >= 0xFF00 && *v <= 0xFF0F) || *v < ExtensionFamily::Capacity;
}

} // namespace

AccountFamily::AccountFamily(const SystemFamily &system, RecordGenerator &generator)
    : m_system(system), m_generator(generator)
{
    // Filling m_acc here means every field already has its text before the first command or
    // loadState.
    factoryReset();
}

bool AccountFamily::isHeld(int subCode)
{
    // Held sub-codes are 1 to 8, 10 and 12 to 14; 0, 9 and 11 hold nothing, so reading them gives
    // only the echo.
    return (subCode >= 1 && subCode <= 8) || subCode == SetDeposit || (subCode >= 12 && subCode <= 14);
}

int AccountFamily::valueWidth(int subCode)
{
    if (subCode == Roam || subCode == Password)
        return 4;
    if (subCode == 9 || subCode == SetDeposit)
        return 8;
    return 2;
}

// Checks form and range only. Sub-codes 0, 9, 10, 11 and anything above 14 fall to the default, so
// setValue can never store text for the balance.
bool AccountFamily::isAcceptable(int subCode, const QString &value)
{
    switch (subCode) {
    case OnOff:
    case 12:
    case 13:
        return isSwitch(value);
    case 2:
    case 3:
        return hex2InRange(value, 1, 8);
    case Roam:
        return isRoam(value);
    case Keep:
        return value == QLatin1String("FF") || hex2InRange(value, 5, 240);
    case Password:
        return isPassword(value);
    case DepositMode:
        return value == QLatin1String("00") || value == QLatin1String("FF");
    case 8:
        return hex2InRange(value, 0, 15);
    case 14:
        return hex2InRange(value, 0, 11);
    default:
        return false;
    }
}

int AccountFamily::count() const
{
    // Clamped to 1 to Capacity, so a read range always covers at least account 0, whatever the
    // system parameter holds.
    return qBound(1, m_system.accountCount(), Capacity);
}

QString AccountFamily::value(int index, int subCode) const
{
    if (!validIndex(index) || !isHeld(subCode))
        return {};
    // The balance is built from the generator on each call and is never read from m_acc.
    if (subCode == SetDeposit)
        return signedAmountField(m_generator.accountBalance(index));
    return m_acc[index][subCode];
}

bool AccountFamily::setValue(int index, int subCode, const QString &value)
{
    if (!validIndex(index) || !isAcceptable(subCode, value))
        return false;
    m_acc[index][subCode] = value;
    // After "FF", hasDeposit is false, so later "10" and "11" writes are refused while the balance
    // stays 0.
    if (subCode == DepositMode && value == QLatin1String("FF"))
        m_generator.setAccountBalance(index, 0); // no deposit: nothing to hold
    return true;
}

bool AccountFamily::hasDeposit(int index) const
{
    return validIndex(index) && m_acc[index][DepositMode] != QLatin1String("FF");
}

AccountFamily::Fields AccountFamily::factoryFields(int i)
{
    Fields f;
    f[0].clear();
    // Only the first 32 accounts start switched on.
    f[OnOff] = i < 32 ? QStringLiteral("01") : QStringLiteral("00");
    f[2] = QStringLiteral("03");
    f[3] = QStringLiteral("07");
    f[Roam] = QStringLiteral("FFFF");
    if (i == 5)
        f[Roam] = QStringLiteral("FF03"); // within group 3
    if (i == 6)
        f[Roam] = QStringLiteral("0002"); // only at extension 2
    // Accounts 1, 9, 17 and so on get "3C" (60 seconds); all other accounts are unlimited.
    f[Keep] = i % 8 == 1 ? QStringLiteral("3C") : QStringLiteral("FF");
    f[Password] = QStringLiteral("FFFF");
    if (i == 3)
        f[Password] = QStringLiteral("1234");
    if (i == 9)
        f[Password] = QStringLiteral("8866");
    if (i == 20)
        f[Password] = QStringLiteral("57FF");
    // Accounts below RecordGenerator::AccountsWithDeposit start with a deposit; the rest start
    // with "FF" (none).
    f[DepositMode] = i < RecordGenerator::AccountsWithDeposit ? QStringLiteral("00") : QStringLiteral("FF");
    f[8] = QStringLiteral("00");
    f[9].clear();
    f[SetDeposit].clear(); // the generator's
    f[AddDeposit].clear();
    f[12] = QStringLiteral("01");
    f[13] = QStringLiteral("00");
    f[14] = QStringLiteral("00");
    return f;
}

void AccountFamily::factoryReset()
{
    for (int i = 0; i < Capacity; ++i)
        m_acc[i] = factoryFields(i);
}

void AccountFamily::maintenance(Maintenance kind)
{
    if (kind == Maintenance::GeneralInit || kind == Maintenance::FactoryInit)
        factoryReset();
}

QStringList AccountFamily::readMessages(int subCode, int first, int last) const
{
    QStringList messages;
    if (!isHeld(subCode))
        return messages;
    // Clamping to 0 .. count() - 1 trims a last index beyond the accounts in use; an empty range
    // gives no messages.
    first = qMax(first, 0);
    last = qMin(last, count() - 1);
    // Up to eight consecutive values per message; an item a fault leaves out ends one.
    for (int start = first; start <= last;) {
        // A dropped item at the start of a message is skipped on its own, and the next index opens
        // a new message.
        if (itemDropped(0x30, subCode, start)) {
            ++start;
            continue;
        }
        // The header is "CC31", the two-digit decimal sub-code and the four-hex-digit start index.
        // For example, sub-code 2 from index 8 gives "CC31020008", followed by up to eight
        // two-character values.
        QString line = QStringLiteral("CC31") + dec2(subCode) + hex4(start);
        int i = start;
        for (; i <= last && i < start + ValuesPerMessage && !itemDropped(0x30, subCode, i); ++i)
            line += value(i, subCode);
        messages.append(line);
        // The next message resumes where this one stopped. With first 0, last 19 and nothing
        // dropped, messages start at 0, 8 and 16, and the last one holds four values.
        start = i;
    }
    return messages;
}

bool AccountFamily::handle(const QString &command, SimOutput &out)
{
    if (command.startsWith(QLatin1String("30"))) {
        handleRead(command, out);
        return true;
    }
    if (command.startsWith(QLatin1String("32"))) {
        handleWrite(command, out);
        return true;
    }
    return false;
}

void AccountFamily::handleRead(const QString &command, SimOutput &out)
{
    // "30FFFF" (everything), or "30" + sub-code + first + last.
    const bool everything = command == QLatin1String("30FFFF");
    const QStringView subText = QStringView(command).mid(2, 2);
    const QStringView firstText = QStringView(command).mid(4, 4);
    const QStringView lastText = QStringView(command).mid(8, 4);
    const auto subCode = decValue(subText);
    const auto first = hexValue(firstText);
    const auto last = hexValue(lastText);
    // Any read other than "30FFFF" must be exactly 12 characters. Its sub-code is either "FF"
    // (every sub-code) or decimal, and both bounds must be hex.
    if (!everything && (command.size() != 12 || (subText != u"FF" && !subCode) || !first || !last)) {
        out.note(QStringLiteral("accounts: bad read %1").arg(command));
        return;
    }
    // A bound of "FFFF" leaves that end open: first becomes 0 and last becomes count() - 1.
    const int from = everything || firstText == u"FFFF" ? 0 : int(*first);
    const int to = everything || lastText == u"FFFF" ? count() - 1 : int(*last);
    if (everything || subText == u"FF") {
        // Runs through every sub-code from 1 to 14. readMessages returns nothing for those not
        // held, so only held sub-codes produce lines.
        for (int s = 1; s < SubCodes; ++s) {
            for (const QString &line : readMessages(s, from, to))
                out.sendLine(line);
        }
    } else {
        for (const QString &line : readMessages(*subCode, from, to))
            out.sendLine(line);
    }
    // The echo always closes a read that parsed, even when no "31" line went out.
    out.sendLine(QStringLiteral("CC") + command);
}

void AccountFamily::handleWrite(const QString &command, SimOutput &out)
{
    const auto subCode = decValue(QStringView(command).mid(2, 2));
    const auto index = hexValue(QStringView(command).mid(4, 4));
    // The sub-code and index must parse, and the index must lie below Capacity, not just below
    // count(). The value may be empty and is judged later.
    if (command.size() < 8 || !subCode || !index || !validIndex(int(*index))) {
        out.note(QStringLiteral("accounts: bad write %1").arg(command));
        return;
    }
    const int i = int(*index);
    const QString v = command.mid(8);
    const QString echo = QStringLiteral("CC32") + dec2(*subCode) + hex4(i);

    if (*subCode == SetDeposit || *subCode == AddDeposit) {
        const auto amount = parseSignedAmountField(v);
        const qint64 before = m_generator.accountBalance(i);
        // "10" replaces the balance and "11" adds to it: an amount of 250 on a balance of 500
        // gives 750.
        const qint64 after = *subCode == SetDeposit ? amount.value_or(0) : before + amount.value_or(0);
        // A deposit write is stored only when the field parses and is exactly 8 characters, the
        // account has a deposit, the result stays within ±MaxAmountCents and writeRefused is
        // false. Otherwise nothing changes.
        const bool ok = amount && v.size() == 8 && hasDeposit(i) && after >= -MaxAmountCents && after <= MaxAmountCents
                        && !writeRefused(command);
        if (!ok)
            out.note(QStringLiteral("accounts: deposit %1 of %2 refused").arg(v).arg(i));
        else
            m_generator.setAccountBalance(i, after);
        // "10" answers with the balance now held, which is unchanged after a refusal; "11" answers
        // with the amount added, or 0 when refused.
        if (*subCode == SetDeposit)
            out.sendLine(echo + signedAmountField(m_generator.accountBalance(i)));
        else
            out.sendLine(echo + signedAmountField(ok ? *amount : 0));
        return;
    }
    // This leaves 0, 9 and anything above 14, which get only a note and no answer line.
    if (!isHeld(*subCode)) {
        out.note(QStringLiteral("accounts: sub-code %1 is not written").arg(*subCode));
        return;
    }
    // A refused write is still answered with the old text, so the caller sees what is actually
    // held.
    if (writeRefused(command) || !setValue(i, *subCode, v))
        out.note(QStringLiteral("accounts: sub-code %1 of %2 keeps its value, refused %3").arg(*subCode).arg(i).arg(v));
    out.sendLine(echo + m_acc[i][*subCode]);
}

QJsonObject AccountFamily::saveState() const
{
    QJsonArray list;
    for (int i = 0; i < Capacity; ++i) {
        QJsonObject account;
        for (int s = 1; s < SubCodes; ++s) {
            // Sub-code 10 is skipped because its value lives in the generator, not in m_acc.
            if (isHeld(s) && s != SetDeposit)
                account.insert(dec2(s), m_acc[i][s]);
        }
        list.append(account);
    }
    QJsonObject state;
    state.insert(QStringLiteral("list"), list);
    return state;
}

bool AccountFamily::loadState(const QJsonObject &state, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QJsonValue listValue = state.value(QStringLiteral("list"));
    if (!listValue.isArray())
        return fail(QStringLiteral("accounts: \"list\" is not an array"));
    const QJsonArray list = listValue.toArray();
    if (list.size() > Capacity)
        return fail(QStringLiteral("accounts: more than %1 accounts").arg(Capacity));
    // Entries are built into a factory copy. A failure partway leaves m_acc untouched, and
    // accounts past a short list, or fields an entry omits, keep their factory text.
    std::array<Fields, Capacity> loaded;
    for (int i = 0; i < Capacity; ++i)
        loaded[i] = factoryFields(i);
    for (int i = 0; i < list.size(); ++i) {
        if (!list.at(i).isObject())
            return fail(QStringLiteral("accounts: entry %1 is not an object").arg(i));
        const QJsonObject account = list.at(i).toObject();
        for (auto it = account.begin(); it != account.end(); ++it) {
            const auto s = decValue(it.key());
            // Each key must be exactly two decimal characters naming a held sub-code other than
            // 10.
            if (!s || it.key().size() != 2 || !isHeld(*s) || *s == SetDeposit)
                return fail(QStringLiteral("accounts: entry %1 has an unknown field \"%2\"").arg(i).arg(it.key()));
            const QString v = it.value().toString();
            // Values go through the same isAcceptable as link writes, so a loaded state holds only
            // text a write could store.
            if (!it.value().isString() || !isAcceptable(*s, v))
                return fail(QStringLiteral("accounts: entry %1 field %2 has a bad value").arg(i).arg(it.key()));
            loaded[i][*s] = v;
        }
    }
    m_acc = loaded;
    return true;
}

} // namespace vivasim
