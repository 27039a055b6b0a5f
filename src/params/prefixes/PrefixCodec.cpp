/*
 * Builds the prefix commands as "*"-separated text and decodes the exchange's "52", "54" and "51"
 * payloads into Change values, without touching any list. Outgoing numbers go through filled;
 * incoming ones go through FieldCheck::paddedDigits. All decoders share the field checks below: a
 * list class reads one 16-character number, while a positional class reads a 4-character hex
 * position checked against capacity, then the number. decodeList walks up to EntriesPerList
 * fixed-width entries and reports bad ones through *rejected instead of dropping the whole
 * message.
 */
#include "params/prefixes/PrefixCodec.h"

#include "core/FieldCheck.h"
#include "core/TextHelpers.h"

#include <utility>

namespace PrefixCodec {

namespace {

constexpr int PositionWidth = 4;

QString classText(int cls)
{
    return Num::dec2(cls);
}

// The number of a received field: digits padded with "F" (empty when all is "F");
// nullopt for any other character.
std::optional<QString> receivedNumber(QStringView field)
{
    return FieldCheck::paddedDigits(field);
}

std::optional<int> positionIn(int cls, QStringView field)
{
    // The position must be exactly 4 hex characters and lie in 0 to capacity - 1; for class 7
    // (capacity 4) "0003" gives 3 and "0004" gives nullopt.
    if (field.size() != PositionWidth)
        return std::nullopt;
    const auto position = Num::hex(field);
    if (!position || *position < 0 || *position >= capacity(cls))
        return std::nullopt;
    return int(*position);
}

// The number of a list-class message at 1-16; nullopt when the payload is cut short, the
// number is empty or not digits.
std::optional<QString> listNumber(QStringView payload)
{
    if (payload.size() < NumberWidth)
        return std::nullopt;
    const auto number = receivedNumber(payload.left(NumberWidth));
    // An all-"F" field decodes to an empty number, which means no number for a list class, so it
    // is refused here.
    return number && !number->isEmpty() ? number : std::nullopt;
}

// The position at 1-4 and the number at 5-20 of a message of class 6 or 7; nullopt when
// the payload is cut short, the position lies outside the class or the number is not
// digits (an empty number empties the position).
std::optional<std::pair<int, QString>> positionAndNumber(int cls, QStringView payload)
{
    // The length is checked before slicing, so a short payload is nullopt rather than a truncated
    // field.
    if (payload.size() < PositionWidth + NumberWidth)
        return std::nullopt;
    const auto position = positionIn(cls, payload.left(PositionWidth));
    const auto number = receivedNumber(payload.mid(PositionWidth, NumberWidth));
    if (!position || !number)
        return std::nullopt;
    // Unlike listNumber, an empty number passes here; for a positional class it means the position
    // is emptied.
    return std::make_pair(*position, *number);
}

// Entries of a positional "51" message from `first`, starting at character `start`.
QList<Change> positionEntries(int cls, qint64 first, QStringView payload, qsizetype start, bool *rejected)
{
    QList<Change> changes;
    for (int i = 0; i < EntriesPerList; ++i) {
        // Entry i starts at start + 16i; with a leading position (start 4), entry 2 covers
        // characters 36-51.
        const QStringView entry = payload.mid(start + qsizetype(i) * NumberWidth, NumberWidth);
        if (entry.size() < NumberWidth)
            break;
        const auto number = receivedNumber(entry);
        if (!number) {
            // An entry that is not digits is dropped; the others still count.
            *rejected = true;
            continue;
        }
        // The first all-"F" entry ends the list, so padding after the last number adds nothing.
        if (number->isEmpty())
            break;
        const qint64 position = first + i;
        // Positions only grow with i, so the first one past capacity ends the loop.
        if (position >= capacity(cls))
            break;
        changes.append(Change{Change::Kind::SetPosition, cls, int(position), *number});
    }
    return changes;
}

} // namespace

int capacity(int cls)
{
    // Indexed by class number; isValidClass guards the index, so any other class gets 0 slots.
    static constexpr int capacities[ClassCount] = {8, 32, 16, 32, 32, 32, 32, 4};
    return isValidClass(cls) ? capacities[cls] : 0;
}

bool isValidClass(int cls)
{
    return cls >= 0 && cls < ClassCount;
}

bool isPositional(int cls)
{
    return cls == AbbreviatedClass || cls == ForwardingClass;
}

QString className(int cls)
{
    static const char16_t *const names[ClassCount] = {
        u"本地网字头", u"绝对限拨字头", u"特服字头", u"长途特许字头",
        u"一般特许字头", u"非限制号码", u"缩位字头", u"呼叫转移字头",
    };
    return isValidClass(cls) ? QString::fromUtf16(names[cls]) : QString();
}

QString filled(const QString &number)
{
    // The number is cut to 16 and then padded: "1234" becomes "1234" followed by twelve "F".
    return number.left(NumberWidth).leftJustified(NumberWidth, QLatin1Char('F'));
}

bool isNumberText(const QString &text)
{
    if (text.isEmpty() || text.size() > NumberWidth)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString addCommand(int cls, const QString &number)
{
    return QStringLiteral("52*") + classText(cls) + QLatin1Char('*') + filled(number);
}

QString setPositionCommand(int cls, int position, const QString &number)
{
    // In this command the position follows the class directly, with no "*" between them, while
    // deletePositionCommand separates them.
    return QStringLiteral("52*") + classText(cls) + Num::hex4(position) + QLatin1Char('*') + filled(number);
}

QString deleteCommand(int cls, const QString &number)
{
    return QStringLiteral("54*") + classText(cls) + QLatin1Char('*') + filled(number);
}

QString deletePositionCommand(int cls, int position, const QString &number)
{
    return QStringLiteral("54*") + classText(cls) + QLatin1Char('*') + Num::hex4(position) + QLatin1Char('*')
           + filled(number);
}

QString clearClassCommand(int cls)
{
    return QStringLiteral("54*") + classText(cls) + QStringLiteral("*FF");
}

QString clearAllCommand()
{
    return QStringLiteral("54*FF*FF");
}

QString readClassCommand(int cls)
{
    return QStringLiteral("51*") + classText(cls) + QStringLiteral("*FF");
}

QString readAllCommand()
{
    return QStringLiteral("51*FF*FF");
}

std::optional<Change> decodeAdd(int subCode, QStringView payload)
{
    if (!isValidClass(subCode))
        return std::nullopt;
    if (!isPositional(subCode)) {
        const auto number = listNumber(payload);
        return number ? std::optional<Change>(Change{Change::Kind::Add, subCode, -1, *number}) : std::nullopt;
    }
    const auto at = positionAndNumber(subCode, payload);
    if (!at)
        return std::nullopt;
    return Change{Change::Kind::SetPosition, subCode, at->first, at->second};
}

std::optional<Change> decodeDelete(int subCode, QStringView payload)
{
    // The "FF" mark is tested first because sub-code 255 is not a valid class and would otherwise
    // be refused below.
    const bool clear = payload.startsWith(QLatin1String("FF"));
    if (subCode == AllClasses)
        return clear ? std::optional<Change>(Change{Change::Kind::ClearAll, AllClasses, -1, QString()}) : std::nullopt;
    if (!isValidClass(subCode))
        return std::nullopt;
    if (clear)
        return Change{Change::Kind::ClearClass, subCode, -1, QString()};
    if (!isPositional(subCode)) {
        const auto number = listNumber(payload);
        return number ? std::optional<Change>(Change{Change::Kind::Remove, subCode, -1, *number}) : std::nullopt;
    }
    const auto at = positionAndNumber(subCode, payload);
    if (!at)
        return std::nullopt;
    // The number is only checked for validity; the Change carries an empty number, which empties
    // the position.
    return Change{Change::Kind::SetPosition, subCode, at->first, QString()};
}

QList<Change> decodeList(int subCode, QStringView payload, bool *rejected)
{
    // bad aliases the caller's flag when one is given and a local one otherwise, so later writes
    // need no null check; it starts false on every call.
    bool dropped = false;
    bool &bad = rejected ? *rejected : dropped;
    bad = false;
    QList<Change> changes;
    if (!isValidClass(subCode)) {
        bad = true;
        return changes;
    }
    if (!isPositional(subCode)) {
        for (int i = 0; i < EntriesPerList; ++i) {
            const QStringView entry = payload.mid(qsizetype(i) * NumberWidth, NumberWidth);
            if (entry.size() < NumberWidth)
                break;
            const auto number = receivedNumber(entry);
            if (!number) {
                bad = true;
                continue;
            }
            if (number->isEmpty())
                break;
            changes.append(Change{Change::Kind::Add, subCode, -1, *number});
        }
        return changes;
    }
    // Class 6 always carries a leading position; class 7 does when the length leaves 4 over a
    // multiple of 16: a 36-character payload has one, a 32-character payload starts at position 0.
    const bool withPosition = subCode == AbbreviatedClass || payload.size() % NumberWidth == PositionWidth;
    if (withPosition) {
        // A payload shorter than 4 or a non-hex position makes the whole message unreadable.
        const auto first = payload.size() < PositionWidth ? std::nullopt : Num::hex(payload.left(PositionWidth));
        if (!first) {
            bad = true;
            return changes;
        }
        return positionEntries(subCode, *first, payload, PositionWidth, &bad);
    }
    // A class 7 length that is neither 16k nor 4 + 16k is refused outright, since its entries
    // cannot be aligned.
    if (payload.size() % NumberWidth != 0) {
        bad = true;
        return changes;
    }
    return positionEntries(subCode, 0, payload, 0, &bad);
}

} // namespace PrefixCodec
