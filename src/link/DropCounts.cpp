/*
 * Formats the seven LinkDropCounts fields into one text, in the same order for both the log form
 * and the monitor's status form.
 */
#include "link/DropCounts.h"

QString DropCountsText(const LinkDropCounts &c)
{
    return QStringLiteral("bytes without a line %1, lines without CC %2, codes without a route %3, "
                          "messages whose items do not parse %4, messages before the handshake %5, "
                          "handler failures %6, values failing their check %7")
        .arg(c.bytesWithoutLine)
        .arg(c.linesWithoutMark)
        .arg(c.codesWithoutRoute)
        .arg(c.itemsNotParsed)
        .arg(c.beforeHandshake)
        .arg(c.handlerFailures)
        .arg(c.valuesRejected);
}

QString DropCountsShownText(const LinkDropCounts &c)
{
    // Uses the same fields in the same %1 to %7 order as DropCountsText; only the wording differs.
    return QStringLiteral("丢弃：无行尾字节 %1，无CC行 %2，无路由 %3，项不可读 %4，握手前 %5，处理异常 %6，值不合格 %7")
        .arg(c.bytesWithoutLine)
        .arg(c.linesWithoutMark)
        .arg(c.codesWithoutRoute)
        .arg(c.itemsNotParsed)
        .arg(c.beforeHandshake)
        .arg(c.handlerFailures)
        .arg(c.valuesRejected);
}
