#pragma once

#include "ProtocolFaults.h"

#include <QJsonObject>
#include <QString>

namespace vivasim {

class SimOutput;

// Maintenance orders of the exchange, which every family may have to act on.
enum class Maintenance {
    Reset,                // "38*01": restart; settings are kept
    ClearRecords,         // "38*02": stored call records are thrown away
    ResetFlexibleNumbers, // "38*03": extensions get their factory numbers back
    GeneralInit,          // "38*04": settings of the families back to factory values
    FactoryInit,          // "39*01": everything back to factory values
};

// One family of exchange settings: the commands it answers and the state it keeps.
// The exchange hands every command line to its families in turn until one takes it.
class SimFamily
{
public:
    virtual ~SimFamily() = default;

    // The family's key in the state file.
    virtual QString name() const = 0;

    // command: one line from the program, after its "CC" mark, with any "*" removed and
    // no line end (such as "16FFFF" or "2203000507"). Returns false when the command is
    // not one of this family's; true when the family took it, whether it answered or
    // refused it (a refusal is noted on out).
    virtual bool handle(const QString &command, SimOutput &out) = 0;

    // Acts on a maintenance order. Default: nothing.
    virtual void maintenance(Maintenance kind) { Q_UNUSED(kind); }

    virtual QJsonObject saveState() const = 0;
    // Replaces the state with the one given. On a bad value nothing is changed, false is
    // returned and error says what and where.
    virtual bool loadState(const QJsonObject &state, QString *error) = 0;

    // The exchange's protocol faults (set when the family is added). A family's reads leave
    // out the items the faults name (itemDropped), its writes keep the value held when the
    // faults say so (writeRefused); echoes and answers are left out by the exchange itself.
    void setFaults(const ProtocolFaults *faults) { m_faults = faults; }

protected:
    bool itemDropped(int readCode, int field, int index) const
    {
        return m_faults && m_faults->dropsItem(readCode, field, index);
    }
    // A write the exchange is told to refuse: the family keeps its value and answers with it.
    bool writeRefused(const QString &command) const { return m_faults && m_faults->refuses(command); }

private:
    const ProtocolFaults *m_faults = nullptr;
};

} // namespace vivasim
