/*
 * Describes night-service commands to the write ledger. commandItems turns a sent "17" command
 * into one ledger item keyed by period and begin or end. The text methods name the page, row,
 * field and value for display.
 */
#include "params/night/NightLedger.h"

#include "core/TextHelpers.h"
#include "params/ParamRights.h"
#include "params/night/NightCodec.h"

QList<LedgerItem> NightLedger::commandItems(const QString &wire)
{
    QList<LedgerItem> items;
    // The wire text is checked as code, sub-code, period and field, e.g. "1701000A081E", so twelve
    // characters are the minimum.
    if (!wire.startsWith(QLatin1String("17")) || wire.size() < 12)
        return items;
    const auto which = Num::dec(QStringView(wire).mid(2, 2));
    if (!which)
        return items;
    const auto time = NightCodec::decodeTime(int(*which), QStringView(wire).mid(4));
    if (time)
        items.append({{Ledger::Night, time->period, time->which, QString()}, false, time->value, 0});
    return items;
}

QString NightLedger::pageText(const LedgerKey &) const
{
    return QStringLiteral("夜服时段");
}

QString NightLedger::rowText(const LedgerKey &key) const
{
    // Rows are shown from 1, e.g. period 0 appears as 时段1.
    return QStringLiteral("时段%1").arg(key.row + 1);
}

QString NightLedger::fieldText(const LedgerKey &key) const
{
    return key.field == NightCodec::Begin ? QStringLiteral("开始时间") : QStringLiteral("结束时间");
}

QString NightLedger::valueText(const LedgerKey &, const QString &value) const
{
    // The not-set field "FFFF" is shown as （清除）; any other value is shown as stored.
    return value == NightCodec::notSet() ? QStringLiteral("（清除）") : value;
}

int NightLedger::right(const LedgerKey &) const
{
    return ParamRights::NightService;
}
