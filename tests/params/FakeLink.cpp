/*
 * Splits raw received lines into a code, a sub-code and a payload, then cuts the payload into the
 * pieces that registered handlers receive. Every piece goes through deliver, which quietly drops
 * codes that have no handler. Message 21 and field 51 of message 22 are cut here. Other codes
 * follow the program's code table or pass whole.
 */
#include "FakeLink.h"

#include "core/TextHelpers.h"
#include "link/CodeTable.h"

namespace {

// Width of one value of message 21 by field number; 0 for a field that carries nothing.
int width21(int field)
{
    // Example: field 18 carries six-character values, so a payload of a four-digit start plus 12
    // characters gives two items.
    if (field == 0 || field == 45 || field == 46)
        return 8;
    if (field == 18)
        return 6;
    if (field == 17 || (field >= 22 && field <= 25))
        return 4;
    if ((field >= 1 && field <= 16) || (field >= 19 && field <= 21) || (field >= 26 && field <= 44)
        || (field >= 47 && field <= 51))
        return 2;
    return 0;
}

} // namespace

void FakeLink::deliver(int code, int subCode, const QString &text)
{
    const auto it = m_handlers.constFind(code);
    if (it != m_handlers.constEnd())
        it.value()(subCode, text);
}

void FakeLink::receive(const QString &line)
{
    const QString message = line.mid(line.indexOf(QStringLiteral("CC")));
    const auto code = Num::hex(QStringView(message).mid(2, 2));
    if (message.size() < 6 || !code)
        return;
    const QString subText = message.mid(4, 2);
    // The sub-code is read as decimal. "FF" stands for 255, and an unparsable sub-code becomes 0.
    const int sub = subText == QLatin1String("FF") ? 255 : int(Num::dec(subText).value_or(0));
    const QString payload = message.mid(6);

    if (*code == 0x21 && sub == 14) {
        const auto start = Num::hex(QStringView(payload).mid(2, 4));
        if (!start || payload.startsWith(QLatin1Char('F')))
            return;
        const int count = int(payload.size() / 2);
        for (int k = 0; k < count; ++k)
            deliver(0x21, sub, payload.mid(0, 2) + Num::hex4(*start + k) + payload.mid(6 + 2 * k, 2));
        return;
    }
    if (*code == 0x21) {
        const int w = width21(sub);
        const auto start = Num::hex(QStringView(payload).mid(0, 4));
        if (w == 0 || !start)
            return;
        const int count = int(payload.size() / w);
        for (int k = 0; k < count; ++k) {
            const QString value = payload.mid(4 + k * w, w);
            const QString item = Num::hex4(*start + k) + value;
            // Cutting stops at the first blank value or at an item whose address begins with F, so
            // padding at the end is never delivered.
            if (value.trimmed().isEmpty() || item.startsWith(QLatin1Char('F')))
                return;
            deliver(0x21, sub, item);
        }
        return;
    }
    if (*code == 0x22 && sub == 51) {
        const auto start = Num::hex(QStringView(payload).mid(0, 4));
        if (!start)
            return;
        // Rounds the start down to a multiple of eight. Example: a start of 11 delivers the same
        // value to addresses 8 through 15.
        const qint64 first = *start - *start % 8;
        for (qint64 p = first; p < first + 8; ++p)
            deliver(0x22, sub, Num::hex4(p) + payload.mid(4, 2));
        return;
    }
    // Other split messages are cut by the program's own code table.
    if (const CodeRoute *route = FindRoute(int(*code), sub); route && route->route == Route::Items && route->items) {
        ForEachItem(*route->items, sub, payload, [&](int itemSub, const QString &item) { deliver(int(*code), itemSub, item); });
        return;
    }
    // Codes without special handling reach their handler with the payload uncut.
    deliver(int(*code), sub, payload);
}
