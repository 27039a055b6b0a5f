#pragma once

#include "SimFamily.h"

#include <QStringList>

#include <array>

namespace vivasim {

// The twelve discount periods. Each holds thirteen values by sub-code: 01 the type (0 off,
// 1 or 2 the set of percentages), 02 and 03 start and end (hour, minute), 04-13 ten
// percentages 0-100.
//
// Commands: "76FF" (read: thirteen "77" messages, sub-codes 01-13, each with the start
// index 0000 and the twelve periods' values: two characters, four for the times), "78" +
// sub-code + index + value (write; echoed as "78" with the value now held: type "0n",
// times and percentages four hexadecimal digits). A value out of range is not taken.
class PeriodFamily : public SimFamily
{
public:
    static constexpr int Count = 12;
    static constexpr int Fields = 13;

    PeriodFamily();

    QString name() const override { return QStringLiteral("periods"); }
    bool handle(const QString &command, SimOutput &out) override;
    void maintenance(Maintenance kind) override;
    QJsonObject saveState() const override;
    bool loadState(const QJsonObject &state, QString *error) override;

    // The value held for a period and sub-code 1-13: the type 0-2, a time as hour * 60 +
    // minute, a percentage; -1 outside.
    int value(int period, int subCode) const;
    // Whether a value is one the sub-code takes.
    static bool isAcceptable(int subCode, int value);
    // The value as a "78" message carries it.
    QString writeValue(int period, int subCode) const;
    // The thirteen "77" messages of a read.
    QStringList readMessages() const;
    void factoryReset();

private:
    std::array<std::array<int, Fields>, Count> m_values;
};

// The thirty-two deposit grades. Each holds eleven values by sub-code: 01, 03, 06, 09
// deposits 0-9999; 02 cut at once (0/1); 04, 05, 07, 08, 10, 11 class levels 0-8.
//
// Commands: "80FF" (read: one "82" message per grade and sub-code), "82" + sub-code +
// index + value (write; echoed as "82" with the value now held: deposits four hexadecimal
// digits, the cut "0n", levels two digits).
class GradeFamily : public SimFamily
{
public:
    static constexpr int Count = 32;
    static constexpr int Fields = 11;

    GradeFamily();

    QString name() const override { return QStringLiteral("grades"); }
    bool handle(const QString &command, SimOutput &out) override;
    void maintenance(Maintenance kind) override;
    QJsonObject saveState() const override;
    bool loadState(const QJsonObject &state, QString *error) override;

    int value(int grade, int subCode) const;
    static bool isAcceptable(int subCode, int value);
    QString writeValue(int grade, int subCode) const;
    QStringList readMessages() const;
    void factoryReset();

private:
    std::array<std::array<int, Fields>, Count> m_values;
};

} // namespace vivasim
