#pragma once

#include <QString>

// Naming the destination of a called number from the destination table (Dest of the
// parameter database): the longest csPre that is a prefix of the number wins.

struct Destination
{
    QString name;      // csDest, cut to DestinationNameBytes bytes of GB18030
    int callClass = 5; // csType
    QString prefix;    // the csPre that matched; empty when none did
};

inline constexpr int DestinationNameBytes = 16;

// The destination of a called number, its kind letter ("A", "B", ...) still in front, so
// that the prefixes that begin with a letter match. Among rows with the same prefix the
// first one (lowest CsId) counts. No match, an empty number or a database error give
// "市话", class 5.
Destination LookupDestination(const QString &dialled);

// The default destination when no prefix matches.
Destination LocalDestination();

// The longest start of text whose GB18030 encoding takes at most maxBytes bytes; a
// character is never cut in half (a Chinese character takes two bytes, some four).
QString CutToGbBytes(const QString &text, int maxBytes);
