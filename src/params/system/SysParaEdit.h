#pragma once

#include "params/ParamEdit.h"

#include <QString>

class ExtensionDirectory;

// The operator's edit of one system parameter, chosen by its grid row (1-50).
//
// An edit is two pure steps: requestFor() says whether the row asks for a value (and
// with which prompt, note and default) or acts at once (the toggles and the service-mode
// cycle) or does nothing; outcomeFor() turns the answer into the command "12*nn*value" or
// into the message that refuses it. The grid is never changed by the edit itself: the
// copies change when the exchange reports the new value.
namespace SysParaEdit {

// Rows ask for a value (Input), act at once (Immediate) or do nothing (None).
using Request = EditRequest;

// name is the row's name (column 1), value its current value (column 2).
Request requestFor(int gridRow, const QString &name, const QString &value);

// input is what the operator typed (ignored for rows that act at once); it is trimmed
// here. extensions turns the flexible numbers typed for the extension rows into
// physical numbers.
EditOutcome outcomeFor(int gridRow, const QString &name, const QString &value, const QString &input,
                       const ExtensionDirectory *extensions);

} // namespace SysParaEdit
