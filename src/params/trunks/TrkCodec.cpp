/*
 * Converts trunk data between three forms: table texts loaded into a TrkRecord, exchange reply
 * items decoded into a trunk, column and table text, and the command strings sent to the exchange.
 * Loading cuts text columns to fixed lengths and replaces numbers that do not convert with a
 * default for each column. Decoding checks the trunk number and the field width before applying
 * the sub-code's decoding. The command builders pad and format the values that TrkBatch produces.
 */
#include "params/trunks/TrkCodec.h"

#include "core/FieldCheck.h"
#include "core/TextHelpers.h"

#include <limits>

namespace TrkCodec {

namespace {

// Maximum lengths kept for text columns when a record is loaded.
constexpr int kInfoLength = 50;
constexpr int kOutTypeLength = 4;
constexpr int kGroupCallLength = 40;
constexpr int kOutNumberLength = 2;
constexpr int kAddIPLength = 8;
constexpr int kAddTypeLength = 2;
constexpr int kExtensionCapacity = 120; // physical extension numbers 0-119

// A table text as a whole number, or the default when it does not convert (or does not
// fit an int).
int numberOr(const QString &text, int fallback)
{
    const auto n = Num::dec(QStringView(text).trimmed());
    // The range check comes before narrowing, so "abc" and values beyond int both give the
    // fallback.
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return fallback;
    return int(*n);
}

std::optional<int> decimalDigits(QStringView text)
{
    // At most nine digits keeps the value below 10^9, so it fits an int and the conversion on the
    // next line cannot fail.
    if (!isDigits(text, 9))
        return std::nullopt;
    return int(*Num::dec(text));
}

} // namespace

// ---- loading -------------------------------------------------------------------------

std::array<int, TrkRecord::Slots> slotsOf(const QString &groupCall, int extensionCount)
{
    std::array<int, TrkRecord::Slots> groupSlots;
    for (int i = 0; i < TrkRecord::Slots; ++i) {
        // Slot i reads characters 2i and 2i+1: with 120 extensions "0A" gives 10, while "FF", a
        // short slot, non-hex text or a number at or above the extension count gives NoExtension.
        const QStringView slot = QStringView(groupCall).mid(2 * i, 2);
        const auto n = slot.size() == 2 && !slot.startsWith(QLatin1Char('F')) ? Num::hex(slot) : std::nullopt;
        groupSlots[size_t(i)] = (n && *n < extensionCount) ? int(*n) : TrkRecord::NoExtension;
    }
    return groupSlots;
}

void loadColumn(TrkRecord &r, Trk::Column column, const QString &text, int extensionCount)
{
    using namespace Trk;
    switch (column) {
    case Info: r.info = text.left(kInfoLength); break;
    case TrkType: r.trkType = numberOr(text, TrkRecord::UnknownType); break;
    // Only the exact text "1" turns the trunk on; " 1" or "01" leave it off.
    case OnOff: r.onOff = text == QLatin1String("1"); break;
    // A fee or send type that does not convert becomes 1, the other number columns 0.
    case TrkFee: r.trkFee = numberOr(text, 1); break;
    case SendType: r.sendType = numberOr(text, 1); break;
    case OutType: r.outType = text.left(kOutTypeLength); break;
    case TrkWay: r.trkWay = numberOr(text, 0); break;
    case TrkGroup: r.trkGroup = numberOr(text, 0); break;
    case Inside1: r.inside1 = numberOr(text, TrkRecord::NoExtension); break;
    case Inside2: r.inside2 = numberOr(text, TrkRecord::NoExtension); break;
    case GroupCall:
        r.groupCall = text.left(kGroupCallLength);
        // The slots are rebuilt from the group-call text each time it is loaded, so they depend on
        // the extension count passed in.
        r.groupSlots = slotsOf(r.groupCall, extensionCount);
        break;
    case BusyCall: r.busyCall = numberOr(text, 0); break;
    case ConnectBusyCall: r.connectBusyCall = numberOr(text, 0); break;
    case Connect: r.connect = numberOr(text, 0); break;
    case LinkType: r.linkType = numberOr(text, 0); break;
    case DayConnect: r.dayConnect = numberOr(text, 0); break;
    case NightConnect: r.nightConnect = numberOr(text, 0); break;
    case ShowCall: r.showCall = numberOr(text, 0) == 1; break;
    // Any non-zero number becomes 1.
    case InCall: r.inCall = numberOr(text, 0) != 0 ? 1 : 0; break;
    case OutNumber: r.outNumber = text.left(kOutNumberLength); break;
    case AddIP: r.addIP = text.left(kAddIPLength); break;
    case AddType: r.addType = text.left(kAddTypeLength); break;
    // Kept as text only when it reads as a number, otherwise "0"; the next four columns are kept
    // as given.
    case EqptCall: r.eqptCall = Num::dec(QStringView(text).trimmed()) ? text : QStringLiteral("0"); break;
    case FeeSwitch: r.feeSwitch = text; break;
    case CallKeep: r.callKeep = text; break;
    case AutoWay: r.autoWay = text; break;
    case OutLinkNumber: r.outLinkNumber = text; break;
    case ColumnCount: break;
    }
}

TrkRecord loadRecord(const std::array<QString, Trk::ColumnCount> &values, int extensionCount)
{
    TrkRecord r;
    for (int c = 0; c < Trk::ColumnCount; ++c)
        loadColumn(r, Trk::Column(c), values[size_t(c)], extensionCount);
    return r;
}

// ---- decoding ------------------------------------------------------------------------

std::optional<int> trunkOf(QStringView item)
{
    // The first four characters are a hex trunk number below Trk::Records; anything shorter or
    // larger gives nothing.
    const QStringView text = item.left(4);
    if (text.size() != 4)
        return std::nullopt;
    const auto n = Num::hex(text);
    if (!n || *n >= Trk::Records)
        return std::nullopt;
    return int(*n);
}

Checked<Decoded> decode(int subCode, QStringView item)
{
    const Trk::SubCode *s = Trk::subCode(subCode);
    // An unknown sub-code or an item shorter than four characters is rejected.
    if (!s || item.size() < 4)
        return std::nullopt;
    const auto trunk = FieldCheck::hex(item.left(4), 4);
    if (!trunk)
        return std::nullopt;
    if (*trunk >= Trk::Records) {
        // The type reaches the six trunks of a board; the last board's trunks 15-17 do not
        // exist and are passed over.
        if (subCode == TypeSubCode && *trunk < BoardSize * ((Trk::Records + BoardSize - 1) / BoardSize))
            return Checked<Decoded>::ignored();
        return std::nullopt;
    }
    const QStringView field = item.mid(4);
    // The field must be at least the sub-code's width; characters beyond the width are ignored.
    if (field.size() < s->width)
        return std::nullopt;
    const QStringView value = field.left(s->width);

    QString table;
    switch (s->decoding) {
    case Trk::Decoding::Bit:
        if (!FieldCheck::isHexDigits(value))
            return std::nullopt;
        // Only the second character counts: "01" and "11" give "1", "10" gives "0".
        table = value.at(1) == QLatin1Char('1') ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case Trk::Decoding::Hex: {
        const auto n = FieldCheck::hex(value, s->width);
        if (!n)
            return std::nullopt;
        // The hex value is stored as decimal text: "0C" gives "12".
        table = QString::number(*n);
        break;
    }
    case Trk::Decoding::Decimal: {
        const auto n = decimalDigits(value);
        if (!n)
            return std::nullopt;
        table = QString::number(*n);
        break;
    }
    case Trk::Decoding::CutAtF:
    case Trk::Decoding::CutAtFBlank: {
        // Digits padded with "F"; a direct office's code begins with "F".
        if (s->decoding == Trk::Decoding::CutAtFBlank && value.startsWith(QLatin1Char('F'))
            && FieldCheck::isHexDigits(value)) {
            table = QStringLiteral(" ");
            break;
        }
        const auto digits = FieldCheck::paddedDigits(value);
        if (!digits)
            return std::nullopt;
        table = *digits;
        // Without the leading F, a field that cuts to nothing is also stored as a single space.
        if (table.isEmpty() && s->decoding == Trk::Decoding::CutAtFBlank)
            table = QStringLiteral(" ");
        break;
    }
    case Trk::Decoding::GroupCall:
        // Eight slots of two hexadecimal digits ("FF" empty).
        if (!FieldCheck::isHexDigits(value))
            return std::nullopt;
        table = value.toString();
        break;
    case Trk::Decoding::SecondChar:
        if (!FieldCheck::isHexDigits(value))
            return std::nullopt;
        // Only the second character of the field is kept.
        table = value.mid(1, 1).toString();
        break;
    }
    return Decoded{int(*trunk), s->column, table};
}

// ---- commands ------------------------------------------------------------------------

QString subCodeText(int subCode)
{
    // Read and write commands share this sub-code text.
    return Num::dec2(subCode);
}

QString readAllCommand()
{
    return QStringLiteral("40*01*FF");
}

QString writeCommand(int subCode, int trunk, const QString &value)
{
    // Fields are separated by "*"; the trunk is four hex digits.
    return QStringLiteral("42*") + subCodeText(subCode) + QLatin1Char('*') + Num::hex4(trunk) + QLatin1Char('*') + value;
}

QString readCommand(int subCode, int first, int last)
{
    // There are no separators: trunks 0 to 14 give "40", the sub-code, "0000" and "000E".
    return QStringLiteral("40") + subCodeText(subCode) + Num::hex4(first) + Num::hex4(last);
}

QString fillF(const QString &text, int width)
{
    // Pads on the right with F and never cuts: ("5", 2) gives "5F", and ("123", 2) stays "123".
    return text.size() >= width ? text : text + QString(width - text.size(), QLatin1Char('F'));
}

bool isDigits(QStringView text, int maxDigits)
{
    // Only ASCII digits are accepted; empty text or text longer than maxDigits fails.
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString groupCallValue(const std::array<int, TrkRecord::Slots> &groupSlots)
{
    QString value;
    for (int s : groupSlots)
        value += (s >= 0 && s < kExtensionCapacity) ? Num::hex2(s) : QStringLiteral("FF");
    return value;
}

} // namespace TrkCodec
