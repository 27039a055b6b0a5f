/*
 * Turns tariff commands and stored values into write-ledger items and operator-readable texts,
 * using TariffCodec for every parse. A write is keyed and compared by its re-encoded record, a
 * delete by its prefix.
 */
#include "billing/tariffs/TariffLedger.h"

#include "billing/tariffs/TariffCodec.h"
#include "params/ParamRights.h"

QString TariffLedger::recordValue(const QString &text)
{
    const auto record = TariffCodec::decode(text);
    // Decoding and encoding again normalises the record, so two spellings of the same values
    // compare equal; an unreadable record gives a null string.
    return record ? TariffCodec::encode(*record) : QString();
}

QString TariffLedger::prefixOf(const QString &text)
{
    const auto record = TariffCodec::decode(text);
    return record ? record->prefix : QString();
}

QList<LedgerItem> TariffLedger::commandItems(const QString &wire)
{
    // The wire text carries no "*" separators: "7200" or "7400" followed by the 40-character
    // record, so at least 44 characters are needed.
    const bool write = wire.startsWith(QLatin1String("7200"));
    if ((!write && !wire.startsWith(QLatin1String("7400"))) || wire.size() < 4 + TariffCodec::RecordLength)
        return {};
    const QString text = wire.mid(4);
    const QString prefix = prefixOf(text);
    // An empty prefix means the record did not decode, so the command yields no ledger item.
    if (prefix.isEmpty())
        return {};
    // The item's value is the normalised record for a write and the bare prefix for a delete,
    // matching how each is compared.
    return {{{Ledger::Tariffs, 0, write ? 0x72 : 0x74, prefix}, false, write ? recordValue(text) : prefix, 0}};
}

QString TariffLedger::pageText(const LedgerKey &) const
{
    return QStringLiteral("本机费率");
}

QString TariffLedger::rowText(const LedgerKey &key) const
{
    return key.item;
}

QString TariffLedger::fieldText(const LedgerKey &key) const
{
    return key.field == 0x74 ? QStringLiteral("删除字头") : QStringLiteral("费率");
}

QString TariffLedger::valueText(const LedgerKey &key, const QString &value) const
{
    // A delete's value is its prefix, shown as it stands.
    if (key.field == 0x74)
        return value;
    const auto record = TariffCodec::decode(value);
    if (!record)
        return value;
    // The cents are divided only for display, so 1250 shows as "12.50"; stored amounts stay whole
    // cents.
    const auto money = [](qint64 cents) { return QString::number(double(cents) / 100.0, 'f', 2); };
    return QStringLiteral("%1 %2秒/%3 %4秒/%5").arg(TariffCodec::typeName(record->type)).arg(record->firstTimes)
        .arg(money(record->firstRation)).arg(record->timeLen).arg(money(record->timeRation));
}

int TariffLedger::right(const LedgerKey &) const
{
    return ParamRights::Tariffs;
}
