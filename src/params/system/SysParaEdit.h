#pragma once

#include "params/EditOutcome.h"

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

struct Request
{
    enum class Kind { None, Immediate, Input };
    Kind kind = Kind::None;
    QString prompt;  // "请输入" + the row's name + the range text
    QString note;    // shown under the input
    QString initial; // the value the input starts with
};

// name is the row's name (column 1), value its current value (column 2).
Request requestFor(int gridRow, const QString &name, const QString &value);

// input is what the operator typed (ignored for rows that act at once); it is trimmed
// here. extensions turns the flexible numbers typed for the extension rows into
// physical numbers.
EditOutcome outcomeFor(int gridRow, const QString &name, const QString &value, const QString &input,
                       const ExtensionDirectory *extensions);

} // namespace SysParaEdit
