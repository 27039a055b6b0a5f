#pragma once

#include "params/EditOutcome.h"
#include "params/ParamEdit.h"
#include "params/trunks/TrkRecord.h"

#include <QString>

class ExtensionDirectory;

// The operator's edit of one trunk setting, chosen by the GridTrkEx column's key.
//
// Two pure steps, as for the other families: requestFor() says whether the column sends at
// once (toggles and cycles), asks for a value (prompt, note, default) or does nothing;
// outcomeFor() turns the answer into the "42" command or the message that refuses it.
// The record and the grid change only when the exchange answers.
//
// The group-call column asks here for the flexible numbers of the extensions, joined by
// ","; the group-call dialog, where there is one, takes its place (TrunkFamily).
namespace TrkEdit {

using Request = EditRequest; // None, Immediate or Input (the trunks ask no question)

// The extensions that Inside1, Inside2 and the group call may name, and how many there are.
struct Extensions
{
    const ExtensionDirectory *directory = nullptr;
    int count = 120;
};

Request requestFor(const QString &key, const TrkRecord &record, const Extensions &extensions);

// input is what the operator typed (Input columns only).
EditOutcome outcomeFor(const QString &key, int trunk, const TrkRecord &record, const QString &input,
                       const Extensions &extensions);

// The message of a refused dialog input, named by the column caption.
QString captionError(const QString &caption);

} // namespace TrkEdit
