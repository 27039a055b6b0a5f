/*
 * Holds the per-extension settings of the simulated exchange as the exact text the link carries,
 * and answers the read ("20") and write ("22") commands against them. handle routes a read to
 * handleRead, which turns fields into runs of "21" messages through readMessages. It routes a
 * write to handleWrite, which checks the value through isAcceptable and setValue and answers with
 * what is held afterwards. The number of equipped extensions and the flexible-number length come
 * from the SystemFamily passed in and are read at each use, while storage always covers all 120
 * extensions. saveState and loadState carry the same texts as JSON, and maintenance restores
 * factory values.
 */
#include "ExtensionFamily.h"

#include "SimOutput.h"
#include "SimText.h"
#include "SystemFamily.h"

#include <QJsonArray>

#include <functional>

namespace vivasim {

namespace {

// ReadCode is the command code handed to itemDropped; the others are field numbers that the code
// below treats specially, while every other field is checked only by its number in isAcceptable.
constexpr int ReadCode = 0x20;
constexpr int FlexibleNumber = 0;
constexpr int CallLimit = 14;
constexpr int Password = 17;
constexpr int WakeUp = 18;
constexpr int DepositMode = 43;
constexpr int SetDeposit = 45;
constexpr int AddDeposit = 46;
constexpr int Charged = 47;
constexpr int PolarityReversal = 51;

// Fields holding a two-character on/off value, accepted only as "00" or "01".
bool isSwitchField(int field)
{
    switch (field) {
    case 1: case 2: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 15:
    case 19: case 20: case 21: case 26: case 27: case 29: case 30: case 31: case 33:
    case 36: case 37: case 38: case 39: case 40: case 47: case 48: case 49: case 50: case 51:
        return true;
    default:
        return false;
    }
}

// Takes exactly two hexadecimal characters within low-high; for example "0A" is 10, so
// hex2InRange("0A", 1, 8) is false.
bool hex2InRange(const QString &value, int low, int high)
{
    if (value.size() != 2)
        return false;
    const auto v = hexValue(value);
    return v && *v >= low && *v <= high;
}

// Digits followed by "F" to the full width; between minDigits and maxDigits digits.
bool isDigitsThenF(const QString &value, int width, int minDigits, int maxDigits)
{
    // The loop after the digit check makes every character past the digit part an 'F'; an empty
    // digit part passes only when minDigits is 0, as for the password, while the flexible number
    // needs at least two digits.
    if (value.size() != width)
        return false;
    const QString digits = beforeF(value);
    if (digits.size() < minDigits || digits.size() > maxDigits)
        return false;
    if (!digits.isEmpty() && !isDigits(digits))
        return false;
    for (int i = int(digits.size()); i < width; ++i) {
        if (value.at(i) != u'F')
            return false;
    }
    return true;
}

// "A" + the physical number as three hex digits, or one of the fixed targets.
bool isTarget(int field, const QString &value)
{
    // Three hex digits after 'A' give the physical number: "A077" is 119 and passes, "A078" is 120
    // and fails; setValue later narrows this to the equipped extensions.
    if (value.size() != 4)
        return false;
    if (value == QLatin1String("FFFF") || value == QLatin1String("C000"))
        return true;
    if (value.at(0) == u'A') {
        const auto p = hexValue(QStringView(value).mid(1));
        return p && *p < ExtensionFamily::Capacity;
    }
    if (value.at(0) == u'B') {
        if (field == 22)
            return value == QLatin1String("B000"); // the automatic outside line
        // For fields 23-25, "B000" to "B003" pass and "B004" fails.
        const auto g = hexValue(QStringView(value).mid(1));
        return g && *g <= 3; // outside transfer groups 1-4, carried as 0-3
    }
    return false;
}

bool isWakeUp(const QString &value)
{
    // "FFFFFF" means no wake-up; otherwise HHMMTT in hex with hour 0-23, minute 0-59 and at least
    // one attempt, e.g. "071E03" is 07:30 with three attempts, and a count of "FF" passes and is
    // treated by wakeUpAttempted as unlimited.
    if (value == QLatin1String("FFFFFF"))
        return true;
    if (value.size() != 6)
        return false;
    const auto hour = hexValue(QStringView(value).left(2));
    const auto minute = hexValue(QStringView(value).mid(2, 2));
    const auto count = hexValue(QStringView(value).mid(4, 2));
    return hour && minute && count && *hour <= 23 && *minute <= 59 && *count >= 1;
}

} // namespace

// The SystemFamily is kept by reference, so it must outlive this object; factoryReset fills all
// 120 extensions before any command arrives.
ExtensionFamily::ExtensionFamily(const SystemFamily &system)
    : m_system(system)
{
    factoryReset();
}

bool ExtensionFamily::isReported(int field)
{
    return field >= 0 && field < FieldCount && field != AddDeposit;
}

int ExtensionFamily::valueWidth(int field)
{
    // Widths as a write carries them: 8 for the flexible number and the deposit amounts, 6 for
    // HHMMTT, 4 for the password and targets 22-25, and 2 for the other fields, including 14,
    // whose read items are single slots; a field outside 0-51 gets 0, which no value length
    // matches.
    if (field == FlexibleNumber || field == SetDeposit || field == AddDeposit)
        return 8;
    if (field == WakeUp)
        return 6;
    if (field == Password || (field >= 22 && field <= 25))
        return 4;
    if (field >= 0 && field < FieldCount)
        return 2;
    return 0;
}

bool ExtensionFamily::isAcceptable(int field, const QString &value, int flexibleLength)
{
    if (isSwitchField(field))
        return value == QLatin1String("00") || value == QLatin1String("01");
    switch (field) {
    // "FFFFFFFF" means no number; otherwise two to flexibleLength digits, so with length 3
    // "801FFFFF" passes and "8012FFFF" fails.
    case FlexibleNumber:
        return value == QLatin1String("FFFFFFFF") || isDigitsThenF(value, 8, 2, flexibleLength);
    case 3:
    case 4:
    case 16:
    case 44:
        return hex2InRange(value, 1, 8);
    case 5:
        return hex2InRange(value, 0, 5);
    case 6:
    case 35:
        return hex2InRange(value, 0, 15);
    case CallLimit:
        // All eight slots at once, as sixteen hex characters, two per slot.
        return value.size() == 16 && isHexText(value);
    case Password:
        return isDigitsThenF(value, 4, 0, 4);
    case WakeUp:
        return isWakeUp(value);
    case 22: case 23: case 24: case 25:
        return isTarget(field, value);
    case 28:
        return hex2InRange(value, 0, 3);
    case 32:
        return hex2InRange(value, 0, 8);
    case 34:
        return hex2InRange(value, 0, 11);
    case 41:
    case 42:
        return hex2InRange(value, 0, 99);
    case DepositMode:
        // "FF" means no deposit; otherwise a class 0-31 in hex, so "1F" passes and "20" fails.
        return value == QLatin1String("FF") || hex2InRange(value, 0, 31);
    case SetDeposit:
        // The balance must parse as a whole; field 46 falls to default and is never acceptable, so
        // handleWrite handles it on its own path.
        return parseSignedAmountField(value).has_value();
    default:
        return false;
    }
}

int ExtensionFamily::count() const
{
    // Clamped so that at least one extension counts even if the system parameter reads 0, and
    // never more than storage holds; loops over the equipped extensions use this rather than
    // Capacity.
    return qBound(1, m_system.extensionCount(), Capacity);
}

QString ExtensionFamily::value(int index, int field) const
{
    if (!validIndex(index) || !isReported(field))
        return {};
    return m_ext[index][field];
}

bool ExtensionFamily::setValue(int index, int field, const QString &value)
{
    // The flexible length checked here is the current system setting, unlike loadState, which
    // allows seven digits.
    if (!validIndex(index) || !isReported(field) || !isAcceptable(field, value, m_system.flexibleLength()))
        return false;
    // A hot line or forwarding to an extension the exchange is not equipped with.
    if (field >= 22 && field <= 25 && value.startsWith(u'A') && hexValue(QStringView(value).mid(1)).value_or(0) >= count())
        return false;
    // Uniqueness compares only the digits, so writing an extension's own number back to it
    // succeeds.
    if (field == FlexibleNumber && value != QLatin1String("FFFFFFFF")) {
        const int holder = findByNumber(beforeF(value));
        if (holder >= 0 && holder != index)
            return false; // flexible numbers are unique
    }
    m_ext[index][field] = value;
    // Switching the deposit off also zeroes the balance; other changes to field 43 leave field 45
    // as it is.
    if (field == DepositMode && value == QLatin1String("FF"))
        m_ext[index][SetDeposit] = signedAmountField(0); // no deposit: nothing to hold
    return true;
}

QString ExtensionFamily::flexibleNumber(int index) const
{
    return validIndex(index) ? beforeF(m_ext[index][FlexibleNumber]) : QString();
}

int ExtensionFamily::findByNumber(const QString &digits) const
{
    if (digits.isEmpty())
        return -1;
    // Searches all 120 slots, not just the equipped ones, so a number held by an unequipped
    // extension still blocks reuse in setValue.
    for (int i = 0; i < Capacity; ++i) {
        if (beforeF(m_ext[i][FlexibleNumber]) == digits)
            return i;
    }
    return -1;
}

qint64 ExtensionFamily::balance(int index) const
{
    // A balance text that does not parse reads as 0, as does an index outside 0-119.
    return validIndex(index) ? parseSignedAmountField(m_ext[index][SetDeposit]).value_or(0) : 0;
}

void ExtensionFamily::setBalance(int index, qint64 cents)
{
    // Clamped to ±MaxAmountCents before it is formatted, so the stored text always parses again.
    if (validIndex(index))
        m_ext[index][SetDeposit] = signedAmountField(qBound(-MaxAmountCents, cents, MaxAmountCents));
}

bool ExtensionFamily::hasDeposit(int index) const
{
    return validIndex(index) && m_ext[index][DepositMode] != QLatin1String("FF");
}

bool ExtensionFamily::isCharged(int index) const
{
    return validIndex(index) && m_ext[index][Charged] == QLatin1String("01");
}

QList<int> ExtensionFamily::wakeUps() const
{
    QList<int> list;
    // Only equipped extensions are listed, although wake-ups stay stored for the others.
    for (int i = 0; i < count(); ++i) {
        if (m_ext[i][WakeUp] != QLatin1String("FFFFFF"))
            list.append(i);
    }
    return list;
}

void ExtensionFamily::wakeUpAttempted(int index)
{
    if (!validIndex(index))
        return;
    QString &wake = m_ext[index][WakeUp];
    if (wake == QLatin1String("FFFFFF"))
        return;
    const QString countText = wake.mid(4, 2);
    if (countText == QLatin1String("FF"))
        return; // unlimited
    // Counts down in hex: "071E03" becomes "071E02", while "080001" reaches 0 and becomes
    // "FFFFFF"; a count that fails to parse is treated as 1, so the wake-up is cleared.
    const qint64 left = hexValue(countText).value_or(1) - 1;
    wake = left <= 0 ? QStringLiteral("FFFFFF") : wake.left(4) + hex2(left);
}

QString ExtensionFamily::factoryNumber(int index) const
{
    const int length = m_system.flexibleLength();
    qint64 number;
    // Numbers follow the flexible length, and a number whose digit count differs from that length
    // gives "FFFFFFFF"; for length 2, index 89 gives 99 but index 90 gives 100, which has three
    // digits, so it gets no number.
    if (length == 2)
        number = 10 + index;            // 10-99; the last thirty have no two-digit number
    else if (length == 3)
        number = 801 + index;           // 801-920
    else {
        // first becomes 8 followed by length-1 zeros, e.g. 8000 for four digits, so index 0 gets
        // 8001.
        qint64 first = 8;
        for (int i = 1; i < length; ++i)
            first *= 10;
        number = first + 1 + index;     // 8001-8120 for four digits
    }
    const QString digits = QString::number(number);
    return digits.size() == length ? padF(digits, 8) : QStringLiteral("FFFFFFFF");
}

ExtensionFamily::Fields ExtensionFamily::factoryFields(int i) const
{
    // Every field starts as "00"; the steps below set particular fields, and all the rest keep
    // "00".
    Fields f;
    for (QString &v : f)
        v = QStringLiteral("00");
    f[FlexibleNumber] = factoryNumber(i);
    // Index 0 gets "01", indices 9, 19, 29 and so on get "05", and all others get "03".
    f[3] = i == 0 ? QStringLiteral("01") : (i % 10 == 9 ? QStringLiteral("05") : QStringLiteral("03"));
    f[4] = QStringLiteral("07");
    // Index 0 gets "00", index 119 gets "04", and all others get "01".
    f[5] = i == 0 ? QStringLiteral("00") : (i == Capacity - 1 ? QStringLiteral("04") : QStringLiteral("01"));
    // Groups of thirty: indices 0-29 give "00", 30-59 give "01", and so on up to "03" for 90-119.
    f[6] = hex2(i / 30);
    f[7] = QStringLiteral("01");
    f[8] = QStringLiteral("01");
    f[9] = QStringLiteral("01");
    // Every fourth index, starting at 0, gets "01".
    f[10] = i % 4 == 0 ? QStringLiteral("01") : QStringLiteral("00");
    f[11] = QStringLiteral("01");
    // A few rooms with limits on international (slot 1) and domestic (slot 2) calls.
    f[CallLimit] = i % 12 == 5 ? QStringLiteral("000A1E0000000000") : QStringLiteral("0000000000000000");
    f[15] = QStringLiteral("01");
    f[16] = QStringLiteral("01");
    // Indices 7, 27, 47 and so on get the password "1234"; the others get "FFFF".
    f[Password] = i % 20 == 7 ? QStringLiteral("1234") : QStringLiteral("FFFF");
    switch (i) {
    case 12: f[WakeUp] = QStringLiteral("071E03"); break; // 07:30, three attempts
    case 25: f[WakeUp] = QStringLiteral("0600FF"); break; // 06:00, until answered
    case 31: f[WakeUp] = QStringLiteral("061E02"); break; // 06:30, two attempts
    case 47: f[WakeUp] = QStringLiteral("080001"); break; // 08:00, once
    default: f[WakeUp] = QStringLiteral("FFFFFF"); break;
    }
    for (int t = 22; t <= 25; ++t)
        f[t] = QStringLiteral("FFFF");
    if (i == 1)
        f[23] = QStringLiteral("A000"); // busy: to the operator
    if (i == 2)
        f[25] = QStringLiteral("B000"); // no answer: outside transfer group 1
    f[26] = QStringLiteral("01");
    f[28] = QStringLiteral("03");
    f[33] = QStringLiteral("01");
    // Indices ending in 3 get deposit mode "00" and a balance of 20000 plus 15000 per step of i %
    // 3, so index 3 gets 20000, index 13 gets 35000 and index 23 gets 50000 hundredths.
    f[DepositMode] = i % 10 == 3 ? QStringLiteral("00") : QStringLiteral("FF");
    f[44] = QStringLiteral("01");
    f[SetDeposit] = signedAmountField(i % 10 == 3 ? 20000 + (i % 3) * 15000 : 0);
    // Field 46 holds no value, and it is never reported or saved.
    f[AddDeposit].clear();
    f[Charged] = QStringLiteral("01");
    return f;
}

void ExtensionFamily::factoryReset()
{
    // Replaces every field of all 120 extensions, equipped or not.
    for (int i = 0; i < Capacity; ++i)
        m_ext[i] = factoryFields(i);
}

void ExtensionFamily::resetFlexibleNumbers()
{
    // Only field 0 is reset; numbers that no longer fit the current length become "FFFFFFFF".
    for (int i = 0; i < Capacity; ++i)
        m_ext[i][FlexibleNumber] = factoryNumber(i);
}

void ExtensionFamily::maintenance(Maintenance kind)
{
    // Any other maintenance kind leaves the extensions unchanged.
    if (kind == Maintenance::ResetFlexibleNumbers)
        resetFlexibleNumbers();
    else if (kind == Maintenance::GeneralInit || kind == Maintenance::FactoryInit)
        factoryReset();
}

QStringList ExtensionFamily::readMessages(int field, int first, int last) const
{
    QStringList messages;
    // Field 46 and any field outside 0-51 yield no messages.
    if (!isReported(field))
        return messages;
    first = qMax(first, 0);
    // The range is clamped to the equipped extensions; if first ends up past last, nothing is
    // produced.
    last = qMin(last, count() - 1);
    // Up to eight consecutive values per message; an item a fault leaves out ends one.
    auto run = [&](const QString &head, const std::function<QString(int)> &valueOf) {
        // Example for range 0-19 with no drops: messages start at 0000 (8 values), 0008 (8 values)
        // and 0010 (4 values); if item 5 is dropped, they are 0000 with items 0-4, 0006 with 6-13
        // and 000E with 14-19.
        for (int start = first; start <= last;) {
            if (itemDropped(ReadCode, field, start)) {
                ++start;
                continue;
            }
            QString line = head + hex4(start);
            int i = start;
            for (; i <= last && i < start + ValuesPerMessage && !itemDropped(ReadCode, field, i); ++i)
                line += valueOf(i);
            messages.append(line);
            start = i;
        }
    };
    if (field == CallLimit) {
        // Field 14 is reported as eight separate runs, one per slot, each headed "CC2114" plus the
        // slot and carrying each extension's two characters for that slot.
        for (int slot = 0; slot < CallLimitSlots; ++slot)
            run(QStringLiteral("CC2114") + dec2(slot), [&](int i) { return m_ext[i][CallLimit].mid(2 * slot, 2); });
        return messages;
    }
    // The header carries the field as two decimal digits, e.g. "CC2103" for field 3, followed by
    // the start index in four hex digits.
    run(QStringLiteral("CC21") + dec2(field), [&](int i) { return m_ext[i][field]; });
    return messages;
}

bool ExtensionFamily::handle(const QString &command, SimOutput &out)
{
    if (command.startsWith(QLatin1String("20")))
        return handleRead(command, out);
    if (command.startsWith(QLatin1String("22")))
        return handleWrite(command, out);
    return false;
}

bool ExtensionFamily::handleRead(const QString &command, SimOutput &out)
{
    // "20" + field ("FF" = all) + first + last ("FFFF" = open).
    const QStringView fieldText = QStringView(command).mid(2, 2);
    const QStringView firstText = QStringView(command).mid(4, 4);
    const QStringView lastText = QStringView(command).mid(8, 4);
    const auto field = decValue(fieldText);
    const auto first = hexValue(firstText);
    const auto last = hexValue(lastText);
    // The length is checked after slicing; "FF" fails decValue, so it is allowed by name; a bad
    // read is only noted and gets no answer line.
    if (command.size() != 12 || (fieldText != u"FF" && !field) || !first || !last) {
        out.note(QStringLiteral("extensions: bad read %1").arg(command));
        return true;
    }
    // Example: "2003FFFFFFFF" reads field 3 over all equipped extensions, while "200300050002"
    // sends nothing but the echo because first is past last.
    const int from = firstText == u"FFFF" ? 0 : int(*first);
    const int to = lastText == u"FFFF" ? count() - 1 : int(*last);
    // "FF" walks every field 0-51 in order, with 14 split into its slots and 46 skipped by
    // readMessages.
    if (fieldText == u"FF") {
        for (int f = 0; f < FieldCount; ++f) {
            for (const QString &line : readMessages(f, from, to))
                out.sendLine(line);
        }
    } else {
        // A field that is not a state (46, or beyond 51) has no items, only the echo.
        for (const QString &line : readMessages(*field, from, to))
            out.sendLine(line);
    }
    // The echo of the full command ends every well-formed read, even when no items were sent.
    out.sendLine(QStringLiteral("CC") + command);
    return true;
}

bool ExtensionFamily::handleWrite(const QString &command, SimOutput &out)
{
    const auto field = decValue(QStringView(command).mid(2, 2));
    // A malformed write, like every refuse below, is only noted and gets no answer line.
    if (command.size() < 4 || !field || *field >= FieldCount) {
        out.note(QStringLiteral("extensions: bad write %1").arg(command));
        return true;
    }
    const QString rest = command.mid(4);
    // The exchange told to refuse keeps every value and answers with what it holds.
    const bool refused = writeRefused(command);
    // refuse is used only for writes with a bad layout; a well-formed value that is not taken
    // still gets an answer carrying the value held.
    auto refuse = [&](const QString &why) {
        out.note(QStringLiteral("extensions: %1 refused: %2").arg(command, why));
        return true;
    };

    if (*field == CallLimit) {
        if (rest.size() == 8) {
            // One slot: SS IIII VV.
            const auto slot = decValue(QStringView(rest).left(2));
            const auto index = hexValue(QStringView(rest).mid(2, 4));
            if (!slot || *slot >= CallLimitSlots || !index || !validIndex(int(*index)))
                return refuse(QStringLiteral("bad slot or extension"));
            const QString v = rest.mid(6, 2);
            QString &limits = m_ext[*index][CallLimit];
            if (isHexText(v) && !refused)
                limits.replace(2 * *slot, 2, v);
            else
                out.note(QStringLiteral("extensions: call limit %1 refused").arg(v));
            // The answer carries the slot's value after the attempt, so a refused value echoes the
            // old one.
            out.sendLine(QStringLiteral("CC2214") + rest.left(2) + hex4(*index) + limits.mid(2 * *slot, 2));
            return true;
        }
        if (rest.size() == 20) {
            // All eight slots at once: IIII + 16 characters; answered slot by slot.
            const auto index = hexValue(QStringView(rest).left(4));
            if (!index || !validIndex(int(*index)))
                return refuse(QStringLiteral("bad extension"));
            // All sixteen characters go through setValue, so a single non-hex character refuses
            // the whole set; the answer is eight lines either way, one per slot.
            if (refused || !setValue(int(*index), CallLimit, rest.mid(4)))
                out.note(QStringLiteral("extensions: call limits %1 refused").arg(rest.mid(4)));
            for (int slot = 0; slot < CallLimitSlots; ++slot)
                out.sendLine(QStringLiteral("CC2214") + dec2(slot) + hex4(*index) + m_ext[*index][CallLimit].mid(2 * slot, 2));
            return true;
        }
        return refuse(QStringLiteral("bad length"));
    }

    const auto index = hexValue(QStringView(rest).left(4));
    // The index is checked against the 120 slots, not against the equipped count.
    if (rest.size() < 4 || !index || !validIndex(int(*index)))
        return refuse(QStringLiteral("bad extension"));
    const int p = int(*index);
    QString value = rest.mid(4);
    // The answer head is "CC22", the field as two decimal digits and the index as four hex digits;
    // the value held follows it.
    const QString echo = QStringLiteral("CC22") + dec2(*field) + hex4(p);

    if (*field == AddDeposit) {
        const auto amount = parseSignedAmountField(value);
        // An amount that does not parse adds 0 here so that the total can still be computed, and
        // the check below refuses it; e.g. a balance of 5000 plus an amount of 2000 stores 7000,
        // and the answer carries 2000, the amount added, not the new balance.
        const qint64 total = balance(p) + amount.value_or(0);
        if (!amount || total > MaxAmountCents || total < -MaxAmountCents || refused) {
            out.note(QStringLiteral("extensions: deposit %1 refused").arg(value));
            out.sendLine(echo + signedAmountField(0)); // nothing was added
            return true;
        }
        setBalance(p, total);
        out.sendLine(echo + signedAmountField(*amount));
        return true;
    }
    if (*field == PolarityReversal) {
        // Set for the block of eight extensions the index falls in.
        const int block = p - p % 8;
        if (isAcceptable(PolarityReversal, value, 0) && !refused) {
            for (int i = block; i < block + 8; ++i)
                m_ext[i][PolarityReversal] = value;
        } else {
            out.note(QStringLiteral("extensions: %1 refused %2").arg(*field).arg(value));
        }
        // The answer shows the value held at p, which is the old one after a refusal.
        out.sendLine(echo + m_ext[p][PolarityReversal]);
        return true;
    }
    // A short flexible number such as "801" is padded by padF to eight characters before the width
    // check; an empty value is not padded and fails as bad length.
    if (*field == FlexibleNumber && !value.isEmpty() && value.size() < 8)
        value = padF(value, 8);
    if (value.size() != valueWidth(*field))
        return refuse(QStringLiteral("bad length"));
    // A value of the right width that is not taken still gets an answer, carrying the unchanged
    // value.
    if (refused || !setValue(p, *field, value))
        out.note(QStringLiteral("extensions: field %1 of %2 keeps its value, refused %3").arg(*field).arg(p).arg(value));
    out.sendLine(echo + m_ext[p][*field]);
    return true;
}

QJsonObject ExtensionFamily::saveState() const
{
    QJsonArray list;
    // All 120 extensions are saved, equipped or not, with keys of two decimal digits; field 46 is
    // left out.
    for (int i = 0; i < Capacity; ++i) {
        QJsonObject ext;
        for (int f = 0; f < FieldCount; ++f) {
            if (isReported(f))
                ext.insert(dec2(f), m_ext[i][f]);
        }
        list.append(ext);
    }
    QJsonObject state;
    state.insert(QStringLiteral("list"), list);
    return state;
}

bool ExtensionFamily::loadState(const QJsonObject &state, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QJsonValue listValue = state.value(QStringLiteral("list"));
    if (!listValue.isArray())
        return fail(QStringLiteral("extensions: \"list\" is not an array"));
    const QJsonArray list = listValue.toArray();
    // Fewer entries are allowed: extensions and fields missing from the state keep the factory
    // values placed in loaded.
    if (list.size() > Capacity)
        return fail(QStringLiteral("extensions: more than %1 extensions").arg(Capacity));
    // Everything is built in loaded and copied into m_ext only at the end, so any failure leaves
    // the current state untouched.
    std::array<Fields, Capacity> loaded;
    for (int i = 0; i < Capacity; ++i)
        loaded[i] = factoryFields(i);
    // Numbers given before the flexible length was shortened stay valid: allow the longest.
    const int flexibleLength = 7;
    for (int i = 0; i < list.size(); ++i) {
        if (!list.at(i).isObject())
            return fail(QStringLiteral("extensions: entry %1 is not an object").arg(i));
        const QJsonObject ext = list.at(i).toObject();
        for (auto it = ext.begin(); it != ext.end(); ++it) {
            const auto f = decValue(it.key());
            // Keys must be exactly two digits, so "3" is rejected and "03" accepted; "46" fails
            // isReported.
            if (!f || it.key().size() != 2 || !isReported(*f))
                return fail(QStringLiteral("extensions: entry %1 has an unknown field \"%2\"").arg(i).arg(it.key()));
            const QString v = it.value().toString();
            // A non-string value becomes an empty text and is refused by the isString check.
            if (!it.value().isString() || !isAcceptable(*f, v, flexibleLength))
                return fail(QStringLiteral("extensions: entry %1 field %2 has a bad value").arg(i).arg(it.key()));
            loaded[i][*f] = v;
        }
    }
    QStringList seen;
    // The duplicate check covers all 120 extensions, including factory numbers of entries absent
    // from the state; empty digit parts are never counted as duplicates.
    for (int i = 0; i < Capacity; ++i) {
        const QString digits = beforeF(loaded[i][FlexibleNumber]);
        if (!digits.isEmpty() && seen.contains(digits))
            return fail(QStringLiteral("extensions: flexible number %1 is used twice").arg(digits));
        seen.append(digits);
    }
    m_ext = loaded;
    return true;
}

} // namespace vivasim
