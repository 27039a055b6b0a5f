#pragma once

#include <QString>

namespace AppInfo {

// The program's title: the caption of most message boxes and of the outer window.
inline QString title() { return QStringLiteral("Kelvan"); }

} // namespace AppInfo
