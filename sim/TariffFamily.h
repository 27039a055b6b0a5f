#pragma once

#include "SimFamily.h"

#include <QStringList>

namespace vivasim {

// The exchange's tariff table: at most 16 prefixes, each held as its 40-character record
// (prefix padded with "F" to 16, type, surcharge percentage, first step length and
// charge, further step length and charge, handling fee, surcharge; two hexadecimal
// digits each, money as whole + hundredths).
//
// Commands: "7000FF" (read: one "CC7200" + record per prefix), "7200" + record (store and
// echo the record now held; nothing when the table is full; a record the exchange does not
// take gets the one held for its prefix), "7400" + record (remove and echo "CC7400" +
// record; a default prefix stays and is answered with its "72").
class TariffFamily : public SimFamily
{
public:
    static constexpr int Capacity = 16;
    static constexpr int RecordLength = 40;

    TariffFamily();

    QString name() const override { return QStringLiteral("tariffs"); }
    bool handle(const QString &command, SimOutput &out) override;
    void maintenance(Maintenance kind) override;
    QJsonObject saveState() const override;
    bool loadState(const QJsonObject &state, QString *error) override;

    // The prefix of a record (before the first "F" of its first 16 characters); empty when
    // it is no prefix (neither a letter A-D nor digits).
    static QString prefixOf(const QString &record);
    // Whether the exchange takes the record: 40 characters, a prefix, "F" after it, every
    // field hexadecimal, type 0-11, percentage and money within 0-100, hundredths below 100.
    static bool isAcceptable(const QString &record);
    static bool isDefault(const QString &prefix);
    // A record from its values (money in hundredths).
    static QString makeRecord(const QString &prefix, int type, int addPercent, int firstTimes, int firstCents,
                              int timeLen, int timeCents, int handCents = 0, int addCents = 0);

    const QStringList &records() const { return m_records; }
    // The record held for a prefix, empty when none.
    QString recordOf(const QString &prefix) const;
    void factoryReset();

private:
    int indexOf(const QString &prefix) const;

    QStringList m_records;
};

} // namespace vivasim
