#pragma once

#include "SimFamily.h"

#include <array>

namespace vivasim {

// The twelve night-service periods (0-5 any day, 6-8 Saturday, 9-11 Sunday), each with a
// begin and an end time held as the link carries them: hour and minute as two hex digits
// each, "FFFF" when not set.
//
// Commands:
//   "18FF"                      read: answered by "1800" + the twelve begins and "1801" +
//                               the twelve ends
//   "17" + ss + pppp + time     set the begin (ss "01") or end ("02") of period pppp to a
//                               time of day, or clear it ("FF" hour); answered "17" + ss +
//                               pppp + the time now held (a bad time keeps the old one)
class NightFamily : public SimFamily
{
public:
    static constexpr int PeriodCount = 12;

    NightFamily();

    QString name() const override { return QStringLiteral("night"); }
    bool handle(const QString &command, SimOutput &out) override;
    void maintenance(Maintenance kind) override;
    QJsonObject saveState() const override;
    bool loadState(const QJsonObject &state, QString *error) override;

    // The time fields of a period (empty outside 0-11).
    QString begin(int period) const;
    QString end(int period) const;
    // Whether the exchange holds this field: "FFFF", or hour 00-17 and minute 00-3B (hex).
    static bool isTimeField(const QString &field);

    void factoryReset();

private:
    std::array<QString, PeriodCount> m_begin;
    std::array<QString, PeriodCount> m_end;
};

} // namespace vivasim
