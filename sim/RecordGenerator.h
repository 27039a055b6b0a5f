#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <vector>

namespace vivasim {

class ExtensionFamily;
class SimClock;
class SimRandom;
class SystemFamily;

// Makes the 88-character call records of calls that end now: a caller among the equipped
// extensions (now and then an account call), a called number of a realistic kind, a
// duration, and the charge at a plausible tariff, taken from the deposit of the extension
// (when it keeps one) or of the account, whose balance the record reports.
//
// Layout: start yymmddhhmmss (12), trunk (2), extension index (4), caller padded with "F"
// (8), account mark "FF"/"01" (2), account index or "FFFF" (4), called number padded with
// "F" (24), duration hh mm ss in hex (6), charge whole + hundredths in hex (4), unused (4),
// rate per minute whole + hundredths in hex (4), balance sign "00"/"01" (2), balance whole
// (4) + hundredths (2) in hex, unused (6).
class RecordGenerator
{
public:
    static constexpr int RecordLength = 88;
    static constexpr int AccountsWithDeposit = 16;

    RecordGenerator(SimRandom &random, const SimClock &clock, const SystemFamily &system, ExtensionFamily &extensions);

    // One record; the caller's deposit (or the account's) is charged.
    QString next();

    qint64 accountBalance(int account) const;
    void setAccountBalance(int account, qint64 cents);
    // Asked whether an account keeps a deposit: a call through one that does not is not
    // charged to it (its record reports the balance as it is). Unset: every account does.
    void setAccountDepositCheck(std::function<bool(int)> check) { m_accountDeposit = std::move(check); }

    QJsonObject saveState() const;
    bool loadState(const QJsonObject &state, QString *error);
    void factoryReset();

private:
    struct Called
    {
        QString number;       // digits, maybe with a leading "A", "B" or "C"
        int centsPerMinute = 0;
        int maxSeconds = 0;
    };
    Called calledNumber();
    int pickCaller();
    int duration(int maxSeconds);

    SimRandom &m_random;
    const SimClock &m_clock;
    const SystemFamily &m_system;
    ExtensionFamily &m_extensions;
    std::vector<qint64> m_accounts; // deposit balance per account, hundredths
    std::function<bool(int)> m_accountDeposit;
};

} // namespace vivasim
