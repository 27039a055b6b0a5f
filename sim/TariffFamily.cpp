/*
 * Keeps the tariff table as a list of fixed-length hex records, each keyed by the dialled prefix
 * in its first sixteen characters, starting from seven factory records. handle lists the table,
 * writes a record and removes one. A write replaces the record with the same prefix, or appends a
 * new one while there is room. Answers carry the record the table now holds. Removing one of the
 * six default prefixes is refused while it is held. The general and factory initialisations
 * restore the factory table, and loadState accepts only valid records with distinct prefixes.
 */
#include "TariffFamily.h"

#include "SimOutput.h"
#include "SimText.h"

#include <QJsonArray>

namespace vivasim {

TariffFamily::TariffFamily()
{
    factoryReset();
}

QString TariffFamily::makeRecord(const QString &prefix, int type, int addPercent, int firstTimes, int firstCents,
                                 int timeLen, int timeCents, int handCents, int addCents)
{
    // Money is written as whole units then hundredths, two hex digits each, so 130 cents gives
    // "011E".
    auto money = [](int cents) { return hex2(cents / 100) + hex2(cents % 100); };
    // The record is the 16-character F-padded prefix, then type, addPercent, firstTimes,
    // firstCents, timeLen, timeCents, handCents and addCents as 2 or 4 hex digits, 40 characters
    // in all.
    return padF(prefix, 16) + hex2(type) + hex2(addPercent) + hex2(firstTimes) + money(firstCents) + hex2(timeLen)
        + money(timeCents) + money(handCents) + money(addCents);
}

void TariffFamily::factoryReset()
{
    // The six prefixes of every exchange, and one that an installer added.
    m_records = {
        makeRecord(QStringLiteral("00"), 0, 0, 6, 80, 6, 80),
        makeRecord(QStringLiteral("0"), 1, 0, 6, 7, 6, 7),
        makeRecord(QStringLiteral("A"), 2, 0, 60, 30, 60, 30),
        makeRecord(QStringLiteral("B"), 4, 0, 60, 20, 60, 20),
        makeRecord(QStringLiteral("C"), 3, 0, 180, 20, 60, 10),
        makeRecord(QStringLiteral("D"), 6, 0, 60, 0, 60, 0),
        makeRecord(QStringLiteral("17951"), 1, 0, 60, 30, 60, 30, 0, 50),
    };
}

QString TariffFamily::prefixOf(const QString &record)
{
    const QString head = record.left(16);
    // For example, "17951FFFFFFFFFFF" gives "17951". A prefix that is neither one of A-D alone nor
    // all digits, including an empty one, gives an empty string.
    const qsizetype f = head.indexOf(QLatin1Char('F'));
    const QString prefix = f < 0 ? head : head.left(f);
    if (prefix == QLatin1String("A") || prefix == QLatin1String("B") || prefix == QLatin1String("C")
        || prefix == QLatin1String("D") || isDigits(prefix))
        return prefix;
    return {};
}

bool TariffFamily::isDefault(const QString &prefix)
{
    static const QStringList defaults = {QStringLiteral("00"), QStringLiteral("0"), QStringLiteral("A"),
                                         QStringLiteral("B"),  QStringLiteral("C"), QStringLiteral("D")};
    return defaults.contains(prefix);
}

bool TariffFamily::isAcceptable(const QString &record)
{
    if (record.size() != RecordLength)
        return false;
    const QString prefix = prefixOf(record);
    // Comparing with the re-padded prefix rejects anything but F after the first F, such as "12F3"
    // followed by F.
    if (prefix.isEmpty() || record.left(16) != padF(prefix, 16))
        return false;
    const QStringView fields = QStringView(record).mid(16);
    if (!isHexText(fields))
        return false;
    // Positions are 1-based, like the record layout: 17 is the type, 19 is addPercent, and 23, 29,
    // 33 and 37 are the four prices.
    auto byte = [&](int position) { return int(hexValue(QStringView(record).mid(position - 1, 2)).value_or(-1)); };
    auto moneyOk = [&](int position) {
        const int whole = byte(position);
        const int hundredths = byte(position + 2);
        // A price may not exceed 100.00. "6400" passes, while "6401" fails, as do hundredths above
        // 99.
        return hundredths <= 99 && whole * 100 + hundredths <= 100 * 100;
    };
    return byte(17) <= 11 && byte(19) <= 100 && moneyOk(23) && moneyOk(29) && moneyOk(33) && moneyOk(37);
}

int TariffFamily::indexOf(const QString &prefix) const
{
    for (int i = 0; i < m_records.size(); ++i) {
        if (prefixOf(m_records.at(i)) == prefix)
            return i;
    }
    return -1;
}

QString TariffFamily::recordOf(const QString &prefix) const
{
    const int i = indexOf(prefix);
    return i < 0 ? QString() : m_records.at(i);
}

bool TariffFamily::handle(const QString &command, SimOutput &out)
{
    if (command == QLatin1String("7000FF")) {
        for (const QString &record : std::as_const(m_records))
            out.sendLine(QStringLiteral("CC7200") + record);
        return true;
    }
    // The record follows the four-character code. Removal checks only its prefix and length, not
    // its fields.
    const bool write = command.startsWith(QLatin1String("7200"));
    const bool remove = command.startsWith(QLatin1String("7400"));
    if (!write && !remove)
        return false;
    const QString record = command.mid(4);
    const QString prefix = prefixOf(record);
    if (prefix.isEmpty() || record.size() != RecordLength) {
        out.note(QStringLiteral("tariffs: bad record %1").arg(command));
        return true;
    }
    const int held = indexOf(prefix);

    if (remove) {
        // A held default prefix is answered with its record as "CC7200" instead of the removal
        // echo, so the program sees it is still there.
        if ((isDefault(prefix) || writeRefused(command)) && held >= 0) {
            out.note(QStringLiteral("tariffs: default prefix %1 stays").arg(prefix));
            out.sendLine(QStringLiteral("CC7200") + m_records.at(held));
            return true;
        }
        // Removing a prefix that is not held still gets the "CC7400" echo.
        if (held >= 0)
            m_records.removeAt(held);
        out.sendLine(QStringLiteral("CC7400") + record);
        return true;
    }

    if (!isAcceptable(record) || writeRefused(command)) {
        out.note(QStringLiteral("tariffs: %1 refused").arg(command));
        // A refused record with a new prefix gets a note but no answer.
        if (held >= 0)
            out.sendLine(QStringLiteral("CC7200") + m_records.at(held));
        return true;
    }
    // Replacing a held prefix always has room. A new prefix arriving when the table is already at
    // Capacity is dropped with a note and no answer.
    if (held >= 0) {
        m_records[held] = record;
    } else if (m_records.size() >= Capacity) {
        out.note(QStringLiteral("tariffs: table full, %1 not stored").arg(prefix));
        return true;
    } else {
        m_records.append(record);
    }
    out.sendLine(QStringLiteral("CC7200") + record);
    return true;
}

void TariffFamily::maintenance(Maintenance kind)
{
    if (kind == Maintenance::GeneralInit || kind == Maintenance::FactoryInit)
        factoryReset();
}

QJsonObject TariffFamily::saveState() const
{
    QJsonObject state;
    state.insert(QStringLiteral("records"), QJsonArray::fromStringList(m_records));
    return state;
}

bool TariffFamily::loadState(const QJsonObject &state, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QJsonValue value = state.value(QStringLiteral("records"));
    if (!value.isArray())
        return fail(QStringLiteral("tariffs: \"records\" is not an array"));
    const QJsonArray list = value.toArray();
    // Unlike the system block, a missing "records" array is an error rather than a fallback to the
    // factory table.
    if (list.size() > Capacity)
        return fail(QStringLiteral("tariffs: more than %1 prefixes").arg(Capacity));
    QStringList records;
    for (int i = 0; i < list.size(); ++i) {
        const QString record = list.at(i).toString();
        if (!list.at(i).isString() || !isAcceptable(record))
            return fail(QStringLiteral("tariffs: record %1 is not a tariff record").arg(i));
        // This is a pairwise check for a repeated prefix. The table is replaced only once every
        // record has passed.
        for (const QString &other : std::as_const(records)) {
            if (prefixOf(other) == prefixOf(record))
                return fail(QStringLiteral("tariffs: prefix %1 twice").arg(prefixOf(record)));
        }
        records.append(record);
    }
    m_records = records;
    return true;
}

} // namespace vivasim
