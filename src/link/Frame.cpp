#include "link/Frame.h"

QString FrameCommand(const QString &command)
{
    QString body;
    body.reserve(command.size() + 3);
    for (QChar c : command) {
        if (c == QLatin1Char('*') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            continue;
        body.append(c);
    }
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
    return time.toString(QStringLiteral("HH:mm:ss:zzz"));
}

QString ReceiveLogText(const QTime &time, QStringView line)
{
    return QStringLiteral("<- ") + LogTime(time) + QLatin1Char(' ') + LogGroups(line);
}

QString SendLogText(const QTime &time, QStringView line)
{
    return QStringLiteral("-> ") + LogTime(time) + QLatin1Char(' ') + LogGroups(line);
}

QString TcpLoggedText(QStringView framed)
{
    QString out;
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
