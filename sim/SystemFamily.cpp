/*
 * Holds the system block as 48 text fields; the date and the time are read from and written to the
 * shared clock instead of being stored. handle answers the read, write, whole-block and
 * maintenance commands: writes are checked through isAcceptable, and the value actually held is
 * echoed, so a refused write still gets an answer. Maintenance orders are echoed, then passed to
 * the installed handler or, without one, to this family's own maintenance. saveState and loadState
 * carry the stored fields and the clock offset, and the capacity getters read parameters 3, 4, 5
 * and 7 with factory fallbacks.
 */
#include "SystemFamily.h"

#include "SimClock.h"
#include "SimOutput.h"
#include "SimText.h"

#include <QJsonValue>

namespace vivasim {

namespace {

// "yymmdd0w": the date and the weekday, 1 for Monday to 7 for Sunday.
QString dateField(const QDate &d)
{
    // The century is dropped here; parseDateField puts it back as 2000.
    return dec2(d.year() % 100) + dec2(d.month()) + dec2(d.day()) + QLatin1Char('0') + QString::number(d.dayOfWeek());
}

QDate parseDateField(const QString &value)
{
    // The seventh character must be "0" and the eighth a weekday from 1 to 7. The weekday is not
    // compared with the date it follows.
    if (value.size() != 8 || !isDigits(value) || value.at(6) != u'0')
        return {};
    const int weekday = value.at(7).digitValue();
    if (weekday < 1 || weekday > 7)
        return {};
    // Years read as 2000-2099. A month or day out of range gives an invalid QDate, which
    // isAcceptable rejects.
    return QDate(2000 + value.left(2).toInt(), value.mid(2, 2).toInt(), value.mid(4, 2).toInt());
}

QTime parseTimeField(const QString &value)
{
    if (value.size() != 6 || !isDigits(value))
        return {};
    // A six-digit HHmmss with hour 24 or minute 60 gives an invalid QTime.
    return QTime(value.left(2).toInt(), value.mid(2, 2).toInt(), value.mid(4, 2).toInt());
}

bool hexInRange(const QString &value, int width, qint64 low, qint64 high)
{
    // The width must match exactly, so "78" fails for a four-digit field even though "0078" (120)
    // passes.
    if (value.size() != width)
        return false;
    const auto v = hexValue(value);
    return v && *v >= low && *v <= high;
}

// Non-hex or lower-case text yields the fallback.
int hexOr(const QString &value, int fallback)
{
    const auto v = hexValue(value);
    return v ? int(*v) : fallback;
}

} // namespace

SystemFamily::SystemFamily(SimClock &clock)
    : m_clock(clock), m_fields(factoryFields())
{
}

std::array<QString, SystemFamily::ParameterCount> SystemFamily::factoryFields()
{
    // Parameters 1 and 2 stay empty because field() takes them from the clock.
    std::array<QString, ParameterCount> f;
    f[0] = QStringLiteral("011105");           // version V1.1105
    f[3] = QStringLiteral("0078");             // 120 extensions
    f[4] = QStringLiteral("0200");             // 512 accounts
    f[5] = QStringLiteral("000C");             // 12 trunks
    f[6] = QStringLiteral("01");               // one operator console
    f[7] = QStringLiteral("04");               // flexible numbers of 4 digits
    f[8] = QStringLiteral("00");               // reserved
    f[9] = QStringLiteral("9F");               // operator reached by dialling 9
    f[10] = QStringLiteral("00");              // service mode: automatic
    f[11] = QStringLiteral("00");
    f[12] = QStringLiteral("00");
    const char *timers[] = {"0A", "0A", "2D", "14", "1E"}; // 13-17: 10, 10, 45, 20, 30 s
    for (int i = 0; i < 5; ++i)
        f[13 + i] = QString::fromLatin1(timers[i]);
    f[18] = QStringLiteral("01");              // the exchange charges calls
    f[19] = QStringLiteral("01");              // caller display on
    f[20] = QStringLiteral("01");
    for (int n = 21; n <= 26; ++n)
        f[n] = QStringLiteral("05");
    f[27] = QStringLiteral("00");
    f[28] = QStringLiteral("00");
    f[29] = QStringLiteral("00");
    f[30] = QStringLiteral("00");
    f[31] = QStringLiteral("00");
    f[32] = QStringLiteral("04");
    f[33] = QStringLiteral("00");              // first operator console: extension 0
    for (int n = 34; n <= 42; ++n)
        f[n] = QStringLiteral("FF");
    f[43] = QStringLiteral("00");
    f[44] = QStringLiteral("00");
    f[45] = QStringLiteral("FF");
    f[46] = QStringLiteral("FF");
    f[47] = QStringLiteral("00");
    return f;
}

int SystemFamily::fieldWidth(int number)
{
    switch (number) {
    case 0:
    case 2:
        return 6;
    case 1:
        return 8;
    case 3:
    case 4:
    case 5:
        return 4;
    default:
        return 2;
    }
}

QString SystemFamily::field(int number) const
{
    if (number < 0 || number >= ParameterCount)
        return {};
    // Parameters 1 and 2 are formatted from the clock at each call. The time is HHmmss, so 9:05:07
    // gives "090507".
    if (number == 1)
        return dateField(m_clock.now().date());
    if (number == 2)
        return m_clock.now().time().toString(QStringLiteral("HHmmss"));
    return m_fields[number];
}

bool SystemFamily::isAcceptable(int number, const QString &value)
{
    // Numbers without a case of their own (8, 11-17, 20-32) take any two upper-case hex digits in
    // the default branch. That branch also rejects any number outside 1-47.
    switch (number) {
    case 0:
        return false; // the version cannot be written
    case 1:
        return parseDateField(value).isValid();
    case 2:
        return parseTimeField(value).isValid();
    case 3:
        // For example, "0040" (64) passes. "0044" (68) is in range but not a multiple of 8, and
        // "0080" (128) is above 120, so both fail.
        return hexInRange(value, 4, 8, 120) && hexValue(value).value() % 8 == 0;
    case 4:
        return hexInRange(value, 4, 16, 512) && hexValue(value).value() % 16 == 0;
    case 5:
        return hexInRange(value, 4, 1, 15);
    case 6:
        return hexInRange(value, 2, 1, 4);
    case 7:
        return hexInRange(value, 2, 2, 7);
    case 9:
        // One or two digits filled with "F", or "FF" for none.
        return value.size() == 2 && (value == QLatin1String("FF") || (value.at(0).isDigit() && (value.at(1).isDigit() || value.at(1) == u'F')));
    case 10:
        return value == QLatin1String("00") || value == QLatin1String("01") || value == QLatin1String("02");
    case 18:
    case 19:
    case 43:
    case 44:
    case 47:
        return value == QLatin1String("00") || value == QLatin1String("01");
    case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 40: case 41: case 42:
    case 45:
        // Extension fields take 0-119 (hex 00-77), or FF for none.
        return value == QLatin1String("FF") || hexInRange(value, 2, 0, 119);
    case 46:
        return value == QLatin1String("FF") || hexInRange(value, 2, 1, 15);
    default:
        return number > 0 && number < ParameterCount && value.size() == 2 && isHexText(value);
    }
}

bool SystemFamily::setField(int number, const QString &value)
{
    if (!isAcceptable(number, value))
        return false;
    // A date write keeps the current time of day, and a time write keeps the date. Each is passed
    // to the clock as a whole date-time.
    if (number == 1) {
        m_clock.set(QDateTime(parseDateField(value), m_clock.now().time()));
    } else if (number == 2) {
        m_clock.set(QDateTime(m_clock.now().date(), parseTimeField(value)));
    } else {
        m_fields[number] = value;
    }
    return true;
}

QStringList SystemFamily::blockMessages() const
{
    // The four groups cover 0-9, 10-20, 21-32 and 33-47. With fields of the standard widths, their
    // bodies are 40, 22, 24 and 30 characters long.
    QString first;
    for (int n = 0; n <= 9; ++n)
        first += field(n);
    QString second;
    for (int n = 10; n <= 20; ++n)
        second += field(n);
    QString third;
    for (int n = 21; n <= 32; ++n)
        third += field(n);
    QString fourth;
    for (int n = 33; n <= 47; ++n)
        fourth += field(n);
    return {QStringLiteral("CC1601") + first, QStringLiteral("CC1602") + second, QStringLiteral("CC1603") + third,
            QStringLiteral("CC1604") + fourth};
}

bool SystemFamily::handle(const QString &command, SimOutput &out)
{
    // Commands are told apart by their first two characters; unmatched codes fall through to
    // false.
    const QString code = command.left(2);
    if (code == QLatin1String("16")) {
        // Any other "16" command is consumed with only a note, so no answer goes out.
        if (command != QLatin1String("16FFFF")) {
            out.note(QStringLiteral("system block: unknown read %1").arg(command));
            return true;
        }
        for (const QString &line : blockMessages())
            out.sendLine(line);
        return true;
    }
    if (code == QLatin1String("11")) {
        // "11" + nn + nn: read parameter nn ("11*01*01" date, "11*02*02" time).
        const auto number = decValue(QStringView(command).mid(2, 2));
        // The number must be decimal and repeated. With the factory values, "110707" reads
        // parameter 7 and answers "CC120704"; "110708" gets a note and no answer.
        if (command.size() != 6 || !number || *number >= ParameterCount || command.mid(2, 2) != command.mid(4, 2)) {
            out.note(QStringLiteral("system block: bad read %1").arg(command));
            return true;
        }
        out.sendLine(QStringLiteral("CC12") + dec2(*number) + field(*number));
        return true;
    }
    if (code == QLatin1String("12")) {
        const auto number = decValue(QStringView(command).mid(2, 2));
        // Everything after the number is the value, so its width is checked only by isAcceptable.
        if (command.size() < 4 || !number || *number >= ParameterCount) {
            out.note(QStringLiteral("system block: bad write %1").arg(command));
            return true;
        }
        const QString value = command.mid(4);
        // A write refused by writeRefused or by validation is still answered below with the value
        // now held, so the program sees that nothing changed.
        if (writeRefused(command) || !setField(*number, value))
            out.note(QStringLiteral("system block: parameter %1 keeps its value, refused %2").arg(*number).arg(value));
        out.sendLine(QStringLiteral("CC12") + dec2(*number) + field(*number));
        return true;
    }
    if (code == QLatin1String("38") || code == QLatin1String("39")) {
        Maintenance kind;
        if (command == QLatin1String("3801"))
            kind = Maintenance::Reset;
        else if (command == QLatin1String("3802"))
            kind = Maintenance::ClearRecords;
        else if (command == QLatin1String("3803"))
            kind = Maintenance::ResetFlexibleNumbers;
        else if (command == QLatin1String("3804"))
            kind = Maintenance::GeneralInit;
        else if (command == QLatin1String("3901"))
            kind = Maintenance::FactoryInit;
        else {
            out.note(QStringLiteral("system block: unknown maintenance order %1").arg(command));
            return true;
        }
        // The echo goes out before the handler runs, so it comes ahead of anything the maintenance
        // sends.
        out.sendLine(QStringLiteral("CC") + command);
        // When a handler is set, this family's own maintenance runs only if the handler calls it.
        if (m_onMaintenance)
            m_onMaintenance(kind);
        else
            maintenance(kind);
        return true;
    }
    return false;
}

void SystemFamily::maintenance(Maintenance kind)
{
    // Only the factory initialisation touches the system block; the clock keeps running.
    if (kind == Maintenance::FactoryInit)
        m_fields = factoryFields();
}

int SystemFamily::extensionCount() const
{
    // A stored field that is not a multiple of 8 within 8-120 falls back to the factory 120. The
    // other getters fall back the same way to 512, 12 and 4.
    const int n = hexOr(m_fields[3], 120);
    return (n >= 8 && n <= 120 && n % 8 == 0) ? n : 120;
}

int SystemFamily::accountCount() const
{
    const int n = hexOr(m_fields[4], 512);
    return (n >= 16 && n <= 512 && n % 16 == 0) ? n : 512;
}

int SystemFamily::trunkCount() const
{
    const int n = hexOr(m_fields[5], 12);
    return (n >= 1 && n <= 15) ? n : 12;
}

int SystemFamily::flexibleLength() const
{
    const int n = hexOr(m_fields[7], 4);
    return (n >= 2 && n <= 7) ? n : 4;
}

QJsonObject SystemFamily::saveState() const
{
    QJsonObject params;
    for (int n = 0; n < ParameterCount; ++n) {
        // The clock is saved only as its offset in seconds, written as a JSON double.
        if (n != 1 && n != 2)
            params.insert(dec2(n), m_fields[n]);
    }
    QJsonObject state;
    state.insert(QStringLiteral("parameters"), params);
    state.insert(QStringLiteral("clockOffsetSeconds"), double(m_clock.offsetSeconds()));
    return state;
}

bool SystemFamily::loadState(const QJsonObject &state, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // Loading starts from the factory values. A parameter missing from the file, or a missing
    // "parameters" object, therefore keeps its factory value.
    std::array<QString, ParameterCount> fields = factoryFields();
    const QJsonValue paramsValue = state.value(QStringLiteral("parameters"));
    if (!paramsValue.isUndefined() && !paramsValue.isObject())
        return fail(QStringLiteral("system: \"parameters\" is not an object"));
    const QJsonObject params = paramsValue.toObject();
    for (auto it = params.begin(); it != params.end(); ++it) {
        const auto number = decValue(it.key());
        // Keys must be exactly two decimal digits from "00" to "47", without "01" and "02". So "7"
        // and "48" both fail.
        if (!number || it.key().size() != 2 || *number >= ParameterCount || *number == 1 || *number == 2)
            return fail(QStringLiteral("system: unknown parameter \"%1\"").arg(it.key()));
        const QString value = it.value().toString();
        // The version is read-only for the program, but a state file may carry another one.
        const bool ok = *number == 0 ? (value.size() == 6 && isDigits(value)) : isAcceptable(*number, value);
        // A non-string value has already become an empty string above and is refused here.
        if (!it.value().isString() || !ok)
            return fail(QStringLiteral("system: parameter %1 has a bad value").arg(it.key()));
        fields[*number] = value;
    }
    const QJsonValue offset = state.value(QStringLiteral("clockOffsetSeconds"));
    // The clock stays within this century, where its two-digit year means something.
    constexpr double MaxOffset = 100.0 * 366 * 24 * 3600;
    // MaxOffset is a hundred 366-day years, about 3.16 billion seconds either way.
    if (!offset.isUndefined() && (!offset.isDouble() || offset.toDouble() > MaxOffset || offset.toDouble() < -MaxOffset))
        return fail(QStringLiteral("system: \"clockOffsetSeconds\" is not a number of seconds within a century"));
    // The fields and the clock change only after every check has passed, so a failed load leaves
    // this family as it was.
    m_fields = fields;
    // A missing offset counts as zero; any fraction of a second is dropped.
    m_clock.setOffsetSeconds(qint64(offset.toDouble(0)));
    return true;
}

} // namespace vivasim
