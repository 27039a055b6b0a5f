#pragma once

#include <QList>
#include <QString>

// Splits a text into fields, awk style.
// Without separators, fields are runs of non-blanks (leading and trailing blanks make no
// field). With separators, every separator character ends a field, so two in a row give
// an empty field and a trailing separator gives an empty last field. An empty text has no
// fields. At most MaxFields fields are kept.
class TAwkParser
{
public:
    static constexpr int MaxFields = 256;

    TAwkParser(const QString &separators, const QString &text);

    int fieldCount() const { return int(m_fields.size()); }
    // n = 0: the whole text; 1..fieldCount(): that field; anything else: empty.
    QString field(int n) const;
    // n = 0 replaces the whole text and splits it again; otherwise field n is replaced
    // inside the text and the fields after it move with it.
    void setField(int n, const QString &value);
    QString text() const { return m_text; }

private:
    struct Span { qsizetype start; qsizetype length; };
    void split();

    QString m_separators;
    QString m_text;
    QList<Span> m_fields;
};
