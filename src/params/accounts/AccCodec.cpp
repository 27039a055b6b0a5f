/*
 * Converts between account records and the exchange's account messages. loadedRecord rebuilds an
 * AccRecord from a database row, holding each stored value to its range with a fallback. decode
 * checks a received index-plus-value text for one sub-code and returns the updated record with the
 * columns to store. The remaining functions build the read and write commands and the deposit log
 * lines.
 */
#include "params/accounts/AccCodec.h"

#include "core/FieldCheck.h"
#include "core/TextHelpers.h"

namespace AccCodec {

namespace {

using namespace Acc;

// A stored integer: decimal digits with an optional sign; nullopt for a null or other text.
std::optional<qint64> storedInteger(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return Num::dec(value.toString().trimmed());
}

std::optional<qint64> storedHex(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return Num::hex(value.toString().trimmed());
}

int inRange(const std::optional<qint64> &n, int low, int high, int fallback)
{
    return (n && *n >= low && *n <= high) ? int(*n) : fallback;
}

// The roaming range a value stands for: everywhere, a group, or an extension index below
// extensionCount; anything else is everywhere.
int roamingRange(qint64 value, int extensionCount)
{
    // Group values pass unchanged. A value below RoamGroupBase is kept only when it is an
    // extension index under extensionCount; anything else falls back to RoamEverywhere.
    if (value >= RoamGroupBase && value <= RoamGroupLast)
        return int(value);
    if (value < 0 || value >= RoamGroupBase || value >= extensionCount)
        return RoamEverywhere;
    return int(value);
}

// Exactly `width` hexadecimal characters at the start of the value.
std::optional<qint64> leadingHex(const QString &value, int width)
{
    // A text that is too short gives nullopt rather than a shorter number, so "01A" never reads as
    // an index.
    if (value.size() < width)
        return std::nullopt;
    return Num::hex(QStringView(value).left(width));
}

} // namespace

AccRecord loadedRecord(const std::array<QVariant, FieldCount> &values, int extensionCount)
{
    // Null columns read as empty text, so each field below takes its fallback: on/off off,
    // department 0, levels 6, keep 60, password "FFFF", duration ten zeros, deposit mode NoDeposit
    // and customer 0xFFFF.
    const auto text = [&](Field f) { return values[size_t(f)].isNull() ? QString() : values[size_t(f)].toString(); };
    AccRecord r;
    r.info = text(Info).left(50);
    r.onOff = text(OnOff) == QLatin1String("1");
    r.dept = int(storedInteger(values[Dept]).value_or(0));
    r.levelA = inRange(storedInteger(values[LevelA]), 0, LevelMax, 6);
    r.levelB = inRange(storedInteger(values[LevelB]), 0, LevelMax, 6);
    // The stored text is four hexadecimal digits, read whole: cut at its first "F",
    // extension 001F would read as 1.
    const auto roam = storedHex(values[Roam]);
    r.roam = roam ? roamingRange(*roam, extensionCount) : RoamEverywhere;
    r.keep = inRange(storedHex(values[Keep]), 0, KeepMax, 60);
    // Loc and Spe are true for any stored integer above zero.
    r.loc = storedInteger(values[Loc]).value_or(0) > 0;
    r.spe = storedInteger(values[Spe]).value_or(0) > 0;
    r.trt = inRange(storedInteger(values[TRT]), 0, TrtMax, 0);
    r.pass = values[Pass].isNull() ? QStringLiteral("FFFF") : text(Pass).left(4);
    r.dur = values[Dur].isNull() ? QStringLiteral("0000000000") : text(Dur).left(10);
    r.foreMode = inRange(storedHex(values[ForeMode]), 0, 255, NoDeposit);
    r.iniFore = ExtCodec::centsOf(text(IniFore)).value_or(0);
    r.fore = ExtCodec::centsOf(text(Fore)).value_or(0);
    double rent = 0;
    r.rent = IsFloatText(text(Rent), &rent) ? rent : 0;
    r.custId = int(storedInteger(values[CustId]).value_or(0xFFFF));
    return r;
}

std::optional<int> indexOf(const QString &text)
{
    // The account index is the first four hex characters of a received text, so "002A…" gives 42.
    const auto index = leadingHex(text, 4);
    if (!index)
        return std::nullopt;
    return int(*index);
}

Checked<Decoded> decode(int subCode, const QString &text, const AccRecord &record, Source source, int extensionCount,
                        bool accumulate)
{
    // A text without a readable four-character index is rejected before its value is examined.
    if (!indexOf(text))
        return Checked<Decoded>::rejected();
    const QStringView v = QStringView(text).mid(4);
    // The value's first characters, exactly as wide as the field.
    const auto hexField = [&v](int width, qint64 high) { return FieldCheck::hex(v.left(width), width, 0, high); };
    // The result starts from the caller's record, so fields the sub-code does not touch keep their
    // values. put adds each column to store and lists each field only once in d.fields.
    Decoded d;
    d.record = record;
    AccRecord &r = d.record;
    const auto put = [&d](Field field, const QString &stored) {
        d.stored.append({columnName(field), stored});
        if (!d.fields.contains(field))
            d.fields.append(field);
    };

    switch (subCode) {
    case Sub::OnOff: {
        // "01" on; any other pair of digits off.
        if (!hexField(2, 0xFF))
            return std::nullopt;
        // Any two hex digits pass, and only the second digit is read, so "01", "11" and "F1" all
        // mean on.
        r.onOff = v.at(1) == QLatin1Char('1');
        put(OnOff, r.onOff ? QStringLiteral("1") : QStringLiteral("0"));
        return d;
    }
    case Sub::LevelA:
    case Sub::LevelB:
    case Sub::Dept:
    case Sub::TRT: {
        // Classes of service and the trunk group only within what a loaded row keeps, so
        // that the grid never shows a value that a restart would replace.
        const Field field = Field(fieldOfSubCode(subCode));
        // hexField is given each field's high bound: TrtMax for the trunk group, 0xFF for the
        // department and LevelMax for both levels. A value above its bound fails and returns
        // nullopt.
        const int high = field == TRT ? TrtMax : field == Dept ? 0xFF : LevelMax;
        const auto n = hexField(2, high);
        if (!n)
            return std::nullopt;
        int &target = field == LevelA ? r.levelA : field == LevelB ? r.levelB : field == Dept ? r.dept : r.trt;
        target = int(*n);
        put(field, QString::number(*n));
        return d;
    }
    case Sub::Roam: {
        const auto n = hexField(4, 0xFFFF);
        if (!n)
            return std::nullopt;
        r.roam = roamingRange(*n, extensionCount);
        // The stored text is the range after roamingRange, so an index at or beyond extensionCount
        // is stored as RoamEverywhere rather than as received.
        put(Roam, Num::hex4(r.roam));
        return d;
    }
    case Sub::Keep: {
        const auto n = hexField(2, KeepMax);
        if (!n)
            return std::nullopt;
        r.keep = int(*n);
        put(Keep, Num::hex2(*n));
        return d;
    }
    case Sub::Pass: {
        // Up to four digits padded with "F" ("FFFF": none).
        if (v.size() < 4 || !FieldCheck::paddedDigits(v.left(4)))
            return std::nullopt;
        r.pass = v.left(4).toString();
        put(Pass, r.pass);
        return d;
    }
    case Sub::ForeMode: {
        const auto n = hexField(2, 0xFF);
        if (!n)
            return std::nullopt;
        r.foreMode = int(*n);
        put(ForeMode, Num::hex2(*n));
        // Leaving deposit mode clears the balance and the cumulative deposit.
        if (r.foreMode == NoDeposit) {
            r.fore = 0;
            r.iniFore = 0;
            put(Fore, QStringLiteral("0"));
            put(IniFore, QStringLiteral("0"));
        }
        return d;
    }
    case Sub::Loc:
    case Sub::Spe: {
        const QStringView two = v.left(2);
        if (two != QLatin1String("00") && two != QLatin1String("01"))
            return std::nullopt;
        (subCode == Sub::Loc ? r.loc : r.spe) = two == QLatin1String("01");
        put(subCode == Sub::Loc ? Loc : Spe, two.toString());
        return d;
    }
    case Sub::SetDeposit:
    case Sub::AddDeposit: {
        const auto amount = ExtCodec::depositAmount(v.left(8).toString());
        if (!amount)
            return std::nullopt;
        // An account without deposit mode keeps no balance; a read reports balances,
        // never an addition.
        if (!record.hasDeposit() || (subCode == Sub::AddDeposit && source == Source::Report))
            return Checked<Decoded>::ignored();
        d.amount = *amount;
        if (subCode == Sub::SetDeposit) {
            r.fore = amount->cents;
            put(Fore, amount->text);
            // Only an answer with accumulate set moves the cumulative deposit, and it moves by the
            // change in balance. For example, a cumulative deposit of 50.00 with a balance of
            // 20.00 and a new balance of 30.00 gives 60.00. Only this path sets d.deposit for a
            // setting.
            if (source == Source::Answer && accumulate) {
                r.iniFore = record.iniFore + amount->cents - record.fore;
                put(IniFore, ExtCodec::moneyText(r.iniFore));
                d.deposit = Decoded::Deposit::Set;
            }
            return d;
        }
        // An addition raises the balance and the cumulative deposit by the same amount, so a
        // balance of 20.00 plus 5.00 gives 25.00. Both stored texts come from moneyText.
        r.fore = record.fore + amount->cents;
        r.iniFore = record.iniFore + amount->cents;
        put(Fore, ExtCodec::moneyText(r.fore));
        put(IniFore, ExtCodec::moneyText(r.iniFore));
        d.deposit = Decoded::Deposit::Add;
        return d;
    }
    default:
        return std::nullopt;
    }
}

QString accountCode(int index)
{
    // Index 7 gives "Z007".
    return QStringLiteral("Z") + ZeroPad(index, 3);
}

QString depositLogText(Decoded::Deposit kind, int index, const QString &amountText)
{
    // Any kind other than Add is logged as a setting.
    const QString head = kind == Decoded::Deposit::Add ? QStringLiteral("增加帐号押金=>") : QStringLiteral("设置帐号押金=>");
    return head + accountCode(index) + QStringLiteral("为￥") + amountText;
}

QString cumulativeLogText(int index, qint64 oldCents, qint64 newCents)
{
    return QStringLiteral("把帐号") + accountCode(index) + QStringLiteral("的累计押金=>￥") + ExtCodec::moneyText(oldCents)
           + QStringLiteral("设置为￥") + ExtCodec::moneyText(newCents);
}

QString readAllCommand()
{
    return QStringLiteral("CC30*FF*FF");
}

QString readRangeCommand(int subCode, int first, int last)
{
    // Sub-code 5 over accounts 0–31 gives "3005" + "0000" + "001F". Unlike the write command, it
    // has no separators.
    return QStringLiteral("30") + Num::dec2(subCode) + Num::hex4(first) + Num::hex4(last);
}

QString writeCommand(int subCode, int index, const QString &value)
{
    // Sub-code 1 for account 10 with value "01" gives "32*01*000A*01".
    return QStringLiteral("32*") + Num::dec2(subCode) + QLatin1Char('*') + Num::hex4(index) + QLatin1Char('*') + value;
}

QString depositValue(qint64 cents)
{
    // Unlike AccBatch::balanceValue, zero takes "00" here, and only negative amounts take "01".
    // For example, 250 cents gives "00*0002*32".
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return QString(cents < 0 ? QStringLiteral("01") : QStringLiteral("00")) + QLatin1Char('*')
           + Num::hex4(magnitude / 100) + QLatin1Char('*') + Num::hex2(magnitude % 100);
}

QString setDepositCommand(int index, qint64 cents)
{
    return writeCommand(Sub::SetDeposit, index, depositValue(cents));
}

QString addDepositCommand(int index, qint64 cents)
{
    return writeCommand(Sub::AddDeposit, index, depositValue(cents));
}

} // namespace AccCodec
