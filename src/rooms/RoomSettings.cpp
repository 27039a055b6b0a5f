/*
 * Reads and writes the [Rooms] settings section and turns its room list into physical extension
 * numbers. load starts from the struct's default values and reads each key through KelvanSettings,
 * passing that default and a clamp range. save writes every field as one map in a single call.
 * rooms resolves roomsText against an ExtensionDirectory, limited to the equipped extensions.
 */
#include "rooms/RoomSettings.h"

#include "core/KelvanSettings.h"
#include "params/ExtensionDirectory.h"

#include <QSet>
#include <QVariantMap>

namespace {
const QString Section = QStringLiteral("Rooms");
}

RoomSettings RoomSettings::load(const KelvanSettings &s)
{
    RoomSettings r;
    // Trimmed, so a text of only spaces counts as empty and rooms() then takes every equipped
    // extension.
    r.roomsText = s.text(Section, QStringLiteral("Rooms")).trimmed();
    r.title = s.text(Section, QStringLiteral("Title"), r.title);
    // Each grade is clamped to 1 to MaxGrade (7), with the struct's default used when the key is
    // missing.
    r.occupiedGradeA = s.integer(Section, QStringLiteral("OccupiedGradeA"), r.occupiedGradeA, 1, MaxGrade);
    r.occupiedGradeB = s.integer(Section, QStringLiteral("OccupiedGradeB"), r.occupiedGradeB, 1, MaxGrade);
    r.vacantGradeA = s.integer(Section, QStringLiteral("VacantGradeA"), r.vacantGradeA, 1, MaxGrade);
    r.vacantGradeB = s.integer(Section, QStringLiteral("VacantGradeB"), r.vacantGradeB, 1, MaxGrade);
    r.servicePercent = s.number(Section, QStringLiteral("ServicePercent"), r.servicePercent, 0.0, 100.0);
    r.taxPercent = s.number(Section, QStringLiteral("TaxPercent"), r.taxPercent, 0.0, 100.0);
    r.lowBalance = s.number(Section, QStringLiteral("LowBalance"), r.lowBalance, -999.0, 999.0);
    r.wakeUpCount = s.integer(Section, QStringLiteral("WakeUpCount"), r.wakeUpCount, 1, 255);
    return r;
}

bool RoomSettings::save(KelvanSettings &s, QString *error) const
{
    QVariantMap v;
    v.insert(QStringLiteral("Rooms"), roomsText);
    v.insert(QStringLiteral("Title"), title);
    v.insert(QStringLiteral("OccupiedGradeA"), occupiedGradeA);
    v.insert(QStringLiteral("OccupiedGradeB"), occupiedGradeB);
    v.insert(QStringLiteral("VacantGradeA"), vacantGradeA);
    v.insert(QStringLiteral("VacantGradeB"), vacantGradeB);
    v.insert(QStringLiteral("ServicePercent"), servicePercent);
    v.insert(QStringLiteral("TaxPercent"), taxPercent);
    v.insert(QStringLiteral("LowBalance"), lowBalance);
    v.insert(QStringLiteral("WakeUpCount"), wakeUpCount);
    return s.save(Section, v, error);
}

QList<int> RoomSettings::rooms(const ExtensionDirectory &directory, int equipped) const
{
    // A negative equipped count gives 0 and so an empty list. A count above 120 is cut to
    // MaxRooms.
    const int count = qBound(0, equipped, MaxRooms);
    QList<int> out;
    QSet<int> seen;
    // take keeps the first appearance of each physical number, in list order. It drops numbers
    // outside 0 to count-1 (including a negative result from a failed lookup), repeats, and
    // anything past MaxRooms.
    const auto take = [&](int physical) {
        if (physical >= 0 && physical < count && !seen.contains(physical) && out.size() < MaxRooms) {
            seen.insert(physical);
            out.append(physical);
        }
    };
    if (roomsText.isEmpty()) {
        for (int p = 0; p < count; ++p)
            take(p);
        return out;
    }
    // Flexible numbers of the equipped extensions, as numbers, for the ranges.
    QList<QPair<qint64, int>> numbers;
    // Only flexible numbers that parse as integers can fall inside a range. Others can be named
    // only as single entries.
    for (int p = 0; p < count; ++p) {
        bool ok = false;
        const qint64 n = directory.flexibleNumber(p).toLongLong(&ok);
        if (ok)
            numbers.append({n, p});
    }
    // Semicolons are treated as commas, so "8001-8003; 8101" gives the entries "8001-8003" and "
    // 8101".
    const QStringList entries = QString(roomsText).replace(QLatin1Char(';'), QLatin1Char(',')).split(QLatin1Char(','));
    for (const QString &raw : entries) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        // An entry with two or more dashes splits into three or more parts and is skipped. A
        // leading dash leaves an empty first end, so okA is false and the entry is skipped too.
        const QStringList ends = entry.split(QLatin1Char('-'));
        if (ends.size() == 2) {
            bool okA = false, okB = false;
            qint64 a = ends[0].trimmed().toLongLong(&okA);
            qint64 b = ends[1].trimmed().toLongLong(&okB);
            if (!okA || !okB)
                continue;
            // A reversed range such as "8060-8001" takes the same rooms as "8001-8060".
            if (a > b)
                std::swap(a, b);
            QList<QPair<qint64, int>> inRange;
            for (const auto &n : numbers)
                if (n.first >= a && n.first <= b)
                    inRange.append(n);
            // Sorting the pairs by numeric value puts a range's rooms in ascending flexible-number
            // order, whatever their physical order.
            std::sort(inRange.begin(), inRange.end());
            for (const auto &n : inRange)
                take(n.second);
        } else if (ends.size() == 1) {
            // A single entry is looked up by its text, so it also matches flexible numbers that
            // are not integers.
            take(directory.findByFlexible(entry));
        }
    }
    return out;
}
