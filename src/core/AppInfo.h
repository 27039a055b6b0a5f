#pragma once

#include <QString>

namespace AppInfo {

// The program's title: the caption of most message boxes and of the outer window.
inline QString title() { return QStringLiteral("Kelvan"); }

// The program's version ("0.1.0"): the project's one version number, also that of the
// Debian package; the status bar and the about box show it as "V" + version.
QString version();

} // namespace AppInfo
