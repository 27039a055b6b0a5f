/*
 * Maps extension commands onto write-ledger items and supplies the texts the ledger shows for
 * them. commandItems parses a command's wire text: a "20" batch read gives one item per physical
 * number in its range, a "22" write gives one item whose value answerValue derives, and field 14
 * gives an item per call-limit slot it carries. answerValue reads answers the same way, so a write
 * and its answer reduce to comparable text.
 */
#include "params/extensions/ExtLedger.h"

#include "core/TextHelpers.h"
#include "params/ParamRights.h"
#include "params/extensions/ExtCodec.h"
#include "params/extensions/ExtensionModel.h"

#include <array>

namespace {

constexpr int PolarityField = 51;
constexpr int PolarityBlock = 8;

// Reads width hexadecimal digits starting at position from; nullopt when the text is too short or
// the digits do not parse.
std::optional<int> hexAt(const QString &text, int from, int width)
{
    if (text.size() < from + width)
        return std::nullopt;
    const auto n = Num::hex(QStringView(text).mid(from, width));
    return n ? std::optional<int>(int(*n)) : std::nullopt;
}

} // namespace

QString ExtLedger::answerValue(int field, const QString &item)
{
    // The slot payload is slot, physical number, value; e.g. "0300050a" gives "0A", and shorter
    // text gives null.
    if (field == 14)
        return item.size() >= 8 ? item.mid(6, 2).trimmed().toUpper() : QString();
    if (field == 45 || field == 46) {
        // After the four physical-number digits, eight characters hold the deposit; an undecodable
        // deposit gives null.
        const auto amount = ExtCodec::depositAmount(item.mid(4, 8));
        return amount ? ExtCodec::moneyText(amount->cents) : QString();
    }
    const Ext::FieldInfo *info = Ext::fieldInfo(field);
    if (!info)
        return QString();
    // Decoded against an empty record: the change for the field's own column gives the value, and
    // the change for WakeType gives the count that field 18 appends, e.g. "value/count".
    const auto decoded = ExtCodec::decode(field, item, ExtRecord(), false);
    if (!decoded)
        return QString();
    QString time;
    QString count;
    QString value;
    for (const ExtCodec::Change &c : decoded->changes) {
        if (c.column == info->column)
            value = c.memory;
        if (c.column == Ext::WakeType)
            count = c.memory;
    }
    if (field == 18)
        return value + QLatin1Char('/') + count;
    return value;
}

QList<LedgerItem> ExtLedger::commandItems(const QString &wire)
{
    QList<LedgerItem> items;
    if (wire.size() < 8)
        return items;
    // Characters 2-3 are the decimal field number; items are only made for a known field.
    const auto field = Num::dec(QStringView(wire).mid(2, 2));
    if (wire.startsWith(QLatin1String("20"))) {
        // A batch read of one field over a range; "FF" reads everything and is not tracked.
        const auto first = hexAt(wire, 4, 4);
        const auto last = hexAt(wire, 8, 4);
        // e.g. "2003000A0010" is field 3 over physical numbers 10 to 16; any length other than 12
        // is ignored.
        if (!field || !Ext::fieldInfo(int(*field)) || wire.size() != 12 || !first || !last)
            return items;
        // The range is clamped to 0 .. Ext::Records - 1; a first above last yields nothing.
        for (int p = qMax(0, *first); p <= qMin(*last, Ext::Records - 1); ++p)
            items.append({{Ledger::Extensions, p, int(*field), QString()}, true, QString(), 0});
        return items;
    }
    if (!wire.startsWith(QLatin1String("22")) || !field || !Ext::fieldInfo(int(*field)))
        return items;
    const int f = int(*field);
    const QString rest = wire.mid(4);
    if (f == 14) {
        if (rest.size() == 8) {
            const auto p = hexAt(rest, 2, 4);
            if (p && *p < Ext::Records)
                items.append({{Ledger::Extensions, *p, 14, rest.left(2)}, false, answerValue(14, rest), 0});
        } else if (rest.size() == 20) {
            // All eight slots at once; the exchange answers slot by slot.
            const auto p = hexAt(rest, 0, 4);
            if (p && *p < Ext::Records) {
                // Eight two-character values follow the physical number: slot n is characters 4 +
                // 2n, keyed "00" to "07".
                for (int slot = 0; slot < 8; ++slot)
                    items.append({{Ledger::Extensions, *p, 14, Num::dec2(slot)},
                                  false,
                                  rest.mid(4 + 2 * slot, 2).toUpper(),
                                  0});
            }
        }
        return items;
    }
    const auto p = hexAt(rest, 0, 4);
    if (!p || *p >= Ext::Records)
        return items;
    const QString value = answerValue(f, rest);
    // A payload that answerValue cannot read is left out of the ledger.
    if (value.isNull())
        return items;
    items.append({{Ledger::Extensions, *p, f, QString()}, false, value, f == PolarityField ? PolarityBlock : 0});
    return items;
}

QString ExtLedger::fieldName(int field)
{
    static const std::array<const char16_t *, Ext::FieldNumbers> names = {
        u"弹性编码", u"呼叫抢答", u"启用AB等级", u"等级A", u"等级B", u"分机属性", u"组号", u"来显开关",
        u"本地网/郊县", u"一般特许权", u"长途特许权", u"特服电话权", u"转接来话权", u"全局代挂权", u"通话限时",
        u"外线呼入", u"密码等级", u"密码", u"叫醒时间", u"转接方式", u"排队功能权", u"排队标志", u"热线方式",
        u"遇忙转移", u"离位转移", u"久叫不应转移", u"转接回收权", u"催挂提示", u"免打扰方式", u"外线保留权",
        u"广播权", u"允许被广播开关", u"强插/强拆等级", u"来话追查", u"中继组", u"连选组号", u"连选总机",
        u"报话费开关", u"全局代接权", u"组内代接权", u"留言标志", u"月租费", u"来显费", u"押金方式", u"押金等级",
        u"押金余额", u"增加押金", u"是否计费", u"监听权", u"监听开关", u"呼叫保护", u"反极用户",
    };
    // Numbers outside the table show as their decimal text.
    if (field < 0 || field >= Ext::FieldNumbers)
        return QString::number(field);
    return QString::fromUtf16(names[size_t(field)]);
}

QString ExtLedger::pageText(const LedgerKey &) const
{
    return QStringLiteral("分机参数");
}

QString ExtLedger::rowText(const LedgerKey &key) const
{
    // Without a model, or without a flexible number for the row, the row shows the physical number
    // after "物理号".
    const QString flexible = m_model ? m_model->flexibleNumber(key.row) : QString();
    return flexible.isEmpty() ? QStringLiteral("物理号%1").arg(key.row) : flexible;
}

QString ExtLedger::fieldText(const LedgerKey &key) const
{
    QString name = fieldName(key.field);
    // Call-limit keys name their slot, e.g. "(03)" after the field name.
    if (key.field == 14 && !key.item.isEmpty())
        name += QLatin1Char('(') + key.item + QLatin1Char(')');
    return name;
}

int ExtLedger::right(const LedgerKey &) const
{
    return ParamRights::Extensions;
}
