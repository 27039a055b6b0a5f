/*
 * Produces an endless stream of made-up call status lines for live reporting. next hands out lines
 * one at a time from m_plan, and when the queue runs dry, planCall picks a random call scenario
 * and queues its whole sequence, so the lines of one call come out together and in order. Parties
 * are drawn from the equipped extensions that have a flexible number and from the trunks the
 * SystemFamily reports, with every choice taken from SimRandom. wakeUpMessage builds a wake-up
 * result line on its own.
 */
#include "LiveReporter.h"

#include "ExtensionFamily.h"
#include "SimRandom.h"
#include "SimText.h"
#include "SystemFamily.h"

namespace vivasim {

namespace {

QString party(int index)
{
    // A missing party (-1) is sent as "FFFF", and any other index as four hex digits.
    return index < 0 ? QStringLiteral("FFFF") : hex4(index);
}
} // namespace

LiveReporter::LiveReporter(SimRandom &random, const SystemFamily &system, ExtensionFamily &extensions)
    : m_random(random), m_system(system), m_extensions(extensions)
{
}

QString LiveReporter::statusMessage(const QString &event, int first, int second, const QString &number)
{
    // Layout: "CC9110", the two-character event, the first and second parties, a fixed "FFFF", the
    // number padded by padF to 14 characters, and a closing "FFFF".
    return QStringLiteral("CC9110") + event.left(2) + party(first) + party(second) + QStringLiteral("FFFF")
        + padF(number, 14) + QStringLiteral("FFFF");
}

QString LiveReporter::wakeUpMessage(bool answered, int index, int hour, int minute)
{
    // "01" for answered and "02" for not answered, then the extension index in four hex digits and
    // the hour and minute in two hex digits each, so 07:30 is "071E".
    return QStringLiteral("CC81") + (answered ? QStringLiteral("01") : QStringLiteral("02")) + hex4(index) + hex2(hour)
        + hex2(minute);
}

QString LiveReporter::next()
{
    // A new call is planned only when the queue is empty, so one call's lines are never mixed with
    // another's.
    if (m_plan.isEmpty())
        planCall();
    return m_plan.takeFirst();
}

int LiveReporter::anyExtension(int except)
{
    const int n = m_extensions.count();
    // Makes up to twenty random draws for an equipped extension other than except that has a
    // flexible number; after that it falls back to 0, or to 1 when except is 0, which is 0 again
    // when only one extension is equipped.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int i = m_random.between(0, n - 1);
        if (i != except && !m_extensions.flexibleNumber(i).isEmpty())
            return i;
    }
    return except == 0 ? qMin(1, n - 1) : 0;
}

void LiveReporter::planCall()
{
    const int ext = anyExtension();
    const int trunk = m_random.between(0, m_system.trunkCount() - 1);
    // An eight-digit outside number starting with 2-8; the dialling step shows only its first four
    // digits.
    const QString outside = QString::number(m_random.between(2, 8)) + m_random.digits(7);
    // Index 3 has no case label, so it reaches the busy default, as would any other index.
    switch (m_random.weighted({4, 3, 3, 1, 1})) {
    case 0: // outgoing call: off hook, trunk seized, dialling, talk, both sides clear
        m_plan << statusMessage(QStringLiteral("01"), ext, -1, QString())
               << statusMessage(QStringLiteral("11"), ext, trunk, QString())
               << statusMessage(QStringLiteral("12"), ext, trunk, outside.left(4))
               << statusMessage(QStringLiteral("13"), ext, trunk, outside)
               << statusMessage(QStringLiteral("00"), ext, -1, QString())
               << statusMessage(QStringLiteral("20"), trunk, -1, QString());
        break;
    case 1: { // internal call: off hook, dialling the other, ringing, talk, both clear
        const int other = anyExtension(ext);
        const QString number = m_extensions.flexibleNumber(other);
        m_plan << statusMessage(QStringLiteral("01"), ext, -1, QString())
               << statusMessage(QStringLiteral("05"), ext, -1, number)
               << statusMessage(QStringLiteral("03"), ext, other, QString())
               << statusMessage(QStringLiteral("04"), ext, other, QString())
               << statusMessage(QStringLiteral("00"), ext, -1, QString())
               << statusMessage(QStringLiteral("00"), other, -1, QString());
        break;
    }
    case 2: // incoming call: trunk rings, extension rings, talk, both clear
        m_plan << statusMessage(QStringLiteral("21"), trunk, -1, outside)
               << statusMessage(QStringLiteral("23"), trunk, ext, outside)
               << statusMessage(QStringLiteral("24"), trunk, ext, outside)
               << statusMessage(QStringLiteral("00"), ext, -1, QString())
               << statusMessage(QStringLiteral("20"), trunk, -1, QString());
        break;
    case 4: // incoming call without the caller's number: trunk seized, ringing, talk, clear
        m_plan << statusMessage(QStringLiteral("22"), trunk, -1, QString())
               << statusMessage(QStringLiteral("23"), trunk, ext, QString())
               << statusMessage(QStringLiteral("24"), trunk, ext, QString())
               << statusMessage(QStringLiteral("00"), ext, -1, QString())
               << statusMessage(QStringLiteral("20"), trunk, -1, QString());
        break;
    default: // busy tone, then on hook
        m_plan << statusMessage(QStringLiteral("01"), ext, -1, QString())
               << statusMessage(QStringLiteral("02"), ext, -1, outside)
               << statusMessage(QStringLiteral("00"), ext, -1, QString());
        break;
    }
}

} // namespace vivasim
