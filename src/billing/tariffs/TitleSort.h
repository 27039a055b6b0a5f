#pragma once

#include <QtCore/qnamespace.h>

// Clicking a column title of the tariff or the destination grid sorts by that column,
// ascending and descending in turn. The two grids share one toggle: a click on either
// turns it over.
namespace TitleSort {
// The order of this click (the first click of a run sorts ascending).
Qt::SortOrder next();
// Back to "the next click sorts ascending".
void reset();
} // namespace TitleSort
