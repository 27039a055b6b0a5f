#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// One message from the exchange, read from a received line.
//
// The message begins at the first "CC" of the line; anything before it is dropped.
// Counted from 1 at the first "C": positions 3-4 are the message code (two hexadecimal
// digits), 5-6 the sub-code, 7 on the payload. The parts are views into the line, which the
// message keeps (a shared copy, so reading a line allocates nothing).
struct ParsedMessage
{
    QString line;        // the received line
    qsizetype mark = 0;  // where its "CC" begins
    int code = -1;       // the code, -1 when positions 3-4 are not two hexadecimal digits
    int subCode = 0;     // the sub-code number, see SubCodeNumber

    // The line from its "CC" mark on.
    QStringView text() const { return QStringView(line).mid(mark); }
    // Positions 5-6 exactly as received (shorter on a short line).
    QStringView subCodeText() const { return text().mid(4, 2); }
    // Position 7 to the end.
    QStringView payload() const { return text().mid(6); }
    // Positions 3-14: what a batch read command echoes.
    QStringView echoKey() const { return text().mid(2, 12); }
};

// Reads a received line; nullopt when it holds no "CC" mark.
std::optional<ParsedMessage> ParseMessage(const QString &line);

// The sub-code number: "FF" is 255; any other sub-code of message code 0x56 is 0 (its
// characters travel with the payload); otherwise the characters read as a decimal number,
// and 0 when they are not one (so "0A" is 0).
int SubCodeNumber(int code, QStringView subCodeText);
