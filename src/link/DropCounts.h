#pragma once

#include <QString>

// What the receiving side of the link threw away since the start, so that input that does
// not make a message leaves a trace (--headless prints it; the signalling monitor may show
// it).
struct LinkDropCounts
{
    qint64 bytesWithoutLine = 0;  // characters that never became part of a line
    qint64 linesWithoutMark = 0;  // lines without a "CC" mark
    qint64 codesWithoutRoute = 0; // messages whose code is not two hexadecimal digits, not in
                                  // the code table, or has no handler
    qint64 itemsNotParsed = 0;    // split messages whose items could not be read
    qint64 beforeHandshake = 0;   // messages other than the handshake answer while not connected
    qint64 handlerFailures = 0;   // handler calls that ended with an exception
    qint64 valuesRejected = 0;    // messages or items whose value failed the family's check
                                  // (Decode::Rejected): nothing of them was stored

    qint64 total() const
    {
        return bytesWithoutLine + linesWithoutMark + codesWithoutRoute + itemsNotParsed + beforeHandshake
               + handlerFailures + valuesRejected;
    }
    bool operator==(const LinkDropCounts &other) const = default;
};

// One line for a log: "bytes without a line 0, lines without CC 2, ...".
QString DropCountsText(const LinkDropCounts &counts);
// The same for the signalling monitor's status line: "丢弃：无行尾字节 0，无CC行 2，...".
QString DropCountsShownText(const LinkDropCounts &counts);
