/*
 * Replaces password values in monitor text with '*'. The line form looks at every "CC" mark of a
 * whole line. The stream form works one character at a time, keeping the line's last six
 * characters to spot a message start.
 */
#include "link/MonitorMask.h"

namespace {
constexpr int FieldEnd = 6;   // "CC" + code + field
constexpr int ValueStart = 10; // ... + index: the values begin after this many characters
} // namespace

bool CarriesPassword(QStringView code, QStringView field)
{
    if (field == u"17")
        return code == u"21" || code == u"22";
    if (field == u"06")
        return code == u"31" || code == u"32";
    return false;
}

QString MaskPasswords(const QString &line)
{
    const QStringView view(line);
    for (qsizetype mark = view.indexOf(u"CC"); mark >= 0 && mark + FieldEnd <= view.size();
         mark = view.indexOf(u"CC", mark + 1)) {
        if (!CarriesPassword(view.mid(mark + 2, 2), view.mid(mark + 4, 2)))
            continue;
        // A matching message that ends at or before its index has no value to mask, so the line is
        // returned as it is.
        if (view.size() - mark <= ValueStart)
            return line;
        QString out = line;
        for (qsizetype i = mark + ValueStart; i < out.size(); ++i)
            out[i] = QLatin1Char('*');
        return out;
    }
    return line;
}

QChar PasswordMaskStream::feed(QChar c)
{
    // A line end clears the count and the mask start, so the next line is looked at afresh.
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
        reset();
        return c;
    }
    ++m_count;
    if (m_maskFrom > 0)
        return m_count >= m_maskFrom ? QLatin1Char('*') : c;
    for (int i = 0; i + 1 < FieldEnd; ++i)
        m_head[i] = m_head[i + 1];
    m_head[FieldEnd - 1] = c;
    // With "CC" at characters 1-2, the sixth character completes the head at m_count 6, so masking
    // starts at 6-6+10+1 = 11, the first value character.
    if (m_count >= FieldEnd && m_head[0] == QLatin1Char('C') && m_head[1] == QLatin1Char('C')
        && CarriesPassword(QStringView(m_head + 2, 2), QStringView(m_head + 4, 2)))
        m_maskFrom = m_count - FieldEnd + ValueStart + 1;
    return c;
}

void PasswordMaskStream::feed(QString &text)
{
    QChar *d = text.data();
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        d[i] = feed(d[i]);
}

void PasswordMaskStream::reset()
{
    m_count = 0;
    m_maskFrom = 0;
}
