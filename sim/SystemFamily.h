#pragma once

#include "SimFamily.h"

#include <QStringList>

#include <array>
#include <functional>

namespace vivasim {

class SimClock;

// The system block: version, calendar clock, capacities, flexible-number length and the
// numbered system parameters 0-47, with the maintenance orders.
//
// Commands: "16FFFF" (the whole block, answered by four "16" messages), "11nnnn" (read one
// parameter, answered by "12" + nn), "12nn" + value (write one parameter, answered by
// "12" + nn + the value now held), "380n" (maintenance, answered "CC380n"), "3901"
// (factory initialisation, answered "CC3901").
class SystemFamily : public SimFamily
{
public:
    static constexpr int ParameterCount = 48;

    explicit SystemFamily(SimClock &clock);

    QString name() const override { return QStringLiteral("system"); }
    bool handle(const QString &command, SimOutput &out) override;
    void maintenance(Maintenance kind) override;
    QJsonObject saveState() const override;
    bool loadState(const QJsonObject &state, QString *error) override;

    // Called when a maintenance order arrives, after it was answered; the exchange
    // passes it on to every family.
    void setMaintenanceHandler(std::function<void(Maintenance)> handler) { m_onMaintenance = std::move(handler); }

    // The field of parameter n as "16" and "12" carry it; 1 and 2 come from the clock.
    // Empty for a number outside 0-47.
    QString field(int number) const;
    // Width of that field: 6 for 0 and 2, 8 for 1, 4 for 3-5, 2 for the others.
    static int fieldWidth(int number);
    // Whether the exchange would hold this value for parameter n (0 is read-only).
    static bool isAcceptable(int number, const QString &value);
    // Stores an acceptable value (1 and 2 set the clock); false, and nothing changes,
    // otherwise.
    bool setField(int number, const QString &value);

    // The four "16" messages of the whole block.
    QStringList blockMessages() const;

    // Capacities as the other families use them.
    int extensionCount() const;   // parameter 3, 8-120
    int accountCount() const;     // parameter 4, 16-512
    int trunkCount() const;       // parameter 5, 1-15
    int flexibleLength() const;   // parameter 7, 2-7

    // The factory values of parameters 0-47 (1 and 2 empty: the clock).
    static std::array<QString, ParameterCount> factoryFields();

private:
    SimClock &m_clock;
    std::array<QString, ParameterCount> m_fields;
    std::function<void(Maintenance)> m_onMaintenance;
};

} // namespace vivasim
