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
    const qsizetype mark = line.indexOf(u"CC");
    if (mark < 0 || line.size() - mark <= ValueStart)
        return line;
    if (!CarriesPassword(QStringView(line).mid(mark + 2, 2), QStringView(line).mid(mark + 4, 2)))
        return line;
    QString out = line;
    for (qsizetype i = mark + ValueStart; i < out.size(); ++i)
        out[i] = QLatin1Char('*');
    return out;
}

QChar PasswordMaskStream::feed(QChar c)
{
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
        reset();
        return c;
    }
    if (!m_marked) {
        if (c == QLatin1Char('C') && m_previous == QLatin1Char('C')) {
            m_marked = true;
            m_count = 2;
            m_head[0] = m_head[1] = QLatin1Char('C');
        }
        m_previous = c;
        return c;
    }
    ++m_count;
    if (m_count <= FieldEnd) {
        m_head[m_count - 1] = c;
        if (m_count == FieldEnd)
            m_masking = CarriesPassword(QStringView(m_head + 2, 2), QStringView(m_head + 4, 2));
        return c;
    }
    return m_masking && m_count > ValueStart ? QLatin1Char('*') : c;
}

void PasswordMaskStream::feed(QString &text)
{
    QChar *d = text.data();
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        d[i] = feed(d[i]);
}

void PasswordMaskStream::reset()
{
    m_previous = QChar();
    m_marked = false;
    m_masking = false;
    m_count = 0;
}
