#pragma once

#include <QString>
#include <QtCore/qnamespace.h>

// Marks that a parameter cell shows instead of its value while the exchange's answer is
// awaited. They are model state, read from the write ledger: the value that arrives
// replaces the mark.
namespace CellMarks {
// A read of the value was requested.
inline QString pending() { return QStringLiteral("待收"); }
// A batch run asked for the value.
inline QString batchRead() { return QStringLiteral("←"); }
// A batch run sent a value.
inline QString batchSent() { return QStringLiteral("→"); }

// The background of a cell ("#RRGGBB"), given by the models under this role: a mark whose
// answer did not come within the answer time (unconfirmed) has a colour of its own.
inline constexpr int BackColorRole = Qt::UserRole + 40;
inline QString unconfirmedColor() { return QStringLiteral("#FFC870"); }
// The tooltip of an unconfirmed cell (Qt::ToolTipRole).
inline QString unconfirmedTip() { return QStringLiteral("交换机未应答"); }
} // namespace CellMarks
