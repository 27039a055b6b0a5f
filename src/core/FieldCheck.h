#pragma once

#include <QString>
#include <QStringView>

#include <limits>
#include <optional>
#include <utility>

// Checks of values that come from outside (the exchange, a file): character sets, widths
// and ranges. Every family's decoder holds its fields to these, so that one kind of field
// follows one rule everywhere and a value is judged before anything is stored.
//
// The link is ASCII: every check here refuses blanks, control characters and anything
// beyond ASCII, whatever else it allows.
namespace FieldCheck {

// At least one character, each an ASCII decimal digit.
bool isDigits(QStringView text);
// At least one character, each an ASCII hexadecimal digit (either case).
bool isHexDigits(QStringView text);

// Exactly `width` hexadecimal digits (width 1-8) read as a number within low-high;
// nullopt for anything else: another length, any other character, a number outside.
std::optional<qint64> hex(QStringView field, int width, qint64 low = 0,
                          qint64 high = std::numeric_limits<qint64>::max());

// A number as the exchange pads it to its field: decimal digits followed by "F" to the
// end ("801FFFFF" is 801, "FFFF" is empty). The digits; nullopt when any other character
// appears, a digit follows an "F" included.
std::optional<QString> paddedDigits(QStringView field);

// True when text has at most maxLength characters (what a table column keeps).
inline bool fits(QStringView text, int maxLength)
{
    return text.size() <= maxLength;
}

} // namespace FieldCheck

// What reading one value from outside gave: the value, nothing to do (a value the
// family's rules leave alone, such as a deposit for an extension in a call), or a value
// that failed its check. Reads like std::optional: true only with a value.
template<typename T>
class Checked
{
public:
    enum class Kind { Value, Ignored, Rejected };

    Checked(T value) : m_value(std::move(value)), m_kind(Kind::Value) {}
    // A value that failed its check; lets a decoder say "return std::nullopt;".
    Checked(std::nullopt_t) : m_kind(Kind::Rejected) {}
    static Checked ignored() { return Checked(Kind::Ignored); }
    static Checked rejected() { return Checked(Kind::Rejected); }

    Kind kind() const { return m_kind; }
    bool has_value() const { return m_kind == Kind::Value; }
    explicit operator bool() const { return has_value(); }
    bool isIgnored() const { return m_kind == Kind::Ignored; }
    bool isRejected() const { return m_kind == Kind::Rejected; }

    const T &operator*() const { return *m_value; }
    T &operator*() { return *m_value; }
    const T *operator->() const { return &*m_value; }
    T *operator->() { return &*m_value; }

private:
    explicit Checked(Kind kind) : m_kind(kind) {}

    std::optional<T> m_value;
    Kind m_kind;
};
