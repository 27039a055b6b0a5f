/*
 * Holds the fixed routing table for received message codes and the rules that cut a multi-value
 * payload into items. FindRoute reaches a code through a 256-slot index built once from the table,
 * then scans that code's adjacent entries so that a sub-code entry wins over the catch-all after
 * it. For Route::Items, ForEachItem picks the value width for the sub-code and reads the
 * four-digit hexadecimal start index. It then calls the handler once per item, with the index
 * written as four hexadecimal digits, and SplitItems collects those calls into a list.
 */
#include "link/CodeTable.h"

#include "core/TextHelpers.h"
#include "link/Frame.h"

#include <array>

namespace {

// Extension parameters read in a batch or in full ("21").
const ItemRule kExtensionItems{
    ItemLayout::Consecutive, ItemCount::PayloadOverWidth, 0, ItemStop::BlankOrF,
    {{0, 0, 8}, {45, 46, 8}, {1, 16, 2}, {19, 21, 2}, {26, 44, 2}, {47, 51, 2}, {17, 17, 4}, {22, 25, 4},
     {18, 18, 6}},
    -1, 0};

// Extension field 14 ("21" with sub-code 14): a slot in front of the start index.
const ItemRule kExtensionSlotItems{
    ItemLayout::Slot, ItemCount::PayloadOverWidth, 0, ItemStop::PayloadF, {{14, 14, 2}}, -1, 0};

// One extension value for a group of eight ("22" with sub-code 51).
const ItemRule kExtensionGroup{ItemLayout::Group, ItemCount::Fixed, 8, ItemStop::Never, {}, 2, 0};

// Account parameters ("31").
const ItemRule kAccountItems{
    ItemLayout::Consecutive, ItemCount::PayloadOverWidth, 0, ItemStop::BlankOrF,
    {{4, 4, 4}, {6, 6, 4}, {9, 10, 8}, {1, 3, 2}, {5, 5, 2}, {7, 8, 2}, {11, 14, 2}},
    -1, 0};

// Trunk parameters ("41").
const ItemRule kTrunkItems{
    ItemLayout::Consecutive, ItemCount::Fixed, 4, ItemStop::BlankOrF,
    {{11, 12, 4}, {13, 13, 16}, {27, 27, 16}, {21, 21, 8}, {1, 10, 2}, {14, 20, 2}, {22, 26, 2}},
    -1, 0};

// One trunk value for a group of six ("42" with sub-code 2).
const ItemRule kTrunkGroup{ItemLayout::Group, ItemCount::Fixed, 6, ItemStop::Never, {}, 2, 0};

// Trunk groups ("44").
const ItemRule kTrunkGroupItems{
    ItemLayout::Consecutive, ItemCount::Fixed, 4, ItemStop::BlankOrF,
    {{4, 4, 8}, {8, 8, 8}, {1, 3, 2}, {5, 7, 2}, {9, 9, 2}}, -1, 0};

// Routing parameters ("47").
const ItemRule kRoutingItems{
    ItemLayout::Consecutive, ItemCount::Fixed, 4, ItemStop::LeadingF, {{1, 1, 4}, {2, 2, 8}, {3, 3, 2}}, -1, 0};

// Discount periods ("77").
const ItemRule kDiscountItems{
    ItemLayout::Consecutive, ItemCount::Fixed, 12, ItemStop::Never, {{1, 1, 2}, {4, 13, 2}, {2, 3, 4}}, 0, 0};

// Night-service times ("18"): twelve numbered items; the handler gets sub-code + 1.
const ItemRule kNightItems{ItemLayout::Numbered, ItemCount::Fixed, 12, ItemStop::Never, {{0, 1, 4}}, 0, 1};

// The entries of one code must stay next to each other, with any single-sub-code entry placed
// before that code's -1 entry. buildIndex and FindRoute both rely on this, and FindRoute returns
// the first entry that matches.
std::vector<CodeRoute> buildTable()
{
    return {
        {0x06, -1, Route::LinkReport, nullptr},
        {0x09, -1, Route::Handshake, nullptr},
        {0x12, -1, Route::Whole, nullptr},
        {0x16, -1, Route::Whole, nullptr},
        {0x17, -1, Route::Whole, nullptr},
        {0x18, -1, Route::Items, &kNightItems},
        {0x20, -1, Route::BatchEcho, nullptr},
        {0x21, 14, Route::Items, &kExtensionSlotItems},
        {0x21, -1, Route::Items, &kExtensionItems},
        {0x22, 51, Route::Items, &kExtensionGroup},
        {0x22, -1, Route::Whole, nullptr},
        {0x30, -1, Route::BatchEcho, nullptr},
        {0x31, -1, Route::Items, &kAccountItems},
        {0x32, -1, Route::Whole, nullptr},
        {0x38, -1, Route::Whole, nullptr},
        {0x39, -1, Route::Whole, nullptr},
        {0x40, -1, Route::BatchEcho, nullptr},
        {0x41, -1, Route::Items, &kTrunkItems},
        {0x42, 2, Route::Items, &kTrunkGroup},
        {0x42, -1, Route::Whole, nullptr},
        {0x44, -1, Route::Items, &kTrunkGroupItems},
        {0x45, -1, Route::Whole, nullptr},
        {0x46, -1, Route::BatchEcho, nullptr},
        {0x47, -1, Route::Items, &kRoutingItems},
        {0x48, -1, Route::Whole, nullptr},
        {0x51, -1, Route::Whole, nullptr},
        {0x52, -1, Route::Whole, nullptr},
        {0x54, -1, Route::Whole, nullptr},
        {0x55, -1, Route::Whole, nullptr},
        {0x56, -1, Route::FromSubCode, nullptr},
        {0x65, -1, Route::CallRecord, nullptr},
        {0x72, -1, Route::MessageCode, nullptr},
        {0x74, -1, Route::MessageCode, nullptr},
        {0x77, -1, Route::Items, &kDiscountItems},
        {0x78, -1, Route::Whole, nullptr},
        {0x81, -1, Route::Whole, nullptr},
        {0x82, -1, Route::Whole, nullptr},
        {0x91, -1, Route::Whole, nullptr},
    };
}

// For each code 0-255, where its entries begin in the table (-1: not in the table).
std::array<int, 256> buildIndex(const std::vector<CodeRoute> &table)
{
    std::array<int, 256> index;
    // A slot left at -1 marks a code that has no entry, and FindRoute's loop then does not run.
    index.fill(-1);
    // Walking backwards leaves each slot at the code's first entry. For 0x21 that is the
    // sub-code-14 entry at position 7, not the catch-all at position 8.
    for (int i = int(table.size()) - 1; i >= 0; --i)
        index[size_t(table[size_t(i)].code)] = i;
    return index;
}

// Item indexes are written as four hexadecimal digits, so FFFF is the last index an item may
// carry.
constexpr qint64 kMaxIndex = 0xFFFF;
// From F000 on, an item text begins with "F", which BlankOrF and LeadingF treat as the end of the
// items.
constexpr qint64 kFirstLeadingF = 0xF000;

// prefix + the index as four upper-case hexadecimal digits + value. Written by hand: this
// runs for every item of every split message.
QString itemText(QStringView prefix, qint64 index, QStringView value)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(prefix.size() + 4 + value.size());
    text.append(prefix);
    // Only the low 16 bits of index are written, and every caller keeps index at or below
    // kMaxIndex.
    const QChar hex[4] = {QLatin1Char(digits[(index >> 12) & 15]), QLatin1Char(digits[(index >> 8) & 15]),
                          QLatin1Char(digits[(index >> 4) & 15]), QLatin1Char(digits[index & 15])};
    text.append(hex, 4);
    text.append(value);
    return text;
}

