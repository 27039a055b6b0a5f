#include "core/AppInfo.h"

// KELVAN_VERSION is given to this file alone by the build, from the project's VERSION.
QString AppInfo::version()
{
    return QStringLiteral(KELVAN_VERSION);
}
