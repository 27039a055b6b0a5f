/*
 * Simulates the exchange's trunk settings as 15 trunks, each with 28 text slots indexed by
 * sub-code, of which only the sub-codes in subCodes carry a value. handle passes "40" commands to
 * handleRead and "42" commands to handleWrite. Reads go through readMessages, which packs up to
 * four consecutive trunks into each "CC41" line. Writes are checked with isAcceptable and always
 * answered with the value then held. count follows the system family's trunk count, so reads cover
 * only equipped trunks, while writes, reset and saved state cover all 15. factoryFields supplies
 * the defaults for a reset and the base that loadState fills in.
 */
#include "TrunkFamily.h"

#include "SimOutput.h"
#include "SimText.h"
#include "SystemFamily.h"

#include <QJsonArray>

namespace vivasim {

namespace {

// Code passed to itemDropped, so the hook can leave out single items of a read.
constexpr int ReadCode = 0x40;
constexpr int Type = 2;
constexpr int GroupCall = 13;
// Physical extension numbers run from 0 to 119; a hex value of 120 ("78") or more is refused.
constexpr int ExtensionCapacity = 120;

// Exactly two characters, read as hex and bounded; for example, "0B" is 11 and passes the 0-11
// check of sub-code 9.
bool hex2InRange(const QString &value, int low, int high)
{
    if (value.size() != 2)
        return false;
    const auto v = hexValue(value);
    return v && *v >= low && *v <= high;
}

// The same as hex2InRange with decimal digits: "03" passes sub-code 15 (0-3), "04" does not.
bool dec2InRange(const QString &value, int low, int high)
{
    if (value.size() != 2)
        return false;
    const auto v = decValue(value);
    return v && *v >= low && *v <= high;
}

// Digits followed by "F" to the full width (no digits at all is "not set").
bool isDigitsThenF(const QString &value, int width)
{
    if (value.size() != width)
        return false;
    const QString digits = beforeF(value);
    if (!digits.isEmpty() && !isDigits(digits))
        return false;
    // Every position after the digits must be "F". For example, with width 8, "17951FFF" has five
    // digits and positions 5 to 7 are checked.
    for (int i = int(digits.size()); i < width; ++i) {
        if (value.at(i) != u'F')
            return false;
    }
    return true;
}

// An extension's physical number, or none.
bool isExtension(QStringView value)
{
    // "FFFF" (four characters) and "FF" (one group-call slot) both mean no extension; other widths
    // are already refused by the caller's length check.
    if (value.size() == 4 && value == u"FFFF")
        return true;
    if (value.size() == 2 && value == u"FF")
        return true;
    const auto p = hexValue(value);
    return p && *p < ExtensionCapacity;
}

} // namespace

TrunkFamily::TrunkFamily(const SystemFamily &system)
    : m_system(system)
{
    // Fills all 15 trunks, so value() returns text for every listed sub-code from the start.
    factoryReset();
}

const QList<int> &TrunkFamily::subCodes()
{
    // Sub-codes 6, 16 and 17 are absent and carry nothing. The ascending order fixes the order of
    // the "4001FF" reply and of the keys in the saved state.
    static const QList<int> codes = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                     18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
    return codes;
}

bool TrunkFamily::isSubCode(int subCode)
{
    return subCodes().contains(subCode);
}

int TrunkFamily::width(int subCode)
{
    // A width of 0 makes isAcceptable refuse any value, so setValue can never store into an
    // unlisted slot.
    if (!isSubCode(subCode))
        return 0;
    switch (subCode) {
    case 11: case 12: return 4;
    case 13: case 27: return 16;
    case 21: return 8;
    default: return 2;
    }
}

bool TrunkFamily::isAcceptable(int subCode, const QString &value)
{
    // The length check comes first, so the checks below see exactly the width they expect.
    if (value.size() != width(subCode))
        return false;
    switch (subCode) {
    case 1: case 3: case 20: case 22: case 23: case 24: case 25:
        return value == QLatin1String("00") || value == QLatin1String("01");
    case Type: return hex2InRange(value, 0, 5);
    case 4: case 5: return hex2InRange(value, 0, 3);
    case 7: return hex2InRange(value, 0, 0xFF);
    case 8: case 10: return isDigitsThenF(value, 2);
    case 9: return hex2InRange(value, 0, 11);
    case 11: case 12: return isExtension(value);
    case GroupCall:
        // The 16 characters are eight two-character slots. For example, "000102FFFFFFFFFF" holds
        // extensions 0, 1 and 2 followed by five empty slots.
        for (int s = 0; s < 8; ++s) {
            if (!isExtension(QStringView(value).mid(2 * s, 2)))
                return false;
        }
        return true;
    case 14: return dec2InRange(value, 0, 2);
    case 15: return dec2InRange(value, 0, 3);
    case 18: case 19: return dec2InRange(value, 0, 4);
    case 21: return isDigitsThenF(value, 8);
    case 26: return dec2InRange(value, 0, 3);
    case 27: return isDigitsThenF(value, 16);
    default: return false;
    }
}

int TrunkFamily::count() const
{
    // A system count of 0 or less gives 1 and anything above 15 gives 15, so reads always cover at
    // least trunk 0.
    return qBound(1, m_system.trunkCount(), Capacity);
}

QString TrunkFamily::value(int trunk, int subCode) const
{
    if (!validTrunk(trunk) || !isSubCode(subCode))
        return {};
    // Checked against Capacity, not count(), so trunks beyond the equipped ones stay readable and
    // writable.
    return m_trunks[trunk][subCode];
}

bool TrunkFamily::setValue(int trunk, int subCode, const QString &value)
{
    if (!validTrunk(trunk) || !isAcceptable(subCode, value))
        return false;
    m_trunks[trunk][subCode] = value;
    return true;
}

TrunkFamily::Fields TrunkFamily::factoryFields(int t)
{
    Fields f;
    f[1] = QStringLiteral("01");                                    // ring-back tone
    f[Type] = (t >= 6 && t <= 11) ? QStringLiteral("01") : QStringLiteral("00");
    f[3] = (t == 10 || t == 11) ? QStringLiteral("00") : QStringLiteral("01");
    f[4] = QStringLiteral("01");
    f[5] = QStringLiteral("01");
    f[7] = QStringLiteral("00");
    f[8] = QStringLiteral("FF");
    // Sub-code 9 starts as the trunk's board of six (t / 6): trunks 0-5 get "00", 6-11 get "01"
    // and 12-14 get "02". Slots 0, 6, 16 and 17 stay empty.
    f[9] = hex2(t / 6);
    f[10] = QStringLiteral("FF");
    f[11] = QStringLiteral("0000");                                 // day service: extension 0
    f[12] = QStringLiteral("FFFF");
    f[GroupCall] = t == 0 ? QStringLiteral("000102FFFFFFFFFF") : QString(16, u'F');
    f[14] = QStringLiteral("00");
    f[15] = QStringLiteral("01");
    f[18] = QStringLiteral("01");                                   // day service: transfer
    f[19] = QStringLiteral("00");
    f[20] = QStringLiteral("01");
    f[21] = (t >= 4 && t <= 7) ? QStringLiteral("17951FFF") : QString(8, u'F');
    f[22] = QStringLiteral("00");
    f[23] = QStringLiteral("00");
    f[24] = QStringLiteral("01");
    f[25] = QStringLiteral("00");
    f[26] = QStringLiteral("00");
    f[27] = QString(16, u'F');
    return f;
}

void TrunkFamily::factoryReset()
{
    for (int t = 0; t < Capacity; ++t)
        m_trunks[t] = factoryFields(t);
}

void TrunkFamily::maintenance(Maintenance kind)
{
    // Any other kind of maintenance leaves the trunk settings as they are.
    if (kind == Maintenance::GeneralInit || kind == Maintenance::FactoryInit)
        factoryReset();
}

QStringList TrunkFamily::readMessages(int subCode, int first, int last) const
{
    QStringList messages;
    if (!isSubCode(subCode))
        return messages;
    // The range is clamped to the equipped trunks; if first ends up above last, no message is
    // built.
    first = qMax(first, 0);
    last = qMin(last, count() - 1);
    // Up to four consecutive values per message; an item a fault leaves out ends one.
    for (int start = first; start <= last;) {
        // A dropped item starts no message, and the scan moves on by one.
        if (itemDropped(ReadCode, subCode, start)) {
            ++start;
            continue;
        }
        QString line = QStringLiteral("CC41") + dec2(subCode) + hex4(start);
        int t = start;
        // A message ends at last, after four values, or before a dropped item, which the next pass
        // then skips. With 15 trunks and nothing dropped, 0 to 14 gives four messages: 0-3, 4-7,
        // 8-11 and 12-14.
        for (; t <= last && t < start + ValuesPerMessage && !itemDropped(ReadCode, subCode, t); ++t)
            line += m_trunks[t][subCode];
        messages.append(line);
        // t is always past start, because the start item was not dropped, so the loop always
        // advances.
        start = t;
    }
    return messages;
}

bool TrunkFamily::handle(const QString &command, SimOutput &out)
{
    // Any command starting "40" or "42" is reported as handled, even a malformed one; anything
    // else returns false.
    if (command.startsWith(QLatin1String("40")))
        return handleRead(command, out);
    if (command.startsWith(QLatin1String("42")))
        return handleWrite(command, out);
    return false;
}

bool TrunkFamily::handleRead(const QString &command, SimOutput &out)
{
    // Tested before parsing, because this six-character command would fail the twelve-character
    // check below.
    if (command == QLatin1String("4001FF")) {
        for (int s : subCodes()) {
            for (const QString &line : readMessages(s, 0, count() - 1))
                out.sendLine(line);
        }
        return true;
    }
    const auto subCode = decValue(QStringView(command).mid(2, 2));
    const auto first = hexValue(QStringView(command).mid(4, 4));
    const auto last = hexValue(QStringView(command).mid(8, 4));
    // A read of any other length is only noted: no messages and no echo.
    if (command.size() != 12 || !subCode || !first || !last) {
        out.note(QStringLiteral("trunks: bad read %1").arg(command));
        return true;
    }
    // A sub-code that carries no setting has no messages, only the echo.
    for (const QString &line : readMessages(*subCode, int(*first), int(*last)))
        out.sendLine(line);
    // For example, "400900000005" with 15 trunks sends "CC4109000000000000", then
    // "CC410900040000", then "CC400900000005".
    out.sendLine(QStringLiteral("CC") + command);
    return true;
}

bool TrunkFamily::handleWrite(const QString &command, SimOutput &out)
{
    const auto subCode = decValue(QStringView(command).mid(2, 2));
    const auto trunk = hexValue(QStringView(command).mid(4, 4));
    // A malformed write is only noted and gets no answer line.
    if (command.size() < 8 || !subCode || !isSubCode(*subCode) || !trunk || !validTrunk(int(*trunk))) {
        out.note(QStringLiteral("trunks: bad write %1").arg(command));
        return true;
    }
    const int t = int(*trunk);
    const int w = width(*subCode);
    // Only the first width characters are taken; a shorter tail gives a short value, which
    // isAcceptable then refuses.
    const QString value = command.mid(8, w);
    if (*subCode == Type) {
        // The type is set for the six trunks of the board.
        if (isAcceptable(Type, value) && !writeRefused(command)) {
            // The board's first trunk. Trunk 8 sets trunks 6 to 11, and trunk 13 sets trunks 12 to
            // 14, because of the Capacity bound.
            const int board = t - t % 6;
            for (int i = board; i < board + 6 && i < Capacity; ++i)
                m_trunks[i][Type] = value;
        } else {
            out.note(QStringLiteral("trunks: type of %1 keeps its value, refused %2").arg(t).arg(value));
        }
    } else if (writeRefused(command) || !setValue(t, *subCode, value)) {
        out.note(QStringLiteral("trunks: %1 of %2 keeps its value, refused %3").arg(*subCode).arg(t).arg(command.mid(8)));
    }
    // Sent whether or not the write was stored, carrying the value held for this trunk.
    out.sendLine(QStringLiteral("CC42") + dec2(*subCode) + hex4(t) + m_trunks[t][*subCode]);
    return true;
}

QJsonObject TrunkFamily::saveState() const
{
    QJsonArray list;
    for (int t = 0; t < Capacity; ++t) {
        QJsonObject trunk;
        // Only listed sub-codes are saved, under their two-digit key such as "09".
        for (int s : subCodes())
            trunk.insert(dec2(s), m_trunks[t][s]);
        list.append(trunk);
    }
    QJsonObject state;
    state.insert(QStringLiteral("list"), list);
    return state;
}

bool TrunkFamily::loadState(const QJsonObject &state, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QJsonValue listValue = state.value(QStringLiteral("list"));
    if (!listValue.isArray())
        return fail(QStringLiteral("trunks: \"list\" is not an array"));
    const QJsonArray list = listValue.toArray();
    if (list.size() > Capacity)
        return fail(QStringLiteral("trunks: more than %1 trunks").arg(Capacity));
    // Built apart from m_trunks, so any failure leaves the current settings untouched. Trunks
    // missing from the list, and keys missing from an entry, keep their factory values.
    std::array<Fields, Capacity> loaded;
    for (int t = 0; t < Capacity; ++t)
        loaded[t] = factoryFields(t);
    for (int t = 0; t < list.size(); ++t) {
        if (!list.at(t).isObject())
            return fail(QStringLiteral("trunks: entry %1 is not an object").arg(t));
        const QJsonObject trunk = list.at(t).toObject();
        for (auto it = trunk.begin(); it != trunk.end(); ++it) {
            const auto s = decValue(it.key());
            // The size check refuses keys such as "9" or "009", even where decValue could read
            // them.
            if (!s || it.key().size() != 2 || !isSubCode(*s))
                return fail(QStringLiteral("trunks: entry %1 has an unknown setting \"%2\"").arg(t).arg(it.key()));
            const QString v = it.value().toString();
            // A non-string value is refused even if it converts to acceptable text.
            if (!it.value().isString() || !isAcceptable(*s, v))
                return fail(QStringLiteral("trunks: entry %1 setting %2 has a bad value").arg(t).arg(it.key()));
            loaded[t][*s] = v;
        }
    }
    m_trunks = loaded;
    return true;
}

} // namespace vivasim
