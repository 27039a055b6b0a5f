#pragma once

#include <QString>
#include <QStringView>
#include <QTime>

// The frame of the link in both directions and the log lines of the signalling monitor.

// A command as the callers compose it ("22*03*0010*05", "CC*91*10*01") framed for the
// exchange: every "*" removed, "CC" in front unless the text then begins with it, CR at
// the end. CR and LF inside the command are removed too: a line end in the middle would
// make the exchange read two commands.
QString FrameCommand(const QString &command);

// The text cut into groups of two characters, each preceded by one blank; an odd last
// character is left out. "CC0901" gives " CC 09 01".
QString LogGroups(QStringView text);

// The time as the monitor shows it: "HH:MM:SS:ZZZ".
QString LogTime(const QTime &time);

// "<- " + time + " " + groups: the log line of a received line.
QString ReceiveLogText(const QTime &time, QStringView line);
// The same with the time already as LogTime gives it (the lines of one read share it).
QString ReceiveLogText(const QString &time, QStringView line);

// "-> " + time + " " + groups: the log line of a sent command.
QString SendLogText(const QTime &time, QStringView line);

// What the TCP path logs of a framed command: the text without its last character (the
// CR) and without any CR, LF or SUB (26) character.
QString TcpLoggedText(QStringView framed);

// True when the text holds nothing but blanks and control characters (all <= ' ').
bool IsBlankText(QStringView text);
