#pragma once

#include "SimFamily.h"

#include <QList>
#include <QStringList>

#include <array>

namespace vivasim {

class SystemFamily;

// The 120 extensions and their fields 0-51, each held as the text the link carries
// (field 14 as the 16 characters of the eight call-limit slots, field 18 as HHMMTT,
// field 45 as the signed balance SS AAAA CC).
//
// Commands: "20" + field + first + last (read: answered by "21" messages of up to eight
// values each, then the command echoed back; "FF"/"FFFF" leave field and range open) and
// "22" + field + index + value (write: answered by "22" with the value now held).
class ExtensionFamily : public SimFamily
{
public:
    static constexpr int Capacity = 120;
    static constexpr int FieldCount = 52;
    static constexpr int ValuesPerMessage = 8;
    static constexpr int CallLimitSlots = 8;

    explicit ExtensionFamily(const SystemFamily &system);

    QString name() const override { return QStringLiteral("extensions"); }
    bool handle(const QString &command, SimOutput &out) override;
    void maintenance(Maintenance kind) override;
    QJsonObject saveState() const override;
    bool loadState(const QJsonObject &state, QString *error) override;

    // Fields a read reports: 0-45 and 47-51 (46 is an order to add to the deposit).
    static bool isReported(int field);
    // Width of one value of the field in message "21" (2 for field 14's slot values).
    static int valueWidth(int field);
    // Whether the exchange would hold this value (field 14: all 16 characters; not 46).
    static bool isAcceptable(int field, const QString &value, int flexibleLength);

    // The number of equipped extensions (system parameter 3).
    int count() const;
    // Field value as the link carries it; empty for an index or field out of range.
    QString value(int index, int field) const;
    // Stores an acceptable value; false, and nothing changes, otherwise (also for a
    // flexible number that another extension has).
    bool setValue(int index, int field, const QString &value);

    // The digits of the extension's flexible number (empty when it has none).
    QString flexibleNumber(int index) const;
    // The extension with this flexible number, -1 when none.
    int findByNumber(const QString &digits) const;

    // Deposit balance in hundredths.
    qint64 balance(int index) const;
    void setBalance(int index, qint64 cents);
    bool hasDeposit(int index) const;  // field 43 is not "FF"
    bool isCharged(int index) const;   // field 47 is "01"

    // Extensions (among the equipped ones) with a wake-up time set.
    QList<int> wakeUps() const;
    // The exchange made a wake-up call: one attempt fewer ("FF" stays unlimited); after
    // the last attempt the wake-up is cleared.
    void wakeUpAttempted(int index);

    // The "21" messages of one field over a range, in order.
    QStringList readMessages(int field, int first, int last) const;

    void factoryReset();
    void resetFlexibleNumbers();

private:
    using Fields = std::array<QString, FieldCount>;
    Fields factoryFields(int index) const;
    QString factoryNumber(int index) const;
    bool handleRead(const QString &command, SimOutput &out);
    bool handleWrite(const QString &command, SimOutput &out);
    static bool validIndex(int index) { return index >= 0 && index < Capacity; }

    const SystemFamily &m_system;
    std::array<Fields, Capacity> m_ext;
};

} // namespace vivasim
