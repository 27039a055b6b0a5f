#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

// Turns the characters received from the exchange into lines (ComPortMacTrigger).
//
// A line ends at CR or LF. At a line end a pending line that holds more than blanks is
// appended, untrimmed, to the received-line queue and the pending line starts again; a
// line end that finds the pending line blank does nothing, so its blanks stay and begin
// the next line. CR followed by LF therefore gives one line, not two. The received bytes
// are ASCII; each byte becomes one character (Latin-1), so no input can fail to convert.
//
// The pending line is bounded: input that never ends a line (noise on the serial line)
// keeps only its latest maxPendingLength() characters, far more than any message holds.
// droppedBytes() counts what never became part of a line: characters cut off a pending
// line that grew too long, and unfinished lines forgotten by dropPending(); and the lines
// dropAll() forgets before they were dispatched.
class LineAssembler
{
public:
    // Assembles the bytes; onLine (when set) is called with each line as it is queued.
    // Returns the number of lines queued.
    int feed(QByteArrayView bytes, const std::function<void(const QString &)> &onLine = {});

    bool hasLine() const { return !m_lines.isEmpty(); }
    // The oldest queued line; only while hasLine().
    const QString &peekLine() const { return m_lines.first(); }
    // The line that arrived last (only with hasLine()).
    const QString &lastLine() const { return m_lines.last(); }
    // Removes and returns the oldest queued line; an empty text when none is queued.
    QString takeLine();

    const QString &pendingLine() const { return m_pending; }
    // Forgets the unfinished line: its characters came over a connection that is gone, and
    // what arrives over the next one cannot continue it.
    void dropPending()
    {
        m_droppedBytes += m_pending.size();
        m_pending.clear();
    }
    qint64 droppedBytes() const { return m_droppedBytes; }
    // Forgets the unfinished line and every queued one (counted as dropped bytes).
    void dropAll()
    {
        dropPending();
        for (const QString &line : std::as_const(m_lines))
            m_droppedBytes += line.size();
        m_lines.clear();
    }

    static constexpr qsizetype maxPendingLength() { return 2048; }

private:
    void endOfLine(const std::function<void(const QString &)> &onLine, int &count);
    void bound();

    QString m_pending;
    qint64 m_droppedBytes = 0;
    QList<QString> m_lines;
};
