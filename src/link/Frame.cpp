/*
 * Builds the text sent to the exchange and the lines the signalling monitor logs. FrameCommand
 * strips separators and line ends from a command, puts CC in front and CR at the end, and
 * TcpLoggedText takes that frame apart again for the TCP log. LogTime and the private logText
 * format a time stamp and the two-character groups that the Receive and Send wrappers put behind
 * an arrow.
 */
#include "link/Frame.h"

QString FrameCommand(const QString &command)
{
    QString body;
    // Three spare characters: two for a prefixed "CC" and one for the closing CR.
    body.reserve(command.size() + 3);
    for (QChar c : command) {
        if (c == QLatin1Char('*') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            continue;
        body.append(c);
    }
    // For example, "22*03*0010*05" becomes "2203001005" and then "CC2203001005" before the CR is
    // added.
    if (!body.startsWith(QLatin1String("CC")))
        body.prepend(QLatin1String("CC"));
    body.append(QLatin1Char('\r'));
    return body;
}

QString LogGroups(QStringView text)
{
    QString out;
    const qsizetype pairs = text.size() / 2;
    out.reserve(pairs * 3);
    for (qsizetype i = 0; i < pairs; ++i) {
        out.append(QLatin1Char(' '));
        out.append(text.mid(2 * i, 2));
    }
    return out;
}

QString LogTime(const QTime &time)
{
    // By hand: QTime::toString parses its format at each call, and the monitor stamps
    // every line of a busy link.
    if (!time.isValid())
        return QString();
    const int fields[] = {time.hour(), time.minute(), time.second(), time.msec()};
    // The twelve characters start as ':' so positions 2, 5 and 8 keep the separators and only the
    // digits are written. For example, 09:05:07.042 gives "09:05:07:042".
    QString out(12, QLatin1Char(':'));
    QChar *d = out.data();
    for (int i = 0; i < 3; ++i) {
        d[3 * i] = QLatin1Char(char('0' + fields[i] / 10));
        d[3 * i + 1] = QLatin1Char(char('0' + fields[i] % 10));
    }
    d[9] = QLatin1Char(char('0' + fields[3] / 100));
    d[10] = QLatin1Char(char('0' + fields[3] / 10 % 10));
    d[11] = QLatin1Char(char('0' + fields[3] % 10));
    return out;
}

namespace {

QString logText(QLatin1StringView arrow, const QString &time, QStringView line)
{
    QString out;
    // The blank after the time and the blank before the first group both stay, so a line reads "<-
    // 09:05:07:042  CC 09" with two blanks.
    out.reserve(arrow.size() + time.size() + 1 + line.size() / 2 * 3);
    out.append(arrow);
    out.append(time);
    out.append(QLatin1Char(' '));
    const qsizetype pairs = line.size() / 2;
    for (qsizetype i = 0; i < pairs; ++i) {
        out.append(QLatin1Char(' '));
        out.append(line.mid(2 * i, 2));
    }
    return out;
}

} // namespace

QString ReceiveLogText(const QTime &time, QStringView line)
{
    return logText(QLatin1StringView("<- "), LogTime(time), line);
}

QString ReceiveLogText(const QString &time, QStringView line)
{
    return logText(QLatin1StringView("<- "), time, line);
}

QString SendLogText(const QTime &time, QStringView line)
{
    return logText(QLatin1StringView("-> "), LogTime(time), line);
}

QString TcpLoggedText(QStringView framed)
{
    QString out;
    // The last character is dropped whatever it is; an empty input gives an empty text.
    const QStringView body = framed.isEmpty() ? framed : framed.first(framed.size() - 1);
    out.reserve(body.size());
    for (QChar c : body) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 26)
            continue;
        out.append(c);
    }
    return out;
}

bool IsBlankText(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() > u' ')
            return false;
    }
    return true;
}
