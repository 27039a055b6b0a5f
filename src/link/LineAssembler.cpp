/*
 * Splits incoming bytes at CR and LF into queued lines. feed copies each run of other bytes into
 * the pending line as Latin-1 and calls endOfLine at each line end. bound keeps the pending line
 * at its latest maxPendingLength() characters, and takeLine hands queued lines out oldest first.
 */
#include "link/LineAssembler.h"

#include "link/Frame.h"

int LineAssembler::feed(QByteArrayView bytes, const std::function<void(const QString &)> &onLine)
{
    int count = 0;
    qsizetype runStart = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        // Characters before the line end join the pending line in one piece.
        if (i > runStart)
            m_pending.append(QLatin1StringView(bytes.data() + runStart, i - runStart));
        runStart = i + 1;
        endOfLine(onLine, count);
    }
    if (n > runStart)
        m_pending.append(QLatin1StringView(bytes.data() + runStart, n - runStart));
    bound();
    return count;
}

void LineAssembler::bound()
{
    if (m_pending.size() <= maxPendingLength())
        return;
    const qsizetype excess = m_pending.size() - maxPendingLength();
    m_droppedBytes += excess;
    m_pending.remove(0, excess);
}

void LineAssembler::endOfLine(const std::function<void(const QString &)> &onLine, int &count)
{
    // Bounded here as well, because feed appends a whole run at once; an overlong line is queued
    // as only its last 2048 characters.
    bound();
    if (IsBlankText(m_pending))
        return;
    const QString line = m_pending;
    m_pending = QString();
    m_lines.append(line);
    ++count;
    // The callback runs after the line is queued and counted, so lastLine() already returns it.
    if (onLine)
        onLine(line);
}

QString LineAssembler::takeLine()
{
    if (m_lines.isEmpty())
        return QString();
    return m_lines.takeFirst();
}
