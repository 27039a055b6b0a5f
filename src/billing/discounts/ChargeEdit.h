#pragma once

#include "billing/discounts/ChargeLayout.h"
#include "params/EditOutcome.h"

#include <QString>

// The operator's edit of one cell of the periods or grades grid, as two pure steps like
// the other parameter families: requestFor() says whether the cell acts at once (the
// period's type, the immediate cut) or asks for a value (prompt, note, prefilled text);
// outcomeFor() turns the answer into the write commands or into the message that refuses
// it. The grid changes only when the exchange answers.
//
// An entry that is not a non-negative whole number sends nothing and shows nothing. With
// `everyRow` the same value goes to every row, index 0 first.
namespace ChargeEdit {

struct Request
{
    enum class Kind { None, Immediate, Input };
    Kind kind = Kind::None;
    QString prompt;  // "请输入" + the column's title
    QString note;    // the hint under the entry
    QString initial; // the cell's value without "%" or ".00"; a time as "hhmm"
};

// held: the value the row holds for the column (as stored).
Request requestFor(const ChargeLayout::Layout &layout, int column, const QString &held);

EditOutcome outcomeFor(const ChargeLayout::Layout &layout, int column, int index, const QString &held,
                       const QString &input, bool everyRow);

} // namespace ChargeEdit
