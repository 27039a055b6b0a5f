#pragma once

#include <QString>

// Marks that a parameter cell shows instead of its value while the exchange's answer is
// awaited. They are model state: the value that arrives replaces the mark.
namespace CellMarks {
// A read of the value was requested.
inline QString pending() { return QStringLiteral("待收"); }
// A batch run asked for the value.
inline QString batchRead() { return QStringLiteral("←"); }
// A batch run sent a value.
inline QString batchSent() { return QStringLiteral("→"); }
} // namespace CellMarks