std::optional<qint64> startIndex(QStringView field)
{
    // The field must be exactly four characters, so a shorter payload gives nullopt rather than a
    // shorter number.
    if (field.size() != 4)
        return std::nullopt;
    return Num::hex(field);
}

} // namespace

const std::vector<CodeRoute> &CodeTable()
{
    static const std::vector<CodeRoute> table = buildTable();
    return table;
}

const CodeRoute *FindRoute(int code, int subCode)
{
    // Codes outside 0-255 are refused before the index array is read.
    static const std::array<int, 256> index = buildIndex(CodeTable());
    if (code < 0 || code > 255)
        return nullptr;
    const std::vector<CodeRoute> &table = CodeTable();
    // The scan ends at the first entry of another code. For 0x22 with sub-code 51, the first entry
    // matches, and any other sub-code moves on to the -1 entry after it.
    for (int i = index[size_t(code)]; i >= 0 && i < int(table.size()) && table[size_t(i)].code == code; ++i) {
        const CodeRoute &r = table[size_t(i)];
        if (r.subCode < 0 || r.subCode == subCode)
            return &r;
    }
    return nullptr;
}

int ItemWidth(const ItemRule &rule, int subCode)
{
    // The first span that contains the sub-code decides the width. For kTrunkItems, sub-code 13
    // gives width 16, while sub-code 30 is in no span and gets otherWidth, -1, so that message is
    // not split.
    for (const WidthSpan &span : rule.widths) {
        if (subCode >= span.first && subCode <= span.last)
            return span.width;
    }
    return rule.otherWidth;
}

