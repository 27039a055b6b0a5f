/*
 * Splits the text once into start/length spans over it. field() cuts the pieces out of the text,
 * and setField() edits the text in place and shifts the later spans rather than splitting again.
 */
#include "core/AwkParser.h"

TAwkParser::TAwkParser(const QString &separators, const QString &text)
    : m_separators(separators), m_text(text)
{
    split();
}

void TAwkParser::split()
{
    m_fields.clear();
    const qsizetype n = m_text.size();
    if (n == 0)
        return;

    if (m_separators.isEmpty()) {
        qsizetype i = 0;
        // Only the space character counts as a blank here; a tab belongs to a field.
        while (i < n && m_fields.size() < MaxFields) {
            while (i < n && m_text.at(i) == QLatin1Char(' '))
                ++i;
            if (i == n)
                break;
            const qsizetype start = i;
            while (i < n && m_text.at(i) != QLatin1Char(' '))
                ++i;
            m_fields.append({start, i - start});
        }
        return;
    }

    qsizetype start = 0;
    // Each separator closes the field running up to it: with ",", "a,,b" gives "a", "", "b". Once
    // MaxFields fields are kept, the rest of the text makes no field.
    for (qsizetype i = 0; i < n && m_fields.size() < MaxFields; ++i) {
        if (m_separators.contains(m_text.at(i))) {
            m_fields.append({start, i - start});
            start = i + 1;
        }
    }
    if (m_fields.size() < MaxFields)
        m_fields.append({start, n - start});
}

QString TAwkParser::field(int n) const
{
    if (n == 0)
        return m_text;
    if (n < 1 || n > m_fields.size())
        return QString();
    const Span &s = m_fields.at(n - 1);
    return m_text.mid(s.start, s.length);
}

void TAwkParser::setField(int n, const QString &value)
{
    if (n == 0) {
        m_text = value;
        split();
        return;
    }
    if (n < 1 || n > m_fields.size())
        return;
    Span &s = m_fields[n - 1];
    // Example: blank-split "ab cd ef" with field 2 set to "xyz" gives a delta of 1, so field 3 now
    // starts at 7 instead of 6. A separator inside value makes no new field.
    m_text.replace(s.start, s.length, value);
    const qsizetype delta = value.size() - s.length;
    s.length = value.size();
    for (qsizetype k = n; k < m_fields.size(); ++k)
        m_fields[k].start += delta;
}
