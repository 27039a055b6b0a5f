/*
 * Holds the twelve night-service periods as begin and end time fields in their link text form,
 * answers the read and write commands for them, and saves and restores them as JSON. The
 * constructor, and maintenance of kind GeneralInit or FactoryInit, call factoryReset. handle
 * parses each write, checks the time with isTimeField and always answers with the field it then
 * holds. loadState checks every field with the same isTimeField before it replaces anything.
 */
#include "NightFamily.h"

#include "SimOutput.h"
#include "SimText.h"

#include <QJsonArray>

namespace vivasim {

namespace {

// The value of an unset field. isTimeField accepts it even though its hour is no time of day, and
// handle turns any written hour of "FF" into it.
const QString kNotSet = QStringLiteral("FFFF");

} // namespace

NightFamily::NightFamily()
{
    factoryReset();
}

void NightFamily::factoryReset()
{
    // Every period starts unset, so after a reset only the four periods set below carry times.
    m_begin.fill(kNotSet);
    m_end.fill(kNotSet);
    // 18:00-08:00 and 12:00-13:30 on any day, Saturday 12:00-08:00, Sunday 00:00-23:59.
    m_begin[0] = QStringLiteral("1200");
    m_end[0] = QStringLiteral("0800");
    m_begin[1] = QStringLiteral("0C00");
    m_end[1] = QStringLiteral("0D1E");
    m_begin[6] = QStringLiteral("0C00");
    m_end[6] = QStringLiteral("0800");
    m_begin[9] = QStringLiteral("0000");
    m_end[9] = QStringLiteral("173B");
}

void NightFamily::maintenance(Maintenance kind)
{
    if (kind == Maintenance::GeneralInit || kind == Maintenance::FactoryInit)
        factoryReset();
}

QString NightFamily::begin(int period) const
{
    return period >= 0 && period < PeriodCount ? m_begin[period] : QString();
}

QString NightFamily::end(int period) const
{
    return period >= 0 && period < PeriodCount ? m_end[period] : QString();
}

bool NightFamily::isTimeField(const QString &field)
{
    if (field == kNotSet)
        return true;
    // The hex digits are checked first; hour and minute must then be at most 0x17 and 0x3B.
    // Example: "173B" gives 23 and 59 and is held, while "183C" gives hour 24 and is refused.
    if (field.size() != 4 || !isHexText(field))
        return false;
    const auto hour = hexValue(QStringView(field).left(2));
    const auto minute = hexValue(QStringView(field).mid(2, 2));
    return hour && minute && *hour <= 23 && *minute <= 59;
}

bool NightFamily::handle(const QString &command, SimOutput &out)
{
    if (command.startsWith(QLatin1String("18"))) {
        // Any other command starting "18" only gets a note, and true is still returned, so the
        // command is claimed here.
        if (command != QLatin1String("18FF")) {
            out.note(QStringLiteral("night: bad read %1").arg(command));
            return true;
        }
        QString begins = QStringLiteral("CC1800");
        QString ends = QStringLiteral("CC1801");
        // Each answer is the six-character head plus twelve four-character fields, 54 characters
        // in all.
        for (int p = 0; p < PeriodCount; ++p) {
            begins += m_begin[p];
            ends += m_end[p];
        }
        out.sendLine(begins);
        out.sendLine(ends);
        return true;
    }
    if (!command.startsWith(QLatin1String("17")))
        return false;

    const QString which = command.mid(2, 2);
    const auto period = hexValue(QStringView(command).mid(4, 4));
    // A write is exactly twelve characters: "17", the selector, four hex digits of period and four
    // of time. Example: "1701000A0C00" sets the begin of period 10.
    if (command.size() != 12 || (which != QLatin1String("01") && which != QLatin1String("02")) || !period
        || *period >= PeriodCount) {
        out.note(QStringLiteral("night: bad command %1").arg(command));
        return true;
    }
    QString field = command.mid(8, 4);
    if (field.startsWith(QLatin1String("FF")))
        field = kNotSet; // an hour of FF clears, whatever the minute
    QString &held = which == QLatin1String("01") ? m_begin[*period] : m_end[*period];
    // When the time is bad or writeRefused reports the command, the held field stays, and the
    // answer below still carries it, so the sender sees what is kept.
    if (isTimeField(field) && !writeRefused(command))
        held = field;
    else
        out.note(QStringLiteral("night: period %1 keeps %2, refused %3").arg(*period).arg(held, field));
    out.sendLine(QStringLiteral("CC17") + which + hex4(*period) + held);
    return true;
}

QJsonObject NightFamily::saveState() const
{
    QJsonArray begins;
    QJsonArray ends;
    for (int p = 0; p < PeriodCount; ++p) {
        begins.append(m_begin[p]);
        ends.append(m_end[p]);
    }
    QJsonObject state;
    state.insert(QStringLiteral("begin"), begins);
    state.insert(QStringLiteral("end"), ends);
    return state;
}

bool NightFamily::loadState(const QJsonObject &state, QString *error)
{
    // Fields go into local arrays and replace the held ones only after both lists pass, so a
    // failed load leaves the periods unchanged.
    std::array<QString, PeriodCount> loaded[2];
    const char *const keys[2] = {"begin", "end"};
    for (int k = 0; k < 2; ++k) {
        const QJsonValue value = state.value(QLatin1String(keys[k]));
        const QJsonArray list = value.toArray();
        if (!value.isArray() || list.size() != PeriodCount) {
            if (error)
                *error = QStringLiteral("night: \"%1\" is not an array of %2 times").arg(QLatin1String(keys[k])).arg(PeriodCount);
            return false;
        }
        for (int p = 0; p < PeriodCount; ++p) {
            const QString field = list.at(p).toString();
            if (!list.at(p).isString() || !isTimeField(field)) {
                if (error)
                    *error = QStringLiteral("night: %1 of period %2 is not a time").arg(QLatin1String(keys[k])).arg(p);
                return false;
            }
            loaded[k][p] = field;
        }
    }
    m_begin = loaded[0];
    m_end = loaded[1];
    return true;
}

} // namespace vivasim