bool ForEachItem(const ItemRule &rule, int subCode, QStringView payload,
                 const std::function<void(int, const QString &)> &onItem)
{
    const int width = ItemWidth(rule, subCode);
    if (width < 0)
        return false;
    // The shift changes only the sub-code the handler receives, not which width is chosen.
    // Night-service sub-code 0 finds width 4 and reaches the handler as 1.
    const int sub = subCode + rule.subCodeShift;

    switch (rule.layout) {
    case ItemLayout::Numbered:
        // Numbered items ignore the stop rule and are indexed from 0. When the payload is shorter
        // than count times width, mid clips, and the later items get a short or empty value.
        for (int i = 0; i < rule.count; ++i)
            onItem(sub, itemText({}, i, payload.mid(qsizetype(i) * width, width)));
        return true;

    case ItemLayout::Group: {
        const auto start = startIndex(payload.mid(0, 4));
        if (!start || rule.count <= 0)
            return false;
        const QStringView value = payload.mid(4, 2);
        // The group begins at the start index rounded down to a multiple of count. With count 8
        // and start 000B, first is 8, and indexes 8 to 15 all receive the two characters at
        // positions 5-6.
        const qint64 first = *start - *start % rule.count;
        // The kMaxIndex test keeps the last group from running past FFFF.
        for (qint64 index = first; index < first + rule.count && index <= kMaxIndex; ++index)
            onItem(sub, itemText({}, index, value));
        return true;
    }

    case ItemLayout::Slot: {
        if (width <= 0)
            return false;
        if (rule.stop == ItemStop::PayloadF && payload.startsWith(QLatin1Char('F')))
            return true; // no item at all, as the exchange means it
        const auto start = startIndex(payload.mid(2, 4));
        if (!start)
            return false;
        const QStringView slot = payload.mid(0, 2);
        // The count divides the whole payload, including the slot and index characters, by the
        // width. With width 2, a 10-character payload gives 5 items: 2 carry the values after the
        // six leading characters, and the last 3 are empty.
        const qsizetype count = payload.size() / width;
        for (qsizetype k = 0; k < count && *start + k <= kMaxIndex; ++k)
            onItem(sub, itemText(slot, *start + k, payload.mid(6 + k * width, width)));
        return true;
    }

    case ItemLayout::Consecutive: {
        if (rule.stop == ItemStop::PayloadF && payload.startsWith(QLatin1Char('F')))
            return true; // no item at all, as the exchange means it
        const auto start = startIndex(payload.mid(0, 4));
        if (!start)
            return false;
        qsizetype count = rule.count;
        // The four index characters count towards the length here as well. An 8-character payload
        // with width 2 allows 4 items, although only two values lie in the payload.
        if (rule.countKind == ItemCount::PayloadOverWidth)
            count = width > 0 ? payload.size() / width : 0;
        for (qsizetype k = 0; k < count; ++k) {
            const qint64 index = *start + k;
            // An index past FFFF ends the items, as it does in Group and Slot.
            if (index > kMaxIndex)
                break;
            const QStringView value = payload.mid(4 + k * width, width);
            // Whether the item text begins with "F" depends only on the index, since the index's
            // top digit is the text's first character.
            const bool leadingF = index >= kFirstLeadingF;
            if (rule.stop == ItemStop::BlankOrF && (leadingF || IsBlankText(value)))
                break;
            if (rule.stop == ItemStop::LeadingF && leadingF)
                break;
            onItem(sub, itemText({}, index, value));
        }
        return true;
    }
    }
    // This point is reached only for a layout value outside the four handled cases.
    return false;
}

QList<MessageItem> SplitItems(const ItemRule &rule, int subCode, QStringView payload)
{
    QList<MessageItem> items;
    // Each handler call appends one item, so the list keeps the order of the calls. A payload that
    // cannot be cut fails before any item is produced, so it yields an empty list.
    ForEachItem(rule, subCode, payload, [&items](int sub, const QString &text) { items.append({sub, text}); });
    return items;
}
