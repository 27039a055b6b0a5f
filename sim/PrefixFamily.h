#pragma once

#include "SimFamily.h"

#include <QStringList>

#include <array>

namespace vivasim {

// The prefix numbers: six list classes (0 local network, 1 barred, 2 special services,
// 3 long distance, 4 general permission, 5 unrestricted; capacities 8, 32, 16, 32, 32,
// 32) and two classes of fixed positions (6 abbreviated dialling, 32 positions; 7 call
// forwarding, 4 positions). Numbers are 1-16 digits, carried filled with "F" to 16.
//
// Commands:
//   "52" + cc + number             add to list class cc; answered "52" + cc + number. A
//                                  number already held or a full list: no answer.
//   "52" + cc + pppp + number      set position pppp of class 06/07 (an all-"F" number
//                                  empties it); answered "52" + cc + pppp + the number held.
//   "54" + cc + number             delete from list class cc; answered "54" + cc + number.
//   "54" + cc + pppp + number      empty position pppp; answered "54" + cc + pppp + the
//                                  number it held.
//   "54" + cc + "FF", "54FFFF"     clear the class, every class; answered with the command.
//   "51" + cc + "FF", "51FFFF"     read the class, every class: "51" + cc messages of eight
//                                  16-character entries, unused entries all "F"; classes 06
//                                  and 07 put the first position in front, and a run of
//                                  numbers never spans an empty position (the program
//                                  stops at the first empty entry).
class PrefixFamily : public SimFamily
{
public:
    static constexpr int ClassCount = 8;
    static constexpr int AbbreviatedClass = 6;
    static constexpr int ForwardingClass = 7;
    static constexpr int NumberWidth = 16;
    static constexpr int EntriesPerMessage = 8;

    PrefixFamily();

    QString name() const override { return QStringLiteral("prefixes"); }
    bool handle(const QString &command, SimOutput &out) override;
    void maintenance(Maintenance kind) override;
    QJsonObject saveState() const override;
    bool loadState(const QJsonObject &state, QString *error) override;

    static int capacity(int cls);
    static bool isPositional(int cls) { return cls == AbbreviatedClass || cls == ForwardingClass; }

    // A list class: its numbers in order. A positional class: the number of every
    // position (empty when free). Empty outside 0-7.
    QStringList numbers(int cls) const;
    // The "51" messages that answer a read of one class.
    QStringList readMessages(int cls) const;

    void factoryReset();

private:
    bool handleAdd(const QString &command, SimOutput &out);
    bool handleDelete(const QString &command, SimOutput &out);
    bool handleRead(const QString &command, SimOutput &out);
    void clear(int cls);

    std::array<QStringList, ClassCount> m_classes;
};

} // namespace vivasim
