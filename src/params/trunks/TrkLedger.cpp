/*
 * Tells the batch ledger which trunk settings a command touches and how to name them. commandItems
 * reads the wire text by fixed positions. A "40" read expands to one item for each trunk in its
 * range. A "42" write becomes one item carrying its value, decoded the same way as the exchange's
 * answers, so a command and its answer compare as equal texts.
 */
#include "params/trunks/TrkLedger.h"

#include "core/TextHelpers.h"
#include "params/ParamRights.h"
#include "params/trunks/TrkCodec.h"
#include "params/trunks/TrkFields.h"

QString TrkLedger::answerValue(int subCode, const QString &item)
{
    const auto decoded = TrkCodec::decode(subCode, item);
    return decoded ? decoded->table : QString();
}

QList<LedgerItem> TrkLedger::commandItems(const QString &wire)
{
    QList<LedgerItem> items;
    // Eight characters is the shortest text read here: the code, the sub-code and a four-character
    // trunk. The sub-code must also be one the field table knows.
    if (wire.size() < 8)
        return items;
    const auto sub = Num::dec(QStringView(wire).mid(2, 2));
    if (!sub || !Trk::subCode(int(*sub)))
        return items;
    const int s = int(*sub);
    if (wire.startsWith(QLatin1String("40"))) {
        const auto first = Num::hex(QStringView(wire).mid(4, 4));
        const auto last = Num::hex(QStringView(wire).mid(8, 4));
        if (wire.size() != 12 || !first || !last)
            return items;
        // The range is clipped to trunks 0-14: first "0000" and last "00FF" read trunks 0 to 14,
        // and a first above the last gives no items.
        for (qint64 t = qMax<qint64>(0, *first); t <= qMin<qint64>(*last, Trk::Records - 1); ++t)
            items.append({{Ledger::Trunks, int(t), s, QString()}, true, QString(), 0});
        return items;
    }
    if (!wire.startsWith(QLatin1String("42")))
        return items;
    const QString rest = wire.mid(4);
    const auto trunk = TrkCodec::trunkOf(rest);
    const QString value = answerValue(s, rest);
    // A command whose trunk or field cannot be read is dropped.
    if (!trunk || value.isNull())
        return items;
    // The type sub-code carries BoardSize as its span, because the exchange sets six trunks
    // together.
    items.append({{Ledger::Trunks, *trunk, s, QString()}, false, value, s == TypeSubCode ? BoardSize : 0});
    return items;
}

int TrkLedger::columnOfSubCode(int subCode)
{
    const Trk::SubCode *s = Trk::subCode(subCode);
    if (!s || !s->key)
        return -1;
    return TrkGrid::columnOfKey(QLatin1String(s->key));
}

QString TrkLedger::pageText(const LedgerKey &) const
{
    return QStringLiteral("中继参数");
}

QString TrkLedger::rowText(const LedgerKey &key) const
{
    return QStringLiteral("中继%1").arg(key.row + 1);
}

QString TrkLedger::fieldText(const LedgerKey &key) const
{
    const int column = columnOfSubCode(key.field);
    // A sub-code with no grid column, such as 7, is named by its number.
    if (column < 0)
        return QString::number(key.field);
    return TrkGrid::plainCaption(column);
}

int TrkLedger::right(const LedgerKey &) const
{
    return ParamRights::Trunks;
}
