#pragma once

#include "SimFamily.h"

#include <QList>
#include <QStringList>

#include <array>

namespace vivasim {

class SystemFamily;

// The 15 trunks and their settings, each held as the text the link carries, under its
// two-digit sub-code ("13" the group call as 16 characters, "11" the day operator as
// four hex digits).
//
// Commands:
// - "4001FF": every setting of every equipped trunk, as "41" messages of up to four
//   trunks each; no echo.
// - "40" + sub-code + first + last (twelve characters, trunk numbers as four hex digits):
//   the range's "41" messages, then the command echoed back.
// - "42" + sub-code + trunk + value: stored when the exchange would hold it (a longer
//   value is read by its first characters), answered with "42" carrying the value held;
//   "02" sets the type of all six trunks of the trunk's board.
class TrunkFamily : public SimFamily
{
public:
    static constexpr int Capacity = 15;
    static constexpr int ValuesPerMessage = 4;

    explicit TrunkFamily(const SystemFamily &system);

    QString name() const override { return QStringLiteral("trunks"); }
    bool handle(const QString &command, SimOutput &out) override;
    void maintenance(Maintenance kind) override;
    QJsonObject saveState() const override;
    bool loadState(const QJsonObject &state, QString *error) override;

    // The sub-codes that carry a setting, in ascending order.
    static const QList<int> &subCodes();
    static bool isSubCode(int subCode);
    // Characters of the setting on the link (0 for a sub-code that carries none).
    static int width(int subCode);
    // Whether the exchange would hold this value (of exactly the width).
    static bool isAcceptable(int subCode, const QString &value);

    // The number of equipped trunks (system parameter 5).
    int count() const;
    // The setting as the link carries it; empty for a trunk or sub-code out of range.
    QString value(int trunk, int subCode) const;
    // Stores an acceptable value; false, and nothing changes, otherwise.
    bool setValue(int trunk, int subCode, const QString &value);

    // The "41" messages of one setting over a range of trunks, in order.
    QStringList readMessages(int subCode, int first, int last) const;

    void factoryReset();

private:
    using Fields = std::array<QString, 28>; // indexed by sub-code
    static Fields factoryFields(int trunk);
    bool handleRead(const QString &command, SimOutput &out);
    bool handleWrite(const QString &command, SimOutput &out);
    static bool validTrunk(int trunk) { return trunk >= 0 && trunk < Capacity; }

    const SystemFamily &m_system;
    std::array<Fields, Capacity> m_trunks;
};

} // namespace vivasim
