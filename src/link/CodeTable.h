#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

// The table of the message codes the exchange sends: for each code, how the message
// reaches its handler and, for messages carrying values for several consecutive indexes,
// how they are cut into items. Codes that are not in the table are dropped.

// How a message reaches its handler.
enum class Route {
    LinkReport,   // "06": the exchange's report of its call-record output; accepted, nothing more
    Handshake,    // "09": the handshake answer, handled by the link
    BatchEcho,    // "20", "30", "40", "46": echo of a batch read command, handled by the link
    CallRecord,   // "65": stored, then acknowledged, by the link
    Whole,        // handler(sub-code, payload)
    FromSubCode,  // "56": handler(0, the text from position 5: sub-code characters + payload)
    MessageCode,  // "72", "74": handler(message code, payload)
    Items,        // handler(sub-code, item) once per item, see ItemRule
};

// The width of one value for a range of sub-codes.
struct WidthSpan
{
    int first;
    int last;
    int width;
};

// Where the items and their values lie in the payload (positions counted from 1).
enum class ItemLayout {
    Consecutive, // start index at 1-4; value k at 5 + k * width; item k has index start + k
    Numbered,    // item i has index i and its value at 1 + i * width (night-service times)
    Slot,        // slot at 1-2, start index at 3-6, value k at 7 + k * width; item text is
                 // slot + index + value; once the values run out the items carry an empty value
    Group,       // one value at 5-6 for the group of `count` indexes from start rounded down
                 // to a multiple of `count`
};

// How many items a message carries.
enum class ItemCount {
    PayloadOverWidth, // payload length / width (whole part), the index characters included
    Fixed,            // `count` items
};

// What ends the items early (checked before each item).
enum class ItemStop {
    Never,
    BlankOrF,      // the value is blank, or the item text begins with F (index F000 or more)
    LeadingF,      // the item text begins with F
    PayloadF,      // the payload's first character is F (no item at all)
};

struct ItemRule
{
    ItemLayout layout = ItemLayout::Consecutive;
    ItemCount countKind = ItemCount::Fixed;
    int count = 0;
    ItemStop stop = ItemStop::Never;
    std::vector<WidthSpan> widths;
    int otherWidth = -1;   // width for sub-codes not in `widths`; -1: the message is dropped
    int subCodeShift = 0;  // added to the sub-code the handler receives
};

struct CodeRoute
{
    int code = 0;
    int subCode = -1;              // -1: any sub-code; an entry for one sub-code comes first
    Route route = Route::Whole;
    const ItemRule *items = nullptr; // Route::Items only
};

// The complete table of received codes.
const std::vector<CodeRoute> &CodeTable();

// The route of a message, nullptr for a code that is not in the table.
const CodeRoute *FindRoute(int code, int subCode);

// One call of a handler of a split message.
struct MessageItem
{
    int subCode = 0;
    QString text;  // the index as four hexadecimal digits, then the value (see ItemLayout::Slot)
    bool operator==(const MessageItem &other) const = default;
};

// The width of one value for the sub-code, -1 when the rule does nothing for it.
int ItemWidth(const ItemRule &rule, int subCode);

// Cuts a payload into items and calls onItem(subCode, text) for each, in order. Nothing
// when the rule does nothing for the sub-code, when the start index is not four
// hexadecimal digits, or when the first item already stops. Indexes never go beyond FFFF:
// the items stop there. Returns false when the payload could not be cut (no width for the
// sub-code, a start index that is not hexadecimal); a message whose items simply stop
// early returns true.
bool ForEachItem(const ItemRule &rule, int subCode, QStringView payload,
                 const std::function<void(int, const QString &)> &onItem);

// The same, as a list.
QList<MessageItem> SplitItems(const ItemRule &rule, int subCode, QStringView payload);
