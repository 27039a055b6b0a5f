#pragma once

#include "params/ParamEdit.h"
#include "params/extensions/ExtRecord.h"

#include <QString>

class ExtensionDirectory;

// The operator's edit of one extension setting, chosen by the grid column's key.
//
// As for the system parameters, an edit is two pure steps: requestFor() says whether the
// column acts at once (the switches), asks a question first, asks for a value (with prompt,
// note and default) or does nothing; outcomeFor() turns the answer into the "22" commands
// or into the message that refuses it. The record and the grid change only when the
// exchange answers.
//
// The columns that need dialogs of their own (call limits, the attribute, the targets,
// the deposit) take a plain value here: the attribute as its number, a target as the
// flexible number of an extension, the balance as an amount to set.
namespace ExtEdit {

using Request = EditRequest;

// flexibleLength is the largest number of digits of a flexible number (the hint of Code).
Request requestFor(const QString &key, const ExtRecord &record, int flexibleLength);

// input is what the operator typed (Input columns only). flexibleLength is the largest
// number of digits of a flexible number.
EditOutcome outcomeFor(const QString &key, int physical, const ExtRecord &record, const QString &input,
                       const ExtensionDirectory &directory, int flexibleLength);

} // namespace ExtEdit
