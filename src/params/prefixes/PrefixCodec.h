#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The prefix numbers as they travel on the link: the eight classes, the commands that add,
// delete, clear and read them, and the decoding of the exchange's messages "52", "54" and
// "51" into changes. Pure functions; PrefixLists applies the changes.
//
// Classes 0-5 are lists (a number is added or deleted by its value); classes 6
// (abbreviated dialling) and 7 (call forwarding) hold a number at each fixed position.
// On the link a number is filled with "F" to 16 characters; a received number is the
// text before the first "F".
namespace PrefixCodec {

inline constexpr int ClassCount = 8;
inline constexpr int AbbreviatedClass = 6;
inline constexpr int ForwardingClass = 7;
inline constexpr int NumberWidth = 16;
// How many numbers one "51" message carries at most.
inline constexpr int EntriesPerList = 8;
// The sub-code and the payload mark that stand for "every class" / "the whole class".
inline constexpr int AllClasses = 255;

// Slots of a class: 8, 32, 16, 32, 32, 32, 32, 4; 0 outside 0-7.
int capacity(int cls);
bool isValidClass(int cls);
// Classes 6 and 7 hold their numbers at fixed positions.
bool isPositional(int cls);
// The class's name in the class tree ("本地网字头" ... "呼叫转移字头"); empty outside 0-7.
QString className(int cls);

// A number filled on the right with "F" to 16 characters.
QString filled(const QString &number);
// True for 1-16 decimal digits.
bool isNumberText(const QString &text);

// Commands, with "*" between the fields.
QString addCommand(int cls, const QString &number);                  // "52*cc*" + filled, classes 0-5
QString setPositionCommand(int cls, int position, const QString &number); // "52*cc" + pppp + "*" + filled
QString deleteCommand(int cls, const QString &number);               // "54*cc*" + filled, classes 0-5
QString deletePositionCommand(int cls, int position, const QString &number); // "54*cc*pppp*" + filled
QString clearClassCommand(int cls);                                   // "54*cc*FF"
QString clearAllCommand();                                            // "54*FF*FF"
QString readClassCommand(int cls);                                    // "51*cc*FF"
QString readAllCommand();                                             // "51*FF*FF"

// One change the exchange reports.
struct Change
{
    enum class Kind {
        Add,         // classes 0-5: the number joins the list unless it is held or the list is full
        Remove,      // classes 0-5: the number leaves the list
        SetPosition, // classes 6, 7: the position holds the number (empty: the position is emptied)
        ClearClass,  // every slot or position of the class is emptied
        ClearAll,    // every class is emptied
    };
    Kind kind = Kind::Add;
    int cls = 0;
    int position = -1; // SetPosition only
    QString number;
    bool operator==(const Change &other) const = default;
};

// Every number is digits padded with "F" to its 16 characters; a field with any other
// character (a blank, a letter, a control or non-ASCII character) fails its check, and
// each nullopt below is such a value.
//
// Message "52": classes 0-5 carry the number at 1-16 (an empty number is nothing);
// classes 6 and 7 the position at 1-4 and the number at 5-20 (an empty number empties the
// position); a position outside the class is nothing. A payload shorter than its fields
// and any other sub-code give nothing.
std::optional<Change> decodeAdd(int subCode, QStringView payload);

// Message "54": "FF" at 1-2 clears the class (sub-code "FF": every class); otherwise
// classes 0-5 remove the number at 1-16, classes 6 and 7 empty the position at 1-4 (a
// SetPosition with an empty number).
std::optional<Change> decodeDelete(int subCode, QStringView payload);

// Message "51", the answer to a read: at most eight 16-character entries, the first
// empty one ends the message. Classes 0-5 give one Add per entry. Class 6 carries its
// first position at 1-4 and gives SetPosition for consecutive positions from there.
// Class 7 is read by the length of its payload: 4 + 16k characters carry a first
// position as class 6 does, 16k characters bare numbers from position 0; any other length
// gives nothing. Positions beyond the class are left out; an entry cut short by the end
// of the payload ends the message. An entry that is not digits is left out and the others
// are taken; *rejected (when given) says whether any was, or the message could not be
// read at all.
QList<Change> decodeList(int subCode, QStringView payload, bool *rejected = nullptr);

} // namespace PrefixCodec
