#pragma once

#include "SimFamily.h"

#include <QStringList>

#include <array>

namespace vivasim {

class RecordGenerator;
class SystemFamily;

// The 512 charge accounts. Each field is held as the text the link carries, by sub-code:
// 01 on/off "00"/"01", 02 and 03 classes of service (hex 1-8), 04 roaming range ("FFFF"
// everywhere, "FF0g" group g, or an extension index), 05 hold time (hex seconds 5-240, "FF"
// unlimited), 06 password (digits filled with "F", "FFFF" none), 07 deposit mode ("00",
// "FF" none), 08 group (hex 0-15), 12 and 13 local-network and special-service rights
// ("00"/"01"), 14 designated trunk group (hex 0-11). Sub-code 10 is the balance, which is
// the record generator's (one state: the calls it charges to an account move it).
//
// Commands:
//   "30FFFF"                      read everything: "31" messages of every held sub-code for
//                                 accounts 0 .. N - 1 (N the system's number of accounts),
//                                 eight values each, then the command echoed back
//   "30" + ss + first + last      read one sub-code over a range ("FF"/"FFFF" leave them
//                                 open): its "31" messages, then the echo; a sub-code that
//                                 is not held (09, 11) has only the echo
//   "32" + ss + index + value     write: answered "32" + ss + index + the value now held;
//                                 "10" sets and "11" adds to the balance (refused while the
//                                 deposit mode is "FF"; "11" answers the amount added, 0 when
//                                 refused); "07" "FF" also zeroes the balance
class AccountFamily : public SimFamily
{
public:
    static constexpr int Capacity = 512;
    static constexpr int ValuesPerMessage = 8;

    AccountFamily(const SystemFamily &system, RecordGenerator &generator);

    QString name() const override { return QStringLiteral("accounts"); }
    bool handle(const QString &command, SimOutput &out) override;
    void maintenance(Maintenance kind) override;
    QJsonObject saveState() const override;
    bool loadState(const QJsonObject &state, QString *error) override;

    // Sub-codes with a value held (the balance, 10, included).
    static bool isHeld(int subCode);
    // Width of one value of the sub-code in "31" messages.
    static int valueWidth(int subCode);
    // Whether the exchange would hold this value for the sub-code (not 10 and 11).
    static bool isAcceptable(int subCode, const QString &value);

    // The number of accounts in use (system parameter 4).
    int count() const;
    // The value as the link carries it; empty for an index or sub-code out of range.
    QString value(int index, int subCode) const;
    // Stores an acceptable value; false, and nothing changes, otherwise.
    bool setValue(int index, int subCode, const QString &value);
    bool hasDeposit(int index) const; // deposit mode is not "FF"

    // The "31" messages of one sub-code over a range, in order.
    QStringList readMessages(int subCode, int first, int last) const;

    void factoryReset();

private:
    static constexpr int SubCodes = 15; // 00-14
    using Fields = std::array<QString, SubCodes>;
    static Fields factoryFields(int index);
    static bool validIndex(int index) { return index >= 0 && index < Capacity; }
    void handleRead(const QString &command, SimOutput &out);
    void handleWrite(const QString &command, SimOutput &out);

    const SystemFamily &m_system;
    RecordGenerator &m_generator;
    std::array<Fields, Capacity> m_acc;
};

} // namespace vivasim
