#pragma once

#include "params/trunks/TrkFields.h"
#include "params/trunks/TrkRecord.h"

#include <QString>

class ExtensionDirectory;

// What a cell of GridTrkEx shows for a trunk: its text, whether the tick picture is drawn
// centred in an otherwise empty cell, and the font colour where the column has one
// ("#RRGGBB"; empty for the grid's normal colour).
namespace TrkPresentation {

inline constexpr char Fuchsia[] = "#FF00FF";
inline constexpr char Black[] = "#000000";

struct Cell
{
    QString text;
    bool tick = false;
    QString color;
};

// What the view needs besides the record: the extensions (their flexible numbers, and how
// many are equipped) and the outgoing office code of a trunk group for the board column.
struct Context
{
    const ExtensionDirectory *extensions = nullptr;
    int extensionCount = 120;
    QString boardText; // the office code of the trunk's group, empty when unknown
};

Cell cell(const TrkGrid::ColumnInfo &column, const TrkRecord &record, int trunk, const Context &context);

// A number by its name in the column's name table ("环路中继", "延时", ...); numbers
// outside the table are shown as numbers, an unknown type as nothing.
QString nameOf(Trk::Column field, int value);
// The flexible number of a physical extension; empty when it is negative or not below
// extensionCount.
QString extensionText(int physical, const ExtensionDirectory *extensions, int extensionCount);

} // namespace TrkPresentation
