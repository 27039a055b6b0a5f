#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Cuts the bytes a client receives into messages the way the program does: lines ended by
// CR or LF, blank lines skipped, each line starting at its first "CC". prefixes keeps what
// stood before the mark.
struct SimLineReader
{
    void feed(const QByteArray &bytes)
    {
        for (char c : bytes) {
            if (c == '\r' || c == '\n') {
                if (!pending.trimmed().isEmpty()) {
                    const QString line = QString::fromLatin1(pending);
                    const qsizetype mark = line.indexOf(QLatin1String("CC"));
                    prefixes.append(mark < 0 ? line : line.left(mark));
                    if (mark >= 0)
                        lines.append(line.mid(mark));
                }
                pending.clear();
            } else {
                pending.append(c);
            }
        }
    }
    QStringList take()
    {
        const QStringList taken = lines;
        lines.clear();
        return taken;
    }

    QByteArray pending;
    QStringList lines;
    QStringList prefixes;
};
