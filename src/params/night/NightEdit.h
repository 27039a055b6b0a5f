#pragma once

#include "params/EditOutcome.h"

#include <QString>

// The operator's edit of one night-service time, as two pure steps: the input the grid
// cell asks for, and what the typed text comes to. Only the begin and end columns are
// edited; the copies change when the exchange answers with "17".
namespace NightEdit {

struct Request
{
    QString prompt;  // "请输入" + the column's title
    QString note;    // how to type a time, and how to clear
    QString initial; // the cell's "hh:mm" as "hhmm"
};

// column is NightModel::BeginColumn or EndColumn; shown is the cell's text.
Request requestFor(int column, const QString &shown);

// What the input for period 0-11 in the column comes to: empty clears both times of the
// period ("17*01*pppp*FFFF" then "17*02*pppp*FFFF"); a text that is not a whole number
// does nothing; four digits that are no time of day refuse with
// "时间格式输入错误，请重新输入！"; otherwise "17*01" (begin) or "17*02" (end) +
// "*pppp*" + hour and minute in hexadecimal.
EditOutcome outcomeFor(int period, int column, const QString &input);

} // namespace NightEdit
