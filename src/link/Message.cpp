/*
 * Finds a received line's first "CC" and reads the message code and sub-code at fixed places after
 * it.
 */
#include "link/Message.h"

#include "core/TextHelpers.h"

std::optional<ParsedMessage> ParseMessage(const QString &line)
{
    const qsizetype mark = line.indexOf(QLatin1String("CC"));
    if (mark < 0)
        return std::nullopt;

    ParsedMessage m;
    m.line = line;
    m.mark = mark;
    const QStringView codeText = m.text().mid(2, 2);
    // A short line, or code characters that are not hexadecimal, keeps code -1.
    if (codeText.size() == 2) {
        if (const auto code = Num::hex(codeText))
            m.code = int(*code);
    }
    m.subCode = SubCodeNumber(m.code, m.subCodeText());
    return m;
}

int SubCodeNumber(int code, QStringView subCodeText)
{
    if (subCodeText == QLatin1String("FF"))
        return 255;
    if (code == 0x56)
        return 0;
    if (subCodeText.isEmpty())
        return 0;
    int value = 0;
    // Digits build the value left to right: "42" gives 4, then 4*10+2 = 42.
    for (QChar c : subCodeText) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}
