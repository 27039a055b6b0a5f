#pragma once

#include <QString>

#include <optional>

// A status message of the exchange (code "91", sub-code "10"): what one extension or
// trunk is doing now. The text after the sub-code is exactly 32 characters:
//   1-2   event, hexadecimal
//   3-6   first party: extension or trunk index, hexadecimal
//   7-10  second party: extension (or trunk) index, hexadecimal
//   11-14 unused
//   15-28 a telephone number, cut at the first "F"
//   29-32 unused
// A party that is not four hexadecimal digits is "none" (-1).
struct StatusEvent
{
    int event = -1;
    int first = -1;
    int second = -1;
    QString number;
    bool operator==(const StatusEvent &other) const = default;
};

namespace StatusMessage {

inline constexpr int SubCode = 10;
inline constexpr int TextLength = 32;

// The event of a "91" message, nullopt when the sub-code is not 10, the text is not
// exactly 32 characters long or the event is not two hexadecimal digits.
std::optional<StatusEvent> parse(int subCode, const QString &text);

} // namespace StatusMessage
