#pragma once

#include <QList>
#include <QString>

class KelvanSettings;
class ExtensionDirectory;

// The room settings, section [Rooms] of Kelvan.ini.
//
//   Rooms           which extensions are rooms: flexible numbers and ranges "8001-8060, 8101"
//                   (default: every equipped extension; at most 120 rooms)
//   Title           the hotel's title on the guest's bill
//   OccupiedGradeA  grade A (1-7) of an occupied room, default 2
//   OccupiedGradeB  grade B of an occupied room (sent only when the extension uses AB grades), 2
//   VacantGradeA    grade A of a vacant room, default 7
//   VacantGradeB    grade B of a vacant room, default 7
//   ServicePercent  service charge on the telephone total, percent 0-100, default 0
//   TaxPercent      tax on the telephone total, percent 0-100, default 0
//   LowBalance      a deposit balance below this is shown in the warning colour, default 20
//   WakeUpCount     attempts of a check-in's wake-up (1-255), default 1
struct RoomSettings
{
    static constexpr int MaxRooms = 120;
    static constexpr int MaxGrade = 7;

    QString roomsText;
    QString title = QStringLiteral("客房电话账单");
    int occupiedGradeA = 2;
    int occupiedGradeB = 2;
    int vacantGradeA = 7;
    int vacantGradeB = 7;
    double servicePercent = 0.0;
    double taxPercent = 0.0;
    double lowBalance = 20.0;
    int wakeUpCount = 1;

    static RoomSettings load(const KelvanSettings &settings);
    bool save(KelvanSettings &settings, QString *error = nullptr) const;

    // The physical numbers of the rooms, in the order of the list, each once: the entries
    // of roomsText looked up by flexible number among the equipped extensions (an entry
    // that names no extension is skipped; a range takes the numbers between its ends, as
    // numbers); all equipped extensions when the text is empty. At most MaxRooms.
    QList<int> rooms(const ExtensionDirectory &directory, int equipped) const;
};
