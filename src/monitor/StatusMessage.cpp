/*
 * Decodes the fixed-width text of a status message into a StatusEvent. It reads each field at its
 * column offset and turns each party slice into an index, or into -1.
 */
#include "monitor/StatusMessage.h"

#include "core/TextHelpers.h"

#include <QStringView>

namespace StatusMessage {

namespace {

int party(QStringView digits)
{
    const auto value = Num::hex(digits);
    return (value && digits.size() == 4) ? int(*value) : -1;
}

} // namespace

std::optional<StatusEvent> parse(int subCode, const QString &text)
{
    if (subCode != SubCode || text.size() != TextLength)
        return std::nullopt;
    const QStringView view(text);
    const auto event = Num::hex(view.mid(0, 2));
    if (!event)
        return std::nullopt;
    StatusEvent e;
    e.event = int(*event);
    e.first = party(view.mid(2, 4));
    e.second = party(view.mid(6, 4));
    // Characters 15-28 of the text.
    e.number = CutAtF(text.mid(14, 14)).trimmed();
    return e;
}

} // namespace StatusMessage
