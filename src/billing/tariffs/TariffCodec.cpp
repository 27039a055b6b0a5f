/*
 * Converts tariff records to and from the fixed-width hexadecimal text used by the exchange, and
 * builds the command strings around that text. encodeProblem checks a Record and returns the first
 * reason it cannot be encoded; encode writes nothing unless that check passes. decode reads the
 * same layout and rejects any field it cannot read. The prefix is left-aligned and padded with "F"
 * to its width; each number takes two hex digits, and each money amount takes two pairs, whole
 * units then hundredths. Helpers also convert between money text and cents, and between type codes
 * and their names.
 */
#include "billing/tariffs/TariffCodec.h"

#include "core/FieldCheck.h"
#include "core/TextHelpers.h"

namespace TariffCodec {

namespace {

// The index into this table is the type code stored in the record, so typeName, typeOfName and the
// range checks on TypeCount all depend on this order.
const char16_t *const kTypeNames[TypeCount] = {
    u"国际长途1", u"国内长途1", u"本地网1", u"市话1", u"移动1", u"呼入",
    u"内线",      u"国际长途2", u"国内长途2", u"本地网2", u"市话2", u"移动2",
};

bool isDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Two hexadecimal digits, nullopt when they are not.
std::optional<int> byteAt(QStringView record, int position)
{
    // Positions are 1-based, so position 17 reads the characters at indexes 16 and 17.
    const auto v = FieldCheck::hex(record.mid(position - 1, 2), 2);
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}

std::optional<qint64> moneyAt(QStringView record, int position)
{
    const auto whole = byteAt(record, position);
    const auto hundredths = byteAt(record, position + 2);
    // Example: "0A32" gives whole 10 and hundredths 50, so 1050 cents; "0A64" gives hundredths 100
    // and is rejected.
    if (!whole || !hundredths || *hundredths > 99)
        return std::nullopt;
    return qint64(*whole) * 100 + *hundredths;
}

bool fitsByte(qint64 v)
{
    return v >= 0 && v <= 0xFF;
}

QString moneyField(qint64 cents)
{
    // Writes the same split that moneyAt reads: 1050 cents gives hex2(10) followed by hex2(50).
    return Num::hex2(cents / 100) + Num::hex2(cents % 100);
}

} // namespace

QString typeName(int type)
{
    if (type < 0 || type >= TypeCount)
        return {};
    return QString::fromUtf16(kTypeNames[type]);
}

int typeOfName(const QString &name)
{
    for (int t = 0; t < TypeCount; ++t) {
        if (name == QStringView(kTypeNames[t]))
            return t;
    }
    // An unknown name gives -1, which encodeProblem then rejects as a type.
    return -1;
}

QStringList typeNames()
{
    QStringList names;
    for (int t = 0; t < TypeCount; ++t)
        names.append(typeName(t));
    return names;
}

bool isDefaultPrefix(const QString &prefix)
{
    return prefix == QLatin1String("00") || prefix == QLatin1String("0") || isMarkPrefix(prefix);
}

bool isMarkPrefix(const QString &prefix)
{
    return prefix == QLatin1String("A") || prefix == QLatin1String("B") || prefix == QLatin1String("C")
        || prefix == QLatin1String("D");
}

bool isValidPrefix(const QString &prefix)
{
    // Digits alone must be at most PrefixWidth long; isDigits rejects an empty string, so an empty
    // prefix is never valid.
    return isMarkPrefix(prefix) || (prefix.size() <= PrefixWidth && isDigits(prefix));
}

std::optional<qint64> centsOf(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    const QString fraction = dot < 0 ? QString() : t.mid(dot + 1);
    // At most nine whole digits keeps the value times 100 well inside qint64, and at most two
    // fraction digits are accepted. Examples: "12.5" gives 1250, "12.05" gives 1205, ".5" gives
    // 50, "12." gives 1200; ".", "-1" and "1.234" give nullopt.
    if ((whole.isEmpty() && fraction.isEmpty()) || fraction.size() > 2 || whole.size() > 9)
        return std::nullopt;
    if ((!whole.isEmpty() && !isDigits(whole)) || (!fraction.isEmpty() && !isDigits(fraction)))
        return std::nullopt;
    qint64 cents = whole.isEmpty() ? 0 : whole.toLongLong() * 100;
    if (!fraction.isEmpty())
        cents += fraction.size() == 1 ? fraction.toInt() * 10 : fraction.toInt();
    return cents;
}

QString moneyText(qint64 cents)
{
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    const qint64 a = cents < 0 ? -cents : cents;
    // Example: 1205 gives "12.05" and -5 gives "-0.05".
    return sign + QString::number(a / 100) + QLatin1Char('.') + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString encodeProblem(const Record &r)
{
    const QString prefix = r.prefix.trimmed();
    if (prefix.isEmpty())
        return QStringLiteral("字头为空");
    if (!isValidPrefix(prefix))
        return prefix.size() > PrefixWidth ? QStringLiteral("字头超过16位")
                                           : QStringLiteral("字头只能是数字，或字母A、B、C、D之一");
    if (r.type < 0 || r.type >= TypeCount)
        return QStringLiteral("字头类型不是十二种类型之一");
    const struct
    {
        const char16_t *name;
        qint64 cents;
    } money[] = {{u"首次费率", r.firstRation}, {u"计次费率", r.timeRation}, {u"手续费", r.handFee}, {u"附加费", r.addFee}};
    for (const auto &m : money) {
        // Only the whole part must fit a byte, because the hundredths of a non-negative amount are
        // always 0 to 99; the largest amount accepted is 25599 cents, shown as 255.99.
        if (m.cents < 0 || !fitsByte(m.cents / 100))
            return QString::fromUtf16(m.name) + QStringLiteral("超出0.00～255.99");
    }
    if (!fitsByte(r.firstTimes))
        return QStringLiteral("首次时长超出0～255秒");
    if (!fitsByte(r.timeLen))
        return QStringLiteral("计次时长超出0～255秒");
    if (!fitsByte(r.addPercent))
        return QStringLiteral("附加百分比超出0～255");
    return QString();
}

QString encode(const Record &r)
{
    if (!encodeProblem(r).isEmpty())
        return {};
    const QString prefix = r.prefix.trimmed();
    QString text = prefix;
    // Example: the prefix "010" becomes "010" followed by 13 "F" characters, filling the 16 prefix
    // characters. The fields then follow in the order decode reads them.
    text += QString(PrefixWidth - prefix.size(), QLatin1Char('F'));
    text += Num::hex2(r.type) + Num::hex2(r.addPercent) + Num::hex2(r.firstTimes) + moneyField(r.firstRation)
        + Num::hex2(r.timeLen) + moneyField(r.timeRation) + moneyField(r.handFee) + moneyField(r.addFee);
    return text;
}

std::optional<Record> decode(QStringView text)
{
    if (text.size() < RecordLength)
        return std::nullopt;
    const QStringView record = text.left(RecordLength);
    // The prefix: a mark letter or digits, then "F" to the end of its 16 characters.
    const QStringView head = record.left(PrefixWidth);
    // A leading A, B, C or D means a mark prefix, and the rest of the 16 characters must then
    // yield no digits at all.
    const bool marked = head.size() > 0 && QStringLiteral("ABCD").contains(head.at(0));
    const auto padding = FieldCheck::paddedDigits(marked ? head.mid(1) : head);
    if (!padding || (marked && !padding->isEmpty()))
        return std::nullopt;
    const QString prefix = marked ? head.left(1).toString() : *padding;
    // A head that is all padding yields an empty prefix, which isValidPrefix rejects, so such a
    // record does not decode.
    if (!isValidPrefix(prefix))
        return std::nullopt;

    // Every field must be read: one that cannot be is not taken as some default, since
    // the exchange would then seem to hold a rate it does not.
    const auto type = byteAt(record, 17);
    // The fields follow at 1-based positions: type 17, percentage 19, first duration 21, first
    // rate 23 to 26, duration 27, rate 29 to 32, fee 33 to 36 and surcharge 37 to 40.
    const auto addPercent = byteAt(record, 19);
    const auto firstTimes = byteAt(record, 21);
    const auto firstRation = moneyAt(record, 23);
    const auto timeLen = byteAt(record, 27);
    const auto timeRation = moneyAt(record, 29);
    const auto handFee = moneyAt(record, 33);
    const auto addFee = moneyAt(record, 37);
    if (!type || *type >= TypeCount || !addPercent || !firstTimes || !firstRation || !timeLen || !timeRation
        || !handFee || !addFee)
        return std::nullopt;
    Record r;
    r.prefix = prefix;
    r.type = *type;
    r.addPercent = *addPercent;
    r.firstTimes = *firstTimes;
    r.firstRation = *firstRation;
    r.timeLen = *timeLen;
    r.timeRation = *timeRation;
    r.handFee = *handFee;
    r.addFee = *addFee;
    return r;
}

QString readAllCommand()
{
    return QStringLiteral("70*00*FF");
}

QString writeCommand(const QString &record)
{
    return QStringLiteral("72*00*") + record;
}

QString deleteCommand(const QString &record)
{
    return QStringLiteral("74*00*") + record;
}

} // namespace TariffCodec
