#pragma once

#include "params/EditOutcome.h"

#include <QString>

#include <functional>

class CommandSink;

// What an edit of one parameter cell asks the operator before its rule can decide: nothing
// (the cell cannot be edited), nothing yet (a switch turns over at once), a Yes/No
// question, or a value (prompt, the hint under the edit, the value it starts with).
struct EditRequest
{
    enum class Kind { None, Immediate, Question, Input };
    Kind kind = Kind::None;
    QString prompt;   // Input: "请输入" + the field's name
    QString note;     // Input: the hint under the edit
    QString initial;  // Input: the value the edit starts with
    QString question; // Question: asked with Yes/No before the rule runs
    QString caption;  // Input: the dialog's caption (usually none)
};

// The step every family's cell edit shares, so that a family supplies only its two pure
// functions (the request of a cell, and the rule that turns the answer into an
// EditOutcome):
//   1. ask what the request asks (Yes/No under the program's title, or the input dialog);
//      None, No and Cancel end the edit with nothing sent;
//   2. outcomeFor(input) (input is empty for Immediate and Question);
//   3. show the outcome's refusal (its caption, or the program's title), then send its
//      commands in order through sink (nullptr sends nothing).
// Returns the outcome (nothing() when the operator cancelled).
EditOutcome runEdit(const EditRequest &request, const std::function<EditOutcome(const QString &input)> &outcomeFor,
                    CommandSink *sink);
// Step 3 alone, for an outcome that a dialog of the family's own produced: shows the
// refusal, sends the commands in order. Returns the outcome.
EditOutcome applyOutcome(const EditOutcome &outcome, CommandSink *sink);
