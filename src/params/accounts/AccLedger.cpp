/*
 * Turns account commands sent to the exchange into ledger items and names their parts for display.
 * commandItems() expands a "30" batch read into one read item per account in range, or turns a
 * "32" write into one item carrying the value as AcCount would store it. answerValue() produces
 * that value by decoding through AccCodec, so it can be compared with what the exchange answers.
 * The text methods give the page name, the account as its Z-code and the field by sub-code.
 */
#include "params/accounts/AccLedger.h"

#include "core/TextHelpers.h"
#include "params/ParamRights.h"
#include "params/accounts/AccCodec.h"
#include "params/extensions/ExtCodec.h"

QString AccLedger::answerValue(int subCode, const QString &text)
{
    if (subCode == Acc::Sub::SetDeposit || subCode == Acc::Sub::AddDeposit) {
        // For deposits, the eight characters after the four-digit index are the amount; an
        // unreadable amount gives a null string.
        const auto amount = ExtCodec::depositAmount(text.mid(4, 8));
        return amount ? ExtCodec::moneyText(amount->cents) : QString();
    }
    const int field = Acc::fieldOfSubCode(subCode);
    if (field < 0)
        return QString();
    // Any roaming range reads back as itself here: the exchange's answer is compared, not
    // what the grid would show of it.
    const auto decoded = AccCodec::decode(subCode, text, AccRecord(), AccCodec::Source::Answer, 0xFFFF, false);
    if (!decoded)
        return QString();
    const QString column = Acc::columnName(Acc::Field(field));
    // Only the field's own column is returned; other columns that decode would write are ignored.
    for (const ParamStore::ColumnValue &v : decoded->stored) {
        if (v.first == column)
            return v.second;
    }
    return QString();
}

QList<LedgerItem> AccLedger::commandItems(const QString &wire)
{
    QList<LedgerItem> items;
    // Shorter than eight characters cannot hold the command code, the sub-code and an index.
    if (wire.size() < 8)
        return items;
    // The sub-code is the two decimal digits after the command code; a sub-code with no account
    // field gives no items.
    const auto sub = Num::dec(QStringView(wire).mid(2, 2));
    if (!sub || Acc::fieldOfSubCode(int(*sub)) < 0)
        return items;
    const int s = int(*sub);
    if (wire.startsWith(QLatin1String("30"))) {
        const auto first = Num::hex(QStringView(wire).mid(4, 4));
        const auto last = Num::hex(QStringView(wire).mid(8, 4));
        // A read must be exactly "30" + sub-code + first + last with no separators. The range is
        // clamped to 0-511, so first 01F0 and last 0FFF give 16 items, 496-511.
        if (wire.size() != 12 || !first || !last)
            return items;
        for (qint64 i = qMax<qint64>(0, *first); i <= qMin<qint64>(*last, Acc::Records - 1); ++i)
            items.append({{Ledger::Accounts, int(i), s, QString()}, true, QString(), 0});
        return items;
    }
    // IniFore is never sent to the exchange, so a write of it makes no item.
    if (!wire.startsWith(QLatin1String("32")) || s == Acc::Sub::IniFore)
        return items;
    const QString rest = wire.mid(4);
    const auto index = AccCodec::indexOf(rest);
    if (!index || *index < 0 || *index >= Acc::Records)
        return items;
    const QString value = answerValue(s, rest);
    // A null string, not an empty one, marks a value that could not be decoded.
    if (value.isNull())
        return items;
    items.append({{Ledger::Accounts, *index, s, QString()}, false, value, 0});
    return items;
}

QString AccLedger::fieldName(int subCode)
{
    switch (subCode) {
    case Acc::Sub::OnOff: return QStringLiteral("帐号开关");
    case Acc::Sub::LevelA: return QStringLiteral("等级A");
    case Acc::Sub::LevelB: return QStringLiteral("等级B");
    case Acc::Sub::Roam: return QStringLiteral("漫游范围");
    case Acc::Sub::Keep: return QStringLiteral("通话限时");
    case Acc::Sub::Pass: return QStringLiteral("密码");
    case Acc::Sub::ForeMode: return QStringLiteral("押金方式");
    case Acc::Sub::Dept: return QStringLiteral("组号");
    case Acc::Sub::IniFore: return QStringLiteral("累计押金");
    case Acc::Sub::SetDeposit: return QStringLiteral("押金余额");
    case Acc::Sub::AddDeposit: return QStringLiteral("增加押金");
    case Acc::Sub::Loc: return QStringLiteral("本地网权");
    case Acc::Sub::Spe: return QStringLiteral("特服权");
    case Acc::Sub::TRT: return QStringLiteral("指定中继组");
    // An unknown sub-code is shown as its number.
    default: return QString::number(subCode);
    }
}

QString AccLedger::pageText(const LedgerKey &) const
{
    return QStringLiteral("帐号参数");
}

QString AccLedger::rowText(const LedgerKey &key) const
{
    return AccCodec::accountCode(key.row);
}

QString AccLedger::fieldText(const LedgerKey &key) const
{
    return fieldName(key.field);
}

int AccLedger::right(const LedgerKey &) const
{
    // Every account item needs the Accounts right, whatever its field.
    return ParamRights::Accounts;
}
