#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vivasim {

// A protocol fault the exchange makes on request, picked by name, for any family:
//
//   no-echo:CC:FF             a read with code CC (two hexadecimal digits, "20") and field FF
//                             (two decimal digits, or "*" for any) is answered, but its echo
//                             (the read sent back after "CC") never comes
//   no-answer:CC:FF           a command with code CC and field FF (a write, "22") is carried
//                             out, but not answered
//   refuse:CC:FF              a write with code CC and field FF is not carried out; it is
//                             answered as usual, with the value the exchange keeps
//   missing-items:CC:FF:A-B   the answer to a read with code CC and field FF leaves out the
//                             items of indexes A to B (decimal; "A" alone for one index)
//
// The field is characters 3-4 of the command, as every family composes them.
struct ProtocolFault
{
    enum class Kind { NoEcho, NoAnswer, MissingItems, Refuse };
    Kind kind = Kind::NoEcho;
    int code = 0;
    int field = -1; // -1: any
    int first = 0;  // MissingItems
    int last = -1;

    static ProtocolFault noEcho(int code, int field = -1);
    static ProtocolFault noAnswer(int code, int field = -1);
    static ProtocolFault missingItems(int code, int field, int first, int last);
    static ProtocolFault refuse(int code, int field = -1);

    // Reads one fault as written above; nullopt with error set for anything else.
    static std::optional<ProtocolFault> parse(const QString &text, QString *error);
    QString text() const;

    // Whether the fault applies to a command (after "CC", without "*").
    bool matches(const QString &command) const;
    bool operator==(const ProtocolFault &other) const = default;
};

// The faults the exchange is told to make; empty, it makes none.
class ProtocolFaults
{
public:
    void add(const ProtocolFault &fault)
    {
        if (!m_faults.contains(fault))
            m_faults.append(fault);
    }
    // Lifts the fault; false when it was not made.
    bool remove(const ProtocolFault &fault) { return m_faults.removeAll(fault) > 0; }
    void clear() { m_faults.clear(); }
    const QList<ProtocolFault> &list() const { return m_faults; }
    bool isEmpty() const { return m_faults.isEmpty(); }

    // The read's echo is left out.
    bool dropsEcho(const QString &command) const;
    // Every line of the command's answer is left out.
    bool dropsAnswer(const QString &command) const;
    // The item of this index is left out of the answer to a read with this code and field.
    bool dropsItem(int code, int field, int index) const;
    // The write is not carried out (its answer carries the value kept).
    bool refuses(const QString &command) const;

    // A line of the fault control ("fault add SPEC", "fault remove SPEC", "fault clear",
    // "fault list"): what it did, as one line for the log; error set for a bad line.
    QString control(const QString &line, QString *error);

private:
    QList<ProtocolFault> m_faults;
};

} // namespace vivasim
