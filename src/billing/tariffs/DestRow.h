#pragma once

#include <QString>

// One row of Dest: the destination name and call class of the numbers that begin with
// csPre. Dest exists on the PC only; the call-record intake reads it for every record.
struct DestRow
{
    int csId = -1; // the row's key; -1 for a row not stored yet
    QString csPre;
    QString csDest = QStringLiteral(" ");
    int csType = 5;
    QString typeName; // CSMINC of the Type row of csType (looked up)

    int key() const { return csId; }

    bool operator==(const DestRow &) const = default;
};

// One row of Type: a call class and its name.
struct CallType
{
    int code = 0;
    QString name;
};

// The columns of the grid GridDest.
namespace DestColumns {
enum Column {
    Pre,      // csPre "字头"
    Dest,     // csDest "地名"
    Type,     // csType "类型" (hidden)
    TypeName, // csTypeMinc "字头类型"
    Count
};
QString caption(int column);
} // namespace DestColumns
