#pragma once

#include "params/trunks/TrkEdit.h"
#include "params/trunks/TrkRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What the trunk batch window asks for, turned into commands: the 24 fields of the window
// with their selectors, and the composition of one confirmed batch as a pure function.
//
// Mode 0 reads each ticked field over the range with one twelve-character command
// ("40" + sub-code + first + last) and marks its column "←"; modes 1 and 2 send each
// ticked field to each trunk of the range ("42*ss*tttt*value", the value from the trunk
// array or from the selector) and mark the cell "→". Fields are taken one after the
// other, each over the whole range.
namespace TrkBatch {

inline constexpr int FieldCount = 24;
inline constexpr int ReadingState = 5;
inline constexpr int WritingState = 6;

enum Mode { Read = 0, PcData = 1, SetData = 2 };

struct Field
{
    const char16_t *caption; // the check box
    int subCode;             // -1 for the spare field
    const char *key;         // the GridTrkEx column marked; nullptr for the spare field
    bool editable;           // the selector takes typed text
};
const Field &field(int index);
// The selector's choices, the first one selected when the window is shown.
QStringList choices(int index);

// One ticked field with its selector: the index of the chosen item (-1 when the text was
// typed) and the selector's text.
struct Tick
{
    int field = 0;
    int choice = 0;
    QString text;
};

struct Selection
{
    int mode = Read;
    int first = 0; // trunk numbers 0-14
    int last = 0;
    QList<Tick> ticks;
};

struct CellMark
{
    QString key;
    int first = 0;
    int last = 0;
    QString mark;
};

struct Plan
{
    QStringList commands; // reads without "*", writes with "*"
    QList<CellMark> marks;
    int state = 0;        // the session state to start (0: nothing to start)
    // A refusal: nothing is queued and no session starts.
    QString message;
    QString caption;
    bool focusLast = false; // the refusal is about the range: focus goes to "到"
    bool refused() const { return !message.isEmpty(); }
};

using RecordOf = std::function<const TrkRecord &(int trunk)>;

// Composes one confirmed batch. records gives the trunk array (mode 1); extensions turns
// the flexible numbers of the day and night operators into physical numbers (mode 2).
Plan compose(const Selection &selection, const RecordOf &records, const TrkEdit::Extensions &extensions);

// The value mode 1 sends for a field from a trunk's record; empty when none can be
// composed (a type that was never reported).
QString pcValue(int field, const TrkRecord &record);

} // namespace TrkBatch
