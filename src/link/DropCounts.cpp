#include "link/DropCounts.h"

QString DropCountsText(const LinkDropCounts &c)
{
    return QStringLiteral("bytes without a line %1, lines without CC %2, codes without a route %3, "
                          "messages whose items do not parse %4, messages before the handshake %5, "
                          "handler failures %6")
        .arg(c.bytesWithoutLine)
        .arg(c.linesWithoutMark)
        .arg(c.codesWithoutRoute)
        .arg(c.itemsNotParsed)
        .arg(c.beforeHandshake)
        .arg(c.handlerFailures);
}
